// The spiral, ripple, bubble, ring, spinner and centroid keeper.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {
namespace effect_movers_test {

using Calls = std::vector<std::string>;
constexpr float kPi = 3.14159265f;

// Each test places an object in a slot, gives it one of the game's callbacks and calls run() for
// one frame at a time. Handles such as `o` read the object's record in rdram, so they show its
// current values after every run.
class EffectMoversTest : public test::SceneTest {
protected:
    EffectMoversTest() {
        // Each address holds two doubles, pi and then 180 eight bytes on, from which the callbacks
        // turn degrees into radians. Left at zero, the sines and cosines expected below would not
        // come out.
        for (const std::uint32_t factors : {game::kSpiralRadians, game::kRingMoverRadians}) {
            recomp::store_f64(rdram, factors, 3.14159265358979323846);
            recomp::store_f64(rdram, factors + 8, 180.0);
        }
        recomp::store_f64(rdram, game::kSpiralShrinkFactor, 0.5);
        recomp::store_f64(rdram, game::kRippleWidthFactor, 2.0);
        recomp::store_f64(rdram, game::kRippleDepthFactor, 0.5);
        // The widths 1, 2, 3, 4 and heights 10, 20 all differ, so a wrong index shows up at once
        // in the bubble's scales.
        for (std::uint32_t i = 0; i < 4; i++) recomp::store_f32(rdram, game::kBubbleWidthFactors + 4 * i, 1.0f + i);
        recomp::store_f32(rdram, game::kBubbleHeightFactors, 10.0f);
        recomp::store_f32(rdram, game::kBubbleHeightFactors + 4, 20.0f);
        recomp::store_f32(rdram, game::kWaterLevel, 10.0f);
    }
    game::GameObject mover(std::uint32_t slot, std::uint32_t callback, float x, float y, float z) const {
        const auto o = place(slot, 395, x, y, z);
        o.set_callback(callback);
        // With unit scales, the scale read after a frame is the product of the factors alone.
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        return o;
    }
    // Counts only the frames run from here on, so a test that has already run one expects one
    // fewer. The limit of 1000 ends the loop if the object is never freed.
    int frames_until_freed(std::uint32_t slot) {
        int frames = 0;
        while (object(slot).in_use() == 1 && frames < 1000) {
            run(slot);
            frames++;
        }
        return frames;
    }
};

// The radius starts at 1 and grows by 1 a frame, so it is 2 after the first frame and 101 after
// the hundredth. The angle gains 10 degrees a frame: 1,000 in all, less two full turns, is 280.
TEST_F(EffectMoversTest, SpiralWindsOutAndIsFreedOnItsHundredthFrameAtRadius101) {
    const auto o = mover(40, game::address_of::func_8002F2F0, 10.0f, 7.0f, 20.0f);
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"sound 4 1"}));
    EXPECT_EQ(o.scale(0), 2.5f);  // five times, then the first shrink
    EXPECT_NEAR(o.pos(0), 10.0f + 2.0f * std::sin(10.0f * kPi / 180.0f), 1e-4);
    EXPECT_NEAR(o.pos(2), 20.0f + 2.0f * std::cos(10.0f * kPi / 180.0f), 1e-4);
    EXPECT_EQ(o.pos(1), 7.0f);
    EXPECT_EQ(frames_until_freed(40), 99);
    // The slot is free by now, but its record still holds the last radius and angle.
    const game::SpiralWords w(rdram, o.address());
    EXPECT_EQ(std::make_tuple(w.radius(), w.angle()), std::make_tuple(101.0f, 280.0f));  // 1,000 degrees turned
}

TEST_F(EffectMoversTest, RippleSpreadsForSixtyFrames) {
    const auto o = mover(40, game::address_of::func_8002FCE8, 0.0f, 0.0f, 0.0f);
    run(40);
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.scale(2)), std::make_tuple(2.0f, 2.0f, 0.5f));
    EXPECT_EQ(frames_until_freed(40), 59);
}

// The width cycle has four steps and the height cycle two, both applied to the scales the bubble
// started with: 0.5 gives 5, 10, 5, 10. It rises 1.5 a frame, from 4 to exactly 10 in four frames.
TEST_F(EffectMoversTest, BubbleCyclesItsScalesAndIsFreedOnceAboveTheSurface) {
    const auto o = mover(40, game::address_of::func_8002FDAC, 0.0f, 4.0f, 0.0f);
    o.set_scale(1, 0.5f);
    o.set_scale(2, 3.0f);
    std::vector<std::tuple<float, float, float>> seen;
    for (int k = 0; k < 4; k++) {
        run(40);
        seen.emplace_back(o.scale(0), o.scale(1), o.pos(1));
    }
    EXPECT_EQ(seen, (std::vector<std::tuple<float, float, float>>{
                        {1.0f, 5.0f, 5.5f}, {2.0f, 10.0f, 7.0f}, {3.0f, 5.0f, 8.5f}, {4.0f, 10.0f, 10.0f}}));
    EXPECT_EQ(std::make_tuple(o.in_use(), o.scale(2)), std::make_tuple(1, 3.0f));  // 10 is not above the surface
    // The fifth frame lifts it to 11.5, above the water level, and the width cycle is back at its
    // first factor.
    run(40);
    EXPECT_EQ(std::make_tuple(o.in_use(), o.scale(0)), std::make_tuple(0, 1.0f));

    mover(41, game::address_of::func_8002FDAC, 0.0f, 20.0f, 0.0f);
    EXPECT_EQ(frames_until_freed(41), 1);
}

TEST_F(EffectMoversTest, RingLeaderSpawnsSevenMembers45DegreesApartAndAFailedSpawnLeavesAGap) {
    // The -1 makes the second of the seven spawns fail. That attempt is still noted, which is why
    // seven notes are expected for six members.
    fakes.spawn_slots = {110, -1, 112, 113, 114, 115, 116};
    const auto leader = mover(40, game::address_of::func_8002FEC8, 100.0f, 30.0f, -50.0f);
    run(40);
    EXPECT_EQ(fakes.notes.size(), 7u);
    EXPECT_EQ(std::make_tuple(leader.colour(0), leader.colour(2), leader.colour(3), leader.rotation(1)),
              std::make_tuple(0, 255, 80, 1.0f));
    EXPECT_NEAR(leader.pos(0), 100.0f + 25.0f * std::sin(kPi / 180.0f), 1e-3);
    EXPECT_NEAR(leader.pos(2), -50.0f + 25.0f * std::cos(kPi / 180.0f), 1e-3);
    EXPECT_EQ(leader.pos(1), 30.0f);
    std::vector<float> angles;
    for (const std::uint32_t slot : {110u, 112u, 113u, 114u, 115u, 116u}) {
        const auto m = object(slot);
        EXPECT_EQ(std::make_tuple(m.state(), m.callback()), std::make_tuple(1, game::address_of::func_8002FEC8));
        // Members run the same callback as the leader, but from state 1, so they circle without
        // spawning more.
        run(slot);
        angles.push_back(m.rotation(1));
    }
    // Each member starts at a multiple of 45 and turns one degree in its frame. The missing 91 is
    // the failed spawn's place, which the later members do not close up.
    EXPECT_EQ(angles, (std::vector<float>{46.0f, 136.0f, 181.0f, 226.0f, 271.0f, 316.0f}));
    EXPECT_NEAR(object(112).pos(0), 100.0f + 25.0f * std::sin(136.0f * kPi / 180.0f), 1e-3);
    EXPECT_EQ(object(112).pos(1), 30.0f);
}

// The heading wraps at 360: 359.5 becomes 0.5, then 1.5.
TEST_F(EffectMoversTest, SpinnerTurnsADegreeAFrame) {
    const auto o = mover(40, game::address_of::func_80030ADC, 0.0f, 0.0f, 0.0f);
    o.set_rotation(1, 359.5f);
    run(40);
    run(40);
    EXPECT_EQ(o.rotation(1), 1.5f);
}

TEST_F(EffectMoversTest, CentroidKeeperPlacesTheNamedObjectAtTheListedObjectsCentre) {
    struct Case {
        std::int16_t named;
        std::int16_t listed[4];
        float x, z;  // the named object's place afterwards
    };
    place(20, 1, 10.0f, 0.0f, 5.0f);
    place(21, 1, 20.0f, 0.0f, 5.0f);
    place(22, 1, 40.0f, 0.0f, 20.0f);
    // Entries of -1 are skipped and not counted in the mean. In the first case x is (10 + 20 + 40)
    // / 3 and z is (5 + 5 + 20) / 3.
    const Case cases[] = {
        {60, {20, -1, 21, 22}, 10.0f + 40.0f / 3.0f, 10.0f},
        {60, {-1, -1, 22, -1}, 40.0f, 20.0f},    // one object: onto it
        {60, {-1, -1, -1, -1}, -7.0f, -8.0f},    // none: stays
        {300, {20, 21, 22, -1}, -7.0f, -8.0f},   // a named slot past the 256: nothing placed
        {-2, {20, 21, 22, -1}, -7.0f, -8.0f},
    };
    const auto keeper = place(61, 1, 0.0f, 0.0f, 0.0f);
    keeper.set_callback(game::address_of::func_80030B38);
    const auto camera = this->camera();
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // Placed afresh for each case, because the case before may have moved it. Its height of 3
        // must survive, as only x and z are set.
        const auto named = place(60, 1, -7.0f, 3.0f, -8.0f);
        // Watched slot 0 names the object to move, and slots 1 to 4 list the objects to average.
        camera.set_watched_slots(0, c.named);
        for (std::uint32_t i = 0; i < 4; i++) camera.set_watched_slots(i + 1, c.listed[i]);
        run(61);
        EXPECT_NEAR(named.pos(0), c.x, 1e-4);
        EXPECT_NEAR(named.pos(2), c.z, 1e-4);
        EXPECT_EQ(named.pos(1), 3.0f);
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("outside the 256 slots"), std::string::npos);
}

}  // namespace effect_movers_test
}  // namespace
