// What the tests of the secure servers share: their state values and the trust of their test
// authority.
#pragma once

#include "../support/ScopedEnv.h"
#include "../support/TestEnv.h"

#include <string>

namespace SkifflineTest {

inline constexpr const char* kSecureEnv = "SKIFFLINE_SECURE_ENV";

// One value of the secure servers' state (see tests/servers/secure/README.md).
inline std::string secure(const std::string& name)
{
    return envValue(kSecureEnv, name);
}

// The client trusts the fixture's test authority only (that of the fixture whose state
// directory the environment variable env names).
class TrustTestAuthority {
public:
    explicit TrustTestAuthority(const char* env = kSecureEnv)
        : m_file("SSL_CERT_FILE", envDirectory(env) + "/ca.pem"), m_dir("SSL_CERT_DIR", {})
    {
    }

private:
    ScopedEnv m_file;
    ScopedEnv m_dir;
};

} // namespace SkifflineTest
