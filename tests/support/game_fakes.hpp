#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "recomp/game_code.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

// Fakes of the game's routines that game code calls through its toolkit
// (recompiled/shared/routines.hpp), for a fixture to install by name with test::GameOverrides. Each
// reads its arguments as the routine does and notes one line through the fixture's Note (a
// function that takes the text), in one form for every fixture:
//   func_80008C6C  "sound <sound> <channel>"
//   func_80008D24  "sound <sound> <channel> at (<x>,<y>,<z>)"  (a sound at a point)
//   func_80008E10  "sound <sound> <channel> at <slot>"         (a sound that follows an object)
//   func_800090B0  "stop channel <channel>"
//   func_800073C0  "music <sequence> <player>"
//   func_80007648  "stop music <player>"
//   func_80007520  "fade music <frames> <player>"
//   func_800076E4  "music volume <volume> <player>"
//   func_80023644  "spawn <kind> <type> (<x>,<y>,<z>)", then " rot (<rx>,<ry>,<rz>)" for a turned one
//   func_80023498  "spawn-bare ..." (the same, without a shadow child)
//   func_80023FCC  "free <slot>"                                (the object leaves use)
//   func_80022F48  "animation <slot> <animation>"
//   func_80022F20  "install <slot> 0x<callback>"                (the object takes the callback, in state 0)
//   func_80012D40  "message <group> <entry> <options>"          (one frame of a conversation)
//   func_80077548  "stop character"
// (a channel or player is its low byte, as the routines take it; a float in its shortest decimal);
// func_80011528 hands out the numbers of a fixture's queue, then 0.
namespace test::fakes {

using Note = void (*)(const std::string&);

// A float as the notes write it: fixed point, without trailing zeros ("0.5", "-250", "1.25").
inline std::string number(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
inline std::string point(float x, float y, float z) { return "(" + number(x) + "," + number(y) + "," + number(z) + ")"; }
inline std::string low_byte(std::uint32_t v) { return std::to_string(v & 0xFF); }

// "<what> <first> <second>" of a routine that takes a number and a channel or player (its low byte).
template <typename First>
std::string with_byte(std::uint8_t* rdram, RegisterContext* ctx, const char* what) {
    const auto [first, second] = recomp::args<First, std::uint32_t>(rdram, ctx);
    return std::string(what) + " " + std::to_string(first) + " " + low_byte(second);
}
// "<what> <byte>" of a routine that takes a channel or player alone.
inline std::string byte_alone(RegisterContext* ctx, const char* what) {
    return std::string(what) + " " + low_byte(recomp::arg_u32(ctx, reg::a0));
}

template <Note note>
void sound(std::uint8_t* rdram, RegisterContext* ctx) {
    note(with_byte<std::int16_t>(rdram, ctx, "sound"));
}

template <Note note>
void sound_at_point(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [sound, channel, distance, volume, x, y, z] =
        recomp::args<std::int16_t, std::uint32_t, std::int16_t, std::int16_t, float, float, float>(rdram, ctx);
    (void)distance, (void)volume;
    note("sound " + std::to_string(sound) + " " + low_byte(channel) + " at " + point(x, y, z));
}

template <Note note>
void sound_following(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [sound, channel, slot] = recomp::args<std::int16_t, std::uint32_t, std::int16_t>(rdram, ctx);
    note("sound " + std::to_string(sound) + " " + std::to_string(channel) + " at " + std::to_string(slot));
}

template <Note note>
void stop_sound(std::uint8_t*, RegisterContext* ctx) {
    note(byte_alone(ctx, "stop channel"));
}

template <Note note>
void music(std::uint8_t* rdram, RegisterContext* ctx) {
    note(with_byte<std::int16_t>(rdram, ctx, "music"));
}
template <Note note>
void stop_music(std::uint8_t*, RegisterContext* ctx) {
    note(byte_alone(ctx, "stop music"));
}
template <Note note>
void fade_out_music(std::uint8_t* rdram, RegisterContext* ctx) {
    note(with_byte<std::uint16_t>(rdram, ctx, "fade music"));
}
template <Note note>
void music_volume(std::uint8_t* rdram, RegisterContext* ctx) {
    note(with_byte<std::int16_t>(rdram, ctx, "music volume"));
}

// The object a fake spawn hands out in a slot: in use, of the type, at the position.
inline game::GameObject occupy(std::uint8_t* rdram, std::int32_t slot, std::uint32_t type, float x, float y, float z) {
    const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
    o.set_in_use(1);
    o.set_type(static_cast<std::uint16_t>(type));
    o.set_pos(0, x);
    o.set_pos(1, y);
    o.set_pos(2, z);
    return o;
}

// The spawns hand out the slots of a fixture's list in turn (-1: the kind is full), then `next`
// and on; a slot handed out is in use with the spawn's type and placement.
template <Note note, std::vector<std::int32_t>* queued, std::int32_t* next, bool shadow = true>
void spawn(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [kind, type, x, y, z, rx, ry, rz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, ctx);
    std::int32_t slot = (*next)++;
    if (!queued->empty()) {
        slot = queued->front();
        queued->erase(queued->begin());
        (*next)--;
    }
    note(std::string(shadow ? "spawn " : "spawn-bare ") + std::to_string(kind) + " " + std::to_string(type) + " " +
         point(x, y, z) + (rx != 0.0f || ry != 0.0f || rz != 0.0f ? " rot " + point(rx, ry, rz) : ""));
    if (slot >= 0 && slot < 256) {
        const auto o = occupy(rdram, slot, type, x, y, z);
        o.set_rotation(0, rx);
        o.set_rotation(1, ry);
        o.set_rotation(2, rz);
    }
    recomp::set_result(ctx, slot);
}
template <Note note, std::vector<std::int32_t>* queued, std::int32_t* next>
void spawn_bare(std::uint8_t* rdram, RegisterContext* ctx) {
    spawn<note, queued, next, false>(rdram, ctx);
}

template <Note note>
void free_object(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot] = recomp::args<std::int16_t>(rdram, ctx);
    note("free " + std::to_string(slot));
    if (slot >= 0 && slot < 256) {
        game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot)).set_in_use(0);
    }
}

template <Note note>
void animation(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot, animation] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    note("animation " + std::to_string(slot) + " " + std::to_string(animation));
}

template <Note note>
void install(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot, callback] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    char text[48];
    std::snprintf(text, sizeof text, "install %d 0x%08X", slot, callback);
    note(text);
    if (slot >= 0 && slot < 256) {
        const auto o = game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
        o.set_callback(callback);
        o.set_state(0);
    }
}

// A conversation's frame answers what the fixture's `answer` gives.
template <Note note, std::int32_t (*answer)()>
void conversation_step(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [group, entry, options] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    note("message " + std::to_string(group) + " " + std::to_string(entry) + " " + std::to_string(options));
    recomp::set_result(ctx, answer());
}

// Stopping the character answers the fixture's `*stopped` (non-zero: it stands stopped); a fixture
// that leaves out the note does not record it.
template <auto* stopped, Note note = nullptr>
void stop_character(std::uint8_t*, RegisterContext* ctx) {
    if constexpr (note != nullptr) {
        note("stop character");
    }
    recomp::set_result(ctx, static_cast<std::int32_t>(*stopped));
}

template <std::deque<std::uint32_t>* queue>
void random_number(std::uint8_t*, RegisterContext* ctx) {
    std::uint32_t r = 0;
    if (!queue->empty()) {
        r = queue->front();
        queue->pop_front();
    }
    recomp::set_result(ctx, r);
}

}  // namespace test::fakes
