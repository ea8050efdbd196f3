#pragma once

#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "scenes/scene_actor.hpp"
#include "shared/game_objects.hpp"

// The steps the stage set pieces share: the current character, the distance to it, spawns with a
// behaviour word, the set-piece data block, progress flags and the stage's flag halfword, the
// surface code under the character and the area gate. Behaviour callbacks run once per frame from
// the object manager, on the game thread only.
namespace game::stages {

inline constexpr std::uint16_t kNoSurface = 0xFFFF;
inline constexpr std::uint16_t kNoSlotHalf = 0xFFFF;  // a slot halfword that names no object

inline PlayState play(std::uint8_t* rdram) { return PlayState(rdram, kPlayState); }
inline CameraState camera(std::uint8_t* rdram) { return CameraState(rdram, kCameraState); }
inline GameLight light(std::uint8_t* rdram, std::uint32_t n) { return GameLight::element(rdram, kLightRecords, n); }

// The current character's slot, as the character record holds it.
std::int32_t character_slot(std::uint8_t* rdram);
// The current character's object; nothing (reported once) when its slot names none.
std::optional<GameObject> character(std::uint8_t* rdram, const char* function);
// The 3-D distance from an object to the current character.
float character_distance(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot);

// Spawns an object (kind, type, place, rotation y in degrees) with its shadow, its first behaviour
// word set; the slot or -1.
std::int32_t spawn_with_word(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t kind, std::uint32_t type, Point at,
                             float heading, std::int32_t word);
// Spawns an object that faces the current character once placed; its slot or -1.
std::int32_t spawn_facing_character(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t kind, std::uint32_t type, Point at,
                                    float heading, const char* function);
// Whether the object in such a slot is in use; a value outside the slots holds none.
bool in_use(std::uint8_t* rdram, std::int32_t slot);

// Loads a set piece's data block from the ROM into the set-piece data area.
inline void load_data_block(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t rom, std::uint32_t bytes) {
    scenes::read_scene_block(rdram, ctx, rom, bytes);
}

// Whether progress flag n is set.
bool flag_set(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t n);
// The current stage's flag halfword.
std::uint16_t stage_flags(std::uint8_t* rdram);
// The surface code under the current character (kNoSurface for none).
std::uint16_t surface(std::uint8_t* rdram);
// The number of the area part spawned last.
inline std::uint16_t active_part(std::uint8_t* rdram) { return kActivePartNumber.load(rdram); }

// Switches collision element n off (clears its flag bit 0).
void switch_off(std::uint8_t* rdram, std::uint32_t element);
// The area gate: while part P is active and no object of type T with group P is left, collision
// element E is switched off.
void area_gate(std::uint8_t* rdram, std::uint16_t part, std::uint16_t type, std::uint32_t element);

// Frees every object of a group.
void free_group(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t group);
// Clears the suspended bit of the current character's object.
void release_character(std::uint8_t* rdram, const char* function);
// The heading in whole degrees from one object to the current character's, as a float.
float heading_to_character(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot);

}  // namespace game::stages
