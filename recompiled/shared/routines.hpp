#pragma once

#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/float_steps.hpp"
#include "shared/game_objects.hpp"

// The game's own routines that game code of more than one folder calls, each called once here by
// the game's convention (so a test's override of the routine by name replaces it for every
// caller), with the types of its arguments and result (the float steps the game computes in double
// precision are shared/float_steps.hpp's, included here). Game thread only, as the routines are.
namespace game {

// ---- sound effects (audio/sound_effects.cpp) ---------------------------------------------------

// A plain sound at its class volume, centred (func_80008C6C).
inline void play_sound(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t sound, std::uint32_t channel) {
    recomp::call<void>(rdram, ctx, func_80008C6C, sound, channel);
}

// A sound at a point, heard within `distance` and at most at `volume` (func_80008D24). Its
// point travels on the stack: the caller keeps a frame of its own.
inline void play_sound_at_point(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t sound, std::uint32_t channel,
                                std::int32_t distance, std::int32_t volume, float x, float y, float z) {
    recomp::call<void>(rdram, ctx, func_80008D24, sound, channel, distance, volume, x, y, z);
}

// A sound that follows the object in a slot (func_80008E10).
inline void play_sound_following(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t sound, std::uint32_t channel,
                                 std::int32_t slot) {
    recomp::call<void>(rdram, ctx, func_80008E10, sound, channel, slot);
}

// Stops the sound on a channel (func_800090B0).
inline void stop_sound(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t channel) {
    recomp::call<void>(rdram, ctx, func_800090B0, channel);
}

// ---- music (audio/music_players.cpp) ----------------------------------------------------------

// Plays a sequence on a music player; refused for an unknown sequence or player (func_800073C0).
inline void play_music(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t sequence, std::uint32_t player) {
    recomp::call<void>(rdram, ctx, func_800073C0, sequence, player);
}
// Stops a music player (func_80007648).
inline void stop_music(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t player) {
    recomp::call<void>(rdram, ctx, func_80007648, player);
}
// Sets a music player's volume (func_800076E4).
inline void set_music_volume(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t volume, std::uint32_t player) {
    recomp::call<void>(rdram, ctx, func_800076E4, volume, player);
}
// Fades a music player out over some frames; the music stops when the volume is down (func_80007520).
inline void fade_out_music(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t frames, std::uint32_t player) {
    recomp::call<void>(rdram, ctx, func_80007520, frames, player);
}

// ---- numbers and angles ------------------------------------------------------------------------

// The next random number, 0 to 65535 (func_80011528 without a new seed).
inline std::uint32_t random_number(std::uint8_t* rdram, RegisterContext* ctx) {
    return recomp::call<std::uint32_t>(rdram, ctx, func_80011528, 0u);
}

// A random number below n (n above 0): the next random number's unsigned remainder by n.
inline std::uint32_t random_below(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t n) {
    return random_number(rdram, ctx) % n;
}
// The same as a float, by the game's unsigned conversion.
inline float random_float_below(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t n) {
    return recomp::u32_to_f32(random_below(rdram, ctx, n));
}

// An angle in degrees brought into [0, 360) by the game's routine (func_8000ADE0);
// game::angles::wrap_degrees is the same rule for code that computes an angle without the call.
inline float wrap_angle(std::uint8_t* rdram, RegisterContext* ctx, float degrees) {
    return recomp::call<float>(rdram, ctx, func_8000ADE0, degrees);
}

// The SDK's sine and cosine of an angle in radians (func_8008C4E0, func_8008C6A0).
inline float sine(std::uint8_t* rdram, RegisterContext* ctx, float radians) {
    return recomp::call<float>(rdram, ctx, func_8008C4E0, radians);
}
inline float cosine(std::uint8_t* rdram, RegisterContext* ctx, float radians) {
    return recomp::call<float>(rdram, ctx, func_8008C6A0, radians);
}

// The SDK's square root, correctly rounded (func_8008C810).
inline float square_root(std::uint8_t* rdram, RegisterContext* ctx, float x) {
    return recomp::call<float>(rdram, ctx, func_8008C810, x);
}

// The difference b - a of two headings in degrees, folded into [-180, 180] (func_80074E68).
inline float heading_difference(std::uint8_t* rdram, RegisterContext* ctx, float a, float b) {
    return recomp::call<float>(rdram, ctx, func_80074E68, a, b);
}
// The whole-degree heading 0..359 of the vector (dx, dz), 0 along +z and 90 along +x; the
// routine takes dz first (func_80025C48).
inline std::int32_t vector_heading(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t dz, std::int32_t dx) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80025C48, dz, dx);
}

// ---- objects (objects/) ------------------------------------------------------------------------

// An object and its slot number, found through the checked accessor.
struct SlotObject {
    std::int32_t slot;
    GameObject object;
};

// The object in a slot that a spawn, a search or a word gave: nothing for -1 (none) and for a
// number outside the 256 slots (reported once under the function's name).
inline std::optional<GameObject> found_object(std::uint8_t* rdram, std::int32_t slot, const char* function) {
    if (slot == -1) {
        return std::nullopt;
    }
    return objects::slot_object(rdram, slot, function);
}
// The same with its slot number.
inline std::optional<SlotObject> found(std::uint8_t* rdram, std::int32_t slot, const char* function) {
    if (const auto o = found_object(rdram, slot, function)) {
        return SlotObject{slot, *o};
    }
    return std::nullopt;
}

// A point in the world.
struct Point {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Where a spawn places its object: the position, and the rotation in degrees about x, y and z; from
// its six numbers, or from a point with a heading (the rotation about y) or with all three rotations.
struct Placement {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float rx = 0.0f, ry = 0.0f, rz = 0.0f;

    constexpr Placement() = default;
    constexpr Placement(float px, float py, float pz, float rotation_x = 0.0f, float rotation_y = 0.0f,
                        float rotation_z = 0.0f)
        : x(px), y(py), z(pz), rx(rotation_x), ry(rotation_y), rz(rotation_z) {}
    constexpr Placement(const Point& at, float heading = 0.0f) : x(at.x), y(at.y), z(at.z), ry(heading) {}
    constexpr Placement(const Point& at, const Point& rotation)
        : x(at.x), y(at.y), z(at.z), rx(rotation.x), ry(rotation.y), rz(rotation.z) {}
};
// Whether a spawn gives its object the shadow child its type asks for (func_80023644) or none
// (func_80023498).
enum class ShadowChild { kWith, kWithout };

// Spawns an object of a kind and type at a placement: its slot as the game keeps it (the low
// halfword of the result), -1 when the kind has no free slot. For a caller that keeps the number
// (in a behaviour word, or to test it later); game::spawn hands back the checked object.
inline std::int32_t spawn_slot(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t kind, std::uint32_t type,
                               const Placement& at, ShadowChild shadow = ShadowChild::kWith) {
    return static_cast<std::int16_t>(recomp::call<std::int32_t>(rdram, ctx,
                                                                shadow == ShadowChild::kWith ? func_80023644 : func_80023498,
                                                                kind, type, at.x, at.y, at.z, at.rx, at.ry, at.rz));
}

// The same, as the spawned object: nothing when the kind has no free slot, and nothing (reported
// once under the function's name) for a slot outside the 256.
inline std::optional<SlotObject> spawn(std::uint8_t* rdram, RegisterContext* ctx, const char* function, std::uint32_t kind,
                                       std::uint32_t type, const Placement& at, ShadowChild shadow = ShadowChild::kWith) {
    return found(rdram, spawn_slot(rdram, ctx, kind, type, at, shadow), function);
}

// Gives the object in a slot a new behaviour callback, which starts in state 0; the object's
// address (func_80022F20).
inline std::uint32_t set_behaviour(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t callback) {
    return recomp::call<std::uint32_t>(rdram, ctx, func_80022F20, slot, callback);
}
// Gives the object in a slot that a spawn returned a behaviour callback (0 for none); nothing for a
// failed spawn's -1 or any other value outside the 256 slots.
inline void install(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t callback) {
    if (objects::is_slot(static_cast<std::int16_t>(slot))) {
        set_behaviour(rdram, ctx, slot, callback);
    }
}
// Frees the object in a slot (-1: nothing), its draw entries and its child (func_80023FCC).
inline void free_object(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    recomp::call<void>(rdram, ctx, func_80023FCC, slot);
}
// Sets the scale of the object in a slot on all three axes; the object's address (func_80024874).
inline std::uint32_t set_scale(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, float scale) {
    return recomp::call<std::uint32_t>(rdram, ctx, func_80024874, slot, scale);
}
// The distance between the objects in two slots; 0.0 when the second is not in use (func_80024E0C).
inline float distance_between(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t a, std::int32_t b) {
    return recomp::call<float>(rdram, ctx, func_80024E0C, a, b);
}
// The whole-degree heading from the object in one slot to the object in another (func_800253B0).
inline std::int32_t heading_between(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t from, std::int32_t to) {
    return recomp::call<std::int32_t>(rdram, ctx, func_800253B0, from, to);
}

// Sets the velocity of the object in a slot to a speed along its heading and a vertical speed
// (func_80024FC8).
inline void set_velocity(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, float speed, float vertical) {
    recomp::call<std::uint32_t>(rdram, ctx, func_80024FC8, slot, speed, vertical);
}
// Sets the horizontal velocity along the heading; the vertical speed stays (func_80024F20).
inline void set_heading_velocity(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, float speed) {
    recomp::call<std::uint32_t>(rdram, ctx, func_80024F20, slot, speed);
}
// Moves the object in a slot by its velocity, with no stage test (func_8002507C).
inline void move_by_velocity(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    recomp::call<void>(rdram, ctx, func_8002507C, slot);
}
// Turns the object at `from` toward the position of the object at `to` by the folded heading
// difference, divided by the divisor when it is above 1 (func_80025454).
inline void turn_toward(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t from, std::uint32_t to, float divisor) {
    recomp::call<void>(rdram, ctx, func_80025454, from, to, divisor);
}
// The nearest in-use object of a kind strictly within a distance of the asker, the asker
// excluded; -1 for none (func_80024CA0).
inline std::int32_t nearest_of_kind(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t kind, std::int32_t asker,
                                    float within) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80024CA0, kind, asker, within);
}

// Starts animation `animation` of the object in a slot (func_80022F48).
inline void set_animation(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t animation) {
    recomp::call<void>(rdram, ctx, func_80022F48, slot, animation);
}

// ---- element pools (core/element_pool.cpp) -----------------------------------------------------

// Sets up the pool at `header` over an element table and a handle array of `capacity` handles; the
// capacity (func_800151B4).
inline std::uint32_t init_pool(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t header, std::uint32_t elements,
                               std::uint32_t handles, std::uint32_t capacity) {
    return recomp::call<std::uint32_t>(rdram, ctx, func_800151B4, header, elements, handles, capacity);
}
// Takes the pool's next free handle and stores `value` in its element word; the handle, or -1 when
// every handle is taken (func_80015200).
inline std::int32_t take_pool_handle(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t header, std::uint32_t value) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80015200, header, value);
}
// Gives a handle back so that it is the next one handed out; its position, or -1 when it was not
// taken (func_80015258).
inline std::int32_t release_pool_handle(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t header, std::uint32_t handle) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80015258, header, handle);
}

// ---- the current character (player/character_callbacks.cpp) -----------------------------------

// Stops the current character for a message or a scene: true once it stands in its idle pose with
// its callback suspended, false (nothing changed) while it is in the air or in a miss or goal
// (func_80077548).
inline bool stop_character(std::uint8_t* rdram, RegisterContext* ctx) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80077548) != 0;
}

// ---- conversations (world/message_conversation.cpp) -------------------------------------------

// One frame of the conversation that shows entry `entry` of message group `group` (func_80012D40):
// 1 while it cannot start (the character cannot be stopped), 0 in the frame it ends, otherwise the
// page on show (from 1). Options: the high nibble starts it even when the character cannot be
// stopped, the low nibble frames it.
inline std::int32_t conversation_step(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t group, std::uint32_t entry,
                                      std::uint32_t options) {
    return recomp::call<std::int32_t>(rdram, ctx, func_80012D40, group, entry, options);
}

// ---- the message window (world/message_window.cpp) --------------------------------------------

// The message window's place, marker and blit as the play screens use them, and the play state's
// reveal speed, given back once a pickup's or a boss's message is read.
inline void restore_message_window(std::uint8_t* rdram) {
    const MessageWindow w(rdram, kMessageWindow);
    w.set_y(183);
    w.set_x(75);
    w.set_marker_period(5);
    w.set_marker_frames(4);
    w.set_marker_glyph(11);
    w.set_blit_mode(1);
    w.set_default_speed(PlayState(rdram, kPlayState).reveal_speed());
}

}  // namespace game
