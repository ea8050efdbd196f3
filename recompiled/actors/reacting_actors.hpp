#pragma once

#include <cstdint>
#include <optional>

#include "objects/game_objects.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

// What the actors that react to the current character share: the character as they take it (its
// slot, for the toolkit's distance and heading routines, with its object) and their own wrap of a
// heading into [0, 360). Game thread only.
namespace game::actors {

struct CharacterTarget {
    std::int32_t slot;
    GameObject object;
};

// The current character's slot and object, or nothing (reported once under the function's name)
// when its record names no slot.
inline std::optional<CharacterTarget> character_target(std::uint8_t* rdram, const char* function) {
    const PlayState play(rdram, kPlayState);
    const auto record = CharacterRecord::element(rdram, kCharacterRecords, play.current_character() & 3);
    const std::int32_t slot = record.object_slot();
    if (const auto o = objects::slot_object(rdram, slot, function)) {
        return CharacterTarget{slot, *o};
    }
    return std::nullopt;
}

// The heading brought into [0, 360) by whole turns, as the actors do it themselves (a value so
// large that a turn no longer changes it stays as it is).
inline float wrap_degrees(float degrees) {
    constexpr float kTurn = 360.0f;
    while (degrees >= kTurn && degrees - kTurn != degrees) degrees -= kTurn;
    while (degrees < 0.0f && degrees + kTurn != degrees) degrees += kTurn;
    return degrees;
}

}  // namespace game::actors
