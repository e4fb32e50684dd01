// Connects to an SFTP server, asking on the terminal whether to trust a host key that
// ~/.ssh/known_hosts does not hold. A trusted key is added to that file.
// Usage: sftp_host_key URL USER PASSWORD   (then answer y to trust the key)
#include <Skiffline/Skiffline.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

using namespace Skiffline;

// Asks about host keys; every other dialog answers as cancelled.
class HostKeyQuestion : public DialogBackend {
public:
    bool ConfirmHostKey(const HostKeyRequest& request) override
    {
        std::cout << "The host key of " << request.host << ":" << request.port << " is not known.\n"
                  << request.keyType << " key fingerprint is " << request.fingerprint << ".\n"
                  << "Trust it (y/N)? " << std::flush;
        std::string answer;
        return std::getline(std::cin, answer) && (answer == "y" || answer == "yes");
    }
    std::optional<std::string> ShowFileDialog(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> BrowseForFolder(const FolderDialogRequest&) override { return {}; }
    std::optional<Credentials> PromptForCredentials(const CredentialsRequest&) override { return {}; }
};

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: sftp_host_key URL USER PASSWORD\n";
        return 2;
    }
    SetThreadDialogBackend(std::make_shared<HostKeyQuestion>());
    FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    try {
        ftp.Connect(argv[1], false, std::string(argv[2]), std::string(argv[3]));
        const std::string folder = ftp.CurrentDirectory();
        std::cout << "logged in, in " << folder << "\n";
    } catch (const Error& e) {
        // Cancel, a changed key or a revoked one refuse the connection.
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        ftp.Disconnect();
        return 1;
    }
    ftp.Disconnect();
    return 0;
}
