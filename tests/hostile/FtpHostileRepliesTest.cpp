// Hostile FTP control replies and listings from the misbehaving server (its user name picks
// the fault): each ends in a clear error or a safe result, never a data connection to an
// address the client did not ask for, and never memory beyond the layer's bounds.
#include "../support/PeakMemory.h"

#include "../inet_ftp/FtpLayerFixture.h"

#include <chrono>
#include <set>
#include <thread>

using namespace SkifflineTest;

namespace {

// What the client does once logged in; Login is the log-in itself. ReturnAfterHangUp enters
// "pub", waits for the server to hang up the idle connection, and makes a folder, which logs
// in again first and returns to the directory the connection remembers.
enum class Step { Login, Download, CurrentDirectory, MakeDirectory, List, ReturnAfterHangUp };

struct HostileReply {
    const char* fault;   // the user name that picks the server's fault
    Step step;
    std::uint32_t error; // the last error the step ends with; 0: the step succeeds
    std::uint32_t mode = kPassive; // 0: active data connections
};

void PrintTo(const HostileReply& c, std::ostream* out) { *out << c.fault; }

// Runs the step; its last error, or 0 when it succeeded with the result it must have.
std::uint32_t run(FtpSession& ftp, Step step)
{
    if (step == Step::Login)
        return ftp.connection ? 0 : ftp.error;
    if (!ftp.connection)
        return ftp.error;
    switch (step) {
    case Step::Download: {
        HINTERNET file = FtpOpenFile(ftp.connection, "data.bin", kRead, kBinary);
        if (!file)
            return GetLastError();
        std::string data;
        const bool read = downloadAll(file, data);
        const auto error = read ? 0 : GetLastError();
        InternetCloseHandle(file);
        // Bytes from the listener the server opened, never from somewhere else.
        if (read) {
            EXPECT_EQ(data.size(), 1000u);
            std::size_t wrong = 0;
            while (wrong < data.size() && static_cast<unsigned char>(data[wrong]) == wrong % 251)
                ++wrong;
            EXPECT_EQ(wrong, data.size()) << "the first wrong byte";
        }
        return error;
    }
    case Step::CurrentDirectory: {
        char buffer[260] = {};
        std::uint32_t length = sizeof buffer;
        return FtpGetCurrentDirectory(ftp.connection, buffer, &length) ? 0 : GetLastError();
    }
    case Step::MakeDirectory:
        return FtpCreateDirectory(ftp.connection, "folder") ? 0 : GetLastError();
    case Step::List: {
        FindData data;
        HINTERNET find = FtpFindFirstFile(ftp.connection, &data);
        if (!find)
            return GetLastError();
        std::set<std::string> names{data.fileName};
        while (InternetFindNextFile(find, &data))
            names.insert(data.fileName);
        InternetCloseHandle(find);
        EXPECT_EQ(names, (std::set<std::string>{"data.bin", "folder"}));
        return 0;
    }
    case Step::ReturnAfterHangUp:
        if (!FtpSetCurrentDirectory(ftp.connection, "pub"))
            return GetLastError();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return FtpCreateDirectory(ftp.connection, "folder") ? 0 : GetLastError();
    case Step::Login:
        break;
    }
    return 0;
}

class FtpHostileReply : public testing::TestWithParam<HostileReply> {};

TEST_P(FtpHostileReply, EndsInAClearErrorOrASafeResult)
{
    const auto& c = GetParam();
    const long before = peakResidentKiB();
    FtpSession ftp(ftpPort("pyftpdlib_bad"), c.mode, c.fault, "x");
    if (ftp.connection)
        ftp.receiveTimeout(5000);
    EXPECT_EQ(run(ftp, c.step), c.error) << lastResponse();
    // The floods among these send up to 64 MiB; the layer keeps at most 128 KiB of replies.
    const long growth = peakResidentKiB() - before;
    EXPECT_LT(growth, 32 * 1024) << "peak resident set grew by " << growth << " KiB";
}

const HostileReply kHostileReplies[] = {
    // A passive reply whose numbers are out of range names no address: a client that wrapped
    // them round would reach the listener; this one refuses the reply instead.
    {"pasvport", Step::Download, 12152},
    {"pasvaddr", Step::Download, 12152},
    {"epsvbig", Step::Download, 12152},
    {"epsvopen", Step::Download, 12152},
    {"epsvmixed", Step::Download, 12152},
    // A directory holding a NUL cannot be handed on as a path.
    {"nulpwd", Step::CurrentDirectory, 12152},
    // Nor can one holding Telnet commands (0xFF 0xF4 0xFF 0xF2) be sent back: the connection
    // does not remember it, so the new log-in sends no CWD that this server would refuse.
    {"ffpwd", Step::ReturnAfterHangUp, 0},
    // Over the bounds of one reply line (8 KiB) or one exchange's replies (128 KiB), also when
    // the lines are empty.
    {"hugereply", Step::MakeDirectory, 12152},
    {"lineflood", Step::MakeDirectory, 12152},
    // Within them: 10,000 short continuation lines are one long reply like any other.
    {"manylines", Step::List, 0},
    // The ISO dates of GNU ls are read. Lines in a form that is no LIST form make no empty
    // folder but an invalid response; a "total 0" line alone is an empty folder.
    {"longiso", Step::List, 0},
    {"unreadable", Step::List, 12152},
    {"totalzero", Step::List, 18},
    // A multi-line reply that the connection's end cuts off is no reply.
    {"cutreply", Step::List, 12031},
    {"cutlogin", Step::Login, 12031},
    // An active data connection is taken from the control connection's peer only: another
    // host that reaches the port first is refused and the server's awaited, or, when only the
    // other host comes, the transfer ends as if nobody had.
    {"stranger", Step::Download, 0, 0},
    {"strangeronly", Step::Download, 12002, 0},
    // A server that refuses SIZE for a file it serves: the RETR decides.
    {"nosize", Step::Download, 0},
};

INSTANTIATE_TEST_SUITE_P(Faults, FtpHostileReply, testing::ValuesIn(kHostileReplies),
                         [](const auto& info) { return std::string(info.param.fault); });

} // namespace
