#pragma once

#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

// What the actors' behaviour callbacks share: their slot argument, the contact lists and the current
// character's object (the game's routines they call and its float steps are the toolkit's,
// shared/routines.hpp). Game thread only.
namespace game::actors {

// The callback's slot and object (`shared/behaviour_entry.hpp`).
using objects::Behaviour;
using objects::behaviour_of;

// The slot in entry `entry` (0..6) of the object's contact list, or kNoContact.
using objects::contact;

// Steps a frames-left word down by one; true when it was 1 (the frame the effect ends).
template <typename Words>
inline bool count_down(const Words& w) {
    const std::int32_t was = w.frames_left();
    w.set_frames_left(was - 1);
    return was == 1;
}

// The slot of an object the contact test found touching this one this frame (entry 2), or -1.
inline std::int16_t touching(std::uint8_t* rdram, std::int32_t slot) { return contact(rdram, slot, 2); }

// The current character's object (reported once and nothing when its record names no slot).
inline std::optional<GameObject> current_character(std::uint8_t* rdram, const char* function) {
    const PlayState play(rdram, kPlayState);
    const auto record = CharacterRecord::element(rdram, kCharacterRecords, play.current_character() & 3);
    return objects::slot_object(rdram, record.object_slot(), function);
}

}  // namespace game::actors
