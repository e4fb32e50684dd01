/*
 * Checks the process-wide handle table and the calls built on it: the order in which a tree of
 * handles closes, the error codes of failed calls, use from several threads and the text of the
 * last response. Probe handles write their ids to a log that the test owns, so the order of
 * closing can be read back. The table outlives each test, so every probe must be closed before its
 * log goes away. Error codes are read right after the call they belong to, before another call can
 * replace them.
 */
#include "inet/HandleTable.h"
#include "inet/InternetApi.h"
#include "inet/LastError.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Skiffline::inet;

namespace {
// A handle that records when it is closed.
class Probe final : public Handle {
public:
    // Keeps a reference to the log, which must outlive the handle. Passing false for closeResult
    // makes close() fail.
    Probe(HandleKind kind, std::vector<int>& log, int id, bool closeResult = true)
        : Handle(kind), m_log(log), m_id(id), m_closeResult(closeResult)
    {
    }
    bool close() override
    {
        // Logged before the result is decided, so a failing close is recorded too. fail() runs
        // only when closeResult is false, so a successful close leaves the last error alone.
        m_log.push_back(m_id);
        return m_closeResult || fail(12003);
    }

private:
    std::vector<int>& m_log;
    int m_id;
    bool m_closeResult;
};
} // namespace

TEST(HandleTable, ClosingAParentClosesItsChildrenFirst)
{
    auto& table = HandleTable::instance();
    std::vector<int> log;
    auto session = table.add(std::make_shared<Probe>(HandleKind::Session, log, 1), nullptr);
    auto connection =
        table.add(std::make_shared<Probe>(HandleKind::HttpConnection, log, 2), session);
    auto request1 = table.add(std::make_shared<Probe>(HandleKind::HttpRequest, log, 3), connection);
    auto request2 = table.add(std::make_shared<Probe>(HandleKind::HttpRequest, log, 4), connection);

    EXPECT_TRUE(InternetCloseHandle(session));
    // Both requests go before their connection 2, in the order they were added, and the session 1
    // goes last.
    EXPECT_EQ(log, (std::vector<int>{3, 4, 2, 1}));

    // Every handle under the closed one is gone; using it fails cleanly.
    for (auto handle : {session, connection, request1, request2}) {
        EXPECT_EQ(table.find(handle), nullptr);
        EXPECT_EQ(GetLastError(), 6u);
    }
    // Closing a handle that went with its parent is an error, whereas closing null succeeds.
    EXPECT_FALSE(InternetCloseHandle(request1));
    EXPECT_EQ(GetLastError(), 6u);
    EXPECT_TRUE(InternetCloseHandle(nullptr));
}

TEST(HandleTable, WrongKindAndUnsupportedCallsFailWithTheirCodes)
{
    auto& table = HandleTable::instance();
    std::vector<int> log;
    auto session = table.add(std::make_shared<Probe>(HandleKind::Session, log, 1), nullptr);
    // The session is open but of another kind, which gives 12018; a closed handle gives 6.
    EXPECT_EQ((table.findAs<Handle>(session, HandleKind::HttpRequest)), nullptr);
    EXPECT_EQ(GetLastError(), 12018u);

    char buffer[16];
    // Starts at 99 so that the 0 expected below shows that the failed read sets the count itself.
    std::uint32_t count = 99;
    EXPECT_FALSE(InternetReadFile(session, buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetLastError(), 12018u);
    EXPECT_FALSE(InternetWriteFile(session, buffer, sizeof buffer, &count));
    EXPECT_EQ(GetLastError(), 12018u);
    // The credentials prompt answers with the failure's code and leaves it as the last error.
    SetLastError(0);
    EXPECT_EQ(InternetErrorDlg(session), 12018u);
    EXPECT_EQ(GetLastError(), 12018u);
    EXPECT_TRUE(InternetCloseHandle(session));
    // Clears the 12018 left from above, so that the 6 must come from the call on the closed
    // handle.
    SetLastError(0);
    EXPECT_EQ(InternetErrorDlg(session), 6u);
    EXPECT_EQ(GetLastError(), 6u);
}

// Sessions on several threads add, find and close their handles in the one table at once;
// each sees only its own handles, and a closed one is gone for every thread.
TEST(HandleTable, SessionsOnSeveralThreadsShareTheTable)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    auto& table = HandleTable::instance();
    // Each thread writes only to its own log and failure counter, so neither needs a lock. Both
    // outer vectors get their full size here, as the probes hold references to the inner ones.
    std::vector<std::vector<int>> logs(kThreads);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // A real session, not a Probe, so it adds nothing to the log: each round logs two
                // closes.
                auto session = InternetOpen("agent", 1, nullptr, nullptr);
                auto connection = table.add(
                    std::make_shared<Probe>(HandleKind::HttpConnection, logs[t], round), session);
                auto request = table.add(
                    std::make_shared<Probe>(HandleKind::HttpRequest, logs[t], -round), connection);
                // The order matters: the request is looked up while open, then the session is
                // closed, then the connection must be gone, and the last error read is that of
                // this final lookup.
                if (!session || !table.findAs<Handle>(request, HandleKind::HttpRequest) ||
                    !InternetCloseHandle(session) || table.find(connection) ||
                    GetLastError() != 6u)
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << t;
        // The loop below relies on this size. Round 7, for example, fills index 14 with -7 (the
        // request) and index 15 with 7 (the connection).
        ASSERT_EQ(logs[t].size(), 2u * kRounds) << t;
        for (int round = 0; round < kRounds; ++round) // each tree closed children first
            EXPECT_EQ(logs[t][2 * round], -round) << t;
    }
}

TEST(HandleTable, AFailedEndIsReportedByTheClose)
{
    auto& table = HandleTable::instance();
    std::vector<int> log;
    auto file = table.add(std::make_shared<Probe>(HandleKind::File, log, 1, false), nullptr);
    EXPECT_FALSE(InternetCloseHandle(file));
    EXPECT_EQ(GetLastError(), 12003u);
    // The handle leaves the table even though its close failed, so the close cannot be tried
    // again.
    EXPECT_EQ(table.find(file), nullptr);
}

TEST(LastResponseInfo, ReportsTheNeededLengthThenTheText)
{
    setLastResponse(550, "550 Permission denied.");
    std::uint32_t code = 0;
    std::uint32_t length = 0;
    // A null buffer with length 0 asks for the size: 22 characters, the terminating null not
    // counted.
    EXPECT_FALSE(InternetGetLastResponseInfo(&code, nullptr, &length));
    EXPECT_EQ(GetLastError(), 122u);
    EXPECT_EQ(length, 22u);
    // One byte more for the null. The 'x' filling means that the text compares equal only if the
    // call writes the null itself.
    std::vector<char> buffer(length + 1, 'x');
    length = static_cast<std::uint32_t>(buffer.size());
    EXPECT_TRUE(InternetGetLastResponseInfo(&code, buffer.data(), &length));
    EXPECT_EQ(code, 550u);
    EXPECT_EQ(std::string(buffer.data()), "550 Permission denied.");
}

TEST(Session, OpenChecksItsArgumentsAndVersionWorksWithoutASession)
{
    EXPECT_EQ(InternetOpen("agent", 2, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_EQ(InternetOpen("agent", 3, nullptr, nullptr), nullptr);

    InternetVersionInfo version;
    std::uint32_t length = sizeof version;
    // The version needs no session, but length must hold the size of the structure beforehand.
    EXPECT_TRUE(InternetQueryOption(nullptr, kOptionVersion, &version, &length));
    EXPECT_GT(version.major + version.minor, 0u);

    auto session = InternetOpen("agent", 1, nullptr, nullptr);
    ASSERT_NE(session, nullptr);
    // The session is open, so the 12008 is due to the other arguments.
    EXPECT_EQ(InternetConnect(session, "localhost", 0, nullptr, nullptr, 7, 0), nullptr);
    EXPECT_EQ(GetLastError(), 12008u);
    EXPECT_TRUE(InternetCloseHandle(session));
}
