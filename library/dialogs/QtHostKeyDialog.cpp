/*
 * Builds a dialog whose only result is accepted or rejected: Trust ends it through accept(),
 * Cancel through reject(), as do Escape and closing the window. It stores no key itself; the
 * caller acts on the result. The constructor does all the work, and the dialog owns its widgets
 * and deletes them.
 */
#include "QtHostKeyDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Skiffline {

namespace {

QLabel* field(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Left to itself, QLabel guesses the format and would render a value that looks like HTML
    // instead of showing its characters.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QtHostKeyDialog::QtHostKeyDialog(QWidget* parent, const HostKeyRequest& request)
    : QDialog(parent)
{
    setWindowTitle(tr("Unknown host key"));
    const QString host = QString::fromStdString(request.host);
    auto* message = new QLabel(
        tr("The authenticity of the server %1 cannot be established: its host key is not among "
           "the known ones. Trust it only when the fingerprint is the one the server's owner "
           "gives. A trusted key is added to the known hosts file (~/.ssh/known_hosts, or the file "
           "that SKIFFLINE_KNOWN_HOSTS names).")
            .arg(host),
        this);
    message->setObjectName(QStringLiteral("message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);

    auto* fields = new QFormLayout;
    fields->addRow(tr("Host:"), field(this, "host", host));
    fields->addRow(tr("Port:"), field(this, "port", QString::number(request.port)));
    fields->addRow(tr("Key type:"),
                   field(this, "keyType", QString::fromStdString(request.keyType)));
    fields->addRow(tr("Fingerprint:"),
                   field(this, "fingerprint", QString::fromStdString(request.fingerprint)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    auto* trust = buttons->addButton(tr("&Trust"), QDialogButtonBox::AcceptRole);
    // Push buttons in a dialog are auto-default, and one that has the focus takes over Enter. With
    // that off, Enter still presses Cancel after tabbing to Trust, which then needs Space or a
    // click.
    trust->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

} // namespace Skiffline
