/*
 * Checks the caster that puts a ring on the ground under the character, the ring itself and the
 * sparks it throws. The ring passes through four states, in which it starts, grows, waits and
 * fades, and the tests step it frame by frame while gathering spawns, lights and triangles.
 * calls() empties the log as it is read, whereas polygons() and lights() keep adding up until
 * cleared, so the tests clear them before a count.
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

// Stands in for func_80059F18 and logs its first argument as a signed 16-bit number, so a test can
// see for which slot it was called and where among the other calls.
void half_clear(std::uint8_t*, RegisterContext* c) {
    test::note("half clear " + std::to_string(static_cast<std::int16_t>(recomp::arg_u32(c, reg::a0))));
}

class FinalBossPartsRingTest : public test::FinalBossPartsTest {
protected:
    test::GameOverrides alpha{{"func_80059F18", half_clear}};

    // Gives the ring what it needs before its first frame: the ground height -49, size 1, and
    // alpha 0, from which the growth counts up.
    GameObject ring() const {
        const GameObject o = part(game::address_of::func_80063404, kPart, 0.0f, -49.0f, 0.0f);
        game::GroundRing(rdram, o.address()).set_ring_size(1.0f);
        o.set_colour(3, 0);
        return o;
    }
};

TEST_F(FinalBossPartsRingTest, TheCasterMarksTheGroundUnderTheCharacterAndWaits120Frames) {
    for (const bool ring_fails : {false, true}) {
        SCOPED_TRACE(ring_fails ? "the ring's spawn fails" : "the ring appears");
        boss();
        player().set_pos(0, 40.0f);
        player().set_pos(2, -60.0f);
        const GameObject o = part(game::address_of::func_80063068);
        const game::RingCaster w(rdram, o.address());
        game::BossPartOrders(rdram, o.address()).set_scale(1.0f);
        // -5 is a marker: it must survive a failed spawn and give way to 100 when the ring
        // appears.
        w.set_ring(-5);
        frames(2, kPart);
        calls();
        fakes.spawn_slots = {ring_fails ? -1 : 100};
        run(kPart);
        EXPECT_EQ(o.state(), 2);
        EXPECT_EQ(w.wait(), 120);
        EXPECT_FLOAT_EQ(w.ground(0), 40.0f);
        EXPECT_FLOAT_EQ(w.ground(1), -49.0f);
        EXPECT_FLOAT_EQ(w.ground(2), -60.0f);
        if (ring_fails) {
            EXPECT_EQ(calls(), (std::vector<std::string>{"spawn-bare 6 411 (40,-49,-60)"}));
            EXPECT_EQ(w.ring(), -5);
        } else {
            EXPECT_EQ(calls(), (std::vector<std::string>{"spawn-bare 6 411 (40,-49,-60)", "sound 30 2"}));
            EXPECT_EQ(w.ring(), 100);
            const GameObject r = object(100);
            EXPECT_EQ(r.callback(), game::address_of::func_80063404);
            EXPECT_FLOAT_EQ(game::GroundRing(rdram, r.address()).ring_size(), 1.0f);
            EXPECT_FLOAT_EQ(r.scale(0), 1.0f);
            // Empties the slot so that this round's ring is not left over in the next.
            r.set_callback(0);
        }
        EXPECT_EQ(until_freed(kPart), 120u);
    }
}

TEST_F(FinalBossPartsRingTest, TheRingGrowsWithItsBladesThenThrowsSparksAndFadesOut) {
    const GameObject o = ring();
    const game::GroundRing w(rdram, o.address());
    struct Phase {
        std::int32_t state;
        std::uint32_t frames, kind6, kind5, triangles;
    };
    // State 0 throws one spark; the growth four and one more on the frame it ends (then in state 2);
    // the wait ten; the fade one a frame for 63 frames.
    const Phase phases[] = {{0, 1, 1, 0, 0}, {1, 40, 4, 1, 120}, {2, 80, 0, 10, 0}, {3, 63, 0, 63, 0}};
    std::vector<std::int32_t> spark_alpha;
    // Every row must begin in the state where the one before ended, so a transition one frame
    // early or late fails the next row's state check. Triangles come to three for each of the 40
    // growing frames.
    for (const auto& p : phases) {
        SCOPED_TRACE(p.state);
        ASSERT_EQ(o.state(), p.state);
        polygons().clear();
        std::vector<std::string> made;
        for (std::uint32_t i = 0; i < p.frames; i++) {
            run(kPart);
            const auto now = calls();
            // Samples the alpha word on spawning frames only, which gives 1 + 5 + 10 + 63 = 79
            // entries.
            if (has(now, "spawn"))
                spark_alpha.push_back(w.spark_alpha());
            made.insert(made.end(), now.begin(), now.end());
        }
        EXPECT_EQ(count(made, "spawn 6 410"), p.kind6);
        EXPECT_EQ(count(made, "spawn 5 410"), p.kind5);
        EXPECT_EQ(count(made, "light 1"), p.kind6 + p.kind5);
        EXPECT_EQ(polygons().size(), p.triangles);
    }
    EXPECT_EQ(o.colour(3), 3);
    EXPECT_EQ(o.in_use(), 1);
    run(kPart);
    EXPECT_EQ(calls(), (std::vector<std::string>{"free 30"}));
    // The sparks' alpha word: 0 at the start, 6 a frame while growing, 255 and then 4 less a frame.
    ASSERT_EQ(spark_alpha.size(), 79u);
    EXPECT_EQ(spark_alpha[0], 0);
    // 48 is 8 growing frames of 6. Index 5 is the spark on the frame that ends the growth, 6 to 15
    // belong to the wait, and 16 is the first fading frame; after 63 of those, 255 - 252 = 3 is
    // left.
    EXPECT_EQ(spark_alpha[1], 48);
    EXPECT_EQ(spark_alpha[5], 255);
    EXPECT_EQ(spark_alpha[16], 251);
    EXPECT_EQ(spark_alpha.back(), 3);
    EXPECT_EQ(o.colour(0), 64);
    EXPECT_EQ(o.colour(1), 255);
}

TEST_F(FinalBossPartsRingTest, TheBladesAreThreeTurningTrianglesOnTheGround) {
    const GameObject o = ring();
    // The first frame draws no blades; the second is the first growing one and brings the yaw to
    // 10 and the size to 1.125.
    run(kPart);
    polygons().clear();
    run(kPart);
    EXPECT_FLOAT_EQ(o.rotation(1), 10.0f);
    ASSERT_EQ(polygons().size(), 3u);
    const float size = 1.125f;
    for (std::uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const auto& t = polygons()[i].corners;
        // A blade spans 30 degrees at radius 112.5: 10 to 40, 130 to 160 and 250 to 280. Its third
        // corner stands over the middle of the base, at 1.125 x 30 - 49 = -15.25.
        const double a = (10.0 + 120.0 * i) * kDegree, b = a + 30.0 * kDegree;
        const double sa = std::sin(a) * size * 100.0, ca = std::cos(a) * size * 100.0;
        const double sb = std::sin(b) * size * 100.0, cb = std::cos(b) * size * 100.0;
        EXPECT_NEAR(t[0], sa, 1e-3);
        EXPECT_FLOAT_EQ(t[1], -49.0f);
        EXPECT_NEAR(t[2], ca, 1e-3);
        EXPECT_NEAR(t[3], sb, 1e-3);
        EXPECT_NEAR(t[5], cb, 1e-3);
        EXPECT_NEAR(t[6], 0.5 * (sa + sb), 1e-3);
        EXPECT_FLOAT_EQ(t[7], size * 30.0f - 49.0f);
        EXPECT_NEAR(t[8], 0.5 * (ca + cb), 1e-3);
        EXPECT_EQ(polygons()[i].colours, (std::vector<std::uint32_t>{0x30FF30FF, 0x30FF30FF, 0xFFFFFFFF}));
    }
}

TEST_F(FinalBossPartsRingTest, ASparkLightsTheGroundWhereItAppearsAndTakesItsSideInItsScale) {
    struct Case {
        std::uint32_t theta;
        float dx, scale;
    };
    for (const auto& c : {Case{90, 50.0f, 25.0f}, Case{270, -50.0f, -25.0f}, Case{0, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.theta);
        const GameObject o = ring();
        o.set_pos(0, 100.0f);
        o.set_scale(0, 2.0f);
        fakes.spawn_slots = {101};
        // Used up in this order: angle, distance, the light's three channels, the frame choice,
        // the spark's red, green and blue. At 270 degrees the offset is -1 x 50 and the scale -25,
        // so the sign tells the side. The red of 1 comes out as 33.
        queue_random({c.theta, 50, 0xFFFF, 0, 7, 5, 1, 2, 3});
        lights().clear();
        run(kPart);
        ASSERT_EQ(lights().size(), 1u);
        EXPECT_NEAR(lights()[0].x, 100.0f + c.dx, 1e-3);
        EXPECT_EQ(lights()[0].y, -49.0f);
        EXPECT_EQ(lights()[0].r, 31.0f);  // (65535 + 32) AND 63
        EXPECT_EQ(lights()[0].g, 0.0f);   // (0 + 192) AND 63
        EXPECT_EQ(lights()[0].b, 7.0f);
        const auto made = calls();
        EXPECT_EQ(made.size(), 5u);
        EXPECT_EQ(made[2], "frame 101 0 78");  // 76 + (5 mod 3)
        EXPECT_EQ(made[3], "sound 27 3");
        EXPECT_EQ(made[4], "half clear 101");
        const GameObject s = object(101);
        EXPECT_EQ(s.callback(), game::address_of::func_80059D3C);
        EXPECT_NEAR(s.scale(0), c.scale, 1e-3);
        EXPECT_EQ((std::vector<int>{s.colour(0), s.colour(1), s.colour(2), s.colour(3)}), (std::vector<int>{33, 2, 3, 255}));
    }
}

}  // namespace
