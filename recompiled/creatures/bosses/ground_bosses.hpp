#pragma once

#include <cstdint>
#include <optional>

#include "creatures/bosses/boss_steps.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/scenes_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

// What the three ground bosses (the fan-and-charge, leaping jaw and charging bosses) share beyond
// the steps of every boss (`boss_steps.hpp`, taken from there by name): the current character and
// its suspension, animations, the boss-scene camera, the scene lights and the explosion light.
// Behaviour callbacks run once per frame from the object manager, on the game thread only.
namespace game::ground_bosses {

namespace obj = objects;

// The steps of every boss.
using boss_steps::above;
using boss_steps::below;
using boss_steps::character_slot;
using boss_steps::collision;
using boss_steps::follow;
using boss_steps::hold_camera;
using boss_steps::kBossDefeated;
using boss_steps::kBossMet;
using boss_steps::light_record;
using boss_steps::mark_progress;
using boss_steps::message_open;
using boss_steps::minus;
using boss_steps::place_message_window;
using boss_steps::play;
using game::Point;
using boss_steps::position;
using boss_steps::progress;
using boss_steps::set_updates;
using boss_steps::start_follow;
using boss_steps::store_hit_points;
using boss_steps::times;
using boss_steps::wrap_degrees;
// These bosses keep the low 16 bits of a random number, and install only on a slot of the 256.

inline constexpr std::uint32_t kSpawnChannel = 2;  // the bosses' own sound channel
inline constexpr std::uint32_t kEffectChannel = 3;

inline GameState game_state(std::uint8_t* rdram) { return GameState(rdram, kGameState); }
inline CameraState camera(std::uint8_t* rdram) { return CameraState(rdram, kCameraState); }
inline SceneCamera scene_camera(std::uint8_t* rdram) { return SceneCamera(rdram, kSceneCamera); }

// Sets or clears the suspended bit of the object in a slot (nothing for a slot that names none).
inline void suspend(std::uint8_t* rdram, std::int32_t slot, bool on, const char* function) {
    if (const auto o = obj::slot_object(rdram, slot, function)) {
        o->set_flags(on ? (o->flags() | obj::kSuspended) : (o->flags() & ~obj::kSuspended));
    }
}

// The camera: the boss-scene placement and the glide.
struct BossShot {
    float a, b, c, d, e, f, g;
};
inline void place_boss_camera(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t character, std::int32_t boss, const BossShot& s) {
    recomp::call<void>(rdram, ctx, func_80025FE8, character, boss, s.a, s.b, s.c, s.d, s.e, s.f, s.g);
}
inline void glide_step(std::uint8_t* rdram, RegisterContext* ctx) { recomp::call<void>(rdram, ctx, func_80026380); }

// The light levels of the scene's two main lights (records 0 and 8).
inline void set_scene_light_target(std::uint8_t* rdram, float level) {
    light_record(rdram, 0).set_target_brightness(level);
    light_record(rdram, 8).set_target_brightness(level);
}
inline void set_scene_light(std::uint8_t* rdram, float level) {
    for (const std::uint32_t n : {0u, 8u}) {
        light_record(rdram, n).set_brightness(level);
        light_record(rdram, n).set_target_brightness(level);
    }
}

// The explosion light of a defeat (record 2) at a point, its colour from three random values.
inline void light_explosion(std::uint8_t* rdram, Point at, float loss, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const GameLight l = light_record(rdram, 2);
    l.set_kind(GameLight::kPointWithFallOff);
    l.set_pos(0, at.x);
    l.set_pos(1, at.y);
    l.set_pos(2, at.z);
    l.set_range(2000.0f);
    l.set_loss(loss);
    l.set_colour(0, 190.0f + recomp::u32_to_f32(r & 63));
    l.set_colour(1, 64.0f + recomp::u32_to_f32(g & 63));
    l.set_colour(2, recomp::u32_to_f32(b & 63));
}

}  // namespace game::ground_bosses
