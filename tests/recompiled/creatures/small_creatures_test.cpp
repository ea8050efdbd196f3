// The state tables of the pouncing sitter, the puffing wanderer, the tumbling arc shot and the
// homing shot.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/behaviour_creature_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
using test::g_creature_stage;

void small_creatures_fake_roam(std::uint8_t*, RegisterContext* c) {
    test::note("roam " + std::to_string(recomp::arg_s32(c, reg::a0)));
}

class SmallCreaturesTest : public test::BehaviourCreatureTest {
protected:
    // Takes the place of func_80021B90, so a roaming frame appears in calls() as "roam" and the
    // slot.
    test::GameOverrides roaming{{"func_80021B90", small_creatures_fake_roam}};

    SmallCreaturesTest() {
        // These fractions are exact in binary, so sums of many steps can be compared with
        // EXPECT_EQ.
        recomp::store_f64(rdram, game::kSitterLeapGravity, 0.5);
        recomp::store_f32(rdram, game::kWandererClimbLimit, 0.75f);
        recomp::store_f32(rdram, game::kWandererClimbStep, 0.125f);
        recomp::store_f64(rdram, game::kWandererGrowth, 0.25);
        recomp::store_f64(rdram, game::kWandererShrink, 0.125);
        recomp::store_f64(rdram, game::kArcShotGravity, 0.25);
        game::StageEnvironment::element(rdram, game::kStageEnvironments, 0).set_split_height(1000.0f);
    }
};

TEST_F(SmallCreaturesTest, SitterIdlesFromItsPlaceAndPouncesOnANearCharacter) {
    const auto player = player_at(-1234.7f, 0.0f, 2000.0f);
    const auto o = creature(30, game::address_of::func_80042418, -1234.7f, 0.0f, 0.0f);
    const game::PouncingSitter w(rdram, o.address());
    run(30);
    // The idle timer starts from the place, not from zero: an x of -1234.7 gives 34.
    EXPECT_EQ(std::make_tuple(o.state(), o.word08(), w.countdown(), w.idle_timer()), std::make_tuple(10, 1343u, 10, 34.0f));
    // The limit has to be passed, not just reached: 34 + 467 = 501.
    EXPECT_EQ(until_state(30, 14), 467);  // the idle timer passes 500
    EXPECT_EQ(std::make_tuple(w.countdown(), o.word08(), w.idle_timer()), std::make_tuple(100, 0u, 0.0f));
    EXPECT_EQ(until_state(30, 10), 100);
    EXPECT_EQ(o.word08(), 1343u);

    // From 2000 away to 50 away, which starts the pounce on the next frame.
    player.set_pos(2, 50.0f);
    calls();
    run(30);
    EXPECT_EQ(calls(), (Calls{"sound 85 2 at 30"}));
    EXPECT_EQ(std::make_tuple(o.state(), w.countdown(), w.leap_speed()), std::make_tuple(11, 60, 4.0f));
    EXPECT_EQ(until_state(30, 12), 60);
    EXPECT_EQ(o.word08(), 0u);
    frames(30, 3);
    EXPECT_EQ(stage_tests().size(), 3u);
    EXPECT_FLOAT_EQ(w.leap_speed(), 4.0f - 3 * 0.5f);
    // Until now no floor was met, so the leap went on; contact is what ends it and starts the 60
    // frames of rest.
    g_creature_stage.floor = true;
    run(30);
    EXPECT_EQ(calls(), (Calls{"sound 23 2 at 30"}));
    EXPECT_EQ(std::make_tuple(o.state(), w.countdown()), std::make_tuple(13, 60));
    EXPECT_EQ(until_state(30, 10), 60);
}

TEST_F(SmallCreaturesTest, SitterWhoseIdleEndsAsTheCharacterComesEndsInItsIdleAnimation) {
    player_at(500.0f, 0.0f, 50.0f);
    const auto o = creature(30, game::address_of::func_80042418, 500.0f, 0.0f, 0.0f);
    run(30);
    // One more tick takes the timer past 500 in the same frame in which the character is near. The
    // pounce sound still plays, but the idle change comes later and overwrites the state and the
    // countdown, leaving 14 and 100 instead of 11 and 60.
    game::PouncingSitter(rdram, o.address()).set_idle_timer(500.0f);
    run(30);
    EXPECT_EQ(calls(), (Calls{"sound 85 2 at 30"}));
    EXPECT_EQ(o.state(), 14);
    EXPECT_EQ(game::PouncingSitter(rdram, o.address()).countdown(), 100);
}

TEST_F(SmallCreaturesTest, WandererPuffsUpNearAnObjectAndDeflatesToItsBaseScale) {
    const auto player = player_at(0.0f, 0.0f, 500.0f);
    const auto o = creature(30, game::address_of::func_80042758, 0.0f, 0.0f, 0.0f);
    for (std::uint32_t axis = 0; axis < 3; axis++) o.set_scale(axis, 1.0f);
    // The set-up takes its wander range from this point, which is why 40 comes back as the half
    // width below.
    game::ObjectMover(rdram, o.address()).set_point_b(0, 40.0f);
    run(30);
    const game::ObjectMover mover(rdram, o.address());
    EXPECT_EQ(std::make_tuple(mover.wander_half_x(), mover.speed(), mover.turn_divisor(), mover.arrival()),
              std::make_tuple(40.0f, 1.0f, 32.0f, 200.0f));
    run(30);
    EXPECT_EQ(calls(), (Calls{"roam 30"}));
    player.set_pos(2, 40.0f);
    run(30);
    EXPECT_EQ(calls(), (Calls{"roam 30"}));  // the frame that sees it still roams
    EXPECT_EQ(o.state(), 2);
    // Fourteen runs but 13 growths: the last run only changes the state, leaving a scale of 1 +
    // 3.25 = 4.25.
    EXPECT_EQ(until_state(30, 3), 14);
    EXPECT_EQ(o.scale(0), 1.0f + 13 * 0.25f);  // grown on 13 frames
    frames(30, 5);
    EXPECT_EQ(calls(), (Calls{"roam 30", "roam 30", "roam 30", "roam 30", "roam 30"}));
    // At 40 it stayed puffed up for five frames; 150 is far enough to make it deflate.
    player.set_pos(2, 150.0f);
    run(30);
    EXPECT_EQ(calls(), (Calls{"sound 89 2 at 30"}));
    EXPECT_EQ(until_state(30, 1), 19);
    EXPECT_EQ(o.scale(1), 1.0f);
}

TEST_F(SmallCreaturesTest, ArcShotMovesOnItsFirstFrameTumblesAndVanishesOnTheStage) {
    const auto o = creature(60, game::address_of::func_80044930, 0.0f, 10.0f, 0.0f);
    run(60);
    EXPECT_EQ(stage_tests(), (Calls{"segment (0,10,0)+(0,0.75,4)"}));
    EXPECT_EQ(o.pos(2), 4.0f);
    EXPECT_EQ(o.rotation(0), 40.0f);
    // With the frame above this makes nine turns of 40 degrees, and the full 360 is stored as 0.
    frames(60, 8);
    EXPECT_EQ(o.rotation(0), 0.0f);  // nine frames a turn
    g_creature_stage.hits = 1;
    const float z = o.pos(2);
    // A hit frees the shot before it moves, so z must still be the value read just above.
    run(60);
    EXPECT_EQ(calls(), (Calls{"free 60"}));
    EXPECT_EQ(o.pos(2), z);
}

TEST_F(SmallCreaturesTest, HomingShotLocksOnFliesStraightThenHomesAtUnitSpeed) {
    const auto o = creature(60, game::address_of::func_8004312C, 0.0f, 0.0f, 0.0f);
    const game::HomingShot w(rdram, o.address());
    // The set-up copies this as the velocity without scaling it to unit length: five frames at 3
    // reach z = 15.
    w.set_direction(2, 3.0f);
    player_at(0.0f, -25.0f, 2000.0f);
    run(60);
    EXPECT_EQ(std::make_tuple(o.state(), w.lifetime(), o.velocity(2)), std::make_tuple(1, 500, 3.0f));
    frames(60, 5);
    EXPECT_EQ(o.state(), 1);
    EXPECT_EQ(o.pos(2), 15.0f);
    // The character was too far off at 2000; at 200 the shot stores its address as the target.
    object(0).set_pos(2, 200.0f);
    run(60);
    EXPECT_EQ(std::make_tuple(o.state(), w.straight(), w.target()), std::make_tuple(2, 120, object(0).address()));
    EXPECT_EQ(until_state(60, 3), 120);
    EXPECT_EQ(w.lifetime(), 500);  // the lifetime does not run while it flies straight
    const float before = o.pos(2);
    run(60);
    EXPECT_EQ(w.lifetime(), 499);
    // A unit step this close to 1 along z leaves almost no room for a vertical part, although the
    // character's own y is -25.
    EXPECT_NEAR(o.pos(2) - before, 1.0f, 1e-5);  // unit direction, straight on to the target
}

TEST_F(SmallCreaturesTest, HomingShotBurstsOnContactOrSpinsOnTheOtherContact) {
    const auto o = creature(60, game::address_of::func_8004312C, 1.0f, 2.0f, 3.0f);
    touch(60, 0, 5);
    // With both contacts set, the second decides: the burst still spawns, but the shot gets a new
    // callback instead of being freed.
    touch(60, 4, 7);
    run(60);
    EXPECT_EQ(calls(), (Calls{"spawn 6 353 (1,2,3)"}));
    EXPECT_EQ(o.callback(), game::address_of::func_8002D7AC);  // not freed
    touch(60, 4, -1);
    // The run above replaced the callback, so it is put back before the case with the first
    // contact alone.
    o.set_callback(game::address_of::func_8004312C);
    run(60);
    EXPECT_EQ(calls(), (Calls{"free 60", "spawn 6 353 (1,2,3)"}));
}

}  // namespace
