// A small modal dialog that asks for a user name and a password (shown masked) for a server
// or a proxy, with OK and Cancel.
#pragma once

#include <Skiffline/DialogBackend.h>

#include <QDialog>

#include <string>

class QLineEdit;

namespace Skiffline {

class CredentialsDialog final : public QDialog {
    Q_OBJECT

public:
    CredentialsDialog(QWidget* parent, const CredentialsRequest& request);

    // What was typed, in UTF-8.
    std::string userName() const;
    std::string password() const;

private:
    QLineEdit* m_userName;
    QLineEdit* m_password;
};

} // namespace Skiffline
