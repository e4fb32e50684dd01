// Cancelling a running transfer and resuming a download where it ended, against nginx (which
// answers ranges and If-Range), lighttpd and Apache, the scripted server (which ignores them,
// or sends a wrong part, or a part of another version) and the fault proxy (which cuts a body
// off).
#include "HttpTestSupport.h"

#include "../faults/FaultProxy.h"

#include <Skiffline/Constants.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

using namespace Skiffline;
using namespace SkifflineTest;

namespace {

constexpr std::size_t k64MiB = 64u << 20;

std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937_64 generator(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const auto word = generator();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

// A file of nginx's document root, written by the test and removed after it.
class ServedFile {
public:
    ServedFile(std::size_t size, unsigned seed)
        : m_name(uniqueName("resume") + ".bin"), m_bytes(randomBytes(size, seed))
    {
        writeFile(path(), m_bytes);
    }
    ~ServedFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path(), ignored);
    }
    ServedFile(const ServedFile&) = delete;
    ServedFile& operator=(const ServedFile&) = delete;

    std::filesystem::path path() const { return docroot() / m_name; }
    std::string target() const { return "/" + m_name; }
    const std::string& bytes() const { return m_bytes; }
    // New contents of the same length and a later time: another ETag and Last-Modified.
    void change(unsigned seed)
    {
        m_bytes = randomBytes(m_bytes.size(), seed);
        const auto before = std::filesystem::last_write_time(path());
        writeFile(path(), m_bytes);
        std::filesystem::last_write_time(path(), before + std::chrono::seconds(10));
    }

private:
    std::string m_name;
    std::string m_bytes;
};

std::uintmax_t sizeOf(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

} // namespace

class HttpResumeTest : public HttpTest {
protected:
    // Downloads url into file, the object cancelling itself from its FileProgress handler
    // once the factor reaches atFactor; returns the error it raised.
    Error cancelledDownload(const std::string& url, const std::string& file, float atFactor)
    {
        events.onProgress = [&](float factor) {
            if (factor >= atFactor)
                http->Cancel();
        };
        open(url);
        auto error = errorOf([&] { http->Download(file); });
        events.onProgress = nullptr;
        return error;
    }
    std::string resume(const std::string& url, const std::string& file)
    {
        events.factors.clear();
        open(url);
        return http->Download(file, {}, false, {}, 0, "All Files|*.*", {}, true);
    }
};

// Cancelled at a tenth of 64 MiB from the progress handler, over HTTP and HTTPS: 12017 with
// the operation's source, the part stays on disk, and the object resumes it to the exact
// file, with progress counting the whole file.
TEST_F(HttpResumeTest, ACancelledDownloadResumesToTheExactFile)
{
    const ServedFile served(k64MiB, 1);
    for (const auto& base : {nginxUrl(""), tlsUrl("")}) {
        SCOPED_TRACE(base);
        const std::string local = (scratch / "part.bin").string();
        std::filesystem::remove(local);
        const auto error = cancelledDownload(base + served.target(), local, 10.0f);
        EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_OPERATION_CANCELLED);
        EXPECT_EQ(error.Source(), "HTTP -- Download");
        EXPECT_NE(error.Description().find("cancelled"), std::string::npos);
        const auto part = sizeOf(local);
        EXPECT_GE(part, k64MiB / 11);
        EXPECT_LT(part, k64MiB / 2);

        EXPECT_EQ(resume(base + served.target(), local), local);
        EXPECT_TRUE(readFile(local) == served.bytes());
        ASSERT_FALSE(events.factors.empty());
        EXPECT_GE(events.factors.front(), 10.0f);
        EXPECT_EQ(events.factors.back(), 100.0f);
        EXPECT_EQ(http->Size(), static_cast<std::int32_t>(k64MiB));
    }
}

// A body cut off by the network, resumed by the object that kept the validator, and by a new
// object that kept none (Range without If-Range).
TEST_F(HttpResumeTest, AnInterruptedDownloadResumesWithAndWithoutAValidator)
{
    const ServedFile served(4u << 20, 2);
    for (const bool newObject : {false, true}) {
        SCOPED_TRACE(newObject ? "new object" : "same object");
        FaultProxy proxy(static_cast<std::uint16_t>(std::stoi(env("nginx_port"))),
                         {"--fault", "reset", "--after", "1000000"});
        const std::string url = "http://" + proxy.address() + served.target();
        const std::string local = (scratch / (newObject ? "b.bin" : "a.bin")).string();
        open(url);
        const auto cut = errorOf([&] { http->Download(local); });
        EXPECT_NE(cut.Number(), 0);
        const auto part = sizeOf(local);
        EXPECT_GT(part, 0u);
        EXPECT_LT(part, served.bytes().size());
        if (newObject) {
            http = std::make_unique<HTTP>();
            http->SetEventSink(&events);
        }
        resume(url, local);
        EXPECT_TRUE(readFile(local) == served.bytes());
        EXPECT_EQ(events.factors.back(), 100.0f);
    }
}

// The resource changed after the part was saved: If-Range fails, and the whole new file
// replaces the part.
TEST_F(HttpResumeTest, AChangedResourceIsFetchedWholeAgain)
{
    ServedFile served(2u << 20, 3);
    const std::string local = (scratch / "changed.bin").string();
    const auto error = cancelledDownload(nginxUrl(served.target()), local, 30.0f);
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_OPERATION_CANCELLED);
    ASSERT_GT(sizeOf(local), 0u);
    served.change(4);
    resume(nginxUrl(served.target()), local);
    EXPECT_TRUE(readFile(local) == served.bytes());
    EXPECT_LT(events.factors.front(), 30.0f);
}

// How the file stands before the resume decides what is asked and what is written.
TEST_F(HttpResumeTest, TheLocalFileDecidesWhatIsFetched)
{
    const ServedFile served(100000, 5);
    const std::string url = nginxUrl(served.target());
    const std::string local = (scratch / "local.bin").string();

    // Empty: the whole file, replacing it.
    writeFile(local, "");
    resume(url, local);
    EXPECT_TRUE(readFile(local) == served.bytes());

    // Whole: nothing moves, one factor of 100.
    resume(url, local);
    EXPECT_TRUE(readFile(local) == served.bytes());
    EXPECT_EQ(events.factors, std::vector<float>{100.0f});

    // Longer than the resource: left as it is, with the switch off too.
    const std::string longer = served.bytes() + "tail";
    writeFile(local, longer);
    http->RaiseInternetAPIErrors(false);
    const auto error = errorOf([&] { resume(url, local); });
    EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_RESUME);
    EXPECT_EQ(error.Source(), "HTTP -- Download");
    EXPECT_TRUE(readFile(local) == longer);

    // A symbolic link that leads nowhere is a file that exists, going on or not: refused, and
    // nothing is created through it.
    const auto link = scratch / "dangling.bin";
    const auto nowhere = scratch / "nowhere.bin";
    std::filesystem::create_symlink(nowhere, link);
    for (const bool going : {false, true}) {
        SCOPED_TRACE(going ? "ResumeIfPresent" : "without ResumeIfPresent");
        open(url);
        const auto refused = errorOf(
            [&] { http->Download(link.string(), {}, false, {}, 0, "All Files|*.*", {}, going); });
        EXPECT_EQ(refused.Number(), SKL_ERROR_FILE_ALREADY_EXISTS);
        EXPECT_FALSE(std::filesystem::exists(nowhere));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
}

// Servers that do not answer the range as asked: one that ignores it (the whole body again,
// from the start of the file), one that sends a part from another offset (refused, the file
// left as it is), and an error answer (the part is not overwritten by its body).
TEST_F(HttpResumeTest, AnAnswerThatIsNotTheRangeNeverCorruptsThePart)
{
    const std::string local = (scratch / "part.bin").string();
    writeFile(local, patternBytes(5000));
    resume(scriptUrl("/bytes?size=20000"), local);
    EXPECT_TRUE(readFile(local) == patternBytes(20000));
    EXPECT_EQ(events.factors.back(), 100.0f);

    for (const char* target : {"/badrange", "/nothing-here"}) {
        SCOPED_TRACE(target);
        writeFile(local, patternBytes(5000));
        const auto error = errorOf([&] { resume(scriptUrl(target), local); });
        EXPECT_EQ(error.Number(), SKL_ERROR_CANNOT_RESUME);
        EXPECT_TRUE(readFile(local) == patternBytes(5000));
    }
}

// HTML and Upload end at a cancel too, and the object goes on with a new request; a cancel
// asked while nothing runs is forgotten.
TEST_F(HttpResumeTest, EveryTransferEndsAtACancelAndTheObjectGoesOn)
{
    events.onProgress = [&](float) { http->Cancel(); };
    open(scriptUrl("/bytes?size=100000&type=text/plain"));
    auto error = errorOf([&] { http->HTML(); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(error.Source(), "HTTP -- HTML");

    const std::string source = (scratch / "up.bin").string();
    writeFile(source, patternBytes(100000));
    open(scriptUrl("/echo"), SKL_HTTP_REQUEST_TYPE_PUT);
    error = errorOf([&] { http->Upload(source); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(error.Source(), "HTTP -- Upload");
    EXPECT_EQ(events.factors.size(), 2u); // the first chunk's, and the cancelled one's

    events.onProgress = nullptr;
    http->Cancel();
    open(scriptUrl("/bytes?size=300&type=text/plain"));
    EXPECT_EQ(http->HTML(), patternBytes(300));
}

// Another thread's cancel ends a paced download at once.
TEST_F(HttpResumeTest, ACancelFromAnotherThreadEndsADownload)
{
    std::atomic<bool> started{false};
    events.onProgress = [&](float) { started = true; };
    open(scriptUrl("/trickle?size=200000&piece=1000&every=50"));
    std::thread canceller([&] {
        for (int i = 0; i < 100 && !started; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        http->Cancel();
    });
    const auto begun = std::chrono::steady_clock::now();
    const auto error = errorOf([&] { http->Download((scratch / "paced.bin").string()); });
    const auto took = std::chrono::steady_clock::now() - begun;
    canceller.join();
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_LT(took, std::chrono::seconds(8)); // the whole body takes ten
}

// A 206 that does not finish the file never ends as done. The scripted server answers the
// range of a resource of 100,000 bytes, resumed from a part of 40,000, with a part bent as
// each row says: what its header names is refused before a byte is appended, a body longer
// than its range is taken back, and a body that ends early leaves the bytes that came.
TEST_F(HttpResumeTest, APartThatDoesNotFinishTheFileNeverEndsAsDone)
{
    struct Case {
        const char* bend;     // the query that bends the scripted server's part
        std::int32_t error;   // what Download raises
        std::size_t left;     // the local file's length afterwards
    };
    const Case cases[] = {
        {"&last=40009", SKL_ERROR_CANNOT_RESUME, 40000},      // bytes 40000-40009/100000
        {"&total=999999999", SKL_ERROR_CANNOT_RESUME, 40000}, // ends before the total it names
        {"&total=*", SKL_ERROR_CANNOT_RESUME, 40000},         // names no total
        {"&carry=70000", SKL_ERROR_CANNOT_RESUME, 40000},     // Content-Length 70000 for 60000
        {"&carry=70000&length=none", SKL_ERROR_CANNOT_RESUME, 40000}, // more than its range
        {"&carry=30000&length=none", SKL_ERROR_CANNOT_RESUME, 70000}, // ends early, cleanly
        {"&carry=30000&length=60000", SKL_ERROR_INTERNET_CONNECTION_RESET, 70000}, // cut short
    };
    const std::string local = (scratch / "part.bin").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bend);
        writeFile(local, patternBytes(40000));
        const std::string url = scriptUrl(std::string("/part?size=100000") + c.bend);
        const auto error = errorOf([&] { resume(url, local); });
        EXPECT_EQ(error.Number(), c.error);
        if (c.error == SKL_ERROR_CANNOT_RESUME)
            EXPECT_EQ(error.Source(), "HTTP -- Download");
        EXPECT_TRUE(readFile(local) == patternBytes(c.left));
    }
    // The part as asked for finishes the file.
    writeFile(local, patternBytes(40000));
    resume(scriptUrl("/part?size=100000"), local);
    EXPECT_TRUE(readFile(local) == patternBytes(100000));
    EXPECT_EQ(http->Size(), 100000);
    EXPECT_EQ(events.factors.back(), 100.0f);
}

// A server or cache that ignores If-Range sends a part of another version than the one the
// local part is of: the whole new version is fetched again, never spliced onto the old part,
// whether the validator kept is an ETag or a Last-Modified date.
TEST_F(HttpResumeTest, APartOfAnotherVersionFetchesTheWholeFileAgain)
{
    std::string second(100000, '\0');
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<char>((i + 100) % 251);
    for (const char* validator : {"etag", "date"}) {
        SCOPED_TRACE(validator);
        const std::string url = scriptUrl("/versions?size=100000&validator=" +
                                          std::string(validator) + "&key=" + uniqueName("v"));
        const auto local = scratch / (std::string(validator) + ".bin");
        open(url);
        http->Download(local.string());
        ASSERT_TRUE(readFile(local) == patternBytes(100000));
        std::filesystem::resize_file(local, 40000); // as a cut download leaves it

        EXPECT_EQ(resume(url, local.string()), local.string());
        EXPECT_TRUE(readFile(local) == second);
        ASSERT_FALSE(events.factors.empty());
        EXPECT_LT(events.factors.front(), 40.0f); // written again from its start
    }
}

// A resumed download asks for its range in HTTP/1.1, which a server may require to honour
// it: the request line as it arrived, and lighttpd (which ignores a Range in HTTP/1.0) and
// Apache resuming a part of a third of a file from where it ends.
TEST_F(HttpResumeTest, AResumedDownloadAsksForItsRangeInHttp11)
{
    const std::string echoed = (scratch / "echo.txt").string();
    writeFile(echoed, "12345");
    resume(scriptUrl("/echo"), echoed);
    const std::string wire = readFile(echoed);
    EXPECT_EQ(wire.rfind("GET /echo HTTP/1.1\r\n", 0), 0u) << wire;
    EXPECT_NE(wire.find("\r\nRange: bytes=5-\r\n"), std::string::npos) << wire;

    const ServedFile served(3000000, 7);
    for (const auto& url : {lighttpdUrl(served.target()), apacheUrl(served.target())}) {
        SCOPED_TRACE(url);
        const std::string local = (scratch / "third.bin").string();
        writeFile(local, served.bytes().substr(0, 1000000));
        EXPECT_EQ(resume(url, local), local);
        EXPECT_TRUE(readFile(local) == served.bytes());
        ASSERT_FALSE(events.factors.empty());
        EXPECT_GE(events.factors.front(), 33.0f); // the first piece follows the part's third
        EXPECT_EQ(events.factors.back(), 100.0f);
    }
}
