#pragma once

#include <cstdint>

#include "objects/game_objects.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/shared_records.hpp"

// The opening a behaviour callback shares with the others: its slot from a0 (low halfword,
// sign-extended), a stack frame of its own for the callees, and its record. Game thread only.
namespace game::objects {

// Runs body(slot, object) inside a frame of frame_size bytes; a slot outside the 256 is reported
// once under the function's name and the body does not run.
template <typename Body>
void run_behaviour(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t frame_size, const char* function, Body&& body) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, frame_size);
    const std::int32_t slot = slot_argument(a0);
    if (const auto o = slot_object(rdram, slot, function)) {
        body(slot, *o);
    }
}

}  // namespace game::objects
