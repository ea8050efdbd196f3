// The SDK's matrix library: each operation as a float routine over sixteen singles and as a fixed
// routine that builds the float matrix in its own frame and converts it to the console's s15.16
// form. Float arguments travel as bit patterns in integer registers and stack words. Game-thread
// only.
#include <initializer_list>

#include "recomp/entry_points.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "shared/routines.hpp"

namespace {

using game::FixedMatrix;
using game::FloatMatrix;

constexpr std::uint32_t kRoundTowardZero = 1;

// Element [i][j] of a float matrix view.
struct Matrix {
    FloatMatrix view;
    float get(int i, int j) const { return view.m(static_cast<std::uint32_t>(4 * i + j)); }
    void set(int i, int j, float v) const { view.set_m(static_cast<std::uint32_t>(4 * i + j), v); }
};

Matrix matrix_at(std::uint8_t* rdram, std::uint32_t address) { return Matrix{FloatMatrix(rdram, address)}; }

// The stack argument word i (0 = the fifth argument) of the function whose frame this is.
std::uint32_t stack_argument(const recomp::Frame& frame, std::uint32_t i) { return frame.home(3) + 4 + 4 * i; }

void to_fixed(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t float_matrix, std::uint32_t fixed_matrix) {
    recomp::call<void>(rdram, ctx, func_80091A40, float_matrix, fixed_matrix);
}
void to_float(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t float_matrix, std::uint32_t fixed_matrix) {
    recomp::call<void>(rdram, ctx, func_80091BF8, float_matrix, fixed_matrix);
}
void identity(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t float_matrix) {
    recomp::call<void>(rdram, ctx, func_80091B40, float_matrix);
}

// The identity with the given elements then overwritten in order.
struct Element {
    int i, j;
    float value;
};
void identity_with(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t float_matrix,
                   std::initializer_list<Element> elements) {
    identity(rdram, ctx, float_matrix);
    const Matrix m = matrix_at(rdram, float_matrix);
    for (const Element& e : elements) {
        m.set(e.i, e.j, e.value);
    }
}

// (float)(1.0 / (double)√q): the reciprocal in double precision, rounded to single.
float reciprocal_length(std::uint8_t* rdram, RegisterContext* ctx, float q, double one) {
    return recomp::f64_to_f32(one / recomp::f32_to_f64(game::square_root(rdram, ctx, q)));
}

}  // namespace

// Converts the float matrix at a0 into the fixed matrix at a1 (truncating toward zero).
void func_80091A40(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [source, dest] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const Matrix m = matrix_at(rdram, source);
    const FixedMatrix fixed(rdram, dest);
    for (int i = 0; i < 4; i++) {
        for (int p = 0; p < 2; p++) {
            const std::int32_t a = recomp::trunc_to_s32(m.get(i, 2 * p) * 65536.0f);
            const std::int32_t b = recomp::trunc_to_s32(m.get(i, 2 * p + 1) * 65536.0f);
            const auto k = static_cast<std::uint32_t>(2 * i + p);
            fixed.set_integer(k, (static_cast<std::uint32_t>(a) & 0xFFFF0000u) | (static_cast<std::uint32_t>(b >> 16) & 0xFFFFu));
            fixed.set_fraction(k, (static_cast<std::uint32_t>(a) << 16) | (static_cast<std::uint32_t>(b) & 0xFFFFu));
        }
    }
}

// Converts the fixed matrix at a1 into the float matrix at a0.
void func_80091BF8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [dest, source] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x10);
    const Matrix m = matrix_at(rdram, dest);
    const FixedMatrix fixed(rdram, source);
    for (int i = 0; i < 4; i++) {
        for (int p = 0; p < 2; p++) {
            const auto k = static_cast<std::uint32_t>(2 * i + p);
            const std::uint32_t iw = fixed.integer(k), fw = fixed.fraction(k);
            recomp::store_u32(rdram, frame.at(4), (iw & 0xFFFF0000u) | (fw >> 16));
            recomp::store_u32(rdram, frame.at(0), (iw << 16) | (fw & 0xFFFFu));
            m.set(i, 2 * p, recomp::s32_to_f32(recomp::load_s32(rdram, frame.at(4))) / 65536.0f);
            m.set(i, 2 * p + 1, recomp::s32_to_f32(recomp::load_s32(rdram, frame.at(0))) / 65536.0f);
        }
    }
}

// Sets the float matrix at a0 to the identity.
void func_80091B40(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [dest] = recomp::args<std::uint32_t>(rdram, ctx);
    const Matrix m = matrix_at(rdram, dest);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            m.set(i, j, i == j ? 1.0f : 0.0f);
        }
    }
}

// Sets the fixed matrix at a0 to the identity.
void func_80091BC8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [dest] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    identity(rdram, ctx, frame.at(0x18));
    to_fixed(rdram, ctx, frame.at(0x18), dest);
}

// The float product a2 = a0 · a1; the result may be either operand.
void func_80092360(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pa, pb, pr] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x68);
    const Matrix a = matrix_at(rdram, pa), b = matrix_at(rdram, pb), product = matrix_at(rdram, frame.at(0x1C));
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float acc = 0.0f;
            for (int k = 0; k < 4; k++) {
                acc = acc + a.get(i, k) * b.get(k, j);
            }
            product.set(i, j, acc);
        }
    }
    const Matrix result = matrix_at(rdram, pr);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            result.set(i, j, product.get(i, j));
        }
    }
}

// The fixed product a2 = a0 · a1, through float matrices in the frame.
void func_80091FA0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pa, pb, pr] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0xD8);
    to_float(rdram, ctx, frame.at(0x98), pa);
    to_float(rdram, ctx, frame.at(0x58), pb);
    recomp::call<void>(rdram, ctx, func_80092360, frame.at(0x98), frame.at(0x58), frame.at(0x18));
    to_fixed(rdram, ctx, frame.at(0x18), pr);
}

// Transforms the point (a1, a2, a3) by the float matrix at a0 into the floats at the three
// addresses of the stack arguments; the fourth column is not used.
void func_800922C0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, x, y, z, out_x, out_y, out_z] =
        recomp::args<std::uint32_t, float, float, float, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const Matrix m = matrix_at(rdram, pm);
    recomp::store_f32(rdram, out_x, ((x * m.get(0, 0) + y * m.get(1, 0)) + z * m.get(2, 0)) + m.get(3, 0));
    recomp::store_f32(rdram, out_y, ((x * m.get(0, 1) + y * m.get(1, 1)) + z * m.get(2, 1)) + m.get(3, 1));
    recomp::store_f32(rdram, out_z, ((x * m.get(0, 2) + y * m.get(1, 2)) + z * m.get(2, 2)) + m.get(3, 2));
}

// Transforms a point by the fixed matrix at a0 (arguments as the float transform).
void func_80091F40(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, x, y, z, out_x, out_y, out_z] =
        recomp::args<std::uint32_t, float, float, float, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x68);
    to_float(rdram, ctx, frame.at(0x28), pm);
    recomp::call<void>(rdram, ctx, func_800922C0, frame.at(0x28), x, y, z, out_x, out_y, out_z);
}

// The float rotation by a1 degrees about the axis (a2, a3, stack word), which is normalised in
// the argument slots.
void func_80091D50(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, angle, ax, ay] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    game::kRotationFactorCopy.store(rdram, game::kRotationDegreesToRadians.load(rdram));
    const std::uint32_t slot_x = frame.home(2), slot_y = frame.home(3), slot_z = stack_argument(frame, 0);
    recomp::store_f32(rdram, slot_x, ax);
    recomp::store_f32(rdram, slot_y, ay);
    recomp::call<void>(rdram, ctx, func_8009D850, slot_x, slot_y, slot_z);
    const float x = recomp::load_f32(rdram, slot_x), y = recomp::load_f32(rdram, slot_y),
                z = recomp::load_f32(rdram, slot_z);
    const float radians = angle * game::kRotationFactorCopy.load(rdram);
    const float s = game::sine(rdram, ctx, radians);
    const float c = game::cosine(rdram, ctx, radians);
    const float xy = x * y, yz = y * z, zx = z * x, t = 1.0f - c;
    const float xyt = t * xy, yzt = t * yz, zxt = t * zx;
    identity(rdram, ctx, pm);
    const Matrix m = matrix_at(rdram, pm);
    m.set(0, 0, (1.0f - x * x) * c + x * x);
    m.set(1, 1, (1.0f - y * y) * c + y * y);
    m.set(2, 2, (1.0f - z * z) * c + z * z);
    m.set(0, 1, xyt + z * s);
    m.set(1, 0, xyt - z * s);
    m.set(1, 2, yzt + x * s);
    m.set(2, 1, yzt - x * s);
    m.set(2, 0, zxt + y * s);
    m.set(0, 2, zxt - y * s);
}

// The fixed rotation (arguments as the float rotation).
void func_80091EE4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, angle, ax, ay, az] = recomp::args<std::uint32_t, float, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x60);
    recomp::call<void>(rdram, ctx, func_80091D50, frame.at(0x20), angle, ax, ay, az);
    to_fixed(rdram, ctx, frame.at(0x20), pm);
}

// The float scale matrix (a1, a2, a3).
void func_80091CB0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, sx, sy, sz] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    identity_with(rdram, ctx, pm, {{0, 0, sx}, {1, 1, sy}, {3, 3, 1.0f}, {2, 2, sz}});
}

// The fixed scale matrix.
void func_80091D04(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, sx, sy, sz] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    recomp::call<void>(rdram, ctx, func_80091CB0, frame.at(0x18), sx, sy, sz);
    to_fixed(rdram, ctx, frame.at(0x18), pm);
}

// The float translation matrix (a1, a2, a3).
void func_800919A0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, tx, ty, tz] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    identity_with(rdram, ctx, pm, {{3, 0, tx}, {3, 1, ty}, {3, 2, tz}});
}

// The fixed translation matrix, built in the frame without the float routine.
void func_800919E8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, tx, ty, tz] = recomp::args<std::uint32_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x68);
    identity_with(rdram, ctx, frame.at(0x28), {{3, 0, tx}, {3, 1, ty}, {3, 2, tz}});
    to_fixed(rdram, ctx, frame.at(0x28), pm);
}

// The float viewing matrix from eye (a1..a3), target and up (stack words).
void func_8008CAB0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, eye_x, eye_y, eye_z, at_x, at_y, at_z, up_x, up_y, up_z] =
        recomp::args<std::uint32_t, float, float, float, float, float, float, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x50);
    identity(rdram, ctx, pm);
    float lx = at_x - eye_x, ly = at_y - eye_y, lz = at_z - eye_z;
    float k = reciprocal_length(rdram, ctx, (lx * lx + ly * ly) + lz * lz, -1.0);
    lx = k * lx;
    ly = k * ly;
    lz = k * lz;
    float rx = up_y * lz - up_z * ly, ry = up_z * lx - up_x * lz, rz = up_x * ly - up_y * lx;
    k = reciprocal_length(rdram, ctx, (rx * rx + ry * ry) + rz * rz, 1.0);
    rx = k * rx;
    ry = k * ry;
    rz = k * rz;
    float ux = ly * rz - lz * ry, uy = lz * rx - lx * rz, uz = lx * ry - ly * rx;
    k = reciprocal_length(rdram, ctx, (ux * ux + uy * uy) + uz * uz, 1.0);
    ux = k * ux;
    uy = k * uy;
    uz = k * uz;
    recomp::store_f32(rdram, stack_argument(frame, 3), ux);
    recomp::store_f32(rdram, stack_argument(frame, 4), uy);
    recomp::store_f32(rdram, stack_argument(frame, 5), uz);
    const Matrix m = matrix_at(rdram, pm);
    m.set(0, 0, rx);
    m.set(1, 0, ry);
    m.set(2, 0, rz);
    m.set(3, 0, -((eye_x * rx + eye_y * ry) + eye_z * rz));
    m.set(0, 1, ux);
    m.set(1, 1, uy);
    m.set(2, 1, uz);
    m.set(3, 1, -((eye_x * ux + eye_y * uy) + eye_z * uz));
    m.set(0, 2, lx);
    m.set(1, 2, ly);
    m.set(2, 2, lz);
    m.set(3, 2, -((eye_x * lx + eye_y * ly) + eye_z * lz));
    m.set(0, 3, 0.0f);
    m.set(1, 3, 0.0f);
    m.set(2, 3, 0.0f);
    m.set(3, 3, 1.0f);
}

// The fixed viewing matrix (arguments as the float look-at).
void func_8008CD68(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, eye_x, eye_y, eye_z, at_x, at_y, at_z, up_x, up_y, up_z] =
        recomp::args<std::uint32_t, float, float, float, float, float, float, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x70);
    recomp::call<void>(rdram, ctx, func_8008CAB0, frame.at(0x30), eye_x, eye_y, eye_z, at_x, at_y, at_z, up_x, up_y,
                       up_z);
    to_fixed(rdram, ctx, frame.at(0x30), pm);
}

// The float projection matrix for field of view a2 (degrees), aspect a3, near, far and scale
// (stack words); the perspective normalisation goes to the halfword at a1 unless a1 is 0.
void func_8008C820(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, norm, fovy, aspect, near, far, scale] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    identity(rdram, ctx, pm);
    const float f = game::times(fovy, game::kPerspectiveDegreesToRadians.load(rdram));
    const float h = f / 2.0f;
    const float c = game::cosine(rdram, ctx, h);
    const float s = game::sine(rdram, ctx, h);
    const float cot = c / s;
    const float sum = far + near;
    const Matrix m = matrix_at(rdram, pm);
    m.set(0, 0, cot / aspect);
    m.set(1, 1, cot);
    m.set(2, 2, sum / (near - far));
    m.set(2, 3, -1.0f);
    m.set(3, 2, ((near * 2.0f) * far) / (near - far));
    m.set(3, 3, 0.0f);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            m.set(i, j, m.get(i, j) * scale);
        }
    }
    if (norm == 0) {
        return;
    }
    if (recomp::f32_to_f64(sum) <= 2.0) {
        recomp::store_u16(rdram, norm, 0xFFFF);
        return;
    }
    const std::uint32_t saved = get_fpu_rounding_mode();
    set_fpu_rounding_mode(kRoundTowardZero);
    std::int32_t n = recomp::convert_to_s32(131072.0 / recomp::f32_to_f64(sum));
    static_cast<void>(get_fpu_rounding_mode());  // its error bits read as 0: no error path
    set_fpu_rounding_mode(saved);
    if (n < 0) {
        n = -1;
    }
    const std::uint16_t value = recomp::low_half(static_cast<std::uint32_t>(n));
    recomp::store_u16(rdram, norm, value == 0 ? 1 : value);
}

// The fixed projection matrix (arguments as the float perspective).
void func_8008CA50(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [pm, norm, fovy, aspect, near, far, scale] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x68);
    recomp::call<void>(rdram, ctx, func_8008C820, frame.at(0x28), norm, fovy, aspect, near, far, scale);
    to_fixed(rdram, ctx, frame.at(0x28), pm);
}
