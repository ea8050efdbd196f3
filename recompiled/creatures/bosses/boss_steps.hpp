#pragma once

#include <cstdint>
#include <optional>

#include "creatures/creature_support.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/scenes_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/angles.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "world/lights.hpp"

// The steps every boss of this folder shares, in the game's calls: the frame of a boss (its slot,
// the current character and the distance to it), turning and moving, spawns at a point and slots
// checked before use, the message window's place, the camera hold, the object-update bit and the
// stage's progress halfword. The ground bosses'
// own steps (`ground_bosses.hpp`) take these from here. Behaviour callbacks run once per frame
// from the object manager, on the game thread only.
namespace game::boss_steps {

namespace obj = game::objects;

// ---- the game's arithmetic with its game-data doubles ------------------------------------------
// v x k, v + k and v - k in double precision, stored back as a float (the toolkit's).
using game::minus;
using game::plus;
using game::times;
// v compared with k, v widened to double.
inline bool below(float v, double k) { return recomp::f32_to_f64(v) < k; }

// ---- the object system's calls --------------------------------------------------------------------

// A random number drawn before its use: its unsigned remainder as a float (game::random_float_below
// draws and takes it in one).
inline float remainder(std::uint32_t r, std::uint32_t n) { return recomp::u32_to_f32(r % n); }

// An object's position, and the point a height above it (a spawn's place: game::spawn_slot takes a
// point, with a heading or not).
inline Point position(const GameObject& o) { return {o.pos(0), o.pos(1), o.pos(2)}; }
inline Point above(const GameObject& o, float height) { return {o.pos(0), o.pos(1) + height, o.pos(2)}; }

// Places an object on a circle around another at a height above its centre.
inline void place_around(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const GameObject& centre, float angle,
                         float radius, float height) {
    recomp::call(rdram, ctx, func_80025638, o.address(), centre.address(), angle, radius, height);
}
// Each velocity component a step toward a point `height` above another object.
inline void steer_toward(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const GameObject& target, float step,
                         float height) {
    recomp::call(rdram, ctx, func_80025A44, o.address(), target.address(), step, height);
}
inline void clamp_velocity(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float x, float y, float z) {
    recomp::call(rdram, ctx, func_80025B90, o.address(), x, y, z);
}
// Vertical velocity toward a height, never faster than `most`.
inline void climb_toward(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float height, float most, float step) {
    recomp::call(rdram, ctx, func_800259B4, o.address(), height, most, step);
}

// An angle brought into [0, 360) by whole turns (the world's rule: a value a turn no longer
// changes stays as it is).
using game::angles::wrap_degrees;
// The hit points the boss stores, through the port's health filter.
inline void store_hit_points(std::uint8_t* rdram, const GameObject& self, std::int32_t value) {
    self.set_hit_points(zentorik::cheats::filter_health_store(rdram, self.hit_points_address(), value));
}

// ---- sounds --------------------------------------------------------------------------------------

// The pitch ratio of a sound-effect channel, for the sounds it plays next.
inline void channel_pitch(std::uint8_t* rdram, RegisterContext* ctx, float ratio, std::uint32_t channel) {
    recomp::call(rdram, ctx, func_8000903C, ratio, channel);
}

// ---- the stage, the camera and the message window --------------------------------------------------

inline PlayState play(std::uint8_t* rdram) { return PlayState(rdram, kPlayState); }
inline CollisionResult collision(std::uint8_t* rdram) { return CollisionResult(rdram, kCollisionResult); }
// Whether the last stage test met the stage.
inline bool met_stage(std::uint8_t* rdram) { return collision(rdram).hits() != 0; }
// The first entry of a slot's contact list (-1: it touches nothing).
inline std::int16_t first_contact(std::uint8_t* rdram, std::int32_t slot) {
    return obj::contact(rdram, slot, 0);
}
// Moves by the velocity through the stage test, leaving the outcome in the collision result.
inline void stage_test(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    recomp::call(rdram, ctx, func_80019F78, kCollisionResult.address, std::uint32_t{play(rdram).stage()}, o.pos(0), o.pos(1), o.pos(2),
                 o.velocity(0), o.velocity(1), o.velocity(2));
}

// The stage's progress halfword: the bosses mark it when first set up and when defeated.
inline constexpr std::uint16_t kBossMet = 0x8000;
inline constexpr std::uint16_t kBossDefeated = 0x4000;
inline std::uint16_t progress(std::uint8_t* rdram) { return play(rdram).saved_values(play(rdram).stage()); }
inline void mark_progress(std::uint8_t* rdram, std::uint16_t bits) {
    play(rdram).set_saved_values(play(rdram).stage(), static_cast<std::uint16_t>(progress(rdram) | bits));
}

// The camera hold: 1 while a boss holds the camera.
inline void hold_camera(std::uint8_t* rdram, bool hold) { CameraState(rdram, kCameraState).set_frozen(hold ? 1 : 0); }
// The camera's follow of the character and a boss: the follow block's start (its heading from the
// heading the frame asks for, eye and target heights), and one frame of the follow.
inline void start_follow(std::uint8_t* rdram) {
    const SceneCamera c(rdram, kSceneCamera);
    c.set_follow_heading(c.desired_heading());
    c.set_eye_height(50.0f);
    c.set_target_height(60.0f);
}
inline void follow(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t character, std::int32_t boss) {
    recomp::call(rdram, ctx, func_8002646C, character, boss, 15.0f);
}

// The game's per-frame object updates (bit 0x01 of the game state's callback bits).
inline void set_updates(std::uint8_t* rdram, bool on) {
    const GameState state(rdram, kGameState);
    const auto bits = state.callback_bits();
    state.set_callback_bits(static_cast<std::uint8_t>(on ? bits | GameState::kUpdateOn : bits & ~GameState::kUpdateOn));
}

// The window's place for a boss's message (game::restore_message_window gives the play screens' back
// once the message is read).
inline void place_message_window(std::uint8_t* rdram) {
    const MessageWindow w(rdram, kMessageWindow);
    w.set_y(180);
    w.set_x(28);
}
// Shows message `number` of a group; true while it is still open (the boss asks once a frame, and
// the frame it answers false is the one the message was read and closed).
inline bool message_open(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t group, std::uint32_t number) {
    return game::conversation_step(rdram, ctx, group, number, 1u) != 0;
}
// Whether progress number n has been achieved.
inline bool achieved(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t n) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80076FA0, n) == 0;
}

// Light record n (0 and 8 are the scene's two main lights).
using game::lights::light_record;
inline void light_on(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t record, float x, float y, float z, float r, float g,
                     float b) {
    recomp::call(rdram, ctx, func_80022528, record, std::uint32_t{GameLight::kPoint}, x, y, z, r, g, b);
}
inline void light_off(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t record) {
    recomp::call(rdram, ctx, func_8002263C, record);
}

// ---- a boss's frame ------------------------------------------------------------------------------

// What a boss's states work with: its slot and object, the current character's slot and object
// (read afresh every frame) and the distance between them, and the mover it moves with.
struct Boss {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject self;
    std::int32_t player_slot;
    GameObject player;
    float dist;
    RecompiledFunction* mover;

    // Closes 1/k of the wrapped angle from the yaw to the character.
    void turn(float k) const { game::turn_toward(rdram, ctx, self.address(), player.address(), k); }
    // Moves by the velocity with the sphere test.
    void move() const { recomp::call(rdram, ctx, mover, self.address()); }
    void release_player() const { player.set_flags(player.flags() & ~obj::kSuspended); }
    void suspend_player() const { player.set_flags(player.flags() | obj::kSuspended); }
    double data(std::uint32_t address) const { return recomp::load_f64(rdram, address); }
};

// The current character's slot as its record holds it (not checked: see `open_boss`).
inline std::int32_t character_slot(std::uint8_t* rdram) {
    return CharacterRecord::element(rdram, kCharacterRecords, play(rdram).current_character() & 3).object_slot();
}

// The current character's slot and object; nothing (reported once) when its record names no slot.
inline std::optional<Boss> open_boss(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& self,
                                     RecompiledFunction* mover, const char* function) {
    const std::int32_t player_slot = character_slot(rdram);
    const auto player = obj::slot_object(rdram, player_slot, function);
    if (!player) {
        return std::nullopt;
    }
    const float dist = game::distance_between(rdram, ctx, slot, player_slot);
    return Boss{rdram, ctx, slot, self, player_slot, *player, dist, mover};
}

// Counts down the s32 counter at `address` (any record's countdown word, by its `_address()`);
// true when it ran out (the stored result is below 1).
inline bool run_out(std::uint8_t* rdram, std::uint32_t address) {
    const std::int32_t left = recomp::load_s32(rdram, address) - 1;
    recomp::store_s32(rdram, address, left);
    return left < 1;
}
// The same for the `frames` counter of a boss's words.
template <typename Words>
inline bool run_out(const Words& w) {
    return run_out(w.rdram(), w.frames_address());
}

// The hit reaction both bosses run at the end of a frame: any change of the hit points since the
// last frame sends the boss to its recoil state, and points below 1 (stored again through the
// health filter as 0) to its defeat at `defeat` unless the defeat has begun.
template <typename Words>
inline void react_to_hits(std::uint8_t* rdram, const GameObject& self, const Words& w, std::int32_t recoil, std::int32_t defeat) {
    if (self.hit_points() != w.seen_hit_points()) {
        self.set_state(recoil);
    }
    if (self.hit_points() < 1) {
        self.set_hit_points(zentorik::cheats::filter_health_store(rdram, self.hit_points_address(), 0));
        w.set_seen_hit_points(0);
        if (self.state() < defeat) {
            self.set_state(defeat);
        }
    }
}

}  // namespace game::boss_steps
