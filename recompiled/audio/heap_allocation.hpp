#pragma once

#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

namespace game::audio {

// count x size bytes from the audio heap at heap through the library's allocator (0 when it is
// full). The allocator's fifth argument goes on the stack, so the call opens a frame of its own.
inline std::uint32_t allocate(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t heap, std::int32_t count,
                              std::uint32_t size) {
    recomp::Frame frame(ctx, 0x18);
    return recomp::call<std::uint32_t>(rdram, ctx, func_8008CE20, 0u, 0u, heap, count, size);
}

}  // namespace game::audio
