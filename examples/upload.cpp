// Sends a local file as the body of a POST or a PUT and prints the server's answer.
// Usage: upload POST|PUT URL FILE
#include <Skiffline/Skiffline.h>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const std::string verb = argc == 4 ? argv[1] : "";
    if (verb != "POST" && verb != "PUT") {
        std::cerr << "usage: upload POST|PUT URL FILE\n";
        return 2;
    }
    try {
        Skiffline::HTTP http;
        http.Connect(argv[2]);
        http.OpenRequest(verb == "POST" ? Skiffline::SKL_HTTP_REQUEST_TYPE_POST
                                        : Skiffline::SKL_HTTP_REQUEST_TYPE_PUT);
        // The file goes out in 4,096-byte chunks; a POST returns the answer's body.
        const std::string answer = http.Upload(argv[3]);
        std::cout << "status: " << http.QueryInfo(Skiffline::SKL_HTTP_QUERY_STATUS_CODE).ToText()
                  << "\n" << answer;
        http.Disconnect();
    } catch (const Skiffline::Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
