// A small client of Skiffline: cracks a URL and shows the library's error convention.
#include <Skiffline/Skiffline.h>

#include <iostream>

// Parses the first argument, or a built-in URL when there is none, and prints its parts; a failed
// parse shows as a false result, a failed request as an exception, and both end with exit code 0.
int main(int argc, char** argv)
{
    const std::string url = argc > 1 ? argv[1] : "http://user@localhost:8080/docs/a%20b.html?q=1#top";
    Skiffline::URLParts parts;
    if (parts.Canonicalize(url, 0)) {
        std::cout << "scheme " << parts.SchemeName() << " (" << parts.SchemeType() << ")\n"
                  << "host   " << parts.HostName() << "\n"
                  << "port   " << parts.Port() << "\n"
                  << "user   " << parts.UserName() << "\n"
                  << "path   " << parts.UrlPath() << "\n"
                  << "extra  " << parts.ExtraInfo() << "\n";
    } else {
        std::cout << "cannot crack " << url << "\n";
    }
    try {
        Skiffline::HTTP http;
        // No Connect comes before this call, and an Error it raises is only printed.
        http.OpenRequest();
    } catch (const Skiffline::Error& e) {
        std::cout << "Error " << e.Number() << " from " << e.Source() << ": " << e.Description() << "\n";
    }
    return 0;
}
