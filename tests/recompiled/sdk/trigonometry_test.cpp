// Sine, cosine, square root and the vector normaliser at their limits, with staged tables.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "sdk_tables.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

// Each test calls the game routines through one register context with its stack at kTestStackTop,
// after the constructor has put the tables they read into RDRAM. Results are compared as bit
// patterns where the sign of a zero or exact identity matters, within a tolerance where the
// routine approximates, and with isnan where a NaN is expected. RDRAM keeps its contents after a
// call, so words a routine spilled at the stack top can be read back.
class TrigonometryTest : public RdramTest {
protected:
    TrigonometryTest() { test::stage_trigonometry_tables(rdram); }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    float sine(float x) { return recomp::call<float>(rdram, &ctx, func_8008C4E0, x); }
    float cosine(float x) { return recomp::call<float>(rdram, &ctx, func_8008C6A0, x); }
    float root(float x) { return recomp::call<float>(rdram, &ctx, func_8008C810, x); }
};

// A plain float comparison takes 0.0 and -0.0 as equal; their bit patterns differ.
std::uint32_t bits(float f) { return recomp::float_bits(f); }

TEST_F(TrigonometryTest, TinySinesAreTheArgumentItself) {
    for (const float x : {0.0f, -0.0f, 1e-40f, -1e-40f, 0.000243f, -0.000243f}) {
        EXPECT_EQ(bits(sine(x)), bits(x)) << x;
    }
    // The slot holds the last x of the loop, so a value added at the end of the list changes this
    // expectation.
    EXPECT_EQ(bits(recomp::load_f32(rdram, kTestStackTop)), bits(-0.000243f));  // x kept in the home slot
}

TEST_F(TrigonometryTest, SineAndCosineFollowThePolynomialAcrossTheReduction) {
    // 1.4999999f is the float just below 1.5f, so the pair takes in both sides of that point.
    for (const float x : {0.001f, 0.5f, 1.4999999f, 1.5f, 2.0f, 3.0f, -4.0f, 10.0f, 100.0f, 1000.5f}) {
        EXPECT_NEAR(sine(x), std::sin(static_cast<double>(x)), 2e-5) << x;
        EXPECT_NEAR(cosine(x), std::cos(static_cast<double>(x)), 2e-5) << x;
    }
}

TEST_F(TrigonometryTest, AnOddMultipleOfPiFlipsTheSign) {
    const float pi = 3.14159274f;  // just above pi: the sine is a tiny negative number
    // The constant exceeds pi by about 8.7e-8, so its sine is about -8.7e-8, inside both bounds.
    EXPECT_LT(sine(pi), 0.0f);
    EXPECT_GT(sine(pi), -1e-6f);
    EXPECT_LT(cosine(pi), -0.99999f);
}

TEST_F(TrigonometryTest, CosineIsEvenBitForBit) {
    // The literal 268435455.0f rounds to 2^28, so the last case is exactly 2^27.
    for (const float x : {0.0f, 1e-30f, 0.7f, 1.5f, 3.14159274f, 123.25f, 268435455.0f / 2.0f}) {
        EXPECT_EQ(bits(cosine(x)), bits(cosine(-x))) << x;
    }
}

TEST_F(TrigonometryTest, LargeInfiniteAndNanArgumentsGiveTheTableWords) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const float x : {268435456.0f, -268435456.0f, 1e30f, inf, -inf}) {
        EXPECT_EQ(sine(x), test::kSineTooLargeValue) << x;
        EXPECT_EQ(cosine(x), test::kCosineTooLargeValue) << x;
    }
    // EXPECT_EQ fails on a real NaN, which equals nothing, so kTableNan has to be an ordinary
    // number.
    EXPECT_EQ(sine(nan), test::kTableNan);
    EXPECT_EQ(cosine(-nan), test::kTableNan);
    EXPECT_NE(sine(268435440.0f), test::kSineTooLargeValue);  // the last float below 2^28 is reduced
}

TEST_F(TrigonometryTest, SquareRootAtItsLimits) {
    EXPECT_EQ(root(4.0f), 2.0f);
    EXPECT_EQ(root(2.0f), std::sqrt(2.0f));
    EXPECT_EQ(bits(root(-0.0f)), bits(-0.0f));
    EXPECT_EQ(root(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(root(-1.0f)));
}

TEST_F(TrigonometryTest, NormaliseScalesInPlaceAndSpillsItsArguments) {
    const std::uint32_t v = 0x80100000;
    recomp::store_f32(rdram, v, 3.0f);
    recomp::store_f32(rdram, v + 4, 4.0f);
    recomp::store_f32(rdram, v + 8, 0.0f);
    recomp::call<void>(rdram, &ctx, func_8009D850, v, v + 4, v + 8);
    // The reciprocal is taken first and then multiplied, since 3.0f / 5.0f may in general round
    // differently from 3.0f * k.
    const float k = 1.0f / 5.0f;
    EXPECT_EQ(recomp::load_f32(rdram, v), 3.0f * k);
    EXPECT_EQ(recomp::load_f32(rdram, v + 4), 4.0f * k);
    EXPECT_EQ(recomp::load_f32(rdram, v + 8), 0.0f);
    EXPECT_EQ(recomp::load_u32(rdram, kTestStackTop + 8), v + 8);

    // A zero vector has length 0, its reciprocal is infinite, and 0 times infinity is NaN in all
    // three components.
    for (std::uint32_t i = 0; i < 3; i++) {
        recomp::store_f32(rdram, v + 4 * i, 0.0f);
    }
    recomp::call<void>(rdram, &ctx, func_8009D850, v, v + 4, v + 8);
    for (std::uint32_t i = 0; i < 3; i++) {
        EXPECT_TRUE(std::isnan(recomp::load_f32(rdram, v + 4 * i))) << i;
    }
}

}  // namespace
