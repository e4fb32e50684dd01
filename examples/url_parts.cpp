// Canonicalises URLs and prints their parts.
// Usage: url_parts URL...
#include <Skiffline/Skiffline.h>

#include <iostream>

// Parses each argument on its own; one that fails is reported and counted, and the rest still run.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: url_parts URL...\n";
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        // Made anew for each argument, so no part of one URL carries over to the next.
        Skiffline::URLParts parts;
        if (!parts.Canonicalize(argv[i], 0)) {
            std::cout << argv[i] << ": not a URL\n";
            ++failures;
            continue;
        }
        std::cout << argv[i] << "\n"
                  << "  scheme " << parts.SchemeName() << " (" << parts.SchemeType() << ")\n"
                  << "  host   " << parts.HostName() << "\n"
                  << "  port   " << parts.Port() << "\n"
                  << "  user   " << parts.UserName() << "\n"
                  << "  path   " << parts.UrlPath() << "\n"
                  << "  extra  " << parts.ExtraInfo() << "\n";
    }
    // Not the count itself: POSIX keeps the low 8 bits, so 256 failures would read as 0.
    return failures == 0 ? 0 : 1;
}
