// The fan-and-charge boss: its opening, the attack selector as a table, the attacks' spawns, the
// hit-point watch and the defeat sequence to each of its two ends.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "recompiled/creatures/bosses/ground_boss_fixture.hpp"

namespace {

using game::FanChargeBoss;

// Every test drives func_8004CD80 frame by frame on a boss in slot 30, with the player in slot 0,
// and reads the outcome from RDRAM and from the notes the fakes record.
class FanChargeBossTest : public test::GroundBossTest {
protected:
    FanChargeBossTest() {
        // Four pairs of floats, 8 bytes apart, each holding 10000 and then -10000, so positions
        // such as z = 1395 lie well inside those numbers.
        for (std::uint32_t pair = 0; pair < 4; pair++) {
            recomp::store_f32(rdram, game::kFanBossArenaX + 8 * pair, 10000.0f);
            recomp::store_f32(rdram, game::kFanBossArenaX + 8 * pair + 4, -10000.0f);
        }
        // The expected frame and spawn counts below were set with these numbers in place, so
        // changing one can shift them.
        recomp::store_f64(rdram, game::kFanBossFlashSpread, 2.0);
        recomp::store_f64(rdram, game::kFanBossFlashStep, 10.0);
        recomp::store_f64(rdram, game::kFanBossShotSpread, 1.0);
        recomp::store_f64(rdram, game::kFanBossCameraSettle, 0.5);
    }

    // The boss at (0, 0, 500) facing +z, the player d ahead of it; the selector in a row that does
    // nothing.
    FanChargeBoss boss_at_distance(float d, std::int32_t state, std::int32_t hit_points = 20) {
        const auto o = place_boss(0.0f, 0.0f, 500.0f, hit_points);
        o.set_state(state);
        player().set_pos(2, 500.0f + d);
        const FanChargeBoss w(rdram, o.address());
        // The watch reacts when the hit points fall below the value seen last. Making the two
        // equal means no hit is pending, and a test causes one by lowering the hit points
        // afterwards, for example from 20 to 15.
        w.set_seen_hit_points(hit_points);
        // Tests of the selector overwrite this row. The others rely on it so that no new attack
        // starts while they count frames.
        w.set_selector(99);
        return w;
    }
    // The boss against the arena's far wall, the player 25 ahead of it at a height.
    void boss_at_the_wall(float player_height) {
        // This overrides the positions from boss_at_distance, which still has to run first because
        // it places the object and sets its state, hit points and selector.
        boss().set_pos(2, 1395.0f);
        player().set_pos(1, player_height);
        player().set_pos(2, 1420.0f);
    }
    // The object is a view of the slot's memory, not a copy, so a view made before a frame shows
    // what that frame wrote.
    FanChargeBoss words() const { return FanChargeBoss(rdram, boss().address()); }
    void run() { frame(func_8004CD80); }
    // The result is the number of frames run, or -1 when the limit passes, so comparing it with a
    // number checks both the arrival and its timing. A freed slot also ends the count.
    int run_until(std::int32_t state, int limit) { return GroundBossTest::run_until(func_8004CD80, state, limit); }
};

TEST_F(FanChargeBossTest, SetUpMarksTheBossAndTheFirstIdleFrameStartsTheOpeningMessage) {
    boss_at_distance(300.0f, 0);
    // Set-up adds bit 0x8000 and keeps bit 0x4000, which gives the 0xC000 checked after the first
    // frame.
    game::PlayState(rdram, game::kPlayState).set_saved_values(0, 0x4000);  // met before and beaten once
    run();
    EXPECT_EQ(boss().state(), 50);
    EXPECT_EQ(boss_word(), 0xC000);
    EXPECT_EQ(words().message_choice(), 1);
    EXPECT_EQ(words().pause(), 120);
    EXPECT_TRUE(hold_byte());
    EXPECT_EQ(game::SceneCamera(rdram, game::kSceneCamera).eye_height(), 50.0f);

    run();  // state 51: the selector's first rows run on into the message at once
    EXPECT_EQ(boss().state(), 600);
    EXPECT_EQ(words().selector(), 10);
    run();
    EXPECT_EQ(boss().state(), 601);
    EXPECT_EQ(game::MessageWindow(rdram, game::kMessageWindow).y(), 180);
    EXPECT_EQ(words().selector_countdown(), 115) << "the first pause";
    // The test sets this flag itself so that the later check can show that closing the message
    // clears it.
    player().set_flags(game::objects::kSuspended);
    run();
    EXPECT_EQ(boss().state(), 601) << "the message is still on screen";
    // With page_after at 0 the faked message window reports that the message is over, so the next
    // frame leaves state 601.
    fakes.page_after = 0;
    // The result is dropped on purpose: taking the notes empties the list, so front() below is the
    // first call of the next frame.
    calls();
    run();
    EXPECT_EQ(calls().front(), "message 6 1 1");
    EXPECT_EQ(boss().state(), 602);
    EXPECT_EQ(player().flags() & game::objects::kSuspended, 0u);
    EXPECT_EQ(game::MessageWindow(rdram, game::kMessageWindow).y(), 183);
    EXPECT_EQ(run_until(50, 200), 124) << "the roar, then idle";
}

// The selector's choice by distance once the pause is over, and the state it starts on the next frame.
struct Choice {
    float distance;
    std::int32_t row;
    std::int32_t state;
    std::int32_t next_row;
};
// Each Choice is run as a test of its own, so a failure points to one distance.
class FanChargeBossChoice : public FanChargeBossTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(FanChargeBossChoice, PicksTheAttackByDistance) {
    const Choice c = GetParam();
    const FanChargeBoss w = boss_at_distance(c.distance, 51);
    // Row 12 is where the distance is judged. The first frame changes the row alone, and the
    // second starts the state and moves the row on.
    w.set_selector(12);
    run();
    EXPECT_EQ(w.selector(), c.row);
    EXPECT_EQ(boss().state(), 51) << "a choice takes effect on the next frame";
    run();
    EXPECT_EQ(boss().state(), c.state);
    EXPECT_EQ(w.selector(), c.next_row);
}

// At 150 the first frame picks row 100, and the second starts state 200 and returns to row 10. At
// 600 the row goes on to 401 instead, which stays in force until the approach ends.
INSTANTIATE_TEST_SUITE_P(Distances, FanChargeBossChoice,
                         ::testing::Values(Choice{150.0f, 100, 200, 10}, Choice{300.0f, 200, 500, 10}, Choice{400.0f, 300, 100, 10},
                                           Choice{600.0f, 400, 300, 401}));

TEST_F(FanChargeBossTest, TheApproachEndsWhenThePlayerIsNear) {
    const FanChargeBoss w = boss_at_distance(600.0f, 301);
    w.set_selector(401);
    run();
    EXPECT_EQ(boss().state(), 301);
    // The player now stands 200 from the boss's starting place instead of 600, which ends the
    // approach and sends the selector back to row 10.
    player().set_pos(2, 700.0f);
    run();
    EXPECT_EQ(boss().state(), 50);
    EXPECT_EQ(w.selector(), 10);
}

TEST_F(FanChargeBossTest, TheSelectorNeverPicksWhileTheBossIsBusy) {
    const FanChargeBoss w = boss_at_distance(150.0f, 52);
    // At distance 150 this row would pick row 100 in state 51. In state 52 both the row and the
    // state must stay put for all five frames.
    w.set_selector(12);
    for (int i = 0; i < 5; i++) run();
    EXPECT_EQ(w.selector(), 12);
    EXPECT_EQ(boss().state(), 52);
}

TEST_F(FanChargeBossTest, TheFanSpawnsFortyTwoFlashesAndOneProjectile) {
    boss_at_distance(150.0f, 201);
    EXPECT_EQ(run_until(50, 100), 88);
    EXPECT_EQ(count("spawn 5 321"), 42);
    EXPECT_EQ(count("spawn 6 321"), 1);
    EXPECT_TRUE(called("sound 9 2"));
    // Spawned objects get slots from 100 upwards, so slot 100 holds the first one. The 43 spawns
    // here stay below slot 200, where the numbering would wrap.
    EXPECT_EQ(object(100).callback(), game::address_of::func_8004EAC4);
}

TEST_F(FanChargeBossTest, AFullObjectTableLeavesTheFanWithoutFlashes) {
    boss_at_distance(150.0f, 201);
    // These answers are used before the normal slots. 64 refusals cover the 43 spawns of a full
    // fan, so slot 100 must still be unused at the end.
    fakes.spawn_slots.assign(64, -1);
    EXPECT_EQ(run_until(50, 100), 88) << "the timer, sounds and movement still run";
    EXPECT_TRUE(called("sound 9 2"));
    EXPECT_EQ(object(100).in_use(), 0);
}

TEST_F(FanChargeBossTest, TheSweepTakesThreeAimedStepsWithOneShotEach) {
    boss_at_distance(400.0f, 100);
    // One frame starts the sweep and each of the three steps takes 66, so 199 frames in all.
    EXPECT_EQ(run_until(50, 300), 1 + 3 * 66);
    EXPECT_EQ(count("spawn 5 321"), 3);
    EXPECT_EQ(count("sound 16 2"), 3);
}

// The charge: aims, rushes with puffs on 17 frames, slows; a player close above it at the end
// sends it into the wait, from which it charges again once the player is more than 130 away.
TEST_F(FanChargeBossTest, TheChargeLeavesPuffsAndEndsInTheWaitWhenThePlayerIsAbove) {
    boss_at_distance(90.0f, 500);
    boss_at_the_wall(50.0f);
    EXPECT_EQ(run_until(700, 200), 104);
    // Four puffs on each of the 17 frames make 68. The first two already differ in their
    // behaviour, as slots 100 and 101 show.
    EXPECT_EQ(count("spawn 6 321"), 4 * 17);
    EXPECT_EQ(object(100).callback(), game::address_of::func_8004E84C);
    EXPECT_EQ(object(101).callback(), game::address_of::func_8004E948);
    EXPECT_TRUE(called("sound 15 2"));
    run();
    EXPECT_EQ(boss().state(), 701);
    // The charge has moved the boss, so the distance is measured from where it stands now. 200 is
    // beyond the 130 that ends the wait.
    const auto far = boss().pos(2) + 200.0f;
    player().set_pos(2, far);
    run();
    EXPECT_EQ(boss().state(), 500);
}

TEST_F(FanChargeBossTest, TheChargeEndsIdleWhenThePlayerIsNotAbove) {
    boss_at_distance(90.0f, 500);
    boss_at_the_wall(0.0f);
    // The charge lasts the same 104 frames as in the test above. The player's height, 0 instead of
    // 50, decides between idle and the wait.
    EXPECT_EQ(run_until(50, 200), 104);
}

TEST_F(FanChargeBossTest, AHitMakesItFlinchFromAnyState) {
    const FanChargeBoss w = boss_at_distance(300.0f, 601);
    boss().set_hit_points(15);
    run();
    EXPECT_EQ(boss().state(), 800) << "the message is interrupted";
    // The seen value follows the hit points down, otherwise the same hit would count again on the
    // next frame.
    EXPECT_EQ(w.seen_hit_points(), 15);
    calls();
    run();
    EXPECT_EQ(boss().state(), 801);
    // The whole list is compared, so an extra call or a different order fails as well.
    EXPECT_EQ(calls(), (std::vector<std::string>{"spawn 6 353 (0,30,500)", "sound 12 2"}));
    EXPECT_EQ(run_until(50, 100), 48);
}

TEST_F(FanChargeBossTest, AKillingHitGoesStraightToTheDefeat) {
    const FanChargeBoss w = boss_at_distance(300.0f, 51);
    boss().set_hit_points(-3);
    run();
    EXPECT_EQ(boss().state(), 900);
    // The -3 is raised to 0 in both values, and the flinch state 800 is skipped.
    EXPECT_EQ(boss().hit_points(), 0);
    EXPECT_EQ(w.seen_hit_points(), 0);
}

TEST_F(FanChargeBossTest, ThePlayersDefeatReleasesTheCameraEveryFrame) {
    boss_at_distance(300.0f, 51);
    player().set_hit_points(0);
    run();
    EXPECT_FALSE(hold_byte());
}

// The defeat from the killing hit to its end: the reward ending frees the boss in the frame of
// state 909, the other hands the slot to the scene exit 300 frames later.
class FanChargeBossDefeat : public FanChargeBossTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FanChargeBossDefeat, RunsToItsEnd) {
    const bool reward = GetParam();
    const game::PlayState play(rdram, game::kPlayState);
    // Bit 0x100 of this word selects the ending with the reward.
    play.set_saved_values(16, reward ? 0x100 : 0);
    const FanChargeBoss w = boss_at_distance(300.0f, 51, 0);
    fakes.page_after = 0;
    // The bit is set beforehand so that its clearing in state 905 and its return in the reward
    // ending can both be seen.
    game::GameState(rdram, game::kGameState).set_callback_bits(game::GameState::kUpdateOn);
    int frames = 0;
    // The end is tested before each frame, so frames is the number of frames run. The 2000 only
    // stops a sequence that never ends, and the exact counts below would then fail.
    for (; frames < 2000; frames++) {
        if (boss().in_use() == 0 || boss().callback() == game::address_of::func_80039E90) {
            break;
        }
        run();
        if (boss().state() == 905) {
            EXPECT_EQ(game::GameState(rdram, game::kGameState).callback_bits() & game::GameState::kUpdateOn, 0);
            EXPECT_NE(player().flags() & game::objects::kSuspended, 0u);
        }
    }
    EXPECT_EQ(boss_word() & 0x4000, 0x4000);
    EXPECT_EQ(count("spawn 6 353"), 13) << "ten smoke rings and three flashes";
    // Together with the 13 above this makes 253 spawns, more than the 100 slots handed out in
    // turn, so the notes are counted instead of the objects.
    EXPECT_EQ(count("spawn 6 393"), 240);
    EXPECT_EQ(count("sound 164 3"), 1);
    EXPECT_EQ(count("message 6 4 1"), 1);
    EXPECT_EQ(light(2).kind(), 0);
    EXPECT_EQ(light(0).target_brightness(), 255.0f);
    if (reward) {
        EXPECT_EQ(frames, 643);
        EXPECT_TRUE(called("spawn 1 66 (0,70,500)"));
        EXPECT_TRUE(called("free 30"));
        EXPECT_EQ(player().flags() & game::objects::kSuspended, 0u);
        EXPECT_EQ(game::GameState(rdram, game::kGameState).callback_bits() & game::GameState::kUpdateOn, 1);
        EXPECT_FALSE(hold_byte());
    } else {
        EXPECT_EQ(frames, 943);
        EXPECT_EQ(boss().state(), 0);
        // The slot is still in use in this ending, so w can still read the exit number from it.
        EXPECT_EQ(w.exit_number(), 4);
        EXPECT_EQ(play.alternative_start(), 1);
        EXPECT_NE(boss().flags() & game::objects::kHidden, 0u);
        EXPECT_FALSE(called("free 30"));
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, FanChargeBossDefeat, ::testing::Bool());

TEST_F(FanChargeBossTest, AHitDuringTheDefeatStartsItAgain) {
    const FanChargeBoss w = boss_at_distance(300.0f, 905, 0);
    w.set_seen_hit_points(0);
    // Falling from 0 to -1 counts as a new hit, which sends state 905 back to 900.
    boss().set_hit_points(-1);
    run();
    EXPECT_EQ(boss().state(), 900);
    run();
    EXPECT_EQ(boss().state(), 901);
    EXPECT_EQ(w.timer(), 67);
}

}  // namespace
