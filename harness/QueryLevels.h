// The 68 info levels that the HTTP Sample page offers: each level's name in the public
// constants (SKL_HTTP_QUERY_...) and a sentence on what it retrieves, at the level's position.
#pragma once

#include <array>

namespace QueryLevels {

struct Level {
    const char* name;
    const char* description;
};

// Position n holds the level whose value is n (0 to 67); SKL_HTTP_QUERY_CUSTOM is not offered.
extern const std::array<Level, 68> kLevels;

} // namespace QueryLevels
