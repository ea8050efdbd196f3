#pragma once

#include <cstdint>
#include <optional>

#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/angles.hpp"
#include "shared/game_objects.hpp"

// What the actors that react to the current character share: the character as they take it (its
// slot, for the toolkit's distance and heading routines, with its object) and the world's wrap of a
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

// An angle brought into [0, 360) by whole turns (the world's rule: a value a turn no longer
// changes stays as it is).
using game::angles::wrap_degrees;

}  // namespace game::actors
