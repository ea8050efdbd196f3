#pragma once

#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

namespace game::audio {

// Takes one item out of a player's queue onto the queue's free list; the item after it keeps its
// time. For the players' handlers on the audio thread, which walk their own queue.
inline void drop_queued(std::uint8_t* rdram, RegisterContext* ctx, const EventQueue& queue, const EventListItem& item) {
    if (item.next() != 0) {
        const EventListItem later(rdram, item.next());
        later.set_delta(later.delta() + item.delta());
    }
    recomp::call(rdram, ctx, func_8008D2D0, item.address());
    recomp::call(rdram, ctx, func_8008D300, item.address(), queue.free_list_address());
}

// The event an item of a queue holds.
inline AudioEvent queued_event(std::uint8_t* rdram, std::uint32_t item) {
    return AudioEvent(rdram, item + EventListItem::kEvent);
}

}  // namespace game::audio
