// How known_hosts lines name a server and record its key: patterns, hashed names, markers and
// lines that cannot be read; and the host key types offered a server from them.
#include "../support/LocalFiles.h"
#include "inet/sftp/SshHostKeyOffer.h"
#include "inet/sftp/SshKnownHosts.h"

#include <gtest/gtest.h>

using namespace SkifflineTest;
using namespace Skiffline::inet::ssh;

namespace {

// Tests the verdict checkHostKey gives on a server's key from the lines of a known_hosts file, and
// that addHostKey writes lines which it reads back. The keys are built here in SSH wire form, as
// length-prefixed strings, and paired with the text the file holds for them. The first test writes
// one file per table row and always asks about kKey for example.org on port 2222, so only the file
// decides the status. The second lets addHostKey make the file and then checks both its text and
// the verdicts.
std::string sshString(std::string_view text)
{
    // The length is four bytes, highest first, and only the last is filled in, so text must stay
    // below 256 bytes. The 11 characters of "ssh-ed25519" give 0, 0, 0, 11.
    std::string out(4, '\0');
    out[3] = static_cast<char>(text.size());
    return out + std::string(text);
}

// Two ed25519 keys as the wire carries them, and their base64 in known_hosts.
const HostKey kKey{"ssh-ed25519", sshString("ssh-ed25519") + sshString(std::string(32, 'k'))};
// Same type and length as kKey, so a line with this key differs in the key bytes alone and counts
// as Changed, not as another kind of key.
const HostKey kOther{"ssh-ed25519", sshString("ssh-ed25519") + sshString(std::string(32, 'o'))};
constexpr const char* kKeyText =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGtra2tra2tra2tra2tra2tra2tra2tra2tra2tra2tr";
constexpr const char* kOtherText =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIG9vb29vb29vb29vb29vb29vb29vb29vb29vb29vb29v";
// "[example.org]:2222" hashed as ssh-keygen -H does, under the salt of the bytes 1 to 20.
constexpr const char* kHashed = "|1|AQIDBAUGBwgJCgsMDQ4PEBESExQ=|w/dydvw8h8t5kyyF70RcMB78ae8=";

TEST(SshKnownHosts, LinesNameTheServerAndRecordItsKeyAsOpenSshReadsThem)
{
    const std::string key = kKeyText;
    const std::string other = kOtherText;
    // Where lines disagree, a matching key wins over an earlier different one, and a revoked match
    // wins over a later plain one. In the row with replace(4, 1, "B") one character of the salt
    // changes, so the hash no longer fits the name and the other key gives Unknown instead of
    // Changed. The row with substr(12) drops "ssh-ed25519 ", 12 characters, and leaves the base64
    // alone.
    const struct {
        std::string file;
        HostKeyStatus status;
    } cases[] = {
        {"", HostKeyStatus::Unknown},
        {"[example.org]:2222 " + key + " comment\n", HostKeyStatus::Known},
        {"[EXAMPLE.org]:2222 " + key + "\r\n", HostKeyStatus::Known},
        {"example.org " + key + "\n", HostKeyStatus::Unknown}, // port 22 only
        {"[example.org]:2222 " + other + "\n", HostKeyStatus::Changed},
        {std::string(kHashed) + " " + key + "\n", HostKeyStatus::Known},
        {std::string(kHashed) + " " + other + "\n", HostKeyStatus::Changed},
        {std::string(kHashed).replace(4, 1, "B") + " " + other + "\n", HostKeyStatus::Unknown},
        {"[example.org]:2222 " + other + "\n[example.org]:2222 " + key + "\n",
         HostKeyStatus::Known},
        {"a.test,[*.org]:2222 " + key + "\n", HostKeyStatus::Known},
        {"[*.org]:2222,![example.org]:2222 " + other + "\n", HostKeyStatus::Unknown},
        {"# [example.org]:2222 " + other + "\n\n   \t\n", HostKeyStatus::Unknown},
        {"garbage\n[example.org]:2222 not-base64!\n[example.org]:2222 " + other + "\n",
         HostKeyStatus::Changed},
        // The type before the key must be the one the key names.
        {"[example.org]:2222 ssh-rsa " + key.substr(12) + "\n", HostKeyStatus::Unknown},
        {"@cert-authority *.org " + key + "\n", HostKeyStatus::Unknown},
        {"@revoked * " + key + "\n[example.org]:2222 " + key + "\n", HostKeyStatus::Revoked},
        {"@revoked * " + other + "\n[example.org]:2222 " + key + "\n", HostKeyStatus::Known},
    };
    LocalFolder folder;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.file);
        writeFile(folder / "known_hosts", t.file);
        EXPECT_EQ(checkHostKey(folder / "known_hosts", "example.org", 2222, kKey), t.status);
    }
}

TEST(SshKnownHosts, AddedKeysAreReadBackAndNameThePortOnlyWhenNot22)
{
    LocalFolder folder;
    // Nothing here makes the folder "new", so addHostKey has to create it along with the file.
    const std::string path = folder / "new/known_hosts";
    ASSERT_TRUE(addHostKey(path, "Example.org", 2222, kKey));
    ASSERT_TRUE(addHostKey(path, "::1", 22, kOther));
    // The whole text is compared: the second line is appended, the host name is in lower case, and
    // brackets appear for port 2222 but not for 22.
    EXPECT_EQ(readFile(path),
              std::string("[example.org]:2222 ") + kKeyText + "\n::1 " + kOtherText + "\n");
    EXPECT_EQ(checkHostKey(path, "example.org", 2222, kKey), HostKeyStatus::Known);
    EXPECT_EQ(checkHostKey(path, "::1", 22, kOther), HostKeyStatus::Known);
    EXPECT_EQ(checkHostKey(path, "::1", 22, kKey), HostKeyStatus::Changed);
}

// libcurl asks for the type of the first line for the server in the file it reads: the offer's
// file holds one known key at a time, a type each, strongest first whatever the user's order.
TEST(SshKnownHosts, TheOfferHoldsEachTypeKnownForTheServerInTurnStrongestFirst)
{
    const HostKey rsa{"ssh-rsa", sshString("ssh-rsa") + sshString("an RSA key")};
    const HostKey ecdsa{"ecdsa-sha2-nistp256",
                        sshString("ecdsa-sha2-nistp256") + sshString("an ECDSA key")};
    const HostKey revoked{"ssh-ed25519", sshString("ssh-ed25519") + sshString("revoked")};
    const auto line = [](const HostKey& key) { return knownHostsLine("example.org", 2222, key); };
    LocalFolder folder;
    writeFile(folder / "known_hosts",
              line(rsa) + "@revoked " + line(revoked) + knownHostsLine("other.org", 2222, kOther) +
                  line(ecdsa) + line(rsa) + line(kKey) + line(kOther));
    const auto known = knownKeys(folder / "known_hosts", "example.org", 2222);
    ASSERT_EQ(known.size(), 4u); // each once, the revoked and the other server's not
    EXPECT_EQ(known[0].blob, rsa.blob);
    EXPECT_EQ(known[3].blob, kOther.blob);

    HostKeyOffer offer(known, "example.org", 2222);
    ASSERT_FALSE(offer.path().empty());
    for (const auto* key : {&kKey, &ecdsa, &rsa}) {
        SCOPED_TRACE(key->type);
        EXPECT_EQ(readFile(offer.path()), line(*key));
        EXPECT_EQ(offer.next(), key != &rsa);
    }
    std::string rsaTypes;
    for (const auto& type : HostKeyOffer::offeredTypes("ssh-rsa"))
        rsaTypes += ", " + type;
    const auto text = offer.disagreement("[example.org]:2222", "FILE", "KEX failed");
    EXPECT_NE(text.find("types offered: ssh-ed25519, ecdsa-sha2-nistp256" + rsaTypes + ";"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("in FILE: ssh-ed25519, ecdsa-sha2-nistp256, ssh-rsa."), std::string::npos)
        << text;
    EXPECT_EQ(text.find("SHA-1") != std::string::npos, !HostKeyOffer::hasRsaSha2()) << text;

    // A server the file does not know is offered every type libssh2 has: the file is empty.
    HostKeyOffer none({}, "example.org", 2222);
    EXPECT_EQ(readFile(none.path()), "");
    EXPECT_FALSE(none.next());
}

} // namespace
