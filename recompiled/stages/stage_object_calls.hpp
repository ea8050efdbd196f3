#pragma once

#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

// What the area controllers, conversation objects, the race host and the gallery of this folder
// ask of the object system and the progress flags, in the game's calls. Game thread only.
namespace game::stage_objects {

// The current character's object slot (the character record's slot of the PlayState's current
// character).
inline std::int32_t character_slot(std::uint8_t* rdram) {
    const PlayState play(rdram, kPlayState);
    const CharacterRecord record = CharacterRecord::element(rdram, kCharacterRecords, play.current_character() & 3);
    return record.object_slot();
}

// The current character's object (nothing, reported once, for a slot outside the 256).
inline std::optional<GameObject> character(std::uint8_t* rdram, const char* function) {
    return objects::slot_object(rdram, character_slot(rdram), function);
}

// Whether progress flag n is set (the test answers 0 for a set flag).
inline bool flag_set(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t n) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80076FA0, n) == 0;
}

inline void free_group(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t group) {
    recomp::call<void>(rdram, ctx, func_800240CC, group);
}

// Whether an in-use object of the group and type exists (all 256 slots are searched).
inline bool group_has_type(std::uint8_t* rdram, std::uint16_t group, std::uint16_t type) {
    for (std::uint32_t slot = 0; slot < static_cast<std::uint32_t>(objects::kSlotCount); slot++) {
        const GameObject o = GameObject::element(rdram, kGameObjects, slot);
        if (o.in_use() != 0 && o.group() == group && o.type() == type) {
            return true;
        }
    }
    return false;
}

// Loads a set piece's data block from the ROM into the set-piece data area, recording its size and
// destination first; returns when the copy is complete.
inline void load_set_piece_block(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t rom, std::uint32_t bytes) {
    kRomLoadSize.store(rdram, bytes);
    kRomLoadDestination.store(rdram, kSceneExtraData);
    recomp::call<void>(rdram, ctx, func_800111F0, rom, kSceneExtraData.address, bytes);
}

// The gate of an area part: while part p is the active part and no object of type t is left in
// its group, collision element e is switched off (bit 0 of its flags cleared; never set again).
inline void area_gate(std::uint8_t* rdram, std::uint16_t p, std::uint16_t t, std::uint32_t e) {
    if (kActivePartNumber.load(rdram) != p || group_has_type(rdram, p, t)) {
        return;
    }
    const AreaState element = AreaState::element(rdram, kAreaStates, e);
    element.set_flags(static_cast<std::uint16_t>(element.flags() & ~AreaState::kFlag));
}

}  // namespace game::stage_objects
