// The vanish, the three-way burst and the four frame-cycling effects.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Runs each effect's callback on a placed object and checks its scales, position and draw frame,
// together with the log of spawns and frees. The constructor stages the factors as binary
// fractions, so most results can be compared exactly. Every test builds its object through effect,
// which gives it draw record 30, no child and a scale of 1, and then changes what its case needs.
// The frame an effect shows is read back from that draw record by part_frame.
class EffectObjectsTest : public test::SceneTest {
protected:
    EffectObjectsTest() {
        recomp::store_f64(rdram, game::kGrowerStartFactor, 0.5);
        recomp::store_f64(rdram, game::kFaderShrinkFactor, 0.5);
        recomp::store_f64(rdram, game::kFallerEndScale, 0.25);
        recomp::store_f64(rdram, game::kFallerShrinkFactor, 0.5);
        recomp::store_f64(rdram, game::kVanishStretchFactors, 3.0);
        // The second factor is the next 64-bit float, 8 bytes on.
        recomp::store_f64(rdram, game::kVanishStretchFactors + 8, 0.125);
        for (std::uint32_t i = 0; i < 4; i++) recomp::store_f32(rdram, game::kGrowthTargets + 4 * i, 1.0f);
        recomp::store_f32(rdram, game::kGravity, 2.0f);
    }

    game::GameObject effect(std::uint32_t slot, std::uint32_t callback, std::int32_t n) const {
        const auto o = place(slot, 352, 1.0f, 2.0f, 3.0f);
        o.set_callback(callback);
        // The effect's parameter n goes into var 0; the cycling effect's period of n + 8 frames
        // depends on it.
        o.set_vars(0, static_cast<std::uint32_t>(n));
        o.set_first_entry(30);
        o.set_root_count(1);
        o.set_child(-1);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        return o;
    }
    std::uint16_t part_frame() const { return pool_record(30).display_list(); }
};

TEST_F(EffectObjectsTest, VanishSquashesAndStretchesForThreeFramesThenFreesItselfAndItsShadow) {
    // -1 means that there is no shadow, so only the object itself is freed; 77 has to be freed
    // before it.
    for (const std::int16_t shadow : {std::int16_t{-1}, std::int16_t{77}}) {
        SCOPED_TRACE(shadow);
        fakes.notes.clear();
        const auto o = effect(40, game::address_of::func_8002CDE0, 0);
        // Both passes use slot 40, and the first has run its effect to the end, so the state is
        // put back to its start.
        o.set_state(0);
        o.set_child(shadow);
        o.set_velocity(0, 5.0f);
        o.set_scale(2, 4.0f);
        run(40);
        // The child already reads -1 after the first frame, so the link to the shadow is gone
        // before the object frees itself on the fourth.
        EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.scale(2), o.velocity(0), o.child()),
                  std::make_tuple(0.5f, 0.5f, 4.0f, 0.0f, std::int16_t{-1}));
        run(40);
        EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1)), std::make_tuple(4.0f, 1.5f));
        run(40);
        EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.scale(2)), std::make_tuple(0.5f, 18.0f, 4.0f));
        run(40);
        Calls expected;
        if (shadow != -1) expected.push_back("free 77");
        expected.push_back("free 40");
        EXPECT_EQ(fakes.notes, expected);
    }
}

TEST_F(EffectObjectsTest, BurstMakesUpToThreePiecesAndStopsAtTheFirstFailedSpawn) {
    const auto o = effect(40, game::address_of::func_8002CF48, 0);
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"spawn 6 352 (1,2,3)", "spawn 6 352 (1,2,3)", "spawn 6 352 (1,2,3)", "free 40"}));
    // The three pieces are turned 120 degrees apart.
    EXPECT_EQ(std::make_tuple(object(100).rotation(1), object(101).rotation(1), object(102).rotation(1)),
              std::make_tuple(0.0f, 120.0f, 240.0f));
    fakes.notes.clear();
    // The first piece gets slot 110 and the second spawn fails. The failed attempt is logged, a
    // third is not made, and the burst still frees itself.
    fakes.spawn_slots = {110, -1};
    const auto again = effect(41, game::address_of::func_8002CF48, 0);
    run(41);
    EXPECT_EQ(fakes.notes, (Calls{"spawn 6 352 (1,2,3)", "spawn 6 352 (1,2,3)", "free 41"}));
    EXPECT_EQ(std::make_tuple(o.in_use(), again.in_use()), std::make_tuple(0, 0));
}

TEST_F(EffectObjectsTest, CyclingEffectChangesFrameEveryNPlusEightFrames) {
    const auto o = effect(40, game::address_of::func_8002CA7C, 0);
    run(40);
    EXPECT_EQ(o.colour(3), 127);
    std::vector<std::uint16_t> frames;
    for (int k = 0; k < 32; k++) {
        run(40);
        // Sampled on the last frame of each group of eight; the display lists run from 43 to 45
        // and then start again at 43.
        if (k % 8 == 7) frames.push_back(part_frame());
    }
    EXPECT_EQ(frames, (std::vector<std::uint16_t>{44, 45, 43, 44}));
    EXPECT_EQ(o.in_use(), 1);
}

TEST_F(EffectObjectsTest, GrowingEffectGrowsInFourPhasesAndIsFreedOnItsFortiethFrame) {
    const auto o = effect(40, game::address_of::func_8002C920, 2);
    // Only x is set to 2. y also comes out as 1.0, not 0.5, so the base size is taken from x.
    o.set_scale(0, 2.0f);
    run(40);
    EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1)), std::make_tuple(1.0f, 1.0f));  // base 2 x 0.5
    std::vector<std::uint16_t> frames;
    int frames_run = 0;
    while (o.in_use() == 1 && frames_run < 100) {
        run(40);
        frames_run++;
        // A phase lasts ten frames. The fourth sample would fall on frame 40, when the effect is
        // already freed, so three remain.
        if (frames_run % 10 == 0 && o.in_use() == 1) frames.push_back(part_frame());
    }
    EXPECT_EQ(frames_run, 40);
    EXPECT_EQ(frames, (std::vector<std::uint16_t>{40, 41, 42}));
    EXPECT_NEAR(o.scale(0), 1.0f + 39 * 0.2f, 1e-4);  // base x 1.0 / 10 a frame, 39 frames grown
}

TEST_F(EffectObjectsTest, FadingEffectIsFreedOnItsTwentyFourthFrameAndFallingOneWhenSmall) {
    const auto fader = effect(40, game::address_of::func_8002CB3C, 0);
    fader.set_velocity(0, 1.0f);
    run(40);
    EXPECT_EQ(fader.colour(3), 127);
    int frames = 0;
    while (fader.in_use() == 1 && frames < 100) {
        run(40);
        frames++;
    }
    EXPECT_EQ(frames, 24);
    // This fits a loss of four a frame, 127 - 24 x 4 = 31: the effect is freed before it is fully
    // transparent.
    EXPECT_EQ(fader.colour(3), 31);
    EXPECT_EQ(fader.pos(0), 1.0f + 23.0f);  // it moved on each of the 23 frames before

    const auto faller = effect(41, game::address_of::func_8002CC70, 0);
    run(41);
    run(41);
    // The first frame does not shrink it; the second halves the scale once and moves y by the new
    // speed, 2.0 - 0.5 = 1.5.
    EXPECT_EQ(std::make_tuple(faller.scale(0), faller.velocity(1), faller.pos(1)), std::make_tuple(0.5f, -0.5f, 1.5f));
    run(41);
    run(41);  // 0.25 is not below 0.25
    EXPECT_EQ(faller.in_use(), 1);
    // The scale is tested before it is halved: the frame before passed with 0.25 and left 0.125,
    // which this frame finds too small.
    run(41);
    EXPECT_EQ(faller.in_use(), 0);
}

}  // namespace
