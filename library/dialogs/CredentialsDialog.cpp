/*
 * Builds the login form from a request and gives back what was typed. The constructor does all the
 * set-up, and the accessors read the two line edits directly, so they must be called while the
 * dialog still exists. They return the text after Cancel as well as after OK, so the caller has to
 * check the result of exec() first.
 */
#include "CredentialsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Skiffline {

CredentialsDialog::CredentialsDialog(QWidget* parent, const CredentialsRequest& request)
    : QDialog(parent), m_userName(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    setWindowTitle(tr("Log in"));
    const QString server = QString::fromStdString(request.server);
    QString prompt = request.proxy ? tr("The proxy %1 asks for a user name and password.").arg(server)
                                   : tr("The server %1 asks for a user name and password.").arg(server);
    if (!request.realm.empty())
        prompt += u'\n' + tr("Realm: %1").arg(QString::fromStdString(request.realm));
    auto* message = new QLabel(prompt, this);
    message->setObjectName(QStringLiteral("message"));
    // The prompt contains the request's server and realm text; plain format shows any markup in it
    // literally instead of rendering it.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);

    m_userName->setObjectName(QStringLiteral("userName"));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);

    auto* fields = new QFormLayout;
    // The "&" marks the shortcut letter, and addRow ties each label to its edit, so the shortcut
    // moves the focus there.
    fields->addRow(tr("&User name:"), m_userName);
    fields->addRow(tr("&Password:"), m_password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

std::string CredentialsDialog::userName() const
{
    return m_userName->text().toStdString();
}

std::string CredentialsDialog::password() const
{
    return m_password->text().toStdString();
}

} // namespace Skiffline
