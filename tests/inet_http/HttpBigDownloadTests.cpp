// A 1 GiB body pulled through the layer in 4,096-byte reads keeps memory flat.
#include "HttpLayerFixture.h"
#include "../support/PeakMemory.h"

namespace SkifflineTest {
namespace {

using namespace Skiffline::inet;

class HttpBigDownloadTest : public HttpLayerTest {};

TEST_F(HttpBigDownloadTest, GibibyteDownloadKeepsMemoryFlat)
{
    HINTERNET connection = connect(nginxPort());
    // Warm up the engine (and TLS-free code paths) before the baseline.
    HINTERNET warm = open(connection, "/text10000.txt");
    ASSERT_EQ(send(warm), 0u);
    readAll(warm);
    const long before = peakResidentKiB();
    ASSERT_GT(before, 0);

    HINTERNET request = open(connection, "/big.bin");
    ASSERT_EQ(send(request), 0u);
    std::uint32_t length = 0;
    std::uint32_t size = sizeof length;
    ASSERT_TRUE(HttpQueryInfo(request, 5 | kQueryFlagNumber, &length, &size, nullptr));
    EXPECT_EQ(length, 1u << 30);

    std::uint64_t total = 0;
    bool allZero = true;
    char buffer[4096];
    for (;;) {
        std::uint32_t got = 0;
        ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &got)) << GetLastError();
        if (got == 0)
            break;
        total += got;
        if (allZero && buffer[got - 1] != 0)
            allZero = false;
    }
    EXPECT_EQ(total, std::uint64_t(1) << 30);
    EXPECT_TRUE(allZero);
    const long growth = peakResidentKiB() - before;
    EXPECT_LT(growth, 64 * 1024) << "peak resident set grew by " << growth << " KiB";
}

} // namespace
} // namespace SkifflineTest
