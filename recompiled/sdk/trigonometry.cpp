// The SDK's single-precision sine, cosine and square root and the 3-vector normaliser. Their
// coefficient tables are game data, read at every call. Game-thread only.
#include <cmath>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/routines.hpp"

namespace {

// The exponent class of a single: biased exponent and top mantissa bit, without the sign.
std::uint32_t exponent_class(float x) { return (recomp::float_bits(x) >> 22) & 0x1FF; }

constexpr std::uint32_t kBelowTiny = 230;     // |x| < 2^-12
constexpr std::uint32_t kBelowOneHalf = 255;  // |x| < 1.5
constexpr std::uint32_t kTooLarge = 310;      // |x| >= 2^28, infinities and NaNs

// One of the two copies of the polynomial table (coefficients 1 to 4 and the reduction constants).
struct SineTable {
    std::uint32_t coefficients, inverse_pi, pi_high, pi_low, too_large;
};
constexpr SineTable kSine{game::kSineCoefficients, game::kSineInversePi, game::kSinePiHigh, game::kSinePiLow,
                          game::kSineTooLarge};
constexpr SineTable kCosine{game::kCosineCoefficients, game::kCosineInversePi, game::kCosinePiHigh,
                            game::kCosinePiLow, game::kCosineTooLarge};

double coefficient(const std::uint8_t* rdram, const SineTable& table, int i) {
    return recomp::load_f64(rdram, table.coefficients + 8 * static_cast<std::uint32_t>(i));
}

// ((C4·s + C3)·s + C2)·s + C1, in this order.
double polynomial(const std::uint8_t* rdram, const SineTable& table, double s) {
    return ((coefficient(rdram, table, 4) * s + coefficient(rdram, table, 3)) * s + coefficient(rdram, table, 2)) *
               s +
           coefficient(rdram, table, 1);
}

// Rounds t half away from zero to a 32-bit integer.
std::int32_t round_half_away(double t) { return recomp::trunc_to_s32(t >= 0.0 ? t + 0.5 : t - 0.5); }

// r reduced by the multiple m of pi, in two steps.
double reduce(const std::uint8_t* rdram, const SineTable& table, double d, double m) {
    return (d - m * recomp::load_f64(rdram, table.pi_high)) - m * recomp::load_f64(rdram, table.pi_low);
}

float for_too_large(const std::uint8_t* rdram, const SineTable& table, float x) {
    return std::isnan(x) ? game::kMathNan.load(rdram) : recomp::load_f32(rdram, table.too_large);
}

float odd_flips(std::int32_t n, float y) { return (n & 1) != 0 ? -y : y; }

}  // namespace

// Sine of f12 into f0.
void func_8008C4E0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x] = recomp::args<float>(rdram, ctx);
    recomp::Frame frame(ctx, 0);
    recomp::store_f32(rdram, frame.home(0), x);
    const float stored = recomp::load_f32(rdram, frame.home(0));
    const std::uint32_t e = exponent_class(stored);
    if (e < kBelowOneHalf) {
        if (e < kBelowTiny) {
            recomp::set_result(ctx, stored);
            return;
        }
        const double d = recomp::f32_to_f64(stored);
        const double s = d * d;
        recomp::set_result(ctx, recomp::f64_to_f32(d + (d * s) * polynomial(rdram, kSine, s)));
        return;
    }
    if (e < kTooLarge) {
        const double d = recomp::f32_to_f64(stored);
        const std::int32_t n = round_half_away(d * recomp::load_f64(rdram, kSine.inverse_pi));
        const double r = reduce(rdram, kSine, d, recomp::s32_to_f64(n));
        const double s = r * r;
        recomp::set_result(ctx, odd_flips(n, recomp::f64_to_f32(r + (r * s) * polynomial(rdram, kSine, s))));
        return;
    }
    recomp::set_result(ctx, for_too_large(rdram, kSine, stored));
}

// Cosine of f12 into f0; every argument below 2^28 goes through the reduction.
void func_8008C6A0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x] = recomp::args<float>(rdram, ctx);
    recomp::Frame frame(ctx, 0);
    recomp::store_f32(rdram, frame.home(0), x);
    const float stored = recomp::load_f32(rdram, frame.home(0));
    if (exponent_class(stored) >= kTooLarge) {
        recomp::set_result(ctx, for_too_large(rdram, kCosine, stored));
        return;
    }
    const float a = stored > 0.0f ? stored : -stored;
    const double d = recomp::f32_to_f64(a);
    const double t = d * recomp::load_f64(rdram, kCosine.inverse_pi) + 0.5;
    const std::int32_t n = round_half_away(t);
    const double r = reduce(rdram, kCosine, d, recomp::s32_to_f64(n) - 0.5);
    const double s = r * r;
    recomp::set_result(ctx, odd_flips(n, recomp::f64_to_f32(r + (s * r) * polynomial(rdram, kCosine, s))));
}

// Square root of f12 into f0, correctly rounded.
void func_8008C810(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x] = recomp::args<float>(rdram, ctx);
    recomp::set_result(ctx, std::sqrt(x));
}

// Normalises the 3-vector whose components lie at a0, a1 and a2, in place.
void func_8009D850(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [px, py, pz] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::spill_register_arguments(rdram, ctx, frame, 3);
    const float x = recomp::load_f32(rdram, px), y = recomp::load_f32(rdram, py), z = recomp::load_f32(rdram, pz);
    const float length = game::square_root(rdram, ctx, (x * x + y * y) + z * z);
    const float k = 1.0f / length;
    recomp::store_f32(rdram, px, recomp::load_f32(rdram, px) * k);
    recomp::store_f32(rdram, py, recomp::load_f32(rdram, py) * k);
    recomp::store_f32(rdram, pz, recomp::load_f32(rdram, pz) * k);
}
