// Dialogs in a program without Qt. By default every dialog answers as cancelled; this program
// installs a backend of its own that asks on the terminal instead.
// Usage: dialogs_console URL   (then type where to save it)
#include <Skiffline/Skiffline.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

using namespace Skiffline;

// Reads each answer as a line of standard input; an empty line (or none) cancels.
class ConsoleDialogs : public DialogBackend {
public:
    std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override
    {
        return ask((request.open ? "Open" : "Save as") + (" [" + request.fileName + "]: "));
    }
    std::optional<std::string> BrowseForFolder(const FolderDialogRequest& request) override
    {
        return ask(request.title + ": ");
    }
    std::optional<Credentials> PromptForCredentials(const CredentialsRequest& request) override
    {
        const auto user = ask("User for " + request.server + ": ");
        const auto password = user ? ask("Password: ") : std::nullopt;
        if (!password)
            return std::nullopt;
        return Credentials{*user, *password};
    }

private:
    static std::optional<std::string> ask(const std::string& prompt)
    {
        std::cout << prompt << std::flush;
        std::string line;
        if (!std::getline(std::cin, line) || line.empty())
            return std::nullopt;
        return line;
    }
};

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: dialogs_console URL\n";
        return 2;
    }
    try {
        HTTP http;
        http.Connect(argv[1]);
        http.OpenRequest();
        // Without Qt the save dialog answers as cancelled: nothing is saved.
        std::cout << "default: [" << http.Download({}, "saved.bin") << "]\n";

        SetThreadDialogBackend(std::make_shared<ConsoleDialogs>()); // this thread's dialogs
        const std::string saved = http.Download({}, "saved.bin", /*OverWriteIfPresent=*/true);
        std::cout << (saved.empty() ? "cancelled" : "saved to " + saved) << "\n";
        SetThreadDialogBackend(nullptr);
        http.Disconnect();
    } catch (const Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
