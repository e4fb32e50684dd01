// Logs in to an FTP, FTPS or SFTP server, enters a folder and lists it.
// Usage: ftp_listing URL [FOLDER [USER PASSWORD]]
//   URL: ftp://, ftpes:// (explicit TLS), ftps:// (implicit TLS) or sftp://, with the port if
//   not the scheme's own. Without USER the log-in is anonymous.
#include <Skiffline/Skiffline.h>

#include <iostream>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3 && argc != 5) {
        std::cerr << "usage: ftp_listing URL [FOLDER [USER PASSWORD]]\n";
        return 2;
    }
    std::optional<std::string> user, password;
    if (argc == 5) {
        user = argv[3];
        password = argv[4];
    }
    Skiffline::FTP ftp;
    ftp.RaiseInternetAPIErrors(true); // an FTP object is quiet about failures unless asked
    try {
        ftp.Connect(argv[1], /*UsePassiveMode=*/true, user, password);
        if (argc > 2)
            ftp.ChangeDirectory(argv[2]);
        const std::string folder = ftp.CurrentDirectory();
        ftp.EnumerateFolder();
        std::cout << "in " << folder << "\n";
        for (const auto& folder : *ftp.Folders())
            std::cout << "  [" << folder->Path() << "]\n";
        for (const auto& file : *ftp.Files())
            std::cout << "  " << file->Name() << "  " << file->Size() << " bytes  "
                      << file->TimeLastWritten().ToText() << "\n";
        std::cout << ftp.Folders()->Count() << " folders, " << ftp.Files()->Count() << " files\n";
    } catch (const Skiffline::Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        ftp.Disconnect();
        return 1;
    }
    ftp.Disconnect(); // the destructor closes nothing
    return 0;
}
