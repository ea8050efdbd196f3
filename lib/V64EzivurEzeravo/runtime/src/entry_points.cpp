/*
 * Helpers for compiled game code that touches CPU state or reaches a point it cannot continue
 * from: the COP0 status register, the FPU rounding mode, break instructions and jump table misses.
 * The last two print where they happened and end the process.
 */
#include "recomp/entry_points.hpp"

#include <cfenv>
#include <cstdio>
#include <cstdlib>

#include "platform/quick_exit.hpp"

namespace {
constexpr std::uint32_t kStatusFr = 0x04000000u;

// MIPS RM field (bits 0-1 of the FPU control/status register) to the host's rounding modes.
constexpr int kHostRounding[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
}  // namespace

std::uint64_t cop0_status_read(RegisterContext* ctx) {
    // Sign-extended as a 32-bit move into a 64-bit register is: 0x80000000 reads as
    // 0xFFFFFFFF80000000.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(ctx->status)));
}

void cop0_status_write(RegisterContext* ctx, std::uint64_t value) {
    std::uint32_t new_status = static_cast<std::uint32_t>(value);
    std::uint32_t changed = new_status ^ ctx->status;
    if (changed & kStatusFr) {
        bool fr = (new_status & kStatusFr) != 0;
        // With FR set, odd registers are separate, so they start at the low half of f[1]; with it
        // clear, an odd register is the upper half of the even one before it.
        ctx->f_odd = fr ? &ctx->f[1].u32l : &ctx->f[0].u32h;
        ctx->fr_mode = fr ? 1 : 0;
        changed &= ~kStatusFr;
    }
    // FR was masked out above, so any bit left here is a change that has no emulation.
    if (changed != 0) {
        std::printf("Unhandled status register bits changed: 0x%08X\n", changed);
        std::fflush(stdout);
        platform::quick_exit(EXIT_FAILURE);
    }
    ctx->status = new_status;
}

void do_break(std::uint32_t vram) {
    std::printf("Encountered break at original vram 0x%08X\n", vram);
    std::fflush(stdout);
    platform::quick_exit(EXIT_FAILURE);
}

void switch_error(const char* function, std::uint32_t vram, std::uint32_t jump_table) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", function, vram, jump_table);
    std::fflush(stdout);
    platform::quick_exit(EXIT_FAILURE);
}

void set_fpu_rounding_mode(std::uint32_t fcr31) {
    std::fesetround(kHostRounding[fcr31 & 3]);
}

std::uint32_t get_fpu_rounding_mode() {
    int host = std::fegetround();
    for (std::uint32_t rm = 0; rm < 4; rm++) {
        if (kHostRounding[rm] == host) {
            return rm;
        }
    }
    // A host mode outside the table reads as 0, round to nearest.
    return 0;
}
