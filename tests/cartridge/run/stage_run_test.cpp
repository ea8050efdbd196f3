// The test stages' runs (test_stage.hpp): each enters its stage from play on the small stage and
// plays there without drawing. The creature pair's run shows the kit at work: the stage change
// keeps the game in play, the stage loaded is the one asked for, and each thing it places runs
// its behaviour there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "run_plan.hpp"
#include "support/cartridge/creature_pair_stage.hpp"

namespace cartridge_runs {
namespace {

using test::cartridge::kCreaturePairStage;

constexpr int kCreaturePairFrames = 400;
// The set pieces after the creatures: 100 frames into the stage a poke raises the water level
// above the water-level controller's summoning height, as the stage's rising water does.
constexpr int kWaterRiseFrame = 100;
constexpr float kRisenWater = 150.0f;
RunPlan creature_pair_plan() {
    RunPlan plan = stage_play_plan(kCreaturePairStage, kCreaturePairFrames);
    plan.pokes.push_back({kWaterRiseFrame,
                          [](const std::uint8_t* rdram) {
                              return game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() ==
                                     kCreaturePairStage;
                          },
                          [](std::uint8_t* rdram) { recomp::store_f32(rdram, game::kWaterLevel, kRisenWater); }, "water-rise"});
    return plan;
}
const RunPlan kCreaturePairRun = creature_pair_plan();

// Every run's checkpoints (cartridge_run_test.cpp) over this run too.
INSTANTIATE_TEST_SUITE_P(CreaturePair, CartridgeRun, ::testing::Values(&kCreaturePairRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

using PlayStage3 = OneRun<kCreaturePairRun>;

// From the first frame on the stage on, the game stays in play (mode 500) on stage 3, the run
// reaches no function not built, and each of the stage's things is there throughout, leaves its
// first state (0) and does not go back to it.
TEST_F(PlayStage3, TheStageIsEnteredAndEachPlacedThingLeavesItsFirstState) {
    EXPECT_EQ(run().out.find("is not built yet"), std::string::npos) << output();
    EXPECT_EQ(run().err.find("is not built yet"), std::string::npos) << output();
    ASSERT_GE(run().lines("poke").size(), 1u) << "the stage change was not asked for" << output();
    EXPECT_EQ(run().lines("poke")[0].back(), "enter-stage-3");
    const std::map<int, PlayFrame> frames = play_frames(run(), kCreaturePairStage);
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kCreaturePairFrames - 5)) << "the stage was not watched" << output();
    const auto& things = test::cartridge::find_test_stage(kCreaturePairStage)->things;
    std::map<std::string, bool> left_first;
    for (const auto& [n, f] : frames) {
        EXPECT_EQ(f.game_mode, kPlayMode) << "frame " << n;
        EXPECT_EQ(f.stage, static_cast<int>(kCreaturePairStage)) << "frame " << n;
        ASSERT_EQ(f.things.size(), things.size() + test::cartridge::find_test_stage(kCreaturePairStage)->spawns.size())
            << "frame " << n;
        for (const auto& thing : things) {
            const int state = f.state(thing.name);
            EXPECT_NE(state, -1) << thing.name << " is not there at frame " << n;
            left_first[std::string(thing.name)] = left_first[std::string(thing.name)] || state > 0;
        }
    }
    for (const auto& thing : things) {
        EXPECT_TRUE(left_first[std::string(thing.name)]) << thing.name << " never left its first state";
        EXPECT_GT(frames.rbegin()->second.state(thing.name), 0) << thing.name << " is back in its first state at the end";
    }
}

// The highest value the watch saw of a thing's state or word on the stage (-1: never there).
int highest(const std::map<int, PlayFrame>& frames, std::string_view name) {
    int most = -1;
    for (const auto& [n, f] : frames) most = std::max(most, f.state(name));
    return most;
}

// Stage 3's set pieces run their steps: each of the values below is reached on the stage (the
// zone spawners' inside counters, the controllers' steps, the states of the objects they spawn).
// The character stands at its start within 500 of every controller, so every approach starts at
// once: the chambers' summoning and guarding, the zone streaming's arena (the streaming itself
// ends as soon as it starts), and, once the poke has raised the water, the water level's.
TEST_F(PlayStage3, EachSetPieceRunsItsSteps) {
    const std::map<int, PlayFrame> frames = play_frames(run(), kCreaturePairStage);
    ASSERT_FALSE(frames.empty()) << output();
    struct Reached {
        const char* name;
        int value;
    };
    const Reached reached[] = {
        {"contact-arena", 1},        // set up (its type-98 objects and its three zone spawners); no contact
        {"second-zone-spawner", 2},  // the character stands in its box: its group kept alive
        {"lit-trigger", 1},          // the triggers wait for the character
        {"guard-trigger", 1},
        {"lit-summoning", 4},        // sound, sparks for 300 frames, the summoned object facing the character
        {"guard-approach", 2},       // the guard and its three dormant companions spawned
        {"water-level", 100},        // the summoning holds the area state at 99 until it has the character
        {"water-summoning", 3},      // light, music, the summoned object after 160 frames
        {"stream-arena", 4},         // zone groups freed, the camera's pan, the arena object spawned
        {"turning-mechanism", 1},    // waits for the character above height 40
        {"ring-entry", 6},           // the whole script spawned, one object per entry
        {"rising-cone", 3},          {"drifting-cone", 2}, {"following-cone", 4}, {"turning-cone", 1},
        {"chasing-cone", 4},         // each cone-path object to its last state
    };
    for (const Reached& r : reached) EXPECT_EQ(highest(frames, r.name), r.value) << r.name;
    // The children the following and chasing cones drop, and the rising puffs of the water
    // level's idle step and of the children's trails, are seen.
    EXPECT_GE(highest(frames, "cone-child"), 0);
    EXPECT_GE(highest(frames, "rising-puff"), 0);
    // The characters outside the arena's other two boxes: those groups stay empty.
    EXPECT_EQ(highest(frames, "first-zone-spawner"), 0);
    EXPECT_EQ(highest(frames, "third-zone-spawner"), 0);
    EXPECT_EQ(highest(frames, "arena-count"), 0);
    // The climbing cone climbs: its height word grows.
    int first_height = -1, last_height = -1;
    for (const auto& [n, f] : frames) {
        if (f.state("climbing-cone") == -1) continue;
        if (first_height == -1) first_height = f.state("climbing-cone");
        last_height = f.state("climbing-cone");
    }
    EXPECT_GT(last_height, first_height);
}

}  // namespace
}  // namespace cartridge_runs
