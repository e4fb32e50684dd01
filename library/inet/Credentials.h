// A user name and password for a server or a proxy.
#pragma once

#include <string>

namespace Skiffline::inet {

struct Credentials {
    std::string userName;
    std::string password;
};

} // namespace Skiffline::inet
