#include "frmPopup.h"

#include "ControlLooks.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>

frmPopup* frmPopup::Instance()
{
    static QPointer<frmPopup> instance;
    if (!instance)
        instance = new frmPopup;
    return instance;
}

frmPopup::frmPopup() : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window does not keep the program running by default; this one does, as the
    // program's other windows do, until the user closes it.
    setAttribute(Qt::WA_QuitOnClose);
    setFont(ControlLooks::fSansFont(8.25));
    resize(256, 167);

    txtLabel = new QPlainTextEdit(this);
    txtLabel->setObjectName(QStringLiteral("txtLabel"));
    txtLabel->setReadOnly(true);
    txtLabel->setFrameShape(QFrame::NoFrame);
    txtLabel->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtLabel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLabel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ControlLooks::sSetButtonFace(txtLabel, true);
    txtLabel->setGeometry(0, 0, 257, 161);
}

void frmPopup::ShowText(const QString& caption, const QString& text)
{
    // The text box breaks lines at LF; the CR of each CR LF would show as a stray character.
    txtLabel->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    setWindowTitle(caption);
    const QPoint pointer = QCursor::pos();
    move(pointer.x(), pointer.y() + 15);
    show();
}

void frmPopup::resizeEvent(QResizeEvent* event)
{
    txtLabel->setGeometry(0, 0, width(), height());
    QWidget::resizeEvent(event);
}

void frmPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}
