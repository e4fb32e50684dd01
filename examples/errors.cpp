// The error convention: one kind of error, Skiffline::Error, and the switch that decides
// whether a failed Internet call raises it.
// Usage: errors FTP-URL MISSING-REMOTE-FILE MISSING-LOCAL-FILE
#include <Skiffline/Skiffline.h>

#include <filesystem>
#include <iostream>

using namespace Skiffline;

void print(const Error& e)
{
    std::cout << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: errors FTP-URL MISSING-REMOTE-FILE MISSING-LOCAL-FILE\n";
        return 2;
    }
    const std::string remote = argv[2], local = argv[3];
    FTP ftp;
    try {
        ftp.Connect(argv[1], true);

        // Off (an FTP object's default): the failed download ends quietly.
        ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, remote, false, local);
        std::cout << "switch off: nothing raised, " << local
                  << (std::filesystem::exists(local) ? " exists\n" : " not created\n");

        // On: the same failure is raised, with the server's reply as its description.
        ftp.RaiseInternetAPIErrors(true);
        try {
            ftp.Download(SKL_INTERNET_FLAG_TRANSFER_BINARY, remote, false, local);
        } catch (const Error& e) {
            std::cout << "switch on: ";
            print(e);
        }

        // The library's own errors are raised whatever the switch says: here the system's
        // code for a local file that is not there (2).
        ftp.RaiseInternetAPIErrors(false);
        try {
            ftp.Upload(SKL_INTERNET_FLAG_TRANSFER_BINARY, local, remote);
        } catch (const Error& e) {
            std::cout << "local file: ";
            print(e);
        }
    } catch (const Error& e) {
        print(e);
        ftp.Disconnect();
        return 1;
    }
    ftp.Disconnect();
    return 0;
}
