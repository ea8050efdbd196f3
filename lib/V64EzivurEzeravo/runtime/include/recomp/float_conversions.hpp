#pragma once

#include <cmath>
#include <cstdint>

// The game's numeric conversion rules, one helper per rule, shared by the compiled game code and
// the live recompiler's code for mods, so that both give the same integer for the same float:
// NaN, infinities and values outside the target range give the most negative integer
// (0x80000000, 0x8000000000000000) whatever the host's own conversion would do. Callable from
// any thread; the conversions "in the current mode" follow the calling thread's rounding mode
// (set_fpu_rounding_mode).
namespace recomp {

// Float to signed 32-bit, truncating toward zero. NaN and values outside the range give
// 0x80000000, whatever the host's own conversion would do.
inline std::int32_t trunc_to_s32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(x);
}
inline std::int32_t trunc_to_s32(float x) { return trunc_to_s32(static_cast<double>(x)); }

// Float to unsigned 32-bit, truncating toward zero; a negative result gives 0xFFFFFFFF, as do
// values of 2^32 and above; NaN gives 0x80000000 like the signed conversion.
inline std::uint32_t trunc_to_u32(double x) {
    if (std::isnan(x)) {
        return 0x80000000u;
    }
    double t = std::trunc(x);
    if (t < 0.0 || t >= 4294967296.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(t);
}
inline std::uint32_t trunc_to_u32(float x) { return trunc_to_u32(static_cast<double>(x)); }

// A value stored to a byte keeps its low 8 bits.
inline std::uint8_t low_byte(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
inline std::uint16_t low_half(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }

// The "byte of x" of float code: unsigned conversion, then the low byte.
inline std::uint8_t float_to_byte(float x) { return low_byte(trunc_to_u32(x)); }

namespace detail {
// Evaluates a conversion that depends on the rounding mode exactly where the call stands: the
// operand is read and the result written through volatile objects, so the compiler neither folds
// the conversion, reuses it across a set_fpu_rounding_mode call, nor moves it past one
// (-frounding-math alone does not promise that).
template <typename To, typename From, typename Convert>
inline To in_current_mode(From x, Convert convert) {
    volatile From in = x;
    volatile To out = convert(in);
    return out;
}
}  // namespace detail

// Float to signed 32-bit in the thread's current rounding mode (the game's cvt.w after it set
// the mode with set_fpu_rounding_mode); out of range and NaN give 0x80000000 as trunc_to_s32.
inline std::int32_t convert_to_s32(double x) {
    return detail::in_current_mode<std::int32_t>(x, [](double v) { return trunc_to_s32(std::nearbyint(v)); });
}
inline std::int32_t convert_to_s32(float x) { return convert_to_s32(static_cast<double>(x)); }

// Float to signed 64-bit, truncating toward zero; NaN and values outside the range give
// 0x8000000000000000.
inline std::int64_t trunc_to_s64(double x) {
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) {
        return INT64_MIN;
    }
    return static_cast<std::int64_t>(x);
}
inline std::int64_t trunc_to_s64(float x) { return trunc_to_s64(static_cast<double>(x)); }

// Integer to float (cvt.s.w, cvt.d.w, cvt.s.l, cvt.d.l), rounded in the current mode.
inline float s32_to_f32(std::int32_t v) {
    return detail::in_current_mode<float>(v, [](std::int32_t i) { return static_cast<float>(i); });
}
inline double s32_to_f64(std::int32_t v) { return static_cast<double>(v); }  // always exact
inline float s64_to_f32(std::int64_t v) {
    return detail::in_current_mode<float>(v, [](std::int64_t i) { return static_cast<float>(i); });
}
inline double s64_to_f64(std::int64_t v) {
    return detail::in_current_mode<double>(v, [](std::int64_t i) { return static_cast<double>(i); });
}

// Unsigned 32-bit to float as the game's compiler does it: the signed conversion, plus 2^32
// when the word's top bit is set (for floats the sum rounds a second time).
inline double u32_to_f64(std::uint32_t v) {
    const double d = s32_to_f64(static_cast<std::int32_t>(v));
    return static_cast<std::int32_t>(v) < 0 ? d + 4294967296.0 : d;
}
inline float u32_to_f32(std::uint32_t v) {
    const float f = s32_to_f32(static_cast<std::int32_t>(v));
    return static_cast<std::int32_t>(v) < 0 ? f + 4294967296.0f : f;
}

// Between the two float widths: cvt.d.s is exact; cvt.s.d rounds in the current mode.
inline double f32_to_f64(float x) { return static_cast<double>(x); }
inline float f64_to_f32(double x) {
    return detail::in_current_mode<float>(x, [](double d) { return static_cast<float>(d); });
}


// round.w: to nearest, ties to even, whatever the current mode.
inline std::int32_t round_to_s32(double x) {
    const double below = std::floor(x);
    const double fraction = x - below;
    double nearest = fraction < 0.5 ? below : below + 1.0;
    if (fraction == 0.5 && std::fmod(below, 2.0) == 0.0) nearest = below;
    return trunc_to_s32(nearest);
}
inline std::int32_t round_to_s32(float x) { return round_to_s32(static_cast<double>(x)); }
// floor.w and ceil.w.
inline std::int32_t floor_to_s32(double x) { return trunc_to_s32(std::floor(x)); }
inline std::int32_t floor_to_s32(float x) { return floor_to_s32(static_cast<double>(x)); }
inline std::int32_t ceil_to_s32(double x) { return trunc_to_s32(std::ceil(x)); }
inline std::int32_t ceil_to_s32(float x) { return ceil_to_s32(static_cast<double>(x)); }

// Float to signed 64-bit in the current rounding mode (cvt.l); invalid input as trunc_to_s64.
inline std::int64_t convert_to_s64(double x) {
    return detail::in_current_mode<std::int64_t>(x, [](double v) { return trunc_to_s64(std::nearbyint(v)); });
}
inline std::int64_t convert_to_s64(float x) { return convert_to_s64(static_cast<double>(x)); }

}  // namespace recomp
