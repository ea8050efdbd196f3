/*
 * Follows a part that draws two bolts around itself, as far out as the character is, and steps
 * them through an arc until it frees itself; the puffs spawned at each step are then run on their
 * own. Three set-up frames pass before the first bolts are drawn. The list from bolts() keeps
 * growing over a test, while calls() is emptied by reading it.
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

class FinalBossPartsBeamsTest : public test::FinalBossPartsTest {
protected:
    // Does not run the part, so the boss and the character can be arranged before its first frame.
    GameObject beams() const {
        const GameObject o = part(game::address_of::func_80062610);
        game::BossPartOrders(rdram, o.address()).set_scale(1.0f);
        return o;
    }
};

TEST_F(FinalBossPartsBeamsTest, TheBeamsSweepSevenStepsApartAroundThePartFor71Frames) {
    boss(100.0f);
    player().set_pos(0, 300.0f);
    const GameObject o = beams();
    const game::TwinBeams w(rdram, o.address());
    frames(3, kPart);
    ASSERT_EQ(o.state(), 2);
    EXPECT_FLOAT_EQ(w.angle(0), 30.0f);   // 100 + 290, wrapped
    EXPECT_FLOAT_EQ(w.angle(1), 350.0f);  // 100 + 250
    // The first step lasts 16 frames and the later ones 8. Of the 8 steps left, seven turn the
    // beams and the last ends the part: 16 + 7 x 8 = 72.
    EXPECT_EQ(w.step_frames(), 16);
    EXPECT_EQ(w.steps_left(), 8);
    EXPECT_EQ(w.unknown_0xBC(), 10);
    EXPECT_EQ(w.unknown_colour(2), 64);
    EXPECT_FLOAT_EQ(w.unknown_0xB8(), -49.0f);
    // The radius is the full distance to the character at (300, 0, 0), height included, not just
    // the distance over the ground.
    const float dx = o.pos(0) - 300.0f, dy = o.pos(1), dz = o.pos(2);
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(w.distance(), d, 1e-2);
    calls();

    run(kPart);
    ASSERT_EQ(bolts().size(), 2u);
    // A beam angle is measured from the x axis toward z, so cosine goes with x and sine with z.
    const float ax = o.pos(0) + static_cast<float>(d * std::cos(30.0 * kDegree));
    const float az = o.pos(2) + static_cast<float>(d * std::sin(30.0 * kDegree));
    EXPECT_NEAR(bolts()[0].from[0], ax, 1e-2);
    EXPECT_NEAR(bolts()[0].from[2], az, 1e-2);
    EXPECT_EQ(bolts()[0].from[1], -49.0f);
    EXPECT_EQ(bolts()[0].to[1], 400.0f);
    EXPECT_EQ(bolts()[0].to[0], bolts()[0].from[0]);
    EXPECT_EQ(bolts()[0].jitter, 20);
    EXPECT_EQ(bolts()[1].colours[1], 0xFFFF80FFu);
    EXPECT_NEAR(bolts()[1].from[0], o.pos(0) + d * std::cos(350.0 * kDegree), 1e-2);
    ASSERT_EQ(lights().size(), 2u);
    EXPECT_EQ(lights()[0].record, 1u);
    EXPECT_EQ(lights()[1].record, 2u);
    EXPECT_EQ(lights()[1].r, 230.0f);
    EXPECT_EQ(lights()[1].b, 64.0f);

    std::vector<std::string> made;
    std::vector<std::uint32_t> step_frames;
    // Raised so that the 0 checked after the sweep must have been written by the part.
    light_record(1).set_target_brightness(255.0f);
    // The run above was frame 1, so counting goes on from there; the cap of 200 ends the loop if
    // the part never goes.
    std::uint32_t frame = 1;
    while (o.in_use() != 0 && frame < 200) {
        run(kPart);
        frame++;
        const auto calls_now = calls();
        if (has(calls_now, "spawn"))
            step_frames.push_back(frame);
        made.insert(made.end(), calls_now.begin(), calls_now.end());
    }
    EXPECT_EQ(frame, 72u);
    EXPECT_EQ(step_frames, (std::vector<std::uint32_t>{16, 24, 32, 40, 48, 56, 64}));
    EXPECT_EQ(count(made, "spawn 5 393"), 14u);
    EXPECT_EQ(count(made, "sound 35 2"), 7u);
    EXPECT_EQ(count(made, "sound 35 3"), 7u);
    EXPECT_EQ(bolts().size(), 142u);  // nothing is drawn on the frame the part goes
    EXPECT_EQ(made.back(), "free 30");
    // Seven steps of 20 in opposite directions: 30 + 140 = 170 and 350 - 140 = 210.
    EXPECT_FLOAT_EQ(w.angle(0), 170.0f);
    EXPECT_FLOAT_EQ(w.angle(1), 210.0f);
    EXPECT_EQ(light_record(1).target_brightness(), 0.0f);
    const GameObject puff = object(100);
    EXPECT_EQ(puff.callback(), game::address_of::func_8006009C);
    EXPECT_EQ(puff.flags(), game::objects::kNeverCulled);
    EXPECT_FLOAT_EQ(puff.pos(1), -49.0f);
}

TEST_F(FinalBossPartsBeamsTest, ACharacterNotInUseLeavesBothBeamsOnThePart) {
    boss();
    player().set_pos(0, 300.0f);
    player().set_in_use(0);
    const GameObject o = beams();
    // Three set-up frames and one that draws. The radius is 0 here, so either angle gives the
    // part's own x and z.
    frames(4, kPart);
    ASSERT_EQ(bolts().size(), 2u);
    for (const auto& b : bolts()) {
        EXPECT_FLOAT_EQ(b.from[0], o.pos(0));
        EXPECT_FLOAT_EQ(b.from[2], o.pos(2));
    }
}

TEST_F(FinalBossPartsBeamsTest, APuffRisesThroughItsFramesAndGoesOnItsSixthFrame) {
    const GameObject p = part(game::address_of::func_8006009C);
    run(kPart);
    EXPECT_FLOAT_EQ(p.scale(0), 1.5f);
    EXPECT_FLOAT_EQ(p.pos(1), 0.0f);
    calls();
    // Set-up is already past: five frames draw and lift the puff by 20 in all, and the sixth frees
    // it.
    EXPECT_EQ(until_freed(kPart), 6u);
    EXPECT_EQ(calls(), (std::vector<std::string>{"frame 30 0 39", "frame 30 0 39", "frame 30 0 40", "frame 30 0 41",
                                                 "frame 30 0 42", "free 30"}));
    EXPECT_FLOAT_EQ(p.pos(1), 20.0f);  // no move on the last frame
}

}  // namespace
