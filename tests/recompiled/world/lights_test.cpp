// The light records: the stage set-up, the switches and patterns, the per-update fade and the
// global light step by the camera's side of the split height.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/staging.hpp"
#include "world/lights.hpp"
#include "support/test_rdram.hpp"

namespace {

using game::GameLight;

// Runs the light routines on bare game memory. The tests stage the tables and fields a routine
// reads, run it, and check the nine light records and their switch bytes.
class LightsTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    GameLight light(std::uint32_t n) const { return GameLight::element(rdram, game::kLightRecords, n); }
    std::uint8_t switch_byte(std::uint32_t n) const { return recomp::load_u8(rdram, game::kLightOffFlags + n); }
    void run(RecompiledFunction* fn) { recomp::call<void>(rdram, &ctx, fn); }
    // Makes stage 3 the current one and gives its environment the split height, so the height and
    // the camera's eye are set together. Component 1 of the eye is its height.
    void split_at(float height, float eye_y) const {
        game::PlayState(rdram, game::kPlayState).set_stage(3);
        game::StageEnvironment::element(rdram, game::kStageEnvironments, 3).set_split_height(height);
        game::CameraState(rdram, game::kCameraState).set_eye(1, eye_y);
    }
};

TEST_F(LightsTest, TheSetUpTakesTheStagesColourSetAndLeavesLights0And4OnInPatternA) {
    game::PlayState(rdram, game::kPlayState).set_next_stage(2);
    // A stage's colour set is 12 bytes, four triples, so the set of stage 2 starts at 2 x 12 = 24.
    test::stage_bytes(rdram, game::kLightColourSets + 24, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120});
    test::stage_words(rdram, game::kDefaultLightBlock, {0x11111111, 0x22222222, 0x33333333, 0x44444444});
    test::stage_words(rdram, game::kDefaultAmbientBlock, {0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC, 0xDDDDDDDD});
    // A kind the set-up does not give to these lights, so the zeros expected below must have been
    // written by it.
    for (std::uint32_t n = 0; n < 9; n++) light(n).set_kind(3);
    run(func_8001D088);
    EXPECT_EQ(test::read_bytes(rdram, game::kLightColourTriples, 12),
              (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
    const std::vector<std::uint8_t> pattern_a{0, 0, 0, 0, 1, 1, 0, 1, 0};
    for (std::uint32_t n = 0; n < 9; n++) {
        EXPECT_EQ(switch_byte(n), pattern_a[n]) << n;
        EXPECT_EQ(light(n).kind(), n == 0 || n == 4 ? 1 : 0) << n;
        EXPECT_EQ(std::make_tuple(light(n).vertical(), light(n).brightness(), light(n).target_brightness(),
                                  light(n).fade_step(), light(n).range()),
                  std::make_tuple(60.0f, 255.0f, 255.0f, 1.0f, 500.0f))
            << n;
        EXPECT_EQ(recomp::load_u32(rdram, light(n).blocks_address(255)), 0x11111111u) << n;
    }
    // Light 0 takes triple 0, whose third byte is 30. The 180 of light 7 is not among the staged
    // bytes, so that colour does not come from the stage's set.
    EXPECT_EQ(light(0).colour(2), 30.0f);
    EXPECT_EQ(light(7).colour(0), 180.0f);
    EXPECT_EQ(light(8).colour(0), 40.0f);  // triple 1
    // Block 0 of a light is the ambient block and the later ones are copies of the default light
    // block. Blocks 0, 1 and 255 check both sides of that change and the far end.
    EXPECT_EQ(recomp::load_u32(rdram, light(8).blocks_address(0)), 0xAAAAAAAAu);
    EXPECT_EQ(recomp::load_u32(rdram, light(7).blocks_address(0) + 12), 0xDDDDDDDDu);
    EXPECT_EQ(recomp::load_u32(rdram, light(7).blocks_address(1)), 0x11111111u);
    EXPECT_EQ(recomp::load_f32(rdram, game::kLightAboveHeading), 160.0f);
}

TEST_F(LightsTest, TheFadeStepMovesPastItsTargetAndClampsAtTheEnds) {
    struct Case {
        float current, target, step;
        std::vector<float> seen;
    };
    // The step is not shortened to land on the target. Towards 255 the value 300 is clamped to
    // 255, and towards 0 the value -10 is clamped to 0. Towards 128 nothing stops it: 200 is past
    // the target, so the next step goes back to 100, and it swings between the two.
    const Case cases[] = {
        {0.0f, 255.0f, 100.0f, {100.0f, 200.0f, 255.0f, 255.0f}},
        {0.0f, 128.0f, 100.0f, {100.0f, 200.0f, 100.0f, 200.0f}},
        {50.0f, 0.0f, 30.0f, {20.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // Each case sets all three fields, so nothing carries over from the case before.
        light(5).set_brightness(c.current);
        light(5).set_target_brightness(c.target);
        light(5).set_fade_step(c.step);
        std::vector<float> seen;
        for (std::size_t i = 0; i < c.seen.size(); i++) {
            run(func_8001E3F8);
            seen.push_back(light(5).brightness());
        }
        EXPECT_EQ(seen, c.seen) << c.current << " to " << c.target;
    }
}

TEST_F(LightsTest, FadesSwitchesAndTheFreeLight) {
    // Only the low half is used, and as a signed number: 0xFFFD gives a step of -3.0.
    recomp::call<void>(rdram, &ctx, func_80022474, 0x1FFFDu);  // -3 in the low half
    EXPECT_EQ(std::make_pair(light(8).target_brightness(), light(8).fade_step()), std::make_pair(255.0f, -3.0f));
    recomp::call<void>(rdram, &ctx, func_800224D0, 7u);
    EXPECT_EQ(std::make_pair(light(0).target_brightness(), light(0).fade_step()), std::make_pair(0.0f, 7.0f));

    // The fall-off is read from this word when the light is switched on and ends up in the light's
    // loss.
    recomp::store_f32(rdram, game::kSwitchedLightFallOff, 0.25f);
    recomp::call<void>(rdram, &ctx, func_80022528, 3u, 2u, 1.0f, 2.0f, 3.0f, 10.0f, 20.0f, 30.0f);
    EXPECT_EQ(light(3).kind(), 2);
    // Position and colour come from the arguments, while -64 and 300 are values that the routine
    // sets by itself.
    EXPECT_EQ(std::make_tuple(light(3).pos(2), light(3).colour(1), light(3).vertical(), light(3).range(), light(3).loss()),
              std::make_tuple(3.0f, 20.0f, -64.0f, 300.0f, 0.25f));
    // The lights are numbered 0 to 8, so 9 is the first number past the end. The call has to
    // return without touching a record.
    recomp::call<void>(rdram, &ctx, func_80022528, 9u, 2u, 1.0f, 2.0f, 3.0f, 10.0f, 20.0f, 30.0f);  // no such light

    // Kind 0 marks a light as free, and light 6 is the only such one among 1 to 7.
    for (std::uint32_t n = 1; n <= 7; n++) light(n).set_kind(n == 6 ? 0 : 1);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_800225E8), 6);
    // Giving light 6 a kind uses up the last free one. Lights 0 and 8 are then freed to show that
    // the search does not look at them.
    recomp::call<void>(rdram, &ctx, func_80022528, 6u, 1u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    light(0).set_kind(0);
    light(8).set_kind(0);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_800225E8), -1);  // 0 and 8 are never handed out
    // Switching light 2 off sets its kind back to 0, so the search finds it again.
    recomp::call<void>(rdram, &ctx, func_8002263C, 2u);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_800225E8), 2);

    run(func_800226B0);
    // The exact opposite, byte by byte, of the pattern that the set-up leaves.
    EXPECT_EQ(test::read_bytes(rdram, game::kLightOffFlags, 9), (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 0, 1, 0, 1}));
}

TEST_F(LightsTest, TheGlobalLightTurnsBelowTheSplitAndHoldsAboveIt) {
    // Below the split light 0 takes triple 2 and light 8 triple 3, with reds 7 and 10. Above it
    // they take triples 0 and 1, with reds 1 and 4.
    test::stage_bytes(rdram, game::kLightColourTriples, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    recomp::store_f32(rdram, game::kLightAboveHeading, 160.0f);
    game::CameraState(rdram, game::kCameraState).set_eye(1, 0.0f);
    struct Case {
        float eye_y, heading;
        std::int16_t override_word;
        float heading_after, light0_red, light8_red;
    };
    // Below the split the heading grows by 1 and wraps at 360: 359.5 becomes 0.5. Above it the
    // heading is set to the stored 160. The override gives the result for above although the eye
    // at 0 is far below 116.
    const Case cases[] = {
        {116.0f, 359.5f, 0, 0.5f, 7.0f, 10.0f},   // exactly at split + 16: below, turning
        {116.5f, 359.5f, 0, 160.0f, 1.0f, 4.0f},  // above
        {0.0f, 20.0f, 1, 160.0f, 1.0f, 4.0f},     // the override
    };
    for (const Case& c : cases) {
        split_at(100.0f, c.eye_y);
        recomp::store_s16(rdram, game::kLightOverride, c.override_word);
        light(0).set_heading(c.heading);
        game::lights::step_global_light(rdram);
        EXPECT_EQ(std::make_tuple(light(0).heading(), light(0).colour(0), light(8).colour(0)),
                  std::make_tuple(c.heading_after, c.light0_red, c.light8_red))
            << c.eye_y;
    }
}

}  // namespace
