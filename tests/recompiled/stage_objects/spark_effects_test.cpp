// The sparks, puffs, ring, shrinker, riser, smoke, colour keeper and streak.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"

namespace {
namespace spark_effects_test {

// Places one effect at a time, runs its callback frame by frame and checks its colour, scale,
// position and length of life. Tests run the first frame by hand to see the set-up, then let
// frames_lived count the rest, which is why a whole life is written as 1 + frames_lived. The
// constructor pins the random number and stages the speeds, steps and end scales in RDRAM. A test
// that needs another random number sets it before its effect first runs.
class SparkEffectsTest : public test::SceneTest {
protected:

    SparkEffectsTest() {
        fakes.install({test::Routine::kRandomNumber});
        // The sparks also take this number as their rotation, so they are expected at 90 degrees.
        fakes.random_after = 90;
        recomp::store_f64(rdram, game::kSmallSparkRed, 3.5);
        recomp::store_f64(rdram, game::kWideSparkRed, 2.0);
        recomp::store_f32(rdram, game::kGlowSparkScale, 1.25f);
        recomp::store_f64(rdram, game::kGlowSparkRed, 1.0);
        recomp::store_f32(rdram, game::kPuffRiseSpeed, 1.0f);
        recomp::store_f32(rdram, game::kPuffRiseChange, 0.5f);
        recomp::store_f64(rdram, game::kPuffGrowFactor, 0.5);
        recomp::store_f64(rdram, game::kPuffChangeStep, 0.25);
        recomp::store_f64(rdram, game::kPuffEndScale, 0.2);
        recomp::store_f32(rdram, game::kRingStartScale, 1.0f);
        recomp::store_f64(rdram, game::kRingGrowthStep, 0.25);
        recomp::store_f64(rdram, game::kRingShrinkStep, 1.0);
        recomp::store_f64(rdram, game::kRingEndScale, 0.5);
        recomp::store_f32(rdram, game::kRisingPuffScale, 1.0f);
        recomp::store_f64(rdram, game::kRisingPuffGrowth, 1.0);
        recomp::store_f64(rdram, game::kShrinkerFactor, 0.5);
        recomp::store_f64(rdram, game::kShrinkerEndScale, 0.2);
        recomp::store_f64(rdram, game::kFadingRiserStep, 0.5);
        recomp::store_f32(rdram, game::kSmokeStartScale, 1.0f);
        // Growth and both jitters are 0 and the drag is 1, so the smoke's drift and fade do not
        // vary.
        recomp::store_f64(rdram, game::kSmokeGrowth, 0.0);
        recomp::store_f64(rdram, game::kSmokeJitter, 0.0);
        recomp::store_f64(rdram, game::kSmokeDrag, 1.0);
        recomp::store_f64(rdram, game::kSmokeFadeJitter, 0.0);
        recomp::store_f32(rdram, game::kStreakWidth, 0.5f);
    }

    game::GameObject effect(std::uint32_t slot, std::uint32_t callback) const {
        const auto o = place(slot, 352, 0.0f, 100.0f, 0.0f);
        o.set_callback(callback);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        return o;
    }
    // Runs the effect until it is freed; the number of frames it ran, at most limit.
    int frames_lived(std::uint32_t slot, int limit = 1000) {
        int frames = 0;
        while (object(slot).in_use() == 1 && frames < limit) {
            run(slot);
            frames++;
        }
        return frames;
    }
    static auto colour(const game::GameObject& o) { return std::make_tuple(o.colour(0), o.colour(1), o.colour(2), o.colour(3)); }
};

TEST_F(SparkEffectsTest, SparksCoolFromTheirFirstColourAndLiveTheirFrames) {
    struct Case {
        std::uint32_t callback;
        std::tuple<int, int, int, int> first_colour;
        float scale;
        std::int16_t render_mode;
        int life;
    };
    // In the third case m is also -7: red is -7 x 1.0 + 10 = 3, green -4 wraps to 252 and the
    // alpha is 6 x 39 = 234. It is the one spark that changes the render mode, from 0 to 17.
    const Case cases[] = {
        // m = 1: red trunc(3.5) + 10, alpha 4 x 31 + 32.
        {game::address_of::func_8002B8A8, {13, 12, 11, 156}, 0.75f, 0, 32},
        // m = -7: red -14 + 10 and green -4 wrap to 252, blue 3, alpha 4 x 39.
        {game::address_of::func_8002BB54, {252, 252, 3, 156}, 2.0f, 0, 40},
        {game::address_of::func_8002BE04, {3, 252, 3, 234}, 1.25f, 17, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callback);
        const auto o = effect(40, c.callback);
        // All three cases use slot 40, so the state is put back for the next callback's set-up
        // frame.
        o.set_state(0);
        o.set_render_mode(0);
        run(40);
        EXPECT_EQ(colour(o), c.first_colour);
        EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(2), o.rotation(1), o.render_mode(), o.state()),
                  std::make_tuple(c.scale, c.scale, 90.0f, c.render_mode, 1));
        EXPECT_EQ(1 + frames_lived(40), c.life);
    }
}

TEST_F(SparkEffectsTest, FlyingPuffFliesEightFramesThenSwellsWithASecondOrderRise) {
    const auto o = effect(40, game::address_of::func_8002A4F0);
    // More than one turn, so that the set-up frame is seen to wrap it to 10.
    o.set_rotation(1, 370.0f);
    run(40);
    EXPECT_EQ(std::make_tuple(o.state(), o.rotation(1), o.pos(1)), std::make_tuple(1, 10.0f, 100.0f));
    // Eight frames at the staged speed of 1.0 lift it from 100 to 108, and the last of them moves
    // it on to state 2.
    for (int i = 0; i < 8; i++) run(40);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(2, 108.0f));
    run(40);  // rises 1.0, then its speed becomes 1.0 + (0.5 - 0.25)
    // Var 0 holds the rise speed as the bits of a float; 0x3FA00000 is 1.25.
    EXPECT_EQ(std::make_tuple(o.pos(1), o.scale(0), o.vars(0)), std::make_tuple(109.0f, 0.5f, std::uint32_t{0x3FA00000}));
    run(40);
    // The new speed is used on this frame: 109 + 1.25 = 110.25.
    EXPECT_EQ(o.pos(1), 110.25f);
    run(40);  // scale 0.125 is below 0.2
    EXPECT_EQ(o.in_use(), 0);
}

TEST_F(SparkEffectsTest, RingStaysAtItsAnchorGrowingWhileItsGrowthLastsThenShrinksAway) {
    const auto o = effect(40, game::address_of::func_8002A6A4);
    // The ring has to run once before it is pushed, so that its anchor is the x of 0 where it was
    // placed.
    run(40);
    o.set_pos(0, 50.0f);  // pushed: it goes back
    std::vector<float> widths;
    for (int i = 0; i < 5; i++) {
        run(40);
        widths.push_back(o.scale(0));
    }
    // growth 1.0, 0.75, 0.5, 0.25, 0.0, then -0.25 turns it to shrinking
    EXPECT_EQ(widths, (std::vector<float>{2.0f, 2.75f, 3.25f, 3.5f, 3.5f}));
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(0), o.scale(1), o.scale(2)), std::make_tuple(2, 0.0f, 3.5f, 3.5f));
    EXPECT_EQ(frames_lived(40), 4);  // 2.5, 1.5, 0.5, then -0.5 < 0.5
}

TEST_F(SparkEffectsTest, RisingPuffShrinkerAndRiserEndWhenTheirCountOrScaleRunsOut) {
    fakes.random_after = 63;  // rising puff: 63 % 10 = 3 up a frame; riser: 63 x 0.5
    const auto puff = effect(40, game::address_of::func_8002C0BC);
    run(40);
    // The alpha is six times the 39 frames still to come, 234, and the first frame already lifts
    // the puff by 3.
    EXPECT_EQ(std::make_tuple(puff.pos(1), puff.colour(3)), std::make_tuple(103.0f, 39 * 6));
    EXPECT_EQ(1 + frames_lived(40), 40);

    const auto shrinker = effect(41, game::address_of::func_8002C20C);
    shrinker.set_scale(0, 1.0f);
    shrinker.set_velocity(1, 1.0f);
    run(41);
    run(41);
    // The first frame leaves scale and position alone; the second halves the scale and adds the
    // speed of 1 to y.
    EXPECT_EQ(std::make_tuple(shrinker.scale(1), shrinker.pos(1)), std::make_tuple(0.5f, 101.0f));
    EXPECT_EQ(frames_lived(41), 2);  // 0.25, then 0.125 < 0.2

    const auto riser = effect(42, game::address_of::func_8002C2D0);
    run(42);
    EXPECT_EQ(riser.colour(3), 127);
    run(42);
    // The rise starts on the second frame, with 63 x 0.5 = 31.5 added to 100, while the alpha
    // drops by one.
    EXPECT_EQ(std::make_tuple(riser.colour(3), riser.pos(1)), std::make_tuple(126, 131.5f));
    // Two frames have run by now, so the count of 127 starts at the second: 126 more steps take
    // the alpha from 126 to 0.
    EXPECT_EQ(1 + frames_lived(42), 127);  // freed on the frame its alpha reaches 0
}

TEST_F(SparkEffectsTest, SmokeDriftsItsFramesThenFadesFromOpaqueBlack) {
    fakes.random_after = 60000;  // AND 3 = 0, AND 7 = 0, (60000 + 10) AND 63 = 42
    const auto o = effect(40, game::address_of::func_8002C3AC);
    o.set_rotation(1, 0.0f);
    run(40);
    EXPECT_EQ(std::make_tuple(o.vars(0), o.velocity(1), colour(o)),
              std::make_tuple(std::uint32_t{42}, -1.5f, std::make_tuple(0, 0, 0, 255)));
    // With a rotation of 0 the drift goes along z; the tolerance allows for a computed cosine.
    EXPECT_NEAR(o.velocity(2), 1.0f, 1e-6);
    // Var 0 holds the 42 drifting frames. The alpha is still 255 when they are over, and the fade
    // then takes one step a frame for 255 frames.
    for (int i = 0; i < 42; i++) run(40);
    EXPECT_EQ(std::make_tuple(o.state(), o.colour(3)), std::make_tuple(2, 255));
    EXPECT_EQ(frames_lived(40), 255);
}

TEST_F(SparkEffectsTest, StreakFallsThirtyAFrameForTwentyFramesAndTheColourKeeperNeverEnds) {
    const auto streak = effect(40, game::address_of::func_8002C844);
    run(40);
    EXPECT_EQ(std::make_tuple(streak.pos(1), streak.scale(0), streak.scale(1), colour(streak)),
              std::make_tuple(70.0f, 0.5f, 6.0f, std::make_tuple(0, 64, 255, 128)));
    // Twenty frames of falling and one more on which it is freed. That last frame does not move
    // it, so y ends at 100 - 600 = -500.
    EXPECT_EQ(1 + frames_lived(40), 21);
    EXPECT_EQ(streak.pos(1), 100.0f - 20 * 30.0f);

    const auto keeper = effect(41, game::address_of::func_8002C81C);
    // The state makes no difference to the keeper: in each of the three, red and green go from 9
    // back to 0 while blue keeps its 9.
    for (int state : {0, 1, 7}) {
        keeper.set_state(state);
        keeper.set_colour(0, 9);
        keeper.set_colour(1, 9);
        keeper.set_colour(2, 9);
        run(41);
        EXPECT_EQ(colour(keeper), std::make_tuple(0, 0, 9, 0));
    }
    EXPECT_EQ(keeper.in_use(), 1);
}

}  // namespace spark_effects_test
}  // namespace
