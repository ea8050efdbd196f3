// The object motion routine: the shuttle, wander and waypoint modes, the turn and the climb.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/objects_records.hpp"

namespace {

using game::ObjectMover;

// Steps one object, slot 5, through the motion routine and reads the result back from the same
// record. The mover supplies the mode, the points and the limits; one call picks the target, turns
// the object, adjusts its climb and moves it.
class ObjectMotionTest : public test::ObjectTest {
protected:
    // A second view of object 5's record, so what the routine writes through one view is visible
    // through the other.
    const ObjectMover mover{rdram, game::GameObject::element(rdram, game::kGameObjects, 5).address()};

    ObjectMotionTest() {
        place(5, 1, 0.0f, 0.0f, 0.0f);
        // With a turn divisor of 1 the whole turn happens in one step, which lets a test check the
        // final heading after a single call.
        mover.set_speed(1.0f);
        mover.set_max_rise(2.0f);
        mover.set_rise_step(0.5f);
        mover.set_turn_divisor(1.0f);
        mover.set_arrival(0.5f);
    }
    void step() { recomp::call<void>(rdram, &ctx, func_80021B90, 5u); }
    game::GameObject self() const { return object(5); }
};

TEST_F(ObjectMotionTest, TheShuttleAlternatesItsPointsAtEveryArrival) {
    mover.set_mode(0);
    mover.set_point_a(2, 10.0f);
    mover.set_point_b(2, -10.0f);
    // The points are 20 apart, so every call counts as an arrival and advances the step without
    // the object having to travel.
    mover.set_arrival(100.0f);  // larger than the way between the points
    std::vector<std::int32_t> steps;
    for (int i = 0; i < 4; i++) {
        step();
        steps.push_back(mover.step());
    }
    EXPECT_EQ(steps, (std::vector<std::int32_t>{1, 2, 1, 2}));  // 2 becomes 0 at the next call
    // Heading to B (straight down -z): 180.
    EXPECT_EQ(self().rotation(1), 180.0f);
}

TEST_F(ObjectMotionTest, TheMoverTurnsTheShortWayAndClimbsWithinItsMaximum) {
    mover.set_mode(5);
    // Places the target at heading 10, measured from +z towards +x. From 350 the short way is +20
    // through 0, the long way -340.
    mover.set_point_a(0, 100.0f * std::sin(10.0f * 3.14159265f / 180.0f));
    mover.set_point_a(1, 50.0f);
    mover.set_point_a(2, 100.0f * std::cos(10.0f * 3.14159265f / 180.0f));
    self().set_rotation(1, 350.0f);
    mover.set_turn_divisor(0.0f);  // replaced by 1.0
    self().set_velocity(1, 1.8f);
    step();
    EXPECT_EQ(mover.turn_divisor(), 1.0f);
    EXPECT_NEAR(self().rotation(1), 10.0f, 0.01f);  // through 0, not back through 180
    EXPECT_EQ(self().velocity(1), 2.0f);             // 1.8 + 0.5, held at the maximum
    EXPECT_EQ(self().pos(1), 2.0f);
}

TEST_F(ObjectMotionTest, WanderTargetsComeFromTheRandomNumbersInTheirBox) {
    mover.set_mode(1);
    mover.set_point_a(0, 10.0f);
    mover.set_point_a(1, 20.0f);
    mover.set_point_a(2, 30.0f);
    // A span of 1 leaves 0 as the only random offset, so x is always 10 - 0.5 = 9.5. The height of
    // 1 likewise keeps y at 20, and z falls in 30 - 4 up to, but not including, 30 + 4.
    mover.set_wander_half_x(0.5f);  // span 1: always the centre less 0.5
    mover.set_wander_height(1.0f);
    mover.set_wander_half_z(4.0f);
    // A set seed makes the drawn target the same on every run.
    recomp::store_u32(rdram, game::kRandomState, 12345);
    step();
    EXPECT_EQ(mover.step(), 1);
    EXPECT_EQ(mover.point_b(0), 9.5f);
    EXPECT_EQ(mover.point_b(1), 20.0f);
    EXPECT_GE(mover.point_b(2), 26.0f);
    EXPECT_LT(mover.point_b(2), 34.0f);
    const float target_z = mover.point_b(2);
    step();  // still approaching: the same target
    EXPECT_EQ(mover.point_b(2), target_z);
}

TEST_F(ObjectMotionTest, TheOneWayRouteEndsOnItsLastWaypointFacing180) {
    mover.set_mode(3);
    for (std::uint32_t k = 0; k < 6; k++) {
        const auto w = place(40 + k, 1, 100.0f, 30.0f, 0.0f);
        // Speed and arrival of a leg are stored in the waypoint object's own record, and the mover
        // holds only the slot numbers, here 40 to 45.
        game::WaypointLeg(rdram, w.address()).set_speed(3.0f);
        game::WaypointLeg(rdram, w.address()).set_arrival(1.0f);
        mover.set_waypoints(k, static_cast<std::int32_t>(40 + k));
    }
    recomp::store_f32(rdram, game::kWaypointFinalRise, 0.25f);
    mover.set_step(9);  // past the route: the last waypoint
    self().set_rotation(1, 100.0f);
    self().set_velocity(0, 5.0f);
    step();
    EXPECT_EQ(mover.step(), 6);
    EXPECT_EQ(std::make_pair(mover.max_rise(), mover.rise_step()), std::make_pair(0.25f, 0.25f));
    // The remaining turn is 80, and an eighth of it is 10.
    EXPECT_EQ(self().rotation(1), 110.0f);  // an eighth of the way to 180
    EXPECT_EQ(std::make_pair(self().velocity(0), self().velocity(2)), std::make_pair(0.0f, 0.0f));
    // The climb goes on towards the waypoint's height of 30, one final rise of 0.25 at a time,
    // while x stays at 0 because the horizontal velocity was cleared.
    EXPECT_EQ(self().pos(1), 0.25f);
    EXPECT_EQ(self().pos(0), 0.0f);

    mover.set_mode(4);  // the loop restarts
    mover.set_step(6);
    step();
    EXPECT_EQ(mover.step(), 0);
    // Back on waypoint 0, the mover takes its speed from that waypoint's leg, replacing the 1.0 of
    // the fixture.
    EXPECT_EQ(mover.speed(), 3.0f);
}

}  // namespace
