/*
 * Turns a left press and release that both fall on the frame into one clicked(); a release after
 * the pointer has left its rectangle emits nothing.
 */
#include "HelpFrame.h"

#include <QMouseEvent>

HelpFrame::HelpFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

// Taking the press makes the release come here.
void HelpFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QGroupBox::mousePressEvent(event);
}

void HelpFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QGroupBox::mouseReleaseEvent(event);
}
