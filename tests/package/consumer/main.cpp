// A program built against the installed packages: downloads a resource over HTTP to a file and
// counts the files of an FTP folder, each with the library's error convention.
//
//   skiffline_consumer HTTP_URL LOCAL_FILE FTP_URL FTP_FOLDER
#include <Skiffline/Skiffline.h>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: " << argv[0] << " HTTP_URL LOCAL_FILE FTP_URL FTP_FOLDER\n";
        return 2;
    }
    try {
        Skiffline::HTTP http;
        http.Connect(argv[1]);
        http.OpenRequest();
        http.SendRequest();
        std::cout << "status " << http.QueryInfo(Skiffline::SKL_HTTP_QUERY_STATUS_CODE).ToText()
                  << "\n";
        std::cout << "saved " << http.Download(argv[2], {}, true) << "\n";

        Skiffline::FTP ftp;
        ftp.Connect(argv[3], true);
        ftp.ChangeDirectory(argv[4]);
        ftp.EnumerateFolder();
        std::cout << "files " << ftp.Files()->Count() << "\n";
        ftp.Disconnect();
    } catch (const Skiffline::Error& e) {
        std::cerr << "Error " << e.Number() << " from " << e.Source() << ": " << e.Description()
                  << "\n";
        return 1;
    }
    return 0;
}
