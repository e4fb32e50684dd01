/*
 * Tests how failures turn into a Skiffline::Error, a return value or a quiet end. The first tests
 * set the last error or the server's last reply by hand, then check what fCheckInetResult and the
 * text functions make of it. The later ones nest two operations in an OperationFrame and follow
 * errors, quiet stops and cancels from the inner one out to the caller. The last error and last
 * reply outlive a test, so a test that depends on them sets them first.
 */
#include "ErrorReporting.h"
#include "OperationFrame.h"
#include "Resources.h"
#include "inet/InternetApi.h"
#include "inet/LastError.h"

#include <Skiffline/Error.h>

#include <gtest/gtest.h>

using namespace Skiffline;

// The arguments are whether the call failed, the source to name in the error, and whether a
// failure must raise. The result repeats the first argument, so with raising off the caller still
// learns of the failure.
TEST(CheckInetResult, ReturnsWithoutRaisingUnlessAFailureMustRaise)
{
    EXPECT_FALSE(fCheckInetResult(false, "HTTP -- Connect", true));
    EXPECT_FALSE(fCheckInetResult(false, "HTTP -- Connect", false));
    inet::SetLastError(12029);
    EXPECT_TRUE(fCheckInetResult(true, "HTTP -- Connect", false));
}

TEST(CheckInetResult, RaisesTheLastErrorWithTheSourceAndItsText)
{
    inet::SetLastError(12029);
    try {
        fCheckInetResult(true, "HTTP -- Connect", true);
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), 12029);
        EXPECT_EQ(e.Source(), "HTTP -- Connect");
        EXPECT_EQ(e.Description(), fInetErrorText(12029));
        EXPECT_FALSE(e.Description().empty());
        EXPECT_EQ(e.HelpFile(), "");
        EXPECT_EQ(e.HelpContext(), 0);
    }
}

TEST(InetErrorText, ExtendedErrorGivesTheServersLastReply)
{
    // Code 12003 has no fixed text: it yields whatever reply was stored last, and an empty text
    // once the reply is cleared.
    inet::setLastResponse(550, "550 No such file or directory.");
    EXPECT_EQ(fInetErrorText(12003), "550 No such file or directory.");
    inet::setLastResponse(0, "");
    EXPECT_EQ(fInetErrorText(12003), "");
}

TEST(InetErrorText, EveryMirroredCodeHasOneLineAndUnknownCodesNone)
{
    // 12003 is left out, because its text depends on the last server reply and may be empty.
    const std::int32_t mirrored[] = {161,   87,    12005, 122,   18,    12001, 12002, 12004, 12006,
                                     12007, 12008, 12009, 12010, 12011, 12012, 12013, 12014, 12015,
                                     12016, 12017, 12018, 12019, 12020, 12021, 12022, 12023, 12024,
                                     12025, 12026, 12027, 12028, 12029, 12030, 12031, 12032, 12033,
                                     12034, 12036, 12037, 12038, 12039, 12040, 12041, 12042, 12043,
                                     12044, 12045, 12046, 12047, 12048, 12049, 12050, 12052, 12053,
                                     12110, 12111, 12112, 12150, 12151, 12152, 12153, 12154, 12155,
                                     12156, 12160, 12161, 12162, 12168, 12157, 12158, 12159, 12163,
                                     12164, 12165, 12166, 12167, 12169, 12170};
    for (auto code : mirrored) {
        const auto text = fInetErrorText(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
    }
    EXPECT_EQ(fInetErrorText(99999), "");
    EXPECT_EQ(fSystemErrorText(99999), "");
}

TEST(SystemErrorText, KeepsTheTablesLineBreak)
{
    // Both functions know code 3, but fInetErrorText drops the line break at the end while
    // fSystemErrorText keeps it.
    EXPECT_EQ(fSystemErrorText(3), "The system cannot find the path specified.\r\n");
    EXPECT_EQ(fInetErrorText(3), "The system cannot find the path specified.");
}

TEST(TrimAtNull, CutsAtTheFirstNul)
{
    using namespace std::string_literals;
    // The s suffix is needed: built from a plain literal, the string would already end at its
    // first NUL and nothing would be left to cut. The last case checks that a long text keeps all
    // 40,000 characters before the NUL.
    const struct {
        std::string in, out;
    } cases[] = {{"", ""}, {"abc", "abc"}, {"ab\0cd"s, "ab"}, {"\0x"s, ""},
                 {std::string(40000, 'h') + '\0' + "tail", std::string(40000, 'h')}};
    for (const auto& c : cases)
        EXPECT_EQ(fTrimAtNull(c.in), c.out);
}

TEST(TextResources, AreFixed)
{
    EXPECT_EQ(resourceText(1), "WinInet-Skiffline");
    EXPECT_EQ(resourceText(2), "Attempting to initialize internet functions");
    EXPECT_EQ(resourceText(3), "Successfully initialized internet functions");
    EXPECT_EQ(resourceText(4), "Successfully unloaded internet functions");
    // Compared character by character, so the two spaces after "try" must stay in the resource.
    EXPECT_EQ(resourceText(5), "Server mandated an upload retry. Please try  to Upload the file "
                               "again using the \"PUT\" verb.");
    // A number with no text gives an empty string, not an error.
    EXPECT_EQ(resourceText(6), "");
}

namespace {
// Two operations of one object, the outer calling the inner, as HTML calls SendRequest.
struct Object : OperationFrame {
    // The prefix and the name passed to run() together form the error source, such as "HTTP --
    // SendRequest". raiseErrors is the switch that decides whether ordinary failures are raised.
    Object(bool raiseErrors = true) : OperationFrame("HTTP -- ", raiseErrors) {}

    int releases = 0;
    int cancels = 0;

    int inner(std::uint32_t failWith)
    {
        return run("SendRequest", [&] {
            if (failWith) {
                inet::SetLastError(failWith);
                // With the switch on, a failure such as 12007 leaves from here as an Error.
                // quietStop() is for a failure that is not to be raised, and it does not return to
                // the line after it.
                if (failedQuietly(true, source))
                    quietStop();
            }
            return 1;
        });
    }
    std::string outer(std::uint32_t failInsideWith, bool stopQuietly)
    {
        return run("HTML", [&]() -> std::string {
            // Stands for a resource held by the outer operation. It is declared before the inner
            // call, so its destructor counts one release whether the body returns, stops quietly
            // or is left by an error.
            struct Release {
                int& count;
                ~Release() { ++count; }
            } release{releases};
            inner(failInsideWith);
            if (stopQuietly)
                quietStop();
            return "body";
        });
    }

protected:
    void cancelled() override { ++cancels; }
};
} // namespace

TEST(OperationFrame, InnerErrorsReachTheClientWithTheInnerSource)
{
    Object object;
    try {
        object.outer(12007, false);
        FAIL() << "no error raised";
    } catch (const Error& e) {
        // Number and source are still those of the inner operation: the outer frame passes the
        // error on without putting its own name in.
        EXPECT_EQ(e.Number(), 12007);
        EXPECT_EQ(e.Source(), "HTTP -- SendRequest");
    }
    EXPECT_EQ(object.releases, 1);
    // 12007 is an ordinary failure, so the cancelled() hook must not run.
    EXPECT_EQ(object.cancels, 0);
}

TEST(OperationFrame, QuietStopReturnsNormallyAfterTheReleases)
{
    Object object;
    // The body never reaches its return, so the caller gets an empty string. The next call gives
    // "body", which shows that a quiet stop leaves nothing behind in the object.
    EXPECT_EQ(object.outer(0, true), "");
    EXPECT_EQ(object.releases, 1);
    EXPECT_EQ(object.outer(0, false), "body");
}

// A cancel inside the inner operation ends the outer one, which raises it as its own, with
// the switch off too; a cancel asked before an operation begins is forgotten.
TEST(OperationFrame, ACancelIsRaisedByTheOutermostOperationWhateverTheSwitch)
{
    for (const bool raise : {true, false}) {
        Object object(raise);
        try {
            object.outer(12017, false);
            FAIL() << "no error raised";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), 12017);
            // Unlike 12007 above, code 12017 set in SendRequest is reported under the outer name,
            // HTML.
            EXPECT_EQ(e.Source(), "HTTP -- HTML");
            EXPECT_NE(e.Description().find("cancelled"), std::string::npos) << e.Description();
        }
        EXPECT_EQ(object.releases, 1);
        // Two frames are left, but the hook runs once.
        EXPECT_EQ(object.cancels, 1);

        // The token is set while no operation runs. The next outermost run() clears it, so the
        // body completes and the token reads as not cancelled afterwards.
        object.cancelToken->cancel();
        EXPECT_EQ(object.outer(0, false), "body");
        EXPECT_FALSE(object.cancelToken->cancelled());
    }
}

TEST(OperationFrame, QuietStopCodeIsNoPublicErrorNumber)
{
    EXPECT_EQ(kQuietStopCode, -2147215949);
}

TEST(OperationFrame, ClientExceptionsPassThroughUnchanged)
{
    // Derives from nothing, not even std::exception, so the test fails if run() turns foreign
    // exceptions into an Error or swallows them.
    struct ListenerFailure {};
    Object object;
    EXPECT_THROW(object.run("Upload", [] { throw ListenerFailure{}; }), ListenerFailure);
}
