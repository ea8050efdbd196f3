/*
 * Covers the two orbiting flares and the sparks they throw. A flare holds a place on a circle of
 * radius 80 round the boss, found from its side and the boss's yaw, and spawns sparks on a
 * countdown until it frees itself. The spark's variant word, 0 from one flare and 1 from the
 * other, picks between two motions. The flare tests run the flare's slot alone, so the sparks they
 * inspect are still as they were spawned.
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

class FinalBossPartsFlareTest : public test::FinalBossPartsTest {
protected:
    GameObject flare(std::uint32_t callback, std::int32_t side = 0) const {
        const GameObject o = part(callback);
        const game::BossPartOrders w(rdram, o.address());
        w.set_scale(1.0f);
        w.set_side(side);
        return o;
    }
    GameObject spark(std::int32_t variant) const {
        const GameObject o = part(game::address_of::func_80060944);
        game::FlareSpark(rdram, o.address()).set_variant(variant);
        return o;
    }
};

TEST_F(FinalBossPartsFlareTest, FlareAThrowsThirtySlowSparksOnItsSideThenGoes) {
    boss(10.0f);
    const GameObject o = flare(game::address_of::func_80060624, 1);
    const game::OrbitingFlare w(rdram, o.address());
    frames(2, kPart);
    EXPECT_EQ(o.state(), 1);
    // 410 degrees is the same as 50, so the flare stands about 61.3 along x.
    EXPECT_NEAR(o.pos(0), std::sin(410.0 * kDegree) * 80.0, 1e-3);  // 80 x 1 + 320 + 10
    calls();
    run(kPart);
    EXPECT_EQ(calls(), (std::vector<std::string>{"sound 27 2"}));
    EXPECT_EQ(o.state(), 2);
    EXPECT_EQ(w.countdown(), 60);
    // The flare keeps to its circle while the boss moves.
    object(kBoss).set_pos(2, 600.0f);
    // Colours for the first frame's light: 0xFFFF + 200 = 65735, of which AND 31 leaves 7. 0xFFE0
    // has its low five bits clear, so the 200 alone gives 8, and 123 + 200 = 323 leaves 3.
    queue_random({0xFFFF, 0xFFE0, 123});
    std::vector<std::string> made;
    std::uint32_t n = 0;
    // Bounded, so a flare that does not go fails the frame count below instead of looping for
    // ever.
    while (o.in_use() != 0 && n < 100) {
        run(kPart);
        n++;
        for (const auto& c : calls())
            made.push_back(c);
    }
    EXPECT_EQ(n, 60u);
    EXPECT_NEAR(o.pos(2), 600.0 + std::cos(410.0 * kDegree) * 80.0, 1e-3);
    EXPECT_EQ(count(made, "spawn 5 410 ("), 30u);  // countdown 59, 57, ..., 1
    // The boss was moved in z alone, so the x of the spawn point stays the same for all thirty.
    EXPECT_EQ(count(made, "spawn 5 410 (" + test::number(o.pos(0))), 30u);
    EXPECT_EQ(made.back(), "free 30");
    ASSERT_EQ(lights().size(), 60u);
    EXPECT_EQ(lights()[0].record, 2u);
    EXPECT_EQ(lights()[0].r, 7.0f);  // (r + 200) AND 31
    EXPECT_EQ(lights()[0].g, 8.0f);
    EXPECT_EQ(lights()[0].b, 3.0f);
    const GameObject s = object(100);
    EXPECT_EQ(s.flags() & 0x41000u, 0x41000u);
    EXPECT_EQ(s.callback(), game::address_of::func_80060944);
    EXPECT_EQ(game::FlareSpark(rdram, s.address()).variant(), 0);
    EXPECT_EQ(count(made, "frame 100 0 77"), 1u);
}

TEST_F(FinalBossPartsFlareTest, FlareBThrowsFifteenSparksInAColourThatDrifts) {
    boss();
    const GameObject o = flare(game::address_of::func_80060C5C);
    const game::OrbitingFlare w(rdram, o.address());
    frames(2, kPart);
    calls();
    // The first segment: the colour (100, 200, 0) with steps an eighth of the way to (180, 40, 255).
    queue_random({100, 200, 256, 180, 40, 255});
    run(kPart);
    EXPECT_EQ(calls(), (std::vector<std::string>{"sound 169 2"}));
    EXPECT_EQ(o.state(), 2);
    EXPECT_EQ(w.countdown(), 4);
    EXPECT_EQ(w.segment_frames(), 4);
    EXPECT_FLOAT_EQ(w.colour_step(0), 10.0f);
    EXPECT_FLOAT_EQ(w.colour_step(1), -20.0f);
    EXPECT_FLOAT_EQ(w.colour_step(2), 31.875f);
    std::vector<std::string> made;
    std::vector<std::vector<int>> colours;
    std::uint32_t n = 0;
    while (o.in_use() != 0 && n < 100) {
        // Ties a spark's slot to the frame that made it; n has gone up by the time the spark is
        // looked up, hence the 100 + n - 1 below.
        fakes.next_slot = 100 + n;
        run(kPart);
        n++;
        const auto frame = calls();
        made.insert(made.end(), frame.begin(), frame.end());
        if (has(frame, "spawn")) {
            const GameObject s = object(100 + n - 1);
            colours.push_back({s.colour(0), s.colour(1), s.colour(2)});
            EXPECT_EQ(s.callback(), game::address_of::func_80060944);
            EXPECT_EQ(game::FlareSpark(rdram, s.address()).variant(), 1);
            EXPECT_EQ(s.flags(), game::objects::kNeverCulled);
        }
    }
    // Four segments of four frames; the last frame frees the flare without a spark, which leaves
    // fifteen.
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(count(made, "spawn 5 410"), 4u);  // each segment's frame with three frames left
    EXPECT_EQ(count(made, "spawn 6 410"), 11u);
    ASSERT_EQ(colours.size(), 15u);
    // Three steps of the first segment, then the next segment's steps (to black, random 0) a
    // quarter of the way from (130, 140, 95.625) each.
    EXPECT_EQ(colours[0], (std::vector<int>{100, 200, 0}));
    EXPECT_EQ(colours[2], (std::vector<int>{120, 160, 63}));
    EXPECT_EQ(colours[3], (std::vector<int>{130, 140, 95}));
    // The spark's channels drop the fraction: 130 less a quarter is 97.5, kept as 97, and 95.625
    // less a quarter is about 71.7, kept as 71.
    EXPECT_EQ(colours[4], (std::vector<int>{97, 105, 71}));
    EXPECT_EQ(made.back(), "free 30");
}

TEST_F(FinalBossPartsFlareTest, ASlowSparkWithoutAModelGoesAtOnce) {
    const GameObject s = spark(0);
    s.set_model(0xFFFF);
    run(kPart);
    EXPECT_EQ(calls(), (std::vector<std::string>{"free 30"}));
    EXPECT_EQ(s.colour(3), 0);
}

TEST_F(FinalBossPartsFlareTest, ASlowSparkDriftsOffFadesAndGoesOnItsTwentySeventhFrame) {
    const GameObject s = spark(0);
    s.set_model(5);
    s.set_rotation(1, 90.0f);
    queue_random({20, 10, 40});
    run(kPart);
    EXPECT_FLOAT_EQ(s.rotation(1), 95.0f);                              // (20 mod 30) - 15
    EXPECT_NEAR(s.velocity(0), 15.0 * std::sin(95.0 * kDegree), 1e-4);  // 10 + 10 x 0.5
    EXPECT_FLOAT_EQ(s.velocity(1), -15.0f);                             // (40 - 100) x 0.25
    EXPECT_EQ(s.colour(3), 254);
    // The contact shape and size go into the pool record numbered by the spark's model, 5 here.
    EXPECT_EQ(pool_record(5).contact_shape(), 2);
    EXPECT_FLOAT_EQ(pool_record(5).contact_size(0), 30.0f);
    calls();
    EXPECT_EQ(until_freed(kPart), 27u);
    // 254 less 26 steps of 5 is 124; the 27th frame frees the spark without another step.
    EXPECT_EQ(s.colour(3), 124);
    EXPECT_FLOAT_EQ(s.pos(1), -15.0f * 27);  // it moves on the frame it goes too
}

TEST_F(FinalBossPartsFlareTest, AFastSparkGrowsElevenFramesThenFadesByOne) {
    const GameObject s = spark(1);
    run(kPart);
    EXPECT_EQ(s.colour(3), 251);
    EXPECT_NEAR(s.velocity(2), 32.0f, 1e-4);
    const game::FlareSpark w(rdram, s.address());
    float scale = 1.0f;
    // Growth slackens by 0.125 a frame: 11 x 0.125 on the first frame, with 15 left, down to 1 x
    // 0.125 on the eleventh, with 5 left. Alpha waits at 251 until the sixteenth.
    for (std::int32_t frame = 1; frame <= 16; frame++) {
        run(kPart);
        const std::int32_t left = 16 - frame;
        if (left > 4)
            scale += (left - 4) * 0.125f;
        ASSERT_FLOAT_EQ(w.spark_scale(), scale) << frame;
        ASSERT_EQ(s.colour(3), frame < 16 ? 251 : 250) << frame;
    }
    EXPECT_FLOAT_EQ(s.scale(0), 1.0f + 0.125f * 66);  // 11 + 10 + ... + 1 steps
    EXPECT_EQ(until_freed(kPart), 250u);              // from 250 down to 1, freed below 2
}

TEST_F(FinalBossPartsFlareTest, ASparkOfAnotherVariantDoesNothing) {
    const GameObject s = spark(2);
    // 9 is a marker that any fading or setup would overwrite.
    s.set_colour(3, 9);
    frames(3, kPart);
    EXPECT_EQ(s.state(), 0);
    EXPECT_EQ(s.colour(3), 9);
    EXPECT_TRUE(calls().empty());
}

}  // namespace
