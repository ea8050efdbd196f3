#pragma once

#include <cstdint>

namespace Opal {

// Whether the half-open ranges [a, b) and [c, d) share an address (RDRAM bytes, TMEM words).
inline bool rangesOverlap(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) { return a < d && c < b; }

}  // namespace Opal
