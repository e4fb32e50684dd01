// Values of the test servers' state directories: one plain file per value, for example
// $SKIFFLINE_HTTP_ENV/nginx_port. Framework-neutral: a missing value throws, which fails the
// test that asked with a message naming what is missing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace SkifflineTest {

// The state directory named by an environment variable.
inline std::string envDirectory(const char* variable)
{
    const char* directory = std::getenv(variable);
    if (!directory || !*directory)
        throw std::runtime_error(std::string(variable) +
                                 " is not set: run this test through ctest (fixture servers)");
    return directory;
}

// The trimmed text of the file `name` in the state directory of `variable`.
inline std::string envValue(const char* variable, const std::string& name)
{
    const std::string path = envDirectory(variable) + "/" + name;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("test server value missing: " + path);
    std::ostringstream text;
    text << in.rdbuf();
    std::string value = text.str();
    const auto first = value.find_first_not_of(" \t\r\n");
    const auto last = value.find_last_not_of(" \t\r\n");
    if (first == std::string::npos)
        throw std::runtime_error("test server value empty: " + path);
    return value.substr(first, last - first + 1);
}

// A port from the state directory, e.g. envPort("SKIFFLINE_HTTP_ENV", "script_port").
inline std::uint16_t envPort(const char* variable, const std::string& name)
{
    return static_cast<std::uint16_t>(std::stoul(envValue(variable, name)));
}

} // namespace SkifflineTest
