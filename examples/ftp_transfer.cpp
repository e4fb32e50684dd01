// Downloads a remote file, or uploads a local one, over FTP, FTPS or SFTP.
// Usage: ftp_transfer get|put URL REMOTE LOCAL [USER PASSWORD]
//   REMOTE is relative to the log-in folder (sub/file.txt) or absolute.
#include <Skiffline/Skiffline.h>

#include <iostream>
#include <optional>
#include <string>

using namespace Skiffline;

int main(int argc, char** argv)
{
    const std::string direction = argc == 5 || argc == 7 ? argv[1] : "";
    if (direction != "get" && direction != "put") {
        std::cerr << "usage: ftp_transfer get|put URL REMOTE LOCAL [USER PASSWORD]\n";
        return 2;
    }
    const std::string url = argv[2], remote = argv[3], local = argv[4];
    std::optional<std::string> user, password;
    if (argc == 7) {
        user = argv[5];
        password = argv[6];
    }
    FTP ftp;
    ftp.RaiseInternetAPIErrors(true);
    try {
        ftp.Connect(url, /*UsePassiveMode=*/true, user, password);
        if (direction == "get") {
            ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, remote, /*OverWriteIfPresent=*/true, local);
            std::cout << "downloaded " << remote << " to " << local << "\n";
        } else {
            ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local, remote);
            std::cout << "uploaded " << local << " as " << remote << "\n";
        }
    } catch (const Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        ftp.Disconnect();
        return 1;
    }
    ftp.Disconnect();
    return 0;
}
