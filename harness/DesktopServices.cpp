/*
 * Turns the window's abstract dialog requests into modal Qt dialogs and hands links to the
 * desktop. MsgBox maps the caller's icon and button set to Qt's, runs the box and maps the pressed
 * button back to an Answer; InputBox folds the cancelled state into its returned text.
 */
#include "DesktopServices.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>

WindowServices::Answer DesktopServices::MsgBox(QWidget* parent, const QString& prompt, Icon icon,
                                               const QString& title, Buttons buttons)
{
    const QMessageBox::Icon shown = icon == Icon::Critical   ? QMessageBox::Critical
                                    : icon == Icon::Question ? QMessageBox::Question
                                                             : QMessageBox::Information;
    const QMessageBox::StandardButtons shownButtons =
        buttons == Buttons::YesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
        : buttons == Buttons::YesNo     ? QMessageBox::Yes | QMessageBox::No
                                        : QMessageBox::Ok;
    QMessageBox box(shown, title, prompt, shownButtons, parent);
    // Both questions with a No ask whether to destroy something: No is what Enter answers.
    if (buttons != Buttons::Ok)
        box.setDefaultButton(QMessageBox::No);
    // Escape then counts as No, so leaving a Yes/No question never approves it.
    if (buttons == Buttons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // An Ok box ends here, since Ok has no case of its own; for the other sets any unlisted result
    // becomes the answer that declines.
    default:
        return buttons == Buttons::YesNoCancel ? Answer::Cancel
               : buttons == Buttons::YesNo     ? Answer::No
                                               : Answer::Ok;
    }
}

QString DesktopServices::InputBox(QWidget* parent, const QString& prompt, const QString& title,
                                  const QString& defaultText)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    // A cancelled box gives a null string, which callers testing isEmpty() treat like an empty
    // entry.
    return ok ? text : QString();
}

void DesktopServices::OpenUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}
