#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/virtual_memory.hpp"
#include "recomp/rdram.hpp"

// What the fuzz targets over game code share: one emulated RDRAM for the whole run (reserved and
// committed as the start routine does, never freed) and a check that ends the run when it fails.
namespace fuzz {

inline std::uint8_t* reserve_rdram() {
    auto* memory = static_cast<std::uint8_t*>(platform::reserve_memory(recomp::kRdramReservation));
    if (memory == nullptr || !platform::commit_memory(memory, recomp::kRdramWindow)) std::abort();
    return memory;
}

inline void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzz
