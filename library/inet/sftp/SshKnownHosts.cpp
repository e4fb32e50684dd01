/*
 * Reads and extends a known_hosts file and decides from it what a server's host key is worth. A
 * lookup turns host and port into the name the file uses, walks the file line by line, parses each
 * line and hands those that name the server to a visitor; knownKeys() and checkHostKey() differ
 * only in what their visitors gather. Keys are compared as whole binary blobs, never by type or
 * fingerprint. No state is kept between calls: the file is read again each time, so a line added
 * by addHostKey() counts from the next lookup on.
 */
#include "SshKnownHosts.h"

#include "../AsciiText.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Skiffline::inet::ssh {

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A longer line is no key any server sends (an RSA key of 16,384 bits is about 2,800 characters).
constexpr std::size_t kMaxLineLength = 64 * 1024;

// Three bytes become four characters, and a short last group is filled up with "=". The single
// byte "M" (77) gives the values 19 and 16, so "TQ==".
std::string base64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kBase64Alphabet[group & 63] : '=';
    }
    return out;
}

// Standard base64 with optional padding; nothing for any other text.
std::optional<std::string> unbase64(std::string_view text)
{
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // One character left over carries 6 bits, too few for a byte, so no encoder produces such a
    // length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const auto value = kBase64Alphabet.find(c);
        if (value == std::string_view::npos)
            return std::nullopt;
        // Old bits shifted out at the top do no harm: only the lowest 8 + bits positions are read
        // below. For "TQ", 19 and 16 make 1232 with 12 bits, and 1232 >> 4 is 77, "M"; the 4 bits
        // left over are dropped.
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

// OpenSSH's wildcard match: "*" any run of characters, "?" any one character.
bool wildcardMatch(std::string_view text, std::string_view pattern)
{
    // Only the latest "*" is remembered, with the place in the text where its run ends. On a
    // mismatch that run grows by one character and the rest of the pattern is tried again. For
    // "a.b.c" against "*.c", ".c" fails at the first dot, the run grows to "a.b", and then it
    // fits.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may only be stars, which match nothing
    // at all.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Whether a comma-separated pattern list names name: some pattern matches and no "!" one does.
bool patternsMatch(std::string_view name, std::string_view patterns)
{
    // For "*.lan,!nas.lan" the name "nas.lan" matches the first pattern, but the second one then
    // ends the search with false. A list of "!" patterns alone therefore never matches. Patterns
    // are lowered here; the name must already be in lower case, as knownHostsName() makes it.
    bool matched = false;
    while (!patterns.empty()) {
        const auto comma = std::min(patterns.find(','), patterns.size());
        std::string pattern = ascii::lower(patterns.substr(0, comma));
        patterns.remove_prefix(std::min(comma + 1, patterns.size()));
        const bool negated = !pattern.empty() && pattern.front() == '!';
        if (negated)
            pattern.erase(0, 1);
        if (!pattern.empty() && wildcardMatch(name, pattern)) {
            if (negated)
                return false;
            matched = true;
        }
    }
    return matched;
}

// Whether a hashed name "|1|salt|hash" is name's.
bool hashedMatch(std::string_view name, std::string_view field)
{
    // The caller must have seen the "|1|" prefix, as namesHost() does; a shorter field would make
    // this removal undefined.
    field.remove_prefix(3); // "|1|"
    const auto bar = field.find('|');
    if (bar == std::string_view::npos)
        return false;
    const auto salt = unbase64(field.substr(0, bar));
    const auto hash = unbase64(field.substr(bar + 1));
    // HMAC-SHA1 gives 20 bytes. Checking the size here, and the digest's length below, keeps the
    // comparison within both buffers.
    if (!salt || !hash || hash->size() != 20)
        return false;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), salt->data(), static_cast<int>(salt->size()),
              reinterpret_cast<const unsigned char*>(name.data()), name.size(), digest.data(),
              &length) ||
        length != hash->size())
        return false;
    return CRYPTO_memcmp(digest.data(), hash->data(), length) == 0;
}

// Splits off the next run of characters that are neither spaces nor tabs.
std::string_view nextField(std::string_view& rest)
{
    // The field returned is a view into the caller's text, and rest is left at the separator after
    // it. An empty field means that the text has ended.
    const auto start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const auto end = std::min(rest.find_first_of(" \t"), rest.size());
    const auto field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

enum class Marker { None, Revoked, Other };

// hosts points into the text that was parsed, so a Line must not outlive that text; blob is a
// decoded copy of its own.
struct Line {
    Marker marker = Marker::None;
    std::string_view hosts;
    std::string blob;
};

// One line of the file; nothing for a comment, an empty line and one that cannot be read.
std::optional<Line> parseLine(std::string_view text)
{
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    Line line;
    auto field = nextField(text);
    if (field.empty() || field.front() == '#')
        return std::nullopt;
    if (field.front() == '@') {
        // Any other marker, such as "@cert-authority", is kept apart, so that its key is not taken
        // for a host key of the server.
        line.marker = field == "@revoked" ? Marker::Revoked : Marker::Other;
        field = nextField(text);
    }
    line.hosts = field;
    const auto type = nextField(text);
    // A missing key decodes to an empty blob, which hostKeyFromBlob() rejects below. Whatever
    // follows the key, usually a comment, is not read.
    const auto blob = unbase64(nextField(text));
    if (line.hosts.empty() || type.empty() || !blob)
        return std::nullopt;
    // The type written before the key is the one its blob names, or the line is damaged.
    const auto key = hostKeyFromBlob(*blob);
    if (!key || key->type != type)
        return std::nullopt;
    line.blob = std::move(*blob);
    return line;
}

bool namesHost(std::string_view hosts, std::string_view name)
{
    // A hashed field holds a single name and is passed whole; splitting it at commas is only for
    // plain patterns.
    return hosts.substr(0, 3) == "|1|" ? hashedMatch(name, hosts) : patternsMatch(name, hosts);
}

bool writeAll(int fd, std::string_view bytes)
{
    // A write may take only part of the bytes, so the loop goes on with the rest. One interrupted
    // by a signal is repeated; a result of 0 counts as failure, or the loop might never end.
    while (!bytes.empty()) {
        const auto n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

std::optional<HostKey> hostKeyFromBlob(std::string_view blob)
{
    // The blob begins with the type as an SSH string: a 32-bit big-endian length, the name.
    if (blob.size() < 4)
        return std::nullopt;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length = (length << 8) | static_cast<unsigned char>(blob[static_cast<std::size_t>(i)]);
    // For an Ed25519 key the first four bytes are 0, 0, 0, 11 and "ssh-ed25519" follows.
    // Subtracting 4 from the size, which is known to be at least 4, avoids a sum that could
    // overflow.
    if (length == 0 || length > 64 || blob.size() - 4 < length)
        return std::nullopt;
    const auto type = blob.substr(4, length);
    // The type is written into a line of the file and into messages, so spaces, line ends and
    // other control characters must not get through.
    for (const char c : type)
        if (c <= 0x20 || c >= 0x7F)
            return std::nullopt;
    return HostKey{std::string(type), std::string(blob)};
}

std::string fingerprint(const HostKey& key)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(key.blob.data(), key.blob.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string text =
        base64(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
    // OpenSSH shows fingerprints without padding: the 32 bytes make 44 characters, of which the
    // last is "=", so 43 remain.
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return "SHA256:" + text;
}

std::string knownHostsName(std::string_view host, std::uint16_t port)
{
    const std::string name = ascii::lower(host);
    // Lookups and new lines both take the name from here, so they agree: "NAS" gives "nas" on port
    // 22 and "[nas]:2222" on port 2222. Hashed lines are matched against this form too, brackets
    // and port included.
    return port == 22 ? name : "[" + name + "]:" + std::to_string(port);
}

std::string localUserName()
{
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name)
        return found->pw_name;
    const char* variable = std::getenv("USER");
    return variable ? variable : "";
}

std::string userSshFolder()
{
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && *variable) {
        home = variable;
    } else {
        std::vector<char> buffer(16 * 1024);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = found->pw_dir;
    }
    // "/home/u/" becomes "/home/u/.ssh". A lone "/" survives the loop and is replaced by nothing
    // below, which gives "/.ssh" and not "//.ssh".
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? std::string() : home) + "/.ssh";
}

std::string knownHostsFile()
{
    if (const char* variable = std::getenv("SKIFFLINE_KNOWN_HOSTS"); variable && *variable)
        return variable;
    return userSshFolder() + "/known_hosts";
}

namespace {

// Calls visit(line) for each line of the file at path that can be read and names the server.
template <class Visit>
void forEachLineNaming(const std::string& path, std::string_view host, std::uint16_t port,
                       Visit visit)
{
    // A file that is missing or cannot be opened yields no lines, so the server then looks unknown
    // and not like an error.
    const std::string name = knownHostsName(host, port);
    std::ifstream in(path, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        if (text.size() > kMaxLineLength)
            continue;
        // The line's hosts view refers to text, which the next round overwrites: a visitor must
        // copy what it wants to keep.
        if (const auto line = parseLine(text); line && namesHost(line->hosts, name))
            visit(*line);
    }
}

} // namespace

std::vector<HostKey> knownKeys(const std::string& path, std::string_view host,
                               std::uint16_t port)
{
    std::vector<HostKey> keys;
    forEachLineNaming(path, host, port, [&](const Line& line) {
        if (line.marker != Marker::None)
            return;
        // The same key may stand on several lines, for example under a name and under a pattern.
        // The first is kept, and the order of the file with it, which HostKeyOffer relies on to
        // choose among keys of one type.
        const bool seen = std::any_of(keys.begin(), keys.end(),
                                      [&](const HostKey& key) { return key.blob == line.blob; });
        if (!seen)
            if (auto key = hostKeyFromBlob(line.blob))
                keys.push_back(std::move(*key));
    });
    return keys;
}

HostKeyStatus checkHostKey(const std::string& path, std::string_view host, std::uint16_t port,
                           const HostKey& key)
{
    bool named = false;
    bool known = false;
    bool revoked = false;
    forEachLineNaming(path, host, port, [&](const Line& line) {
        if (line.marker == Marker::Revoked) {
            // Only the revoked key itself is affected. A line revoking another key does not set
            // named, so by itself it leaves the server unknown, not changed.
            revoked = revoked || line.blob == key.blob;
        } else if (line.marker == Marker::None) {
            named = true;
            known = known || line.blob == key.blob;
        }
    });
    // Revocation is tested first because the same key may also stand on an ordinary line, and it
    // must win wherever in the file it is. That is why the whole file is read before deciding.
    if (revoked)
        return HostKeyStatus::Revoked;
    if (known)
        return HostKeyStatus::Known;
    return named ? HostKeyStatus::Changed : HostKeyStatus::Unknown;
}

std::string knownHostsLine(std::string_view host, std::uint16_t port, const HostKey& key)
{
    // The form parseLine() reads back: name, type, key. HostKeyOffer writes the same line into its
    // memory file.
    return knownHostsName(host, port) + " " + key.type + " " + base64(key.blob) + "\n";
}

bool addHostKey(const std::string& path, std::string_view host, std::uint16_t port,
                const HostKey& key)
{
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        // Only the folder itself is made (~/.ssh): a missing home stays missing.
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // O_APPEND puts the line at the end even when another program has added to the file meanwhile,
    // and reading is needed for the check of the last byte. The mode applies only to a file
    // created here.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::string line = knownHostsLine(host, port, key);
    // A last line without its line end would run into the new one.
    struct stat status {};
    // Starting from a line end means that an empty file, or one whose last byte cannot be read,
    // gets no extra one.
    char last = '\n';
    if (::fstat(fd, &status) == 0 && status.st_size > 0 &&
        ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n')
        line.insert(line.begin(), '\n');
    const bool written = writeAll(fd, line);
    // close() stands first so that it runs even after a failed write; its own result counts
    // because some file systems report a write error only then.
    return ::close(fd) == 0 && written;
}

std::string hostKeyRefusal(HostKeyStatus status, const std::string& server,
                           const std::string& shown, const std::string& path)
{
    switch (status) {
    case HostKeyStatus::Revoked:
        return "The host key of " + server + " (" + shown + ") is revoked in " + path +
               ": the connection was refused.";
    case HostKeyStatus::Changed:
        return "WARNING: the host key of " + server + " has changed. It sent " + shown +
               ", which is not the key recorded for it in " + path +
               ". Someone could be listening in; nothing was sent and the connection was "
               "refused. If the server's key was changed, remove its old line from that file.";
    case HostKeyStatus::Known:
    // These two are no refusal by themselves, so the text stays empty; an unknown key is for the
    // caller to put to the user.
    case HostKeyStatus::Unknown:
        break;
    }
    return {};
}

} // namespace Skiffline::inet::ssh
