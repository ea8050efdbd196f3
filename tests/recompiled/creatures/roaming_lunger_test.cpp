// The roaming lunger's state table: set-up, sighting, facing, the hold and the lunge, and a bump.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/behaviour_creature_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
using test::g_creature_stage;

class RoamingLungerTest : public test::BehaviourCreatureTest {
protected:
    RoamingLungerTest() {
        recomp::store_f32(rdram, game::kLungerClimb, 0.01f);
        recomp::store_f32(rdram, game::kLungerClimbAfterLowLunge, -0.02f);
        recomp::store_f32(rdram, game::kLungerClimbAfterHighLunge, 0.03f);
        recomp::store_f64(rdram, game::kLungerFacingTurn, 0.5);
        game::StageEnvironment::element(rdram, game::kStageEnvironments, 0).set_split_height(1000.0f);
    }
    // A lunger at the origin inside a wide, tall cylinder.
    game::GameObject lunger() const {
        const auto o = creature(30, game::address_of::func_800435A0, 0.0f, 0.0f, 0.0f);
        const game::RoamingLunger w(rdram, o.address());
        w.set_radius(10000.0f);
        w.set_floor(-1000.0f);
        w.set_height(2000.0f);
        return o;
    }
};

TEST_F(RoamingLungerTest, SetsUpSightsALevelObjectFacesItHoldsAndLunges) {
    player_at(0.0f, 500.0f, 300.0f);  // too high to be sighted
    const auto o = lunger();
    const game::RoamingLunger w(rdram, o.address());
    fakes.randoms = {7, 100, 50};
    run(30);
    EXPECT_EQ(std::make_tuple(o.state(), w.turn_countdown(), w.reversal(), w.climb(), w.rise()),
              std::make_tuple(1, 599, 150, 0.01f, 0.0f));
    run(30);
    EXPECT_EQ(o.state(), 1);
    EXPECT_EQ(stage_tests(), (Calls{"sphere 30 (0,0,0)+(0,0.01,0)"}));  // s = 0, minus an offset of 0

    object(0).set_pos(1, 10.0f);
    run(30);
    EXPECT_EQ(std::make_tuple(o.state(), w.sighted(), w.sight_cooldown()), std::make_tuple(2, 0, 399));
    run(30);  // facing straight ahead already
    EXPECT_EQ(std::make_tuple(o.state(), w.hold()), std::make_tuple(3, 10));
    stage_tests();
    for (int k = 0; k < 9; k++) run(30);
    EXPECT_EQ(o.state(), 3);
    EXPECT_TRUE(stage_tests().empty());  // it stands still while it holds
    run(30);
    EXPECT_EQ(std::make_tuple(o.state(), w.speed(), w.burst_hold(), w.climb()), std::make_tuple(1, 4.0f, 10, 0.03f));
}

TEST_F(RoamingLungerTest, BumpWithNoTurnPendingAimsHomeAndTakesThePushedOutPlace) {
    player_at(0.0f, 500.0f, 300.0f);
    const auto o = lunger();
    const game::RoamingLunger w(rdram, o.address());
    w.set_home_x(100.0f);  // home along +x: 90 degrees to the right of its yaw 0
    run(30);
    g_creature_stage.hits = 1;
    reach(1.0f, 2.0f, 3.0f);
    fakes.randoms = {0, 1};  // the burst draw, then the divisor 1 + 1
    run(30);
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(w.home_turn(), 90.0f);
    // The pending 45 is spread at once by the tail: 5 percent of it turns the yaw.
    EXPECT_FLOAT_EQ(o.rotation(1), 45.0f * 0.05f);
    EXPECT_FLOAT_EQ(w.pending_turn(), 45.0f - 45.0f * 0.05f);
}

}  // namespace
