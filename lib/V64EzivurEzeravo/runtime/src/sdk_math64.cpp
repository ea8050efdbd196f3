// The host replacements of the SDK's 64-bit arithmetic helpers. A 64-bit argument arrives in a
// register pair with the high word first (a0:a1, a2:a3), a 64-bit result leaves in v0:v1, each word
// sign-extended into its register. Any thread running compiled code; no lock.

#include <cstdint>
#include <limits>

#include "recomp/entry_points.hpp"
#include "recomp/game_code.hpp"
#include "recomp/register_context.hpp"
#include "recomp/replacements.hpp"

namespace {

std::uint64_t first_pair(const RegisterContext* ctx) { return recomp::arg_pair(ctx, reg::a0); }
std::uint64_t second_pair(const RegisterContext* ctx) { return recomp::arg_pair(ctx, reg::a2); }

}  // namespace

// f0 = the unsigned value as a double, rounded to nearest.
void __ull_to_d_recomp(std::uint8_t*, RegisterContext* ctx) {
    recomp::set_return_f64(ctx, static_cast<double>(first_pair(ctx)));
}

// Low half of f0 = the unsigned value as a float, rounded once (not through a double).
void __ull_to_f_recomp(std::uint8_t*, RegisterContext* ctx) {
    recomp::set_return_f32(ctx, static_cast<float>(first_pair(ctx)));
}

// A zero divisor, which callers must never pass, ends the process as the console's division trap
// would.
void __ull_rem_recomp(std::uint8_t*, RegisterContext* ctx) {
    std::uint64_t divisor = second_pair(ctx);
    if (divisor == 0) {
        do_break(recomp::address_of::__ull_rem_recomp);
    }
    recomp::set_return64(ctx, first_pair(ctx) % divisor);
}

void __ull_div_recomp(std::uint8_t*, RegisterContext* ctx) {
    std::uint64_t divisor = second_pair(ctx);
    if (divisor == 0) {
        do_break(recomp::address_of::__ull_div_recomp);
    }
    recomp::set_return64(ctx, first_pair(ctx) / divisor);
}

// Quotient truncated toward zero. A zero divisor, or the one quotient that does not fit (the
// smallest value divided by -1), ends the process like the console's division trap.
void __ll_div_recomp(std::uint8_t*, RegisterContext* ctx) {
    auto dividend = static_cast<std::int64_t>(first_pair(ctx));
    auto divisor = static_cast<std::int64_t>(second_pair(ctx));
    if (divisor == 0 || (divisor == -1 && dividend == std::numeric_limits<std::int64_t>::min())) {
        do_break(recomp::address_of::__ll_div_recomp);
    }
    recomp::set_return64(ctx, static_cast<std::uint64_t>(dividend / divisor));
}

// The product modulo 2^64 (the same bits for signed and unsigned operands).
void __ll_mul_recomp(std::uint8_t*, RegisterContext* ctx) {
    recomp::set_return64(ctx, first_pair(ctx) * second_pair(ctx));
}

// a0:a1 shifted left by a3 modulo 64.
void __ll_lshift_recomp(std::uint8_t*, RegisterContext* ctx) {
    recomp::set_return64(ctx, first_pair(ctx) << (recomp::arg_u32(ctx, reg::a3) & 63u));
}
