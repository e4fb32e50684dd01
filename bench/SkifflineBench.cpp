// The Skiffline side of the benchmarks: one sub-command per row of bench/run.py, each doing
// through the public interface what curl does on the other side, and failing (exit 1, the
// error on stderr) when the work was not done.
//
// Usage:
//   skiffline_bench http-get URL FILE           GET to a file (Download)
//   skiffline_bench http-put URL FILE           PUT of a file (Upload)
//   skiffline_bench http-post URL FILE          POST of a file (Upload); prints the answer
//   skiffline_bench http-many URL COUNT DIR     COUNT x (Connect, OpenRequest, Download) of
//                                               URL?1 .. URL?COUNT to DIR/1 .. DIR/COUNT
//   skiffline_bench http-html URL COUNT SIZE    COUNT x (Connect, OpenRequest, HTML) of
//                                               URL?1 .. URL?COUNT, each SIZE bytes long
//   skiffline_bench http-reuse URL COUNT DIR    one Connect, then COUNT x (OpenRequest,
//                                               Download) of URL to DIR/1 .. DIR/COUNT
//   skiffline_bench http-memory URL COUNT SIZE MARKS
//                                               one Connect, then COUNT x (OpenRequest, HTML)
//                                               of URL, each SIZE bytes long; after each
//                                               request count in MARKS (comma-separated)
//                                               prints "vmrss COUNT KIB FDS": its resident
//                                               memory and open file descriptors
//   skiffline_bench ftp-get URL REMOTE FILE [USER PASSWORD]
//                                               RETR REMOTE to FILE, passive
//   skiffline_bench ftp-put URL FILE REMOTE [USER PASSWORD]
//                                               STOR FILE as REMOTE, passive
//   skiffline_bench ftp-list URL FOLDER         lists FOLDER (EnumerateFolder); prints the count
//   skiffline_bench queue-get URLFILE DIR PARALLEL PERHOST [USER PASSWORD]
//                                               queues a download of each line of URLFILE, the
//                                               n-th to DIR/n, on one TransferQueue running
//                                               PARALLEL at once and PERHOST per server, and
//                                               waits (Wait(0, ...)) until every one is Done
//
// The FTP URL's scheme chooses the transport (ftp://, ftpes://, ftps://, sftp://); without USER
// the log-in is anonymous. Certificates are trusted as the library trusts them (SSL_CERT_FILE),
// SSH host keys through $HOME/.ssh/known_hosts.
#include <Skiffline/Skiffline.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Skiffline::FTP;
using Skiffline::HTTP;

using Arguments = std::vector<std::string>;

[[noreturn]] void failWith(const std::string& message)
{
    std::fprintf(stderr, "skiffline_bench: %s\n", message.c_str());
    std::exit(1);
}

std::int64_t number(const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0)
        failWith("not a count: " + text);
    return value;
}

// The status of the current request, which must be 2xx.
void expectSuccess(HTTP& http, const std::string& url)
{
    const std::int32_t status = http.QueryInfo(Skiffline::SKL_HTTP_QUERY_STATUS_CODE).ToInt32();
    if (status < 200 || status > 299)
        failWith(url + " answered " + std::to_string(status));
}

void download(HTTP& http, const std::string& url, const std::string& file)
{
    http.Connect(url);
    http.OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_GET);
    if (http.Download(file, {}, true) != file)
        failWith("no download of " + url);
    expectSuccess(http, url);
}

int httpGet(const Arguments& a)
{
    HTTP http;
    download(http, a[0], a[1]);
    return 0;
}

int httpUpload(const Arguments& a, Skiffline::sklHttpRequestType verb)
{
    HTTP http;
    http.Connect(a[0]);
    http.OpenRequest(verb);
    // Upload leaves the request unsent for QueryInfo, which would send it again: the server's
    // side (the file it stored, the answer it gave) tells whether the work was done.
    const std::string answer = http.Upload(a[1]);
    std::fputs(answer.c_str(), stdout);
    return 0;
}

int httpMany(const Arguments& a)
{
    const std::int64_t count = number(a[1]);
    HTTP http;
    for (std::int64_t i = 1; i <= count; ++i)
        download(http, a[0] + "?" + std::to_string(i), a[2] + "/" + std::to_string(i));
    return 0;
}

// Runs request(i) for i = 1 .. count; a failure names the request it happened at.
void eachRequest(std::int64_t count, const std::function<void(std::int64_t)>& request)
{
    std::int64_t i = 1;
    try {
        for (; i <= count; ++i)
            request(i);
    } catch (const Skiffline::Error& error) {
        failWith(error.Source() + ": error " + std::to_string(error.Number()) + ": " +
                 error.Description() + " (at request " + std::to_string(i) + ")");
    }
}

// One object, one Connect: every request after it is opened on the same connection handle.
int httpReuse(const Arguments& a)
{
    HTTP http;
    http.Connect(a[0]);
    eachRequest(number(a[1]), [&](std::int64_t i) {
        const std::string file = a[2] + "/" + std::to_string(i);
        http.OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_GET);
        if (http.Download(file, {}, true) != file)
            failWith("no download of " + a[0] + " (request " + std::to_string(i) + ")");
        expectSuccess(http, a[0]);
    });
    return 0;
}

// This process's resident memory in KiB (VmRSS of /proc/self/status).
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    failWith("no VmRSS in /proc/self/status");
}

// This process's open file descriptors.
long openDescriptors()
{
    std::error_code error;
    long count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count - 1; // the iterator's own
}

int httpMemory(const Arguments& a)
{
    const auto size = static_cast<std::size_t>(number(a[2]));
    std::set<std::int64_t> marks;
    std::istringstream list(a[3]);
    for (std::string mark; std::getline(list, mark, ',');)
        marks.insert(number(mark));
    HTTP http;
    http.Connect(a[0]);
    eachRequest(number(a[1]), [&](std::int64_t i) {
        http.OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_GET);
        const std::string text = http.HTML();
        if (text.size() != size)
            failWith(a[0] + " gave " + std::to_string(text.size()) + " bytes at request " +
                     std::to_string(i));
        if (marks.count(i)) {
            std::printf("vmrss %lld %ld %ld\n", static_cast<long long>(i), residentKiB(),
                        openDescriptors());
            std::fflush(stdout);
        }
    });
    return 0;
}

int httpHtml(const Arguments& a)
{
    const std::int64_t count = number(a[1]);
    const auto size = static_cast<std::size_t>(number(a[2]));
    HTTP http;
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::string url = a[0] + "?" + std::to_string(i);
        http.Connect(url);
        http.OpenRequest(Skiffline::SKL_HTTP_REQUEST_TYPE_GET);
        const std::string text = http.HTML();
        if (text.size() != size)
            failWith(url + " gave " + std::to_string(text.size()) + " bytes");
    }
    return 0;
}

// A passive connection that raises every failure; logs in as the USER and PASSWORD that follow
// the sub-command's own arguments (from index first), anonymously without them.
void connect(FTP& ftp, const Arguments& a, std::size_t first = 1)
{
    ftp.RaiseInternetAPIErrors(true);
    if (a.size() > first)
        ftp.Connect(a[0], true, a[first], a[first + 1]);
    else
        ftp.Connect(a[0], true);
}

int ftpGet(const Arguments& a)
{
    FTP ftp;
    connect(ftp, a, 3);
    ftp.Download(Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY, a[1], true, a[2]);
    ftp.Disconnect();
    return 0;
}

int ftpPut(const Arguments& a)
{
    FTP ftp;
    connect(ftp, a, 3);
    ftp.Upload(Skiffline::SKL_INTERNET_FLAG_TRANSFER_BINARY, a[1], a[2]);
    ftp.Disconnect();
    return 0;
}

int ftpList(const Arguments& a)
{
    FTP ftp;
    connect(ftp, a, 2);
    ftp.ChangeDirectory(a[1]);
    ftp.EnumerateFolder();
    const std::int64_t count = ftp.Files()->Count() + ftp.Folders()->Count();
    ftp.Disconnect();
    std::printf("%lld\n", static_cast<long long>(count));
    return 0;
}

// A queue's whole run: every transfer must end Done; the first that failed is the error.
int queueGet(const Arguments& a)
{
    std::ifstream list(a[0]);
    if (!list)
        failWith("cannot read " + a[0]);
    std::vector<std::string> urls;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty())
            urls.push_back(line);
    }
    Skiffline::TransferOptions options;
    if (a.size() > 4) {
        options.UserName = a[4];
        options.Password = a[5];
    }
    Skiffline::TransferQueue queue;
    queue.SetMaxParallel(static_cast<int>(number(a[2])));
    queue.SetMaxPerHost(static_cast<int>(number(a[3])));
    std::optional<Skiffline::TransferEvent> failed;
    queue.SetEventHandler([&](const Skiffline::TransferEvent& event) {
        if (event.Type == Skiffline::TransferEvent::Kind::State &&
            event.State == Skiffline::TransferState::Failed && !failed)
            failed = event;
    });
    std::vector<std::uint64_t> ids;
    ids.reserve(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i)
        ids.push_back(queue.Download(urls[i], a[1] + "/" + std::to_string(i + 1), options));
    if (!queue.Wait(0, std::chrono::minutes(15)))
        failWith("the queue did not end within 15 minutes");
    if (failed)
        failWith(failed->ErrorSource + ": error " + std::to_string(failed->ErrorNumber) + ": " +
                 failed->ErrorDescription + " (transfer " + std::to_string(failed->Id) + ")");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (queue.State(ids[i]) != Skiffline::TransferState::Done)
            failWith(urls[i] + " did not end Done");
    }
    return 0;
}

struct Command {
    std::size_t arguments;
    std::function<int(const Arguments&)> run;
    bool takesLogIn = false; // USER PASSWORD may follow the arguments
};

const std::map<std::string, Command>& commands()
{
    constexpr auto PUT = Skiffline::SKL_HTTP_REQUEST_TYPE_PUT;
    constexpr auto POST = Skiffline::SKL_HTTP_REQUEST_TYPE_POST;
    static const std::map<std::string, Command> table = {
        {"http-get", {2, httpGet}},
        {"http-put", {2, [](const Arguments& a) { return httpUpload(a, PUT); }}},
        {"http-post", {2, [](const Arguments& a) { return httpUpload(a, POST); }}},
        {"http-many", {3, httpMany}},
        {"http-html", {3, httpHtml}},
        {"http-reuse", {3, httpReuse}},
        {"http-memory", {4, httpMemory}},
        {"ftp-get", {3, ftpGet, true}},
        {"ftp-put", {3, ftpPut, true}},
        {"ftp-list", {2, ftpList}},
        {"queue-get", {4, queueGet, true}},
    };
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    const auto found = argc > 1 ? commands().find(argv[1]) : commands().end();
    const auto given = static_cast<std::size_t>(argc > 1 ? argc - 2 : 0);
    if (found == commands().end() ||
        (given != found->second.arguments &&
         !(found->second.takesLogIn && given == found->second.arguments + 2))) {
        std::fprintf(stderr, "usage: %s http-get|http-put|http-post|http-many|http-html|"
                             "http-reuse|http-memory|ftp-get|ftp-put|ftp-list|queue-get ARGUMENTS (see the source's head)\n", argv[0]);
        return 2;
    }
    try {
        return found->second.run(Arguments(argv + 2, argv + argc));
    } catch (const Skiffline::Error& error) {
        failWith(error.Source() + ": error " + std::to_string(error.Number()) + ": " +
                 error.Description());
    }
}
