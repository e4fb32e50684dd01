#include "DesktopServices.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>

WindowServices::Answer DesktopServices::MsgBox(QWidget* parent, const QString& prompt, Icon icon,
                                               const QString& title, bool yesNoCancel)
{
    const QMessageBox::Icon shown = icon == Icon::Critical   ? QMessageBox::Critical
                                    : icon == Icon::Question ? QMessageBox::Question
                                                             : QMessageBox::Information;
    const QMessageBox::StandardButtons buttons =
        yesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Ok;
    QMessageBox box(shown, title, prompt, buttons, parent);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return yesNoCancel ? Answer::Cancel : Answer::Ok;
    }
}

QString DesktopServices::InputBox(QWidget* parent, const QString& prompt, const QString& title,
                                  const QString& defaultText)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : QString();
}

void DesktopServices::OpenUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
