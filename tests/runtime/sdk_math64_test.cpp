/*
 * Checks the recompiled 64-bit integer helpers by calling them directly on a register context.
 * Arguments are split into high and low words across a0:a1 and a2:a3, and the result is read back
 * from v0:v1, or from f0 for the conversions to floating point. The helpers are called with a null
 * memory pointer, so the register context carries all the inputs and outputs of a test. A table of
 * cases covers division, remainder, multiplication and shifts, while separate tests cover the
 * shift count register, rounding, and divisions that must end the process.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recomp/register_context.hpp"
#include "recompiled/game_functions.hpp"

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMin64 = 0x80000000'00000000ull;

// A context with the two 64-bit arguments in a0:a1 and a2:a3, each word sign-extended as the
// compiled code leaves 32-bit values.
RegisterContext with_pairs(std::uint64_t first, std::uint64_t second) {
    // The high word goes in the lower-numbered register. For 0x80000000'00000000 as the first
    // value, a0 becomes 0xFFFFFFFF80000000 and a1 becomes 0.
    RegisterContext ctx;
    ctx.r[reg::a0] = recomp::sign_extend(static_cast<std::uint32_t>(first >> 32));
    ctx.r[reg::a1] = recomp::sign_extend(static_cast<std::uint32_t>(first));
    ctx.r[reg::a2] = recomp::sign_extend(static_cast<std::uint32_t>(second >> 32));
    ctx.r[reg::a3] = recomp::sign_extend(static_cast<std::uint32_t>(second));
    return ctx;
}

std::uint64_t result_pair(const RegisterContext& ctx) { return recomp::arg_pair(&ctx, reg::v0); }

struct PairCase {
    RecompiledFunction* fn;
    const char* name;
    std::uint64_t first, second, result;
};

class Math64Test : public ::testing::TestWithParam<PairCase> {};

TEST_P(Math64Test, GivesTheResultInV0V1WithEachWordSignExtended) {
    const PairCase& c = GetParam();
    RegisterContext ctx = with_pairs(c.first, c.second);
    c.fn(nullptr, &ctx);
    EXPECT_EQ(result_pair(ctx), c.result) << std::hex << c.first << " " << c.second;
    // The joined pair is checked above; these two compare the full 64-bit registers, so the upper
    // halves count too. A result of 0x80000000'00000000 needs v0 to be 0xFFFFFFFF80000000, not
    // 0x0000000080000000.
    EXPECT_EQ(ctx.r[reg::v0], recomp::sign_extend(static_cast<std::uint32_t>(c.result >> 32)));
    EXPECT_EQ(ctx.r[reg::v1], recomp::sign_extend(static_cast<std::uint32_t>(c.result)));
}

// The last argument turns each case's name into part of the test name, so names must stay unique
// within this list. Signed inputs and results are written as casts to unsigned because PairCase
// holds unsigned values. In ll_mul_cross_words, (2^32 + 1) squared is 2^64 + 2^33 + 1; the 2^64
// drops out and 0x2'00000001 remains.
INSTANTIATE_TEST_SUITE_P(
    Helpers, Math64Test,
    ::testing::Values(
        // Unsigned division and remainder treat the top bit as a value bit.
        PairCase{__ull_div_recomp, "ull_div_max", kMax, 2, 0x7FFFFFFF'FFFFFFFFull},
        PairCase{__ull_div_recomp, "ull_div_big_divisor", kMax, kMin64, 1},
        PairCase{__ull_div_recomp, "ull_div_small", 1000000000000ull, 7, 142857142857ull},
        PairCase{__ull_rem_recomp, "ull_rem_max", kMax, 10, 5},
        PairCase{__ull_rem_recomp, "ull_rem_big_divisor", kMax, kMin64, 0x7FFFFFFF'FFFFFFFFull},
        // Signed division truncates toward zero.
        PairCase{__ll_div_recomp, "ll_div_neg", static_cast<std::uint64_t>(-7), 2, static_cast<std::uint64_t>(-3)},
        PairCase{__ll_div_recomp, "ll_div_neg_divisor", 7, static_cast<std::uint64_t>(-2),
                 static_cast<std::uint64_t>(-3)},
        PairCase{__ll_div_recomp, "ll_div_min_by_one", kMin64, 1, kMin64},
        PairCase{__ll_div_recomp, "ll_div_min_by_two", kMin64, 2, 0xC0000000'00000000ull},
        // The product keeps its low 64 bits.
        PairCase{__ll_mul_recomp, "ll_mul_wraps", kMax, 2, kMax - 1},
        PairCase{__ll_mul_recomp, "ll_mul_cross_words", 0x1'00000001ull, 0x1'00000001ull, 0x2'00000001ull},
        PairCase{__ll_mul_recomp, "ll_mul_negative", static_cast<std::uint64_t>(-3), 5,
                 static_cast<std::uint64_t>(-15)},
        // The shift count is a3 modulo 64.
        PairCase{__ll_lshift_recomp, "lshift_65", 1, 65, 2},
        PairCase{__ll_lshift_recomp, "lshift_64", 0x1234, 64, 0x1234},
        PairCase{__ll_lshift_recomp, "lshift_63", 1, 63, kMin64},
        PairCase{__ll_lshift_recomp, "lshift_across_words", 0x80000001ull, 4, 0x8'00000010ull}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST(Math64, ShiftCountComesFromA3Only) {
    RegisterContext ctx = with_pairs(3, 0);
    // with_pairs left a2 at zero, which would hide a helper that mixed the high word into the
    // count. With a count of 1 the value 3 must become 6.
    ctx.r[reg::a2] = 0xFFFFFFFF'FFFFFFFFull;  // the high word of the pair is not a shift count
    ctx.r[reg::a3] = 1;
    __ll_lshift_recomp(nullptr, &ctx);
    EXPECT_EQ(result_pair(ctx), 6u);
}

TEST(Math64, ConversionsRoundOnceToNearest) {
    struct Case {
        std::uint64_t value;
        double as_double;
        float as_float;
    };
    const double two64 = std::ldexp(1.0, 64);
    // 2^60 + 2^36 + 1 lies just above halfway between two floats; through a double it would lose the
    // +1 and round down to 2^60.
    const std::uint64_t above_half = (1ull << 60) + (1ull << 36) + 1;
    // Ties go to the even neighbour: 2^53 + 1 is halfway between two doubles and gives 2^53. kMax
    // lies just below 2^64 and rounds up to it in both formats. Near 2^60 floats are 2^37 apart,
    // so the last case must round up by a whole 2^37 as a float, while as a double it only loses
    // the +1.
    for (Case c : {Case{0, 0.0, 0.0f}, Case{kMax, two64, static_cast<float>(two64)},
                   Case{kMin64, std::ldexp(1.0, 63), std::ldexp(1.0f, 63)},
                   Case{(1ull << 53) + 1, std::ldexp(1.0, 53), std::ldexp(1.0f, 53)},
                   Case{above_half, std::ldexp(1.0, 60) + std::ldexp(1.0, 36),
                        std::ldexp(1.0f, 60) + std::ldexp(1.0f, 37)}}) {
        RegisterContext ctx = with_pairs(c.value, 0);
        __ull_to_d_recomp(nullptr, &ctx);
        EXPECT_EQ(ctx.f[0].d, c.as_double) << std::hex << c.value;
        // The context is built afresh so that the float conversion starts from the integer
        // argument, not from what the first call left. The marker must be written after this
        // assignment, which replaces the whole context.
        ctx = with_pairs(c.value, 0);
        ctx.f[0].u32h = 0x5A5A5A5A;
        __ull_to_f_recomp(nullptr, &ctx);
        EXPECT_EQ(ctx.f[0].fl, c.as_float) << std::hex << c.value;
        EXPECT_EQ(ctx.f[0].u32h, 0x5A5A5A5Au);  // only the low half of f0 holds the float
    }
}

TEST(Math64DeathTest, ADivisionTheCallerMustNotMakeEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        RecompiledFunction* fn;
        std::uint64_t first, second;
    };
    // Three cases divide by zero. The fourth is the signed quotient that does not fit: -2^63
    // divided by -1 would be 2^63, one more than the largest signed 64-bit value.
    for (Case c : {Case{__ull_div_recomp, 1, 0}, Case{__ull_rem_recomp, 1, 0}, Case{__ll_div_recomp, 1, 0},
                   Case{__ll_div_recomp, kMin64, kMax}}) {
        // The statement runs in a child process, so the exit with code 1 does not stop the test
        // run and the loop goes on to the next case.
        EXPECT_EXIT(
            {
                RegisterContext ctx = with_pairs(c.first, c.second);
                c.fn(nullptr, &ctx);
            },
            ::testing::ExitedWithCode(1), "");
    }
}

}  // namespace
