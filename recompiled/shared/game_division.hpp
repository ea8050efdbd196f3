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

// The console's own results where a divisor comes from game data and must not trap: a zero
// divisor gives the quotient -1 (1 for a negative dividend) and leaves the dividend as the
// remainder, as the MIPS divide unit does; the overflowing quotient gives INT32_MIN, remainder 0.
inline std::int32_t console_quotient_s32(std::int32_t dividend, std::int32_t divisor) {
    if (divisor == 0) {
        return dividend < 0 ? 1 : -1;
    }
    if (divisor == -1 && dividend == INT32_MIN) {
        return INT32_MIN;
    }
    return dividend / divisor;
}
inline std::int32_t console_remainder_s32(std::int32_t dividend, std::int32_t divisor) {
    if (divisor == 0) {
        return dividend;
    }
    if (divisor == -1) {
        return 0;
    }
    return dividend % divisor;
}
inline std::uint32_t console_remainder_u32(std::uint32_t dividend, std::uint32_t divisor) {
    return divisor == 0 ? dividend : dividend % divisor;
}

}  // namespace game
