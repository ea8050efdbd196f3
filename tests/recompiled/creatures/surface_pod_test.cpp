// The surface pod's state table: standing on its surface, breathing, the swell, the shot and the rest.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/behaviour_creature_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
using test::g_creature_stage;

class SurfacePodTest : public test::BehaviourCreatureTest {
protected:
    // The routines read these constants from emulated memory, so the tests supply round values.
    // The breathing table is nine doubles in three groups of pi, 180 and 0.125, which turn degrees
    // into radians and then give the amplitude.
    SurfacePodTest() {
        for (std::uint32_t k = 0; k < 9; k += 3) {
            recomp::store_f64(rdram, game::kPodBreathing + 8 * k, 3.14159265358979323846);
            recomp::store_f64(rdram, game::kPodBreathing + 8 * (k + 1), 180.0);
            recomp::store_f64(rdram, game::kPodBreathing + 8 * (k + 2), 0.125);
        }
        recomp::store_f32(rdram, game::kPodSwellSpeed, 0.25f);
        recomp::store_f64(rdram, game::kPodShrinkAcross, 0.25);
        recomp::store_f64(rdram, game::kPodShrinkAcrossLeast, 0.1);
        recomp::store_f64(rdram, game::kPodShrinkUp, 0.25);
        recomp::store_f64(rdram, game::kPodShrinkUpLeast, 0.1);
    }
    // The surface word picks the probe: 0 looks down, 1 looks up and 2 casts none. The scale has
    // to be set because the set-up records it as the base scale.
    game::GameObject pod(std::int32_t surface) const {
        const auto o = creature(30, game::address_of::func_80042A38, 0.0f, 20.0f, 0.0f);
        for (std::uint32_t axis = 0; axis < 3; axis++) o.set_scale(axis, 1.0f);
        game::SurfacePod(rdram, o.address()).set_surface(surface);
        return o;
    }
    int until_state(std::int32_t state) { return BehaviourCreatureTest::until_state(30, state); }
};

TEST_F(SurfacePodTest, StandsOnTheFloorSwellsShootsAlongTheNormalAndRests) {
    const auto o = pod(0);
    const game::SurfacePod w(rdram, o.address());
    g_creature_stage.floor = true;
    g_creature_stage.surface_height = 10.0f;
    fakes.randoms = {365};
    run(30);
    // The probe starts 5 above the pod, at 20 + 5, and reaches 300 down. The pod then stands 0.5
    // off the surface, at 10 + 0.5.
    EXPECT_EQ(stage_tests(), (Calls{"probe (0,25,0) -300"}));
    EXPECT_EQ(o.pos(1), 10.5f);
    EXPECT_EQ(std::make_tuple(o.state(), w.phase(), w.base_scale(), w.normal(1)), std::make_tuple(1, 5.0f, 1.0f, 1.0f));

    player_at(0.0f, 10.0f, 200.0f);
    run(30);  // the first breath already searches
    EXPECT_EQ(std::make_tuple(o.state(), w.found(), w.swell_speed()), std::make_tuple(2, 0, 0.25f));
    // The phase went from 5 to 10 degrees in this breath.
    EXPECT_NEAR(o.scale(0), 1.0f + 0.125f * std::sin(10.0 * 3.14159265358979 / 180.0), 1e-6);
    EXPECT_EQ(until_state(3), 5);  // the swell passes 1.0 on its fifth frame
    // The shot starts 10 along the normal: 10.5 + 10 = 20.5.
    EXPECT_EQ(calls(), (Calls{"spawn 2 112 (0,20.5,0)", "sound 84 2 at 30"}));
    EXPECT_EQ(game::HomingShot(rdram, object(100).address()).direction(1), 1.0f);
    EXPECT_EQ(w.swell_up(), 1.25f);
    // A swell of 1.25 losing 0.25 a frame is still 0.25 after four frames and falls below the
    // least value 0.1 on the fifth.
    EXPECT_EQ(until_state(4), 5);
    EXPECT_EQ(until_state(1), 5);
    EXPECT_EQ(w.rest(), 500);
    frames(30, 499);
    EXPECT_EQ(o.state(), 1);  // 499 breaths without a search
    run(30);
    EXPECT_EQ(o.state(), 2);
}

TEST_F(SurfacePodTest, CeilingPodWithoutASurfaceKeepsItsPlaceAndShootsDownEvenWhenTheShotFails) {
    const auto o = pod(1);
    o.set_rotation(2, 7.0f);
    run(30);
    // The mirrored probe: it starts 5 below the pod and reaches 300 up.
    EXPECT_EQ(stage_tests(), (Calls{"probe (0,15,0) 300"}));
    EXPECT_EQ(std::make_tuple(o.pos(1), o.rotation(2)), std::make_tuple(20.0f, 7.0f));
    EXPECT_EQ(game::SurfacePod(rdram, o.address()).normal(1), -1.0f);
    player_at(0.0f, 0.0f, 0.0f);
    // The spawn finds no slot, yet the sound still plays and the state still moves on.
    fakes.spawn_slots = {-1};
    until_state(3);
    EXPECT_EQ(calls(), (Calls{"spawn 2 112 (0,10,0)", "sound 84 2 at 30"}));
}

TEST_F(SurfacePodTest, OtherSurfaceWordCastsNoRay) {
    const auto o = pod(2);
    // A marker value: a pod without a probe must leave its normal as it was placed.
    game::SurfacePod(rdram, o.address()).set_normal(0, 0.5f);
    run(30);
    EXPECT_TRUE(stage_tests().empty());
    EXPECT_EQ(game::SurfacePod(rdram, o.address()).normal(0), 0.5f);
}

}  // namespace
