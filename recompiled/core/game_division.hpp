#pragma once

#include <cstdint>

#include "recomp/entry_points.hpp"

namespace game {

// The MIPS compiler's signed division: a zero divisor and the one overflowing quotient end in the
// break trap (reported at the dividing function's vram); otherwise truncates toward zero.
inline std::int32_t divide_s32(std::int32_t dividend, std::int32_t divisor, std::uint32_t function_vram) {
    if (divisor == 0 || (divisor == -1 && dividend == INT32_MIN)) {
        do_break(function_vram);
    }
    return dividend / divisor;
}

// The unsigned remainder, with the same trap on a zero divisor.
inline std::uint32_t remainder_u32(std::uint32_t dividend, std::uint32_t divisor, std::uint32_t function_vram) {
    if (divisor == 0) {
        do_break(function_vram);
    }
    return dividend % divisor;
}

}  // namespace game
