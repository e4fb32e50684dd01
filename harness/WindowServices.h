// What the window asks of the desktop: its message and input boxes, and the opening of an
// address or a document with the desktop's default program. The program uses DesktopServices;
// tests put in one that answers from a script.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

class WindowServices {
public:
    enum class Icon { Information, Question, Critical };
    enum class Answer { Ok, Yes, No, Cancel };
    // The buttons of a message box. A box closed without a button answers Ok, Cancel or No,
    // and No is the default button of YesNoCancel and YesNo: a question whose Yes would destroy
    // something (a remote file deleted, a local one replaced).
    enum class Buttons { Ok, YesNoCancel, YesNo };

    virtual ~WindowServices() = default;

    // A modal message box over parent with the buttons given. Returns the button used.
    virtual Answer MsgBox(QWidget* parent, const QString& prompt, Icon icon, const QString& title,
                          Buttons buttons = Buttons::Ok) = 0;
    // A modal input box over parent; the text entered, or the empty text when cancelled.
    virtual QString InputBox(QWidget* parent, const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;
    // Opens a web address, or a local file as a document, with the desktop's default program.
    virtual void OpenUrl(const QUrl& url) = 0;
};
