#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <type_traits>

#include "recomp/entry_points.hpp"
#include "recomp/float_conversions.hpp"
#include "recomp/rdram.hpp"
#include "recomp/register_context.hpp"

// Game code is built once, for the program and for the tests. In a build with NDEBUG its calls are
// direct unless the process makes test calls: the test executables of game code (they link
// recompiled_game_test) call install_test_calls() before main, and from then on every call
// honours the replacement a test installed for its callee (recomp/overrides.hpp) and checks the
// callee's sp, and every frame checks its size and home slots. The program never makes test
// calls, so each of its calls costs one well-predicted test of a flag and the context's record of
// the running function beside the call itself (bench/game_call_bench.cpp). Debug builds (without
// NDEBUG) check every call and frame. The frame and call templates of the two kinds of build live
// in an inline namespace of their own each, so a binary never mixes their bodies.
#if defined(NDEBUG)
#define ZENTO_GAME_CALL_MODE game_calls
#else
#define ZENTO_GAME_CALL_MODE debug_calls
#endif

// The toolkit of compiled game functions: argument and result passing by the o32 convention,
// emulated stack frames, and the game's numeric conversion rules.
namespace recomp {

namespace detail {
// Fatal reports of the checked calls: print what went wrong and end the process with exit code 1.
[[noreturn]] void callee_changed_sp(std::uint32_t expected, std::uint32_t actual);
[[noreturn]] void misaligned_frame(std::uint32_t size);
[[noreturn]] void bad_home_slot(std::uint32_t index);

// Whether this process makes test calls: set for good before main (install_test_calls), so it is
// read without synchronisation.
extern bool g_test_calls;

// A call of fn in a checked build or with test calls: fn's replacement, if a test installed one,
// then the sp check.
void checked_call(std::uint8_t* rdram, RegisterContext* ctx, RecompiledFunction* fn);

// The context of the calling host thread's outermost game code (run_game_entry), or null.
extern constinit thread_local RegisterContext* t_entry_context;
}  // namespace detail

// Runs fn as the outermost game code of the calling host thread (a game thread's entry, the boot's
// entry routine) over ctx, until it returns or unwinds: the context the fault report reads the
// running game function from.
inline void run_game_entry(std::uint8_t* rdram, RegisterContext* ctx, RecompiledFunction* fn) {
    struct Entered {
        RegisterContext* outer_context;
        RecompiledFunction* outer_function;
        RegisterContext* ctx;
        ~Entered() {
            ctx->running = outer_function;
            detail::t_entry_context = outer_context;
        }
    } entered{detail::t_entry_context, ctx->running, ctx};
    detail::t_entry_context = ctx;
    ctx->running = fn;
    fn(rdram, ctx);
}

// The game function the calling host thread runs: over the context of its outermost game code, the
// callee of the innermost call as it was called (a test's replacement is named by the function it
// replaces), or the entry routine itself. Null outside game code (a thread that never entered it),
// and for code that calls over a context of its own. Async-signal-safe: the fault report reads it on
// the faulting thread.
inline RecompiledFunction* running_game_function() {
    const RegisterContext* ctx = detail::t_entry_context;
    return ctx != nullptr ? ctx->running : nullptr;
}

// Makes every later call of game code in this process a test call. The test executables of game
// code call it before main (tests/support/game_test_calls.cpp); nothing else does.
void install_test_calls();

// Whether the calls and frames of game code are checked: always in debug builds, else only in
// test executables.
inline bool checked_calls() {
#if defined(NDEBUG)
    return __builtin_expect(detail::g_test_calls, false);
#else
    return true;
#endif
}

// The replacement installed for fn (recomp/overrides.hpp), or fn itself.
RecompiledFunction* overridden(RecompiledFunction* fn);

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

// The typed result of a game function: float and double in f0, 64-bit integers in v0:v1, other
// integers (and enums, bool) in v0, widened by their own signedness and held sign-extended.
template <typename T>
inline void set_result(RegisterContext* ctx, T value) {
    if constexpr (std::is_same_v<T, float>) {
        set_return_f32(ctx, value);
    } else if constexpr (std::is_same_v<T, double>) {
        set_return_f64(ctx, value);
    } else if constexpr (std::is_enum_v<T>) {
        set_result(ctx, static_cast<std::underlying_type_t<T>>(value));
    } else {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 8, "unsupported result type for a game function");
        if constexpr (sizeof(T) == 8) {
            set_return64(ctx, static_cast<std::uint64_t>(value));
        } else {
            set_return(ctx, static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
        }
    }
}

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

// N64 address of the stack byte at sp + offset (offset 0x10 is the fifth word of the argument list).
inline std::uint32_t stack_address(const RegisterContext* ctx, std::uint32_t offset) {
    return static_cast<std::uint32_t>(ctx->r[reg::sp]) + offset;
}

// ---- registers of a routine's own convention ---------------------------------------------------

// A few game routines take values in registers outside the o32 argument list (s- and t-registers,
// sp itself, a float register kept as a second result) or leave values for their caller beside v0
// and f0. The reader and writer below are the one way game code reaches such a register: integer
// registers hold 32-bit values sign-extended, and read back as the low bits in the type asked;
// float registers hold a single-precision value.
//     const auto [field, count] = recomp::registers<std::uint32_t, std::int16_t>(ctx, reg::s0, reg::s3);
//     recomp::set_registers(ctx, {{reg::s2, queue}, {reg::s3, slot}});

// One integer register and the 32-bit value it is given.
struct RegisterValue {
    int reg;
    std::uint32_t value;
    template <typename T>
        requires(std::is_integral_v<T> && sizeof(T) <= 4)
    constexpr RegisterValue(int r, T v) : reg(r), value(static_cast<std::uint32_t>(static_cast<std::int64_t>(v))) {}
};

inline void set_registers(RegisterContext* ctx, std::initializer_list<RegisterValue> values) {
    for (const RegisterValue& v : values) {
        ctx->r[v.reg] = sign_extend(v.value);
    }
}

template <typename T = std::uint32_t>
    requires(std::is_integral_v<T> && sizeof(T) <= 4)
inline T register_value(const RegisterContext* ctx, int r) {
    return static_cast<T>(static_cast<std::uint32_t>(ctx->r[r]));
}

// The values of the given registers as the types asked, in order.
template <typename... T, typename... R>
inline std::tuple<T...> registers(const RegisterContext* ctx, R... regs) {
    static_assert(sizeof...(T) == sizeof...(R), "one type for each register");
    return std::tuple<T...>{register_value<T>(ctx, static_cast<int>(regs))...};
}

// Float register i (f0 to f31), single precision.
inline float float_register(const RegisterContext* ctx, int i) { return ctx->f[i].fl; }
inline void set_float_register(RegisterContext* ctx, int i, float value) { ctx->f[i].fl = value; }

// The callee-saved registers s0 to s7 of a game function that passes values to its callees in
// them: taken when the object is made and put back when it dies, as the function's epilogue
// restores them.
class CalleeSaved {
public:
    explicit CalleeSaved(RegisterContext* ctx) : ctx_(ctx) {
        for (int i = 0; i < kCount; i++) {
            saved_[static_cast<std::size_t>(i)] = ctx->r[reg::s0 + i];
        }
    }
    ~CalleeSaved() {
        for (int i = 0; i < kCount; i++) {
            ctx_->r[reg::s0 + i] = saved_[static_cast<std::size_t>(i)];
        }
    }
    CalleeSaved(const CalleeSaved&) = delete;
    CalleeSaved& operator=(const CalleeSaved&) = delete;

private:
    static constexpr int kCount = 8;
    RegisterContext* ctx_;
    std::array<std::uint64_t, kCount> saved_{};
};

// ---- reading and writing arguments by the o32 convention --------------------------------------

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

// Walks the o32 argument list: word index, and whether leading float arguments still go to
// f12/f14 (only while no integer argument came first).
struct ArgCursor {
    unsigned word = 0;
    bool fp_regs = true;
    unsigned fp_index = 0;

    template <typename T>
    void align() {
        if constexpr (is_wide_v<T>) {
            word = (word + 1) & ~1u;  // 64-bit arguments start at an even word
        }
    }
    // The float register this float argument travels in, or -1 when it travels as words.
    template <typename T>
    int float_register() {
        if constexpr (is_fp_v<T>) {
            if (fp_regs && fp_index < 2) {
                word += is_wide_v<T> ? 2 : 1;
                return 12 + 2 * static_cast<int>(fp_index++);
            }
        } else {
            fp_regs = false;
        }
        return -1;
    }
};

struct ArgWriter : ArgCursor {
    std::uint8_t* rdram;
    RegisterContext* ctx;

    ArgWriter(std::uint8_t* base, RegisterContext* c) : rdram(base), ctx(c) {}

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
        align<T>();
        if (const int fr = float_register<T>(); fr >= 0) {
            if constexpr (std::is_same_v<T, float>) {
                ctx->f[fr].fl = value;
            } else if constexpr (std::is_same_v<T, double>) {
                ctx->f[fr].d = value;
            }
            return;
        }
        std::uint64_t bits;
        if constexpr (std::is_same_v<T, float>) {
            bits = float_bits(value);
        } else if constexpr (std::is_same_v<T, double>) {
            std::memcpy(&bits, &value, 8);
        } else {
            bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        }
        if constexpr (is_wide_v<T>) {
            put_word(static_cast<std::uint32_t>(bits >> 32));
        }
        put_word(static_cast<std::uint32_t>(bits));
    }
};

struct ArgReader : ArgCursor {
    const std::uint8_t* rdram;
    const RegisterContext* ctx;

    ArgReader(const std::uint8_t* base, const RegisterContext* c) : rdram(base), ctx(c) {}

    std::uint32_t get_word() {
        const std::uint32_t v = word < 4 ? static_cast<std::uint32_t>(ctx->r[reg::a0 + word])
                                         : load_u32(rdram, static_cast<std::uint32_t>(ctx->r[reg::sp]) + 4 * word);
        word++;
        return v;
    }

    template <typename T>
    T get() {
        static_assert(valid_arg<T>(), "unsupported argument type for a game function");
        align<T>();
        if (const int fr = float_register<T>(); fr >= 0) {
            if constexpr (std::is_same_v<T, float>) {
                return ctx->f[fr].fl;
            } else if constexpr (std::is_same_v<T, double>) {
                return ctx->f[fr].d;
            }
        }
        std::uint64_t bits = 0;
        if constexpr (is_wide_v<T>) {
            bits = static_cast<std::uint64_t>(get_word()) << 32;
        }
        bits |= get_word();
        if constexpr (std::is_same_v<T, float>) {
            return bits_float(static_cast<std::uint32_t>(bits));
        } else if constexpr (std::is_same_v<T, double>) {
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        } else if constexpr (is_wide_v<T>) {
            return static_cast<T>(bits);
        } else {
            // The low bits of the word, as the game's own narrow loads of an argument keep them.
            return static_cast<T>(static_cast<std::uint32_t>(bits));
        }
    }
};

}  // namespace detail

// The arguments of the running game function as the types of its signature, read by the o32
// convention exactly as call() writes them: a0..a3, then stack words from sp + 0x10 (the
// caller's frame), leading floats from f12 and f14, 64-bit values from an even register pair.
// Read them before opening the function's own frame, which moves sp:
//     const auto [object, speed] = recomp::args<std::uint32_t, float>(rdram, ctx);
template <typename... Args>
inline std::tuple<Args...> args(const std::uint8_t* rdram, const RegisterContext* ctx) {
    [[maybe_unused]] detail::ArgReader reader{rdram, ctx};
    return std::tuple<Args...>{reader.get<Args>()...};  // braces: read left to right
}

// ---- emulated stack frames and calls -----------------------------------------------------------

inline namespace ZENTO_GAME_CALL_MODE {

// Lowers sp by a frame of the function's own for as long as the object lives, so a callee that is
// handed a stack address (or reads stack arguments) sees the memory the game would. The size is
// the function's own frame size (its `addiu sp, sp, -size`), a multiple of 8.
class StackFrame {
public:
    StackFrame(RegisterContext* ctx, std::uint32_t size) : ctx_(ctx), size_(size) {
        if (checked_calls() && size % 8 != 0) {
            detail::misaligned_frame(size);
        }
        ctx_->r[reg::sp] = sign_extend(static_cast<std::uint32_t>(ctx_->r[reg::sp]) - size_);
    }
    ~StackFrame() { ctx_->r[reg::sp] = sign_extend(static_cast<std::uint32_t>(ctx_->r[reg::sp]) + size_); }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    // N64 address of the frame's byte at offset (sp + offset).
    std::uint32_t at(std::uint32_t offset) const { return static_cast<std::uint32_t>(ctx_->r[reg::sp]) + offset; }

    // N64 address of home slot i (0..3): where this function keeps its own register argument
    // a0..a3, the caller's sp + 4 * i, just above this frame.
    std::uint32_t home(std::uint32_t i) const {
        if (checked_calls() && i > 3) {
            detail::bad_home_slot(i);
        }
        return at(size_ + 4 * i);
    }

    std::uint32_t size() const { return size_; }

private:
    RegisterContext* ctx_;
    std::uint32_t size_;
};

// The short name game functions use.
using Frame = StackFrame;

// Keeps the first count register arguments (a0 upward) in their home slots above frame, as a
// function does that hands their addresses on or reads them back later.
inline void spill_register_arguments(std::uint8_t* rdram, const RegisterContext* ctx, const StackFrame& frame,
                                     std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; i++) {
        store_u32(rdram, frame.home(i), arg_u32(ctx, reg::a0 + static_cast<int>(i)));
    }
}

// Loads the arguments by the o32 convention (a0..a3, then stack words from sp + 0x10; leading
// floats in f12 and f14), calls fn with the same base and context, and returns the result as R:
// void, a 32-bit integer (v0), a 64-bit integer (v0:v1), float or double (f0).
// Stack arguments are written into the caller's own frame: open a StackFrame first.
// Checked calls (checked_calls()) call the replacement a test installed for fn, if any, and end the
// process when fn returns with sp changed.
template <typename R = std::int32_t, typename... Args>
inline R call(std::uint8_t* rdram, RegisterContext* ctx, RecompiledFunction* fn, Args... args) {
    [[maybe_unused]] detail::ArgWriter writer{rdram, ctx};
    (writer.put(args), ...);
    // The running game function for fn's duration (a store and a load in the context,
    // bench/game_call_bench). Not put back when fn unwinds (a quit or a reset ends the thread's game
    // code): run_game_entry does.
    RecompiledFunction* const caller = ctx->running;
    ctx->running = fn;
    if (checked_calls()) {
        detail::checked_call(rdram, ctx, fn);
    } else {
        fn(rdram, ctx);
    }
    ctx->running = caller;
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

}  // inline namespace ZENTO_GAME_CALL_MODE

// The game's numeric conversion rules are those of recomp/float_conversions.hpp.

}  // namespace recomp
