/*
 * Turns the keys recorded for a server into a series of one-line known_hosts files, so that
 * successive log-ins can ask for different host key types. The constructor reduces the keys to one
 * per type in order of preference and writes the first to a memory file; next() moves on and
 * rewrites that same file in place. The path names an open descriptor of this process, so the
 * object must outlive libcurl's use of it. disagreement() describes the whole set of types, not
 * just the current one.
 */
#include "SshHostKeyOffer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

namespace Skiffline::inet::ssh {

namespace {

// The types libcurl can ask libssh2 for, strongest first.
constexpr std::string_view kTypes[] = {
    "ssh-ed25519",         "ecdsa-sha2-nistp521", "ecdsa-sha2-nistp384",
    "ecdsa-sha2-nistp256", "ssh-rsa",             "ssh-dss",
};

// A type outside the list ranks 6, the size of kTypes, so it sorts last and the constructor can
// drop it.
std::size_t rank(const std::string& type)
{
    return static_cast<std::size_t>(std::find(std::begin(kTypes), std::end(kTypes), type) -
                                    std::begin(kTypes));
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

HostKeyOffer::HostKeyOffer(std::vector<HostKey> known, std::string_view host, std::uint16_t port)
    : m_host(host), m_port(port)
{
    // One key of each type libcurl can ask for; the file's first of a type stands for it.
    std::stable_sort(known.begin(), known.end(), [](const HostKey& a, const HostKey& b) {
        return rank(a.type) < rank(b.type);
    });
    // Sorting has put equal types side by side, so comparing with the last key kept is enough to
    // drop the repeats.
    for (auto& key : known)
        if (rank(key.type) < std::size(kTypes) &&
            (m_keys.empty() || m_keys.back().type != key.type))
            m_keys.push_back(std::move(key));
    m_fd = ::memfd_create("skiffline-known-hosts", MFD_CLOEXEC);
    if (m_fd >= 0)
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    write();
}

HostKeyOffer::~HostKeyOffer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool HostKeyOffer::next()
{
    // Adding to the index instead of subtracting from the size keeps this right without keys: 1 >=
    // 0 gives false. Three keys give true twice, then false.
    if (m_current + 1 >= m_keys.size())
        return false;
    ++m_current;
    write();
    return true;
}

void HostKeyOffer::write()
{
    if (m_fd < 0)
        return;
    const std::string line =
        m_current < m_keys.size() ? knownHostsLine(m_host, m_port, m_keys[m_current]) : "";
    // libcurl opens the file afresh by its name at each connection.
    if (::ftruncate(m_fd, 0) != 0 ||
        ::pwrite(m_fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
        ::close(m_fd);
        // From here on write() returns at once, and the empty path is what tells the caller that
        // there is no file.
        m_fd = -1;
        m_path.clear();
    }
}

std::vector<std::string> HostKeyOffer::offeredTypes(const std::string& keyType)
{
    if (keyType == "ssh-rsa" && hasRsaSha2())
        return {"rsa-sha2-256", "rsa-sha2-512", "ssh-rsa"}; // libcurl's order
    return {keyType};
}

bool HostKeyOffer::hasRsaSha2()
{
    const auto* info = curl_version_info(CURLVERSION_NOW);
    unsigned major = 0;
    unsigned minor = 0;
    // Both numbers must parse, so an unexpected version text counts as no SHA-2. "libssh2/1.10.0"
    // reads as 1 and 10 and gives false; 1.11 and 2.0 give true.
    return info && info->libssh_version &&
           std::sscanf(info->libssh_version, "libssh2/%u.%u", &major, &minor) == 2 &&
           (major > 1 || (major == 1 && minor >= 11));
}

std::string HostKeyOffer::disagreement(const std::string& server,
                                       const std::string& knownHostsFile,
                                       std::string_view libsshMessage) const
{
    // libssh2 does not say which of the algorithms found no match: the host key's is the one
    // the user can do something about.
    std::string text = "No SSH key exchange could be agreed with " + server + " (" +
                       std::string(libsshMessage) + "). ";
    bool rsa = false;
    if (m_keys.empty()) {
        text += knownHostsFile + " records no key for it, so every host key type this client "
                "knows was offered.";
    } else {
        std::vector<std::string> offered;
        std::vector<std::string> known;
        for (const auto& key : m_keys) {
            const auto types = offeredTypes(key.type);
            offered.insert(offered.end(), types.begin(), types.end());
            known.push_back(key.type);
            rsa = rsa || key.type == "ssh-rsa";
        }
        text += "Host key types offered: " + joined(offered) +
                "; the types of the keys recorded for it in " + knownHostsFile + ": " +
                joined(known) + ".";
    }
    // Without recorded keys RSA was among the types offered, so the hint applies then too.
    if ((rsa || m_keys.empty()) && !hasRsaSha2())
        text += " This client's libssh2 signs RSA host keys with SHA-1 only (ssh-rsa), which "
                "OpenSSH 8.8 and later refuse unless told otherwise: a server whose only host "
                "key is an RSA key cannot be reached with it (libssh2 1.11 adds rsa-sha2-256 "
                "and rsa-sha2-512).";
    return text;
}

} // namespace Skiffline::inet::ssh
