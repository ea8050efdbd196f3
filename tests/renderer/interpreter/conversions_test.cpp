/*
 * Checks the renderer's number conversions against values worked out by hand: console colours and
 * depths, quarter-pixel rectangles, fixed-point matrices and the splitting, decomposing and
 * blending of transforms. Most cases call a pure function and compare its result, exactly where
 * the arithmetic is exact and within a tolerance elsewhere. The rectangle conversions are also
 * compared with a double-precision reference over many generated inputs. The tests share no state;
 * the fixed-point matrix test alone uses a fixture, which supplies emulated memory.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>
#include <xxhash.h>

#include "opal/color_conversions.hpp"
#include "opal/matrix_math.hpp"
#include "opal/quarter_pixel_rect.hpp"
#include "recomp/rdram.hpp"
#include "support/display_list_builder.hpp"
#include "support/test_rdram.hpp"

namespace test {
namespace {

using namespace Opal;

// A depth word has a 3-bit exponent at the top, 11 mantissa bits and two low bits that do not
// enter the depth. 0x2000 is exponent 1, which starts at 0x20000; 0xE000 is exponent 7, which
// starts at 0x3F800 and counts in single steps, hence the + 5.
TEST(ColorConversions, DepthAndColourDecodersMatchTheConsoleFormats) {
    EXPECT_FLOAT_EQ(decodeDepth18(0xFFFF), 1.0f);
    EXPECT_FLOAT_EQ(decodeDepth18(0), 0.0f);
    EXPECT_FLOAT_EQ(decodeDepth18(0x2000), 0x20000 / 262143.0f);
    EXPECT_FLOAT_EQ(decodeDepth18(0xE000 | (5 << 2)), (0x3F800 + 5) / 262143.0f);
    EXPECT_EQ(unpackRGBA5551(0xFFFF), (Color4{1, 1, 1, 1}));
    EXPECT_EQ(unpackRGBA5551(0xF800), (Color4{1, 0, 0, 0}));
    // Five bits widen to eight by repeating the top ones: blue 1 gives 8 and blue 31 gives 248 + 7
    // = 255, so full intensity still reaches 1.0.
    EXPECT_FLOAT_EQ(unpackRGBA5551(1 << 1)[2], 8 / 255.0f);
    EXPECT_EQ(unpackRGBA32(0x000000FF), (Color4{0, 0, 0, 1}));
}

// 0.5 scales to 127.5 and packs as 0x7F, so an exact half goes down, while 0.6 goes up to 1. A NaN
// channel packs as 0xFF, not 0. Red sits in the top byte and alpha in the lowest.
TEST(ColorConversions, PackRoundsHalfDownAndClamps) {
    const struct {
        Color4 in;
        std::uint32_t out;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0x7F7F7F7F},
        {{1.0f, 0.0f, 0.0f, 1.0f}, 0xFF0000FF},
        {{2.0f, -1.0f, 0.0f, 1.0f}, 0xFF0000FF},
        {{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f}, 0xFF000000},
        {{0.0f, 0.6f / 255.0f, 0.0f, 0.0f}, 0x00010000},
    };
    for (const auto& c : cases) EXPECT_EQ(packRGBA8(c.in), c.out) << std::hex << c.out;
}

// The digest covers the 20 bytes of the words in declaration order. Reordering the fields or
// hashing extra bytes would change the key for the same parameters.
TEST(ColorConversions, ShaderKeyIsTheDigestOfTheFiveWords) {
    RenderParams p{1, 2, 3, 4, 5};
    const std::uint32_t words[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(shaderKeyHash(p), XXH3_64bits(words, sizeof(words)));
}

TEST(QuarterPixelRect, WholePixelAccessorsAndEmptiness) {
    // Left 2 is half a pixel and right 12 is pixel 3. Rounding down gives 3 - 0 = 3, rounding up
    // gives 3 - 1 = 2. Top equals bottom, so the rectangle is empty, yet it is not null, which
    // takes inverted edges.
    const QuarterPixelRect r{2, 0, 12, 0};
    EXPECT_EQ(r.width(false, false), 3);
    EXPECT_EQ(r.width(true, true), 2);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(r.isNull());
    EXPECT_EQ(QuarterPixelRect(-1, 0, 0, 0).left(false), -1);
    EXPECT_TRUE(QuarterPixelRect().isNull());
    EXPECT_EQ(QuarterPixelRect().right(true), std::numeric_limits<std::int32_t>::min() >> 2);
    // A default rectangle has its left edge at the largest int32, so adding 3 to round up needs 64
    // bits; in 32 bits the sum would overflow.
    EXPECT_EQ(QuarterPixelRect().left(true), static_cast<std::int32_t>((std::int64_t{INT32_MAX} + 3) >> 2));
}

TEST(QuarterPixelRect, SetOperations) {
    QuarterPixelRect result;
    // Disjoint inputs give the larger of the near edges and the smaller of the far ones, here 8
    // and 4. The inverted result is what marks it as null.
    QuarterPixelRect(0, 0, 4, 4).intersection({8, 8, 12, 12}, result);
    EXPECT_EQ(result, QuarterPixelRect(8, 8, 4, 4));
    EXPECT_TRUE(result.isNull());
    // An operand that is already null gives the default null rectangle instead of edges mixed from
    // both.
    QuarterPixelRect(0, 0, 4, 4).intersection(QuarterPixelRect(4, 4, 0, 0), result);
    EXPECT_EQ(result, QuarterPixelRect());
    QuarterPixelRect merged;
    merged.merge({0, 0, 8, 8});
    EXPECT_EQ(merged, QuarterPixelRect(0, 0, 8, 8));
    QuarterPixelRect scaled;
    // Edges go outward to whole pixels before scaling: 2 falls to 0 and 5 rises to 8, which
    // doubles to 16. Scaling first would give 10, which rounds up to 12.
    QuarterPixelRect(2, 2, 5, 5).scaled(2.0f, 2.0f, scaled);
    EXPECT_EQ(scaled, QuarterPixelRect(0, 0, 16, 16));
    const QuarterPixelRect inverted{8, 0, 0, 8};
    EXPECT_FALSE(inverted.contains(4, 4));
    // The far corner counts as inside, so contains is inclusive on both ends.
    EXPECT_TRUE(QuarterPixelRect(0, 0, 8, 8).contains(8, 8));
    EXPECT_TRUE(QuarterPixelRect(0, 0, 8, 8).containsRect({1, 1, 8, 8}));
    EXPECT_FALSE(QuarterPixelRect(0, 0, 8, 8).containsRect({1, 1, 9, 8}));
}

// The float forms of the triangle bounds' conversions against the double forms they stand for,
// over edge values and a million random float bit patterns (NaNs, infinities and the range's ends
// among them).
TEST(QuarterPixelRect, FloatConversionsMatchTheDoubleForms) {
    // Multiplying a finite float by 4 is exact in double, which makes the double form a sound
    // reference for the float one.
    const auto check = [](float p) {
        EXPECT_EQ(quarterPixelsOf(p), toQuarterPixels(static_cast<double>(p) * 4.0)) << p;
        EXPECT_EQ(ceilQuarterPixelsOf(p), toQuarterPixels(std::ceil(static_cast<double>(p)) * 4.0)) << p;
    };
    // The larger values sit at limits: from 8388608 (2^23) a float has no fraction bits, and
    // 536870912 (2^29) times 4 is 2^31, one past the largest int32. 536870880 and -536870976 are
    // the neighbouring floats inside and outside that range.
    for (float p : {0.0f, -0.0f, 0.25f, -0.25f, 0.5f, -0.5f, 1.0f, -1.0f, 1.75f, -1.75f, 8388607.5f, -8388607.5f,
                    8388608.0f, -8388608.0f, 536870880.0f, 536870912.0f, -536870912.0f, -536870976.0f,
                    std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                    -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        check(p);
    }
    // A fixed start makes each run test the same sequence, so a failure can be repeated.
    std::uint32_t bits = 1;
    for (int k = 0; k < 1000000; ++k) {
        bits = bits * 1664525u + 1013904223u;
        // Half of them screen-sized: a random fraction of up to 2^11.
        const float p = k % 2 == 0 ? std::bit_cast<float>(bits) : static_cast<float>(static_cast<std::int32_t>(bits)) / 1048576.0f;
        // The plain comparison keeps a million expectations out of the loop; check runs again just
        // to report the first mismatch, and the loop ends there.
        if (quarterPixelsOf(p) != toQuarterPixels(static_cast<double>(p) * 4.0) ||
            ceilQuarterPixelsOf(p) != toQuarterPixels(std::ceil(static_cast<double>(p)) * 4.0)) {
            check(p);
            return;
        }
    }
}

class FixedPointMatrix : public ::testing::Test {
protected:
    TestRdram memory;
};

TEST_F(FixedPointMatrix, ConvertsIntegerAndFractionHalves) {
    Matrix4 m = identity4();
    // A negative value borrows from the integer half: -0.5 is stored as integer -1 (0xFFFF) and
    // fraction 0x8000. 100.25 is 0x0064 and 0x4000. Both fit exactly, so the comparison needs no
    // tolerance.
    m[2][1] = -0.5f;
    m[3][0] = 100.25f;
    stageFixedMatrix(memory.base(), 0x1000, m);
    const float4x4 f = fixedToFloatMatrix(memory.base() + 0x1000);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(f[i][j], m[i][j]) << i << j;
}

// Each edit replaces 16 of the 32 fixed-point bits. Fraction 0x8000 turns 2.0 into 2.5; integer
// 0xFFFF is -1, and with the kept 0.25 gives -0.75. A NaN element counts as 0, so fraction 0x4000
// leaves 0.25.
TEST(MatrixMath, HalfWordEditsKeepTheOtherHalf) {
    float4x4 m{};
    m[1][2] = 2.0f;
    setMatrixFraction(m, 1, 2, 0x8000);
    EXPECT_EQ(m[1][2], 2.5f);
    m[0][0] = 0.25f;
    setMatrixInteger(m, 0, 0, 0xFFFF);
    EXPECT_EQ(m[0][0], -0.75f);
    m[0][1] = std::numeric_limits<float>::quiet_NaN();
    setMatrixFraction(m, 0, 1, 0x4000);
    EXPECT_EQ(m[0][1], 0.25f);
}

TEST(MatrixMath, ProjectionTests) {
    float4x4 p = identityMatrix();
    EXPECT_TRUE(isAffineMatrix(p));
    EXPECT_TRUE(isIdentityMatrix(p));
    EXPECT_FALSE(hasMixedProjectionW(p));
    p[3][3] = 0.5f;
    EXPECT_FALSE(isAffineMatrix(p));
    EXPECT_TRUE(hasMixedProjectionW(p));
    // NaN has to fail the affine check too. Rejecting corners above or below 1 would let it pass,
    // since both comparisons are false for NaN.
    p[3][3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(isAffineMatrix(p));
}

TEST(MatrixMath, SplitOfAPurePerspectiveFallsBackToTheMatrix) {
    float4x4 m{};
    m[0][0] = 1;
    m[1][1] = 1;
    m[2][3] = -1;
    m[3][2] = -2;
    float4x4 view, projection;
    // With nothing to split off, the view becomes the identity and the projection the whole
    // matrix, so their product is still m.
    splitViewProjection(m, view, projection);
    EXPECT_EQ(view, identityMatrix());
    EXPECT_EQ(projection, m);
}

TEST(MatrixMath, SplitSeparatesAViewFromAPerspective) {
    float4x4 persp = identityMatrix();
    persp[0][0] = 2;
    persp[1][1] = 3;
    persp[2][2] = -1.5f;
    persp[2][3] = -1;
    persp[3][2] = -4;
    persp[3][3] = 0;
    const float4x4 view = translationMatrix({1, 2, 3, 1});
    // Vectors are rows here, so the view stands on the left and is applied first.
    const float4x4 merged = multiplyMatrix(view, persp);
    float4x4 v, p;
    splitViewProjection(merged, v, p);
    // The product is compared rather than the view itself, because different view and projection
    // pairs can multiply to the same matrix.
    EXPECT_LT(matrixDifference(multiplyMatrix(v, p), merged), 1e-4f);
    EXPECT_FLOAT_EQ(p[0][0], 2);
    EXPECT_FLOAT_EQ(p[1][1], 3);
}

TEST(MatrixMath, DecomposeAndComposeRoundTrip) {
    float4x4 zero{};
    EXPECT_FALSE(DecomposedTransform(zero).valid);
    const DecomposedTransform id(identityMatrix());
    ASSERT_TRUE(id.valid);
    // Rotations are quaternions with w last, so no turn is (0, 0, 0, 1).
    EXPECT_EQ(id.rotation, (float4{0, 0, 0, 1}));
    EXPECT_EQ(id.translation, (float4{0, 0, 0, 1}));
    EXPECT_EQ(id.perspective, (float4{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(id.scale[0], 1);
    EXPECT_FALSE(id.flipped);

    const float a = 0.7f;
    float4x4 m = identityMatrix();
    // The first two rows are a 0.7 radian turn about z, scaled by 2 and 3. With -1.5 in the third
    // row the determinant is 2 * 3 * -1.5 = -9, and that negative sign is the mirror.
    m[0] = {std::cos(a) * 2, std::sin(a) * 2, 0, 0};
    m[1] = {-std::sin(a) * 3, std::cos(a) * 3, 0, 0};
    m[2] = {0.5f, 0, -1.5f, 0};  // a shear and a mirror
    m[3] = {4, 5, 6, 1};
    const DecomposedTransform d(m);
    ASSERT_TRUE(d.valid);
    EXPECT_TRUE(d.flipped);
    // The flipped flag is not passed on, so the mirror must survive in the five parts themselves.
    const float4x4 back = composeTransform(d.rotation, d.scale, d.skew, d.translation, d.perspective);
    EXPECT_LT(matrixDifference(back, m), 1e-4f);
}

TEST(MatrixMath, InterpolationEnds) {
    float4x4 m = translationMatrix({1, 2, 3, 1});
    m[0] = {0, 1, 0, 0};
    m[1] = {-1, 0, 0, 0};
    const DecomposedTransform from(identityMatrix());
    DecomposedTransform to(m);
    // A quaternion and its negation are the same turn. Blending has to flip one of them to take
    // the short way round, which is why the end below is compared with the negated rotation.
    to.rotation = {-to.rotation[0], -to.rotation[1], -to.rotation[2], -to.rotation[3]};  // same turn, w < 0
    const auto start = lerpDecomposedTransform(from, to, 0.0f, true, true, true, true, true, true);
    EXPECT_EQ(start.translation, from.translation);
    EXPECT_NEAR(start.rotation[3], 1.0f, 1e-6);
    const auto end = lerpDecomposedTransform(from, to, 1.0f, true, true, true, true, true, true);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(end.rotation[i], -to.rotation[i], 1e-5) << i;
    EXPECT_EQ(lerpMatrix(identityMatrix(), m, 1.0f), m);
    // Just the translation is blended, halfway to (0.5, 1, 1.5); the parts switched off come from
    // the second matrix, not the first.
    const float4x4 parts = lerpTransformParts(identityMatrix(), m, true, false, false, 0.5f);
    EXPECT_EQ(parts[3], (float4{0.5f, 1.0f, 1.5f, 1}));
    EXPECT_EQ(parts[0], m[0]);
}

TEST(MatrixMath, ApproximationsAndGenerator) {
    const float pi = std::numbers::pi_v<float>;
    // 7 * pi / 2 lies outside one turn, so the approximation has to reduce its argument before it
    // can give -1.
    EXPECT_NEAR(sin4({7 * pi / 2, 0, pi / 6, -pi / 2})[0], -1.0f, 1e-3);
    EXPECT_NEAR(sin4({7 * pi / 2, 0, pi / 6, -pi / 2})[2], 0.5f, 1e-3);
    // An argument outside -1 to 1 gives NaN; it is not clamped to the nearest valid angle.
    EXPECT_TRUE(std::isnan(acos4({1.5f, 0, 0, 0})[0]));
    EXPECT_NEAR(acos4({-1, 0, 0.5f, 1})[0], pi, 1e-3);
    EXPECT_NEAR(acos4({-1, 0, 0.5f, 1})[2], pi / 3, 1e-3);
    std::uint32_t seed = 0;
    // From seed 0 the multiplier drops out and the new seed is the added constant. Its low 24 bits
    // over 2^24 give a value from 0 up to but not including 1, which a float holds exactly.
    EXPECT_EQ(randomUnitFloat(seed), (1013904223u & 0xFFFFFF) / 16777216.0f);
    EXPECT_EQ(seed, 1013904223u);
    const float2 w = barycentricWeights2D({0.25f, 0.5f}, {0, 0}, {1, 0}, {0, 1});
    EXPECT_FLOAT_EQ(w.x, 0.25f);
    EXPECT_FLOAT_EQ(w.y, 0.5f);
}

TEST(MatrixMath, ProjectionQueries) {
    float4x4 p{};
    p[0][0] = 1;
    p[1][1] = 1;
    p[2][2] = -1.2f;
    p[2][3] = -1;
    // Near is -2.2 / (-1.2 - 1) = 1 and far is -2.2 / (-1.2 + 1) = 11. The field of view is 2 *
    // atan(1 / 1), a right angle.
    p[3][2] = -2.2f;
    EXPECT_NEAR(projectionNearPlane(p), 1.0f, 1e-5);
    EXPECT_NEAR(projectionFarPlane(p), 11.0f, 1e-4);
    EXPECT_NEAR(projectionFieldOfView(p), std::numbers::pi_v<float> / 2, 1e-5);
}

}  // namespace
}  // namespace test
