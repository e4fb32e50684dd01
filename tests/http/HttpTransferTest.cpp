// Response text, downloads and uploads: content types, progress, local files, failures.
#include "HttpTestSupport.h"

#include "../support/PeakMemory.h"
#include "../support/ScopedEnv.h"

#include <Skiffline/Constants.h>

#include <sys/stat.h>

#include <utility>

using namespace Skiffline;
using namespace SkifflineTest;

namespace {

const std::vector<float> kTenThousandFactors = {40.96f, 81.92f, 100.0f};
// 131,072 bytes: each chunk is 3.125 %, and every other factor is a half, which goes away from
// zero as in the FTP class.
const std::vector<float> kHalvesFactors = {
    3.13f,  6.25f,  9.38f,  12.5f,  15.63f, 18.75f, 21.88f, 25.0f,
    28.13f, 31.25f, 34.38f, 37.5f,  40.63f, 43.75f, 46.88f, 50.0f,
    53.13f, 56.25f, 59.38f, 62.5f,  65.63f, 68.75f, 71.88f, 75.0f,
    78.13f, 81.25f, 84.38f, 87.5f,  90.63f, 93.75f, 96.88f, 100.0f};
const std::string kRetryStatus = "Server mandated an upload retry. Please try  to Upload the file "
                                 "again using the \"PUT\" verb.";

bool allBelowHundred(const std::vector<float>& factors)
{
    return std::all_of(factors.begin(), factors.end(), [](float f) { return f >= 0 && f < 100; });
}

} // namespace

// --- HTML ------------------------------------------------------------------------------------

struct TextCase {
    const char* name;
    std::function<std::string()> url;
    std::function<std::string()> body;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpTextTest : public HttpTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HttpTextTest, ReturnsTheBodyWithoutADialog)
{
    open(GetParam().url());
    EXPECT_EQ(http->HTML(), GetParam().body());
    EXPECT_TRUE(dialogs->fileRequests.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ContentTypes, HttpTextTest,
    ::testing::Values(
        TextCase{"TextPlain", [] { return scriptUrl("/bytes?size=300&type=text/plain"); }, [] { return patternBytes(300); }},
        TextCase{"UpperCaseTextHtml", [] { return scriptUrl("/bytes?size=300&type=TEXT/HTML"); }, [] { return patternBytes(300); }},
        TextCase{"NoContentType", [] { return scriptUrl("/bytes?size=300&type=none"); }, [] { return patternBytes(300); }},
        TextCase{"EscapedControlsInTheQuery", [] { return scriptUrl("/bytes?size=300&type=text/plain&msg=a%0Ab%09c"); }, [] { return patternBytes(300); }},
        TextCase{"Https", [] { return tlsUrl("/text10000.txt"); }, [] { return readFile(docroot() / "text10000.txt"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A body of 10,000 bytes is read as 4,096, 4,096 and 1,808 bytes whatever its pacing: from a
// file, or trickled in pieces of 700 bytes 20 ms apart.
struct TenThousandCase {
    const char* name;
    std::function<std::string()> textUrl; // served as text, for HTML
    std::function<std::string()> url;     // for Download
    std::function<std::string()> body;
};

void PrintTo(const TenThousandCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpTenThousandTest : public HttpTest, public ::testing::WithParamInterface<TenThousandCase> {};

TEST_P(HttpTenThousandTest, HtmlReportsExactFactorsAndTheContentLength)
{
    open(GetParam().textUrl());
    EXPECT_EQ(http->HTML(), GetParam().body());
    EXPECT_EQ(events.factors, kTenThousandFactors);
    EXPECT_EQ(http->Size(), 10000);
}

TEST_P(HttpTenThousandTest, DownloadWritesTheBodyWithRoundedFactorsAndAFinalRepeat)
{
    const auto target = scratch / "ten-thousand.bin";
    open(GetParam().url());
    EXPECT_EQ(http->Download(target.string()), target.string());
    EXPECT_EQ(readFile(target), GetParam().body());
    EXPECT_EQ(events.factors, (std::vector<float>{40.96f, 81.92f, 100.0f, 100.0f}));
    EXPECT_EQ(http->Size(), 10000);
    EXPECT_FALSE(isOpenInProcess(target));
}

INSTANTIATE_TEST_SUITE_P(
    Pacings, HttpTenThousandTest,
    ::testing::Values(
        TenThousandCase{"File", [] { return nginxUrl("/text10000.txt"); },
                        [] { return nginxUrl("/text10000.txt"); },
                        [] { return readFile(docroot() / "text10000.txt"); }},
        TenThousandCase{
            "Trickled",
            [] { return scriptUrl("/trickle?size=10000&piece=700&every=20&type=text/plain"); },
            [] { return scriptUrl("/trickle?size=10000&piece=700&every=20"); },
            [] { return patternBytes(10000); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpTest, HtmlWithoutLengthReportsSizeMinusOneAndFactorsBelowHundred)
{
    open(scriptUrl("/nolength?size=10000&type=text/plain"));
    EXPECT_EQ(http->HTML(), patternBytes(10000));
    EXPECT_EQ(http->Size(), -1);
    EXPECT_EQ(events.factors.size(), 3u);
    EXPECT_TRUE(std::is_sorted(events.factors.begin(), events.factors.end()));
    EXPECT_TRUE(allBelowHundred(events.factors));
}

// A chunked body frames itself: a Content-Length beside it (5 for 15 bytes) is no length,
// and no factor passes 100.
TEST_F(HttpTest, ContentLengthBesideAChunkedBodyIsNoLength)
{
    const std::string url = scriptUrl("/chunkedlength?length=5&size=15");
    const auto atMostHundred = [](const std::vector<float>& factors) {
        return std::all_of(factors.begin(), factors.end(), [](float f) { return f <= 100; });
    };
    open(url);
    EXPECT_EQ(http->HTML(), patternBytes(15));
    EXPECT_EQ(http->Size(), -1);
    EXPECT_TRUE(allBelowHundred(events.factors));

    events.factors.clear();
    const auto target = scratch / "chunked.bin";
    open(url);
    EXPECT_EQ(http->Download(target.string()), target.string());
    EXPECT_EQ(readFile(target), patternBytes(15));
    EXPECT_EQ(http->Size(), 100);
    ASSERT_FALSE(events.factors.empty());
    EXPECT_EQ(events.factors.back(), 100.0f);
    EXPECT_TRUE(atMostHundred(events.factors));
}

// HTML holds a large body once: its peak is the body's size and a bounded overhead, whether
// the server gives the length, gives none, or sends the body in chunks. Each case runs in a
// process of its own, so the peak is that case's.
struct LargeTextCase {
    const char* name;
    const char* scriptTarget; // the scripted server's body of "size" bytes; nullptr: nginx's file
};

void PrintTo(const LargeTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpLargeTextTest : public HttpTest, public ::testing::WithParamInterface<LargeTextCase> {};

TEST_P(HttpLargeTextTest, HtmlHoldsTheBodyOnce)
{
    // Just past 64 MiB: a text that doubled as it grew would hold 128 MiB for a moment.
    constexpr std::size_t kSize = std::size_t{72} << 20;
    // The address sanitizer adds its shadow memory (an eighth of what is held) and keeps freed
    // blocks resident a while (its quarantine): the pages the text was gathered in, freed as
    // it is copied together, count for longer. Still far below a text that doubled.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr long kOverheadKiB = 16 * 1024 + static_cast<long>(kSize >> 11);
#else
    constexpr long kOverheadKiB = 16 * 1024;
#endif
#else
    constexpr long kOverheadKiB = 16 * 1024;
#endif
    const char* target = GetParam().scriptTarget;
    const auto file = docroot() / "dav" / ("large-" + std::to_string(::getpid()) + ".txt");
    std::string url;
    if (target) {
        url = scriptUrl(std::string(target) + std::to_string(kSize));
    } else {
        writeFile(file, "");
        std::filesystem::resize_file(file, kSize); // sparse: zeros
        url = nginxUrl("/dav/" + file.filename().string());
    }
    open(nginxUrl("/text10000.txt")); // the engine's own set-up before the baseline
    EXPECT_EQ(http->HTML().size(), 10000u);
    const long before = peakResidentKiB();
    ASSERT_GT(before, 0);

    open(url);
    const std::string text = http->HTML();
    const long growth = peakResidentKiB() - before;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    ASSERT_EQ(text.size(), kSize);
    EXPECT_LT(growth, static_cast<long>(kSize >> 10) + kOverheadKiB)
        << "peak resident set grew by " << growth << " KiB";
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < kSize; ++i)
        wrong += text[i] != static_cast<char>(target ? i % 251 : 0);
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpLargeTextTest,
    ::testing::Values(LargeTextCase{"ContentLength", nullptr},
                      LargeTextCase{"NoLength", "/nolength?type=text/plain&size="},
                      LargeTextCase{"Chunked", "/chunkedlength?size="}),
    [](const auto& info) { return std::string(info.param.name); });

// A Content-Length is the server's word: a body that announces 8 GiB or 1 TiB and brings 100
// bytes reserves no more than a bounded amount of address space before they arrive (each
// case runs in a process of its own, so the peak is that case's).
class HttpAnnouncedLengthTest : public HttpTest,
                                public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(HttpAnnouncedLengthTest, HtmlReservesABoundedAmountForIt)
{
    constexpr long kBoundKiB = 256 * 1024;
    open(nginxUrl("/text10000.txt")); // the engine's own set-up before the baseline
    EXPECT_EQ(http->HTML().size(), 10000u);
    const long before = statusKiB("VmPeak");
    ASSERT_GT(before, 0);
    open(scriptUrl("/lengths?type=text/plain&size=100&values=" + std::to_string(GetParam())));
    const auto error = errorOf([&] { http->HTML(); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_CONNECTION_RESET); // the body ends short
    EXPECT_LT(statusKiB("VmPeak") - before, kBoundKiB);
}

INSTANTIATE_TEST_SUITE_P(Lengths, HttpAnnouncedLengthTest,
                         ::testing::Values(std::int64_t{1} << 33, std::int64_t{1} << 40),
                         [](const auto& info) { return std::to_string(info.param >> 30) + "GiB"; });

TEST_F(HttpTest, HtmlSavesAResourceThatIsNotTextThroughTheSaveDialog)
{
    const auto target = scratch / "saved.zip";
    dialogs->fileAnswers.push_back(target.string());
    open(nginxUrl("/archive.zip"));
    EXPECT_EQ(http->HTML(), target.string());

    ASSERT_EQ(dialogs->fileRequests.size(), 1u);
    const auto& request = dialogs->fileRequests[0];
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.fileName, "archive.zip");
    EXPECT_EQ(request.filter, std::string("All Files\0*.*\0\0", 15));
    EXPECT_EQ(readFile(target), readFile(docroot() / "archive.zip"));
    ASSERT_FALSE(events.statuses.empty());
    EXPECT_EQ(events.statuses.back(), "Saved 127.0.0.1/archive.zip to " + target.string() + ".");
}

TEST_F(HttpTest, HtmlOfAResourceThatIsNotTextReturnsEmptyWhenTheDialogIsCancelled)
{
    open(nginxUrl("/archive.zip"));
    const auto before = events.statuses.size();
    EXPECT_EQ(http->HTML(), "");
    EXPECT_EQ(dialogs->fileRequests.size(), 1u);
    EXPECT_EQ(events.statuses.size(), before);
}

// --- Body ------------------------------------------------------------------------------------

struct BodyCase {
    const char* name;
    std::string target;
    std::size_t size;
    bool hasLength;
};

void PrintTo(const BodyCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpBodyTest : public HttpTest, public ::testing::WithParamInterface<BodyCase> {};

// Any content type comes back as its bytes (NULs among them), with no dialog, the factors of
// Download and the Size Download sets.
TEST_P(HttpBodyTest, ReturnsTheBytesOfAnyTypeWithTheFactorsOfDownload)
{
    const auto& c = GetParam();
    open(scriptUrl(c.target));
    EXPECT_EQ(http->Body(), patternBytes(c.size));
    EXPECT_TRUE(dialogs->fileRequests.empty());
    ASSERT_FALSE(events.factors.empty());
    EXPECT_EQ(events.factors.back(), 100.0f);
    if (c.hasLength) {
        EXPECT_EQ(http->Size(), static_cast<std::int32_t>(c.size));
        if (c.size == 131072)
            EXPECT_EQ(std::vector<float>(events.factors.begin(), events.factors.end() - 1),
                      kHalvesFactors); // the last repeats the end, as in Download
    } else {
        EXPECT_EQ(http->Size(), 100);
        EXPECT_TRUE(allBelowHundred({events.factors.begin(), events.factors.end() - 1}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, HttpBodyTest,
    ::testing::Values(
        BodyCase{"Json", "/bytes?type=application/json&size=131072", 131072, true},
        BodyCase{"Xml", "/bytes?type=application/xml&size=10000", 10000, true},
        BodyCase{"Svg", "/bytes?type=image/svg%2Bxml&size=5000", 5000, true},
        BodyCase{"Text", "/bytes?type=text/plain&size=4096", 4096, true},
        BodyCase{"NoType", "/bytes?type=none&size=300", 300, true},
        BodyCase{"Empty", "/bytes?type=application/json&size=0", 0, false}, // Size 100
        BodyCase{"NoLength", "/nolength?type=application/json&size=50000", 50000, false},
        BodyCase{"Chunked", "/chunkedlength?size=20000", 20000, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The request goes out once: a POST that SendRequest sent with its data is read as it stands
// (sending it again would lose the data), and a second Body finds the body already read.
TEST_F(HttpTest, BodySendsTheOpenRequestOnce)
{
    open(scriptUrl("/echo"), SKL_HTTP_REQUEST_TYPE_POST);
    http->SendRequest(std::string("form=data"));
    const std::string echoed = http->Body();
    EXPECT_TRUE(echoed.starts_with("POST /echo HTTP/1.0\r\n")) << echoed;
    EXPECT_TRUE(echoed.ends_with("\r\n\r\nform=data")) << echoed;
    EXPECT_EQ(http->Body(), "");

    open(scriptUrl("/echo"));
    EXPECT_TRUE(http->Body().starts_with("GET /echo HTTP/1.0\r\n"));
    EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), Variant("200"));
}

// A body cut off after 5,000 bytes raises under the switch, naming Body, and without it
// returns the bytes that came; no open request is the library's own error, raised either way;
// a cancel from the progress handler ends it with 12017.
TEST_F(HttpTest, BodyFollowsTheErrorConvention)
{
    const std::string cut = "/reset?type=application/json&size=100000&after=5000";
    open(scriptUrl(cut));
    const auto error = errorOf([&] { http->Body(); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_CONNECTION_RESET);
    EXPECT_EQ(error.Source(), "HTTP -- Body");

    http->RaiseInternetAPIErrors(false);
    open(scriptUrl(cut));
    EXPECT_EQ(http->Body(), patternBytes(5000));

    HTTP fresh;
    fresh.RaiseInternetAPIErrors(false);
    const auto notOpen = errorOf([&] { fresh.Body(); });
    EXPECT_EQ(notOpen.Number(), SKL_ERROR_CANNOT_START_TRANSFER);
    EXPECT_EQ(notOpen.Source(), "HTTP -- Body");

    events.factors.clear();
    events.onProgress = [&](float) { http->Cancel(); };
    open(scriptUrl("/bytes?type=application/json&size=100000"));
    const auto cancelled = errorOf([&] { http->Body(); });
    EXPECT_EQ(cancelled.Number(), SKL_ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(cancelled.Source(), "HTTP -- Body");
    EXPECT_EQ(events.factors.size(), 1u);
}

// A Content-Length is the server's word: a claim of 5 GiB with nothing behind it reserves no
// 5 GiB of address space (the process's peak size shows any reservation).
TEST_F(HttpTest, BodyReservesNoMoreThanABoundForAClaimedLength)
{
    http->RaiseInternetAPIErrors(false);
    const long before = statusKiB("VmPeak");
    ASSERT_GT(before, 0);
    open(scriptUrl("/headers?Content-Type=application/json&Content-Length=5368709120"));
    EXPECT_EQ(http->Body(), "");
    EXPECT_EQ(http->Size(), 2147483647);
    EXPECT_LT(statusKiB("VmPeak") - before, 1L << 20) << "the peak size grew by a GiB or more";
}

// A failed connection carries the number and the source of the step that met it. A long host
// name passes the crack and fails at the step that cannot take it, with that step's number.
TEST_F(HttpTest, AFailedConnectionCarriesTheSourceOfTheStepThatMetIt)
{
    const ScopedEnv noProxy("no_proxy", "*"); // names are looked up here, if at all
    const struct {
        std::string url;
        std::int32_t number;
        const char* source;
    } cases[] = {
        {"http://127.0.0.1:1/refused", SKL_ERROR_INTERNET_CANNOT_CONNECT, "HTTP -- SendRequest"},
        // One label of 255 characters: no name-server query can hold it.
        {"http://" + std::string(255, 'h') + "/", SKL_ERROR_INTERNET_NAME_NOT_RESOLVED,
         "HTTP -- SendRequest"},
        // Longer than any host name: the connection refuses it.
        {"http://" + std::string(300, 'h') + "/", SKL_ERROR_INTERNET_INVALID_URL,
         "HTTP -- Connect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto error = errorOf([&] {
            open(c.url);
            http->HTML();
        });
        EXPECT_EQ(error.Number(), c.number);
        EXPECT_EQ(error.Source(), c.source);
    }
}

// Each public operation that makes an Internet call, run into a failure of it with errors
// raised: the source names the step that met the failure, and the number is the failure's
// own. (OpenRequest's own call is not made to fail here; its source is in the preconditions.)
TEST_F(HttpTest, EachOperationsFailureCarriesItsSourceAndNumber)
{
    const ScopedEnv noProxy("no_proxy", "*");
    const std::string refused = "http://127.0.0.1:1/refused";
    const std::string reset = scriptUrl("/reset?size=5000&after=3000&graceful=1&type=text/plain");
    const auto target = (scratch / "failed.bin").string();
    writeFile(scratch / "up.bin", patternBytes(5000));
    const auto upload = (scratch / "up.bin").string();
    const struct {
        const char* name;
        std::function<void(HTTP&)> call;
        std::int32_t number;
        const char* source;
    } cases[] = {
        {"InternetStart through no proxy",
         [](HTTP& h) { h.InternetStart(SKL_INTERNET_OPEN_TYPE_PROXY); },
         SKL_ERROR_INVALID_PARAMETER, "HTTP -- InternetStart"},
        // With a session of its own: one that Connect opens names InternetStart.
        {"Connect without a host",
         [](HTTP& h) {
             h.InternetStart();
             h.Connect("http:///page.html");
         },
         SKL_ERROR_INTERNET_INVALID_URL, "HTTP -- Connect"},
        {"AddHeaders of a folded line",
         [&](HTTP& h) {
             h.Connect(scriptUrl("/echo"));
             h.OpenRequest();
             h.AddHeaders("X-A: a\r\n Injected: 1", SKL_HTTP_ADDREQ_FLAG_ADD);
         },
         SKL_ERROR_HTTP_INVALID_HEADER, "HTTP -- AddHeaders"},
        {"SendRequest refused",
         [&](HTTP& h) {
             h.Connect(refused);
             h.OpenRequest();
             h.SendRequest();
         },
         SKL_ERROR_INTERNET_CANNOT_CONNECT, "HTTP -- SendRequest"},
        {"QueryInfo of an absent header",
         [&](HTTP& h) {
             h.Connect(scriptUrl("/nolength?size=10"));
             h.OpenRequest();
             h.QueryInfo(SKL_HTTP_QUERY_CONTENT_LENGTH);
         },
         SKL_ERROR_HTTP_HEADER_NOT_FOUND, "HTTP -- QueryInfo"},
        {"HTML cut off",
         [&](HTTP& h) {
             h.Connect(reset);
             h.OpenRequest();
             h.HTML();
         },
         SKL_ERROR_INTERNET_CONNECTION_RESET, "HTTP -- QueryInfo"},
        {"Download cut off",
         [&](HTTP& h) {
             h.Connect(reset);
             h.OpenRequest();
             h.Download(target, {}, true);
         },
         SKL_ERROR_INTERNET_CONNECTION_RESET, "HTTP -- QueryInfo"},
        {"Download refused",
         [&](HTTP& h) {
             h.Connect(refused);
             h.OpenRequest();
             h.Download((scratch / "refused.bin").string());
         },
         SKL_ERROR_INTERNET_CANNOT_CONNECT, "HTTP -- SendRequest"},
        {"QueryInfo refused",
         [&](HTTP& h) {
             h.Connect(refused);
             h.OpenRequest();
             h.QueryInfo(SKL_HTTP_QUERY_STATUS_CODE);
         },
         SKL_ERROR_INTERNET_CANNOT_CONNECT, "HTTP -- SendRequest"},
        {"Upload refused",
         [&](HTTP& h) {
             h.Connect(refused);
             h.OpenRequest(SKL_HTTP_REQUEST_TYPE_PUT);
             h.Upload(upload);
         },
         SKL_ERROR_INTERNET_CANNOT_CONNECT, "HTTP -- Upload"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTTP fresh;
        fresh.RaiseInternetAPIErrors(true);
        const auto error = errorOf([&] { c.call(fresh); });
        EXPECT_EQ(error.Number(), c.number);
        EXPECT_EQ(error.Source(), c.source);
    }
}

// --- Download --------------------------------------------------------------------------------

TEST_F(HttpTest, DownloadWithoutLengthReportsSize100AndClaims100OnlyAtTheEnd)
{
    const auto target = scratch / "nolength.bin";
    open(scriptUrl("/nolength?size=10000"));
    EXPECT_EQ(http->Download(target.string()), target.string());
    EXPECT_EQ(readFile(target), patternBytes(10000));
    EXPECT_EQ(http->Size(), 100);
    ASSERT_FALSE(events.factors.empty());
    EXPECT_EQ(events.factors.back(), 100.0f);
    events.factors.pop_back();
    EXPECT_TRUE(allBelowHundred(events.factors));
}

TEST_F(HttpTest, ARequestOpenedAfterARequestWasReadIsSentByTheDownload)
{
    open(nginxUrl("/text10000.txt"));
    EXPECT_EQ(http->HTML().size(), 10000u);
    http->OpenRequest();
    const auto target = scratch / "again.txt";
    EXPECT_EQ(http->Download(target.string()), target.string());
    EXPECT_EQ(readFile(target), readFile(docroot() / "text10000.txt"));
}

TEST_F(HttpTest, DownloadOfAnEmptyBodyCreatesAnEmptyFile)
{
    const auto target = scratch / "empty.txt";
    open(nginxUrl("/empty.txt"));
    EXPECT_EQ(http->Download(target.string()), target.string());
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
    EXPECT_EQ(http->Size(), 100);
}

TEST_F(HttpTest, DownloadAsksForTheFileAndACancelCreatesNothing)
{
    open(nginxUrl("/text10000.txt"));
    EXPECT_EQ(http->Download({}, "suggested.txt", false, "Pick one", 0, "Text|*.txt",
                             scratch.string()),
              "");
    ASSERT_EQ(dialogs->fileRequests.size(), 1u);
    EXPECT_FALSE(dialogs->fileRequests[0].open);
    EXPECT_EQ(dialogs->fileRequests[0].fileName, "suggested.txt");
    EXPECT_EQ(dialogs->fileRequests[0].title, "Pick one");
    EXPECT_EQ(dialogs->fileRequests[0].startFolder, scratch.string());
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

TEST_F(HttpTest, DownloadNeverReplacesAnExistingFileUnlessAsked)
{
    const auto target = scratch / "existing.txt";
    for (const bool raise : {true, false}) {
        SCOPED_TRACE(raise);
        writeFile(target, "keep me, I am longer than nothing");
        http->RaiseInternetAPIErrors(raise);
        open(nginxUrl("/page.html"));
        const auto error = errorOf([&] { http->Download(target.string()); });
        EXPECT_EQ(error.Number(), SKL_ERROR_FILE_ALREADY_EXISTS);
        EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
        EXPECT_EQ(error.Description(),
                  "The file specified, '" + target.string() +
                      "'\r\nalready exists. Either delete the file before calling the 'Download' "
                      "method, or set the OverWriteIfPresent argument in the method call to True.");
        EXPECT_EQ(readFile(target), "keep me, I am longer than nothing");
    }

    open(nginxUrl("/page.html"));
    EXPECT_EQ(http->Download(target.string(), {}, true), target.string());
    EXPECT_EQ(readFile(target), readFile(docroot() / "page.html"));
}

// The same rule for a file the save dialog chose, and for a binary resource shorter than the
// file it lands on: refused, the file keeps every byte and no progress is reported; asked to
// overwrite, the file becomes the resource exactly, nothing of the old file left at its end.
TEST_F(HttpTest, DownloadOntoAFileChosenInTheDialogReplacesItOnlyWhenAsked)
{
    const auto target = scratch / "chosen.bin";
    const std::string old(20000, 'x');
    writeFile(target, old);
    for (const bool raise : {true, false}) {
        SCOPED_TRACE(raise);
        http->RaiseInternetAPIErrors(raise);
        dialogs->fileAnswers = {target.string()};
        events.factors.clear();
        open(nginxUrl("/text10000.txt"));
        const auto error = errorOf([&] { http->Download({}, "suggested.bin"); });
        EXPECT_EQ(error.Number(), SKL_ERROR_FILE_ALREADY_EXISTS);
        EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
        EXPECT_EQ(readFile(target), old);
        EXPECT_TRUE(events.factors.empty());
    }
    ASSERT_EQ(dialogs->fileRequests.size(), 2u);

    dialogs->fileAnswers = {target.string()};
    events.factors.clear();
    open(nginxUrl("/text10000.txt"));
    EXPECT_EQ(http->Download({}, "suggested.bin", true), target.string());
    EXPECT_EQ(readFile(target), readFile(docroot() / "text10000.txt"));
    EXPECT_EQ(std::filesystem::file_size(target), 10000u);
    ASSERT_FALSE(events.factors.empty());
    EXPECT_EQ(events.factors.back(), 100.0f);
}

TEST_F(HttpTest, DownloadIntoAMissingFolderRaisesError3WhateverTheSwitch)
{
    for (const bool raise : {true, false}) {
        SCOPED_TRACE(raise);
        http->RaiseInternetAPIErrors(raise);
        open(nginxUrl("/page.html"));
        const auto error =
            errorOf([&] { http->Download((scratch / "missing" / "page.html").string()); });
        EXPECT_EQ(error.Number(), 3);
        EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
        EXPECT_FALSE(error.Description().empty());
    }
}

TEST_F(HttpTest, DownloadOntoAFullDiskRaisesTheSystemsCodeWhenErrorsAreRaised)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    open(nginxUrl("/text10000.txt"));
    const auto error = errorOf([&] { http->Download("/dev/full", {}, true); });
    EXPECT_EQ(error.Number(), 112); // the disk is full
    EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
    EXPECT_FALSE(error.Description().empty());

    http->RaiseInternetAPIErrors(false);
    open(nginxUrl("/text10000.txt"));
    EXPECT_EQ(http->Download("/dev/full", {}, true), "/dev/full");
}

TEST_F(HttpTest, DownloadCutOffMidBodyLeavesThePartialFileClosedOnDisk)
{
    const auto target = scratch / "partial.bin";
    // More than the socket buffers hold, so that the body is being read when the reset comes.
    open(scriptUrl("/reset?size=5000000&after=2000000"));
    const auto error = errorOf([&] { http->Download(target.string()); });
    EXPECT_TRUE(error.Number() == SKL_ERROR_INTERNET_CONNECTION_RESET ||
                error.Number() == SKL_ERROR_INTERNET_CONNECTION_ABORTED)
        << error.Number();
    EXPECT_EQ(error.Source(), "HTTP -- QueryInfo");
    ASSERT_TRUE(std::filesystem::exists(target));
    const std::string partial = readFile(target);
    EXPECT_LE(partial.size(), 2000000u);
    EXPECT_EQ(partial, patternBytes(partial.size()));
    EXPECT_FALSE(isOpenInProcess(target));

    http->RaiseInternetAPIErrors(false);
    open(scriptUrl("/reset?size=5000000&after=2000000"));
    EXPECT_EQ(http->Download(target.string(), {}, true), target.string());
    EXPECT_FALSE(isOpenInProcess(target));
}

TEST_F(HttpTest, DownloadFromAStalledServerEndsWithATimeout)
{
    const auto target = scratch / "stalled.bin";
    open(scriptUrl("/stall?after=5000"));
    const auto error = errorOf([&] { http->Download(target.string()); });
    EXPECT_EQ(error.Number(), SKL_ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(readFile(target), patternBytes(5000));
    EXPECT_FALSE(isOpenInProcess(target));
}

TEST_F(HttpTest, ThrowingListenerEndsADownloadOfALargeBodyWithItsFileClosed)
{
    // 1 GiB from nginx, and 3 GB (beyond 32 bits) from the scripted server.
    struct Case {
        std::string url;
        std::int32_t size;
    };
    const std::vector<Case> cases = {
        {nginxUrl("/big.bin"), 1073741824},
        {scriptUrl("/bytes?size=3000000000"), 2147483647},
    };
    events.onProgress = [](float) { throw ListenerAbort{}; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        events.factors.clear();
        const auto target = scratch / "large.bin";
        open(c.url);
        EXPECT_THROW(http->Download(target.string(), {}, true), ListenerAbort);
        EXPECT_EQ(events.factors, std::vector<float>{0.0f});
        EXPECT_EQ(http->Size(), c.size);
        EXPECT_EQ(std::filesystem::file_size(target), 4096u);
        EXPECT_FALSE(isOpenInProcess(target));
    }
}

// --- Upload ----------------------------------------------------------------------------------

struct UploadCase {
    std::size_t size;
    std::vector<float> factors;
};

void PrintTo(const UploadCase& c, std::ostream* os)
{
    *os << c.size;
}

class HttpUploadTest : public HttpTest, public ::testing::WithParamInterface<UploadCase> {};

// To nginx's and to Apache's WebDAV folder.
TEST_P(HttpUploadTest, PutSendsTheFileInChunksWithRoundedFactors)
{
    const auto name = "up" + std::to_string(GetParam().size) + ".bin";
    const auto source = scratch / name;
    writeFile(source, patternBytes(GetParam().size));
    for (const auto& [url, folder] : {std::pair{nginxUrl("/dav/"), "dav"},
                                      std::pair{apacheUrl("/apache-dav/"), "apache-dav"}}) {
        SCOPED_TRACE(url);
        events.factors.clear();
        open(url + name, SKL_HTTP_REQUEST_TYPE_PUT);
        EXPECT_EQ(http->Upload(source.string()), "");
        EXPECT_EQ(events.factors, GetParam().factors);
        // The status is that of the upload: the query does not send the request again.
        EXPECT_EQ(http->QueryInfo(SKL_HTTP_QUERY_STATUS_CODE).ToText(), "201");
        EXPECT_EQ(readFile(docroot() / folder / name), patternBytes(GetParam().size));
        EXPECT_FALSE(isOpenInProcess(source));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HttpUploadTest,
                         ::testing::Values(UploadCase{10000, kTenThousandFactors},
                                           UploadCase{8192, {50.0f, 100.0f}},
                                           UploadCase{131072, kHalvesFactors},
                                           UploadCase{0, {}}));

TEST_F(HttpTest, PostUploadSendsTheExactBytesAndReturnsTheWholeAnswer)
{
    const auto source = scratch / "form.txt";
    const std::string body = textBytes(1401);
    writeFile(source, body);
    std::string answers[2];
    for (const bool replace : {false, true}) {
        open(scriptUrl("/echo"), SKL_HTTP_REQUEST_TYPE_POST);
        answers[replace] = http->Upload(source.string(), replace);
    }
    // The echo (about 1,500 bytes) is longer than one 1,024-byte piece of the answer.
    const std::string& answer = answers[0];
    ASSERT_GT(answer.size(), 1024u);
    EXPECT_EQ(answer.rfind("POST /echo HTTP/1.0\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\nContent-Length: 1401\r\n"), std::string::npos) << answer;
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), body);
    EXPECT_EQ(answers[1], answers[0]);
}

// A local file cut short while it is sent (a log rotated) ends the upload with the system's
// "reached the end of the file" (38), by PUT or POST; one that grows meanwhile is sent up to
// the length it had when the upload began.
TEST_F(HttpTest, UploadOfAFileThatShrinksFailsAndOneThatGrowsSendsItsFirstLength)
{
    constexpr std::size_t kSize = 4 * 1024 * 1024;
    constexpr std::size_t kCut = 100000;
    const auto source = scratch / "log.bin";
    struct Case {
        std::string url;
        sklHttpRequestType verb;
    };
    for (const Case& c : {Case{nginxUrl("/dav/shrunk.bin"), SKL_HTTP_REQUEST_TYPE_PUT},
                          Case{scriptUrl("/echo"), SKL_HTTP_REQUEST_TYPE_POST}}) {
        SCOPED_TRACE(c.url);
        writeFile(source, patternBytes(kSize));
        bool cut = false;
        events.onProgress = [&](float) {
            if (!std::exchange(cut, true))
                std::filesystem::resize_file(source, kCut);
        };
        open(c.url, c.verb);
        const auto error = errorOf([&] { http->Upload(source.string()); });
        EXPECT_EQ(error.Number(), 38) << error.Description();
        EXPECT_EQ(error.Source(), "HTTP -- Upload");
        EXPECT_EQ(error.Description(), "Reached the end of the file.");
        EXPECT_FALSE(isOpenInProcess(source));
    }

    writeFile(source, patternBytes(kSize));
    bool grown = false;
    events.onProgress = [&](float) {
        if (!std::exchange(grown, true))
            std::ofstream(source, std::ios::binary | std::ios::app) << std::string(kCut, 'x');
    };
    open(nginxUrl("/dav/grown.bin"), SKL_HTTP_REQUEST_TYPE_PUT);
    EXPECT_EQ(http->Upload(source.string()), "");
    EXPECT_TRUE(readFile(docroot() / "dav" / "grown.bin") == patternBytes(kSize));
    events.onProgress = nullptr;
}

TEST_F(HttpTest, UploadAsksForTheFileAndACancelSendsNothing)
{
    open(nginxUrl("/dav/never.bin"), SKL_HTTP_REQUEST_TYPE_PUT);
    EXPECT_EQ(http->Upload({}, false, "Send which?", 0, "Any|*"), "");
    ASSERT_EQ(dialogs->fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs->fileRequests[0].open);
    EXPECT_EQ(dialogs->fileRequests[0].title, "Send which?");
    EXPECT_TRUE(events.factors.empty());
    EXPECT_FALSE(std::filesystem::exists(docroot() / "dav" / "never.bin"));
}

TEST_F(HttpTest, UploadOfAMissingFileRaisesTheFileSystemsError)
{
    open(nginxUrl("/dav/missing.bin"), SKL_HTTP_REQUEST_TYPE_PUT);
    const auto error = errorOf([&] { http->Upload((scratch / "absent.bin").string()); });
    EXPECT_EQ(error.Number(), 2);
    EXPECT_EQ(error.Source(), "HTTP -- Upload");
    EXPECT_FALSE(error.Description().empty());
}

TEST_F(HttpTest, UploadThatTheServerWantsRepeatedEndsWithTheRetryStatus)
{
    // A small body is refused once it is all sent; a large one (beyond what the layer
    // buffers) by a server that answers before it has read the body, while pieces are written.
    struct Case {
        const char* target;
        std::size_t size;
    };
    for (const Case& c : {Case{"/retry", 5000}, Case{"/retry?early=1", 4 * 1024 * 1024}}) {
        const auto source = scratch / "retry.bin";
        writeFile(source, patternBytes(c.size));
        for (const auto verb : {SKL_HTTP_REQUEST_TYPE_PUT, SKL_HTTP_REQUEST_TYPE_POST}) {
            SCOPED_TRACE(std::string(c.target) + " " + std::to_string(verb));
            open(scriptUrl(c.target), verb);
            events.statuses.clear();
            EXPECT_EQ(http->Upload(source.string()), "");
            EXPECT_EQ(events.statuses, std::vector<std::string>{kRetryStatus});
            EXPECT_FALSE(isOpenInProcess(source));
        }
    }
}

TEST_F(HttpTest, ThrowingListenerEndsAnUploadBeyond32BitsWithItsFileClosed)
{
    const auto source = scratch / "sparse.bin";
    writeFile(source, "");
    std::filesystem::resize_file(source, 3'000'000'000ull);
    events.onProgress = [](float) { throw ListenerAbort{}; };
    open(nginxUrl("/dav/sparse.bin"), SKL_HTTP_REQUEST_TYPE_PUT);
    EXPECT_THROW(http->Upload(source.string()), ListenerAbort);
    EXPECT_EQ(events.factors, std::vector<float>{0.0f});
    EXPECT_FALSE(isOpenInProcess(source));
}
