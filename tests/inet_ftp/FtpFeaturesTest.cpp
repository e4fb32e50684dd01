// What FEAT's MLST line says of the facts an MLSD listing sends without OPTS MLST, in the
// forms real servers write it.
#include "inet/ftp/FtpFeatures.h"

#include <gtest/gtest.h>

namespace {

using Skiffline::inet::kMlstFacts;
using Skiffline::inet::mlstFactsSent;

// OPTS MLST can be skipped only if the reply has an MLST line and no fact the listing reads stands
// there without its star. A fact the line leaves out altogether does no harm: the pure-ftpd row
// has no perm and still expects true.
TEST(FtpFeatures, OptsMlstIsNeededOnlyForAKnownFactThatIsNotSent)
{
    const struct {
        const char* server;
        const char* features;
        // False also for a reply with no MLST line, since nothing then tells what is sent.
        bool sent;
    } cases[] = {
        {"every fact sent (proftpd)",
         "211-Features:\r\n MDTM\r\n MLST modify*;perm*;size*;type*;unique*;UNIX.group*;UNIX.mode*;"
         "UNIX.owner*;\r\n SIZE\r\n211 End\r\n",
         true},
        {"every fact sent (pure-ftpd)",
         "211-Extensions supported:\r\n MLST type*;size*;sizd*;modify*;UNIX.mode*;UNIX.uid*;"
         "UNIX.gid*;unique*;\r\n211 End.\r\n",
         true},
        {"unix.mode known, not sent (pyftpdlib)",
         "211-Features supported:\r\n MLST type*;perm*;size*;modify*;unique*;unix.mode;unix.uid;"
         "unix.gid;\r\n211 End FEAT.\r\n",
         false},
        {"a fact the listing does not read, not sent",
         "211-Features:\r\n MLST type*;size*;modify*;unique;\r\n211 End\r\n", true},
        {"no MLST line", "211-Features:\r\n MDTM\r\n SIZE\r\n211 End\r\n", false},
        {"the last fact without its semicolon",
         "211-Features:\r\n MLST type*;size*;perm\r\n211 End\r\n", false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the server text names the row that
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(mlstFactsSent(c.features, kMlstFacts), c.sent) << c.server;
}

} // namespace
