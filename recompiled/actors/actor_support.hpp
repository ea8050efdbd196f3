#pragma once

#include <cstdint>
#include <optional>

#include "objects/game_objects.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

// What the actor behaviours share: the object touching one this frame, the current character's
// object and draw entry 0 of an object. Game thread only.
namespace game::actors {

// Entry +0x04 of the object's contact list: the slot of an object the contact test found touching
// it this frame, or -1.
inline std::int16_t touching(std::uint8_t* rdram, std::int32_t slot) {
    constexpr std::uint32_t kEntries = 7, kTouchingEntry = 2;
    return recomp::load_s16(rdram, kContactLists + 2 * (kEntries * static_cast<std::uint32_t>(slot) + kTouchingEntry));
}

// The current character's object (reported once and nothing when its record names no slot).
inline std::optional<GameObject> current_character(std::uint8_t* rdram, const char* function) {
    const PlayState play(rdram, kPlayState);
    const auto record = CharacterRecord::element(rdram, kCharacterRecords, play.current_character() & 3);
    return objects::slot_object(rdram, record.object_slot(), function);
}

}  // namespace game::actors
