// Times a 1 GiB download and a 1 GiB upload through the HTTP layer, in the 4,096-byte pieces
// the HTTP class moves, against the curl command on the same nginx, and prints the ratios
// (layer time / curl time; below 1 means the layer was faster). Best of three runs each.
//
// Usage: http_layer_bench <state directory of the running HTTP test servers>
#include <InternetApi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace Skiffline::inet;
using Clock = std::chrono::steady_clock;

// Both directions depend on this: a download must deliver exactly 1,073,741,824 bytes, and an
// upload announces that length, so big.bin in the docroot must have this size.
constexpr std::uint64_t kSize = std::uint64_t(1) << 30;
constexpr int kRuns = 3;

// Extraction stops at whitespace, which drops a trailing newline; a file that cannot be opened
// gives an empty string.
std::string value(const std::string& state, const char* name)
{
    std::ifstream in(state + "/" + name);
    std::string text;
    in >> text;
    return text;
}

// Keeps the minimum, since other load on the machine can only lengthen a run. One failed run ends
// the whole process, so no ratio is printed from incomplete work.
double bestSeconds(const std::function<bool()>& run)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        if (!run()) {
            std::fprintf(stderr, "run failed (last error %u)\n", GetLastError());
            std::exit(1);
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

bool layerDownload(HINTERNET connection)
{
    static const char* const accept[] = {"*/*", nullptr};
    HINTERNET request = HttpOpenRequest(connection, "GET", "/big.bin", "HTTP/1.0", nullptr, accept, 0, 0);
    if (!request || !HttpSendRequest(request, nullptr, 0, nullptr, 0))
        return false;
    char buffer[4096];
    std::uint64_t total = 0;
    // Starting at 1 only gets the loop entered; a successful read of 0 bytes marks the end of the
    // body. With full buffers that is 262,144 data reads and one empty one.
    for (std::uint32_t got = 1; got;) {
        if (!InternetReadFile(request, buffer, sizeof buffer, &got))
            return false;
        total += got;
    }
    InternetCloseHandle(request);
    // A body cut short may still end in a normal empty read, so the count decides.
    return total == kSize;
}

bool layerUpload(HINTERNET connection, const std::string& source)
{
    HINTERNET request = HttpOpenRequest(connection, "PUT", "/dav/bench-layer.bin", "HTTP/1.0",
                                        nullptr, nullptr, 0x04400000, 0);
    InternetBuffers buffers;
    // The total is set before the request starts because the body follows in pieces.
    buffers.bufferTotal = kSize;
    if (!request || !HttpSendRequestEx(request, &buffers, nullptr, 8, 0))
        return false;
    std::FILE* file = std::fopen(source.c_str(), "rb");
    if (!file)
        return false;
    char buffer[4096];
    bool ok = true;
    // Testing ok first stops the loop after a failed write before another piece is read.
    for (std::size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        std::uint32_t written = 0;
        ok = InternetWriteFile(request, buffer, static_cast<std::uint32_t>(n), &written);
    }
    std::fclose(file);
    // The request is completed only if every write succeeded, but its handle is closed either way.
    ok = ok && HttpEndRequest(request, nullptr, 8, 0);
    InternetCloseHandle(request);
    return ok;
}

bool command(const std::string& line)
{
    return std::system(line.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <state directory of the HTTP test servers>\n", argv[0]);
        return 2;
    }
    const std::string state = argv[1];
    const std::string port = value(state, "nginx_port");
    const std::string source = value(state, "docroot") + "/big.bin";
    const std::string base = "http://127.0.0.1:" + port;

    // Session and connection are opened once, outside the timed runs, and shared by all layer
    // runs; each curl run includes starting a shell and curl.
    HINTERNET session = InternetOpen("SkifflineBench", 1, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnect(session, "127.0.0.1",
                                           static_cast<std::uint16_t>(std::stoi(port)), nullptr,
                                           nullptr, kServiceHttp, 0, 0);
    if (!connection)
        return 1;

    const double layerIn = bestSeconds([&] { return layerDownload(connection); });
    const double curlIn = bestSeconds([&] {
        return command("curl -s --http1.0 -o /dev/null " + base + "/big.bin");
    });
    const double layerOut = bestSeconds([&] { return layerUpload(connection, source); });
    const double curlOut = bestSeconds([&] {
        // Stores under another name than layerUpload does, so neither side overwrites the other's
        // file.
        return command("curl -s --http1.0 -o /dev/null -T " + source + " " + base +
                       "/dav/bench-curl.bin");
    });
    InternetCloseHandle(session);

    // For example, 0.60 s against 0.80 s prints 0.75.
    std::printf("1 GiB download: layer %.2f s, curl %.2f s, ratio %.2f\n", layerIn, curlIn, layerIn / curlIn);
    std::printf("1 GiB upload:   layer %.2f s, curl %.2f s, ratio %.2f\n", layerOut, curlOut, layerOut / curlOut);
    return 0;
}
