#pragma once

#include <cstdint>
#include <optional>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

// What the player code shares: the player object behind a slot address, its character's input
// counters, stick block and collision record, and the per-type tables. Game thread only.
namespace game::player {

inline constexpr std::uint32_t kCrouch = 13, kAttack = 14, kJump = 15;
inline constexpr std::uint32_t kFirstAction = 4, kSecondAction = 5;  // read from the first character
inline constexpr std::uint32_t kTypes = 9;                            // the per-type tables' entries
inline constexpr std::uint16_t kDebugControls = 0x0001;

struct Player {
    GameObject object;
    PlayerObject words;
    std::uint32_t character;  // 0 to 3
};

// The player object at a slot address (reported once and nothing for an address off the table).
inline std::optional<Player> player_at(std::uint8_t* rdram, std::uint32_t address, const char* function) {
    const auto o = objects::object_at(rdram, address, function);
    if (!o) {
        return std::nullopt;
    }
    const PlayerObject words(rdram, o->address());
    return Player{*o, words, static_cast<std::uint32_t>(words.character()) & 3};
}

// The hold counter of action k of character c (1 in the frame the button went down; 0 without an
// input record).
inline std::int32_t hold(std::uint8_t* rdram, std::uint32_t character, std::uint32_t action) {
    const auto input = game::character_input(rdram, character & 3);
    return input ? input->hold(action) : 0;
}

inline CharacterRecord record(std::uint8_t* rdram, std::uint32_t character) {
    return CharacterRecord::element(rdram, kCharacterRecords, character & 3);
}
inline StickBlock stick(std::uint8_t* rdram, std::uint32_t character) {
    return StickBlock(rdram, record(rdram, character).stick_address());
}
inline CollisionResult collision_record(std::uint8_t* rdram, std::uint32_t character) {
    return CollisionResult(rdram, record(rdram, character).collision_address());
}

// The type's parameters (those of type 0 for a type past the table, reported once).
inline PlayerParams params(std::uint8_t* rdram, std::uint32_t type) {
    if (type >= kPlayerParams.count()) {
        objects::report_once("player: a character type past the parameter table takes type 0's");
        type = 0;
    }
    return PlayerParams::element(rdram, kPlayerParams, type);
}

// The type's entry of a per-type sound table (type 0's for a type past it).
inline std::uint32_t type_sound(std::uint8_t* rdram, std::uint32_t table, std::uint32_t type) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(recomp::load_s16(rdram, table + 2 * (type < kTypes ? type : 0))));
}

// Plays the type's sound of a per-type sound table on a channel.
inline void play_type_sound(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t table, std::uint32_t type,
                            std::uint32_t channel) {
    game::play_sound(rdram, ctx, type_sound(rdram, table, type), channel);
}

inline float gravity(std::uint8_t* rdram) { return kGravity.load(rdram); }
inline bool debug_controls(std::uint8_t* rdram) { return (kDebugSwitch.load(rdram) & kDebugControls) != 0; }

// Starting animation sequence n of the player's sequencer.
inline void start_sequence(const PlayerObject& p, std::uint8_t sequence) {
    p.set_anim_sequence(sequence);
    p.set_anim_step(255);
    p.set_anim_step_countdown(0);
}

inline constexpr std::uint16_t kNoPlatform = 0xFFFF;

// The character's collision radius: its first part's contact size times its type's scale.
inline float collision_radius(std::uint8_t* rdram, const GameObject& o) {
    const auto entry = objects::object_entry(rdram, o, 1);
    const float size = entry ? entry->contact_size(0) : 0.0f;
    const std::uint32_t type = o.type() < kGameObjectTypes.count() ? o.type() : 0;
    return size * GameObjectTypeInfo::element(rdram, kGameObjectTypes, type).scale();
}

// The platform under the player, and the move it makes this frame, which the player follows.
inline void ride_platform(std::uint8_t* rdram, const GameObject& o, std::uint16_t platform) {
    if (platform == kNoPlatform) {
        return;
    }
    if (platform >= kAreaOrder.count()) {
        objects::report_once("player: a platform past the stage's 100 parts; the player is not carried");
        return;
    }
    const AreaState part = AreaState::element(rdram, kAreaStates, platform);
    o.set_pos(0, o.pos(0) + part.motion(0).velocity());
    o.set_pos(2, o.pos(2) + part.motion(2).velocity());
    o.set_pos(1, o.pos(1) + part.motion(1).velocity());
}

// The fade to a covered screen that ends a stage (one second, white).
inline void start_stage_end_fade(std::uint8_t* rdram) {
    const ScreenFade fade(rdram, kScreenFade);
    fade.set_colour(0xFFFF);
    fade.set_direction(ScreenFade::kTowardsCovered);
    fade.set_duration(60);
    fade.set_state(ScreenFade::kStartRequested);
}

}  // namespace game::player
