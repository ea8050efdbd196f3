// The charging boss: set-up and intro, the phase check, stalking as a table of zones, the gait's
// footsteps, the stun, the line attacks, the hit reaction of the second phase, the rage, and the
// defeat with its orb to each of its two ends (and the orb's spawn tried again until it exists).
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "recompiled/creatures/bosses/ground_boss_fixture.hpp"

namespace {

using game::ChargingBoss;
using game::DefeatOrb;

// Sets up the numbers the boss and its orb read, and adds helpers to place the boss and the player
// and to run frames. The boss and the orb have separate frame functions, so `run` moves the boss
// alone.
class ChargingBossTest : public test::GroundBossTest {
protected:
    ChargingBossTest() {
        // Frame counts and sizes expected below depend on these values. The orb's growth of 1.5,
        // for instance, takes it from 0.2 past 1 in four frames. The walk and run rates are two
        // doubles in a row, hence the second address 8 further on.
        const std::pair<std::uint32_t, double> doubles[] = {
            {game::kChargingBossKnockBackRest, 0.5},   {game::kChargingBossKnockBackWallDamping, 0.5},
            {game::kChargingBossSlideRest, 0.5},       {game::kChargingBossSlideBump, 0.5},
            {game::kChargingBossSlideLateDamping, 0.5}, {game::kChargingBossSlideDamping, 0.9},
            {game::kChargingBossChargeDamping, 0.5},   {game::kChargingBossChargeFanStep, 5.0},
            {game::kChargingBossLungeDamping, 0.9},    {game::kChargingBossRageRest, 0.5},
            {game::kChargingBossRageDamping, 0.5},     {game::kChargingBossRiseDecay, 0.9},
            {game::kChargingBossRiseSlow, 0.5},        {game::kChargingBossGreenRayDegrees, 3.14159265358979 / 180.0},
            {game::kChargingBossYellowRayDegrees, 3.14159265358979 / 180.0},
            {game::kChargingBossWalkRate, 1.0},        {game::kChargingBossWalkRate + 8, 1.0},
            {game::kChargingBossRunRate, 1.0},         {game::kChargingBossRunRate + 8, 1.0},
            {game::kDefeatOrbGrowth, 1.5},             {game::kDefeatOrbShimmer, 0.05},
            {game::kDefeatOrbShrink, 0.8}};
        for (const auto& [address, value] : doubles) {
            recomp::store_f64(rdram, address, value);
        }
        // These limits are four-byte floats. At 10000 they are far above the heights used here, so
        // they do not stop an attack.
        for (const std::uint32_t limit : {game::kChargingBossHeightLimit, game::kChargingBossChargeHeightLimit,
                                          game::kChargingBossLungeHeightLimit}) {
            recomp::store_f32(rdram, limit, 10000.0f);
        }
        recomp::store_f32(rdram, game::kChargingBossIntroSlowing, 0.5f);
        // The side and ahead steps are pairs of floats, the second one 4 bytes after the first.
        recomp::store_f32(rdram, game::kChargingBossSideSteps, 0.25f);
        recomp::store_f32(rdram, game::kChargingBossSideSteps + 4, 0.5f);
        recomp::store_f32(rdram, game::kChargingBossAheadSteps, 0.25f);
        recomp::store_f32(rdram, game::kChargingBossAheadSteps + 4, 0.5f);
        recomp::store_f32(rdram, game::kChargingBossOrbStartSize, 0.1f);
        recomp::store_f32(rdram, game::kDefeatOrbStartSize, 0.2f);
    }

    // The boss at the origin facing +z in a state, with its rage threshold 80.
    ChargingBoss boss_in(std::int32_t state, std::int32_t hit_points = 100) const {
        // Puts the boss at the origin, so the player's position is also the offset between them. A
        // test sets the phase, speed or counter after this call, where it needs them.
        const auto o = place_boss(0.0f, 0.0f, 0.0f, hit_points);
        o.set_state(state);
        // Starts from full colour. The rage lowers green and blue to 128 one step a frame, which
        // is why it takes at least 255 - 128 = 127 frames.
        o.set_colour(0, 255);
        o.set_colour(1, 255);
        o.set_colour(2, 255);
        o.set_colour(3, 255);
        const ChargingBoss w(rdram, o.address());
        // At 80 or below the boss counts as angry: the tests use 100 for a calm one and 50 for an
        // angry one.
        w.set_rage_threshold(80);
        // Equal to the hit points, so the first frame sees no hit. A test that wants one changes
        // the hit points afterwards.
        w.set_seen_hit_points(hit_points);
        w.set_step_period(-1);
        w.set_step_bit(1);
        return w;
    }
    // The player at a distance and an angle (degrees from the boss's facing, clockwise seen from above).
    void player_at(float distance, float degrees, float height = 0.0f) const {
        // Sine goes to x and cosine to z, because the boss faces +z: 0 degrees is straight ahead,
        // 90 is on +x, and 180 at distance 100 is z = -100.
        const double r = degrees * 3.14159265358979 / 180.0;
        player().set_pos(0, static_cast<float>(distance * std::sin(r)));
        player().set_pos(1, height);
        player().set_pos(2, static_cast<float>(distance * std::cos(r)));
    }
    ChargingBoss words() const { return ChargingBoss(rdram, boss().address()); }
    void run() { frame(func_8004F210); }
    // The base class must be named, since this function hides the one it calls. The result is the
    // number of frames run, which the tests compare with the length of a state.
    int run_until(std::int32_t state, int limit) { return GroundBossTest::run_until(func_8004F210, state, limit); }
};

TEST_F(ChargingBossTest, SetUpTakesItsThresholdAndGreeting) {
    boss_in(0);
    // The boss's saved word already has 0x8000, and with it set-up picks greeting 2. The same bit
    // must still be there afterwards.
    game::PlayState(rdram, game::kPlayState).set_saved_values(0, 0x8000);
    // Turned on first so that the last check shows set-up turning it off.
    game::GameState(rdram, game::kGameState).set_callback_bits(game::GameState::kUpdateOn);
    run();
    EXPECT_EQ(boss().state(), 100);
    EXPECT_EQ(words().rage_threshold(), 80);
    EXPECT_EQ(words().greeting(), 2);
    EXPECT_EQ(boss().contact_damage(), 44);
    EXPECT_EQ(boss().word08(), 0x53Fu);
    EXPECT_EQ(boss_word(), 0x8000);
    EXPECT_EQ(game::GameState(rdram, game::kGameState).callback_bits() & game::GameState::kUpdateOn, 0);
}

// Walks through states 100 to 150 in order. Where a frame count is fixed it is checked exactly,
// and where the boss slows down only a lower limit is given.
TEST_F(ChargingBossTest, TheIntroWalksInGreetsAndStartsTheFight) {
    boss_in(100);
    player_at(500.0f, 0.0f);
    // With 0 the character is not yet in its waiting pose and the boss must stay in 100; the
    // answer 1 lets it go on.
    fakes.stop_answer = 0;
    run();
    EXPECT_EQ(boss().state(), 100) << "waits for the character's waiting pose";
    fakes.stop_answer = 1;
    run();
    EXPECT_EQ(boss().state(), 101);
    EXPECT_TRUE(called("glide prepare"));
    EXPECT_TRUE(hold_byte());
    EXPECT_EQ(run_until(102, 100), 80);
    // Taken before the walk, so that the distance covered can be checked. At speed 8, 400 units
    // need 50 frames, which leaves room for the slowing at the end.
    const float start_z = boss().pos(2);
    EXPECT_GT(run_until(103, 200), 65);
    EXPECT_GT(boss().pos(2), start_z + 400.0f) << "walked in at speed 8";
    run();
    EXPECT_EQ(boss().state(), 104);
    EXPECT_NE(player().flags() & game::objects::kSuspended, 0u);
    fakes.page_after = 0;
    // Empties the log so that the message is the first entry of the next frame.
    calls();
    run();
    EXPECT_EQ(calls().front(), "message 14 0 1");
    EXPECT_EQ(boss().state(), 105);
    EXPECT_EQ(player().flags() & game::objects::kSuspended, 0u);
    EXPECT_FALSE(hold_byte());
    EXPECT_EQ(run_until(150, 100), 1 + 86 + 1) << "the roar, then state 50 reaches 150 in one call";
}

// The phase check at state 51: a calm boss stalks; one at or below its threshold starts the rage once.
struct Phase {
    std::int32_t phase, hit_points, state, phase_after;
};
// Gives the tests below the fixture together with one row of the phase table.
class ChargingBossPhase : public ChargingBossTest, public ::testing::WithParamInterface<Phase> {};

TEST_P(ChargingBossPhase, IsCheckedAtTheFightChoice) {
    const Phase p = GetParam();
    // Sets the hit points and the number last seen to the same value, so low hit points alone are
    // not taken for a hit.
    const ChargingBoss w = boss_in(51, p.hit_points);
    w.set_phase(p.phase);
    w.set_grace(5);
    player_at(500.0f, 0.0f);
    run();
    EXPECT_EQ(boss().state(), p.state);
    EXPECT_EQ(w.phase(), p.phase_after);
}

// 81 is just above the threshold and stalks, while 80 starts the rage and moves to phase 1. With
// phase 1 already set, even 10 hit points only stalk, so the rage cannot start twice.
INSTANTIATE_TEST_SUITE_P(Phases, ChargingBossPhase,
                         ::testing::Values(Phase{0, 81, 150, 0}, Phase{0, 80, 500, 1}, Phase{1, 10, 150, 1}));

// One stalking frame: the zone of the player and the speed pick the next state and the targets.
struct Stalk {
    const char* name;
    float degrees, distance, speed;
    bool calm;
    float player_height;
    std::int32_t state;
    float target_speed;
    std::uint8_t contact_damage;
};
class ChargingBossStalk : public ChargingBossTest, public ::testing::WithParamInterface<Stalk> {};

TEST_P(ChargingBossStalk, ChoosesByZone) {
    const Stalk s = GetParam();
    // 100 and 50 lie on either side of the threshold of 80, which is what the row's `calm` stands
    // for.
    const ChargingBoss w = boss_in(151, s.calm ? 100 : 50);
    w.set_locomotion(1);
    w.set_speed(s.speed);
    // Matches neither of the gaits 1 and 2, so no animation counts as already running.
    w.set_animated_gait(-1);
    // The row lists the angle first, but `player_at` takes the distance first.
    player_at(s.distance, s.degrees, s.player_height);
    run();
    EXPECT_EQ(boss().state(), s.state);
    EXPECT_EQ(w.target_speed(), s.target_speed);
    EXPECT_EQ(boss().contact_damage(), s.contact_damage);
}

// Rows differ in few values to show what decides. Behind the boss at speed 3.5, a calm one turns
// (200) and an angry one is still too fast and slows to 0. Straight ahead at 7.5, an angry boss
// charges unless the player is 40 higher. The contact damage goes with the current speed, not the
// target: 10 at 3.5, 20 at 5.5 and 30 at 7.5.
INSTANTIATE_TEST_SUITE_P(
    Zones, ChargingBossStalk,
    ::testing::Values(Stalk{"BehindCloseCalmSlowTurns", 180.0f, 100.0f, 3.5f, true, 0.0f, 200, 2.0f, 10},
                      Stalk{"BehindCloseAngryNotSlowEnough", 180.0f, 100.0f, 3.5f, false, 0.0f, 151, 0.0f, 10},
                      Stalk{"BehindFar", 180.0f, 300.0f, 3.5f, true, 0.0f, 151, 5.5f, 10},
                      Stalk{"WideCloseAngryTurns", 75.0f, 100.0f, 3.5f, false, 0.0f, 200, 4.0f, 10},
                      Stalk{"SideCalmWalksOn", 45.0f, 100.0f, 5.5f, true, 0.0f, 151, 7.0f, 20},
                      Stalk{"AheadCloseCalmRoars", 0.0f, 100.0f, 3.5f, true, 0.0f, 350, 10.0f, 10},
                      Stalk{"AheadAngryFastCharges", 0.0f, 100.0f, 7.5f, false, 0.0f, 300, 8.0f, 30},
                      Stalk{"AheadAngryFastPlayerAbove", 0.0f, 100.0f, 7.5f, false, 40.0f, 151, 8.0f, 30}),
    [](const ::testing::TestParamInfo<Stalk>& info) { return std::string(info.param.name); });

// The footstep clock of a steady gait: twelve beats of 15 - speed frames, a step on each set bit.
struct Gait {
    float speed;
    std::int32_t gait, steps;
};
class ChargingBossGait : public ChargingBossTest, public ::testing::WithParamInterface<Gait> {};

// Runs one full pattern of twelve beats and counts the step sounds.
TEST_P(ChargingBossGait, StepsOnItsPattern) {
    const Gait g = GetParam();
    const ChargingBoss w = boss_in(149);
    w.set_locomotion(1);
    w.set_speed(g.speed);
    // With the target equal to the speed the boss neither speeds up nor slows down, so the length
    // of a beat stays the same throughout.
    w.set_target_speed(g.speed);
    w.set_animated_gait(-1);
    player_at(5000.0f, 0.0f);
    // The speed is cut to a whole number first. 4.0 gives 11 frames a beat and 132 in all; 6.5
    // counts as 6 and gives 9 a beat and 108 in all.
    const int period = 15 - static_cast<int>(g.speed);
    for (int i = 0; i < 12 * period; i++) run();
    EXPECT_EQ(w.gait(), g.gait);
    // The space at the end keeps the match to sound 24 while leaving its last number open.
    EXPECT_EQ(count("sound 24 "), g.steps);
    EXPECT_EQ(boss().anim_id(), g.gait) << "the gait's animation";
}

INSTANTIATE_TEST_SUITE_P(Gaits, ChargingBossGait, ::testing::Values(Gait{4.0f, 1, 6}, Gait{6.5f, 2, 9}));

TEST_F(ChargingBossTest, AWallStunsTheStalkingBossAndCostsFiveHitPoints) {
    // 20 hit points survive the loss of 5, so this takes the ordinary knock-back through 251 and
    // not the death slide.
    const ChargingBoss w = boss_in(151, 20);
    w.set_locomotion(1);
    w.set_speed(5.0f);
    player_at(500.0f, 0.0f);
    // The answer is a global, so it is cleared again after one frame; left on, the knock-back
    // would go on meeting a wall.
    test::g_ground_boss_wall = 1;
    run();
    EXPECT_EQ(boss().state(), 250);
    EXPECT_EQ(w.locomotion(), 0);
    test::g_ground_boss_wall = 0;
    // Read before the frame that turns the velocity round, as the next check needs the old value.
    const float vz = boss().velocity(2);
    calls();
    run();
    EXPECT_EQ(boss().state(), 251);
    EXPECT_EQ(boss().hit_points(), 15);
    EXPECT_EQ(boss().velocity(2), -vz);
    EXPECT_EQ(boss().velocity(1), 3.0f);
    // The spawn is the first call of the frame, and its z is taken from the boss, which has moved
    // since it was placed.
    EXPECT_EQ(calls().front(), "spawn 6 353 (0,30," + test::number(boss().pos(2)) + ")");
    EXPECT_GT(run_until(50, 200), 61) << "the knock-back ends once it is slow";
}

TEST_F(ChargingBossTest, AStunAtFiveHitPointsEndsTheFightInTheDeathSlide) {
    const ChargingBoss w = boss_in(250, 5);
    // Hits are reacted to in phase 1, so the check for no hit sound would say nothing without it.
    w.set_phase(1);
    boss().set_velocity(2, 2.0f);
    player_at(500.0f, 0.0f);
    run();
    EXPECT_EQ(boss().state(), 252);
    EXPECT_EQ(boss().hit_points(), 0);
    // Exactly 5 hit points leave 0, and the boss goes to 252 at once with 103 on its counter, one
    // for each frame before state 900.
    EXPECT_EQ(w.counter(), 103);
    EXPECT_EQ(count("sound 13 2"), 0) << "taken as seen: no hit reaction";
    EXPECT_EQ(run_until(900, 200), 103);
    // State 900 begins with 60 on the counter, the same value the defeat tests start from.
    EXPECT_EQ(w.counter(), 60);
    EXPECT_EQ(count("sound 13 2"), 3) << "the bumps at 47, 17 and 10";
}

TEST_F(ChargingBossTest, TheLineAttackLaysTwentyOneGlowObjects) {
    boss_in(400, 50);
    player_at(300.0f, 0.0f);
    // One frame to start and 75 for the attack itself.
    EXPECT_EQ(run_until(450, 100), 1 + 75) << "an angry boss with the player ahead lunges next";
    EXPECT_EQ(count("spawn 5 321"), 21);
    // Slot 100 is the first one the spawns hand out, so this is the first of the 21 objects.
    EXPECT_EQ(object(100).callback(), game::address_of::func_8004EAC4);
    EXPECT_TRUE(called("sound 25 2"));
    // `count` leaves the log as it is, so it is emptied here; otherwise the lunge's 25 objects
    // would be added to the 21.
    calls();
    EXPECT_EQ(run_until(150, 200), 1 + 96);
    EXPECT_EQ(count("spawn 5 321"), 25);
}

TEST_F(ChargingBossTest, TheChargeFansNineGlowObjectsAndEndsFacingThePlayer) {
    boss_in(300, 50);
    boss().set_velocity(2, 8.0f);
    // At 2000 the player is out of the charge's reach, so the attack runs its full 75 frames
    // before the boss turns in state 200.
    player_at(2000.0f, 0.0f);
    EXPECT_EQ(run_until(200, 100), 1 + 75);
    EXPECT_EQ(count("spawn 5 321"), 9);
    EXPECT_TRUE(called("sound 9 2"));
}

TEST_F(ChargingBossTest, TheSecondPhaseReactsToHitsAfterItsGrace) {
    const ChargingBoss w = boss_in(149, 50);
    w.set_phase(1);
    player_at(500.0f, 0.0f);
    // 45 against the 50 last seen is a hit: it gives one sound and a grace of 60 frames.
    boss().set_hit_points(45);
    run();
    EXPECT_EQ(count("sound 13 2"), 1);
    EXPECT_EQ(boss().word08(), 0x53Fu);
    EXPECT_EQ(w.grace(), 60);
    // A second loss during the grace is noted but not reacted to. The 59 frames stop one short of
    // its end, and the next one puts 0x101 back.
    boss().set_hit_points(40);
    for (int i = 0; i < 59; i++) run();
    EXPECT_EQ(count("sound 13 2"), 1) << "changes during the grace are taken as seen";
    run();
    EXPECT_EQ(boss().word08(), 0x101u);
    // The grace is over, so this loss counts, and at 0 hit points it leads to the death slide with
    // the same 103 frames as a fatal stun.
    boss().set_hit_points(0);
    run();
    EXPECT_EQ(boss().state(), 252) << "the killing hit";
    EXPECT_EQ(w.counter(), 103);
    // The player stands on +z, so away from the player is a negative z velocity.
    EXPECT_LT(boss().velocity(2), -4.9f) << "thrown away from the player";
    EXPECT_EQ(boss().rotation(1), 0.0f);
}

TEST_F(ChargingBossTest, TheRageTurnsTheBossAndResumesTheFightAngrier) {
    // State 500 with phase 1 is what the phase check leaves behind when the rage begins.
    const ChargingBoss w = boss_in(500, 80);
    w.set_phase(1);
    player_at(300.0f, 0.0f);
    run();
    EXPECT_EQ(boss().state(), 501);
    EXPECT_TRUE(called("boss camera 10 80"));
    EXPECT_EQ(run_until(502, 200), 120);
    EXPECT_GE(run_until(503, 300), 127) << "the colour comes down one step a frame";
    EXPECT_EQ(boss().colour(1), 128);
    EXPECT_EQ(boss().colour(2), 128);
    run();
    EXPECT_EQ(boss().state(), 504);
    // The message is read at once, so a single frame leads from 504 back to 50.
    fakes.page_after = 0;
    run();
    EXPECT_TRUE(called("message 14 4 1"));
    EXPECT_EQ(boss().state(), 50);
    EXPECT_EQ(boss().word08(), 0x101u);
    run();
    EXPECT_EQ(boss().state(), 150) << "the second phase stalks at once";
    run();
    EXPECT_EQ(boss().state(), 151);
}

// The defeat from the end of the death slide: the boss and its orb run frame by frame to the end.
class ChargingBossDefeat : public ChargingBossTest, public ::testing::WithParamInterface<bool> {
protected:
    // Runs boss and orb until the boss is freed or handed to the scene exit; the frames run.
    int run_defeat(int limit) {
        // Returns the number of frames run, or -1 if neither end comes within the limit; the
        // caller checks for more than 0.
        for (int i = 1; i <= limit; i++) {
            run();
            // Tested before the orb's turn, so the orb gets no further frame once the boss is gone
            // or handed over.
            if (boss().in_use() == 0 || boss().callback() == game::address_of::func_80039E90) {
                return i;
            }
            // Read again each frame, because the orb does not exist at first. The word is -1 until
            // then, so it is checked before it is used as a slot, and the callback shows that the
            // slot holds an orb.
            const std::int32_t orb = words().orb();
            if (orb >= 0 && orb < 256 && object(orb).callback() == game::address_of::func_80052060) {
                frame(func_80052060, static_cast<std::uint32_t>(orb));
            }
        }
        return -1;
    }
};

TEST_P(ChargingBossDefeat, RunsToItsEnd) {
    const bool reward = GetParam();
    const game::PlayState play(rdram, game::kPlayState);
    // The bit 0x400 decides which end is reached; the rest of the defeat is the same for both.
    play.set_saved_values(16, reward ? 0x400 : 0);
    const ChargingBoss w = boss_in(900, 0);
    w.set_counter(60);
    player_at(300.0f, 0.0f);
    fakes.page_after = 0;
    EXPECT_GT(run_defeat(3000), 0);
    EXPECT_EQ(boss_word() & 0x4000, 0x4000);
    EXPECT_EQ(count("message 14 6 1"), 1);
    const auto orb = object(100);
    EXPECT_EQ(orb.callback(), game::address_of::func_80052060);
    EXPECT_EQ(orb.state(), 4) << "the orb has shrunk";
    EXPECT_NE(orb.flags() & game::objects::kHidden, 0u);
    EXPECT_LT(DefeatOrb(rdram, orb.address()).orb_size(), 0.5f);
    EXPECT_GT(boss().pos(1), 10.0f) << "the boss rose with the orb";
    // An average of more than 50 triangles over 59 frames, 2950 in all, so the rays must have been
    // drawn for most of a long stretch.
    EXPECT_GT(test::g_ground_boss_triangles, 50 * 59);
    EXPECT_EQ(light(0).brightness(), 255.0f);
    EXPECT_EQ(light(8).target_brightness(), 255.0f);
    EXPECT_EQ(count("spawn 6 353"), 2) << "the orb and the final flash";
    // With the bit set the boss's slot 30 is freed, the reward appears, and camera and player are
    // released.
    if (reward) {
        EXPECT_TRUE(called("free 30"));
        EXPECT_EQ(count("spawn 1 66"), 1);
        EXPECT_FALSE(hold_byte());
        EXPECT_EQ(player().flags() & game::objects::kSuspended, 0u);
    } else {
        // Without it the slot stays in use under the scene exit's function, which starts from
        // state 0 with the exit number to go to.
        EXPECT_EQ(boss().state(), 0);
        EXPECT_EQ(w.exit_number(), 12);
        EXPECT_EQ(play.alternative_start(), 1);
        EXPECT_FALSE(called("free 30"));
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ChargingBossDefeat, ::testing::Bool());

// Mended: when the orb's spawn finds its kind full the boss stays in state 902 and tries again
// each frame (the message is not shown again); the rise starts once the orb exists.
TEST_F(ChargingBossTest, TheDefeatWaitsForItsOrb) {
    const ChargingBoss w = boss_in(902, 0);
    player_at(300.0f, 0.0f);
    fakes.page_after = 0;
    // Two failures followed by a real slot: two frames wait in 902 and the third goes on to 903.
    // Three spawn calls are expected but one message.
    fakes.spawn_slots = {-1, -1};
    run();
    EXPECT_EQ(boss().state(), 902);
    EXPECT_EQ(w.orb(), -1) << "never the player's slot 0";
    run();
    EXPECT_EQ(boss().state(), 902);
    run();
    EXPECT_EQ(boss().state(), 903);
    EXPECT_EQ(w.orb(), 100);
    EXPECT_EQ(count("message 14 6 1"), 1);
    EXPECT_EQ(count("spawn 6 353"), 3);
    // Slot 0 is the player, so a wrongly kept orb number would lift the player in the next frame.
    const float player_y = player().pos(1);
    run();
    EXPECT_EQ(player().pos(1), player_y) << "the rise moves the orb, not the player";
}

TEST_F(ChargingBossTest, AnOrbWithoutAModelWaitsInItsFirstState) {
    const auto orb = place(100, 353, 0.0f, 0.0f, 0.0f);
    // With no model entries the orb must not start at all: after five frames its state, frame
    // count and size are unchanged.
    orb.set_first_entry(game::GameObject::kNoEntries);
    DefeatOrb(rdram, orb.address()).set_orb_size(0.1f);
    for (int i = 0; i < 5; i++) frame(func_80052060, 100);
    EXPECT_EQ(orb.state(), 0);
    EXPECT_EQ(DefeatOrb(rdram, orb.address()).frames(), 0);
    EXPECT_EQ(DefeatOrb(rdram, orb.address()).orb_size(), 0.1f);
}

TEST_F(ChargingBossTest, TheOrbGrowsReportsAndShrinksOnTheBossesWord) {
    const auto orb = place(100, 353, 0.0f, 0.0f, 0.0f);
    const DefeatOrb w(rdram, orb.address());
    frame(func_80052060, 100);
    EXPECT_EQ(orb.state(), 1);
    EXPECT_EQ(w.contact_bits(), 6);
    EXPECT_EQ(orb.colour(1), 230);
    // The first frame sets the size to 0.2 and four more multiply it by 1.5. Three would give
    // 0.675; the fourth gives 1.0125, passes 1 and reports to the boss.
    for (int i = 0; i < 4; i++) frame(func_80052060, 100);
    EXPECT_EQ(w.handshake(), DefeatOrb::kGrown) << "0.2 x 1.5^4 is above 1";
    EXPECT_EQ(orb.state(), 2);
    // In state 2 the orb waits for the boss. One frame draws it at its plain size and the next
    // adds the shimmer of 0.05.
    frame(func_80052060, 100);
    EXPECT_EQ(orb.scale(0), w.orb_size());
    frame(func_80052060, 100);
    EXPECT_FLOAT_EQ(orb.scale(0), w.orb_size() + 0.05f) << "the shimmer on even frames";
    // The boss's answer goes through the same word the orb reported in, so it may be written only
    // after the orb has reported.
    w.set_handshake(DefeatOrb::kShrink);
    for (int i = 0; i < 10; i++) frame(func_80052060, 100);
    EXPECT_EQ(orb.state(), 4);
    EXPECT_NE(orb.flags() & game::objects::kHidden, 0u);
    // 1 + 4 + 1 + 1 + 10 frames: the orb counts on through its states without starting again.
    EXPECT_EQ(w.frames(), 17);
}

}  // namespace
