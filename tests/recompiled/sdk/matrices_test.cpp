// The matrix routines: the fixed-point conversions both ways, the float builders, the product's
// aliasing, the perspective normalisation and the fixed forms of every builder.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "recomp/entry_points.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/sdk_records.hpp"
#include "sdk_tables.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

// Calls the recompiled matrix routines on matrices in emulated memory and checks the results,
// numbering elements row by row from 0 to 15. The float matrices serve in turn as input, reference
// and output, so the order of calls inside a test matters. The conversions take the float matrix
// first, whichever way they convert. Arguments beyond the fourth go on the emulated stack, and
// tests with such calls open a Frame for them first.
constexpr std::uint32_t kFloatA = 0x80100000, kFloatB = 0x80100100, kFloatC = 0x80100200;
constexpr std::uint32_t kFixedA = 0x80101000, kFixedB = 0x80101100;

class MatrixTest : public RdramTest {
protected:
    MatrixTest() { test::stage_trigonometry_tables(rdram); }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    game::FloatMatrix floats(std::uint32_t at) { return game::FloatMatrix(rdram, at); }
    // Element i is first + i²/4 - 3·(i mod 3); with first = 9, element 4 is 9 + 4 - 3 = 10. The
    // steps are multiples of a quarter, so a first of -1000.5 gives values that 16.16 fixed point
    // holds exactly.
    void fill(std::uint32_t at, float first) {
        for (std::uint32_t i = 0; i < 16; i++) {
            floats(at).set_m(i, first + 0.25f * static_cast<float>(i * i) - 3.0f * static_cast<float>(i % 3));
        }
    }
    // The integer and fraction halves of element n of a fixed matrix.
    std::pair<std::uint16_t, std::uint16_t> halves(std::uint32_t at, std::uint32_t n) {
        const game::FixedMatrix m(rdram, at);
        // A word packs two elements, the even one in its upper half: element 4 is the upper half
        // of word 2, element 7 the lower half of word 3.
        const int shift = n % 2 == 0 ? 16 : 0;
        return {static_cast<std::uint16_t>(m.integer(n / 2) >> shift), static_cast<std::uint16_t>(m.fraction(n / 2) >> shift)};
    }
};

TEST_F(MatrixTest, FloatToFixedTruncatesAndSaturatesToTheLowestValue) {
    struct Case {
        float value;
        std::uint16_t integer, fraction;
    };
    // The result is value · 65536 cut towards zero, as a 32-bit two's complement number: -0.5 is
    // 0xFFFF8000, and -0.9 / 65536 becomes 0, not -1. 40000 · 65536 exceeds the signed range and
    // gives 0x80000000, as NaN does; -32768 reaches the same pattern exactly.
    const Case cases[] = {{1.0f, 0x0001, 0x0000},          {-1.0f, 0xFFFF, 0x0000},  {0.5f, 0x0000, 0x8000},
                          {-0.5f, 0xFFFF, 0x8000},         {-0.9f / 65536.0f, 0, 0}, {40000.0f, 0x8000, 0x0000},
                          {std::numeric_limits<float>::quiet_NaN(), 0x8000, 0}, {-32768.0f, 0x8000, 0x0000}};
    for (const Case& c : cases) {
        for (std::uint32_t n : {4u, 7u}) {  // upper and lower half of a word
            floats(kFloatA).set_m(n, c.value);
            recomp::call<void>(rdram, &ctx, func_80091A40, kFloatA, kFixedA);
            EXPECT_EQ(halves(kFixedA, n), std::make_pair(c.integer, c.fraction)) << c.value << " at " << n;
        }
    }
}

TEST_F(MatrixTest, FixedToFloatRoundTripsAndUsesItsScratchWords) {
    fill(kFloatA, -1000.5f);
    // 1.5 is 0x00018000 in fixed point, the word expected in the scratch slot below. That slot
    // lies under the restored stack pointer, so another call before the check could overwrite it.
    floats(kFloatA).set_m(15, 1.5f);
    recomp::call<void>(rdram, &ctx, func_80091A40, kFloatA, kFixedA);
    recomp::call<void>(rdram, &ctx, func_80091BF8, kFloatB, kFixedA);
    for (std::uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(floats(kFloatB).m(i), floats(kFloatA).m(i)) << i;
    }
    EXPECT_EQ(recomp::load_u32(rdram, kTestStackTop - 0x10 + 0), 0x00018000u);  // element 15, last through sp+0
}

TEST_F(MatrixTest, IdentitiesFloatAndFixed) {
    // Values other than 0 and 1 go in first, so the float builder has to write the off-diagonal
    // zeros too.
    fill(kFloatA, 9.0f);
    recomp::call<void>(rdram, &ctx, func_80091B40, kFloatA);
    recomp::call<void>(rdram, &ctx, func_80091BC8, kFixedA);
    for (std::uint32_t i = 0; i < 16; i++) {
        const bool diagonal = i % 5 == 0;
        EXPECT_EQ(floats(kFloatA).m(i), diagonal ? 1.0f : 0.0f) << i;
        EXPECT_EQ(halves(kFixedA, i), std::make_pair(std::uint16_t{diagonal}, std::uint16_t{0})) << i;
    }
}

TEST_F(MatrixTest, AProductWrittenOverAnOperandEqualsOneWrittenElsewhere) {
    fill(kFloatA, 0.1f);
    fill(kFloatB, -2.7f);
    recomp::call<void>(rdram, &ctx, func_80092360, kFloatA, kFloatB, kFloatC);
    // Row 0 of A times column 0 of B. The comparison is exact, so the sum has to start from zero
    // and add in the order of k.
    float expected00 = 0.0f;
    for (std::uint32_t k = 0; k < 4; k++) {
        expected00 = expected00 + floats(kFloatA).m(k) * floats(kFloatB).m(4 * k);
    }
    EXPECT_EQ(floats(kFloatC).m(0), expected00);
    recomp::call<void>(rdram, &ctx, func_80092360, kFloatA, kFloatB, kFloatB);
    // The square of A goes just past A's own 64 bytes, still below kFloatB.
    recomp::call<void>(rdram, &ctx, func_80092360, kFloatA, kFloatA, kFloatA + 0x40);
    for (std::uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(floats(kFloatB).m(i), floats(kFloatC).m(i)) << i;
    }
    // kFloatC was the reference for B until the loop above, so it can be refilled only now. The
    // same first value makes it equal to A, whose square waits at A + 0x40.
    fill(kFloatC, 0.1f);
    recomp::call<void>(rdram, &ctx, func_80092360, kFloatC, kFloatC, kFloatC);
    for (std::uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(floats(kFloatC).m(i), floats(kFloatA + 0x40).m(i)) << i;
    }
}

TEST_F(MatrixTest, TransformUsesRowThreeAsTranslation) {
    recomp::Frame frame(&ctx, 0x20);
    recomp::call<void>(rdram, &ctx, func_800919A0, kFloatA, 10.0f, 20.0f, 30.0f);
    recomp::call<void>(rdram, &ctx, func_800922C0, kFloatA, 1.0f, 2.0f, 3.0f, kFloatC, kFloatC + 4, kFloatC + 8);
    EXPECT_EQ(floats(kFloatC).m(0), 11.0f);
    EXPECT_EQ(floats(kFloatC).m(1), 22.0f);
    EXPECT_EQ(floats(kFloatC).m(2), 33.0f);
    recomp::call<void>(rdram, &ctx, func_80091CB0, kFloatA, 2.0f, 3.0f, 4.0f);
    recomp::call<void>(rdram, &ctx, func_800922C0, kFloatA, 1.0f, 2.0f, 3.0f, kFloatC, kFloatC + 4, kFloatC + 8);
    EXPECT_EQ(floats(kFloatC).m(2), 12.0f);
}

TEST_F(MatrixTest, RotationNormalisesItsAxisInTheCallersSlot) {
    recomp::Frame frame(&ctx, 0x20);
    recomp::call<void>(rdram, &ctx, func_80091D50, kFloatA, 90.0f, 0.0f, 0.0f, 2.0f);
    // The axis z is the fifth argument, at sp + 0x10, and the routine writes 2 / 2 = 1 back over
    // it.
    EXPECT_EQ(recomp::load_f32(rdram, static_cast<std::uint32_t>(ctx.r[reg::sp]) + 0x10), 1.0f);  // normalised z
    EXPECT_NEAR(floats(kFloatA).m(0), 0.0f, 1e-6);
    EXPECT_NEAR(floats(kFloatA).m(1), 1.0f, 1e-5);  // m01 = z·s
    EXPECT_NEAR(floats(kFloatA).m(4), -1.0f, 1e-5);  // m10 = -z·s
    EXPECT_EQ(floats(kFloatA).m(10), 1.0f);
    EXPECT_EQ(floats(kFloatA).m(15), 1.0f);
    recomp::call<void>(rdram, &ctx, func_80091D50, kFloatA, 30.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(std::isnan(floats(kFloatA).m(0)));
}

TEST_F(MatrixTest, LookAtBuildsTheViewAndLeavesNanForACoincidentTarget) {
    recomp::Frame frame(&ctx, 0x28);
    recomp::call<void>(rdram, &ctx, func_8008CAB0, kFloatA, 0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f);
    // The eye at z = 5 looks at the origin, so the axes stay unrotated and the last row shifts
    // points by -5 in z.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (std::uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(floats(kFloatA).m(i), expected[i]) << i;
    }
    EXPECT_EQ(recomp::load_f32(rdram, static_cast<std::uint32_t>(ctx.r[reg::sp]) + 0x20), 1.0f);  // normalised up y
    recomp::call<void>(rdram, &ctx, func_8008CAB0, kFloatA, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(std::isnan(floats(kFloatA).m(0)));
}

TEST_F(MatrixTest, PerspectiveScalesEveryElementAndNormalises) {
    constexpr std::uint32_t kNorm = 0x80102000;
    recomp::Frame frame(&ctx, 0x20);
    struct Case {
        float near, far;
        std::uint16_t norm;
    };
    // The factor is 131072 / (near + far) cut to an integer: a sum of 3 gives 43690, or 0xAAAA,
    // and 1010 gives 129. A sum of 2 would give 65536, too large for 16 bits, and is held at
    // 0xFFFF; 200100 would give 0 and is raised to 1.
    const Case cases[] = {{1.0f, 1.0f, 0xFFFF}, {1.0f, 2.0f, 0xAAAA}, {100.0f, 200000.0f, 1},
                          {1.0f, std::numeric_limits<float>::quiet_NaN(), 0xFFFF}, {10.0f, 1000.0f, 129}};
    set_fpu_rounding_mode(0);
    for (const Case& c : cases) {
        recomp::store_u16(rdram, kNorm, 0x1234);
        recomp::call<void>(rdram, &ctx, func_8008C820, kFloatA, kNorm, 60.0f, 4.0f / 3.0f, c.near, c.far, 2.0f);
        EXPECT_EQ(recomp::load_u16(rdram, kNorm), c.norm) << c.near << " + " << c.far;
        EXPECT_EQ(get_fpu_rounding_mode(), 0u);
    }
    EXPECT_EQ(floats(kFloatA).m(11), -2.0f);  // m23 = -scale
    EXPECT_EQ(floats(kFloatA).m(15), 0.0f);
    // Half of 60 degrees has the cotangent √3, which the scale doubles. Element 0 is also divided
    // by the aspect ratio 4/3, hence the 0.75.
    EXPECT_NEAR(floats(kFloatA).m(5), 2.0f * std::sqrt(3.0f), 1e-4);
    EXPECT_NEAR(floats(kFloatA).m(0), 2.0f * std::sqrt(3.0f) * 0.75f, 1e-4);
    recomp::store_u16(rdram, kNorm, 0x1234);
    recomp::call<void>(rdram, &ctx, func_8008C820, kFloatA, 0u, 60.0f, 1.0f, 1.0f, 2.0f, 1.0f);
    EXPECT_EQ(recomp::load_u16(rdram, kNorm), 0x1234);
}

// Every fixed builder yields the float builder's matrix converted to fixed point.
TEST_F(MatrixTest, FixedBuildersConvertTheFloatBuilders) {
    recomp::Frame frame(&ctx, 0x28);
    // Converts kFloatA into kFixedB and compares that with kFixedA bit for bit. Each pair of calls
    // therefore has to leave its float result in kFloatA and its fixed result in kFixedA.
    auto expect_same = [&](const char* what) {
        recomp::call<void>(rdram, &ctx, func_80091A40, kFloatA, kFixedB);
        for (std::uint32_t k = 0; k < 8; k++) {
            EXPECT_EQ(game::FixedMatrix(rdram, kFixedA).integer(k), game::FixedMatrix(rdram, kFixedB).integer(k)) << what << k;
            EXPECT_EQ(game::FixedMatrix(rdram, kFixedA).fraction(k), game::FixedMatrix(rdram, kFixedB).fraction(k)) << what << k;
        }
    };
    recomp::call<void>(rdram, &ctx, func_80091CB0, kFloatA, 1.5f, -2.0f, 0.25f);
    recomp::call<void>(rdram, &ctx, func_80091D04, kFixedA, 1.5f, -2.0f, 0.25f);
    expect_same("scale");
    recomp::call<void>(rdram, &ctx, func_800919A0, kFloatA, 100.5f, -7.0f, 3.0f);
    recomp::call<void>(rdram, &ctx, func_800919E8, kFixedA, 100.5f, -7.0f, 3.0f);
    expect_same("translation");
    recomp::call<void>(rdram, &ctx, func_80091D50, kFloatA, 33.0f, 1.0f, 2.0f, 3.0f);
    recomp::call<void>(rdram, &ctx, func_80091EE4, kFixedA, 33.0f, 1.0f, 2.0f, 3.0f);
    expect_same("rotation");
    recomp::call<void>(rdram, &ctx, func_8008CAB0, kFloatA, 1.0f, 2.0f, 3.0f, -4.0f, 0.5f, 9.0f, 0.0f, 1.0f, 0.0f);
    recomp::call<void>(rdram, &ctx, func_8008CD68, kFixedA, 1.0f, 2.0f, 3.0f, -4.0f, 0.5f, 9.0f, 0.0f, 1.0f, 0.0f);
    expect_same("look-at");
    recomp::call<void>(rdram, &ctx, func_8008C820, kFloatA, 0u, 45.0f, 1.5f, 5.0f, 500.0f, 1.0f);
    recomp::call<void>(rdram, &ctx, func_8008CA50, kFixedA, 0u, 45.0f, 1.5f, 5.0f, 500.0f, 1.0f);
    expect_same("perspective");

    // Products and transforms of fixed matrices go through the float forms.
    recomp::call<void>(rdram, &ctx, func_80091BF8, kFloatB, kFixedA);
    recomp::call<void>(rdram, &ctx, func_80092360, kFloatB, kFloatB, kFloatA);
    // This overwrites its own operands, so the float copy in kFloatB has to be taken beforehand.
    // That copy comes from kFixedA, so both products start from the same truncated values.
    recomp::call<void>(rdram, &ctx, func_80091FA0, kFixedA, kFixedA, kFixedA);
    expect_same("product");
    recomp::call<void>(rdram, &ctx, func_80091BF8, kFloatB, kFixedA);
    recomp::call<void>(rdram, &ctx, func_800922C0, kFloatB, 1.0f, 2.0f, 3.0f, kFloatC, kFloatC + 4, kFloatC + 8);
    // The fixed form's results land right behind the float form's, as elements 3 to 5 of kFloatC.
    recomp::call<void>(rdram, &ctx, func_80091F40, kFixedA, 1.0f, 2.0f, 3.0f, kFloatC + 12, kFloatC + 16, kFloatC + 20);
    for (std::uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(floats(kFloatC).m(i), floats(kFloatC).m(i + 3)) << i;
    }
}

}  // namespace
