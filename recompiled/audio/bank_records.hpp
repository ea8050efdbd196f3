#pragma once

#include <cstdint>
#include <cstdio>

#include "recomp/rdram.hpp"

namespace game::audio {

// Whether a record of the game's sound-bank data that a player is about to follow lies in the
// console's memory. One that does not (a damaged bank) is reported on stderr and not followed.
inline bool bank_record_valid(std::uint32_t addr, std::uint64_t size, const char* what) {
    if (recomp::console_memory_range_valid(addr, size)) {
        return true;
    }
    std::fprintf(stderr, "A sound bank's %s at 0x%08X lies outside the console's memory; it is not played\n", what,
                 addr);
    return false;
}

}  // namespace game::audio
