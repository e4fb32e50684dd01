// The fuzz targets' own assertion: a broken promise of the code under test ends the run as a
// crash, with the input saved, in every build type.
#pragma once

#include <cstdlib>

namespace SkifflineFuzz {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace SkifflineFuzz
