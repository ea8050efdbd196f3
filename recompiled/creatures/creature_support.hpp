#pragma once

#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/angles.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

// What the creatures' behaviour callbacks share: the current character's object, the checked way
// from a slot number (a spawn's, a search's or a behaviour word's) to its object (the toolkit's),
// and the moves and stage tests they call. Game thread only.
namespace game::behaviours {

using objects::behaviour_of;

using game::found;
using game::SlotObject;

// The current character's slot and object (the slot field of its character record); nothing
// when that record names no slot (reported once).
inline std::optional<SlotObject> player(std::uint8_t* rdram, const char* function) {
    const PlayState play(rdram, kPlayState);
    const auto record = CharacterRecord::element(rdram, kCharacterRecords, play.current_character() & 3);
    return found(rdram, record.object_slot(), function);
}

inline std::uint32_t stage(std::uint8_t* rdram) { return PlayState(rdram, kPlayState).stage(); }

// The game's shared fall acceleration.
inline float gravity(std::uint8_t* rdram) { return kGravity.load(rdram); }

// The slot in halfword `entry` (0..6) of the object's contact list, or -1 (the callbacks' own).
using actors::contact;

// An angle brought into [0, 360) by whole turns (the world's rule: a value a turn no longer
// changes stays as it is).
using game::angles::wrap_degrees;

// The whole-degree heading from one slot to another, as a float.
inline float heading_to_object(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t from, std::int32_t to) {
    return recomp::s32_to_f32(game::heading_between(rdram, ctx, from, to));
}

inline float distance_to(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, float x, float y, float z) {
    return recomp::call<float>(rdram, ctx, func_80024EA4, slot, x, y, z);
}


// The segment test from the object's position along its velocity; the number of surfaces met.
inline std::uint8_t segment_test(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const CollisionResult r(rdram, kCollisionResult);
    recomp::call(rdram, ctx, func_80019F78, r.address(), stage(rdram), o.pos(0), o.pos(1), o.pos(2), o.velocity(0),
                 o.velocity(1), o.velocity(2));
    return r.hits();
}

// Tilts the object's model to a unit direction (x, y, z) by three of the game's doubles at tilt:
// rotation z from the direction's climb, rotation y from its heading.
inline void tilt_to(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float x, float y, float z,
                    std::uint32_t tilt) {
    const float root = game::square_root(rdram, ctx, 1.0f - y * y);
    const float t = recomp::call<float>(rdram, ctx, func_8000AE70, y / root);
    const double k1 = recomp::load_f64(rdram, tilt), k2 = recomp::load_f64(rdram, tilt + 8), k3 = recomp::load_f64(rdram, tilt + 16);
    o.set_rotation(2, recomp::f64_to_f32(-(k1 - recomp::f32_to_f64(t)) * k2));
    const float a = recomp::call<float>(rdram, ctx, func_8000B038, z, x);
    o.set_rotation(1, game::times(-a, k3));
}

// The floor and contact bytes the last stage test left.
inline bool on_floor(std::uint8_t* rdram) { return CollisionResult(rdram, kCollisionResult).recorded() != 0; }
inline bool met_surface(std::uint8_t* rdram) { return CollisionResult(rdram, kCollisionResult).hits() != 0; }

}  // namespace game::behaviours
