// The patrolling thrower's state table: patrol, sighting, throw, chase, the new missile and the fall.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/behaviour_creature_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

class PatrollingThrowerTest : public test::BehaviourCreatureTest {
protected:
    PatrollingThrowerTest() {
        recomp::store_f64(rdram, game::kThrowerMissileGrowth, 0.1);
        recomp::store_f64(rdram, game::kThrowerFallShrinkAcross, 0.5);
        recomp::store_f64(rdram, game::kThrowerFallShrinkUp, 0.5);
        recomp::store_f64(rdram, game::kThrowerReappearHeight, 2.0);
    }
    // A thrower at the origin facing +x, its second point 200 along x; no shadow.
    game::GameObject thrower() const {
        const auto o = creature(30, game::address_of::func_800440C0, 0.0f, 0.0f, 0.0f);
        o.set_rotation(1, 90.0f);
        o.set_child(-1);
        o.set_model(0xFFFF);
        for (std::uint32_t axis = 0; axis < 3; axis++) o.set_scale(axis, 1.0f);
        const game::PatrollingThrower w(rdram, o.address());
        w.set_second_point(0, 200.0f);
        w.set_sight_range(300.0f);
        w.set_leash(150.0f);
        return o;
    }
    game::PatrollingThrower words(const game::GameObject& o) const { return game::PatrollingThrower(rdram, o.address()); }
    int until_state(std::int32_t state) { return BehaviourCreatureTest::until_state(30, state); }
};

TEST_F(PatrollingThrowerTest, PatrolsToItsSecondPointPausesAndHeadsBack) {
    player_at(0.0f, 0.0f, -2000.0f);
    const auto o = thrower();
    run(30);
    const auto w = words(o);
    EXPECT_EQ(std::make_tuple(o.state(), w.missile(), w.leg(), o.anim_bank()), std::make_tuple(1, 2, 1, 20));
    EXPECT_EQ(w.centre(0), 100.0f);
    run(30);
    EXPECT_EQ(std::make_tuple(o.state(), w.countdown(), w.target(0)), std::make_tuple(2, 30, 200.0f));
    EXPECT_EQ(until_state(3), 30);
    EXPECT_EQ(std::make_tuple(w.countdown(), o.anim_mode()), std::make_tuple(60, 2));
    EXPECT_EQ(until_state(4), 77);  // 2 a frame until within 50 of x = 200, moving on that frame too
    EXPECT_EQ(w.countdown(), 143);
    EXPECT_NEAR(o.pos(0), 154.0f, 1e-3);
    EXPECT_EQ(until_state(1), 143);
    EXPECT_EQ(std::make_tuple(w.leg(), o.anim_mode()), std::make_tuple(0, 0));
    run(30);
    EXPECT_EQ(w.target(0), 0.0f);  // home next
}

TEST_F(PatrollingThrowerTest, SightsAfterSixtyFramesThrowsOnTheTwentySixthFrameAndChases) {
    player_at(130.0f, 0.0f, 0.0f);
    const auto o = thrower();
    until_state(3);
    EXPECT_EQ(until_state(10), 60);  // sighted on the first frame the countdown is below 1
    const auto w = words(o);
    EXPECT_EQ(w.countdown(), 41);
    EXPECT_EQ(until_state(20), 41);
    EXPECT_EQ(w.countdown(), 76);
    calls();
    for (int k = 0; k < 26; k++) run(30);
    const Calls thrown = calls();
    ASSERT_EQ(thrown.size(), 2u);
    EXPECT_EQ(thrown[0].rfind("spawn 5 320 (120,15,", 0), 0u) << thrown[0];  // z: a rounding error of the walk
    EXPECT_EQ(thrown[1], "sound 72 2 at 30");
    EXPECT_EQ(w.missile(), 0);
    EXPECT_NEAR(object(100).pos(0), 124.0f, 1e-3);  // the missile's first move
    EXPECT_EQ(until_state(30), 50);
    // Touching something ends the chase; without its missile it grows a new one.
    touch(30, 0, 0);
    run(30);
    EXPECT_EQ(std::make_tuple(o.state(), w.countdown()), std::make_tuple(40, 99));
    touch(30, 0, -1);
    EXPECT_EQ(until_state(1), 99);
    EXPECT_EQ(w.missile(), 1);
}

TEST_F(PatrollingThrowerTest, AFailedThrowLeavesTheMissileAndTheChaseEndsInThePatrol) {
    player_at(130.0f, 0.0f, 0.0f);
    const auto o = thrower();
    until_state(20);
    fakes.spawn_slots = {-1};
    until_state(30);
    EXPECT_EQ(words(o).missile(), 2);
    touch(30, 0, 0);
    run(30);
    EXPECT_EQ(o.state(), 1);  // back to the patrol, no new missile
}

TEST_F(PatrollingThrowerTest, GroundDroppingAwayStartsTheFallAndItReappearsAtItsTarget) {
    player_at(0.0f, 0.0f, -2000.0f);
    const auto o = thrower();
    const auto shadow = place(110, 350, 0.0f, -40.0f, 0.0f);
    o.set_child(110);
    o.set_colour(3, 255);
    run(30);
    EXPECT_EQ(o.state(), 50);
    EXPECT_EQ(o.flags() & 0x2010u, 0x2010u);
    EXPECT_EQ(words(o).countdown(), 40);
    EXPECT_EQ(until_state(51), 40);
    EXPECT_EQ(o.colour(3), 247);
    shadow.set_pos(1, -10.0f);  // ground under its patrol target
    frames(30, 3);
    EXPECT_EQ(o.state(), 4);
    EXPECT_EQ(words(o).countdown(), 143);
    EXPECT_EQ(o.flags() & 0x10u, 0u);
    EXPECT_EQ(o.flags() & 0x2000u, 0x2000u);
    EXPECT_EQ(o.scale(1), 1.0f);
}

TEST_F(PatrollingThrowerTest, StaysFiveAboveItsShadow) {
    player_at(0.0f, 0.0f, -2000.0f);
    const auto o = thrower();
    place(110, 350, 0.0f, -3.0f, 0.0f);
    o.set_child(110);
    run(30);
    EXPECT_EQ(o.pos(1), 2.0f);
    o.set_pos(1, 20.0f);
    run(30);
    EXPECT_EQ(o.pos(1), 19.0f);
}

}  // namespace
