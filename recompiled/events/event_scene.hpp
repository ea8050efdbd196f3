#pragma once

#include <cstdint>
#include <optional>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/events_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "scenes/scene_actor.hpp"
#include "shared/float_steps.hpp"
#include "shared/game_objects.hpp"

// What the scripted scenes of play and the scene objects share: the scene's words of the game
// state, the current character, the screen-layout transition, and the player-character tables
// they index, each index checked against its table. Game-loop thread only, inside the object
// manager's frame pass.
namespace game::events {

using game::Point;

inline EventSceneState scene(std::uint8_t* rdram) { return EventSceneState(rdram, kEventScene); }

// The character the player controls and the object slot of its character record.
inline std::uint32_t current_character(std::uint8_t* rdram) { return scenes::play(rdram).current_character(); }
inline std::int32_t character_slot(std::uint8_t* rdram, std::uint32_t character) {
    return CharacterRecord::element(rdram, kCharacterRecords, character % kCharacterRecords.count()).object_slot();
}

// Starts a transition of the screen layout record (kind 5 or 6) over the frames given; the
// layout's own code sets the kind back to 0 when it is over.
inline void start_layout_transition(std::uint8_t* rdram, std::uint8_t kind, std::uint16_t frames) {
    const ScreenWindow window(rdram, kScreenWindow);
    window.set_kind(kind);
    window.set_duration(frames);
}
inline bool layout_transition_over(std::uint8_t* rdram) {
    return ScreenWindow(rdram, kScreenWindow).kind() == ScreenWindow::kIdle;
}

// Starts the screen fade with its colour (1: dark), direction (1 clear, 2 covered) and length.
inline void start_coloured_fade(std::uint8_t* rdram, std::uint16_t colour, std::uint8_t direction, std::uint32_t frames) {
    scenes::fade(rdram).set_colour(colour);
    scenes::start_fade(rdram, direction, frames);
}
inline bool fade_covered(std::uint8_t* rdram) {
    return scenes::fade(rdram).state() == ScreenFade::kFinishedCovered;
}

// An index of game data into one of the player-character tables, or nothing (reported once)
// when it lies beyond the table; the caller then leaves that part out.
std::optional<std::uint32_t> table_index(std::uint32_t index, std::uint32_t count, const char* table, const char* function);

// The type word of a player-character type, its animation bank and keyframe.
inline std::uint32_t type_word(std::uint8_t* rdram, std::uint32_t type) {
    return kTypePalettes.load(rdram, type);
}
inline PlayerParams params(std::uint8_t* rdram, std::uint32_t type) {
    return PlayerParams::element(rdram, kPlayerParams, type);
}

// Frees a scene object; a slot that no spawn gave (-1) is left alone.
void free_slot(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot);

// Starts an animation of a scene object; a slot that no spawn gave (-1) is left alone.
void animate(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t animation);

// Places the camera's eye and target.
void place_camera(std::uint8_t* rdram, Point eye, Point target);

// ---- what the event steps share
// A step returns 1 while it runs and 0 on the call that finishes it. The controller sets the step
// halfword to 0 before a step's first call; a step with phases keeps its phase there (0, 10, ... 40).
inline constexpr std::uint32_t kRunning = 1, kFinished = 0;
inline constexpr std::int16_t kPhaseStart = 0, kPhase10 = 10, kPhase20 = 20, kPhase30 = 30, kPhase40 = 40;

// A one-shot step: its work on the first call, which finishes it; any later call returns 1 and
// does nothing. (Inside the work, __func__ names the lambda: take the step's name before.)
template <typename Work>
void one_shot(std::uint8_t* rdram, RegisterContext* ctx, Work&& work) {
    if (scene(rdram).step() != kPhaseStart) {
        recomp::set_result(ctx, kRunning);
        return;
    }
    work();
    recomp::set_result(ctx, kFinished);
}

// One call of a countdown: the counter halfword at the address is decremented first; true on the
// call where it goes negative (a countdown from N lasts N + 1 calls).
inline bool countdown_over(std::uint8_t* rdram, std::uint32_t counter) {
    const auto left = static_cast<std::int16_t>(recomp::load_s16(rdram, counter) - 1);
    recomp::store_s16(rdram, counter, left);
    return left < 0;
}

// The object of one of the scene's actors (0 to 4), nothing when its spawn failed.
inline std::optional<GameObject> scene_actor(std::uint8_t* rdram, std::uint32_t actor, const char* function) {
    return scenes::object_of(rdram, scene(rdram).actors(actor), function);
}

inline void set_position(const GameObject& o, Point at) {
    o.set_pos(0, at.x);
    o.set_pos(1, at.y);
    o.set_pos(2, at.z);
}
inline Point position(const GameObject& o) { return {o.pos(0), o.pos(1), o.pos(2)}; }

// The values of play a save slot keeps, written into the current save slot with its progress
// byte; the lives are raised to 2, and the save point passes the kept values' lives counts
// through the cheats' lives filter.
enum class KeptLives { as_they_are, filtered };
void write_progress(std::uint8_t* rdram, std::uint8_t started_progress, KeptLives kept_lives);

// Reports on the console a save thread's failed write of the current slot (nothing otherwise).
void report_save_failure(std::uint8_t* rdram);

}  // namespace game::events
