// Fetches a URL through an HTTP proxy, except for the hosts of the bypass list.
// Usage: proxy HOST:PORT URL [BYPASS]
//   BYPASS: the hosts reached directly, separated by spaces, commas or semicolons.
#include <Skiffline/Skiffline.h>

#include <iostream>
#include <string>

using namespace Skiffline;

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: proxy HOST:PORT URL [BYPASS]\n";
        return 2;
    }
    try {
        HTTP http;
        // Named before Connect, which would otherwise open a session of the preconfigured
        // kind (the http_proxy, https_proxy and no_proxy variables).
        http.InternetStart(SKL_INTERNET_OPEN_TYPE_PROXY, argv[1], argc == 4 ? argv[3] : "");
        http.Connect(argv[2]);
        http.OpenRequest();
        const std::string status = http.QueryInfo(SKL_HTTP_QUERY_STATUS_CODE).ToText();
        std::cout << "status: " << status << "\n" << http.HTML();
        http.Disconnect();
    } catch (const Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
