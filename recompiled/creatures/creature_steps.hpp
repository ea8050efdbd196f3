#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

// The calls the creatures of this folder make on every other frame, in the game's own terms: the
// current character, moving by the velocity (freely or through the stage's move test), turning,
// sounds, animations and the fall under the game's gravity. Game thread only.
namespace game::creature_steps {

using stage_objects::character_slot;
// The same steps as the other creatures' (`creature_support.hpp`): the fall acceleration and the
// mixed float and double arithmetic.
using behaviours::gravity;
using game::plus;
using game::times;

inline constexpr float kFarDegrees = 368640.0f;  // 1024 turns
inline constexpr std::uint32_t kStageCount = 19;

// The flag that takes an object out of the contact pass: set while a creature is hidden.
inline constexpr std::uint32_t kIntangible = objects::kDefeatMark;

// The frame every creature behaviour opens: room for a spawn's eight arguments.
inline constexpr std::uint32_t kFrame = 0x48;

// The current character's object (nothing, reported once under the function's name, when its
// record names no slot).
inline std::optional<GameObject> character(std::uint8_t* rdram, const char* function) {
    return objects::slot_object(rdram, character_slot(rdram), function);
}

// Whether progress flag n is still clear (its test answers non-zero).
inline bool flag_clear(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t n) {
    return !stage_objects::flag_set(rdram, ctx, n);
}

// Position += velocity through the stage's move test; true when the move met a floor.
inline bool walk(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    recomp::call<void>(rdram, ctx, func_80059760, o.address());
    return CollisionResult(rdram, kCollisionResult).recorded() != 0;
}

// Turns the yaw toward a point (x, z), by the difference over the divisor.
inline void turn_toward_point(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float x, float z, float divisor) {
    recomp::call<void>(rdram, ctx, func_800256CC, o.address(), x, z, divisor);
}

// speed - gravity x share, in double precision, stored as a float.
inline float fall(std::uint8_t* rdram, float speed, double share) {
    return game::minus_times(speed, gravity(rdram), share);
}

// The degrees brought into [0, 360) by whole turns, a value more than 1024 turns out first brought
// near by a remainder (an infinity becomes NaN). The creatures' own rule: the world's wrap
// (game::angles::wrap_degrees) leaves a value that a turn no longer changes as it is.
inline float wrap_degrees_by_remainder(float degrees) {
    if (std::fabs(degrees) > kFarDegrees) {
        degrees = std::fmod(degrees, 360.0f);
    }
    if (degrees >= 360.0f) {
        while (degrees >= 360.0f) degrees -= 360.0f;
    } else {
        while (degrees < 0.0f) degrees += 360.0f;
    }
    return degrees;
}

// A float of a scripted scene: written in the game's code or kept in its data.
struct SceneValue {
    float literal;
    std::uint32_t address;
    float get(std::uint8_t* rdram) const { return address == 0 ? literal : recomp::load_f32(rdram, address); }
};
constexpr SceneValue at(std::uint32_t address) { return {0.0f, address}; }
constexpr SceneValue is(float v) { return {v, 0}; }

// The current stage's surface level (0.0 for a stage number past the table, reported once).
inline float surface_level(std::uint8_t* rdram) {
    const std::uint32_t stage = PlayState(rdram, kPlayState).stage();
    if (stage >= kStageCount) {
        objects::report_once("creatures: the stage number is past the stage table; surface level 0.0");
        return 0.0f;
    }
    return StageEnvironment::element(rdram, kStageEnvironments, stage).split_height();
}

}  // namespace game::creature_steps
