#pragma once

#include <cstdint>

#include "recomp/rdram.hpp"

namespace game::audio {

// True when [addr, addr + bytes) lies in the console's memory: the test for a word of the game's
// data that should lead to a record before the record is read or written.
inline bool in_console_memory(std::uint32_t addr, std::uint32_t bytes) {
    return addr >= recomp::kKseg0Base &&
           std::uint64_t{addr} + bytes <= std::uint64_t{recomp::kKseg0Base} + recomp::kConsoleMemorySize;
}

}  // namespace game::audio
