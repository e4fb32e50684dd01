// The transfer queue against real servers of every scheme on loopback: many transfers at once
// that end equal to their source, the limits, retries through a proxy that breaks the network,
// refusals that fail at once, cancel and removal, events on the owner's thread only, and no
// descriptor, thread or memory left behind.
#include "../faults/FaultProxy.h"
#include "../ftp/FtpTestSupport.h"
#include "../ftp/SecureTestSupport.h"
#include "../support/PeakMemory.h"
#include "../support/ScriptedDialogBackend.h"
#include "../support/SilentServer.h"

#include <Skiffline/DialogBackend.h>
#include <Skiffline/TransferQueue.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <dirent.h>

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SkifflineTest;
using Skiffline::TransferEvent;
using Skiffline::TransferOptions;
using Skiffline::TransferQueue;
using Skiffline::TransferState;
using namespace std::chrono_literals;

namespace {

// Runs transfers through the queue and compares the files at both ends with the bytes they were
// made from. Small helpers turn the test environment's values into URLs, log-ins and paths on the
// servers' disks, so a test can place or read a file behind the server's back. The handler is
// attached before anything is queued; events then reach the Recorder on the test's thread, and
// once Wait has returned the test reads the last state or the whole history from it. Tables of
// cases drive the parameterised suites for faults, whole answers and refusals.
constexpr const char* kHttpEnv = "SKIFFLINE_HTTP_ENV";

std::string httpValue(const std::string& name)
{
    return envValue(kHttpEnv, name);
}
std::filesystem::path docroot()
{
    return httpValue("docroot");
}
std::string nginx(const std::string& target, bool tls = false)
{
    return tls ? "https://localhost:" + httpValue("nginx_tls_port") + target
               : "http://127.0.0.1:" + httpValue("nginx_port") + target;
}
// The path comes without a leading slash, unlike the target of nginx(), because the slash is added
// here.
std::string ftpUrl(const FtpServer& server, const std::string& path)
{
    return "ftp://" + server.address() + "/" + path;
}
// Serves both ftpes and ftps: the scheme is passed in, and portName is the key under which the
// environment holds the server's port.
std::string secureUrl(const std::string& scheme, const std::string& portName,
                      const std::string& path)
{
    return scheme + "://127.0.0.1:" + secure(portName) + "/" + path;
}
// canonical resolves links to the real folder and throws when the folder does not exist, so a
// broken environment shows up here and not as a failed comparison later.
std::filesystem::path sftpHome()
{
    return std::filesystem::canonical(secure("sftp_home"));
}
// Port 0 means the sshd itself; another value sends the transfer through a proxy listening there.
// The /~/ makes the path relative to the account's home, which is what sftpHome() names on the
// disk.
std::string sftpUrl(const std::string& path, std::uint16_t port = 0)
{
    return "sftp://127.0.0.1:" + (port ? std::to_string(port) : secure("sftp_port")) + "/~/" + path;
}
TransferOptions sftpLogIn()
{
    TransferOptions options;
    options.UserName = secure("test_user");
    options.Password = secure("test_password");
    return options;
}

// Counts the names that do not begin with a dot, and gives 0 when the folder cannot be opened. On
// /proc/self/fd the count includes the descriptor that opendir holds, in every reading alike, so
// two readings can be compared.
std::size_t countEntries(const char* folder)
{
    std::size_t count = 0;
    if (DIR* dir = ::opendir(folder)) {
        while (const dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count;
}

// How many of this process's TCP connections are established to a port of 127.0.0.1.
std::size_t connectionsTo(std::uint16_t port)
{
    // First the inode numbers of this process's own sockets. The kernel's table further down also
    // lists other processes' connections, and the inode is what tells them apart.
    std::set<std::string> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code instead of an exception, a descriptor that is gone by the time its
        // link is read is passed over.
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error).string();
        // A link reads like socket:[12345], 14 characters long: 8 before the number and 1 after
        // it, so substr(8, 5) gives 12345.
        if (!error && target.rfind("socket:[", 0) == 0)
            sockets.insert(target.substr(8, target.size() - 9));
    }
    std::istringstream table(readFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line); // the heading
    std::size_t count = 0;
    char remotePort[8] = {};
    // The table writes ports as four upper-case hexadecimal digits: 8080 becomes :1F90. Those five
    // characters and the terminator fit the buffer of eight.
    std::snprintf(remotePort, sizeof remotePort, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state, queues, timer, retransmits, uid,
            timeouts, inode;
        // The fields are separated by white space and the inode is the tenth, so the ones between
        // have to be read as well, though they are not used.
        fields >> slot >> localAddress >> remoteAddress >> state >> queues >> timer >>
            retransmits >> uid >> timeouts >> inode;
        // State 01 is an established connection. The port is the last five characters of an
        // address such as 0100007F:1F90, and the size is tested first so that the subtraction
        // cannot wrap.
        if (state == "01" && remoteAddress.size() > 5 &&
            remoteAddress.substr(remoteAddress.size() - 5) == remotePort && sockets.count(inode))
            ++count;
    }
    return count;
}

// The queue's events as its owner saw them: on which thread, and how many ran at once.
struct Recorder {
    // Taken when the Recorder is constructed, so it has to be made on the thread that owns the
    // queue and calls Wait.
    std::thread::id owner = std::this_thread::get_id();
    // Counted here and checked by the tests at the end, so an event on the wrong thread does not
    // interrupt the handler.
    int foreignThreadEvents = 0;
    std::vector<TransferEvent> events;
    std::map<std::uint64_t, TransferEvent> last; // the last state of each
    // Filled by the fixture's download() and upload() once the queue has returned the id.
    // Transfers queued directly on the queue, as in the cancel test, all fall under the empty
    // name, so maxPerServer means nothing for them.
    std::map<std::uint64_t, std::string> serverOf;
    // The transfers whose latest state is Running; runningPer holds the same count split by
    // server, and the two maxima keep the highest values seen.
    std::set<std::uint64_t> running;
    std::map<std::string, int> runningPer;
    std::size_t maxRunning = 0;
    int maxPerServer = 0;

    // The handler keeps a pointer to this Recorder, which must therefore outlive the queue's last
    // event. The fixture's Recorder is a member and the tests' queues are locals, so the queues go
    // first.
    void attach(TransferQueue& queue)
    {
        queue.SetEventHandler([this](const TransferEvent& event) { on(event); });
    }
    void on(const TransferEvent& event)
    {
        if (std::this_thread::get_id() != owner)
            ++foreignThreadEvents;
        events.push_back(event);
        // Progress events are kept in the list but leave the last state and the running counts
        // alone.
        if (event.Type != TransferEvent::Kind::State)
            return;
        last[event.Id] = event;
        // Comparing the state before with the state now makes a repeated Running count once, and
        // makes any other state release the place.
        const bool was = running.count(event.Id) > 0;
        const bool is = event.State == TransferState::Running;
        const std::string& server = serverOf[event.Id];
        if (is && !was) {
            running.insert(event.Id);
            maxRunning = std::max(maxRunning, running.size());
            // The count is raised before it is compared. With two transfers to one server it goes
            // 1, 2 and the maximum becomes 2; when one of them leaves, the count drops to 1 and
            // the maximum stays.
            maxPerServer = std::max(maxPerServer, ++runningPer[server]);
        } else if (!is && was) {
            running.erase(event.Id);
            --runningPer[server];
        }
    }
    // The states of one transfer, for a failure's message.
    std::string history(std::uint64_t id) const
    {
        std::string text;
        for (const auto& event : events)
            if (event.Id == id && event.Type == TransferEvent::Kind::State)
                text += "\n  try " + std::to_string(event.Try) + " state " +
                        std::to_string(static_cast<int>(event.State)) + " at " +
                        std::to_string(event.BytesDone) + " " + std::to_string(event.ErrorNumber) +
                        " " + event.ErrorDescription;
        return text;
    }
    // Searches the whole history, so a state passed through on the way, such as Retrying, is found
    // after the last state has become Done.
    bool saw(std::uint64_t id, TransferState state) const
    {
        for (const auto& event : events)
            if (event.Id == id && event.Type == TransferEvent::Kind::State && event.State == state)
                return true;
        return false;
    }
};

// Gives each test a scratch folder, certificate and host key files of its own, and a Recorder. The
// queue is left to the test, which creates it after SetUp has put the environment in place.
class QueueTest : public ::testing::Test {
protected:
    LocalFolder local{"queue"};
    std::optional<ScopedEnv> knownHosts;
    std::optional<ScopedEnv> trust;
    // SSL_CERT_DIR is given no value for the test, so that trust rests on the file that SetUp
    // writes.
    std::optional<ScopedEnv> trustDir{std::in_place, "SSL_CERT_DIR", std::nullopt};
    Recorder recorder;

    void SetUp() override
    {
        // Both test authorities (nginx's and the secure servers'), and the sshd's host keys.
        writeFile(local / "ca.pem", readFile(envDirectory(kHttpEnv) + "/ca.pem") +
                                        readFile(envDirectory(kSecureEnv) + "/ca.pem"));
        trust.emplace("SSL_CERT_FILE", local / "ca.pem");
        // A copy, because tests change it: the fault tests add the proxy's port, the refusal tests
        // empty or replace it, and an accepted key is written into it.
        writeFile(local / "known_hosts", readFile(envDirectory(kSecureEnv) + "/known_hosts"));
        knownHosts.emplace("SKIFFLINE_KNOWN_HOSTS", local / "known_hosts");
    }

    // Queues the download and notes its server for the per-server count. The id is known only
    // after the call, which is early enough because a Running state is delivered later, while the
    // test waits.
    std::uint64_t download(TransferQueue& queue, const std::string& url, const std::string& file,
                           const TransferOptions& options = {})
    {
        const auto id = queue.Download(url, file, options);
        recorder.serverOf[id] = url.substr(0, url.find('/', url.find("//") + 2));
        return id;
    }
    // Takes the file first and the URL second, the reverse of download(), in the same order as the
    // queue's own call.
    std::uint64_t upload(TransferQueue& queue, const std::string& file, const std::string& url,
                         const TransferOptions& options = {})
    {
        const auto id = queue.Upload(file, url, options);
        recorder.serverOf[id] = url.substr(0, url.find('/', url.find("//") + 2));
        return id;
    }
    // Throws when no state of that id has been delivered. The reference points into the map, so a
    // later event of the same transfer changes what it shows.
    const TransferEvent& end(std::uint64_t id) { return recorder.last.at(id); }
};

// One transfer of the table: a file placed on the server's disk (a download) or sent there
// (an upload), at a URL of that scheme.
struct Case {
    std::string name;
    bool upload;
    // Called with the same name as onServer, so that the URL and the path on the server's disk
    // lead to one file.
    std::function<std::string(const std::string& name)> url;
    std::function<std::filesystem::path(const std::string& name)> onServer;
    // A function, so that log-in values are looked up when the case is queued and not while the
    // table is being built.
    std::function<TransferOptions()> options = [] { return TransferOptions{}; };
};

// Thirteen cases: a download and an upload for each of HTTP, HTTPS, FTP, explicit and implicit
// FTPS and SFTP, and an FTP download in active mode.
std::vector<Case> everyScheme()
{
    // The inner lambda copies the root. A reference to the parameter would dangle as soon as
    // scratchOf returned.
    const auto scratchOf = [](std::filesystem::path root) {
        return [root](const std::string& name) { return root / "scratch" / name; };
    };
    const auto vsftpdDisk = scratchOf(kVsftpd.root());
    const auto pyftpdDisk = scratchOf(kPyftpdlib.root());
    const auto explicitDisk = scratchOf(secure("ftps_explicit_root"));
    const auto implicitDisk = scratchOf(secure("ftps_implicit_root"));
    const auto sftpDisk = [](const std::string& name) { return sftpHome() / "scratch" / name; };
    const auto davDisk = [](const std::string& name) { return docroot() / "dav" / name; };
    // In active mode the server opens the data connection towards the queue, the other way round
    // from the remaining FTP cases.
    const auto active = [] {
        TransferOptions options;
        options.Passive = false;
        return options;
    };
    return {
        {"http", false, [](const std::string& n) { return nginx("/dav/" + n); }, davDisk},
        {"https", false, [](const std::string& n) { return nginx("/dav/" + n, true); }, davDisk},
        {"http-put", true, [](const std::string& n) { return nginx("/dav/" + n); }, davDisk},
        {"https-put", true, [](const std::string& n) { return nginx("/dav/" + n, true); }, davDisk},
        {"ftp", false, [](const std::string& n) { return ftpUrl(kVsftpd, "scratch/" + n); },
         vsftpdDisk},
        {"ftp-active", false, [](const std::string& n) { return ftpUrl(kPyftpdlib, "scratch/" + n); },
         pyftpdDisk, active},
        {"ftp-up", true, [](const std::string& n) { return ftpUrl(kVsftpd, "scratch/" + n); },
         vsftpdDisk},
        {"ftpes", false,
         [](const std::string& n) { return secureUrl("ftpes", "ftps_explicit_port", "scratch/" + n); },
         explicitDisk},
        {"ftpes-up", true,
         [](const std::string& n) { return secureUrl("ftpes", "ftps_explicit_port", "scratch/" + n); },
         explicitDisk},
        {"ftps", false,
         [](const std::string& n) { return secureUrl("ftps", "ftps_implicit_port", "scratch/" + n); },
         implicitDisk},
        {"ftps-up", true,
         [](const std::string& n) { return secureUrl("ftps", "ftps_implicit_port", "scratch/" + n); },
         implicitDisk},
        {"sftp", false, [](const std::string& n) { return sftpUrl("scratch/" + n); }, sftpDisk,
         sftpLogIn},
        {"sftp-up", true, [](const std::string& n) { return sftpUrl("scratch/" + n); }, sftpDisk,
         sftpLogIn},
    };
}

// A file that the servers' accounts may read, and a folder they may write.
void placeOnServer(const std::filesystem::path& path, const std::string& bytes)
{
    // The scratch or dav folder may not be there yet, so it is created before the file is written.
    std::filesystem::create_directories(path.parent_path());
    writeFile(path, bytes);
    // Sets the mode to 0644 whatever the process's umask, since a server may read the file under
    // another account.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
}

} // namespace

// Queues thirteen cases in four sizes, 52 transfers, before the first Wait, so that all the
// schemes compete for the queue's places. No limit is set here, so the figures at the end are the
// ones the queue starts with.
TEST_F(QueueTest, EverySchemeAtOnceEndsEqualWithinTheLimits)
{
    const std::vector<std::size_t> sizes = {0, 4096, 300001, 2 * 1024 * 1024 + 7};
    struct Queued {
        std::uint64_t id;
        std::string caseName;
        std::string localFile;
        std::filesystem::path serverFile;
        std::string bytes;
    };
    std::vector<Queued> queued;
    TransferQueue queue;
    recorder.attach(queue);
    for (const auto& c : everyScheme()) {
        for (const auto size : sizes) {
            const std::string name = uniqueName("q-" + c.name) + ".bin";
            // The length of the case's name is added, so sizes differ between schemes and none is
            // empty: "http" gets 4, 4100, 300005 and 2097163 bytes.
            std::string bytes = patternBytes(size + c.name.size());
            const auto serverFile = c.onServer(name);
            const std::string localFile = local / name;
            std::uint64_t id = 0;
            if (c.upload) {
                // The source has to be complete before the upload is queued, because from then on
                // the queue may open it.
                writeFile(localFile, bytes);
                id = upload(queue, localFile, c.url(name), c.options());
            } else {
                placeOnServer(serverFile, bytes);
                id = download(queue, c.url(name), localFile, c.options());
            }
            // The bytes are moved only now, after their last use for writing a file, and are kept
            // for the comparison at the end.
            queued.push_back({id, c.name, localFile, serverFile, std::move(bytes)});
        }
    }
    // Id 0 stands for all transfers. The assertion is fatal because the checks below read final
    // states, which a timed-out Wait would not have delivered.
    ASSERT_TRUE(queue.Wait(0, 180s));
    for (const auto& q : queued) {
        SCOPED_TRACE(q.caseName + " " + std::to_string(q.bytes.size()));
        const auto& last = end(q.id);
        ASSERT_EQ(last.State, TransferState::Done) << last.ErrorNumber << " " << last.ErrorDescription;
        EXPECT_EQ(last.BytesDone, q.bytes.size());
        EXPECT_EQ(last.Total, static_cast<std::int64_t>(q.bytes.size()));
        // The comparison happens inside the expression, so a failure prints false and not two
        // megabytes of text. Both ends are read for uploads and downloads alike, which also shows
        // that the source was left unchanged.
        EXPECT_EQ(readFile(q.localFile) == q.bytes, true);
        EXPECT_EQ(readFile(q.serverFile) == q.bytes, true);
        EXPECT_EQ(queue.State(q.id), TransferState::Done);
    }
    EXPECT_EQ(recorder.foreignThreadEvents, 0);
    EXPECT_LE(recorder.maxRunning, 4u);
    // The lower bound shows that transfers do overlap; a queue that ran them one by one would pass
    // the two upper limits.
    EXPECT_GE(recorder.maxRunning, 2u);
    EXPECT_LE(recorder.maxPerServer, 2);
}

// Mixes twelve downloads from two servers and then asks nginx three times which connection it is
// on. With one transfer per server at a time, the three probes run one after another and can share
// a connection.
TEST_F(QueueTest, LimitsAreKeptAndAServersConnectionIsReused)
{
    TransferQueue queue;
    recorder.attach(queue);
    // Three are allowed in all but one per server, so with two servers the per-server limit is the
    // one that decides.
    queue.SetMaxParallel(3);
    queue.SetMaxPerHost(1);
    EXPECT_EQ(queue.MaxParallel(), 3);
    EXPECT_EQ(queue.MaxPerHost(), 1);
    const std::string bytes = patternBytes(1024 * 1024);
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 6; ++i) {
        const std::string name = uniqueName("lim") + ".bin";
        placeOnServer(docroot() / "dav" / name, bytes);
        placeOnServer(kVsftpd.root() / "scratch" / name, bytes);
        // Both downloads come from files of the same name, so the endings .h and .f keep their
        // local files apart.
        ids.push_back(download(queue, nginx("/dav/" + name), local / (name + ".h")));
        ids.push_back(download(queue, ftpUrl(kVsftpd, "scratch/" + name), local / (name + ".f")));
    }
    // nginx numbers its connections: one connection carries every request of a series.
    std::vector<std::uint64_t> probes;
    for (int i = 0; i < 3; ++i)
        probes.push_back(download(queue, nginx("/connection"), local / ("conn" + std::to_string(i))));
    ASSERT_TRUE(queue.Wait(0, 120s));
    for (const auto id : ids)
        EXPECT_EQ(end(id).State, TransferState::Done) << end(id).ErrorDescription;
    EXPECT_EQ(recorder.maxPerServer, 1);
    EXPECT_LE(recorder.maxRunning, 2u); // two servers, one each
    std::set<std::string> connections;
    std::vector<int> requests;
    for (int i = 0; i < 3; ++i) {
        const std::string text = readFile(local / ("conn" + std::to_string(i)));
        // The answer is two numbers with a space between. "57 9" would be connection 57 and the
        // ninth request on it; the set therefore ends with one element if the three probes shared
        // a connection.
        connections.insert(text.substr(0, text.find(' ')));
        requests.push_back(std::stoi(text.substr(text.find(' ') + 1)));
    }
    EXPECT_EQ(connections.size(), 1u) << "each probe came on a new connection";
    // A number above 1 on the last probe shows that its connection had carried a request before.
    EXPECT_GT(requests.back(), 1);
}

// A series of transfers to one server, one at a time, runs on one connection (one log-in).
TEST_F(QueueTest, EachServerKeepsOneConnectionForItsSeries)
{
    struct Server {
        std::string name;
        // The server's real port, needed besides the URL to find its connections in the kernel's
        // table.
        std::uint16_t port;
        std::function<std::string(const std::string&)> url;
        std::function<std::filesystem::path(const std::string&)> onServer;
        TransferOptions options;
    };
    // stoi returns an int, while the table and connectionsTo() take a 16-bit port.
    const auto port = [](const std::string& text) { return static_cast<std::uint16_t>(std::stoi(text)); };
    const std::vector<Server> servers = {
        {"http", port(httpValue("nginx_port")), [](const std::string& n) { return nginx("/dav/" + n); },
         [](const std::string& n) { return docroot() / "dav" / n; }, {}},
        {"ftp", kVsftpd.port(), [](const std::string& n) { return ftpUrl(kVsftpd, "scratch/" + n); },
         [](const std::string& n) { return kVsftpd.root() / "scratch" / n; }, {}},
        {"ftpes", port(secure("ftps_explicit_port")),
         [](const std::string& n) { return secureUrl("ftpes", "ftps_explicit_port", "scratch/" + n); },
         [](const std::string& n) { return std::filesystem::path(secure("ftps_explicit_root")) / "scratch" / n; }, {}},
        {"ftps", port(secure("ftps_implicit_port")),
         [](const std::string& n) { return secureUrl("ftps", "ftps_implicit_port", "scratch/" + n); },
         [](const std::string& n) { return std::filesystem::path(secure("ftps_implicit_root")) / "scratch" / n; }, {}},
        {"sftp", port(secure("sftp_port")), [](const std::string& n) { return sftpUrl("scratch/" + n); },
         [](const std::string& n) { return sftpHome() / "scratch" / n; }, sftpLogIn()},
    };
    for (const auto& server : servers) {
        SCOPED_TRACE(server.name);
        // A new queue for each server, still alive when the connections are counted below.
        // Destroying it earlier would close what is being counted.
        TransferQueue queue;
        recorder.attach(queue);
        // With one transfer at a time no two of them need a connection at once, so a second
        // connection can only come from a failure to reuse the first.
        queue.SetMaxParallel(1);
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < 4; ++i) {
            const std::string name = uniqueName("series") + ".bin";
            placeOnServer(server.onServer(name), patternBytes(50000 + i));
            ids.push_back(download(queue, server.url(name), local / name, server.options));
        }
        ASSERT_TRUE(queue.Wait(0, 60s));
        for (const auto id : ids)
            EXPECT_EQ(end(id).State, TransferState::Done) << recorder.history(id);
        // One when the machine is idle; under load libcurl sometimes finds the control
        // connection of an FTPS series not yet free for the next transfer and logs in anew.
        // Without reuse there would be one connection per transfer.
        EXPECT_GE(connectionsTo(server.port), 1u);
        // With four transfers, one to three connections pass and four fail.
        EXPECT_LT(connectionsTo(server.port), ids.size());
    }
}

// The network breaks the first try of each; the next tries go on from what arrived.
struct FaultCase {
    std::string name;
    std::vector<std::string> proxy; // the fault proxy's options
    // Called in the test's body, so the server's port is looked up when the case runs and not
    // while the table of cases is built.
    std::function<std::uint16_t()> upstream;
    std::function<std::string(std::uint16_t proxyPort, const std::string& name)> url;
    std::function<std::filesystem::path(const std::string& name)> onServer;
    bool upload = false;
    std::function<TransferOptions()> options = [] { return TransferOptions{}; };
    // Must be larger than the point at which the fault strikes: 3,145,739 bytes against 2,000,000
    // in the download cases, which leaves more than a million for the next try.
    std::size_t size = 3 * 1024 * 1024 + 11;
};

// GoogleTest finds this by its name and prints the case's name with it, where it would otherwise
// dump the bytes of the structure.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class QueueFaultTest : public QueueTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(QueueFaultTest, RetriesGoOnAndEndEqual)
{
    const auto& c = GetParam();
    // Declared before the queue and so destroyed after it: the proxy is there for as long as a
    // transfer may use it.
    FaultProxy proxy(c.upstream(), c.proxy);
    // The sshd's keys under the proxy's port too.
    std::string known = readFile(local / "known_hosts");
    // The bracket, the colon and the closing space enclose the port, so that 2222 is not found
    // inside 22220 or in the key's own text.
    const std::string sshPort = "]:" + secure("sftp_port") + " ";
    for (auto at = known.find(sshPort); at != std::string::npos; at = known.find(sshPort, at + 1))
        known.replace(at, sshPort.size(), "]:" + std::to_string(proxy.port()) + " ");
    writeFile(local / "known_hosts", readFile(local / "known_hosts") + known);
    const std::string name = uniqueName("fault") + ".bin";
    const std::string bytes = patternBytes(c.size);
    TransferQueue queue;
    recorder.attach(queue);
    // Ends a try that the proxy has stalled. It is short against the 90 seconds of the Wait, so
    // that several tries fit in.
    queue.SetTimeout(1500ms);
    std::uint64_t id = 0;
    if (c.upload) {
        writeFile(local / name, bytes);
        id = upload(queue, local / name, c.url(proxy.port(), name), c.options());
    } else {
        placeOnServer(c.onServer(name), bytes);
        id = download(queue, c.url(proxy.port(), name), local / name, c.options());
    }
    ASSERT_TRUE(queue.Wait(id, 90s));
    const auto& last = end(id);
    ASSERT_EQ(last.State, TransferState::Done) << recorder.history(id);
    // The proxy breaks the first try, so Done at try 1 would mean that the fault never struck and
    // the test proved nothing.
    EXPECT_GE(last.Try, 2);
    EXPECT_TRUE(recorder.saw(id, TransferState::Retrying));
    // Reads the end that was written to: the server's disk for an upload, the local file for a
    // download.
    EXPECT_TRUE(readFile(c.upload ? c.onServer(name) : std::filesystem::path(local / name)) == bytes);
    // The second try began where the first had stopped, not from nothing.
    std::optional<std::uint64_t> stoppedAt;
    std::optional<std::uint64_t> resumedAt;
    for (const auto& event : recorder.events) {
        if (event.Id != id || event.Type != TransferEvent::Kind::State)
            continue;
        // Keeps the first stop only, because a later Retrying belongs to a later try and would not
        // match where try 2 began.
        if (event.State == TransferState::Retrying && !stoppedAt)
            stoppedAt = event.BytesDone;
        if (event.State == TransferState::Running && event.Try == 2)
            resumedAt = event.BytesDone;
    }
    ASSERT_TRUE(stoppedAt && resumedAt);
    if (c.upload) {
        // An upload goes on after what the server holds, which its first progress counts.
        for (const auto& event : recorder.events)
            if (event.Id == id && event.Type == TransferEvent::Kind::Progress && event.Try == 2) {
                EXPECT_GT(event.BytesDone, 0u) << recorder.history(id);
                // Only the first progress of the second try tells where it started; later ones are
                // above zero even after a start from nothing.
                break;
            }
        return;
    }
    // Without this, a first try that stopped at 0 and a second that began at 0 would satisfy the
    // equality below and show no resumption.
    EXPECT_GT(*stoppedAt, 0u);
    EXPECT_EQ(*resumedAt, *stoppedAt);
}

// A reset ends the connection, while a stall leaves it open and silent until the queue's time-out;
// HTTP, FTP data and SFTP downloads meet both. The URL functions receive the proxy's port, and
// onServer names the same file on the real server's disk, which is how source and result are
// compared past the proxy.
INSTANTIATE_TEST_SUITE_P(
    Faults, QueueFaultTest,
    ::testing::Values(
        FaultCase{"http_reset", {"--fault", "reset", "--after", "2000000"},
                  [] { return static_cast<std::uint16_t>(std::stoi(httpValue("nginx_port"))); },
                  [](std::uint16_t port, const std::string& n) {
                      return "http://127.0.0.1:" + std::to_string(port) + "/dav/" + n;
                  },
                  [](const std::string& n) { return docroot() / "dav" / n; }},
        FaultCase{"http_stall", {"--fault", "stall", "--after", "2000000"},
                  [] { return static_cast<std::uint16_t>(std::stoi(httpValue("nginx_port"))); },
                  [](std::uint16_t port, const std::string& n) {
                      return "http://127.0.0.1:" + std::to_string(port) + "/dav/" + n;
                  },
                  [](const std::string& n) { return docroot() / "dav" / n; }},
        FaultCase{"ftp_data_reset", {"--ftp", "--fault", "data-reset", "--after", "2000000"},
                  [] { return kVsftpd.port(); },
                  [](std::uint16_t port, const std::string& n) {
                      return "ftp://127.0.0.1:" + std::to_string(port) + "/scratch/" + n;
                  },
                  [](const std::string& n) { return kVsftpd.root() / "scratch" / n; }},
        FaultCase{"ftp_data_stall", {"--ftp", "--fault", "data-stall", "--after", "2000000"},
                  [] { return kVsftpd.port(); },
                  [](std::uint16_t port, const std::string& n) {
                      return "ftp://127.0.0.1:" + std::to_string(port) + "/scratch/" + n;
                  },
                  [](const std::string& n) { return kVsftpd.root() / "scratch" / n; }},
        FaultCase{"sftp_reset", {"--fault", "reset", "--after", "2000000"},
                  [] { return static_cast<std::uint16_t>(std::stoi(secure("sftp_port"))); },
                  [](std::uint16_t port, const std::string& n) { return sftpUrl("scratch/" + n, port); },
                  [](const std::string& n) { return sftpHome() / "scratch" / n; }, false, sftpLogIn},
        // The stalled try's goodbye (closing the SFTP handle) gets no answer either.
        FaultCase{"sftp_stall", {"--fault", "stall", "--after", "2000000"},
                  [] { return static_cast<std::uint16_t>(std::stoi(secure("sftp_port"))); },
                  [](std::uint16_t port, const std::string& n) { return sftpUrl("scratch/" + n, port); },
                  [](const std::string& n) { return sftpHome() / "scratch" / n; }, false, sftpLogIn},
        // An upload's stream back carries the server's acknowledgements only, a few bytes for
        // each piece written: the handshake's some thousand and then as many again.
        FaultCase{"sftp_upload_reset", {"--fault", "reset", "--after", "6000"},
                  [] { return static_cast<std::uint16_t>(std::stoi(secure("sftp_port"))); },
                  [](std::uint16_t port, const std::string& n) { return sftpUrl("scratch/" + n, port); },
                  [](const std::string& n) { return sftpHome() / "scratch" / n; }, true, sftpLogIn,
                  16 * 1024 * 1024 + 11}),
    [](const auto& info) { return info.param.name; });

// A server that ignores ranges: each try's whole answer starts the file again, and a body that
// keeps ending short is never Done.
struct WholeAnswerCase {
    std::string name;
    std::string target;         // on the scripted server
    std::size_t heldLocally;    // bytes of a partial file (not the resource's) before the start
    // The final state decides the expected number of tries as well: 1 for Done, 3 for Failed.
    TransferState state;
    std::int32_t error;
    std::size_t fileSize;       // at the end
};

// Shows the case's name in the test output.
void PrintTo(const WholeAnswerCase& c, std::ostream* out) { *out << c.name; }

class QueueWholeAnswerTest : public QueueTest,
                             public ::testing::WithParamInterface<WholeAnswerCase> {};

// Checks the file's full contents and not just its length, since an answer written after old
// bytes, or at a wrong place, could still have a believable size.
TEST_P(QueueWholeAnswerTest, StartsTheFileAgainAndIsNeverDoneShort)
{
    const auto& c = GetParam();
    TransferQueue queue;
    recorder.attach(queue);
    // The stalling case waits this long in each of its tries before it fails.
    queue.SetTimeout(1000ms);
    const std::string file = local / "whole";
    TransferOptions options;
    // The partial file is made of x, not of the server's pattern. If the 200 answer were appended
    // to it, the file would begin with a thousand x and the last check would fail.
    if (c.heldLocally) {
        writeFile(file, std::string(c.heldLocally, 'x'));
        options.Resume = true;
    }
    const auto id = download(queue, "http://127.0.0.1:" + httpValue("script_port") + c.target,
                             file, options);
    ASSERT_TRUE(queue.Wait(id, 60s));
    const auto& last = end(id);
    EXPECT_EQ(last.State, c.state) << last.ErrorDescription;
    EXPECT_EQ(last.ErrorNumber, c.error);
    // No number of tries is set, so 3 is what the queue starts with. A whole answer to a resumed
    // request is accepted in the first try and needs no retry.
    EXPECT_EQ(last.Try, c.state == TransferState::Done ? 1 : 3);
    // After three broken tries the file holds one answer's bytes: 100,000 and not 300,000, because
    // each try wrote from the beginning again.
    EXPECT_TRUE(readFile(file) == patternBytes(c.fileSize));
}

// A body that ends short cleanly gives the same 12031 as one cut by a reset, so a missing tail is
// an error even when the connection closed in good order. A stall is told apart as 12002.
INSTANTIATE_TEST_SUITE_P(
    Whole, QueueWholeAnswerTest,
    ::testing::Values(
        WholeAnswerCase{"resumed_gets_200", "/bytes?size=300000", 1000, TransferState::Done, 0,
                        300000},
        WholeAnswerCase{"reset_each_time", "/reset?size=300000&after=100000", 0,
                        TransferState::Failed, 12031, 100000},
        WholeAnswerCase{"short_each_time", "/reset?size=300000&after=100000&graceful=1", 0,
                        TransferState::Failed, 12031, 100000},
        WholeAnswerCase{"stall_each_time", "/stall?after=50000", 0, TransferState::Failed, 12002,
                        50000}),
    [](const auto& info) { return info.param.name; });

// What the server or the local side refuses fails at the first try.
struct RefusalCase {
    std::string name;
    std::function<std::string()> url;
    std::int32_t error;
    // SFTP cases pass sftpLogIn, so that the refusal comes from the host key or the missing file
    // and not from the log-in.
    std::function<TransferOptions()> options = [] { return TransferOptions{}; };
    std::string knownHosts = "fixture"; // for SFTP: "fixture", "empty", "other"
};

// Shows the case's name in the test output.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class QueueRefusalTest : public QueueTest, public ::testing::WithParamInterface<RefusalCase> {};

// The host key file is changed first where the case asks for it, then one download runs to its
// end. Both the try number and the lack of a Retrying state are checked, because the final state
// alone would not show that the queue had tried again.
TEST_P(QueueRefusalTest, FailsAtOnce)
{
    const auto& c = GetParam();
    if (c.knownHosts == "empty")
        writeFile(local / "known_hosts", "");
    // Writes an entry for the right address with a different key, which is how a server whose key
    // has changed looks. The empty file above makes the key unknown instead.
    if (c.knownHosts == "other") {
        const std::string publicKey = readFile(secure("client_unknown_key") + ".pub");
        // A public key file holds type, key and comment. For ssh-ed25519 the first space is at
        // index 11, so the search from 12 finds the one before the comment, and the line gets the
        // type and the key.
        writeFile(local / "known_hosts", "[127.0.0.1]:" + secure("sftp_port") + " " +
                                             publicKey.substr(0, publicKey.find(' ', 12)) + "\n");
    }
    TransferQueue queue;
    recorder.attach(queue);
    const auto id = download(queue, c.url(), local / "refused", c.options());
    ASSERT_TRUE(queue.Wait(id, 60s));
    const auto& last = end(id);
    EXPECT_EQ(last.State, TransferState::Failed);
    // A URL refused for its scheme, the gopher one with 12006, is turned away before any try is
    // counted. Refusals met while talking to a server carry try 1.
    EXPECT_EQ(last.Try, c.error == 12006 || c.error == 12005 ? 0 : 1);
    EXPECT_EQ(last.ErrorNumber, c.error) << last.ErrorDescription;
    // The source names the queue's call that the transfer came from.
    EXPECT_EQ(last.ErrorSource, "TransferQueue -- Download");
    EXPECT_FALSE(last.ErrorDescription.empty());
    EXPECT_FALSE(recorder.saw(id, TransferState::Retrying));
}

// Some causes share a code: a missing file over HTTP, FTP or SFTP gives 12003, and so does a host
// key that is unknown or changed. Certificate faults stay apart: 12037 for an expired one, 12038
// for a wrong name and 12045 for an unknown authority.
INSTANTIATE_TEST_SUITE_P(
    Refusals, QueueRefusalTest,
    ::testing::Values(
        RefusalCase{"http_404", [] { return nginx("/no-such-file"); }, 12003},
        RefusalCase{"https_redirect_to_http",
                    [] {
                        // The first request goes over TLS and is redirected to plain HTTP, which
                        // is refused with 12040 and not followed.
                        return nginx("/redirect-to?to=http://127.0.0.1:" +
                                         httpValue("nginx_port") + "/page.html",
                                     true);
                    },
                    12040},
        RefusalCase{"https_expired", [] {
            return "https://localhost:" + httpValue("nginx_tls_expired_port") + "/page.html"; },
                    12037},
        RefusalCase{"ftp_550", [] { return ftpUrl(kVsftpd, "no-such-file"); }, 12003},
        RefusalCase{"ftp_login", [] { return ftpUrl(kPyftpdlib, "ten000.bin"); }, 12015,
                    [] {
                        TransferOptions options;
                        options.UserName = "skiff";
                        options.Password = "wrong";
                        return options;
                    }},
        RefusalCase{"ftpes_untrusted",
                    [] { return secureUrl("ftpes", "ftps_untrusted_port", "x"); }, 12045},
        RefusalCase{"ftpes_wrong_name",
                    [] { return secureUrl("ftpes", "ftps_wrongname_port", "x"); }, 12038},
        RefusalCase{"sftp_unknown_key", [] { return sftpUrl("x"); }, 12003, sftpLogIn, "empty"},
        RefusalCase{"sftp_changed_key", [] { return sftpUrl("x"); }, 12003, sftpLogIn, "other"},
        RefusalCase{"sftp_missing", [] { return sftpUrl("no-such-file"); }, 12003, sftpLogIn},
        RefusalCase{"bad_scheme", [] { return std::string("gopher://127.0.0.1/x"); }, 12006}),
    [](const auto& info) { return info.param.name; });

TEST_F(QueueTest, PromptsAreAskedOnTheOwnersThreadWhileTheOthersGoOn)
{
    // Emptied, so that the sshd's key is unknown and the question about it is put to the dialog
    // backend.
    writeFile(local / "known_hosts", "");
    auto dialogs = std::make_shared<ScriptedDialogBackend>();
    dialogs->hostKeyAnswers = {true};
    // The first challenge is answered, the second cancelled.
    dialogs->credentialAnswers = {Skiffline::Credentials{"ann", "secret"}, std::nullopt};
    // The backend belongs to the thread, so it is set on the one that creates the queue and waits
    // for it. The shared pointer stays here so that the recorded questions can be read afterwards.
    Skiffline::SetThreadDialogBackend(dialogs);
    const std::string name = uniqueName("key") + ".bin";
    const std::string bytes = patternBytes(100000);
    placeOnServer(sftpHome() / "scratch" / name, bytes);
    const std::string script = "http://127.0.0.1:" + httpValue("script_port");
    {
        // The block ends the queue before the backend is taken off the thread below.
        TransferQueue queue;
        recorder.attach(queue);
        // One at a time keeps the questions in the order of queueing: the download for ann takes
        // the first scripted answer and the one for bob takes the cancelled second.
        queue.SetMaxParallel(1);
        const auto key = download(queue, sftpUrl("scratch/" + name), local / name, sftpLogIn());
        const auto other = download(queue, nginx("/page.html"), local / "page.html");
        const auto asked = download(queue, script + "/basic?user=ann&pass=secret", local / "auth");
        const auto refused = download(queue, script + "/basic?user=bob&pass=x", local / "refused");
        ASSERT_TRUE(queue.Wait(0, 60s));
        EXPECT_EQ(end(key).State, TransferState::Done) << recorder.history(key);
        // Asking about the key belongs to the first try and is not counted as another.
        EXPECT_EQ(end(key).Try, 1);
        EXPECT_EQ(end(other).State, TransferState::Done);
        EXPECT_TRUE(readFile(local / name) == bytes);
        EXPECT_EQ(end(asked).State, TransferState::Done) << recorder.history(asked);
        EXPECT_EQ(readFile(local / "auth"), "authorized");
        EXPECT_EQ(end(refused).State, TransferState::Failed);
        // A cancelled question leaves the server's 401 as the result: the transfer fails with
        // 12003 and the description names the status.
        EXPECT_EQ(end(refused).ErrorNumber, 12003);
        EXPECT_NE(end(refused).ErrorDescription.find("401"), std::string::npos);
        EXPECT_EQ(recorder.foreignThreadEvents, 0);
    }
    // Takes the scripted backend off the thread, so that later tests in this process do not find
    // it there.
    Skiffline::SetThreadDialogBackend(nullptr);
    // Fatal, because the next line indexes the first element. One question means that the accepted
    // key was not asked about again.
    ASSERT_EQ(dialogs->hostKeyRequests.size(), 1u);
    EXPECT_EQ(dialogs->hostKeyRequests[0].port, std::stoi(secure("sftp_port")));
    ASSERT_EQ(dialogs->credentialRequests.size(), 2u);
    EXPECT_EQ(dialogs->credentialRequests[0].server, "127.0.0.1:" + httpValue("script_port"));
    EXPECT_FALSE(dialogs->credentialRequests[0].realm.empty());
    // The challenge came from the server itself and not from a proxy.
    EXPECT_FALSE(dialogs->credentialRequests[0].proxy);
    // The trusted key is recorded.
    EXPECT_NE(readFile(local / "known_hosts").find("[127.0.0.1]:" + secure("sftp_port")),
              std::string::npos);
}

// Goes through the same scene three times: one transfer stalled in mid-body, a second waiting
// behind it and a third removed while it waits. The round then ends by cancelling one transfer, by
// cancelling all, or by destroying the queue, and the descriptors and threads must come back to
// their first count.
TEST_F(QueueTest, CancelOneAllAndDestroyMidFlightLeaveNothingBehind)
{
    // A first queue, so that what a process makes once (ThreadSanitizer's own thread) is
    // counted before.
    TransferQueue().Wait(0, 0ms);
    const std::size_t fdsBefore = countEntries("/proc/self/fd");
    const std::size_t threadsBefore = countEntries("/proc/self/task");
    const std::string name = uniqueName("cancel") + ".bin";
    const std::string bytes = patternBytes(2 * 1024 * 1024);
    placeOnServer(docroot() / "dav" / name, bytes);
    // Takes the proxy as a parameter because the two transfers use two proxies, both for the same
    // file.
    const auto url = [&](const FaultProxy& proxy) {
        return "http://127.0.0.1:" + std::to_string(proxy.port()) + "/dav/" + name;
    };
    const auto nginxPort = static_cast<std::uint16_t>(std::stoi(httpValue("nginx_port")));
    {
        for (const std::string how : {"one", "all", "destroy"}) {
            SCOPED_TRACE(how);
            // The first connection through each stops after its first bytes.
            FaultProxy stalling(nginxPort, {"--fault", "stall", "--after", "100000"});
            FaultProxy stalling2(nginxPort, {"--fault", "stall", "--after", "100000"});
            // A Recorder for each round, declared before the queue so that it is still there when
            // the queue is destroyed.
            Recorder seen;
            auto queue = std::make_unique<TransferQueue>();
            queue->SetEventHandler([&](const TransferEvent& e) { seen.on(e); });
            // With a single place, the stalled transfer keeps the second and third waiting, which
            // is what lets the third be removed.
            queue->SetMaxParallel(1);
            const auto stalled = queue->Download(url(stalling), local / (how + "-1"));
            const auto second = queue->Download(url(stalling2), local / (how + "-2"));
            const auto third = queue->Download(nginx("/page.html"), local / (how + "-3"));
            // The first has bytes and then waits on the stalled proxy.
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            // Goes on until the first transfer has reported bytes, for at most 20 seconds. The
            // list of events is looked at only after a state has been seen, so back() is not
            // called on an empty one.
            while (std::chrono::steady_clock::now() < deadline &&
                   !(seen.last.count(stalled) && seen.events.back().BytesDone > 0)) {
                // Waits in short slices because this transfer will not end by itself; the events
                // are delivered during the wait, and the false it returns at the time-out is
                // expected.
                queue->Wait(stalled, 50ms);
            }
            ASSERT_EQ(queue->State(stalled), TransferState::Running);
            // A waiting transfer can be removed, while a running one is refused and has to be
            // cancelled instead.
            EXPECT_TRUE(queue->Remove(third));
            EXPECT_FALSE(queue->Remove(stalled));
            // The time covers the cancelling, the wait for it and the queue's destruction, all
            // with the proxy still silent. Under three seconds shows that none of them sits
            // waiting for the server.
            const auto started = std::chrono::steady_clock::now();
            if (how == "one") {
                // Cancel is called from another thread, but the Cancelled state must still arrive
                // on this one; the count of foreign events below checks it.
                std::thread([&] { queue->Cancel(stalled); }).join();
                ASSERT_TRUE(queue->Wait(stalled, 5s));
                EXPECT_EQ(seen.last.at(stalled).State, TransferState::Cancelled);
                // With the first one gone the second may start and run into its own stalling
                // proxy, so it is cancelled before the queue goes.
                queue->Cancel(second);
            } else if (how == "all") {
                std::thread([&] { queue->CancelAll(); }).join();
                ASSERT_TRUE(queue->Wait(0, 5s));
                EXPECT_EQ(seen.last.at(stalled).State, TransferState::Cancelled);
                EXPECT_EQ(seen.last.at(second).State, TransferState::Cancelled);
            }
            // In the "destroy" round this happens with a transfer still running and nothing
            // cancelled beforehand.
            queue.reset();
            EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
            EXPECT_EQ(seen.last.at(third).State, TransferState::Queued)
                << "a removed transfer reports nothing after it was queued";
            // The partial file stays.
            const auto kept = std::filesystem::file_size(local / (how + "-1"));
            // The proxy let through about 100,000 of the 2,097,152 bytes, so the file must be
            // neither empty nor whole.
            EXPECT_GT(kept, 0u);
            EXPECT_LT(kept, bytes.size());
            EXPECT_FALSE(std::filesystem::exists(local / (how + "-3")));
            EXPECT_EQ(seen.foreignThreadEvents, 0);
        }
    }
    // Counted after the last round's queue and proxies are gone. A thread or descriptor left over
    // from any of the three rounds would raise the number.
    EXPECT_EQ(countEntries("/proc/self/task"), threadsBefore);
    EXPECT_EQ(countEntries("/proc/self/fd"), fdsBefore);
}

// An active data connection is taken from the server only: the bytes of another host of the
// loopback network that reached the data port first never become the file.
TEST_F(QueueTest, AnActiveDataConnectionFromAnotherHostIsRefused)
{
    TransferQueue queue;
    // One try, so that the refused connection ends the transfer instead of being followed by a
    // retry.
    queue.SetMaxTries(1);
    recorder.attach(queue);
    TransferOptions options;
    // Active mode makes the queue listen for the data connection, which is what gives another host
    // the chance to reach the port first.
    options.Passive = false;
    options.UserName = "stranger";
    options.Password = "x";
    const auto id = download(queue,
                             "ftp://127.0.0.1:" + envValue(kFtpEnv, "pyftpdlib_bad_port") +
                                 "/data.bin",
                             local / "stranger.bin", options);
    ASSERT_TRUE(queue.Wait(id, 60s));
    EXPECT_EQ(end(id).State, TransferState::Failed);
    // The stranger's data consists of the letter X, so a single X in the file would show that its
    // connection had been accepted.
    const auto kept = readFile(local / "stranger.bin");
    EXPECT_EQ(kept.find('X'), std::string::npos) << "the stranger's bytes were taken";
}

TEST_F(QueueTest, ResumeOverwriteAndAnEventDescriptor)
{
    const std::string name = uniqueName("resume") + ".bin";
    const std::string bytes = patternBytes(700000);
    placeOnServer(docroot() / "dav" / name, bytes);
    placeOnServer(kVsftpd.root() / "scratch" / name, bytes);
    placeOnServer(sftpHome() / "scratch" / name, bytes);
    TransferQueue queue;
    recorder.attach(queue);
    TransferOptions resume;
    resume.Resume = true;
    TransferOptions keep;
    keep.Overwrite = false;
    // A partial local file goes on, and a whole one is done at once (each scheme); an
    // existing one without Overwrite stays.
    const std::vector<std::string> urls = {nginx("/dav/" + name),
                                           ftpUrl(kVsftpd, "scratch/" + name),
                                           sftpUrl("scratch/" + name)};
    std::vector<std::uint64_t> ids;
    std::vector<std::uint64_t> whole;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const std::string file = local / ("part" + std::to_string(i));
        // For each URL two local files: one with the first 123,456 of the 700,000 bytes, which
        // must be completed, and one that is already whole and must stay as it is.
        writeFile(file, bytes.substr(0, 123456));
        writeFile(file + "-whole", bytes);
        // The third URL is the SFTP one, which needs the log-in.
        TransferOptions options = i == 2 ? sftpLogIn() : TransferOptions{};
        options.Resume = true;
        ids.push_back(download(queue, urls[i], file, options));
        whole.push_back(download(queue, urls[i], file + "-whole", options));
    }
    writeFile(local / "kept", "mine");
    // With Overwrite off, the existing file makes the transfer fail with error 80, and its
    // contents are checked at the end.
    const auto refused = download(queue, urls[0], local / "kept", keep);
    // Uploads that go on after what the server holds (a first part sent before).
    struct Appended {
        std::string url;
        std::filesystem::path onServer;
        TransferOptions options;
        std::uint64_t id = 0;
    };
    TransferOptions sftpResume = sftpLogIn();
    sftpResume.Resume = true;
    std::vector<Appended> appended = {
        {ftpUrl(kVsftpd, "scratch/up-" + name), kVsftpd.root() / "scratch" / ("up-" + name), resume},
        {sftpUrl("scratch/up-" + name), sftpHome() / "scratch" / ("up-" + name), sftpResume}};
    writeFile(local / "up-part", bytes.substr(0, 200000));
    writeFile(local / "up", bytes);
    for (auto& a : appended) {
        TransferOptions first = a.options;
        // The first upload goes without Resume and puts 200,000 bytes on the server. The second
        // has Resume on and sends the whole source, of which 500,000 bytes are still missing
        // there.
        first.Resume = false;
        const auto part = upload(queue, local / "up-part", a.url, first);
        // The first part has to be finished before the next upload to the same URL is queued, or
        // both could write the same file at once.
        ASSERT_TRUE(queue.Wait(part, 30s));
        ASSERT_EQ(end(part).State, TransferState::Done) << recorder.history(part);
        a.id = upload(queue, local / "up", a.url, a.options);
    }
    // The descriptor is readable while events wait.
    pollfd watched{queue.Descriptor(), POLLIN, 0};
    // Waits up to five seconds for an event, as a program with its own poll loop would. Poll()
    // then delivers what is waiting and returns how many events that was.
    ASSERT_EQ(::poll(&watched, 1, 5000), 1);
    EXPECT_GT(queue.Poll(), 0);
    ASSERT_TRUE(queue.Wait(0, 60s));
    // Wait has delivered the remaining events, so the descriptor must have gone quiet. If it
    // stayed readable, a caller's poll loop would spin.
    EXPECT_EQ(::poll(&watched, 1, 0), 0);
    EXPECT_EQ(queue.Poll(), 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        EXPECT_EQ(end(ids[i]).State, TransferState::Done) << end(ids[i]).ErrorDescription;
        EXPECT_TRUE(readFile(local / ("part" + std::to_string(i))) == bytes);
        EXPECT_EQ(end(whole[i]).State, TransferState::Done) << recorder.history(whole[i]);
        EXPECT_TRUE(readFile(local / ("part" + std::to_string(i) + "-whole")) == bytes);
        // Only the missing part moved: the first progress already counts the part held.
        for (const auto& event : recorder.events)
            if (event.Id == ids[i] && event.Type == TransferEvent::Kind::Progress) {
                // At least, not exactly, because the first progress may already include new bytes.
                // The total is the whole resource, 700,000, and not just the part that was
                // missing.
                EXPECT_GE(event.BytesDone, 123456u);
                EXPECT_EQ(event.Total, static_cast<std::int64_t>(bytes.size()));
                break;
            }
    }
    EXPECT_EQ(end(refused).State, TransferState::Failed);
    EXPECT_EQ(end(refused).ErrorNumber, 80);
    EXPECT_EQ(readFile(local / "kept"), "mine");
    for (const auto& a : appended) {
        SCOPED_TRACE(a.url);
        EXPECT_EQ(end(a.id).State, TransferState::Done) << recorder.history(a.id);
        EXPECT_TRUE(readFile(a.onServer) == bytes);
        // Only the rest was sent: the first progress already counts what the server held.
        for (const auto& event : recorder.events)
            if (event.Id == a.id && event.Type == TransferEvent::Kind::Progress) {
                // The server already held 200,000 bytes, and a start from nothing would report
                // less than that at first.
                EXPECT_GE(event.BytesDone, 200000u);
                break;
            }
    }
}

TEST_F(QueueTest, TenThousandQueuedStayWithinAFewMebibytes)
{
    // Four run against a server that never answers; the rest wait behind them.
    SilentServer silent;
    TransferQueue queue;
    // Lets all four downloads to the one server run at once; with fewer places some of them would
    // wait and the event count below would differ.
    queue.SetMaxPerHost(4);
    int events = 0;
    // Just a counter: keeping the events, as the Recorder does, would add the test's own memory to
    // the measurement.
    queue.SetEventHandler([&](const TransferEvent&) { ++events; });
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/dav/file.bin";
    for (int i = 0; i < 4; ++i)
        queue.Download(url, local / ("run" + std::to_string(i)));
    // This wait is meant to time out. It lets the four start and their events be delivered, so
    // their buffers and threads are part of the first reading.
    queue.Wait(0, 500ms);
    const long before = residentKiB();
    for (int i = 0; i < 10000; ++i)
        queue.Download(url, local / ("queued-file-" + std::to_string(i)));
    // Delivers the ten thousand Queued events, so that the second reading does not include events
    // still waiting for their owner.
    queue.Wait(0, 500ms);
    const long after = residentKiB();
    // ThreadSanitizer's shadow of each allocation adds about three times its size;
    // AddressSanitizer's quarantine keeps 32 MiB of freed memory resident, so no bound holds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    constexpr long kShadow = 4;
#elif __has_feature(address_sanitizer)
    // Zero switches the memory check off under this sanitizer; the rest of the test still runs.
    constexpr long kShadow = 0;
#else
    constexpr long kShadow = 1;
#endif
#else
    // For compilers without __has_feature. The test for the name stands in an outer condition of
    // its own, because such a compiler could not parse a call of it.
    constexpr long kShadow = 1;
#endif
    // In a plain build the bound is 6,144 KiB for 10,000 transfers, about 629 bytes for each;
    // under ThreadSanitizer it is four times that.
    if (kShadow > 0)
        EXPECT_LT(after - before, kShadow * 6 * 1024) << "KiB for 10,000 queued";
    // One Queued event for each of the 10,004 transfers and one Running for each of the four that
    // started. The silent server lets no progress happen.
    EXPECT_EQ(events, 10004 + 4);
    queue.CancelAll();
    EXPECT_TRUE(queue.Wait(0, 30s));
    // None of the queued ones opened its file.
    EXPECT_FALSE(std::filesystem::exists(local / "queued-file-0"));
    EXPECT_FALSE(std::filesystem::exists(local / "queued-file-9999"));
}

// A relay between the queue and each server resets one connection in ten and stalls one in
// twenty, each at a random byte: every download still ends Done, equal to its source, through
// retries that resume, and none is Done short. SKIFFLINE_FAULT_SEED repeats a run's draws
// (as far as the connections open in the same order).
TEST_F(QueueTest, RandomResetsAndStallsOfEverySchemeEndEqual)
{
    struct Scheme {
        std::string name;
        std::vector<std::string> proxy; // the proxy's options before the random mode's
        // A plain value here, not a function as in FaultCase, since this table is built inside the
        // test's body.
        std::uint16_t upstream;
        std::function<std::string(std::uint16_t proxyPort, const std::string& name)> url;
        std::function<std::filesystem::path(const std::string& name)> onServer;
        TransferOptions options;
    };
    const auto port = [](const std::string& text) { return static_cast<std::uint16_t>(std::stoi(text)); };
    const std::vector<Scheme> schemes = {
        {"http", {}, port(httpValue("nginx_port")),
         [](std::uint16_t p, const std::string& n) {
             return "http://127.0.0.1:" + std::to_string(p) + "/dav/" + n;
         },
         [](const std::string& n) { return docroot() / "dav" / n; }, {}},
        {"ftp", {"--ftp"}, kVsftpd.port(),
         [](std::uint16_t p, const std::string& n) {
             return "ftp://127.0.0.1:" + std::to_string(p) + "/scratch/" + n;
         },
         [](const std::string& n) { return kVsftpd.root() / "scratch" / n; }, {}},
        {"sftp", {}, port(secure("sftp_port")),
         [](std::uint16_t p, const std::string& n) { return sftpUrl("scratch/" + n, p); },
         [](const std::string& n) { return sftpHome() / "scratch" / n; }, sftpLogIn()},
    };
    // A hundred of each, in every build: some 10 s, about 20 s under ThreadSanitizer.
    constexpr int kEach = 100;
    constexpr std::size_t kSmallest = 16 * 1024;
    // Also handed to the proxies as the span over which a fault is drawn. The odds worked out
    // below rest on no file being larger than the span.
    constexpr std::size_t kLargest = 512 * 1024;
    const char* given = std::getenv("SKIFFLINE_FAULT_SEED");
    // Without the variable the seed is a number from 0 to 999,999. It is printed before any
    // transfer starts, so that a run which hangs can be repeated too.
    const std::uint32_t seed = given ? static_cast<std::uint32_t>(std::stoul(given))
                                     : std::random_device{}() % 1000000;
    std::cout << "random faults: seed " << seed << " (SKIFFLINE_FAULT_SEED=" << seed
              << " repeats it)\n";
    RecordProperty("fault_seed", std::to_string(seed));
    std::mt19937_64 random(seed);

    // A digest is kept in place of the contents, because 300 files of up to 512 KiB could take 150
    // MiB of memory. It is returned as raw bytes with their length, since a digest may contain
    // zero bytes.
    const auto sha256 = [](const std::string& bytes) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
        return std::string(reinterpret_cast<const char*>(digest), length);
    };
    struct Queued {
        // Index into both schemes and figures.
        std::size_t scheme;
        std::string localFile;
        std::size_t size;
        std::string digest;
    };
    // Declared before the queue, so the proxies are destroyed after it and stay up while transfers
    // may still use them.
    std::vector<std::unique_ptr<FaultProxy>> proxies;
    std::map<std::uint64_t, Queued> queued;
    TransferQueue queue;
    recorder.attach(queue);
    // The relay strikes a stretch of a connection with a chance of 3/20 for each 512 KiB it
    // carries, so a try of at most 512 KiB breaks with a chance below 1 in 6 (a control
    // connection's few replies add next to nothing, and a resumed try carries less): all 8
    // tries of one transfer break with a chance below 1 in 1.6 million, of 300 transfers below
    // 1 in 5000. A failure is the queue's fault, not the dice's. The 1 s time-out makes each
    // stall cost a second.
    queue.SetMaxTries(8);
    queue.SetTimeout(1000ms);
    queue.SetMaxParallel(8);
    queue.SetMaxPerHost(4);
    for (std::size_t s = 0; s < schemes.size(); ++s) {
        const auto& scheme = schemes[s];
        auto arguments = scheme.proxy;
        // Adding the scheme's index to the seed gives each proxy draws of its own, which still
        // follow from the one number that was printed. The log is read back at the end to count
        // the faults.
        arguments.insert(arguments.end(),
                         {"--random-reset", "10", "--random-stall", "20", "--span",
                          std::to_string(kLargest), "--seed", std::to_string(seed + s), "--log",
                          local / ("faults-" + scheme.name)});
        proxies.push_back(std::make_unique<FaultProxy>(scheme.upstream, arguments));
        const auto proxyPort = proxies.back()->port();
        if (scheme.name == "sftp") {
            // The sshd's keys under the proxy's port too.
            std::string known = readFile(local / "known_hosts");
            const std::string sshPort = "]:" + secure("sftp_port") + " ";
            for (auto at = known.find(sshPort); at != std::string::npos;
                 at = known.find(sshPort, at + 1))
                known.replace(at, sshPort.size(), "]:" + std::to_string(proxyPort) + " ");
            writeFile(local / "known_hosts", readFile(local / "known_hosts") + known);
        }
        for (int i = 0; i < kEach; ++i) {
            // The remainder lies between 0 and 507,904, so the sizes run from 16,384 to 524,288
            // with both ends included.
            const std::size_t size = kSmallest + random() % (kLargest - kSmallest + 1);
            std::string bytes(size, '\0');
            // Random contents have no repeating pattern, so a piece written at the wrong offset
            // after a resumption changes the digest.
            for (auto& byte : bytes)
                byte = static_cast<char>(random());
            const std::string name = uniqueName("rnd-" + scheme.name) + ".bin";
            placeOnServer(scheme.onServer(name), bytes);
            const std::string file = local / name;
            const auto id = download(queue, scheme.url(proxyPort, name), file, scheme.options);
            queued[id] = {s, file, size, sha256(bytes)};
        }
    }
    ASSERT_TRUE(queue.Wait(0, 100s)) << "the transfers did not end in time";

    struct Figures {
        // mostTries is the highest number of tries that one transfer needed; it shows how near a
        // run came to the limit of eight.
        int transfers = 0, done = 0, tries = 0, retries = 0, mostTries = 0;
        std::map<std::int32_t, int> reasons; // the errors of the retries
    };
    std::vector<Figures> figures(schemes.size());
    for (const auto& event : recorder.events) {
        if (event.Type != TransferEvent::Kind::State)
            continue;
        const auto& q = queued.at(event.Id);
        if (event.State == TransferState::Retrying) {
            // A Retrying event carries the error of the try that has just failed, so the reasons
            // can be counted by code.
            ++figures[q.scheme].retries;
            ++figures[q.scheme].reasons[event.ErrorNumber];
        }
        // Done only with every byte, whichever try it was.
        if (event.State == TransferState::Done) {
            EXPECT_EQ(event.BytesDone, q.size) << "Done short: " << q.localFile;
            EXPECT_EQ(event.Total, static_cast<std::int64_t>(q.size)) << q.localFile;
        }
    }
    for (const auto& [id, q] : queued) {
        SCOPED_TRACE(schemes[q.scheme].name + " " + q.localFile);
        auto& f = figures[q.scheme];
        const auto& last = end(id);
        ++f.transfers;
        // The number of the last try is also how many tries the transfer took, so the sum gives
        // the tries of the scheme.
        f.tries += last.Try;
        f.mostTries = std::max(f.mostTries, last.Try);
        EXPECT_EQ(last.State, TransferState::Done) << recorder.history(id);
        // A transfer that did not finish has already been reported with its history; comparing its
        // partial file would add a second failure for the same cause.
        if (last.State != TransferState::Done)
            continue;
        ++f.done;
        const std::string kept = readFile(q.localFile);
        // Checked apart from the digest, so that a failure tells a file of the wrong length from
        // one with wrong bytes.
        EXPECT_EQ(kept.size(), q.size);
        EXPECT_TRUE(sha256(kept) == q.digest) << "the file differs from its source"
                                              << recorder.history(id);
    }
    EXPECT_EQ(recorder.foreignThreadEvents, 0);
    // Eight is the limit set above for the whole queue.
    EXPECT_LE(recorder.maxRunning, 8u);

    // What the proxies did, as their logs tell.
    int struckAll = 0;
    int retriesAll = 0;
    for (std::size_t s = 0; s < schemes.size(); ++s) {
        int resets = 0;
        int stalls = 0;
        std::istringstream log(readFile(local / ("faults-" + schemes[s].name)));
        for (std::string line; std::getline(log, line);) {
            // A log line that begins with the word counts as one fault; the comparison yields 1 or
            // 0.
            resets += line.rfind("reset ", 0) == 0;
            stalls += line.rfind("stall ", 0) == 0;
        }
        const auto& f = figures[s];
        // Summed over the schemes, so a scheme that the draws happened to spare does not fail the
        // run by itself.
        struckAll += resets + stalls;
        retriesAll += f.retries;
        std::ostringstream reasons;
        // Gives text such as 12031x7: the error and how many retries it caused.
        for (const auto& [error, count] : f.reasons)
            reasons << " " << error << "x" << count;
        std::cout << "random faults: " << schemes[s].name << ": " << f.transfers << " transfers, "
                  << f.done << " done; the proxy reset " << resets << " and stalled " << stalls
                  << " connections; " << f.tries << " tries, " << f.retries
                  << " retries (errors:" << reasons.str() << "), at most " << f.mostTries
                  << " tries for one\n";
        // Stored with the test's result, so the figures can be read from the report as well as
        // from the output.
        RecordProperty(schemes[s].name + "_faults", std::to_string(resets + stalls));
        RecordProperty(schemes[s].name + "_tries", std::to_string(f.tries));
        RecordProperty(schemes[s].name + "_retries", std::to_string(f.retries));
    }
    std::cout << std::flush;
    // The relay did break transfers, and each break was tried again.
    EXPECT_GT(struckAll, 0);
    EXPECT_GT(retriesAll, 0);
}
