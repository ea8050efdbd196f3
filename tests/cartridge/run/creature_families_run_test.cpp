// The creature families on their test stages (creature_family_stages.hpp), each stage entered
// from play on the small stage and played 900 frames without drawing, the character standing at
// its start: every creature leaves its first state and goes through the states of its behaviour
// that show it at work (for those that go for the character, the states after it noticed the
// character), and so do the shots and particles they spawn; the shots and particles placed on
// their own fly, and free themselves.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "run_plan.hpp"
#include "support/cartridge/creature_family_stages.hpp"

namespace cartridge_runs {
namespace {
namespace creature_families {

using test::cartridge::kHuntingCreaturesStage;
using test::cartridge::kRoamingCreaturesStage;

constexpr int kCreatureFrames = 900;
const RunPlan kHuntingRun = stage_play_plan(kHuntingCreaturesStage, kCreatureFrames);
const RunPlan kRoamingRun = stage_play_plan(kRoamingCreaturesStage, kCreatureFrames);

// Every run's checkpoints (cartridge_run_test.cpp) over these runs too.
INSTANTIATE_TEST_SUITE_P(CreatureFamilies, CartridgeRun, ::testing::Values(&kHuntingRun, &kRoamingRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

// Whether a thing is there on every frame (a creature), frees itself and is gone at the end (a
// shot placed by itself), or comes and goes (what the creatures spawn).
enum class Presence { kThroughout, kGoneAtEnd, kComesAndGoes };
constexpr Presence kThroughout = Presence::kThroughout, kGoneAtEnd = Presence::kGoneAtEnd,
                   kComesAndGoes = Presence::kComesAndGoes;

// What a thing or a spawn of a stage must show in the run: the states it must be seen in, and
// its presence.
struct Expected {
    std::string_view name;
    std::set<int> states;
    Presence presence;
};

// Checks a stage's run against its expectations: the game stays in play on the stage, every
// placed thing and spawn is listed, each is seen in every state it must reach (none of them 0,
// so it left its first state), a creature is there throughout and not back in state 0 at the
// end, and a shot placed by itself is gone at the end.
void check_stage_run(const RunResult& run, std::uint32_t stage, const std::vector<Expected>& expected,
                     const std::string& output) {
    EXPECT_EQ(run.out.find("is not built yet"), std::string::npos) << output;
    EXPECT_EQ(run.err.find("is not built yet"), std::string::npos) << output;
    const std::map<int, PlayFrame> frames = play_frames(run, static_cast<int>(stage));
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kCreatureFrames - 5)) << "the stage was not watched" << output;
    const test::cartridge::TestStage& described = *test::cartridge::find_test_stage(stage);
    ASSERT_EQ(expected.size(), described.things.size() + described.spawns.size()) << "every thing and spawn has its expectation";
    std::map<std::string, std::set<int>> seen;
    for (const auto& [n, f] : frames) {
        EXPECT_EQ(f.game_mode, kPlayMode) << "frame " << n;
        EXPECT_EQ(f.stage, static_cast<int>(stage)) << "frame " << n;
        for (const Expected& e : expected) {
            ASSERT_TRUE(f.things.contains(e.name)) << e.name << " is not watched";
            const int state = f.state(e.name);
            seen[std::string(e.name)].insert(state);
            if (e.presence == kThroughout) {
                EXPECT_NE(state, -1) << e.name << " is not there at frame " << n;
            }
        }
    }
    const PlayFrame& last = frames.rbegin()->second;
    for (const Expected& e : expected) {
        const std::set<int>& states = seen[std::string(e.name)];
        std::string seen_text;
        for (int s : states) seen_text += " " + std::to_string(s);
        for (int s : e.states) {
            EXPECT_TRUE(states.contains(s)) << e.name << " is never seen in state " << s << " (seen:" << seen_text << ")";
        }
        if (e.presence == kThroughout) {
            EXPECT_GT(last.state(e.name), 0) << e.name << " is back in its first state at the end";
        } else if (e.presence == kGoneAtEnd) {
            EXPECT_EQ(last.state(e.name), -1) << e.name << " has not freed itself by the end (seen:" << seen_text << ")";
        }
    }
}

using PlayStage11 = OneRun<kHuntingRun>;
using PlayStage12 = OneRun<kRoamingRun>;

// The creatures that go for the character, and what they spawn.
TEST_F(PlayStage11, EachCreatureNoticesTheCharacterAndGoesForIt) {
    check_stage_run(run(), kHuntingCreaturesStage,
                    {
                        // Walks, sights the character, faces it, throws and chases it.
                        {"patrolling-thrower", {3, 10, 20, 30}, kThroughout},
                        // Breathes, swells, shoots, shrinks back.
                        {"surface-pod", {1, 2, 3, 4}, kThroughout},
                        // Cruises, faces the character, holds, lunges.
                        {"roaming-lunger", {1, 2, 3}, kThroughout},
                        // Puffs up as the character is within 50 and stays puffed.
                        {"puffing-wanderer", {2, 3}, kThroughout},
                        // Fades in on the ring round the character, charges, fades out and waits.
                        {"ambush-phantom", {20, 30, 40, 10}, kThroughout},
                        // Rises, turns, drops, stands, winds up and throws, retreats, hides.
                        {"rising-attacker", {101, 102, 104, 151, 200, 201}, kThroughout},
                        // Appears beside the character, fades in, throws and fades out.
                        {"appearing-attacker", {101, 151, 200}, kThroughout},
                        // Brakes toward the character and darts at it.
                        {"darting-hunter", {2, 4}, kThroughout},
                        // Unfolds, aims, pounces, lands and folds again.
                        {"folding-pouncer", {11, 12, 13}, kThroughout},
                        // Hops toward a corner, stops as the character is near, turns and leaps at it.
                        {"hopping-critter", {101, 112, 120}, kThroughout},
                        {"thrown-missile", {1}, kComesAndGoes},
                        {"homing-shot", {2, 3}, kComesAndGoes},
                        {"trail-projectile", {1}, kComesAndGoes},
                        {"red-puff", {1}, kComesAndGoes},
                        {"rising-spark", {1}, kComesAndGoes},
                        {"homing-spark", {1}, kComesAndGoes},
                    },
                    output());
}

// The creatures that roam on their own, and the shots and particles placed by themselves.
TEST_F(PlayStage12, EachRoamerRoamsAndEachShotFliesAndFreesItself) {
    check_stage_run(run(), kRoamingCreaturesStage,
                    {
                        // Drops, picks a target, turns, runs, brakes, settles.
                        {"small-leaper", {51, 101, 102, 150}, kThroughout},
                        // Faces its patrol point, walks there, stops and pauses.
                        {"large-leaper", {502, 503, 505}, kThroughout},
                        {"tumbling-arc-shot", {1}, kGoneAtEnd},
                        {"flash-trail-shot", {1}, kGoneAtEnd},
                        {"smoke-puff", {1, 2}, kGoneAtEnd},
                        {"expanding-ring", {1}, kGoneAtEnd},
                        {"spray-fragment", {1}, kGoneAtEnd},
                        // Idles, turns, runs, spits, slides and recovers.
                        {"spitting-hopper", {2, 4, 6, 8, 10}, kThroughout},
                        {"flash", {1}, kComesAndGoes},
                        {"spit-blob", {1}, kComesAndGoes},
                        {"burning-spot", {1}, kComesAndGoes},
                    },
                    output());
}

}  // namespace creature_families
}  // namespace
}  // namespace cartridge_runs
