// Staging and reading a player's event queue in the audio tests: events are posted and read
// through the game's own queue routines, so what a test sees is what a handler would take.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

namespace test::audio {

// One queued event as a test compares it: type, the word that names its object, its delta.
struct Queued {
    std::int16_t type;
    std::uint32_t object;
    std::int32_t delta;
    bool operator==(const Queued&) const = default;
};

// The pending events of the queue at queue_addr, front first (at most 64).
inline std::vector<Queued> pending(std::uint8_t* rdram, std::uint32_t queue_addr) {
    std::vector<Queued> out;
    for (std::uint32_t at = game::EventQueue(rdram, queue_addr).events(); at != 0 && out.size() < 64;) {
        const game::EventListItem item(rdram, at);
        const game::AudioEvent event(rdram, at + game::EventListItem::kEvent);
        out.push_back({event.type(), event.object(), item.delta()});
        at = item.next();
    }
    return out;
}

// Sets a queue up over count items at items.
inline void set_up_queue(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t queue_addr, std::uint32_t items,
                         std::int32_t count) {
    recomp::call(rdram, ctx, func_80090FEC, queue_addr, items, count);
}

// Posts an event of a type naming object, staged at scratch.
inline void post(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t queue_addr, std::int16_t type,
                 std::uint32_t object, std::int32_t delta, std::uint32_t scratch = 0x80600000) {
    const game::AudioEvent event(rdram, scratch);
    event.set_type(type);
    event.set_object(object);
    recomp::call(rdram, ctx, func_80090E3C, queue_addr, scratch, delta);
}

}  // namespace test::audio
