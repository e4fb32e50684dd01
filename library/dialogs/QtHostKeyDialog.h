// A small modal dialog that shows an SSH server's host key that known_hosts does not hold
// (host, port, key type, SHA-256 fingerprint) and asks whether to trust it: Trust or Cancel,
// Cancel being the default.
#pragma once

#include <Skiffline/DialogBackend.h>

#include <QDialog>

namespace Skiffline {

class QtHostKeyDialog final : public QDialog {
    Q_OBJECT

public:
    QtHostKeyDialog(QWidget* parent, const HostKeyRequest& request);
};

} // namespace Skiffline
