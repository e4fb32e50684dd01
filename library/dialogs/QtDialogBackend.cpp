/*
 * Runs each request as a Qt dialog on the caller's stack: exec() blocks in an event loop of its
 * own until the user answers, and a dialog that is not accepted gives nullopt or false. Window ids
 * pass through ForegroundWindow and ownerWindow as 32-bit values. available() must hold first,
 * since widgets may be used only on the application's thread.
 */
#include "QtDialogBackend.h"

#include "CredentialsDialog.h"
#include "QtFileDialog.h"
#include "QtHostKeyDialog.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace Skiffline {
namespace {

// The window of the widget with that id, or none for 0 or an id no widget has.
QWidget* ownerWindow(std::int32_t owner)
{
    if (owner == 0)
        return nullptr;
    // Widened through unsigned so that a negative id is not sign-extended where WId has 64 bits:
    // -2147483648 looks up 0x80000000, not 0xFFFFFFFF80000000.
    QWidget* widget = QWidget::find(static_cast<WId>(static_cast<std::uint32_t>(owner)));
    return widget ? widget->window() : nullptr;
}

// Shows the dialog modally: the first path chosen, or nothing when it was cancelled.
std::optional<std::string> chosenPath(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList paths = dialog.selectedFiles();
    if (paths.isEmpty())
        return std::nullopt;
    return paths.first().toStdString();
}

} // namespace

bool QtDialogBackend::available()
{
    // The cast gives null both without an application and for one without widgets, such as a plain
    // QCoreApplication.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread();
}

std::optional<std::string> QtDialogBackend::ShowFileDialog(const FileDialogRequest& request)
{
    QtFileDialog dialog(ownerWindow(request.owner), request);
    return chosenPath(dialog);
}

std::optional<std::string> QtDialogBackend::BrowseForFolder(const FolderDialogRequest& request)
{
    QtFileDialog dialog(ownerWindow(request.owner), request);
    return chosenPath(dialog);
}

std::optional<Credentials> QtDialogBackend::PromptForCredentials(const CredentialsRequest& request)
{
    CredentialsDialog dialog(QApplication::activeWindow(), request);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Credentials{dialog.userName(), dialog.password()};
}

bool QtDialogBackend::ConfirmHostKey(const HostKeyRequest& request)
{
    QtHostKeyDialog dialog(QApplication::activeWindow(), request);
    return dialog.exec() == QDialog::Accepted;
}

std::int32_t QtDialogBackend::ForegroundWindow()
{
    QWidget* active = QApplication::activeWindow();
    // winId() creates the native window if there is none yet, so ownerWindow can find the widget
    // by this id.
    return active ? static_cast<std::int32_t>(static_cast<std::uint32_t>(active->winId())) : 0;
}

} // namespace Skiffline
