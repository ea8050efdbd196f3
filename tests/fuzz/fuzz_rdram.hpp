#pragma once

#include <cstdlib>

#include "support/process_rdram.hpp"

// What the fuzz targets over game code share: the process's one emulated RDRAM
// (`test::process_rdram`) and a check that ends the run when it fails.
namespace fuzz {

inline void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzz
