// What a server's FEAT reply says of its listings.
#pragma once

#include <string_view>

namespace Skiffline::inet {

// The facts of an MLSD listing that the parser reads, as OPTS MLST asks for them.
inline constexpr std::string_view kMlstFacts = "type;size;sizd;modify;create;perm;unix.mode;";

// Whether the MLST line of features (FEAT's reply text, its lines ended by CR LF) shows every
// fact of wanted ("a;b;") that the server knows as sent already (marked "*"), so that no OPTS
// MLST is needed; false without an MLST line. Fact names compare without regard to case.
bool mlstFactsSent(std::string_view features, std::string_view wanted);

} // namespace Skiffline::inet
