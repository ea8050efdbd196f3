/*
 * Supplies the matrix arithmetic for N64 transforms: reading and patching fixed-point matrices,
 * splitting a view-projection, and blending one transform into another. Vectors are rows, so
 * translation sits in row 3 and the w terms in column 3. For a blend by parts, decomposeTransform
 * takes both matrices apart, lerpDecomposedTransform mixes the parts and composeTransform rebuilds
 * a matrix; the three must agree on the order of the skews and the sign of the scales. No function
 * keeps changing state of its own; randomUnitFloat advances a seed that the caller holds.
 */
#include "opal/matrix_math.hpp"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <numbers>

#include "opal/n64_memory.hpp"

namespace Opal {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// A float holds 24 significant bits, so a word that needs more is rounded: 0x7FFFFFFF becomes
// 32768.0.
float fromFixed(std::int32_t fixed) { return static_cast<float>(fixed) * (1.0f / 65536.0f); }

// The element as a 16.16 fixed-point word; the truncation of the float keeps its two halves.
// Values beyond the word saturate and a NaN reads as 0, so a hostile matrix cannot make the
// conversion undefined.
std::int32_t toFixed(float v) {
    // Double holds the product exactly, so the limits below compare true values; as a float,
    // 2147483647 would round up to 2147483648. For example, 1.5 gives 0x00018000 and -0.5 gives
    // 0xFFFF8000.
    const double fixed = static_cast<double>(v) * 65536.0;
    if (!(fixed == fixed)) {
        return 0;
    }
    if (fixed >= 2147483647.0) {
        return INT32_MAX;
    }
    if (fixed <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(fixed);
}

// Determinant of the upper-left 3x3 block. It equals that of the whole matrix when column 3 is 0,
// 0, 0, 1, which decomposeTransform arranges before calling.
float det3(const float4x4& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// With all false the fourth element stays that of a. t is not clamped, so values outside 0 to 1
// extrapolate.
float4 lerp4(const float4& a, const float4& b, float t, bool all) {
    float4 r = a;
    for (int i = 0; i < (all ? 4 : 3); ++i) {
        r[i] = a[i] + (b[i] - a[i]) * t;
    }
    return r;
}

}  // namespace

// When valid is false, decomposeTransform has returned before writing any part, so the other
// fields hold no result.
DecomposedTransform::DecomposedTransform(const float4x4& m) {
    valid = decomposeTransform(m, rotation, scale, skew, translation, perspective, flipped);
}

const float4x4& identityMatrix() {
    static const float4x4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return identity;
}

// The product is complete before it is assigned, so out may be the same matrix as a or b.
void multiplyMatrix(float4x4& out, const float4x4& a, const float4x4& b) { out = multiplyMatrix(a, b); }

// With row vectors the result applies a first and b second. composeTransform relies on this when
// it puts each new step in front of the ones already there.
float4x4 multiplyMatrix(const float4x4& a, const float4x4& b) {
    float4x4 r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
        }
    }
    return r;
}

// Divides the matrix of cofactors by the determinant. There is no test for a zero determinant, so
// the caller must pass an invertible matrix; decomposeTransform checks det3 first.
float4x4 invertMatrix(const float4x4& m) {
    // Flat indexing by row * 4 + column, so a[6] is m[1][2]. It depends on the four rows lying
    // next to each other in memory.
    const float* a = &m[0][0];
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    float4x4 r;
    for (int i = 0; i < 16; ++i) {
        r[i / 4][i % 4] = inv[i] / det;
    }
    return r;
}

// The source is 64 bytes: sixteen signed integer halves, then sixteen fraction halves in the same
// order. An integer half of 0xFFFF with a fraction of 0x8000 joins to 0xFFFF8000, which is -0.5,
// because the fraction is added upward from the integer even for negative values.
float4x4 fixedToFloatMatrix(const std::uint8_t* source) {
    float4x4 m;
    for (std::uint32_t k = 0; k < 16; ++k) {
        const std::int32_t integer = n64::readS16(source, k * 2);
        const std::uint32_t fraction = n64::readU16(source, 32 + k * 2);
        m[k / 4][k % 4] = fromFixed(static_cast<std::int32_t>((static_cast<std::uint32_t>(integer) << 16) | fraction));
    }
    return m;
}

void setMatrixFraction(float4x4& m, int row, int column, std::uint16_t fraction) {
    const auto e = static_cast<std::uint32_t>(toFixed(m[row][column]));
    m[row][column] = fromFixed(static_cast<std::int32_t>((e & 0xFFFF0000u) | fraction));
}

// The counterpart for the high half: an integer of 0xFFFF turns 1.5, or 0x00018000, into
// 0xFFFF8000, which is -0.5.
void setMatrixInteger(float4x4& m, int row, int column, std::uint16_t integer) {
    const auto e = static_cast<std::uint32_t>(toFixed(m[row][column]));
    m[row][column] = fromFixed(static_cast<std::int32_t>((static_cast<std::uint32_t>(integer) << 16) | (e & 0xFFFFu)));
}

bool isAffineMatrix(const float4x4& m) {
    return m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f;
}

bool isIdentityMatrix(const float4x4& m) { return m == identityMatrix(); }

// True when m[3][3] is neither 0, as in a perspective projection, nor 1, as in an orthographic
// one; 0.5 is such a value.
bool hasMixedProjectionW(const float4x4& m) {
    return std::fabs(m[3][3]) >= 1e-6f && std::fabs(1.0f - m[3][3]) >= 1e-6f;
}

// Assumes that m is a view times a perspective projection whose column 3 is 0, 0, -1, 0, and
// solves for the two factors. view must not be the same object as m, because the fallback writes
// view before it copies m.
void splitViewProjection(const float4x4& m, float4x4& view, float4x4& projection) {
    float4x4 v = identityMatrix();
    float4x4 p = identityMatrix();
    p[2][3] = -1.0f;
    p[3][3] = 0.0f;
    for (int i = 0; i < 4; ++i) {
        // With that projection, column 3 of the product is the view's third column negated, so the
        // column can be read back directly.
        v[i][2] = -m[i][3];
    }
    // m[0][2] is v[0][2] * p[2][2], because v[0][3] is 0; dividing by v[0][2], which is -m[0][3],
    // leaves the depth scale. Row 3 then yields the depth offset.
    p[2][2] = m[0][2] / (-m[0][3]);
    p[3][2] = m[3][2] - p[2][2] * v[3][2];
    // The view's rotation columns have unit length, so the length of each product column over rows
    // 0 to 2 is the projection's scale. Row 3 is left out, as it holds translation.
    p[0][0] = length3(m[0][0], m[1][0], m[2][0]);
    p[1][1] = length3(m[0][1], m[1][1], m[2][1]);
    for (int i = 0; i < 4; ++i) {
        v[i][0] = m[i][0] / p[0][0];
        v[i][1] = m[i][1] / p[1][1];
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (std::isnan(v[i][j]) || std::isnan(p[i][j])) {
                // A division of 0 by 0 above ends here. An identity view with m as the projection
                // still multiplies back to m.
                view = identityMatrix();
                projection = m;
                return;
            }
        }
    }
    view = v;
    projection = p;
}

bool decomposeTransform(const float4x4& input, float4& rotation, float4& scale, float4& skew, float4& translation,
                        float4& perspective, bool& flipped) {
    // Everything is divided by this element below, so one near 0 cannot be normalised. Both
    // failing exits come before the first output is written.
    if (std::fabs(input[3][3]) < FLT_EPSILON) {
        return false;
    }
    float4x4 m = input;
    const float w = input[3][3];
    for (auto& row : m) {
        for (float& e : row) {
            e /= w;
        }
    }
    float4x4 q = m;
    q[0][3] = q[1][3] = q[2][3] = 0.0f;
    q[3][3] = 1.0f;
    // The limit applies to the determinant, so it grows strict for small scales: a uniform scale
    // of 0.004 has 6.4e-8 and is refused.
    if (std::fabs(det3(q)) < FLT_EPSILON) {
        return false;
    }
    if (std::fabs(m[0][3]) >= FLT_EPSILON || std::fabs(m[1][3]) >= FLT_EPSILON || std::fabs(m[2][3]) >= FLT_EPSILON) {
        // composeTransform makes column 3 as the affine part times the perspective vector. The
        // inverse of the affine part therefore recovers that vector.
        const float4x4 inv = invertMatrix(q);
        const float4 column = {m[0][3], m[1][3], m[2][3], m[3][3]};
        for (int i = 0; i < 4; ++i) {
            perspective[i] = inv[i][0] * column[0] + inv[i][1] * column[1] + inv[i][2] * column[2] +
                             inv[i][3] * column[3];
        }
    } else {
        perspective = {0, 0, 0, 1};
    }
    translation = {m[3][0], m[3][1], m[3][2], 1.0f};

    float r[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = m[i][j];
        }
    }
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    // Subtracts b times s from a, despite its name.
    auto addScaled = [](float* a, const float* b, float s) {
        for (int j = 0; j < 3; ++j) a[j] -= b[j] * s;
    };
    auto divide = [](float* a, float s) {
        for (int j = 0; j < 3; ++j) a[j] /= s;
    };
    float4 sc{};
    // Takes the rows apart in order: each is stripped of its components along the earlier unit
    // rows, then measured and normalised. What was stripped becomes the skew.
    sc[0] = length3(r[0][0], r[0][1], r[0][2]);
    divide(r[0], sc[0]);
    float xy = dot(r[0], r[1]);
    addScaled(r[1], r[0], xy);
    sc[1] = length3(r[1][0], r[1][1], r[1][2]);
    divide(r[1], sc[1]);
    // Skews are stored relative to the row's own scale, as composeTransform scales after shearing.
    // Rows (2, 0, 0) and (3, 4, 0) give scales 2 and 4 and a skew of 3 / 4 = 0.75, and 4 * (0.75,
    // 1, 0) restores the second row.
    xy /= sc[1];
    float xz = dot(r[0], r[2]);
    addScaled(r[2], r[0], xz);
    float yz = dot(r[1], r[2]);
    addScaled(r[2], r[1], yz);
    sc[2] = length3(r[2][0], r[2][1], r[2][2]);
    divide(r[2], sc[2]);
    xz /= sc[2];
    yz /= sc[2];
    skew = {yz, xz, xy, 0.0f};

    const float cross[3] = {r[1][1] * r[2][2] - r[1][2] * r[2][1], r[1][2] * r[2][0] - r[1][0] * r[2][2],
                            r[1][0] * r[2][1] - r[1][1] * r[2][0]};
    // A negative triple product means that the axes are mirrored, which a quaternion cannot
    // express. Negating three rows makes them a proper rotation, and negating the scales as well
    // keeps the product the same.
    flipped = dot(r[0], cross) < 0.0f;
    if (flipped) {
        for (int i = 0; i < 3; ++i) {
            sc[i] = -sc[i];
            for (int j = 0; j < 3; ++j) r[i][j] = -r[i][j];
        }
    }
    scale = sc;

    const float trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float f = 0.5f / s;
        rotation = {(r[1][2] - r[2][1]) * f, (r[2][0] - r[0][2]) * f, (r[0][1] - r[1][0]) * f, s / 2.0f};
    } else {
        // With a trace of 0 or less, w may be near 0 and unfit as a divisor, so the largest
        // diagonal element leads. A half turn about z has the diagonal -1, -1, 1: i becomes 2, s
        // is 2, and the quaternion is (0, 0, 1, 0).
        int i = r[0][0] < r[1][1] ? 1 : 0;
        if (r[i][i] < r[2][2]) i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float s = std::sqrt(r[i][i] - r[j][j] - r[k][k] + 1.0f);
        const float f = 0.5f / s;
        rotation[i] = s / 2.0f;
        rotation[j] = (r[j][i] + r[i][j]) * f;
        rotation[k] = (r[k][i] + r[i][k]) * f;
        rotation[3] = (r[j][k] - r[k][j]) * f;
    }
    return true;
}

// Parts that are not blended come from to. Neither input's valid flag is looked at, so the caller
// must have checked both.
DecomposedTransform lerpDecomposedTransform(const DecomposedTransform& from, const DecomposedTransform& to, float t,
                                            bool lerpTranslation, bool lerpRotation, bool lerpScale, bool lerpSkew,
                                            bool lerpPerspective, bool spherical) {
    DecomposedTransform d;
    d.translation = lerpTranslation ? lerp4(from.translation, to.translation, t, false) : to.translation;
    d.scale = lerpScale ? lerp4(from.scale, to.scale, t, false) : to.scale;
    d.skew = lerpSkew ? lerp4(from.skew, to.skew, t, false) : to.skew;
    d.perspective = lerpPerspective ? lerp4(from.perspective, to.perspective, t, true) : to.perspective;
    if (!lerpRotation) {
        d.rotation = to.rotation;
    } else {
        const float4& a = from.rotation;
        float4 b = to.rotation;
        auto dot4 = [](const float4& x, const float4& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3]; };
        float dp = dot4(a, b);
        // q and -q are the same rotation, so flipping the sign of b picks the shorter way round. A
        // dot product of -0.8 becomes 0.8.
        if (dp <= 0.0f) {
            for (float& c : b) c = -c;
            dp = dot4(a, b);
        }
        float k = t;
        if (spherical) {
            // Rounding can push the dot product slightly past 1, where acos4 would take the root
            // of a negative number.
            const float clamped = dp < -1.0f ? -1.0f : (dp > 1.0f ? 1.0f : dp);
            const float theta = acos4({clamped, 0, 0, 0})[0];
            const float s = sin4({theta, 0, 0, 0})[0];
            // Equal rotations give an angle of 0; the test keeps the plain t instead of dividing
            // by 0.
            k = (s == 0.0f) ? t : sin4({theta * t, 0, 0, 0})[0] / s;
        }
        float4 q = lerp4(a, b, k, true);
        // A straight blend falls inside the unit sphere, and composeTransform needs a unit
        // quaternion.
        const float len = std::sqrt(dot4(q, q));
        for (float& c : q) c /= len;
        d.rotation = q;
    }
    // Mirroring already shows in the negative scales, and composeTransform takes no flag for it.
    d.flipped = false;
    d.valid = true;
    return d;
}

// Inverse of decomposeTransform. Each step is multiplied in from the left, so a row vector passes
// through scale, skew, rotation, translation and perspective, the reverse of the order in which
// they are built here.
float4x4 composeTransform(const float4& rotation, const float4& scale, const float4& skew, const float4& translation,
                          const float4& perspective) {
    float4x4 m = identityMatrix();
    for (int i = 0; i < 4; ++i) {
        m[i][3] = perspective[i];
    }
    float4x4 s = identityMatrix();
    s[3] = {translation[0], translation[1], translation[2], 1.0f};
    m = multiplyMatrix(s, m);

    const float x = rotation[0], y = rotation[1], z = rotation[2], w = rotation[3];
    s = identityMatrix();
    s[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0};
    s[1] = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0};
    s[2] = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0};
    m = multiplyMatrix(s, m);

    const struct {
        float value;
        int row, column;
    } shears[3] = {{skew[0], 2, 1}, {skew[1], 2, 0}, {skew[2], 1, 0}};
    // The order matters: row 2 takes its share of row 1 before row 1 receives its own share of row
    // 0. Otherwise the yz skew would carry part of the xy skew into row 2.
    for (const auto& shear : shears) {
        if (std::fabs(shear.value) > 0.0f) {
            s = identityMatrix();
            s[shear.row][shear.column] = shear.value;
            m = multiplyMatrix(s, m);
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (float& e : m[i]) e *= scale[i];
    }
    return m;
}

// Blends element by element, so rotations are not preserved: halfway between no turn and a half
// turn, the two turning axes shrink to 0.
float4x4 lerpMatrix(const float4x4& from, const float4x4& to, float t) {
    float4x4 r;
    for (int i = 0; i < 4; ++i) r[i] = lerp4(from[i], to[i], t, true);
    return r;
}

// Starts from to and blends the chosen groups: the 3x3 block, the translation in row 3, and column
// 3, which includes m[3][3].
float4x4 lerpTransformParts(const float4x4& from, const float4x4& to, bool lerpTranslation, bool lerpLinear,
                            bool lerpColumn, float t) {
    float4x4 m = to;
    auto mix = [&](int i, int j) { m[i][j] = from[i][j] + (to[i][j] - from[i][j]) * t; };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            if ((i < 3 && lerpLinear) || (i == 3 && lerpTranslation)) mix(i, j);
        }
        if (lerpColumn) mix(i, 3);
    }
    return m;
}

float matrixDifference(const float4x4& a, const float4x4& b) {
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) sum += std::fabs(a[i][j] - b[i][j]);
    return sum;
}

float3x3 copyMatrix3x3(const float4x4& m) {
    float3x3 r{};
    for (int i = 0; i < 3; ++i) r[i] = {m[i][0], m[i][1], m[i][2], 0.0f};
    return r;
}

// Rows must have a nonzero length, since each is divided by it.
float3x3 normalizeRows3x3(const float3x3& m) {
    float3x3 r = m;
    for (auto& row : r) {
        const float len = length3(row[0], row[1], row[2]);
        for (float& e : row) e /= len;
    }
    return r;
}

float trace3x3(const float3x3& m) { return m[0][0] + m[1][1] + m[2][2]; }

// A quarter turn takes a row vector along x to +z. The sign is opposite to the matrix that
// composeTransform builds from a quaternion with a positive turn about y; rotationX is opposite in
// the same way.
float3x3 rotationY(float a) {
    float3x3 r = copyMatrix3x3(identityMatrix());
    r[0][0] = r[2][2] = std::cos(a);
    r[0][2] = std::sin(a);
    r[2][0] = -std::sin(a);
    return r;
}

float3x3 rotationX(float a) {
    float3x3 r = copyMatrix3x3(identityMatrix());
    r[1][1] = r[2][2] = std::cos(a);
    r[1][2] = -std::sin(a);
    r[2][1] = std::sin(a);
    return r;
}

float4x4 translationMatrix(const float4& v) {
    float4x4 m = identityMatrix();
    m[3] = {v[0], v[1], v[2], 1.0f};
    return m;
}

// Solves for the distance where depth equals w; the near plane is where depth equals -w. With near
// 1 and far 3, m[2][2] is -2, m[2][3] is -1 and m[3][2] is -3, giving -3 / -1 = 3 here and -3 / -3
// = 1 there. The limit must stay the first argument: std::max then returns it when the quotient is
// NaN.
float projectionFarPlane(const float4x4& m) {
    return std::max(0.0001f, (m[3][2] - m[3][3]) / (m[2][2] - m[2][3]));
}

float projectionNearPlane(const float4x4& m) {
    return std::max(0.00001f, (m[3][2] + m[3][3]) / (m[2][2] + m[2][3]));
}

// The full vertical angle in radians: m[2][3] of -1 and m[1][1] of 1 give a right angle. An
// orthographic matrix has m[2][3] of 0 and yields the lower limit.
float projectionFieldOfView(const float4x4& m) { return std::max(0.01f, 2.0f * std::atan(-m[2][3] / m[1][1])); }

// Returns the weights of r and s; that of q is 1 minus both. With q (0, 0), r (1, 0) and s (0, 1),
// the point (0.25, 0.5) gives 0.25 and 0.5. Winding cancels out in the division, but the three
// corners must not lie on one line.
float2 barycentricWeights2D(float2 p, float2 q, float2 r, float2 s) {
    auto area = [](float2 a, float2 b, float2 c) { return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y); };
    const float whole = area(s, q, r);
    return {area(p, s, q) / whole, area(p, q, r) / whole};
}

float4 sin4(const float4& x) {
    float4 r;
    for (int i = 0; i < 4; ++i) {
        float q = x[i] * 0.15915494f;
        // Rounds the number of full turns to the nearest integer, leaving v between about -pi and
        // pi. For 4.0 the quotient 0.637 rounds to 1 and v is -2.283.
        q = std::trunc(q) + std::trunc((q - std::trunc(q)) * 1.99999988f);
        float v = x[i] - q * 6.2831855f;
        // The polynomial is meant for a quarter turn either side of 0. Since sin(pi - v) equals
        // sin(v), -2.283 folds to -0.858 with the same sine.
        if (v < -kPi / 2) {
            v = -kPi - v;
        } else if (v > kPi / 2) {
            v = kPi - v;
        }
        const float v2 = v * v;
        r[i] = v * (1.0f + v2 * (-0.16665578f + v2 * (0.0083109383f + v2 * -0.00018447748f)));
    }
    return r;
}

// Approximates the angle for |x| and mirrors negative inputs through acos(-x) = pi - acos(x).
// Inputs must lie within -1 to 1; at 1 the root makes the result exactly 0, which
// lerpDecomposedTransform's zero test depends on.
float4 acos4(const float4& x) {
    float4 r;
    for (int i = 0; i < 4; ++i) {
        const float a = std::fabs(x[i]);
        const float p =
            (((((-0.0043601324f * a + 0.019467467f) * a - 0.045130268f) * a + 0.087973088f) * a - 0.21453293f) * a +
             kPi / 2) *
            std::sqrt(1.0f - a);
        r[i] = x[i] < 0.0f ? kPi - p : p;
    }
    return r;
}

// The multiplication wraps modulo 2^32, and one seed gives one repeatable sequence. The low 24
// bits fit a float exactly, so the result stays below 1; a seed of 0 gives about 0.433.
float randomUnitFloat(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

}  // namespace Opal
