#pragma once

#include <cstdint>

// The MIPS register file that travels with every call of compiled game code.

// One float register slot: a double, a 64-bit integer or two 32-bit halves. Single-precision
// values and 32-bit integers live in the low half.
union FloatRegister {
    double d;
    std::uint64_t u64;
    struct {
        float fl;
        float fl_high;
    };
    struct {
        std::uint32_t u32l;
        std::uint32_t u32h;
    };
};
static_assert(sizeof(FloatRegister) == 8);

struct RegisterContext {
    std::uint64_t r[32];     // r2/r3 = v0/v1, r4..r7 = a0..a3, r29 = sp, r31 = ra; 32-bit values sign-extended
    FloatRegister f[32];
    std::uint64_t hi;
    std::uint64_t lo;
    std::uint32_t* f_odd;    // 32-bit view of odd float register n: f_odd[2 * (n - 1)]
    std::uint32_t status;    // coprocessor-0 Status
    std::uint8_t fr_mode;    // 1 while Status bit 26 (FR) is set
    // The game function running over this context (recomp/game_code.hpp: running_game_function), or
    // null. Not a register: kept by the calls, read by the fault report.
    void (*running)(std::uint8_t* rdram, RegisterContext* ctx);

    // A fresh context: every register zero, 32-bit float mode (odd registers pair with even ones).
    RegisterContext() : r{}, f{}, hi(0), lo(0), f_odd(&f[0].u32h), status(0), fr_mode(0), running(nullptr) {}

    // The odd-register view points into this object, so a copy re-points it into the copy.
    RegisterContext(const RegisterContext& other) { *this = other; }
    RegisterContext& operator=(const RegisterContext& other) {
        for (int i = 0; i < 32; i++) {
            r[i] = other.r[i];
            f[i] = other.f[i];
        }
        hi = other.hi;
        lo = other.lo;
        status = other.status;
        fr_mode = other.fr_mode;
        f_odd = fr_mode ? &f[1].u32l : &f[0].u32h;
        running = other.running;
        return *this;
    }

    // The 32-bit word that the MIPS code names as odd float register n in the current mode.
    std::uint32_t& odd_float_word(int n) { return f_odd[2 * (n - 1)]; }
};

// Register numbers of the o32 convention.
namespace reg {
inline constexpr int zero = 0, at = 1, v0 = 2, v1 = 3, a0 = 4, a1 = 5, a2 = 6, a3 = 7;
inline constexpr int t0 = 8, t1 = 9, t2 = 10, t3 = 11, t4 = 12, t5 = 13, t6 = 14, t7 = 15;
inline constexpr int s0 = 16, s1 = 17, s2 = 18, s3 = 19, s4 = 20, s5 = 21, s6 = 22, s7 = 23;
inline constexpr int t8 = 24, t9 = 25, k0 = 26, k1 = 27, gp = 28, sp = 29, fp = 30, ra = 31;
}  // namespace reg

// Every game function, every runtime replacement of an SDK routine and every hookable entry:
// (RDRAM base, register context), arguments and results in the context by the o32 convention.
using RecompiledFunction = void(std::uint8_t* rdram, RegisterContext* ctx);
