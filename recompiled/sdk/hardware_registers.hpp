#pragma once

// The console's PI and SI hardware registers. The runtime maps none of them: they lie outside the
// emulated RDRAM, and nothing in the game reaches the SDK routines that touch them. Such a routine
// reports the register it would reach and ends the process instead of touching host memory.
#include <cstdint>

#include "recomp/rdram.hpp"

namespace sdk {

inline constexpr std::uint32_t kPiStatus = 0xA4600010;
inline constexpr std::uint32_t kPiDomain2Latency = 0xA4600024;
inline constexpr std::uint32_t kSiDramAddress = 0xA4800000;
inline constexpr std::uint32_t kSiStatus = 0xA4800018;

// Prints "<function> reaches the hardware register 0x…, which has no model here" and ends the
// process with exit code 1. Any game thread.
[[noreturn]] void unmodelled_register(const char* function, std::uint32_t address);

// Whether address lies in the emulated RDRAM window (what game code may dereference).
inline bool in_rdram(std::uint32_t address) {
    return address >= recomp::kKseg0Base && address - recomp::kKseg0Base < recomp::kRdramWindow;
}

}  // namespace sdk
