// Adds request headers, then reads the status, the response headers and the body.
// Usage: headers URL ["Name: value" ...]
#include <Skiffline/Skiffline.h>

#include <iostream>

using namespace Skiffline;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: headers URL [\"Name: value\" ...]\n";
        return 2;
    }
    try {
        HTTP http;
        http.Connect(argv[1]);
        http.OpenRequest();
        for (int i = 2; i < argc; ++i)
            http.AddHeaders(argv[i], SKL_HTTP_ADDREQ_FLAG_ADD | SKL_HTTP_ADDREQ_FLAG_REPLACE);
        http.SendRequest();

        std::cout << "status: " << http.QueryInfo(SKL_HTTP_QUERY_STATUS_CODE).ToText() << " "
                  << http.QueryInfo(SKL_HTTP_QUERY_STATUS_TEXT).ToText() << "\n";
        // As a number; a default makes an absent header no error.
        const Variant length = http.QueryInfo(SKL_HTTP_QUERY_CONTENT_LENGTH | SKL_HTTP_QUERY_FLAG_NUMBER, -1);
        std::cout << "content length: " << length.ToInt32() << "\n";
        std::cout << "content type: " << http.QueryInfo(SKL_HTTP_QUERY_CONTENT_TYPE, "(none)").ToText() << "\n";
        // Every header line as it came, the status line first, then the body.
        std::cout << http.QueryInfo(SKL_HTTP_QUERY_RAW_HEADERS_CRLF).ToText() << http.HTML();
        http.Disconnect();
    } catch (const Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
