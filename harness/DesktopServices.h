// The real message boxes (QMessageBox), input box (QInputDialog) and default programs
// (QDesktopServices) of the window.
#pragma once

#include "WindowServices.h"

class DesktopServices final : public WindowServices {
public:
    Answer MsgBox(QWidget* parent, const QString& prompt, Icon icon, const QString& title,
                  Buttons buttons = Buttons::Ok) override;
    QString InputBox(QWidget* parent, const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    void OpenUrl(const QUrl& url) override;
};
