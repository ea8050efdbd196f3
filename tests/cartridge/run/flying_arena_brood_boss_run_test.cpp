// The runs of the flying, the arena and the brood bosses on their test stages
// (flying_arena_brood_boss_stages.hpp), as the other bosses' (boss_run.hpp): each fights for
// 1,800 frames under the character's scripted patrol, then the test sets its hit points to zero
// and the run plays on until its defeat has ended. Every run's own checkpoints (no unbuilt
// function, nothing on standard error, no read outside the cartridge's blocks) hold over each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "boss_run.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "support/cartridge/flying_arena_brood_boss_stages.hpp"

namespace cartridge_runs {
namespace {

// ---- the flying boss

// Its defeat: the stagger, the climb, the fall, 200 frames of debris, the closing message and
// 120 frames before it bursts (some 700 frames in all).
const RunPlan kFlyingRun = boss_plan(test::cartridge::kFlyingBossStage, 1100);

// A boss played on stage 2 in the flying boss's place: its run's cartridge holds its stage.
RunPlan in_place_of_the_flying_boss(RunPlan plan, std::string name, const test::cartridge::TestStage& stage) {
    plan.name = std::move(name);
    plan.stage_in_place = &stage;
    return plan;
}

// The arena boss's defeat: the character's waiting pose, the camera's glide, the closing message,
// 540 frames of explosions and 120 more before it ends (some 900 frames in all).
const RunPlan kArenaRun = in_place_of_the_flying_boss(boss_plan(test::cartridge::kArenaBossStage, 1200), "PlayStage2Arena",
                                                      test::cartridge::arena_boss_stage());

// The brood boss: damage never lowers its hit points; it counts hits, and the tenth starts its
// defeat. The poke that sets its hit points to zero (a hit) also counts nine hits before it. Its
// defeat: the closing message, the rays, the glow, the dissolve into the victory figure (some 650
// frames), whose fade-in, reward, part steps and fade-out take some 700 more; the boss then rains
// debris for ever (908).
const RunPlan kBroodRun = in_place_of_the_flying_boss(
    boss_plan(test::cartridge::kBroodBossStage, 1500,
              [](std::uint8_t* rdram, const game::GameObject& boss) { game::BroodBoss(rdram, boss.address()).set_hit_count(9); }),
    "PlayStage2Brood", test::cartridge::brood_boss_stage());

INSTANTIATE_TEST_SUITE_P(FlyingArenaBroodBosses, CartridgeRun, ::testing::Values(&kFlyingRun, &kArenaRun, &kBroodRun),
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

// ---- the arena boss

using PlayStage2Arena = OneRun<kArenaRun>;

// It fades in (101), sends out its two light companions, greets the character (1001), walks
// off, drops onto the floor (106) and greets it again (1051), then attacks in its cycle (the shots
// 151 and 152, the flashes and chase 201 to 204, then the run and the throw) while the character
// walks; with its hit points at zero it frees its companions, waits for the character's
// waiting pose (901), glides the camera, speaks (903) and explodes (904 to 906), marks its boss
// beaten and frees its slot.
TEST_F(PlayStage2Arena, TheArenaBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "arena-boss";
    // Its defeat's states are 900 to 906 (1000 to 1051 are its greetings).
    const BossFight b = boss_fight(run(), test::cartridge::kArenaBossStage, boss, 900, 906);
    check_fight(run(), b, test::cartridge::kArenaBossStage, boss, output());
    EXPECT_TRUE(entered(b, 101) && entered(b, 1001) && entered(b, 106) && entered(b, 1051))
        << "no fade-in, greeting, drop and second greeting:" << states_text(b);
    EXPECT_EQ(entries(b, 1001), 1) << "it was set up again (the stage restarted):" << states_text(b);
    // Its intro takes some 800 frames: the fight reaches the shots twice and the flashes and chase.
    for (const int attack : {152, 202, 204}) {
        EXPECT_TRUE(entered(b, attack)) << "no attack " << attack << " of its cycle:" << states_text(b);
    }
    int companions_seen = 0;
    for (const auto& [n, f] : b.frames) {
        if (n >= b.first_defeat_frame + 5) {
            EXPECT_EQ(f.state("light-companion"), -1) << "a companion outlived the defeat's start at frame " << n;
        }
        companions_seen += f.state("light-companion") != -1 ? 1 : 0;
    }
    EXPECT_GT(companions_seen, 0) << "no light companion was seen";
    check_defeat(b, boss, {901, 902, 903, 904, 905, 906});
}

// ---- the brood boss

using PlayStage2Brood = OneRun<kBroodRun>;

// It drops onto the floor, greets the character (103, 104) and alternates its summons (151,
// 152: eggs and sparks) with its charges (201 to 206: the run at the character's place, the halt
// and the fireball) while the character walks; with its tenth hit it speaks (903), bursts into
// rays (904, 905), darkens (906), dissolves (907) into the victory figure, which fades in, leaves
// the reward, waits for the character, moves its parts and fades out (0 to 4, then freed), and
// rains debris (908) with its boss marked beaten.
TEST_F(PlayStage2Brood, TheBroodBossFightsThenFinishesItsDefeat) {
    const std::string_view boss = "brood-boss";
    const BossFight b = boss_fight(run(), test::cartridge::kBroodBossStage, boss, 850);
    check_fight(run(), b, test::cartridge::kBroodBossStage, boss, output());
    EXPECT_TRUE(entered(b, 103) && entered(b, 104)) << "no greeting:" << states_text(b);
    EXPECT_EQ(entries(b, 103), 1) << "it was set up again (the stage restarted):" << states_text(b);
    EXPECT_TRUE(entered(b, 152)) << "no summon:" << states_text(b);
    EXPECT_TRUE(in_order(b.states, {201, 202, 203, 205, 206})) << "no charge and halt:" << states_text(b);
    EXPECT_FALSE(entered(b, 851)) << "a hit before the tenth was counted:" << states_text(b);
    for (const int s : {901, 903, 904, 905, 906, 907, 908}) {
        EXPECT_TRUE(entered(b, s)) << "the defeat did not pass state " << s << ":" << states_text(b);
    }
    // The victory figure's states in order, from its spawn to its freeing.
    const std::vector<int> figure = states_of(b.updates, "victory-figure");
    ASSERT_GE(figure.size(), 3u) << "the victory figure never came";
    EXPECT_EQ(figure.front(), -1);
    EXPECT_EQ(figure.back(), -1) << "the victory figure was not freed";
    const std::vector<int> lived(figure.begin() + 1, figure.end() - 1);
    EXPECT_TRUE(std::is_sorted(lived.begin(), lived.end())) << "the victory figure's states went back";
    for (const int s : {0, 1, 2, 3, 4}) {
        EXPECT_NE(std::find(lived.begin(), lived.end(), s), lived.end()) << "the victory figure skipped state " << s;
    }
    const PlayFrame& last = b.frames.rbegin()->second;
    EXPECT_EQ(last.state("beaten"), 1);
    EXPECT_EQ(last.state(boss), 908) << "it did not end raining debris:" << states_text(b);
}

}  // namespace
}  // namespace cartridge_runs
