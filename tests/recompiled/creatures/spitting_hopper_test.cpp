// The spitting hopper's state table, its blob's burning spots and a spot's sparks.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/behaviour_creature_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
using test::g_creature_stage;

// Follows the hopper around one full cycle, then tests its run near the player, the blob it spits
// and the burning spot the blob leaves. These form a chain: the hopper gives the spawned blob its
// callback, the blob does so for its spots and a spot for its sparks. Each link is tested alone by
// placing an object with that callback. The floor and hits flags of the shared stage decide when a
// fall ends and when a blob burns down.
class SpittingHopperTest : public test::BehaviourCreatureTest {
protected:
    SpittingHopperTest() {
        // Four equal halves keep the expected speeds exact and easy to work out by hand.
        recomp::store_f64(rdram, game::kHopperSpeedGain, 0.5);
        recomp::store_f64(rdram, game::kHopperSteeringLoss, 0.5);
        recomp::store_f64(rdram, game::kHopperBlockedRatio, 0.5);
        recomp::store_f64(rdram, game::kHopperSlideLoss, 0.5);
    }
};

TEST_F(SpittingHopperTest, DropsIdlesTurnsRunsToItsPointSpitsAndTakesTheOtherPoint) {
    // Far behind the hopper, so it heads for its own points rather than for the player.
    player_at(0.0f, 0.0f, -5000.0f);
    const auto o = creature(30, game::address_of::func_80044ADC, 0.0f, 100.0f, 0.0f);
    const game::SpittingHopper w(rdram, o.address());
    w.set_first_target(1, 60.0f);    // 60 ahead along +z
    w.set_second_target(1, -60.0f);  // 60 behind
    run(30);
    EXPECT_EQ(stage_tests(), (Calls{"sphere 13 (0,100,0)+(0,-10,0)"}));
    EXPECT_EQ(o.state(), 0);  // falls until a move meets a floor
    g_creature_stage.floor = true;
    run(30);
    // Landing loads the first point as the target, with a spread of 5; the end of the cycle loads
    // the second with 15.
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_bank(), w.target(1), w.spread()), std::make_tuple(1, 38, 60.0f, 5.0f));
    run(30);
    EXPECT_EQ(calls(), (Calls{"puff 30 5 52 2"}));
    EXPECT_EQ(until_state(30, 3), 60);
    EXPECT_EQ(until_state(30, 5), 61);
    run(30);
    EXPECT_EQ(o.state(), 6);
    calls();
    run(30);  // within 100 of its point on the floor: spit
    EXPECT_EQ(o.state(), 7);
    calls();
    run(30);
    const Calls spat = calls();
    ASSERT_GE(spat.size(), 2u);
    // Only the start of the entry is compared, up to x, because the height and depth of the mouth
    // are not fixed here.
    EXPECT_EQ(spat[0].rfind("spawn 6 394 (0,", 0), 0u) << spat[0];
    EXPECT_EQ(spat[1], "sound 88 2 at 30");
    EXPECT_EQ(object(100).callback(), game::address_of::func_800453B8);
    EXPECT_FLOAT_EQ(object(100).scale(0), 0.04f);
    EXPECT_EQ(std::make_tuple(o.state(), w.countdown()), std::make_tuple(8, 51));
    EXPECT_EQ(until_state(30, 9), 51);
    EXPECT_EQ(until_state(30, 1), 70);
    EXPECT_EQ(std::make_tuple(w.next_target(), w.target(1), w.spread()), std::make_tuple(1, -60.0f, 15.0f));
}

TEST_F(SpittingHopperTest, NearThePlayerItSpitsOnlyWhenCloseAndFacing) {
    const auto player = player_at(200.0f, 0.0f, 0.0f);  // near, 90 degrees to its right
    const auto o = creature(30, game::address_of::func_80044ADC, 0.0f, 0.0f, 0.0f);
    const game::SpittingHopper w(rdram, o.address());
    // Starting in the running state skips the drop, the idling and the turn.
    o.set_state(6);
    w.set_run_speed(2.0f);
    g_creature_stage.floor = true;
    run(30);
    EXPECT_EQ(o.state(), 6);
    // The order of the two steps shows: (2 + 0.5) x 0.5 is 1.25, while halving first would give
    // 1.5.
    EXPECT_FLOAT_EQ(w.run_speed(), 1.25f);  // gained 0.5, then halved while steering
    EXPECT_GT(o.rotation(1), 0.0f);         // turning toward the player
    player.set_pos(0, 0.0f);
    player.set_pos(2, 50.0f);
    // The yaw is cleared because the frame before had begun to turn it; now the player is 50
    // straight ahead.
    o.set_rotation(1, 0.0f);
    run(30);
    EXPECT_EQ(o.state(), 7);
}

TEST_F(SpittingHopperTest, BlobLeavesTenSpotsWhileTouchingAndIsFreedAtZero) {
    const auto blob = creature(150, game::address_of::func_800453B8, 0.0f, 0.0f, 0.0f);
    run(150);
    EXPECT_EQ(calls(), (Calls{"puff 150 5 0 2"}));
    frames(150, 3);  // no contact: no countdown
    EXPECT_EQ(game::Particle(rdram, blob.address()).life(), 40);
    g_creature_stage.hits = 1;
    int spots = 0, n = 0;
    bool freed = false;
    // Contact takes 1 a frame from the life of 40, and ten spots in that time come to one for
    // every four frames.
    while (!freed && n < 100) {
        run(150);
        n++;
        for (const std::string& c : calls()) {
            spots += c.rfind("spawn 6 394", 0) == 0 ? 1 : 0;
            freed = freed || c == "free 150";
        }
    }
    EXPECT_EQ(n, 40);
    EXPECT_EQ(spots, 10);
    EXPECT_EQ(object(101).callback(), game::address_of::func_80045568);
}

TEST_F(SpittingHopperTest, SpotThrowsASparkAFrameForThirtyFrames) {
    const auto spot = creature(150, game::address_of::func_80045568, 10.0f, 20.0f, 30.0f);
    run(150);
    calls();
    // Each draw is shifted by -10 and added to the spot's place: 10 + 5, 20 - 10 and 30 + 0 give
    // (15,10,30).
    fakes.randoms = {15, 0, 10};
    run(150);
    EXPECT_EQ(calls(), (Calls{"spawn 5 394 (15,10,30)"}));
    const auto spark = object(100);
    EXPECT_EQ(spark.flags() & 0x1020u, 0x1020u);
    EXPECT_EQ(spark.callback(), game::address_of::func_8002CB3C);
    EXPECT_FLOAT_EQ(spark.scale(0), 0.166f);
    EXPECT_FLOAT_EQ(spark.velocity(1), 3.0f);
    // Counts the spark frame already run but not the set-up frame before it.
    int n = 1;
    while (spot.in_use() != 0 && n < 100) {
        run(150);
        n++;
    }
    EXPECT_EQ(n, 30);
}

}  // namespace
