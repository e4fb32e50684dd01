// Reads the body of any resource into memory (JSON, an image, an archive: any content type),
// giving up on a server that stays silent for longer than a receive time-out of its own.
// Usage: read_body URL [RECEIVE_TIMEOUT_MS]
#include <Skiffline/Skiffline.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: read_body URL [RECEIVE_TIMEOUT_MS]\n";
        return 2;
    }
    try {
        Skiffline::HTTP http;
        // 5 seconds without a byte ends the read with Error 12002 (30 seconds by default).
        http.SetTimeout(Skiffline::SKL_INTERNET_OPTION_RECEIVE_TIMEOUT,
                        argc == 3 ? std::stoi(argv[2]) : 5000);
        http.Connect(argv[1]);
        http.OpenRequest();
        // Body sends the request and returns the bytes, whatever the Content-Type says.
        const std::string body = http.Body();
        std::cout << "type: " << http.QueryInfo(Skiffline::SKL_HTTP_QUERY_CONTENT_TYPE, "").ToText()
                  << "\n";
        std::cout << "bytes: " << body.size() << "\n";
        std::cout << "starts:";
        for (std::size_t i = 0; i < body.size() && i < 4; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(body[i]));
            std::cout << hex;
        }
        std::cout << "\n";
        http.Disconnect();
    } catch (const Skiffline::Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
