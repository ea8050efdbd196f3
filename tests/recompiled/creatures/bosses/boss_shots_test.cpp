/*
 * Runs the recompiled callbacks of two objects, a spinner that throws sparks and a homing shot,
 * frame by frame over synthetic RDRAM, then checks the words they leave and the engine calls they
 * make. The constructor stores the tuning constants the callbacks read. shot() puts an object in
 * slot 30 at state 0, so the first run() is the set-up frame and the behaviour under test starts
 * with the second. calls() hands over the recorded calls and empties the record, so a bare calls()
 * drops what earlier frames left.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "recompiled/creatures/bosses/sky_arena_fixture.hpp"
#include "recompiled/shared/damaged_angles.hpp"

namespace {

using game::GameObject;

class BossShotTest : public test::SkyArenaTest {
protected:
    static constexpr std::uint32_t kShot = 30;

    BossShotTest() {
        recomp::store_f32(rdram, game::kSpinnerStartScale, 1.0f);
        recomp::store_f64(rdram, game::kSpinnerShrink, 0.5);
        recomp::store_f64(rdram, game::kSpinnerSmallestScale, 0.3);
        recomp::store_f64(rdram, game::kSpinnerSpeedBase, 1.5);
        recomp::store_f32(rdram, game::kHomingShotStartScale, 1.0f);
        recomp::store_f64(rdram, game::kHomingShotShrink, 0.5);
        recomp::store_f64(rdram, game::kHomingShotSmallestScale, 0.2);
        // The slot's contact list is seven halfwords, 14 bytes. -1 marks an entry that touches
        // nothing; the touch test writes 5 over the first one.
        for (std::uint32_t i = 0; i < 7; i++) {
            recomp::store_s16(rdram, game::kContactLists + 14 * kShot + 2 * i, -1);
        }
    }
    GameObject shot(std::uint32_t callback) const {
        const GameObject o = place(kShot, 321, 0.0f, 100.0f, 0.0f);
        o.set_callback(callback);
        o.set_state(0);
        return o;
    }
};

TEST_F(BossShotTest, TheSpinnerShrinksDriftsFasterAndThrowsThreeTurningSparks) {
    const GameObject o = shot(game::address_of::func_80054070);
    const game::SparkSpinner w(rdram, o.address());
    w.set_hold_height(100.0f);
    run(kShot);
    EXPECT_EQ(o.state(), 1);
    EXPECT_FLOAT_EQ(o.scale(0), 1.0f);
    calls();
    run(kShot);
    EXPECT_FLOAT_EQ(w.scale(), 0.5f);
    EXPECT_FLOAT_EQ(w.spiral_angle(), 10.0f);
    EXPECT_FLOAT_EQ(o.velocity(2), 10.0f);  // (1.5 - 0.5) x 10 along the heading 0
    auto made = calls();
    // At the spinner's new place, 120 degrees apart from the spiral angle on.
    EXPECT_EQ(count(made, "spawn 6 321 (0,"), 3u);
    for (const char* heading : {"rot (0,10,0)", "rot (0,130,0)", "rot (0,250,0)"}) {
        EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const std::string& c) { return c.find(heading) != std::string::npos; }))
            << heading;
    }
    // The velocity of 10 is set and applied in the same frame, starting from z 0.
    EXPECT_FLOAT_EQ(o.pos(2), 10.0f);
    // The fake spawner hands out slots from 100 upwards, so the third spark is 102.
    EXPECT_EQ(w.last_spark(), 102);
    EXPECT_FLOAT_EQ(object(102).scale(0), 0.5f);
    EXPECT_EQ(object(102).callback(), game::address_of::func_8002C20C);
    // The next shrink takes it below the smallest scale: freed, no sparks.
    run(kShot);
    made = calls();
    EXPECT_TRUE(has(made, "free 30"));
    EXPECT_EQ(count(made, "spawn"), 0u);
}

TEST_F(BossShotTest, ADamagedSpiralAngleEndsTheSpinnersFrameWrapped) {
    const GameObject o = shot(game::address_of::func_80054070);
    const game::SparkSpinner w(rdram, o.address());
    run(kShot);
    for (const float angle : test::kDamagedAngles) {
        // Put back before each angle: one shrink then leaves 0.5, above the smallest scale 0.3,
        // and the spinner lives on to the next angle.
        w.set_scale(1.0f);
        w.set_spiral_angle(angle);
        run(kShot);
        test::expect_wrapped(w.spiral_angle(), angle + 10.0f);
    }
}

TEST_F(BossShotTest, OnTheFrameContactFreesItTheSpinnerStillMovesAndSparks) {
    const GameObject o = shot(game::address_of::func_80054070);
    run(kShot);
    test::g_sky_arena_contact = true;
    // Only the middle spawn gets a slot, so slot 60 must receive the spark callback while the two
    // failed spawns install nothing.
    fakes.spawn_slots = {-1, 60, -1};
    calls();
    run(kShot);
    const auto made = calls();
    EXPECT_TRUE(has(made, "free 30"));
    EXPECT_EQ(count(made, "spawn 6 321"), 3u);
    EXPECT_EQ(game::SparkSpinner(rdram, o.address()).last_spark(), -1);  // the last spawn failed
    EXPECT_EQ(object(60).callback(), game::address_of::func_8002C20C);
    EXPECT_FALSE(has(made, "install -1"));
}

TEST_F(BossShotTest, TheHomingShotSteersAboveTheCharacterWithinItsLimits) {
    const GameObject o = shot(game::address_of::func_800543A4);
    player().set_pos(1, 1000.0f);
    player().set_pos(0, 1000.0f);
    // Starts above the limit, so the 5.0 read below shows a speed that was cut down.
    o.set_velocity(0, 20.0f);
    run(kShot);
    EXPECT_EQ(o.state(), 1);
    calls();
    run(kShot);
    EXPECT_FLOAT_EQ(o.velocity(0), 5.0f);
    EXPECT_LE(o.velocity(1), 3.0f);
    EXPECT_FLOAT_EQ(game::BossHomingShot(rdram, o.address()).scale(), 0.5f);
    const auto made = calls();
    EXPECT_EQ(count(made, "spawn 6 321"), 1u);
    EXPECT_FALSE(has(made, "free"));
    EXPECT_FLOAT_EQ(object(100).velocity(0), 0.0f);  // the spark stands where it was left
}

TEST_F(BossShotTest, TheHomingShotVanishesOnTouchingAnObjectOrTheStage) {
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage ? "stage" : "object");
        const GameObject o = shot(game::address_of::func_800543A4);
        run(kShot);
        test::g_sky_arena_contact = stage;
        // One kind of touch per pass: the list names object 5, or the stage flag is set. This
        // frame shrinks the shot only to 0.5, above the smallest 0.2, so the free comes from the
        // touch.
        recomp::store_s16(rdram, game::kContactLists + 14 * kShot, stage ? -1 : 5);
        calls();
        run(kShot);
        const auto made = calls();
        EXPECT_TRUE(has(made, "free 30"));
        EXPECT_EQ(count(made, "spawn 6 321"), 1u);
        (void)o;
    }
}

}  // namespace
