#pragma once

#include <cstdint>
#include <optional>

#include "hooks/cheat_hooks.hpp"
#include "objects/behaviour_entry.hpp"
#include "objects/game_objects.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"

// What the three ground bosses (the fan-and-charge, leaping jaw and charging bosses) share: the
// current character, the object routines they call, spawns whose slots are checked before anything
// is written through them, the message window's settings around a boss's message, the camera
// blocks, the lights and the stage's boss word. Behaviour callbacks run once per frame from the
// object manager, on the game thread only.
namespace game::ground_bosses {

namespace obj = objects;

inline constexpr std::uint32_t kSpawnChannel = 2;  // the bosses' own sound channel
inline constexpr std::uint32_t kEffectChannel = 3;
inline constexpr std::uint32_t kMetMark = 0x8000, kBeatenMark = 0x4000;  // the stage's boss word
inline constexpr std::uint32_t kMessageMode = 1;

struct Point {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline PlayState play(std::uint8_t* rdram) { return PlayState(rdram, kPlayState); }
inline GameState game_state(std::uint8_t* rdram) { return GameState(rdram, kGameState); }
inline CameraState camera(std::uint8_t* rdram) { return CameraState(rdram, kCameraState); }
inline SceneCamera scene_camera(std::uint8_t* rdram) { return SceneCamera(rdram, kSceneCamera); }
inline GameLight light(std::uint8_t* rdram, std::uint32_t n) { return GameLight::element(rdram, kLightRecords, n); }
inline CollisionResult collision(std::uint8_t* rdram) { return CollisionResult(rdram, kCollisionResult); }
inline float load_float(std::uint8_t* rdram, std::uint32_t address) { return recomp::load_f32(rdram, address); }
inline double load_double(std::uint8_t* rdram, std::uint32_t address) { return recomp::load_f64(rdram, address); }

// v x k and v - k in double precision, stored back as a float.
inline float times(float v, double k) { return recomp::f64_to_f32(recomp::f32_to_f64(v) * k); }
inline float minus(float v, double k) { return recomp::f64_to_f32(recomp::f32_to_f64(v) - k); }
// A float compared with a double of the game's data in double precision.
inline bool below(float v, double k) { return recomp::f32_to_f64(v) < k; }

// The current character's slot as its record holds it; its object through the checked accessor.
inline std::int32_t character_slot(std::uint8_t* rdram) {
    return CharacterRecord::element(rdram, kCharacterRecords, play(rdram).current_character() & 3).object_slot();
}
inline std::optional<GameObject> object_of(std::uint8_t* rdram, std::int32_t slot, const char* function) {
    return obj::slot_object(rdram, slot, function);
}
// Sets or clears the suspended bit of the object in a slot (nothing for a slot that names none).
inline void suspend(std::uint8_t* rdram, std::int32_t slot, bool on, const char* function) {
    if (const auto o = object_of(rdram, slot, function)) {
        o->set_flags(on ? (o->flags() | obj::kSuspended) : (o->flags() & ~obj::kSuspended));
    }
}

// The stage's boss word (bit 15: met, bit 14: beaten; the two read at set-up choose messages).
inline std::uint32_t boss_word_address(std::uint8_t* rdram) {
    return kPlayState + PlayState::kSavedValues + 2 * std::uint32_t{play(rdram).stage()};
}
inline std::uint16_t boss_word(std::uint8_t* rdram) { return recomp::load_u16(rdram, boss_word_address(rdram)); }
inline void mark_boss(std::uint8_t* rdram, std::uint32_t bits) {
    recomp::store_u16(rdram, boss_word_address(rdram), static_cast<std::uint16_t>(boss_word(rdram) | bits));
}

inline float distance(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t a, std::int32_t b) {
    return recomp::call<float>(rdram, ctx, func_80024E0C, a, b);
}
// The heading in whole degrees from slot a to slot b.
inline std::int32_t heading(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t a, std::int32_t b) {
    return recomp::call<std::int32_t>(rdram, ctx, func_800253B0, a, b);
}
// b - a wrapped into [-180, 180].
inline float angle_difference(std::uint8_t* rdram, RegisterContext* ctx, float a, float b) {
    return recomp::call<float>(rdram, ctx, func_80074E68, a, b);
}
inline void animate(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t animation) {
    recomp::call<void>(rdram, ctx, func_80022F48, slot, animation);
}
inline void set_velocity_from_yaw(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, float horizontal, float vertical) {
    recomp::call<void>(rdram, ctx, func_80024FC8, slot, horizontal, vertical);
}
inline void move(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) { recomp::call<void>(rdram, ctx, func_8002507C, slot); }
// Turns the object toward another's position by 1/divisor of the wrapped difference.
inline void turn_toward(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, const GameObject& target, float divisor) {
    recomp::call<void>(rdram, ctx, func_80025454, self.address(), target.address(), divisor);
}
inline void sound(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t number, std::uint32_t channel) {
    recomp::call<void>(rdram, ctx, func_80008C6C, number, channel);
}
inline std::uint32_t random(std::uint8_t* rdram, RegisterContext* ctx) {
    return recomp::call<std::uint32_t>(rdram, ctx, func_80011528, 0u) & 0xFFFF;
}
// Puts the current character into its waiting pose and suspends it; true when it did.
inline bool take_control(std::uint8_t* rdram, RegisterContext* ctx) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80077548) != 0;
}
// One frame of a message; true on the frame it has been read and closed.
inline bool message_over(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t group, std::uint32_t number) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80012D40, group, number, kMessageMode) == 0;
}

// Spawns an object with its shadow: its slot, or -1 when its kind is full.
inline std::int32_t spawn(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t kind, std::uint32_t type, Point at,
                          float yaw = 0.0f) {
    return static_cast<std::int16_t>(
        recomp::call<std::int32_t>(rdram, ctx, func_80023644, kind, type, at.x, at.y, at.z, 0.0f, yaw, 0.0f));
}
// The object a spawn gave; nothing for a failed spawn's -1 (the kind was full, which is no fault)
// and, reported once, for any other value outside the 256 slots.
inline std::optional<GameObject> spawned_object(std::uint8_t* rdram, std::int32_t slot, const char* function) {
    return slot == -1 ? std::nullopt : object_of(rdram, slot, function);
}
// Installs a behaviour on a spawned slot; a failed spawn's -1 is skipped.
inline void install(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t behaviour) {
    if (obj::is_slot(slot)) {
        recomp::call<std::uint32_t>(rdram, ctx, func_80022F20, slot, behaviour);
    }
}
inline void free_slot(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    recomp::call<void>(rdram, ctx, func_80023FCC, slot);
}
inline Point position(const GameObject& o) { return {o.pos(0), o.pos(1), o.pos(2)}; }
inline Point above(const GameObject& o, float height) { return {o.pos(0), o.pos(1) + height, o.pos(2)}; }

// The hit points the boss stores, through the port's health filter.
inline void store_hit_points(std::uint8_t* rdram, const GameObject& self, std::int32_t value) {
    self.set_hit_points(zentorik::cheats::filter_health_store(rdram, self.hit_points_address(), value));
}

// The message window's place while a boss speaks, and its usual settings once the message is over.
inline void place_message_window(std::uint8_t* rdram) {
    const MessageWindow w(rdram, kMessageWindow);
    w.set_y(180);
    w.set_x(28);
}
inline void restore_message_window(std::uint8_t* rdram) {
    const MessageWindow w(rdram, kMessageWindow);
    w.set_marker_period(5);
    w.set_marker_frames(4);
    w.set_marker_glyph(11);
    w.set_blit_mode(1);
    w.set_y(183);
    w.set_x(75);
    w.set_default_speed(play(rdram).reveal_speed());
}

// The camera: the follow block's start, the follow of the character and the boss, the boss-scene
// placement, the glide and the hold byte that keeps the free camera off.
inline void start_follow(std::uint8_t* rdram) {
    const SceneCamera c = scene_camera(rdram);
    c.set_follow_heading(c.desired_heading());
    c.set_eye_height(50.0f);
    c.set_target_height(60.0f);
}
inline void follow(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t character, std::int32_t boss) {
    recomp::call<void>(rdram, ctx, func_8002646C, character, boss, 15.0f);
}
struct BossShot {
    float a, b, c, d, e, f, g;
};
inline void place_boss_camera(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t character, std::int32_t boss, const BossShot& s) {
    recomp::call<void>(rdram, ctx, func_80025FE8, character, boss, s.a, s.b, s.c, s.d, s.e, s.f, s.g);
}
inline void glide_step(std::uint8_t* rdram, RegisterContext* ctx) { recomp::call<void>(rdram, ctx, func_80026380); }
inline void hold_camera(std::uint8_t* rdram, bool on) { camera(rdram).set_frozen(on ? 1 : 0); }

// The frame-update bit of the game state, cleared while a boss's closing scene runs.
inline void set_update_bit(std::uint8_t* rdram, bool on) {
    const GameState s = game_state(rdram);
    s.set_callback_bits(static_cast<std::uint8_t>(on ? (s.callback_bits() | GameState::kUpdateOn)
                                                     : (s.callback_bits() & ~GameState::kUpdateOn)));
}

// The light levels of the scene's two main lights (records 0 and 8).
inline void set_scene_light_target(std::uint8_t* rdram, float level) {
    light(rdram, 0).set_target_brightness(level);
    light(rdram, 8).set_target_brightness(level);
}
inline void set_scene_light(std::uint8_t* rdram, float level) {
    for (const std::uint32_t n : {0u, 8u}) {
        light(rdram, n).set_brightness(level);
        light(rdram, n).set_target_brightness(level);
    }
}

// The explosion light of a defeat (record 2) at a point, its colour from three random values.
inline void light_explosion(std::uint8_t* rdram, Point at, float loss, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const GameLight l = light(rdram, 2);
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

// An angle brought into [0, 360) by whole turns.
inline float wrap_degrees(float a) {
    for (int i = 0; i < 64 && a < 0.0f; i++) a += 360.0f;
    for (int i = 0; i < 64 && a >= 360.0f; i++) a -= 360.0f;
    return a;
}

}  // namespace game::ground_bosses
