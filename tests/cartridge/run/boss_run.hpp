#pragma once

// What the bosses' runs on their test stages share: the character's patrol under the script, the
// watch of a boss and its stage's beaten mark, the pokes into the boss (its hit points, a state),
// a boss run's plan (kFightFrames of the fight, the poke that sets its hit points to zero, the
// frames of its defeat), and the checks of the fight and the defeat read from its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run_plan.hpp"
#include "support/cartridge/boss_stages.hpp"

namespace cartridge_runs {

using test::cartridge::RdramCondition;

inline constexpr int kFightFrames = 1800;

// In play on that stage.
inline RdramCondition playing_on_stage(std::uint32_t stage) {
    return [stage](const std::uint8_t* rdram) {
        return game_state(rdram).current_mode() == kPlayMode &&
               game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() == stage;
    };
}

// The boss: the object in use of the stage's first type.
inline std::optional<game::GameObject> boss_object(std::uint8_t* rdram) {
    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        const auto o = game::GameObject::element(rdram, game::kGameObjects, s);
        if (o.in_use() != 0 && o.type() == test::cartridge::stage_thing_type(0)) return o;
    }
    return std::nullopt;
}

// The current character's object, when it has one.
inline std::optional<game::GameObject> character_object(std::uint8_t* rdram) {
    const game::PlayState play(rdram, game::kPlayState);
    const std::int16_t slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character()).object_slot();
    if (slot < 0 || slot >= static_cast<std::int16_t>(game::kGameObjects.count())) return std::nullopt;
    return game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
}

// The stick that walks the character toward a place on the floor: the stick is read against the
// camera (up walks the way it looks, right to its right), which the bosses turn about, so the
// press steers from the character's place and the camera's heading at each moment.
inline std::pair<std::int16_t, std::int16_t> stick_toward(const std::uint8_t* rdram, float x, float z) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    const auto c = character_object(m);
    const game::CameraState camera(m, game::kCameraState);
    float fx = camera.target(0) - camera.eye(0), fz = camera.target(2) - camera.eye(2);
    const float dx = x - (c ? c->pos(0) : x), dz = z - (c ? c->pos(2) : z);
    const float f = std::sqrt(fx * fx + fz * fz), d = std::sqrt(dx * dx + dz * dz);
    if (!(f > 0.0f) || !(d > 0.0f)) return {0, 0};
    fx /= f;
    fz /= f;
    // Forward (fx, fz), right (-fz, fx); SDL's y grows downwards.
    const float ahead = (dx * fx + dz * fz) / d, right = (dx * -fz + dz * fx) / d;
    return {static_cast<std::int16_t>(right * 32767.0f), static_cast<std::int16_t>(-ahead * 32767.0f)};
}

// The character's walk on the stage: it stands a while, then patrols the corners of a square in
// front of the wall (x -80 to 80, z -150 to 0, away from the floor's open edges), each leg
// steered to its corner and held until the character is within 30 of it (a hit or a knock-back
// only delays the next leg, and the character stays on the floor), with a jump (A) at its start.
// While a message is open each leg ends at once, so its pages are turned.
inline std::vector<ScriptedPress> walk_on_stage(std::uint32_t stage) {
    constexpr int kLegs = 400, kTap = 4, kRelease = 8, kStandFrames = 30;
    constexpr float kCorners[4][2] = {{80.0f, 0.0f}, {80.0f, -150.0f}, {-80.0f, -150.0f}, {-80.0f, 0.0f}};
    constexpr float kReached = 30.0f;
    const auto reached = [](float x, float z) -> RdramCondition {
        return [x, z](const std::uint8_t* rdram) {
            auto* m = const_cast<std::uint8_t*>(rdram);
            if (recomp::load_u8(m, game::kConversationRunning) != 0) return true;
            const auto c = character_object(m);
            return !c || std::hypot(c->pos(0) - x, c->pos(2) - z) < kReached;
        };
    };
    std::vector<ScriptedPress> walk = {{0, 0, 0, 0, 0, playing_on_stage(stage), "on-stage-" + std::to_string(stage)}};
    for (int leg = 0; leg < kLegs; leg++) {
        // Plain names, not structured bindings: a lambda below captures them (clang 14 cannot).
        const float x = kCorners[leg % 4][0], z = kCorners[leg % 4][1];
        const float bx = kCorners[(leg + 3) % 4][0], bz = kCorners[(leg + 3) % 4][1];
        const auto steer = [x, z](const std::uint8_t* rdram) { return stick_toward(rdram, x, z); };
        // The first leg once the character has stood on the stage for a while (a boss that puts
        // it into its waiting pose at its set-up finds it standing).
        ScriptedPress start{leg == 0 ? kStandFrames : 0, kA, 0, 0, 0, leg == 0 ? RdramCondition{} : reached(bx, bz)};
        start.steer = steer;
        walk.push_back(start);
        ScriptedPress tap_over{kTap, 0};
        tap_over.steer = steer;
        walk.push_back(tap_over);
        ScriptedPress released{kRelease, 0};
        released.steer = steer;
        walk.push_back(released);
    }
    return walk;
}

// The watch of a boss run: play's line, then whether the stage's boss is marked beaten and
// whether the boss's slot still runs the boss's behaviour (1), another one (0) or is free (-1),
// read as two more things of the line ("beaten", "own-behaviour").
inline std::string boss_watch(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    const game::PlayState play(m, game::kPlayState);
    const test::cartridge::TestStage* stage = test::cartridge::find_test_stage(play.stage());
    if (game_state(rdram).current_mode() != kPlayMode) return menu_watch(rdram);
    std::string text = play_watch(rdram);
    if (stage == nullptr || text.rfind("play none", 0) == 0) return text;
    const bool beaten = (play.saved_values(play.stage()) & 0x4000) != 0;
    const auto boss = boss_object(m);
    const int own = !boss ? -1 : boss->callback() == stage->things[0].callback ? 1 : 0;
    return text + " beaten " + std::to_string(beaten ? 1 : 0) + " own-behaviour " + std::to_string(own);
}

// A write into the boss at a frame of its run (its hit points, a state).
using BossWrite = std::function<void(std::uint8_t* rdram, const game::GameObject& boss)>;
inline RdramPoke boss_poke(int frame, RdramCondition when, BossWrite write, std::string name) {
    return {frame, std::move(when),
            [write](std::uint8_t* rdram) {
                if (const auto boss = boss_object(rdram)) write(rdram, *boss);
            },
            std::move(name)};
}

// A boss's run: into its stage, kFightFrames of the fight, the poke that sets its hit points to
// zero (with `defeat`'s further writes, when the boss starts its defeat from a hit of its own),
// and defeat_frames more. A boss with a second phase gets `midway` at midway_frame of the fight
// (its hit points brought down to where the phase begins).
inline RunPlan boss_plan(std::uint32_t stage, int defeat_frames, BossWrite defeat = nullptr, int midway_frame = 0,
                  BossWrite midway = nullptr) {
    RunPlan plan = stage_play_plan(stage, kFightFrames + defeat_frames);
    plan.script = road_into_play_then(walk_on_stage(stage));
    const BossWrite zero = [defeat](std::uint8_t* rdram, const game::GameObject& boss) {
        boss.set_hit_points(0);
        if (defeat) defeat(rdram, boss);
    };
    if (midway) {
        plan.pokes.push_back(boss_poke(midway_frame, playing_on_stage(stage), midway, "boss-second-phase"));
        plan.pokes.push_back(boss_poke(kFightFrames - midway_frame, nullptr, zero, "boss-hit-points-zero"));
    } else {
        plan.pokes.push_back(boss_poke(kFightFrames, playing_on_stage(stage), zero, "boss-hit-points-zero"));
    }
    plan.watch = boss_watch;
    return plan;
}

// What a boss run shows, frame by frame on its stage.
struct BossFight {
    std::map<int, PlayFrame> frames;
    std::vector<PlayFrame> updates;
    std::vector<int> states;  // the boss's states in the order it entered them, update by update (-1: no boss)
    // The first frame with a state of `defeat_from` or above, up to `defeat_to` (the death slide:
    // that or 900 on).
    int first_defeat_frame = -1;
};
inline constexpr int kDeathSlide = 252;  // the charging boss's: its defeat begins with it
inline BossFight boss_fight(const RunResult& run, std::uint32_t stage, std::string_view boss, int defeat_from,
                            int defeat_to = std::numeric_limits<int>::max()) {
    BossFight b;
    b.frames = play_frames(run, static_cast<int>(stage));
    b.updates = play_updates(run, static_cast<int>(stage));
    b.states = states_of(b.updates, boss);
    for (const auto& [n, f] : b.frames) {
        const int state = f.state(boss);
        const bool defeated = defeat_from == kDeathSlide ? state == kDeathSlide || state >= 900
                                                      : state >= defeat_from && state <= defeat_to;
        if (b.first_defeat_frame < 0 && defeated) {
            b.first_defeat_frame = n;
        }
    }
    return b;
}
inline bool entered(const BossFight& b, int state) { return std::find(b.states.begin(), b.states.end(), state) != b.states.end(); }
inline int entries(const BossFight& b, int state) { return static_cast<int>(std::count(b.states.begin(), b.states.end(), state)); }
inline std::string states_text(const BossFight& b) {
    std::string text;
    for (const int s : b.states) text += " " + std::to_string(s);
    return text;
}

// What each boss run checks first: the run stayed in play on the stage, reached no unbuilt
// function, set the hit points once, and the boss fought (was there and not defeated) through the
// fight's frames.
inline void check_fight(const RunResult& run, const BossFight& b, std::uint32_t stage, std::string_view boss, const std::string& output) {
    EXPECT_EQ(run.out.find("is not built yet"), std::string::npos) << output;
    EXPECT_EQ(run.err.find("is not built yet"), std::string::npos) << output;
    ASSERT_GE(run.lines("poke").size(), 2u) << "the stage change or the hit points' poke did not happen" << output;
    ASSERT_GE(b.frames.size(), static_cast<std::size_t>(kFightFrames)) << "the stage was not watched" << output;
    for (const auto& [n, f] : b.frames) {
        ASSERT_EQ(f.game_mode, kPlayMode) << "frame " << n;
        ASSERT_EQ(f.stage, static_cast<int>(stage)) << "frame " << n;
        if (n < kFightFrames - 10) {
            ASSERT_NE(f.state(boss), -1) << boss << " is not there at frame " << n;
        }
    }
    EXPECT_GE(b.first_defeat_frame, kFightFrames - 10) << boss << " was defeated before its hit points were set; states:" << states_text(b);
    EXPECT_LE(b.first_defeat_frame, kFightFrames + 30) << boss << " did not start its defeat; states:" << states_text(b);
}

// What each boss run checks last: the defeat passed each of its states, the boss is marked beaten
// and its slot is free.
inline void check_defeat(const BossFight& b, std::string_view boss, std::initializer_list<int> defeat_states) {
    for (const int s : defeat_states) {
        EXPECT_TRUE(entered(b, s)) << "the defeat did not pass state " << s << ":" << states_text(b);
    }
    const PlayFrame& last = b.frames.rbegin()->second;
    EXPECT_EQ(last.state("beaten"), 1);
    EXPECT_EQ(last.state(boss), -1) << boss << "'s slot was not freed:" << states_text(b);
}

}  // namespace cartridge_runs
