#pragma once

#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

// What the pickups share: the vertical ground test under them, the hand-over to the
// fly-to-collector step, the progress-bit number of a type, and the message window's place while
// an item message is up. Game thread only, from behaviour callbacks.
namespace game::actors::pickups {

inline constexpr std::uint32_t kItemMessageGroup = 19;
inline constexpr std::uint32_t kItemSetFirst = 30, kItemSetSecond = 174;  // the pooled element set shown with it
inline constexpr std::uint32_t kComposeCount = 6;                         // the composer's value that prints the count
inline constexpr std::uint32_t kEffectChannel = 0;

// Runs the vertical ground test from the object's position along `vertical`; true when it meets
// the ground (the result record then holds the height met).
inline bool meets_ground(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float vertical) {
    recomp::call<void>(rdram, ctx, func_8001B734, kCollisionResult.address, std::uint32_t{PlayState(rdram, kPlayState).stage()},
                       o.pos(0), o.pos(1), o.pos(2), vertical);
    return GroundHit(rdram, kCollisionResult).hit() != 0;
}

// Hands a collected object to the fly-to-collector step (state 0), marked with the far-away flag
// on its way.
inline void fly_to_collector(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    game::set_behaviour(rdram, ctx, slot, address_of::func_80039000);
    o.set_flags(o.flags() | objects::kFreedWhenFar);
}

// The progress-bit number of an object type (stage data; 255 for none).
inline std::uint32_t progress_bit(std::uint8_t* rdram, std::uint32_t type) {
    return kTypeProgressBits.load(rdram, type);
}

// Where the message window sits while an item message is up.
inline void place_item_message(std::uint8_t* rdram) {
    const MessageWindow w(rdram, kMessageWindow);
    w.set_y(176);
    w.set_x(32);
}

// Pauses or resumes the play update of the game loop (while an item message is up).
inline void set_play_update(std::uint8_t* rdram, bool on) {
    const GameState g(rdram, kGameState);
    g.set_callback_bits(static_cast<std::uint8_t>(on ? g.callback_bits() | GameState::kUpdateOn
                                                     : g.callback_bits() & ~GameState::kUpdateOn));
}

// The current character's slot and object (nothing, reported once, when its record names no slot).
struct Character {
    std::int32_t slot;
    GameObject object;
};
inline std::optional<Character> character(std::uint8_t* rdram, const char* function) {
    const PlayState play(rdram, kPlayState);
    const std::int32_t slot = CharacterRecord::element(rdram, kCharacterRecords, play.current_character() & 3).object_slot();
    if (const auto o = objects::slot_object(rdram, slot, function)) {
        return Character{slot, *o};
    }
    return std::nullopt;
}

// Lets the current character move again after a message stopped it.
inline void resume_character(std::uint8_t* rdram, const char* function) {
    if (const auto h = current_character(rdram, function)) {
        h->set_flags(h->flags() & ~objects::kSuspended);
    }
}

}  // namespace game::actors::pickups
