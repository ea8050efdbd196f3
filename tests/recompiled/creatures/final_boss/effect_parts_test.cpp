/*
 * Runs single effect parts of the final boss frame by frame and checks how they move, fade, grow
 * and end. Each test places one part, runs its set-up frame, then steps it, mostly with
 * until_freed(), whose count includes the frame that frees the part. Values a part reads from its
 * own words or from the boss's slot must be in place before the frame that uses them. Several
 * checks turn on whether a part still moves, fades or shrinks on its last frame, because that
 * differs from part to part.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_parts_fixture.hpp"

namespace {

using game::GameObject;

using FinalBossPartsEffectTest = test::FinalBossPartsTest;

TEST_F(FinalBossPartsEffectTest, TheEndingDropFallsThenFadesAndSlowsInItsLastTenFrames) {
    struct Case {
        std::int32_t countdown;
        std::uint32_t frames;
        std::uint8_t alpha;
        float y;
    };
    // A drop the boss leaves at 0 goes on its first falling frame; one of 20 falls nine frames at
    // 8, then fades by 8 and halves its speed for eleven.
    for (const auto& c : {Case{0, 1, 119, -12.0f}, Case{20, 20, 39, -87.99609375f}}) {
        SCOPED_TRACE(c.countdown);
        const GameObject o = part(game::address_of::func_80060440);
        o.set_colour(3, 127);
        game::EndingDrop(rdram, o.address()).set_countdown(c.countdown);
        run(kPart);
        EXPECT_FLOAT_EQ(o.pos(1), -8.0f);
        EXPECT_EQ(until_freed(kPart), c.frames);
        EXPECT_EQ(o.colour(3), c.alpha);
        EXPECT_FLOAT_EQ(o.pos(1), c.y);  // it moves on the frame it goes too
    }
}

TEST_F(FinalBossPartsEffectTest, TheEndingRiseClimbsThroughItsFramesAndGoesOnItsThirtiethFrame) {
    const GameObject o = part(game::address_of::func_8006051C);
    game::EndingRise(rdram, o.address()).set_life(5);  // the boss's value is overwritten
    run(kPart);
    EXPECT_FLOAT_EQ(o.pos(1), 16.0f);
    calls();
    EXPECT_EQ(until_freed(kPart), 30u);
    const auto made = calls();
    // 29 animation calls and the free: the last frame shows no new picture.
    ASSERT_EQ(made.size(), 30u);
    const char* first[] = {"39", "39", "40", "40", "40", "41", "41", "41", "39", "39", "39", "40"};
    for (std::uint32_t k = 0; k < 12; k++) {
        EXPECT_EQ(made[k], std::string("frame 30 0 ") + first[k]) << k;
    }
    EXPECT_EQ(made.back(), "free 30");
    // The set-up frame's 16 and 29 further moves make 480.
    EXPECT_FLOAT_EQ(o.pos(1), 16.0f * 30);  // not moved on its last frame
}

TEST_F(FinalBossPartsEffectTest, TheFollowerSits60AboveWhateverHoldsItsSlotFor119Frames) {
    const GameObject b = boss(0.0f, 1.0f, 2.0f, 3.0f);
    const GameObject o = part(game::address_of::func_80062FBC);
    run(kPart);
    EXPECT_EQ(game::BossFollower(rdram, o.address()).life(), 119);
    run(kPart);
    EXPECT_FLOAT_EQ(o.pos(0), 1.0f);
    EXPECT_FLOAT_EQ(o.pos(1), 62.0f);
    EXPECT_FLOAT_EQ(o.pos(2), 3.0f);
    b.set_pos(1, 40.0f);
    // The follower goes on reading the slot after the boss has left it: 40 + 60 = 100.
    b.set_in_use(0);
    run(kPart);
    EXPECT_FLOAT_EQ(o.pos(1), 100.0f);
    // The life was 119 after the set-up and two frames have run since.
    EXPECT_EQ(until_freed(kPart), 117u);
}

TEST_F(FinalBossPartsEffectTest, TheTurningRingGrowsInTheLast31FramesOfItsSetUpThenTurnsOn) {
    const GameObject o = part(game::address_of::func_80064384);
    o.set_rotation(1, 359.0f);
    run(kPart);
    EXPECT_EQ(calls(), (std::vector<std::string>{"sound 200 2"}));
    EXPECT_FLOAT_EQ(o.scale(0), 0.5f);
    run(kPart);
    EXPECT_FLOAT_EQ(o.rotation(1), 2.0f);
    std::vector<std::uint32_t> grew;
    float scale = o.scale(0);
    std::vector<std::string> made;
    for (std::uint32_t k = 2; k <= 60; k++) {
        run(kPart);
        // The scale moves in quarters, which floats hold exactly, so comparing with != finds
        // precisely the frames that grew it.
        if (o.scale(0) != scale)
            grew.push_back(k);
        scale = o.scale(0);
        for (const auto& c : calls())
            made.push_back(std::to_string(k) + ": " + c);
    }
    EXPECT_EQ(grew.size(), 31u);  // countdown 30 down to 1, and 0 on entering the last state
    EXPECT_EQ(grew.front(), 30u);
    EXPECT_EQ(grew.back(), 60u);
    EXPECT_EQ(made, (std::vector<std::string>{"30: sound 209 2"}));
    EXPECT_EQ(o.state(), 2);
    EXPECT_FLOAT_EQ(o.scale(0), 0.5f + 31 * 0.25f);
    frames(100, kPart);
    EXPECT_EQ(o.state(), 2);
    // 359 + 160 x 3 is 839, less two full turns.
    EXPECT_FLOAT_EQ(o.rotation(1), 119.0f);  // 359 + 160 turns of 3, wrapped
    EXPECT_FLOAT_EQ(o.scale(0), 0.5f + 31 * 0.25f);
}

TEST_F(FinalBossPartsEffectTest, FallingDebrisShrinksAsItFallsAndGoesWhenSmallEnough) {
    const GameObject o = part(game::address_of::func_80064608);
    o.set_velocity(1, 9.0f);
    run(kPart);
    EXPECT_FLOAT_EQ(o.velocity(1), 0.0f);
    // The first counted frame still shows 1.0, so five frames are shown and the sixth frees it.
    EXPECT_EQ(until_freed(kPart), 6u);  // 1.0, 0.875, ... 0.5, then 0.375 is below 0.5
    EXPECT_FLOAT_EQ(o.scale(0), 0.5f);
    // The speed grows by 1 a frame, and 1 + 2 + 3 + 4 + 5 is 15.
    EXPECT_FLOAT_EQ(o.pos(1), -15.0f);  // a quarter of gravity 4 a frame, not on the last
}

}  // namespace
