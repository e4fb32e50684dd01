// Fetches a text document over HTTP or HTTPS and prints its status and its text.
// Usage: fetch_text URL
#include <Skiffline/Skiffline.h>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fetch_text URL\n";
        return 2;
    }
    try {
        Skiffline::HTTP http;
        http.Connect(argv[1]); // https:// in the URL makes it HTTPS
        // Always ask the server, never a cache.
        http.OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_GET,
                         Skiffline::SKL_INTERNET_FLAG_RELOAD | Skiffline::SKL_INTERNET_FLAG_NO_CACHE_WRITE);
        // The first query sends the request; HTML then reads the body.
        const std::string status = http.QueryInfo(Skiffline::SKL_HTTP_QUERY_STATUS_CODE).ToText();
        const std::string text = http.HTML();
        std::cout << "status: " << status << "\n";
        std::cout << "size: " << http.Size() << "\n" << text;
        http.Disconnect();
    } catch (const Skiffline::Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
