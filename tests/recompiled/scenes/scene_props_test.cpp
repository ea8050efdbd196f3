// The streaming scenery, the sound-level ramps and the angle step of the scene actor.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// Fixture for scenery whose code reads its constants from game memory. Pi and 180 are stored as a
// pair of doubles for the conversion from degrees; without them the velocities that depend on a
// heading would come out wrong.
class ScenePropsTest : public test::SceneTest {
protected:
    ScenePropsTest() {
        for (const std::uint32_t pair : {game::kStreamingSceneryCosFactors, game::kFadingSceneryCosFactors}) {
            recomp::store_f64(rdram, pair, 3.14159265358979323846);
            recomp::store_f64(rdram, pair + 8, 180.0);
        }
        recomp::store_f64(rdram, game::kSceneryFadeFactor, 0.5);
    }
};

TEST_F(ScenePropsTest, PlainSceneryWaitsSixFramesThenGlidesToItsEndAndStartsOver) {
    const auto o = place(20, 366, 0.0f, 0.0f, 0.0f);
    o.set_callback(game::address_of::func_80027E80);
    const game::StreamingScenery w(rdram, o.address());
    w.set_x_end(200);
    w.set_x_start(-200);
    w.set_y(-100);
    w.set_start_z(-155);
    w.set_end_z(-150);
    // A random number modulo 1 is 0, so the delay is exactly its fixed part, 5.
    w.set_delay_range(1);
    w.set_speed(2.0f);
    run(20);
    EXPECT_EQ(std::make_tuple(o.state(), w.delay(), o.pos(1), o.pos(2), o.velocity(2)),
              std::make_tuple(1, 5, -100.0f, -155.0f, 2.0f));
    EXPECT_GE(o.pos(0), -200.0f);
    EXPECT_LT(o.pos(0), 200.0f);
    int waited = 0;
    while (o.state() == 1) {
        run(20);
        waited++;
    }
    // A delay of 5 gives six waiting frames; the sixth is the one that changes the state.
    EXPECT_EQ(waited, 6);
    run(20);
    run(20);
    // Two steps of 2 bring z from -155 to -151, still short of -150.
    EXPECT_EQ(o.state(), 2);
    run(20);
    EXPECT_EQ(o.state(), 0);  // -155 + 3 x 2 passes -150
    // A zero range and delay range come from data: the console's remainder (the dividend), no trap.
    w.set_x_end(-200);
    w.set_delay_range(0);
    // The two numbers the start will draw are fetched first and the seed is then rewound. The
    // start has to use the first for x and the second for the delay, so a change in the order of
    // the draws shows up here.
    recomp::store_u32(rdram, game::kRandomState, 12345);
    const auto first = recomp::call<std::uint32_t>(rdram, &ctx, func_80011528, 0u);
    const auto second = recomp::call<std::uint32_t>(rdram, &ctx, func_80011528, 0u);
    recomp::store_u32(rdram, game::kRandomState, 12345);
    run(20);
    EXPECT_EQ(o.pos(0), -200.0f + static_cast<float>(first));
    EXPECT_EQ(w.delay(), static_cast<std::int32_t>(second) + 5);
}

TEST_F(ScenePropsTest, FadingSceneryKeepsOutOfItsBandAndNeverWritesANegativeAlpha) {
    const auto o = place(21, 373, 0.0f, 0.0f, -200.0f);
    o.set_callback(game::address_of::func_80027B50);
    const game::FadingScenery w(rdram, o.address());
    w.set_x_low(-150);
    w.set_y_high(250);
    w.set_x_high(150);
    w.set_y_low(0);
    w.set_x_band_low(-200);  // every x lies in the band: it goes to an end
    w.set_x_band_high(200);
    w.set_y_band_high(1000);
    w.set_y_band_low(-1000);  // and every y: it becomes the high end
    w.set_start_z(-155);
    w.set_end_z(345);  // the fade starts at -155
    w.set_speed(-2);
    w.set_delay_range(1);
    // The z speed is the speed times the cosine of the heading: -2 x -1 = 2. The cosine goes
    // through a rounded pi, hence the tolerance in the check.
    o.set_rotation(1, 180.0f);  // heading 180: the z speed is +2
    run(21);
    EXPECT_TRUE(o.pos(0) == -150.0f || o.pos(0) == 150.0f) << o.pos(0);
    EXPECT_EQ(std::make_tuple(o.pos(1), o.colour(3), w.fade(), w.fade_step()), std::make_tuple(250.0f, std::uint8_t{127}, 127.0f, 1.0f));
    EXPECT_NEAR(o.velocity(2), 2.0f, 1e-5f);
    o.set_state(2);
    // A step of 100 reaches the edge in two frames: 127 - 100 = 27 is written, then 27 - 100 = -73
    // is not. Stored in a byte, -73 would show as 183, a sudden flash.
    w.set_fade_step(100.0f);
    run(21);
    EXPECT_EQ(o.colour(3), 27);
    run(21);
    EXPECT_EQ(o.colour(3), 27);  // the fade went below 0: the alpha keeps its value
}

TEST_F(ScenePropsTest, TheRampsSendLevelsWithinTheirBoundsOnly) {
    const std::uint32_t level = 0x80500000;
    recomp::store_f32(rdram, level, 6.9f);
    // 6.9 + 0.2 passes the bound of 7. The sum is stored, the second call leaves it alone, and
    // neither sends a volume: the list checked below holds only the third call's.
    recomp::call<void>(rdram, &ctx, func_80028320, 7, level, 0.2f, 2u);
    EXPECT_FLOAT_EQ(recomp::load_f32(rdram, level), 7.1f);
    recomp::call<void>(rdram, &ctx, func_80028320, 7, level, 0.2f, 2u);
    EXPECT_FLOAT_EQ(recomp::load_f32(rdram, level), 7.1f);
    recomp::store_f32(rdram, level, 2.0f);
    recomp::call<void>(rdram, &ctx, func_80028320, 7, level, 1.5f, 5u);
    // 2 + 1.5 = 3.5 counts as level 3. The volume is the level in the top bits with the lower
    // twelve all set.
    EXPECT_EQ(calls(), Calls{"channel volume 16383 5"});  // level 3: 0x3FFF

    recomp::store_f32(rdram, level, 9.0f);
    recomp::call<void>(rdram, &ctx, func_800283A4, level, 0.5f, 2u);
    // 9 is first cut to 7 and then lowered by 0.5. Without the cut the result would be 8.5.
    EXPECT_EQ(recomp::load_f32(rdram, level), 6.5f);
    EXPECT_EQ(calls(), Calls{"channel volume 28671 2"});  // level 6: 0x6FFF
    recomp::store_f32(rdram, level, 1.2f);
    // 1.2 - 0.5 = 0.7 is below level 1, so no volume is sent.
    recomp::call<void>(rdram, &ctx, func_800283A4, level, 0.5f, 2u);
    EXPECT_TRUE(calls().empty());

    recomp::store_f32(rdram, level, 359.75f);
    recomp::call<void>(rdram, &ctx, func_80028460, level, 0.5f);
    // 359.75 + 0.5 = 360.25 restarts at exactly 0; the quarter degree left over is dropped.
    EXPECT_EQ(recomp::load_f32(rdram, level), 0.0f);
}

}  // namespace
