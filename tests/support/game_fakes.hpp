#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "recomp/game_code.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

// Fakes of the game's routines that game code calls through its toolkit
// (recompiled/shared/routines.hpp), for a fixture to install by name with test::GameOverrides. Each
// reads its arguments as the routine does and notes one line through the fixture's Note (a
// function that takes the text), in one form for every fixture:
//   func_80008E10  "sound <sound> <channel> at <slot>"    (a sound that follows an object)
//   func_80022F48  "animation <slot> <animation>"
//   func_80022F20  "install <slot> 0x<callback>"           (the object takes the callback, in state 0)
// and func_80011528 hands out the numbers of a fixture's queue, then 0.
namespace test::fakes {

using Note = void (*)(const std::string&);

template <Note note>
void sound_following(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [sound, channel, slot] = recomp::args<std::int16_t, std::uint32_t, std::int16_t>(rdram, ctx);
    note("sound " + std::to_string(sound) + " " + std::to_string(channel) + " at " + std::to_string(slot));
}

template <Note note>
void animation(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot, animation] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    note("animation " + std::to_string(slot) + " " + std::to_string(animation));
}

template <Note note>
void install(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot, callback] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    char text[48];
    std::snprintf(text, sizeof text, "install %d 0x%08X", slot, callback);
    note(text);
    if (slot >= 0 && slot < 256) {
        const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        o.set_callback(callback);
        o.set_state(0);
    }
}

template <std::deque<std::uint32_t>* queue>
void random_number(std::uint8_t*, RegisterContext* ctx) {
    std::uint32_t r = 0;
    if (!queue->empty()) {
        r = queue->front();
        queue->pop_front();
    }
    recomp::set_result(ctx, r);
}

}  // namespace test::fakes
