// The test stages' runs (test_stage.hpp): each enters its stage from play on the small stage and
// plays there without drawing. The creature pair's run shows the kit at work: the stage change
// keeps the game in play, the stage loaded is the one asked for, and each thing it places runs
// its behaviour there.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "run_plan.hpp"
#include "support/cartridge/creature_pair_stage.hpp"

namespace cartridge_runs {
namespace {

using test::cartridge::kCreaturePairStage;

constexpr int kCreaturePairFrames = 300;
const RunPlan kCreaturePairRun = stage_play_plan(kCreaturePairStage, kCreaturePairFrames);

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
    ASSERT_EQ(run().lines("poke").size(), 1u) << "the stage change was not asked for" << output();
    const std::map<int, PlayFrame> frames = play_frames(run(), kCreaturePairStage);
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kCreaturePairFrames - 5)) << "the stage was not watched" << output();
    const auto& things = test::cartridge::find_test_stage(kCreaturePairStage)->things;
    std::map<std::string, bool> left_first;
    for (const auto& [n, f] : frames) {
        EXPECT_EQ(f.game_mode, kPlayMode) << "frame " << n;
        EXPECT_EQ(f.stage, static_cast<int>(kCreaturePairStage)) << "frame " << n;
        ASSERT_EQ(f.things.size(), things.size()) << "frame " << n;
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

}  // namespace
}  // namespace cartridge_runs
