/*
 * Drives the breath emitter and its flames frame by frame, against fake spawns, queued random
 * numbers and a log of the calls made. Reading the log with calls() also empties it, so a bare
 * calls() throws away setup entries before the part a test measures. Random values have to be
 * queued before the frame that draws them: the flame takes one for its yaw on its first frame and
 * another at its bounce.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_parts_fixture.hpp"

namespace {

using game::GameObject;

using test::final_boss_parts::kDegree;

class FinalBossPartsBreathTest : public test::FinalBossPartsTest {
protected:
    // Writes the slot in which the flame looks for the boss. The hit points found there set its
    // speed and growth, so a test can also pass a number that names no boss.
    GameObject flame(std::int32_t boss_slot = kBoss) const {
        const GameObject o = part(game::address_of::func_80060180);
        game::BreathFlame(rdram, o.address()).set_boss(boss_slot);
        return o;
    }
};

TEST_F(FinalBossPartsBreathTest, TheEmitterBreathes119FlamesBeforeTheBossHeadAndGoes) {
    boss(90.0f);
    const GameObject o = part(game::address_of::func_80062D58);
    const game::BossPartOrders orders(rdram, o.address());
    const game::BreathEmitter w(rdram, o.address());
    orders.set_scale(1.0f);
    frames(3, kPart);
    ASSERT_EQ(o.state(), 2);
    EXPECT_EQ(w.countdown(), 120);
    EXPECT_NEAR(o.pos(0), 60.0f, 1e-4);  // radius 60 the boss's way, 110 up
    EXPECT_FLOAT_EQ(o.pos(1), 110.0f);
    calls();
    // The first spawn fails, at countdown 119. The request still enters the log, so the counts
    // below cover 119 requests, 29 + 90, though one flame fewer is made.
    fakes.spawn_slots = {-1};
    run(kPart);
    EXPECT_FLOAT_EQ(orders.scale(), 0.25f);  // a failed spawn leaves the word
    std::vector<std::string> made = calls();
    // The 1 is the frame already run above: 119 breathing frames, then the one that brings the
    // countdown to 0 and frees the emitter.
    const std::uint32_t n = 1 + until_freed(kPart);
    auto rest = calls();
    made.insert(made.end(), rest.begin(), rest.end());
    EXPECT_EQ(n, 120u);
    EXPECT_EQ(count(made, "spawn 5 394"), 29u);  // countdown 116, 112, ..., 4
    EXPECT_EQ(count(made, "spawn 6 394"), 90u);  // the first of them failed
    EXPECT_EQ(count(made, "spawn 6 394 (60,110,500) rot (0,90,0)"), 90u);
    EXPECT_EQ(count(made, "sound 33 2"), 6u);  // 112, 96, 80, 64, 48, 32
    EXPECT_EQ(made.back(), "free 30");
    EXPECT_FLOAT_EQ(orders.scale(), 1.25f);
    const GameObject f = object(100);
    EXPECT_EQ(f.callback(), game::address_of::func_80060180);
    EXPECT_EQ(f.flags(), game::objects::kNeverCulled);
    EXPECT_EQ(game::BreathFlame(rdram, f.address()).boss(), static_cast<std::int32_t>(kBoss));
    EXPECT_FLOAT_EQ(f.scale(0), 1.25f);
}

TEST_F(FinalBossPartsBreathTest, AFlameFliesAndGrowsFasterWhenTheBossIsNearlyBeaten) {
    struct Case {
        std::int32_t hit_points;
        float speed, growth;
    };
    // 11 and 10 stand on either side of the limit: the faster flame starts at exactly 10 hit
    // points.
    for (const auto& c : {Case{300, 8.0f, 0.125f}, Case{11, 8.0f, 0.125f}, Case{10, 16.0f, 0.25f}}) {
        SCOPED_TRACE(c.hit_points);
        boss().set_hit_points(c.hit_points);
        const GameObject o = flame();
        o.set_rotation(1, 10.0f);
        queue_random({40});
        run(kPart);
        EXPECT_FLOAT_EQ(o.rotation(1), 14.5f);  // (40 AND 63) - 31, times 0.5
        EXPECT_NEAR(o.velocity(0), c.speed * std::sin(14.5 * kDegree), 1e-4);
        EXPECT_FLOAT_EQ(o.velocity(1), -4.0f);
        EXPECT_EQ(o.colour(3), 255);
        EXPECT_FLOAT_EQ(o.scale(0), 1.0f);
        EXPECT_EQ(calls(), (std::vector<std::string>{"frame 30 0 43"}));
        run(kPart);
        EXPECT_FLOAT_EQ(o.scale(0), 1.0f + c.growth);
    }
}

TEST_F(FinalBossPartsBreathTest, AFlameFlickersFadesBouncesAndGoesOnItsSixtiethFrame) {
    boss();
    const GameObject o = flame();
    run(kPart);
    calls();
    queue_random({20});  // the bounce's
    std::vector<std::string> shown;
    float lowest = 0.0f;
    for (std::uint32_t k = 1; k <= 59; k++) {
        run(kPart);
        for (const auto& c : calls())
            shown.push_back(std::to_string(k) + ": " + c);
        lowest = std::min(lowest, o.pos(1));
        // The first frame set alpha to 255, so after 59 more it is 255 - 177 = 78.
        ASSERT_EQ(o.colour(3), 255 - 3 * k) << k;
    }
    // Frames 43, 44, 45 three frames each.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "3: frame 30 0 44");
    EXPECT_EQ(shown[1], "6: frame 30 0 45");
    EXPECT_EQ(shown[2], "9: frame 30 0 43");
    // One entry for every third frame up to the 57th, and nothing else logged: 57 / 3 = 19.
    EXPECT_EQ(shown.size(), 19u);
    // At -44 (its eleventh frame) it bounces: (20 AND 31) x 0.5 up.
    EXPECT_FLOAT_EQ(lowest, -44.0f);
    EXPECT_GT(o.pos(1), -44.0f);
    run(kPart);  // alpha 78 is below 81
    EXPECT_EQ(calls(), (std::vector<std::string>{"free 30"}));
    EXPECT_EQ(o.colour(3), 78);
}

TEST_F(FinalBossPartsBreathTest, AFlameWhoseBossWordNamesNoSlotBurnsAsForAHealthyBoss) {
    // The flame must fall back to speed 8 and growth 0.125 when the slot number leads to no boss.
    const GameObject o = flame(0x1234);
    queue_random({31});  // straight along the yaw
    run(kPart);
    EXPECT_NEAR(o.velocity(2), 8.0f, 1e-4);
    run(kPart);
    EXPECT_FLOAT_EQ(o.scale(0), 1.125f);
}

}  // namespace
