// Trusts a private certificate authority for HTTPS and FTPS. Certificates and host names are
// always verified, against the system's authorities unless SSL_CERT_FILE (a PEM file) or
// SSL_CERT_DIR (a hashed folder) names others; the library reads them at each connection.
// Usage: trust_ca CA-FILE URL   (https://, ftpes:// or ftps://)
#include <Skiffline/Skiffline.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: trust_ca CA-FILE URL\n";
        return 2;
    }
    // Set before any thread starts: the environment is not safe to change later.
    setenv("SSL_CERT_FILE", argv[1], 1);
    const std::string url = argv[2];
    try {
        if (url.rfind("https://", 0) == 0) {
            Skiffline::HTTP http;
            http.Connect(url);
            http.OpenRequest();
            const std::string status = http.QueryInfo(Skiffline::SKL_HTTP_QUERY_STATUS_CODE).ToText();
            std::cout << "HTTPS status: " << status << "\n";
            http.Disconnect();
        } else {
            Skiffline::FTP ftp;
            ftp.RaiseInternetAPIErrors(true);
            ftp.Connect(url, true);
            const std::string folder = ftp.CurrentDirectory();
            std::cout << "FTPS log-in done, in " << folder << "\n";
            ftp.Disconnect();
        }
    } catch (const Skiffline::Error& e) {
        // An unknown authority is 12045, a wrong name 12038, an expired certificate 12037.
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
