// The final boss on its arena (stage 7, final_boss_stage.hpp): the character walks a small square
// again and again and presses A now and then (which also reads the boss's messages on); the boss
// opens, fights for 1,800 frames from its first frame out of the opening, then the run sets its hit
// points to zero, and it staggers, plays its defeat and its ending to their end, frees itself and
// sends the game on to mode 200 (on stage 16), where the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "run_plan.hpp"
#include "support/cartridge/final_boss_stage.hpp"

namespace cartridge_runs {
namespace {

using test::cartridge::kFinalBossStage;

// Halfway through the fight a poke takes the boss below the second phase's hit points (one hit's
// worth), so that it stands through its mid-fight message and fights on in its second pattern.
constexpr int kFightFrames = 1800, kFirstPhaseFrames = 900, kSecondPhaseHitPoints = 140;
// The run ends as mode 200 begins (it draws no frame there): what that mode then plays on stage
// 16 (the command-list scene the first scene's controller hands over to) is not the boss's.
constexpr int kEndingMode = 200, kFramesInEndingMode = 0;
constexpr int kToReady = 50, kReady = 51, kMidFight = 800, kStagger = 850, kDefeat = 900, kLastFade = 920;
const char* const kBoss = "final-boss";

// The boss's object while it is in use (the stage's first thing), or none.
std::optional<game::GameObject> boss(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    if (game::PlayState(m, game::kPlayState).stage() != kFinalBossStage) return std::nullopt;
    for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
        const auto o = game::GameObject::element(m, game::kGameObjects, s);
        if (o.in_use() != 0 && o.type() == test::cartridge::stage_thing_type(0)) return o;
    }
    return std::nullopt;
}

// The play line with the character's hit points after the boss's state, as one more name and value
// (PlayFrame::state("player-hp") reads them).
std::string watch(const std::uint8_t* rdram) {
    const auto mode = game_state(rdram).current_mode();
    if (mode != kPlayMode && mode != kEndingMode) return menu_watch(rdram);
    auto* m = const_cast<std::uint8_t*>(rdram);
    const game::PlayState play(m, game::kPlayState);
    const std::int16_t slot = game::CharacterRecord::element(m, game::kCharacterRecords, play.current_character()).object_slot();
    std::string hp = "-";
    if (slot >= 0 && slot < static_cast<std::int16_t>(game::kGameObjects.count())) {
        hp = std::to_string(game::GameObject::element(m, game::kGameObjects, static_cast<std::uint32_t>(slot)).hit_points());
    }
    return play_watch(rdram) + " player-hp " + hp;
}

// The walk: a square of half-stick pushes, right, up, left and down, 16 frames each, with A held
// for 4 frames twice in each round; from the first frame of play to well past the ending.
constexpr int kRound = 64, kSide = 16, kWalkFrames = 12000;
constexpr std::int16_t kPush = 16000;
std::vector<ScriptedPress> walk() {
    std::vector<ScriptedPress> presses;
    const std::int16_t sticks[4][2] = {{kPush, 0}, {0, -kPush}, {-kPush, 0}, {0, kPush}};
    for (int round = 0; round < kWalkFrames; round += kRound) {
        for (int side = 0; side < 4; side++) {
            const int from = round + side * kSide;
            const std::int16_t x = sticks[side][0], y = sticks[side][1];
            const bool presses_a = side % 2 == 0;
            presses.push_back({from, 0, kPlayMode, x, y});
            if (presses_a) {
                presses.push_back({from + 8, kA, kPlayMode, x, y});
                presses.push_back({from + 12, 0, kPlayMode, x, y});
            }
        }
    }
    return presses;
}

// The fight has begun: the boss is out of its opening, about to stand ready (it picks its first
// attack in the same frame, so between frames it shows 50 or an attack's state).
bool in_fight(int state) { return state == kToReady || state == kReady || (state >= 150 && state < kMidFight); }
bool fight_begun(const std::uint8_t* rdram) {
    const auto o = boss(rdram);
    return o && in_fight(o->state());
}

RunPlan final_boss_plan() {
    RunPlan plan = stage_play_plan(kFinalBossStage, 0);
    plan.script = road_into_play_then(walk());
    plan.frames = 2400 + kFramesBeforeStageChange + kStageChangeFrames + kWalkFrames;
    plan.end_mode = kEndingMode;
    plan.frames_in_end_mode = kFramesInEndingMode;
    plan.expected_modes.push_back(kEndingMode);
    plan.watch = watch;
    const auto set_hit_points = [](std::int32_t hp) {
        return [hp](std::uint8_t* rdram) {
            if (const auto o = boss(rdram)) o->set_hit_points(hp);
        };
    };
    plan.pokes.push_back({kFirstPhaseFrames, fight_begun, set_hit_points(kSecondPhaseHitPoints), "final-boss-second-phase"});
    plan.pokes.push_back({kFightFrames - kFirstPhaseFrames, nullptr, set_hit_points(0), "final-boss-hit-points-zero"});
    return plan;
}

const RunPlan kRun = final_boss_plan();

INSTANTIATE_TEST_SUITE_P(FinalBoss, CartridgeRun, ::testing::Values(&kRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

using PlayStage7 = OneRun<kRun>;

// The boss's state on each watched frame on stage 7, in order, and the frame of the poke.
struct BossRun {
    std::vector<std::pair<int, int>> states;  // (frame on the stage, state), -1 once it is gone
    std::map<int, PlayFrame> frames;
};
BossRun boss_run(const RunResult& run) {
    BossRun r;
    r.frames = play_frames(run, kFinalBossStage);
    for (const auto& [n, f] : r.frames) r.states.emplace_back(n, f.state(kBoss));
    return r;
}
using StateAt = std::vector<std::pair<int, int>>::const_iterator;
bool staggers(int state) { return state == kStagger || state == kStagger + 1; }
// The stagger that leads to the defeat: the last run of stagger states before the first defeat
// state (the end when there is none).
StateAt last_stagger(const BossRun& r) {
    const auto defeat = std::find_if(r.states.begin(), r.states.end(), [](const auto& s) { return s.second >= kDefeat; });
    auto at = defeat;
    while (at != r.states.begin() && staggers(std::prev(at)->second)) --at;
    return at == defeat ? r.states.end() : at;
}

// The fight: the boss opens and stands ready, and in the 1,800 frames before its hit points are set
// to zero it starts each of its attacks (the side and front attacks with parts, the charge, the
// lunge) and comes back from each, and below 150 hit points it staggers, stands through its
// mid-fight message and fights on in its second pattern; the character lives through it, and the
// game stays in play.
TEST_F(PlayStage7, TheBossFightsForItsFramesUnderTheWalk) {
    EXPECT_EQ(run().out.find("is not built yet"), std::string::npos) << output();
    EXPECT_EQ(run().err.find("is not built yet"), std::string::npos) << output();
    ASSERT_EQ(run().lines("poke").size(), 3u) << "the stage change or a hit points' poke was not made" << output();
    const BossRun r = boss_run(run());
    ASSERT_FALSE(r.states.empty()) << "the stage was not watched" << output();
    const auto ready = std::find_if(r.states.begin(), r.states.end(), [](const auto& s) { return in_fight(s.second); });
    ASSERT_NE(ready, r.states.end()) << "the boss never stood ready" << output();
    const StateAt stagger = last_stagger(r);
    ASSERT_NE(stagger, r.states.end()) << "the boss never staggered into its defeat" << output();
    EXPECT_GE(stagger->first - ready->first, kFightFrames) << "the fight ended early";
    std::set<int> attacks;
    bool mid_fight = false;
    for (auto it = ready; it != stagger; ++it) {
        if (it->second >= 150 && it->second < kMidFight) attacks.insert(it->second / 50 * 50 + (mid_fight ? 1000 : 0));
        mid_fight = mid_fight || it->second == kMidFight;
        const PlayFrame& f = r.frames.at(it->first);
        EXPECT_EQ(f.game_mode, kPlayMode) << "frame " << it->first;
        EXPECT_GT(f.state("player-hp"), 0) << "the character has no hit points at frame " << it->first;
    }
    EXPECT_TRUE(mid_fight) << "the mid-fight message never came";
    for (const int attack : {150, 200, 350, 400}) {
        EXPECT_TRUE(attacks.contains(attack)) << "attack " << attack << " never began in the first phase";
    }
    // The second pattern's first steps: two side attacks, a lunge, two front attacks (its charge
    // comes later than these 900 frames reach).
    for (const int attack : {150, 200, 400}) {
        EXPECT_TRUE(attacks.contains(attack + 1000)) << "attack " << attack << " never began in the second phase";
    }
}

// Its hit points at zero: it staggers, then goes through the defeat and the ending in the order of
// their states, each of the longer ones watched, never back to an earlier one; then it is gone and
// the game plays mode 200 (the ending's request) on stage 16.
TEST_F(PlayStage7, WithoutHitPointsTheDefeatAndTheEndingPlayToTheirEnd) {
    const BossRun r = boss_run(run());
    const StateAt stagger = last_stagger(r);
    ASSERT_NE(stagger, r.states.end()) << output();
    std::vector<int> seen;
    bool gone = false;
    for (auto it = stagger; it != r.states.end(); ++it) {
        if (it->second == -1) {
            gone = true;
            break;
        }
        if (seen.empty() || seen.back() != it->second) seen.push_back(it->second);
    }
    EXPECT_TRUE(gone) << "the boss did not free itself" << output();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front() / 10, kStagger / 10) << "the stagger did not come first";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "a state came back";
    for (const int state : {901, 902, 903, 904, 906, 908, 909, 910, 911, 912, 913, 914, 915, 916, 917, 918, 919, kLastFade}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), state), seen.end()) << "state " << state << " was not seen";
    }
    EXPECT_EQ(seen.back(), kLastFade);
    // The ending's mode was reached; the run ended as it began.
    const auto modes = run().lines("mode");
    ASSERT_FALSE(modes.empty()) << output();
    EXPECT_EQ(std::stoi(modes.back().at(1)), kEndingMode) << output();
}

}  // namespace
}  // namespace cartridge_runs
