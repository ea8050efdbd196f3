#pragma once

#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"

// The opening a behaviour callback shares with the others: its slot from a0 (low halfword,
// sign-extended), a stack frame of its own for the callees, and its record. Game thread only.
namespace game::objects {

// The slot a behaviour callback is given in a0 and its object (nothing for a slot outside the 256,
// reported once). Reads only a0, so it may run before or after the callback opens its frame.
struct Behaviour {
    std::int32_t slot;
    std::optional<GameObject> object;
};
inline Behaviour behaviour_of(std::uint8_t* rdram, const RegisterContext* ctx, const char* function) {
    const std::int32_t slot = slot_argument(recomp::arg_u32(ctx, reg::a0));
    return {slot, slot_object(rdram, slot, function)};
}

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
