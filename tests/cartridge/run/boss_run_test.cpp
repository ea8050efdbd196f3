// The bosses' runs on their test stages (boss_stages.hpp): each boss fights for 1,800 frames while
// the character walks a square and jumps under the script, then the test sets its hit points to
// zero and the run plays on until its defeat has ended. Every run's own checkpoints (no unbuilt
// function, no bounds report) hold over each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "run_plan.hpp"
#include "support/cartridge/boss_stages.hpp"

namespace cartridge_runs {
namespace {

using test::cartridge::RdramCondition;

constexpr int kFightFrames = 1800;

// In play on that stage.
RdramCondition on_stage(std::uint32_t stage) {
    return [stage](const std::uint8_t* rdram) {
        return game_state(rdram).current_mode() == kPlayMode &&
               game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() == stage;
    };
}

// The boss: the object in use of the stage's first type.
std::optional<game::GameObject> boss_object(std::uint8_t* rdram) {
    for (std::uint32_t s = 0; s < game::kGameObjectsCount; s++) {
        const auto o = game::GameObject::element(rdram, game::kGameObjects, s);
        if (o.in_use() != 0 && o.type() == test::cartridge::stage_thing_type(0)) return o;
    }
    return std::nullopt;
}

// The current character's object, when it has one.
std::optional<game::GameObject> character_object(std::uint8_t* rdram) {
    const game::PlayState play(rdram, game::kPlayState);
    const std::int16_t slot = game::CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character()).object_slot();
    if (slot < 0 || slot >= static_cast<std::int16_t>(game::kGameObjectsCount)) return std::nullopt;
    return game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
}

// The character's walk on the stage: back and forth between the boss and the wall. The stick is
// read against the camera, which the bosses turn to look from the character at them, so up walks
// toward the boss and down away from it. Each leg is held until the character is near enough
// (150) or far enough (300) from the boss, or at the wall (z below -150), so that a message, a hit
// or a knock-back only delays the next leg, and the character stays on the floor; each leg starts
// with a jump (A). While a message is open each leg ends at once, so its pages are turned.
std::vector<ScriptedPress> walk_on_stage(std::uint32_t stage) {
    constexpr int kLegs = 400, kTap = 4, kRelease = 8;
    constexpr float kNear = 150.0f, kFar = 300.0f, kWall = -150.0f;
    const auto leg_over = [](bool toward) -> RdramCondition {
        return [toward](const std::uint8_t* rdram) {
            auto* m = const_cast<std::uint8_t*>(rdram);
            if (recomp::load_u8(m, game::kConversationRunning) != 0) return true;
            const auto c = character_object(m);
            const auto boss = boss_object(m);
            if (!c || !boss) return true;
            const float dx = boss->pos(0) - c->pos(0), dz = boss->pos(2) - c->pos(2);
            const float d = std::sqrt(dx * dx + dz * dz);
            return toward ? d < kNear : d > kFar || c->pos(2) < kWall;
        };
    };
    std::vector<ScriptedPress> walk = {{0, 0, 0, 0, 0, on_stage(stage), "on-stage-" + std::to_string(stage)}};
    for (int leg = 0; leg < kLegs; leg++) {
        const bool toward = leg % 2 == 1;  // away first: toward the wall
        const std::int16_t y = toward ? kUp : -kUp;
        walk.push_back({0, kA, 0, 0, y, leg == 0 ? RdramCondition{} : leg_over(!toward)});
        walk.push_back({kTap, 0, 0, 0, y});
        walk.push_back({kRelease, 0, 0, 0, y});
    }
    return walk;
}

// The watch of a boss run: play's line, then whether the stage's boss is marked beaten and
// whether the boss's slot still runs the boss's behaviour (1), another one (0) or is free (-1),
// read as two more things of the line ("beaten", "own-behaviour").
std::string boss_watch(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    const game::PlayState play(m, game::kPlayState);
    const test::cartridge::TestStage* stage = test::cartridge::find_test_stage(play.stage());
    std::string text = play_watch(rdram);
    if (stage == nullptr || text.rfind("play none", 0) == 0) return text;
    const bool beaten = (play.saved_values(play.stage()) & 0x4000) != 0;
    const auto boss = boss_object(m);
    const int own = !boss ? -1 : boss->callback() == stage->things[0].callback ? 1 : 0;
    return text + " beaten " + std::to_string(beaten ? 1 : 0) + " own-behaviour " + std::to_string(own);
}

// A boss's run: into its stage, kFightFrames of the fight, the poke that sets its hit points to
// zero (with `defeat`'s further writes, when the boss starts its defeat from a hit of its own),
// and defeat_frames more.
RunPlan boss_plan(std::uint32_t stage, int defeat_frames,
                  std::function<void(std::uint8_t* rdram, const game::GameObject& boss)> defeat = nullptr) {
    RunPlan plan = stage_play_plan(stage, kFightFrames + defeat_frames);
    plan.script = road_into_play_then(walk_on_stage(stage));
    plan.pokes.push_back({kFightFrames, on_stage(stage),
                          [defeat](std::uint8_t* rdram) {
                              if (const auto boss = boss_object(rdram)) {
                                  boss->set_hit_points(0);
                                  if (defeat) defeat(rdram, *boss);
                              }
                          },
                          "boss-hit-points-zero"});
    plan.watch = boss_watch;
    return plan;
}

// The fan-and-charge boss ends its defeat in one of two ways, by a switch of the stage's saved
// values: it leaves its reward and frees its slot, or it hands its slot to the scene exit, which
// leaves for stage 4 (not on this cartridge). The run sets the switch with the hit points, so the
// boss ends with the reward.
constexpr std::uint32_t kEndingSwitches = 16;
constexpr std::uint16_t kRewardEnding = 0x100;
const RunPlan kFanAndChargeRun =
    boss_plan(test::cartridge::kFanAndChargeBossStage, 900, [](std::uint8_t* rdram, const game::GameObject&) {
        const game::PlayState play(rdram, game::kPlayState);
        play.set_saved_values(kEndingSwitches, static_cast<std::uint16_t>(play.saved_values(kEndingSwitches) | kRewardEnding));
    });

INSTANTIATE_TEST_SUITE_P(Bosses, CartridgeRun, ::testing::Values(&kFanAndChargeRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

// What a boss run shows, frame by frame on its stage.
struct BossRun {
    std::map<int, PlayFrame> frames;
    std::vector<int> states;  // the boss's states in the order it entered them (-1: no boss)
    int first_defeat_frame = -1;  // the first frame with a state of `defeat_from` or above
};
BossRun boss_run(const RunResult& run, std::uint32_t stage, std::string_view boss, int defeat_from) {
    BossRun b;
    b.frames = play_frames(run, static_cast<int>(stage));
    for (const auto& [n, f] : b.frames) {
        const int state = f.state(boss);
        if (b.states.empty() || b.states.back() != state) b.states.push_back(state);
        if (b.first_defeat_frame < 0 && state >= defeat_from) b.first_defeat_frame = n;
    }
    return b;
}
bool entered(const BossRun& b, int state) { return std::find(b.states.begin(), b.states.end(), state) != b.states.end(); }
std::string states_text(const BossRun& b) {
    std::string text;
    for (const int s : b.states) text += " " + std::to_string(s);
    return text;
}

// What each boss run checks first: the run stayed in play on the stage, reached no unbuilt
// function, set the hit points once, and the boss fought (was there and not defeated) through the
// fight's frames.
void check_fight(const RunResult& run, const BossRun& b, std::uint32_t stage, std::string_view boss, const std::string& output) {
    EXPECT_EQ(run.out.find("is not built yet"), std::string::npos) << output;
    EXPECT_EQ(run.err.find("is not built yet"), std::string::npos) << output;
    ASSERT_EQ(run.lines("poke").size(), 2u) << "the stage change or the hit points' poke did not happen" << output;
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

// ---- the fan-and-charge boss

using PlayStage0 = OneRun<kFanAndChargeRun>;

// It speaks, attacks (the fan, the charge, the sweep or the approach) while the character walks;
// with its hit points at zero it collapses, speaks, smoulders and blows apart (900 to 909), marks
// its boss beaten and, with the stage's reward switch set, frees its slot.
TEST_F(PlayStage0, TheFanAndChargeBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "fan-and-charge-boss";
    const BossRun b = boss_run(run(), test::cartridge::kFanAndChargeBossStage, boss, 900);
    check_fight(run(), b, test::cartridge::kFanAndChargeBossStage, boss, output());
    EXPECT_TRUE(entered(b, 601) && entered(b, 603)) << "no opening message:" << states_text(b);
    EXPECT_TRUE(entered(b, 202) || entered(b, 501) || entered(b, 102) || entered(b, 301)) << "no attack:" << states_text(b);
    for (const int s : {900, 901, 902, 903, 904, 906, 907, 908}) {  // 905 and 909 last a frame each
        EXPECT_TRUE(entered(b, s)) << "the defeat did not pass state " << s << ":" << states_text(b);
    }
    EXPECT_FALSE(entered(b, 910)) << "it waited for the scene exit:" << states_text(b);
    const PlayFrame& last = b.frames.rbegin()->second;
    EXPECT_EQ(last.state("beaten"), 1);
    EXPECT_EQ(last.state(boss), -1) << "its slot was not freed:" << states_text(b);
}

}  // namespace
}  // namespace cartridge_runs
