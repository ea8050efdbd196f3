// The leaping jaw boss: falling in and landing (the target search that finds none), the attack
// choice as a table, the shots as a table of hits and deflections, the ground step, the leaps and
// the defeat to its end.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/bosses/ground_boss_fixture.hpp"

namespace {

using game::LeapingJawBoss;

// Each test writes a starting situation into the emulated memory, runs the boss's frame function
// func_8004B290 one or more times, and compares the state number, the object fields and the
// recorded calls with what is expected. The last test instead calls the ground step func_8004CCC4
// directly. Tests usually begin with boss_with_target, which places boss and player, then adjust
// timers or contacts before the first run, since a single frame may already change the state. The
// g_ground_boss_ globals steer the fake ground and are switched between frames to take the floor
// away or give it back. The parameterised classes derived from this one reuse the same helpers for
// tables of cases.
class LeapingJawBossTest : public test::GroundBossTest {
protected:
    // Object slots. The expected note "free 40" in the shot test spells out kShot's number, so the
    // two must change together.
    static constexpr std::uint32_t kShot = 40, kShooter = 45;

    LeapingJawBossTest() {
        // A contact list is seven halfwords, 14 bytes per object slot, and -1 marks an entry that
        // touches nothing.
        for (std::uint32_t e = 0; e < 7; e++) {
            set_contact(e, -1);
        }
        // Five of these constants are stored as doubles and the last as a single float; a store of
        // the other width would leave different bytes at the address.
        recomp::store_f64(rdram, game::kJawBossBiteSlowing, 0.1);
        recomp::store_f64(rdram, game::kJawBossChargeGain, 0.1);
        recomp::store_f64(rdram, game::kJawBossDodgeBrake, 0.1);
        recomp::store_f64(rdram, game::kJawBossDodgeRecoil, 0.1);
        recomp::store_f64(rdram, game::kJawBossLeapFall, 0.1);
        recomp::store_f32(rdram, game::kJawBossHitLightLoss, 0.5f);
    }

    void set_contact(std::uint32_t entry, std::int16_t slot) const {
        recomp::store_s16(rdram, game::kContactLists + 14 * kBoss + 2 * entry, slot);
    }
    // The boss at the origin facing +z, its target the player d ahead.
    LeapingJawBoss boss_with_target(float d, std::int32_t state, std::int32_t hit_points = 5) const {
        // The place is fixed first and the state set on the placed object, so a test can begin in
        // the middle of any sequence.
        const auto o = place_boss(0.0f, 0.0f, 0.0f, hit_points);
        o.set_state(state);
        player().set_pos(2, d);
        const LeapingJawBoss w(rdram, o.address());
        w.set_target(static_cast<std::int32_t>(kPlayer));
        return w;
    }
    LeapingJawBoss words() const { return LeapingJawBoss(rdram, boss().address()); }
    void run() { frame(func_8004B290); }
    // The base must be named, because this overload hides the three-argument one it forwards to.
    int run_until(std::int32_t state, int limit) { return GroundBossTest::run_until(func_8004B290, state, limit); }
};

TEST_F(LeapingJawBossTest, FallsInUntilItLandsThenSpeaks) {
    boss_with_target(200.0f, 0);
    boss().set_pos(1, 100.0f);
    player().set_flags(game::objects::kSuspended);
    test::g_ground_boss_ground_hits = 0;
    test::g_ground_boss_floor = 0;
    run();
    EXPECT_EQ(boss().state(), 1);
    EXPECT_EQ(boss().pos(1), 90.0f) << "the fall's reached height";
    EXPECT_EQ(boss_word(), 0x8000);
    EXPECT_EQ(boss().contact_damage(), 20);
    EXPECT_TRUE(called("sound 8 2"));
    test::g_ground_boss_ground_hits = 1;
    test::g_ground_boss_floor = 1;
    // Moved off the origin so that the home_x check shows the landing place was recorded, not just
    // a zero left in memory.
    boss().set_pos(0, 7.0f);
    run();
    EXPECT_EQ(boss().state(), 600);
    EXPECT_TRUE(called("shake"));
    EXPECT_EQ(words().target(), 0);
    EXPECT_EQ(words().home_x(), 7.0f);
    EXPECT_EQ(words().landing_hit_points(), 5);
    EXPECT_EQ(light(2).brightness(), 255.0f);
    run();
    EXPECT_EQ(boss().state(), 601);
    // Answers that the message is no longer showing, which lets state 601 pass to the pause, state
    // 10.
    fakes.page_after = 0;
    run();
    EXPECT_EQ(boss().state(), 10);
    EXPECT_EQ(player().flags() & game::objects::kSuspended, 0u);
}

// Mended: a landing whose search finds no kind-0 object takes the current character as its target.
TEST_F(LeapingJawBossTest, ALandingWithoutAnyPlayerObjectTargetsTheCurrentCharacter) {
    // 77 is a stale target: the final value 2 can then come only from the landing itself. The
    // empty kind-0 range leaves the search nothing to find.
    boss_with_target(200.0f, 1).set_target(77);
    set_kind(0, 0, 0);
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(2);
    place(2, 1, 0.0f, 0.0f, 50.0f);
    run();
    EXPECT_EQ(boss().state(), 600);
    EXPECT_EQ(words().target(), 2);
}

// From 115 to 20 is 95 frames, or 19 steps of five. The 30 further pauses go beyond that, so the
// test also shows that the length stays at 20.
TEST_F(LeapingJawBossTest, EachPauseIsFiveFramesShorterDownToTwenty) {
    const LeapingJawBoss w = boss_with_target(200.0f, 10);
    w.set_pause_factor(20);
    run();
    EXPECT_EQ(w.timer(), 115);
    for (int i = 0; i < 30; i++) {
        // Puts the boss back at the start of a pause, so each pass begins a new one.
        boss().set_state(10);
        run();
    }
    EXPECT_EQ(w.timer(), 20);
}

// The attack after a pause by the distance to the target, and the far choice by the roars left.
struct Attack {
    float distance;
    std::int32_t roars_left;
    // The states after one frame and after two: the range's choice, then what that state leads to.
    std::int32_t first, second;
};
class LeapingJawBossAttack : public LeapingJawBossTest, public ::testing::WithParamInterface<Attack> {};

TEST_P(LeapingJawBossAttack, IsChosenByDistance) {
    const Attack a = GetParam();
    const LeapingJawBoss w = boss_with_target(a.distance, 11);
    // One frame left, so the pause ends and the attack is chosen in the next run.
    w.set_timer(1);
    w.set_roars_left(a.roars_left);
    run();
    EXPECT_EQ(boss().state(), a.first);
    run();
    EXPECT_EQ(boss().state(), a.second);
}

INSTANTIATE_TEST_SUITE_P(Distances, LeapingJawBossAttack,
                         ::testing::Values(Attack{250.0f, 2, 40, 41}, Attack{250.0f, 0, 40, 50}, Attack{150.0f, 2, 30, 31},
                                           Attack{50.0f, 2, 20, 21}));

// Two roars use up the count of 2, the third choice is the charge (50), and the count is then back
// at 2 for the next round.
TEST_F(LeapingJawBossTest, FarChoicesGoRoarRoarCharge) {
    const LeapingJawBoss w = boss_with_target(250.0f, 40);
    w.set_roars_left(2);
    std::vector<std::int32_t> picks;
    for (int i = 0; i < 3; i++) {
        boss().set_state(40);
        run();
        picks.push_back(boss().state());
        if (boss().state() == 41) {
            // A roar takes 181 frames to return to the pause. The assertion stops the test here,
            // as forcing state 40 during an unfinished roar would make the later picks
            // meaningless.
            ASSERT_EQ(run_until(10, 300), 60 + 1 + 120);
        }
    }
    EXPECT_EQ(picks, (std::vector<std::int32_t>{41, 41, 50}));
    EXPECT_EQ(w.roars_left(), 2);
}

TEST_F(LeapingJawBossTest, TheRushBitesOnceTheTargetIsNear) {
    boss_with_target(150.0f, 50);
    EXPECT_GT(run_until(22, 200), 15) << "from 150 to below 100 at growing speed";
    EXPECT_TRUE(called("sound 192 2"));
    EXPECT_GT(run_until(10, 200), 0) << "the bite and the slowing";
}

// The first frame goes from 20 to 21 and the second tries the step, finds no ground and switches
// to 500 without moving the boss.
TEST_F(LeapingJawBossTest, AStepOnNoGroundSendsItHome) {
    const LeapingJawBoss w = boss_with_target(50.0f, 20);
    test::g_ground_boss_ground_hits = 0;
    run();
    run();
    EXPECT_EQ(boss().state(), 500);
    EXPECT_EQ(boss().pos(2), 0.0f) << "left where it was";
    // Home lies along +x while the boss faces +z, which is why the expected turn is 90 degrees.
    w.set_home_x(100.0f);
    w.set_home_z(0.0f);
    test::g_ground_boss_ground_hits = 1;
    EXPECT_EQ(run_until(531, 100), 1 + 60 + 1);
    EXPECT_NEAR(boss().rotation(1), 90.0f, 0.01f) << "turned toward its home";
    EXPECT_TRUE(called("sound 118 2"));
}

TEST_F(LeapingJawBossTest, ALeapEndsOnlyAfterAStepOnAFloor) {
    const LeapingJawBoss w = boss_with_target(90.0f, 531);
    w.set_timer(2);
    test::g_ground_boss_floor = 0;
    // Five frames outlast the timer of 2, so only the absent floor can be holding the boss in 531.
    for (int i = 0; i < 5; i++) run();
    EXPECT_EQ(boss().state(), 531);
    test::g_ground_boss_floor = 1;
    run();
    run();
    EXPECT_EQ(boss().state(), 10);
    EXPECT_TRUE(called("sound 7 2"));
}

// A shot in the boss's contact list: head-on (against its facing) and below state 500 it costs a
// hit point; otherwise it is deflected by its shooter's type.
struct Shot {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // The boss faces yaw 0, so 180 is a head-on shot and 0 one from behind.
    float shot_yaw;
    std::int32_t state;
    std::uint16_t shooter_type;
    std::int32_t hit_points_after;
    std::int32_t state_after;
    bool freed;
    const char* spawned;  // the first spawn, or ""
};
class LeapingJawBossShot : public LeapingJawBossTest, public ::testing::WithParamInterface<Shot> {};

TEST_P(LeapingJawBossShot, IsHandled) {
    const Shot s = GetParam();
    boss_with_target(150.0f, s.state);
    const auto shot = place(kShot, 300, 10.0f, 20.0f, 30.0f);
    shot.set_rotation(1, s.shot_yaw);
    // The shot carries its shooter's slot here, and the shooter's type is found through it.
    shot.set_vars(1, kShooter);
    place(kShooter, s.shooter_type, 0.0f, 0.0f, 0.0f);
    set_contact(4, kShot);
    // Long enough that the pause cannot end in this frame, so a state change in the table comes
    // from the shot.
    words().set_timer(500);
    run();
    EXPECT_EQ(boss().hit_points(), s.hit_points_after);
    EXPECT_EQ(boss().state(), s.state_after);
    EXPECT_EQ(called("free 40"), s.freed);
    // Stays empty when nothing is spawned, matching the "" rows; spawns after the first are not
    // compared.
    std::string first;
    for (const auto& c : fakes.notes) {
        if (c.rfind("spawn", 0) == 0) {
            first = c;
            break;
        }
    }
    EXPECT_EQ(first, s.spawned);
}

// In both deflections with a rotation the spawned yaw is the shot's plus 150: 180 gives 330 and 0
// gives 150. Shots of shooter type 2 are left in place from either direction, while those of types
// 0, 1 and 3 are freed.
INSTANTIATE_TEST_SUITE_P(
    Shots, LeapingJawBossShot,
    ::testing::Values(Shot{"HeadOnPlayerShot", 180.0f, 11, 0, 4, 521, true, "spawn 6 353 (10,20,30)"},
                      Shot{"HeadOnUnfreedShot", 180.0f, 11, 2, 4, 521, false, "spawn 6 353 (10,20,30)"},
                      Shot{"HeadOnWhileDodging", 180.0f, 511, 0, 5, 511, true, "spawn 4 305 (10,20,30) rot (0,330,0)"},
                      Shot{"FromBehindSecondShooter", 0.0f, 11, 1, 5, 11, true, "spawn 4 300 (10,20,30) rot (0,150,0)"},
                      Shot{"FromBehindThirdShooter", 0.0f, 11, 3, 5, 11, true, ""},
                      Shot{"FromBehindHarmless", 0.0f, 11, 2, 5, 11, false, ""}),
    [](const ::testing::TestParamInfo<Shot>& info) { return std::string(info.param.name); });

TEST_F(LeapingJawBossTest, TheLastHitPointsStartTheDefeatWithItsMessage) {
    // Starting at 0, the hit brings the count to -1, and the same frame already gets as far as
    // state 701.
    boss_with_target(150.0f, 11, 0);
    const auto shot = place(kShot, 300, 0.0f, 0.0f, 0.0f);
    shot.set_rotation(1, 180.0f);
    shot.set_vars(1, kShooter);
    place(kShooter, 0, 0.0f, 0.0f, 0.0f);
    set_contact(4, kShot);
    run();
    EXPECT_EQ(boss().hit_points(), -1);
    EXPECT_EQ(boss().state(), 701) << "the closing message has begun";
    EXPECT_TRUE(called("sound 12 2"));
    EXPECT_EQ(light(1).kind(), 3);
    EXPECT_EQ(light(1).brightness(), 4 * 63.0f) << "the flash";
}

TEST_F(LeapingJawBossTest, AShotNearWhileTheTargetIsFarMakesItDodgeAndLeap) {
    const LeapingJawBoss w = boss_with_target(300.0f, 11);
    w.set_timer(100);
    place(50, 300, 0.0f, 0.0f, 100.0f);
    run();
    EXPECT_EQ(boss().state(), 511) << "the dodge has begun";
    // Takes the shot out of the scene, so the next frame finds none near and the dodge gives way
    // to the leap.
    object(50).set_in_use(0);
    run();
    EXPECT_EQ(boss().state(), 530) << "no shot near";
    run();
    EXPECT_EQ(boss().state(), 531);
    // The leap's speed spreads the 300 units to the target over 90 frames, about 3.33 a frame.
    EXPECT_NEAR(w.speed(), 300.0f / 90.0f, 0.01f);
}

// The defeat: after the closing message the boss smoulders for 300 frames and leaves a reward,
// chosen by progress flag 40.
class LeapingJawBossDefeat : public LeapingJawBossTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LeapingJawBossDefeat, RunsToItsEnd) {
    const bool flag_set = GetParam();
    // The fake's answer is inverted: 0 means the flag is set.
    test::g_ground_boss_progress = flag_set ? 0 : 1;
    fakes.page_after = 0;
    boss_with_target(150.0f, 700, -1);
    EXPECT_EQ(run_until(900, 10), 2);
    EXPECT_NE(player().flags() & game::objects::kSuspended, 0u) << "the target is suspended";
    EXPECT_EQ(game::GameState(rdram, game::kGameState).callback_bits() & game::GameState::kUpdateOn, 0);
    // 423 frames in all; the 300 in the sum are the smouldering ones, matched below by one "spawn
    // 6 393" each.
    EXPECT_EQ(run_until(-1, 1000), 1 + 1 + 120 + 300 + 1);
    EXPECT_EQ(boss().in_use(), 0);
    EXPECT_EQ(boss_word() & 0x4000, 0x4000);
    EXPECT_EQ(count("spawn 6 393"), 300);
    EXPECT_TRUE(called(flag_set ? "spawn 1 66 (0,70,0)" : "spawn 1 40 (0,70,0)"));
    // Compares both ways: the reward for a set flag must have this callback and the other one must
    // not.
    EXPECT_EQ(object(last_spawn()).callback() == game::address_of::func_8002D07C, flag_set);
    EXPECT_EQ(light(2).kind(), 0);
    EXPECT_EQ(light(8).target_brightness(), 255.0f);
    EXPECT_FALSE(hold_byte());
    EXPECT_EQ(player().flags() & game::objects::kSuspended, 0u);
    EXPECT_EQ(game::GameState(rdram, game::kGameState).callback_bits() & game::GameState::kUpdateOn, 1);
}

INSTANTIATE_TEST_SUITE_P(Rewards, LeapingJawBossDefeat, ::testing::Bool());

TEST_F(LeapingJawBossTest, TheGroundStepMovesByTheReachedPosition) {
    const auto o = place_boss(1.0f, 2.0f, 3.0f, 5);
    o.set_state(21);
    o.set_velocity(0, 1.0f);
    o.set_velocity(1, -10.0f);
    // The velocity of -10 would take y from 2 to -8, but the floor holds it at 2 while x advances
    // from 1 to 2. In the second call, without ground, x stays at 2 instead of reaching 3.
    recomp::call<void>(rdram, &ctx, func_8004CCC4, kBoss, o.address());
    EXPECT_EQ(o.pos(0), 2.0f);
    EXPECT_EQ(o.pos(1), 2.0f) << "held on the floor";
    EXPECT_EQ(o.state(), 21);
    test::g_ground_boss_ground_hits = 0;
    recomp::call<void>(rdram, &ctx, func_8004CCC4, kBoss, o.address());
    EXPECT_EQ(o.state(), 500);
    EXPECT_EQ(o.pos(0), 2.0f);
}

}  // namespace
