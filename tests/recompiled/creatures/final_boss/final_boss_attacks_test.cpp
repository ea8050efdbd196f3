/*
 * Runs the final boss's side attack (states 150 and 151) and front attack (200 and 201), and
 * checks the part each one releases. The even state starts the animation and the countdown; the
 * odd one counts down, releases the part chosen by the attack variant, and returns the boss to
 * state 50. A release is a chain: spawn the object, install its callback, write its orders, scale,
 * colour and place, then switch on a light. The tests set the boss's words after fresh() and
 * before the first tick, and read the results from simulated memory and the call log. Others cover
 * failed spawns, out-of-range variants and sides, turning toward the character, and damping.
 */
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_fixture.hpp"

namespace {
namespace final_boss_attacks_test {

using game::FinalBoss;
using game::GameObject;

constexpr float kPi = 3.14159265358979323846f;

class FinalBossAttacks : public test::FinalBossTest {
protected:
    // Where a part placed on the circle around the boss (at 0, -49, 300) lands.
    static void expect_around(const GameObject& part, float angle, float radius, float height) {
        // Angles are in degrees, with 0 along +z and 90 along +x. For radius 80 and height 90, an
        // angle of 330 lands at about (-40, 41, 369.3).
        EXPECT_NEAR(part.pos(0), std::sin(angle * kPi / 180.0f) * radius, 1e-3f);
        EXPECT_NEAR(part.pos(1), -49.0f + height, 1e-3f);
        EXPECT_NEAR(part.pos(2), 300.0f + std::cos(angle * kPi / 180.0f) * radius, 1e-3f);
    }
};

struct Colour {
    std::uint8_t r, g, b;
};

// colour is empty for parts that start invisible; for those only the alpha of 0 is checked.
struct SidePart {
    std::int32_t variant;
    const char* callback;
    const char* light;
    std::optional<Colour> colour;
};

TEST_F(FinalBossAttacks, TheSideAttackReleasesItsPartAtTheHandOfItsSide) {
    const SidePart parts[] = {{0, "0x8005F53C", "(170,140,127)", Colour{255, 127, 32}},
                              {1, "0x80060624", "(255,255,255)", std::nullopt},
                              {2, "0x80060C5C", "(255,255,255)", std::nullopt}};
    struct Side {
        std::int32_t side;
        const char* animation;
        std::uint32_t frames, release;  // the attack's length and the frame of 151 that releases the part
    };
    // Both sides release when the countdown reaches 80: 90 - 10 and 83 - 3. Only the lead-in
    // differs.
    for (const Side& s : {Side{0, "animation 20 5", 90, 10}, Side{1, "animation 20 4", 83, 3}}) {
        for (const SidePart& p : parts) {
            SCOPED_TRACE(std::to_string(s.side) + " " + std::to_string(p.variant));
            const GameObject o = fresh(150);
            o.set_rotation(1, 10.0f);
            words().set_side(s.side);
            words().set_attack_variant(p.variant);
            // A marker that the release must replace with 0.
            light(s.side + 1).set_target_brightness(99.0f);
            // This tick runs state 150, which only starts the animation and the countdown; the
            // frames counted below belong to 151.
            tick();
            EXPECT_TRUE(has(calls(), s.animation));
            EXPECT_EQ(words().countdown(), static_cast<std::int32_t>(s.frames));
            std::uint32_t n = 0;
            std::vector<std::string> made;
            // Stepping stops at the first spawn. The limit of 100 turns a part that never comes
            // into a failed count instead of an endless loop.
            while (!has(made, "spawn") && n < 100) {
                tick();
                made = calls();
                n++;
            }
            EXPECT_EQ(n, s.release);
            // The object is created 70 above the boss's own height, -49 + 70 = 21, and moved onto
            // the circle afterwards.
            EXPECT_EQ(first(made, "spawn"), "spawn 6 354 (0,21,300) rot (0,10,0)");
            EXPECT_TRUE(has(made, std::string("install 100 ") + p.callback));
            const GameObject part = object(100);
            EXPECT_NE(part.flags() & 0x40000u, 0u);
            EXPECT_EQ(part.default_render_mode(), 20);
            EXPECT_EQ(part.render_mode(), 20);
            const game::BossPartOrders orders(rdram, part.address());
            EXPECT_EQ(orders.boss(), 20);
            EXPECT_EQ(orders.scale(), 1.0f);
            EXPECT_EQ(orders.side(), s.side);
            EXPECT_EQ(part.scale(1), 1.0f);
            // Side 0 gives 330 and side 1 gives 410, each being the boss's yaw of 10 plus an
            // offset that grows by 80 a side.
            expect_around(part, 80.0f * static_cast<float>(s.side) + 320.0f + 10.0f, 80.0f, 90.0f);
            const std::string light_call = first(made, "light on");
            // rfind with position 0 tests for a prefix; the light's number is the side plus one.
            EXPECT_EQ(light_call.rfind("light on " + std::to_string(s.side + 1) + " at", 0), 0u) << light_call;
            EXPECT_NE(light_call.find(p.light), std::string::npos) << light_call;
            EXPECT_EQ(light(s.side + 1).target_brightness(), 0.0f);
            EXPECT_EQ(light(s.side + 1).fade_step(), 3.0f);
            if (p.colour) {
                EXPECT_EQ(part.colour(0), p.colour->r);
                EXPECT_EQ(part.colour(1), p.colour->g);
                EXPECT_EQ(part.colour(2), p.colour->b);
                EXPECT_EQ(part.colour(3), 255);
            } else {
                EXPECT_EQ(part.colour(3), 0);
            }
            // Releasing the part doesn't restart the countdown, so the 80 frames left still apply.
            EXPECT_EQ(until_change().frames, s.frames - s.release);
            EXPECT_EQ(o.state(), 50);
        }
    }
}

TEST_F(FinalBossAttacks, TheSideAttackWithoutAPartStillRunsItsCourse) {
    // A variant past the three, and a full object table: no part, no light, no colour.
    for (const bool full : {false, true}) {
        const GameObject o = fresh(150);
        // The two cases fail at different points: variant 3 never asks for an object, while
        // variant 0 asks once and is given -1. The spawn count of 0 or 1 below tells them apart.
        words().set_attack_variant(full ? 0 : 3);
        if (full) {
            fakes.spawn_slots = {-1};
        }
        tick();
        EXPECT_EQ(until_change().frames, 90u);
        EXPECT_EQ(o.state(), 50);
        const auto made = calls();
        EXPECT_EQ(count(made, "spawn"), full ? 1u : 0u);
        EXPECT_FALSE(has(made, "install"));
        EXPECT_FALSE(has(made, "light on"));
    }
    // A side other than 0 or 1 starts no animation and leaves the countdown as it was.
    fresh(150);
    words().set_side(7);
    // 33 is a marker: a side with an animation would have replaced it with 90 or 83.
    words().set_countdown(33);
    tick();
    EXPECT_FALSE(has(calls(), "animation"));
    EXPECT_EQ(words().countdown(), 33);
}

TEST_F(FinalBossAttacks, ASideWithNoLightRecordTouchesNoMemoryPastTheNineRecords) {
    // Side 8 names light record 9, which does not exist: its part is made, but nothing is stored
    // where a tenth record would be.
    const std::uint32_t past = game::kLightRecords + 9 * game::GameLight::kSize;
    // 7.0 is neither the 0 nor the 3 that a release stores in these two fields, so a write past
    // the table would show.
    recomp::store_f32(rdram, past + game::GameLight::kTargetBrightness, 7.0f);
    recomp::store_f32(rdram, past + game::GameLight::kFadeStep, 7.0f);
    fresh(151);
    words().set_side(8);
    // One tick takes 81 to 80, the release frame. State 150 is skipped because it sets no
    // countdown for such a side.
    words().set_countdown(81);
    ::testing::internal::CaptureStderr();
    tick();
    ::testing::internal::GetCapturedStderr();
    // The part must still be made: a missing light record stops the light's stores, not the
    // attack.
    EXPECT_TRUE(has(calls(), "install 100 0x8005F53C"));
    EXPECT_EQ(recomp::load_f32(rdram, past + game::GameLight::kTargetBrightness), 7.0f);
    EXPECT_EQ(recomp::load_f32(rdram, past + game::GameLight::kFadeStep), 7.0f);
}

// The light's colour and the part's own colour are kept apart because they can differ: variant 1
// has a light of (255,127,64) and a part of (255,200,64).
struct FrontPart {
    std::int32_t variant;
    const char* callback;
    std::uint32_t kind;
    float scale, radius, height;
    const char* light;
    Colour colour;
};

TEST_F(FinalBossAttacks, TheFrontAttackReleasesItsPartInItsFirstFrame) {
    const FrontPart parts[] = {{0, "0x80061B40", 5, 1.0f, 80.0f, 90.0f, "(32,127,255)", {32, 127, 255}},
                               {1, "0x8005FC44", 6, 2.5f, 80.0f, 90.0f, "(255,127,64)", {255, 200, 64}},
                               {2, "0x80061438", 6, 2.5f, 80.0f, 90.0f, "(127,200,255)", {127, 200, 255}},
                               {3, "0x80062610", 5, 1.0f, 80.0f, 90.0f, "(230,230,64)", {230, 230, 64}},
                               {4, "0x80062D58", 5, 1.0f, 60.0f, 110.0f, "(230,230,64)", {230, 230, 64}},
                               {5, "0x80063068", 5, 1.0f, 60.0f, 110.0f, "(64,230,64)", {64, 230, 64}}};
    for (const FrontPart& p : parts) {
        SCOPED_TRACE(p.variant);
        const GameObject o = fresh(200);
        o.set_rotation(1, 30.0f);
        words().set_attack_variant(p.variant);
        tick();
        EXPECT_TRUE(has(calls(), "animation 20 3"));
        EXPECT_EQ(words().countdown(), 120);
        // Set between the two ticks so the release has something to clear: the light must restart
        // from 0 and rise to 255 by 7.
        light(1).set_brightness(50.0f);
        tick();
        const auto made = calls();
        EXPECT_EQ(first(made, "spawn"), "spawn " + std::to_string(p.kind) + " 354 (0,21,300) rot (0,30,0)");
        EXPECT_TRUE(has(made, std::string("install 100 ") + p.callback));
        // The light goes on 30 below the boss, -49 - 30 = -79, and not at the part on the circle.
        EXPECT_EQ(first(made, "light on"), std::string("light on 1 at (0,-79,300) ") + p.light);
        const GameObject part = object(100);
        EXPECT_EQ(game::BossPartOrders(rdram, part.address()).scale(), p.scale);
        EXPECT_EQ(part.scale(0), p.scale);
        // At a yaw of 30, the 80 and 90 pair lands at about (40, 41, 369.3), and the 60 and 110
        // pair at about (30, 61, 352).
        expect_around(part, 30.0f, p.radius, p.height);
        EXPECT_EQ(part.colour(0), p.colour.r);
        EXPECT_EQ(part.colour(1), p.colour.g);
        EXPECT_EQ(part.colour(2), p.colour.b);
        EXPECT_EQ(part.colour(3), 255);
        EXPECT_EQ(light(1).brightness(), 0.0f);
        EXPECT_EQ(light(1).target_brightness(), 255.0f);
        EXPECT_EQ(light(1).fade_step(), 7.0f);
        // The countdown was 120 and the releasing tick used one.
        EXPECT_EQ(until_change().frames, 119u);
        EXPECT_EQ(o.state(), 50);
    }
    fresh(201);
    // Variants run from 0 to 5, so 6 is the first that has no part.
    words().set_attack_variant(6);
    words().set_countdown(120);
    tick();
    EXPECT_FALSE(has(calls(), "spawn"));
}

// The first turn, 16, comes at countdown 100 and not at 60, whatever the variant. Variant 4 adds a
// second: 32 at 10 hit points, 28 at 11, so the boss counts as weak from 10 down.
TEST_F(FinalBossAttacks, TheFlameBreathFollowsTheCharacterFasterOnceTheBossIsWeak) {
    struct Case {
        std::int32_t variant, hit_points, countdown;
        std::vector<std::string> turns;
    };
    const Case cases[] = {{4, 10, 100, {"turn 16", "turn 32"}}, {4, 11, 100, {"turn 16", "turn 28"}},
                          {4, 10, 60, {"turn 32"}},             {0, 10, 100, {"turn 16"}},
                          {0, 10, 60, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.hit_points) + " " + std::to_string(c.countdown));
        fresh(201, c.hit_points);
        words().set_attack_variant(c.variant);
        words().set_countdown(c.countdown);
        tick();
        std::vector<std::string> turns;
        // Keeps only the turn calls, in order, so the other calls of the frame can't affect the
        // comparison.
        for (const auto& s : calls()) {
            if (s.rfind("turn", 0) == 0) {
                turns.push_back(s);
            }
        }
        EXPECT_EQ(turns, c.turns);
    }
}

TEST_F(FinalBossAttacks, TheAttacksDampTheBossesVelocityAndMoveItByIt) {
    // Both attacks halve the horizontal velocity (the test's damping doubles) and leave the
    // vertical alone; the move is by the velocity alone.
    for (const std::int32_t state : {150, 151, 200, 201}) {
        const GameObject o = fresh(state);
        // 30 is well past both release points and short of the end, so states 151 and 201 neither
        // spawn nor finish here. States 150 and 200 set their own countdown.
        words().set_countdown(30);
        o.set_velocity(0, 4.0f);
        o.set_velocity(1, 1.0f);
        o.set_velocity(2, -8.0f);
        tick();
        EXPECT_EQ(o.velocity(0), 2.0f) << state;
        EXPECT_EQ(o.velocity(1), 1.0f) << state;
        EXPECT_EQ(o.velocity(2), -4.0f) << state;
        // Damping comes before the move: x goes from 0 to 2 with the halved 4, and z from 300 to
        // 296 with the halved -8. Moving first would give 4 and 292.
        EXPECT_EQ(o.pos(0), 2.0f) << state;
        EXPECT_EQ(o.pos(1), -48.0f) << state;
        EXPECT_EQ(o.pos(2), 296.0f) << state;
        EXPECT_FALSE(has(calls(), "mover")) << state;
    }
}

}  // namespace final_boss_attacks_test
}  // namespace
