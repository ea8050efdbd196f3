#pragma once

#include <cstdint>

// The game session: the start of every game thread, the boot, soft reset.
namespace recomp {

// The body of a game thread once it first runs (on that thread): a fresh register context on the
// host stack with a0 = arg and sp = initial_sp, then the function at entry_vram.
void run_game_thread_entry(std::uint8_t* rdram, std::uint32_t entry_vram, std::uint32_t initial_sp, std::uint32_t arg);

}  // namespace recomp
