// The steps the stage set pieces share. Game thread only, inside the object manager's frame pass.
#include "stages/set_piece_steps.hpp"

#include <cstdint>
#include <optional>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/player_records.hpp"
#include "shared/routines.hpp"

namespace game::stages {

namespace obj = objects;

std::int32_t character_slot(std::uint8_t* rdram) {
    // The mask keeps the record index within 0 to 3 whatever number the play state holds. The slot
    // itself comes back unchecked, so code that goes on to the object passes it through
    // slot_object or is_slot first.
    return CharacterRecord::element(rdram, kCharacterRecords, play(rdram).current_character() & 3).object_slot();
}

std::optional<GameObject> character(std::uint8_t* rdram, const char* function) {
    return obj::slot_object(rdram, character_slot(rdram), function);
}

float character_distance(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    return game::distance_between(rdram, ctx, slot, character_slot(rdram));
}

std::int32_t spawn_with_word(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t kind, std::uint32_t type, Point at,
                             float heading, std::int32_t word) {
    const std::int32_t slot = game::spawn_slot(rdram, ctx, kind, type, {at, heading});
    // A spawn that yields no slot skips the write: -1 cast to unsigned would index far outside the
    // object table. The caller still gets the value back and can test it.
    if (obj::is_slot(slot)) {
        GameObject::element(rdram, kGameObjects, static_cast<std::uint32_t>(slot)).set_vars(0, static_cast<std::uint32_t>(word));
    }
    return slot;
}

std::int32_t spawn_facing_character(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t kind, std::uint32_t type, Point at,
                                    float heading, const char* function) {
    const std::int32_t slot = game::spawn_slot(rdram, ctx, kind, type, {at, heading});
    if (const auto o = obj::slot_object(rdram, slot, function)) {
        // The heading is measured from the new object's slot, so this can only follow the spawn.
        // It replaces rotation 1, whatever heading the caller passed in.
        o->set_rotation(1, heading_to_character(rdram, ctx, slot));
    }
    return slot;
}

bool in_use(std::uint8_t* rdram, std::int32_t slot) {
    // The range test must come first, since it keeps a negative slot from being cast and used as
    // an index.
    return obj::is_slot(slot) && GameObject::element(rdram, kGameObjects, static_cast<std::uint32_t>(slot)).in_use() != 0;
}

bool flag_set(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t n) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80076FA0, n) == 0;  // 1 while the flag is clear
}

std::uint16_t stage_flags(std::uint8_t* rdram) {
    // The saved values are halfwords, one per stage, so stage 5 is read 10 bytes past
    // kSavedValues.
    return recomp::load_u16(rdram, kPlayState + PlayState::kSavedValues + 2 * std::uint32_t{play(rdram).stage()});
}

std::uint16_t surface(std::uint8_t* rdram) { return PlayerPlayState(rdram, kPlayState).surface(); }

void switch_off(std::uint8_t* rdram, std::uint32_t element) {
    const AreaState e = AreaState::element(rdram, kAreaStates, element);
    // Only this one flag is cleared and the others keep their values, so a repeated call changes
    // nothing more.
    e.set_flags(static_cast<std::uint16_t>(e.flags() & ~AreaState::kFlag));
}

void area_gate(std::uint8_t* rdram, std::uint16_t part, std::uint16_t type, std::uint32_t element) {
    // The part number is also the group number of the part's objects, which is why the search
    // below compares the group with it.
    if (active_part(rdram) != part) {
        return;
    }
    // One match among the slots is enough to leave the element alone. Once the last object is
    // gone, each further call while the part is active clears the flag again.
    for (std::uint32_t slot = 0; slot < obj::kSlotCount; slot++) {
        const GameObject o = GameObject::element(rdram, kGameObjects, slot);
        if (o.in_use() != 0 && o.group() == part && o.type() == type) {
            return;
        }
    }
    switch_off(rdram, element);
}

void free_group(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t group) {
    recomp::call<void>(rdram, ctx, func_800240CC, group);
}

void release_character(std::uint8_t* rdram, const char* function) {
    if (const auto c = character(rdram, function)) {
        // Only the suspended bit changes. When the character's slot names no object, nothing is
        // written.
        c->set_flags(c->flags() & ~obj::kSuspended);
    }
}

float heading_to_character(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    // The cast takes the low 16 bits as a signed number before the conversion, so a low half of
    // 0xFFFF gives -1.0 and not 65535.0.
    return recomp::s32_to_f32(static_cast<std::int16_t>(game::heading_between(rdram, ctx, slot, character_slot(rdram))));
}

}  // namespace game::stages
