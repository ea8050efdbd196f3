// The wandering creature that flees and the two-waypoint shuttle.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/creature_fixture.hpp"
#include "recompiled/creatures_records.hpp"

namespace {

using Calls = std::vector<std::string>;

class FleeingCreatureTest : public test::CreatureTest {
protected:
    static constexpr std::uint32_t kSlot = 40;
    FleeingCreatureTest() { character(5000.0f, 0.0f, 0.0f); }
    game::FleeingCreatureWords words() const { return game::FleeingCreatureWords(rdram, object(kSlot).address()); }
    game::GameObject wanderer(float x, float z) const {
        return creature(kSlot, game::address_of::func_8003EB68, x, 0.0f, z);
    }
};

TEST_F(FleeingCreatureTest, WandersToRandomPointsWithin50OfHomeThroughTheCollisionTest) {
    const auto o = wanderer(100.0f, 200.0f);
    fakes.randoms = {0, 99};
    run(kSlot);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(words().home_x(), words().home_z(), words().target_x(), words().target_z(), o.state()),
              std::make_tuple(100.0f, 200.0f, 50.0f, 249.0f, 2));
    // Walking: a sixtieth of the turn a frame, speed 1 and a fall of 30 through the test of radius 10.
    run(kSlot);
    EXPECT_EQ(test::creature_test_radius, 10.0f);
    EXPECT_EQ(test::creature_test_move[1], -30.0f);
    EXPECT_NEAR(std::hypot(test::creature_test_move[0], test::creature_test_move[2]), 1.0f, 1e-5);
    EXPECT_EQ(o.pos(1), -30.0f);  // no hit: moved by the velocity
    // The walk ends within 40 of the target, in x and z only.
    const int frames = frames_in_state(kSlot, 2);
    const float dx = words().target_x() - o.pos(0), dz = words().target_z() - o.pos(2);
    EXPECT_GT(frames, 0);
    EXPECT_LT(std::hypot(dx, dz), 40.0f);
    EXPECT_EQ(o.state(), 1);

    // A hit puts it where the test leaves it.
    o.set_state(2);
    test::creature_hits = true;
    test::creature_wall[0] = 7.0f;
    test::creature_wall[1] = 8.0f;
    test::creature_wall[2] = 9.0f;
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(7.0f, 8.0f, 9.0f));
}

TEST_F(FleeingCreatureTest, RunsFromAProjectileWithin200CryingOutEveryFrame) {
    const auto o = wanderer(0.0f, 0.0f);
    run_frames(kSlot, 2);
    calls();
    projectile(0.0f, 0.0f, 150.0f);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), words().threat()), std::make_tuple(4, 150));
    EXPECT_EQ(calls(), (Calls{"sound 70 2 at 40"}));
    // Fleeing at 4 (beyond 120), turning away by a thirtieth: away from +z is heading 180.
    o.set_pos(0, 0.0f);
    o.set_pos(2, 0.0f);
    o.set_rotation(1, 0.0f);
    run(kSlot);
    EXPECT_EQ(o.state(), 4);  // back to 1 (still within 250), then the threat check again
    EXPECT_EQ(calls(), (Calls{"sound 70 2 at 40"}));
    EXPECT_NEAR(std::hypot(test::creature_test_move[0], test::creature_test_move[2]), 4.0f, 1e-4);
    EXPECT_EQ(o.rotation(1), 6.0f);  // the folded difference to 180 is 180: a thirtieth
    // Within 120: faster.
    projectile(o.pos(0), 0.0f, o.pos(2) + 100.0f);
    run(kSlot);
    EXPECT_NEAR(std::hypot(test::creature_test_move[0], test::creature_test_move[2]), 8.0f, 1e-4);
}

TEST_F(FleeingCreatureTest, StopsRunningBeyond200AndStaysFleeingOnceTheThreatIsBeyond250) {
    const auto o = wanderer(0.0f, 0.0f);
    run_frames(kSlot, 2);
    o.set_state(4);
    words().set_threat(150);
    const auto p = projectile(0.0f, 0.0f, 220.0f);  // between 200 and 250
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), words().threat()), std::make_tuple(1, -1));
    EXPECT_TRUE(calls().empty());

    // Kept as the game has it: with the fled object gone beyond 250, the creature stays in 4 ...
    o.set_state(4);
    words().set_threat(150);
    p.set_pos(2, 400.0f);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), words().threat()), std::make_tuple(4, -1));
    // ... and falls back to 1 on the next frame.
    run(kSlot);
    EXPECT_EQ(o.state(), 1);
}

TEST_F(FleeingCreatureTest, AFledSlotOutsideThe256IsReportedAndTheCreatureWandersAgain) {
    const auto o = wanderer(0.0f, 0.0f);
    o.set_state(4);
    words().set_threat(300);
    ::testing::internal::CaptureStderr();
    run(kSlot);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("func_8003EB68"), std::string::npos);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(0), o.pos(2)), std::make_tuple(1, 0.0f, 0.0f));
}

// ---- the shuttle ------------------------------------------------------------------------------

class ShuttleTest : public test::CreatureTest {
protected:
    static constexpr std::uint32_t kSlot = 40;
    ShuttleTest() {
        recomp::store_f64(rdram, game::kShuttleSinkStep, 0.5);
        recomp::store_f64(rdram, game::kShuttleRiseStep, 0.25);
    }
    game::ShuttleWords words() const { return game::ShuttleWords(rdram, object(kSlot).address()); }
    game::GameObject shuttle(float ax, float bx) const {
        const auto o = creature(kSlot, game::address_of::func_80040404, 0.0f, 0.0f, 0.0f);
        words().set_waypoint_a(0, ax);
        words().set_waypoint_b(0, bx);
        return o;
    }
};

TEST_F(ShuttleTest, SetsUpThenSlowsInBandsAndSwitchesWaypointWithin100) {
    struct Case {
        float distance;
        float speed;
        std::int32_t selector;
    };
    const Case cases[] = {
        {99.0f, 10.0f, 1}, {100.0f, 2.0f, 0}, {250.0f, 4.5f, 0}, {350.0f, 6.5f, 0},
        {450.0f, 8.0f, 0}, {499.0f, 8.0f, 0}, {500.0f, 7.0f, 0}, {900.0f, 7.0f, 0},  // from 500: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const auto o = shuttle(c.distance, -5000.0f);
        o.set_state(1);
        words().set_selector(0);
        words().set_speed(7.0f);
        run(kSlot);
        EXPECT_EQ(std::make_tuple(words().speed(), words().selector()), std::make_tuple(c.speed, c.selector));
    }
    // The set-up: animation bank 22, speed 10, toward A.
    const auto o = shuttle(1000.0f, 0.0f);
    o.set_state(0);
    o.set_velocity(1, 5.0f);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_bank(), words().speed(), o.velocity(1), words().selector()),
              std::make_tuple(1, 22, 10.0f, 0.0f, 0));
    EXPECT_EQ(calls(), (Calls{"animation 40 0"}));
}

TEST_F(ShuttleTest, ClimbsAndSinksTowardTheWaypointHeightWithin3) {
    const auto o = shuttle(1000.0f, 0.0f);
    o.set_state(1);
    words().set_speed(10.0f);
    words().set_waypoint_a(1, 100.0f);
    std::vector<float> climbs;
    for (int i = 0; i < 14; i++) {
        run(kSlot);
        climbs.push_back(o.velocity(1));
    }
    EXPECT_EQ(climbs[0], 0.25f);
    EXPECT_EQ(climbs[11], 3.0f);
    EXPECT_EQ(climbs[13], 3.0f);
    words().set_waypoint_a(1, -500.0f);
    for (int i = 0; i < 20; i++) run(kSlot);
    EXPECT_EQ(o.velocity(1), -3.0f);
    // Heading toward A at +x: a 32nd of the folded difference a frame.
    EXPECT_GT(o.rotation(1), 45.0f);
    EXPECT_GT(o.pos(0), 100.0f);
}

TEST_F(ShuttleTest, WaypointsWithin100OfEachOtherSwitchEveryFrame) {
    const auto o = shuttle(10.0f, -10.0f);
    o.set_state(1);
    std::vector<std::int32_t> selectors;
    for (int i = 0; i < 4; i++) {
        run(kSlot);
        selectors.push_back(words().selector());
    }
    EXPECT_EQ(selectors, (std::vector<std::int32_t>{1, 0, 1, 0}));
}

}  // namespace
