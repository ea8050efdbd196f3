// The runs of the flying, the arena and the brood bosses on their test stages
// (flying_arena_brood_boss_stages.hpp), as the other bosses' (boss_run.hpp): each fights for
// 1,800 frames under the character's scripted patrol, then the test sets its hit points to zero
// and the run plays on until its defeat has ended. Every run's own checkpoints (no unbuilt
// function, nothing on standard error, no read outside the cartridge's blocks) hold over each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "boss_run.hpp"
#include "support/cartridge/flying_arena_brood_boss_stages.hpp"

namespace cartridge_runs {
namespace {

// ---- the flying boss

// Its defeat: the stagger, the climb, the fall, 200 frames of debris, the closing message and
// 120 frames before it bursts (some 700 frames in all).
const RunPlan kFlyingRun = boss_plan(test::cartridge::kFlyingBossStage, 1100);

INSTANTIATE_TEST_SUITE_P(FlyingArenaBroodBosses, CartridgeRun, ::testing::Values(&kFlyingRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

using PlayStage2 = OneRun<kFlyingRun>;

// The character stands on stage 2 as the stage-2 form (its own type record, model and animation
// bank): it stays on the floor through the run, lands from the patrol's jumps and walks the
// patrol's square.
TEST_F(PlayStage2, TheCharacterStandsAsTheStageTwoFormAndWalks) {
    const auto frames = play_frames(run(), static_cast<int>(test::cartridge::kFlyingBossStage));
    ASSERT_FALSE(frames.empty()) << output();
    float least_x = 1e9f, most_x = -1e9f, least_z = 1e9f;
    int grounded = 0;
    for (const auto& [n, f] : frames) {
        ASSERT_TRUE(f.pos[1] > -1.0f && std::abs(f.pos[0]) <= 200.0f && std::abs(f.pos[2]) <= 200.0f)
            << "the form left the floor at frame " << n << ": " << f.pos[0] << " " << f.pos[1] << " " << f.pos[2];
        least_x = std::min(least_x, f.pos[0]);
        most_x = std::max(most_x, f.pos[0]);
        least_z = std::min(least_z, f.pos[2]);
        grounded += f.grounded != 0 ? 1 : 0;
    }
    // It jumps at the start of every leg: a good part of the run is in the air.
    EXPECT_GT(grounded, static_cast<int>(frames.size()) / 4) << "the form did not stand on the floor";
    EXPECT_LT(least_x, -40.0f);
    EXPECT_GT(most_x, 40.0f);
    EXPECT_LT(least_z, -100.0f) << "the patrol did not reach the square's far side";
}

// It rises out of the floor (100, 101) and greets the character (600, 601), then attacks from
// state 51 (the climb to its hover height, 150 to 152, and the swoop, the follow, the shots or
// the descent) while the character walks; with its hit points at zero it staggers, climbs, falls
// and crashes (900 to 905), speaks (1000, 1001) and bursts (906), marks its boss beaten and frees
// its slot.
TEST_F(PlayStage2, TheFlyingBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "flying-boss";
    const BossFight b = boss_fight(run(), test::cartridge::kFlyingBossStage, boss, 900);
    check_fight(run(), b, test::cartridge::kFlyingBossStage, boss, output());
    EXPECT_TRUE(entered(b, 101) && entered(b, 601)) << "no rise and greeting:" << states_text(b);
    EXPECT_EQ(entries(b, 601), 1) << "it was set up again (the stage restarted):" << states_text(b);
    EXPECT_TRUE(entered(b, 151)) << "no attack cycle:" << states_text(b);
    EXPECT_TRUE(entered(b, 201) || entered(b, 251) || entered(b, 401) || entered(b, 501)) << "no attack:" << states_text(b);
    EXPECT_FALSE(entered(b, 1101)) << "it fell out of the stage:" << states_text(b);
    check_defeat(b, boss, {901, 902, 903, 904, 905, 1001, 906});
}

}  // namespace
}  // namespace cartridge_runs
