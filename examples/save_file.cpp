// Saves any resource (text or binary) to a local file, streaming it to disk.
// Usage: save_file URL FILE
#include <Skiffline/Skiffline.h>

#include <cstdint>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: save_file URL FILE\n";
        return 2;
    }
    try {
        Skiffline::HTTP http;
        http.Connect(argv[1]);
        http.OpenRequest();
        // An answer such as 404 is no error: its body (an error page) would be saved.
        const std::int32_t status =
            http.QueryInfo(Skiffline::SKL_HTTP_QUERY_STATUS_CODE | Skiffline::SKL_HTTP_QUERY_FLAG_NUMBER).ToInt32();
        if (status != 200) {
            std::cerr << "the server answered " << status << "\n";
            return 1;
        }
        // Replaces FILE when it exists (OverWriteIfPresent); returns the path written.
        const std::string saved = http.Download(argv[2], {}, /*OverWriteIfPresent=*/true);
        std::cout << "saved " << http.Size() << " bytes to " << saved << "\n";
        http.Disconnect();
    } catch (const Skiffline::Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
