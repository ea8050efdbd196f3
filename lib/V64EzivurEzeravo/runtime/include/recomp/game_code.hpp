#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "recomp/entry_points.hpp"
#include "recomp/rdram.hpp"
#include "recomp/register_context.hpp"

// The toolkit of compiled game functions: argument and result passing by the o32 convention,
// emulated stack frames, and the game's numeric conversion rules.
namespace recomp {

// ---- registers as 32-bit values --------------------------------------------------------------

inline std::uint64_t sign_extend(std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }
inline std::uint64_t sign_extend(std::uint32_t v) { return sign_extend(static_cast<std::int32_t>(v)); }

inline std::int32_t arg_s32(const RegisterContext* ctx, int r) { return static_cast<std::int32_t>(ctx->r[r]); }
inline std::uint32_t arg_u32(const RegisterContext* ctx, int r) { return static_cast<std::uint32_t>(ctx->r[r]); }

// The 32-bit register results: v0 holds them sign-extended.
inline void set_return(RegisterContext* ctx, std::int32_t v) { ctx->r[reg::v0] = sign_extend(v); }
inline void set_return(RegisterContext* ctx, std::uint32_t v) { ctx->r[reg::v0] = sign_extend(v); }
inline void set_return64(RegisterContext* ctx, std::uint64_t v) {
    ctx->r[reg::v0] = sign_extend(static_cast<std::uint32_t>(v >> 32));
    ctx->r[reg::v1] = sign_extend(static_cast<std::uint32_t>(v));
}
inline void set_return_f32(RegisterContext* ctx, float v) { ctx->f[0].fl = v; }
inline void set_return_f64(RegisterContext* ctx, double v) { ctx->f[0].d = v; }

// A 64-bit argument in a register pair (a0:a1 or a2:a3), high word first.
inline std::uint64_t arg_pair(const RegisterContext* ctx, int high_reg) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ctx->r[high_reg])) << 32) |
           static_cast<std::uint32_t>(ctx->r[high_reg + 1]);
}

// The stack argument word at sp + offset (offset 0x10 is the fifth word of the argument list).
inline std::uint32_t stack_word(const std::uint8_t* rdram, const RegisterContext* ctx, std::uint32_t offset) {
    return load_u32(rdram, static_cast<std::uint32_t>(ctx->r[reg::sp]) + offset);
}
inline float stack_f32(const std::uint8_t* rdram, const RegisterContext* ctx, std::uint32_t offset) {
    return load_f32(rdram, static_cast<std::uint32_t>(ctx->r[reg::sp]) + offset);
}

inline std::uint32_t float_bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float bits_float(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// ---- emulated stack frames ------------------------------------------------------------------

// Lowers sp by a frame of the function's own for as long as the object lives, so a callee that is
// handed a stack address (or reads stack arguments) sees the memory the game would. The frame
// size must keep sp 8-byte aligned, as the game's compiler did.
class StackFrame {
public:
    StackFrame(RegisterContext* ctx, std::uint32_t size) : ctx_(ctx), size_(size) {
        ctx_->r[reg::sp] = sign_extend(static_cast<std::uint32_t>(ctx_->r[reg::sp]) - size_);
    }
    ~StackFrame() { ctx_->r[reg::sp] = sign_extend(static_cast<std::uint32_t>(ctx_->r[reg::sp]) + size_); }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    // N64 address of the frame's byte at offset (sp + offset).
    std::uint32_t at(std::uint32_t offset) const { return static_cast<std::uint32_t>(ctx_->r[reg::sp]) + offset; }

private:
    RegisterContext* ctx_;
    std::uint32_t size_;
};

// ---- calls by the o32 convention -------------------------------------------------------------

namespace detail {

template <typename T>
inline constexpr bool is_fp_v = std::is_floating_point_v<T>;

template <typename T>
inline constexpr bool is_wide_v = sizeof(T) == 8;

template <typename T>
constexpr bool valid_arg() {
    return std::is_same_v<T, float> || std::is_same_v<T, double> ||
           (std::is_integral_v<T> && sizeof(T) <= 8) || std::is_enum_v<T>;
}

struct ArgWriter {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    unsigned word = 0;      // o32 argument word index
    bool fp_regs = true;    // still placing leading float arguments in f12/f14
    unsigned fp_index = 0;

    void put_word(std::uint32_t v) {
        if (word < 4) {
            ctx->r[reg::a0 + word] = sign_extend(v);
        } else {
            store_u32(rdram, static_cast<std::uint32_t>(ctx->r[reg::sp]) + 4 * word, v);
        }
        word++;
    }

    template <typename T>
    void put(T value) {
        static_assert(valid_arg<T>(), "unsupported argument type for a game call");
        if constexpr (is_wide_v<T>) {
            word = (word + 1) & ~1u;  // 64-bit arguments start at an even word
        }
        if constexpr (is_fp_v<T>) {
            if (fp_regs && fp_index < 2) {
                FloatRegister& fr = ctx->f[12 + 2 * fp_index++];
                if constexpr (std::is_same_v<T, float>) {
                    fr.fl = value;
                } else {
                    fr.d = value;
                }
                word += is_wide_v<T> ? 2 : 1;
                return;
            }
            if constexpr (std::is_same_v<T, float>) {
                put_word(float_bits(value));
            } else {
                std::uint64_t bits;
                std::memcpy(&bits, &value, 8);
                put_word(static_cast<std::uint32_t>(bits >> 32));
                put_word(static_cast<std::uint32_t>(bits));
            }
        } else {
            fp_regs = false;
            if constexpr (is_wide_v<T>) {
                std::uint64_t bits = static_cast<std::uint64_t>(value);
                put_word(static_cast<std::uint32_t>(bits >> 32));
                put_word(static_cast<std::uint32_t>(bits));
            } else {
                put_word(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
            }
        }
    }
};

}  // namespace detail

// Loads the arguments by the o32 convention (a0..a3, then stack words from sp + 0x10; leading
// floats in f12 and f14), calls fn with the same base and context, and returns the result as R:
// void, a 32-bit integer (v0), a 64-bit integer (v0:v1), float or double (f0).
// Stack arguments are written into the caller's own frame: open a StackFrame first.
template <typename R = std::int32_t, typename... Args>
inline R call(std::uint8_t* rdram, RegisterContext* ctx, RecompiledFunction* fn, Args... args) {
    [[maybe_unused]] detail::ArgWriter writer{rdram, ctx};
    (writer.put(args), ...);
    fn(rdram, ctx);
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, float>) {
        return ctx->f[0].fl;
    } else if constexpr (std::is_same_v<R, double>) {
        return ctx->f[0].d;
    } else if constexpr (sizeof(R) == 8) {
        return static_cast<R>(arg_pair(ctx, reg::v0));
    } else {
        return static_cast<R>(static_cast<std::uint32_t>(ctx->r[reg::v0]));
    }
}

// The same through a function pointer stored by the game (an N64 address).
template <typename R = std::int32_t, typename... Args>
inline R call_address(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t vram, Args... args) {
    return call<R>(rdram, ctx, get_function(vram), args...);
}

// ---- the game's numeric conversion rules -------------------------------------------------------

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

}  // namespace recomp
