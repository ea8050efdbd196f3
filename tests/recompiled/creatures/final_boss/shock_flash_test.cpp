/*
 * Steps three separate effects through their lives: a flash that fades in and then flattens, a gem
 * that blinks and grows until it is signalled, and a blade that rises while it is drawn. The first
 * frame goes to setup, so the tests run it before they measure, and later frame counts start after
 * it. To show that a value is left alone, they put in a marker beforehand or compare with the
 * frame before.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_parts_fixture.hpp"

namespace {

using game::GameObject;

using test::final_boss_parts::kDegree;

class FinalBossPartsFlashTest : public test::FinalBossPartsTest {
protected:
    GameObject gem(std::int32_t colour) const {
        const GameObject o = part(game::address_of::func_80064730);
        game::GemMarker(rdram, o.address()).set_colour_choice(colour);
        return o;
    }
    // Gathers the four channels into one value, so that a mismatch prints them together.
    std::vector<int> colour(const GameObject& o) const { return {o.colour(0), o.colour(1), o.colour(2), o.colour(3)}; }
};

TEST_F(FinalBossPartsFlashTest, TheFlashFadesInBrightensThenSquashesFlatAndGoes) {
    const GameObject o = part(game::address_of::func_8006325C);
    run(kPart);
    EXPECT_EQ(calls(), (std::vector<std::string>{"sound 31 2"}));
    frames(31, kPart);
    EXPECT_EQ(o.state(), 1);
    // 31 steps of 8 make 248; the next would reach 256 and is held at 255.
    EXPECT_EQ(o.colour(3), 248);
    run(kPart);
    EXPECT_EQ(o.state(), 2);
    EXPECT_EQ(colour(o), (std::vector<int>{0, 0, 0, 255}));  // the last step clamped
    frames(32, kPart);
    EXPECT_EQ(o.state(), 3);
    EXPECT_EQ(colour(o), (std::vector<int>{255, 96, 32, 255}));
    std::vector<std::string> scales;
    for (std::uint32_t k = 1; k <= 31; k++) {
        // Keeps just the frames on which x or z changes, so the expected list also proves that
        // both hold still on the others.
        const float x = o.scale(0), z = o.scale(2);
        run(kPart);
        if (o.scale(0) != x || o.scale(2) != z)
            scales.push_back(std::to_string(k) + ": " + test::number(o.scale(0)) + " " + test::number(o.scale(2)));
    }
    EXPECT_EQ(scales, (std::vector<std::string>{"26: 2 0.5", "29: 0.5 2"}));
    EXPECT_FLOAT_EQ(o.scale(1), 1.0f);
    EXPECT_EQ(o.in_use(), 1);
    calls();
    run(kPart);
    EXPECT_EQ(calls(), (std::vector<std::string>{"free 30"}));
}

TEST_F(FinalBossPartsFlashTest, AGemFlashesBetweenWhiteAndItsColourGrowingFiftyEightFrames) {
    struct Case {
        std::int32_t choice;
        std::vector<int> own;
    };
    for (const auto& c :
         {Case{0, {40, 255, 40, 255}}, Case{1, {255, 40, 40, 255}}, Case{2, {40, 40, 255, 255}}, Case{7, {1, 2, 3, 4}}}) {
        SCOPED_TRACE(c.choice);
        const GameObject o = gem(c.choice);
        const game::GemMarker w(rdram, o.address());
        run(kPart);
        EXPECT_FLOAT_EQ(o.scale(1), 1.0f);
        std::vector<std::uint32_t> grew;
        float up = o.scale(1);
        // 70 frames go well past the 58 of growth, to show that the scale then stops.
        for (std::uint32_t k = 1; k <= 70; k++) {
            // Overwrites the colour before every frame. Choice 7 has no colour of its own, so on
            // even frames the gem must leave these markers, 1 2 3 4, as they are.
            o.set_colour(0, 1);
            o.set_colour(1, 2);
            o.set_colour(2, 3);
            o.set_colour(3, 4);
            run(kPart);
            if (o.scale(1) != up)
                grew.push_back(k);
            up = o.scale(1);
            ASSERT_EQ(colour(o), (k % 2 == 1 ? std::vector<int>{255, 255, 255, 255} : c.own)) << k;
        }
        EXPECT_EQ(grew.size(), 58u);
        EXPECT_EQ(grew.back(), 58u);
        EXPECT_FLOAT_EQ(w.up(), 1.0f + 58 * 0.25f);
        EXPECT_FLOAT_EQ(o.scale(0), 1.0f + 58 * 0.125f);
        EXPECT_EQ(o.state(), 1);
    }
}

TEST_F(FinalBossPartsFlashTest, ASignalledGemGrowsFastForSixteenFramesAndOnlyTheGreenOneSounds) {
    for (const std::int32_t choice : {0, 1, 2}) {
        SCOPED_TRACE(choice);
        const GameObject o = gem(choice);
        const game::GemMarker w(rdram, o.address());
        run(kPart);
        w.set_signal(1);
        run(kPart);  // grows once still: the flash word is 255
        EXPECT_EQ(o.state(), 2);
        EXPECT_FLOAT_EQ(o.scale(0), 1.125f);
        EXPECT_EQ(w.flash(), 254);
        calls();
        // Fifteen frames take 254 down to 29 and add 0.5 each; the sixteenth reaches 14 and frees
        // the gem without growing it.
        EXPECT_EQ(until_freed(kPart), 16u);  // 254 less 15 a frame is first below 16 at 14
        EXPECT_FLOAT_EQ(o.scale(0), 1.125f + 15 * 0.5f);
        EXPECT_EQ(calls(),
                  choice == 0 ? (std::vector<std::string>{"sound 30 3", "free 30"}) : (std::vector<std::string>{"free 30"}));
    }
}

TEST_F(FinalBossPartsFlashTest, TheBladeIsARedDiamondLiftedThirtyTwoAFrameForSixteenFrames) {
    const GameObject o = part(game::address_of::func_800620E0, kPart, 10.0f, 0.0f, 20.0f);
    o.set_rotation(1, 3.0f);
    run(kPart);
    const game::RisingBlade w(rdram, o.address());
    // The sides lie 5 degrees either way of the yaw, and 3 - 5 wraps round to 358.
    EXPECT_FLOAT_EQ(w.side_angle(0), 358.0f);
    EXPECT_FLOAT_EQ(w.side_angle(1), 8.0f);
    EXPECT_FLOAT_EQ(o.pos(1), -64.0f);
    const double angles[3] = {3.0, 358.0, 8.0};
    for (std::uint32_t i = 0; i < 3; i++) {
        EXPECT_NEAR(w.point(2 * i), 10.0 + 100.0 * std::sin(angles[i] * kDegree), 1e-3) << i;
        EXPECT_NEAR(w.point(2 * i + 1), 20.0 + 100.0 * std::cos(angles[i] * kDegree), 1e-3) << i;
    }
    // The setup frame draws nothing. This one lifts the centre from -64 to -32 and draws the
    // diamond's top and bottom 64 above and below it, both at point 0, with the two side points
    // level with the centre.
    run(kPart);
    ASSERT_EQ(polygons().size(), 1u);
    const auto& q = polygons()[0].corners;
    EXPECT_EQ((std::vector<float>{q[1], q[4], q[7], q[10]}), (std::vector<float>{32.0f, -32.0f, -96.0f, -32.0f}));
    EXPECT_EQ(q[0], w.point(0));
    EXPECT_EQ(q[3], w.point(2));
    EXPECT_EQ(q[6], w.point(0));
    EXPECT_EQ(q[9], w.point(4));
    EXPECT_EQ(polygons()[0].colours, (std::vector<std::uint32_t>{0xFF0000FF, 0x400000FF, 0xFF0000FF, 0x400000FF}));
    calls();
    EXPECT_EQ(until_freed(kPart), 15u);
    EXPECT_EQ(polygons().size(), 16u);  // one on the frame it goes too
    // The sixteen drawn frames lift the blade by 512 in all, from -64 to 448.
    EXPECT_FLOAT_EQ(o.pos(1), -64.0f + 16 * 32.0f);
}

}  // namespace
