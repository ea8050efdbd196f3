/*
 * Drives the brood boss's side objects (pod, fireball, sparks, smoke, debris, glow, rays and
 * victory figure) through their lives one callback run at a time. A test places one effect in slot
 * 40, runs frames with step() or frames_until_freed(), and compares its state, its words and the
 * recorded engine calls with values worked out from the constants stored in the constructor. Those
 * constants must be in RDRAM before the first step, because the callbacks read them from there. A
 * freed object's words stay readable, and several tests check final values after the free.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/bosses/brood_boss_fixture.hpp"

namespace {

using game::GameObject;

class BroodEffectTest : public test::BroodBossTest {
protected:
    static constexpr std::uint32_t kSlot = 40;

    BroodEffectTest() {
        const std::pair<std::uint32_t, double> doubles[] = {
            {game::kPodGrowth, 1.0},       {game::kPodFragmentSpread, 0.1}, {game::kPodFragmentClimb, 0.2},
            {game::kFireballGrowth, 0.1},  {game::kFireballSwell, 0.2},     {game::kSparkSpeedFactor, 0.01},
            {game::kSparkClimbFactor, 0.1}, {game::kGlowGrowth, 0.1},       {game::kGlowLateGrowth, 0.05},
            {game::kFigureRewardHeight, 10.0}, {game::kFigureFirstRewardHeight, 20.0}, {game::kFigurePartStep, 0.25}};
        for (const auto& [address, value] : doubles) {
            recomp::store_f64(rdram, address, value);
        }
        recomp::store_f32(rdram, game::kGlowStartScale, 1.5f);
    }

    // Clears the slot's words before placing the object, so alpha, scale or a missing model must
    // be set after this call.
    GameObject effect(std::uint32_t callback, std::int32_t state = 0, float x = 0.0f, float y = 0.0f, float z = 100.0f) const {
        return object_with(kSlot, callback, state, x, y, z);
    }
    // Runs the effect until it frees itself (at most limit frames); the frames it ran.
    std::uint32_t frames_until_freed(std::uint32_t limit = 1000) {
        for (std::uint32_t i = 1; i <= limit; i++) {
            step(kSlot);
            if (object(kSlot).in_use() == 0) {
                return i;
            }
        }
        // Frames are counted from 1, so 0 matches no expected lifetime and an effect that outlives
        // the limit fails the comparison.
        return 0;
    }
};

// ---- the pod

TEST_F(BroodEffectTest, PodSwellsShakesAndBurstsIntoTwentyFourFragments) {
    const GameObject o = effect(game::address_of::func_80058E04, 0, 10.0f, 0.0f, 20.0f);
    // A value the set-up has to overwrite: the hit points read 255 after the first frame.
    o.set_hit_points(3);
    step(kSlot);
    EXPECT_EQ(calls(), (std::vector<std::string>{"pitch 0.5 3", "sound 51 3"}));
    EXPECT_EQ(o.hit_points(), 255);
    EXPECT_FLOAT_EQ(o.scale(0), 1.0f);
    step(kSlot, 6);  // 1 to 7 by the growth step
    EXPECT_EQ(o.state(), 1);
    EXPECT_FLOAT_EQ(o.scale(0), 7.0f);
    step(kSlot);
    EXPECT_EQ(o.state(), 2);
    EXPECT_FLOAT_EQ(o.rotation(1), 0.0f);
    EXPECT_NEAR(std::hypot(o.velocity(0), o.velocity(2)), 5.0f, 1e-5f);
    // 14 frames still, a step aside at 15, then 5.0 to one side and the other every frame.
    std::vector<float> off;
    fakes.spawn_slots = {-1};  // one fragment fails: skipped
    for (int i = 0; i < 30; i++) {
        step(kSlot);
        // A distance has no sign, so both sides of the shake read as 5.0.
        off.push_back(std::hypot(o.pos(0) - 10.0f, o.pos(2) - 20.0f));
    }
    for (int i = 0; i < 14; i++) {
        EXPECT_FLOAT_EQ(off[i], 0.0f) << i;
    }
    for (int i = 14; i < 30; i++) {
        EXPECT_NEAR(off[i], 5.0f, 1e-4f) << i;
    }
    const auto made = calls();
    EXPECT_EQ(count(made, "spawn 5 410"), 24u);
    // All 24 spawns are attempted and the failed one gets no callback, which leaves 23 installs.
    EXPECT_EQ(count(made, "install"), 23u);
    EXPECT_EQ(made.back(), "free 40");
    EXPECT_EQ(o.in_use(), 0);
}

// ---- the fireball

TEST_F(BroodEffectTest, FireballGrowsAtTheMouthFliesSwellsAndVanishes) {
    const GameObject boss = object_with(kBoss, game::address_of::func_80056C20, 777, 0.0f, 50.0f, 500.0f);
    // The fireball leaves with ten times the boss's velocity: (1, -2) here becomes (10, -20) at
    // the end of its time at the mouth.
    boss.set_velocity(0, 1.0f);
    boss.set_velocity(2, -2.0f);
    const GameObject o = effect(game::address_of::func_8005A7D8);
    const game::BroodFireball w(rdram, o.address());
    w.set_boss(static_cast<std::int32_t>(kBoss));
    w.set_scale(0.5f);
    step(kSlot);
    auto made = calls();
    EXPECT_EQ(made.front(), "sound 27 2");
    EXPECT_TRUE(has(made, "light on 3 (63,200,255)"));
    EXPECT_EQ(w.contact_bits(), 6);
    EXPECT_EQ(pool_record(0).display_list(), 4);
    EXPECT_EQ(pool_record(0).contact_shape(), 2);
    EXPECT_FLOAT_EQ(pool_record(0).contact_size(0), 150.0f);
    EXPECT_FLOAT_EQ(light_target(0), 180.0f);
    EXPECT_FLOAT_EQ(light_level(0), 180.0f);
    EXPECT_FLOAT_EQ(light_target(8), 180.0f);
    EXPECT_FLOAT_EQ(light_level(8), 180.0f);
    const auto at_mouth = [&] {
        // The mouth is 60 from the boss across the ground and at height 165, which is 115 above
        // the boss's own 50. The lambda reads both objects when called, so it serves for several
        // frames.
        EXPECT_NEAR(std::hypot(o.pos(0) - boss.pos(0), o.pos(2) - boss.pos(2)), 60.0f, 1e-3f);
        EXPECT_FLOAT_EQ(o.pos(1), 165.0f);
    };
    at_mouth();
    step(kSlot, 10);
    EXPECT_EQ(o.state(), 2);
    EXPECT_FLOAT_EQ(o.velocity(0), 10.0f);
    EXPECT_FLOAT_EQ(o.velocity(2), -20.0f);
    // Eleven frames have run but only ten growth steps: 0.5 + 10 x 0.1 = 1.5.
    EXPECT_NEAR(w.scale(), 1.5f, 1e-5f);
    at_mouth();  // the flight starts from the mouth
    const float x = o.pos(0);
    step(kSlot, 10);
    EXPECT_EQ(o.state(), 3);
    // Ten frames of flight at 10 a frame.
    EXPECT_FLOAT_EQ(o.pos(0), x + 100.0f);
    EXPECT_TRUE(has(calls(), "sound 18 2"));
    EXPECT_EQ(frames_until_freed(), 10u);
    made = calls();
    EXPECT_TRUE(has(made, "light off 3"));
    // Ten frames pass until the free but only nine swell it: 1.5 + 9 x 0.2 = 3.3.
    EXPECT_NEAR(w.scale(), 1.5f + 9 * 0.2f, 1e-4f);
    // Ending the fireball resets only the target brightness to 255; the current brightness is
    // still the 180 that set-up gave it.
    EXPECT_FLOAT_EQ(light_target(0), 255.0f);
    EXPECT_FLOAT_EQ(light_target(8), 255.0f);
    EXPECT_FLOAT_EQ(light_level(0), 180.0f);
    EXPECT_FLOAT_EQ(light_level(8), 180.0f);
}

TEST_F(BroodEffectTest, FireballWithoutAModelIsFreedSilently) {
    const GameObject o = effect(game::address_of::func_8005A7D8);
    o.set_first_entry(GameObject::kNoEntries);
    step(kSlot);
    // The exact list shows that neither the sound nor the light was started before the missing
    // model was noticed.
    EXPECT_EQ(calls(), (std::vector<std::string>{"free 40"}));
}

// A boss word that names no slot: the fireball lives on where it is, with no speed (reported once).
TEST_F(BroodEffectTest, FireballOfABossWordOutsideTheSlotsStaysWhereItIs) {
    const GameObject o = effect(game::address_of::func_8005A7D8, 1, 5.0f, 6.0f, 7.0f);
    const game::BroodFireball w(rdram, o.address());
    w.set_boss(-7);
    // With one frame left at the mouth, two steps are enough to reach the flight state, where a
    // speed would normally be taken from the boss.
    w.set_countdown(1);
    ::testing::internal::CaptureStderr();
    step(kSlot, 2);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("func_8005A7D8"), std::string::npos);
    EXPECT_EQ(o.state(), 2);
    EXPECT_FLOAT_EQ(o.pos(0), 5.0f);
    EXPECT_FLOAT_EQ(o.pos(2), 7.0f);
}

// ---- the sparks, smoke, debris and glow

TEST_F(BroodEffectTest, EffectLifetimes) {
    struct Case {
        const char* name;
        std::uint32_t callback;
        float y;
        std::uint8_t alpha;
        bool model;
        std::uint32_t frames;  // until freed, the set-up frame included
    };
    // Lifetimes follow from the steps per frame. A spark loses 10 alpha a frame: 170 / 10 = 17,
    // plus the set-up frame makes 18. Debris falls 3 a frame: 995 - 182 x 3 = 449 is its first
    // height below 450, and the set-up frame and the frame of the free bring 182 to 184. Debris
    // that starts at 449 needs just those two.
    const Case cases[] = {
        {"spark at alpha 170", game::address_of::func_80059B1C, 0.0f, 170, true, 18},
        {"spark without a model", game::address_of::func_80059B1C, 0.0f, 170, false, 1},
        {"smoke", game::address_of::func_80059D3C, 0.0f, 0, true, 31},
        {"debris from the ceiling", game::address_of::func_80059DE0, 995.0f, 170, true, 184},
        {"debris below 450", game::address_of::func_80059DE0, 449.0f, 170, true, 2},
        {"glow without a model", game::address_of::func_8005A5F4, 0.0f, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameObject o = effect(c.callback, 0, 0.0f, c.y, 0.0f);
        o.set_colour(3, c.alpha);
        if (!c.model) {
            o.set_first_entry(GameObject::kNoEntries);
        }
        EXPECT_EQ(frames_until_freed(), c.frames);
    }
}

TEST_F(BroodEffectTest, SparkIsThrownOutAndFadesAsItFlies) {
    const GameObject o = effect(game::address_of::func_80059B1C);
    o.set_colour(3, 170);
    // Consumed in order, the first one for the heading: 0 gives -25, the low end of the range -25
    // to 24.
    fakes.randoms = {0, 100, 139};
    step(kSlot);
    EXPECT_FLOAT_EQ(o.rotation(1), -25.0f);  // 0 mod 50 - 25
    EXPECT_NEAR(std::hypot(o.velocity(0), o.velocity(2)), 14.0f, 1e-5f);
    EXPECT_FLOAT_EQ(o.velocity(1), 3.9f);
    EXPECT_EQ(pool_record(0).contact_shape(), 2);
    // Read after the set-up frame, so the difference below is one frame's climb alone.
    const float y = o.pos(1);
    step(kSlot);
    EXPECT_EQ(o.colour(3), 160);
    EXPECT_FLOAT_EQ(o.pos(1), y + 3.9f);
}

TEST_F(BroodEffectTest, SmokeRisesAndDebrisJittersAroundItsColumn) {
    const GameObject smoke = effect(game::address_of::func_80059D3C);
    step(kSlot);
    EXPECT_FLOAT_EQ(smoke.scale(0), 4.0f);
    step(kSlot, 30);
    EXPECT_FLOAT_EQ(smoke.pos(1), 900.0f);  // the frame of the free rises too
    // Reuses slot 40 and clears its words, so the smoke had to be checked before this; both
    // handles now name the same object.
    const GameObject piece = effect(game::address_of::func_80059DE0, 0, 100.0f, 995.0f, 200.0f);
    step(kSlot);
    EXPECT_FLOAT_EQ(piece.scale(0), 0.5f);
    // The offsets match random mod 4 - 2: 0 gives -2, 3 gives 1, 6 gives 0 and 5 gives -1. The
    // second pair is still measured from 100 and 200, so an offset must not pile up on the one
    // before.
    for (const auto& [r1, r2, dx, dz] : {std::tuple{0u, 3u, -2.0f, 1.0f}, std::tuple{6u, 5u, 0.0f, -1.0f}}) {
        fakes.randoms = {r1, r2};
        step(kSlot);
        EXPECT_FLOAT_EQ(piece.pos(0), 100.0f + dx);
        EXPECT_FLOAT_EQ(piece.pos(2), 200.0f + dz);
    }
    // Two falls of 3 from 995; the set-up frame does not lower the piece.
    EXPECT_FLOAT_EQ(piece.pos(1), 989.0f);
}

TEST_F(BroodEffectTest, GlowGrowsHumsAndNeverEnds) {
    const GameObject o = effect(game::address_of::func_8005A5F4);
    const game::BroodEffect w(rdram, o.address());
    step(kSlot);
    EXPECT_EQ(w.contact_bits(), 6);
    EXPECT_EQ(pool_record(0).display_list(), 4);
    EXPECT_FLOAT_EQ(o.scale(0), 1.5f);
    calls();
    step(kSlot, 120);
    EXPECT_EQ(o.state(), 2);
    const auto made = calls();
    EXPECT_EQ(count(made, "sound 30 3"), 24u);  // 115, 110 ... 5, and 30 in the frame of the switch
    EXPECT_EQ(count(made, "sound 28 3"), 1u);
    EXPECT_NEAR(w.glow_scale(), 1.5f + 120 * 0.1f, 1e-3f);
    step(kSlot, 100);
    EXPECT_EQ(o.state(), 2);
    // The growth halves in state 2: 120 steps of 0.1 took 1.5 to 13.5, and 100 steps of 0.05 take
    // it on to 18.5.
    EXPECT_NEAR(w.glow_scale(), 13.5f + 100 * 0.05f, 1e-3f);
    // The glow stays in state 2 by itself; setting state 3 from outside is what gets it freed.
    o.set_state(3);
    step(kSlot);
    EXPECT_EQ(o.in_use(), 0);
}

// ---- the rays

TEST_F(BroodEffectTest, RayRisesHoldsSpreadsAndDrawsTwoTrianglesEveryFrame) {
    const GameObject o = effect(game::address_of::func_80059F3C);
    const game::BroodRay w(rdram, o.address());
    fakes.randoms = {10, 20, 0x45};
    step(kSlot);
    // The top two bytes are 127 plus a random number, 127 + 10 = 137 and 127 + 20 = 147; 0x45
    // leaves 5 in the third, and the lowest is full.
    EXPECT_EQ(w.colour(), (137u << 24) | (147u << 16) | (5u << 8) | 0xFFu);
    step(kSlot, 100);
    EXPECT_EQ(o.state(), 2);
    EXPECT_FLOAT_EQ(w.height(), 1010.0f);
    EXPECT_FLOAT_EQ(w.half_opening(), 6.0f);
    step(kSlot, 120);
    EXPECT_EQ(o.state(), 3);
    EXPECT_EQ(frames_until_freed(), 30u);
    EXPECT_FLOAT_EQ(w.reach(), 1200.0f);
    EXPECT_FLOAT_EQ(w.height(), 110.0f);
    // 1 set-up frame + 100 rising + 120 holding + 30 spreading = 251 frames, with two triangles in
    // each.
    EXPECT_EQ(test::g_brood_triangles.size(), 2u * 251u);  // the frame of the free draws too
}

TEST_F(BroodEffectTest, RayWedgeHasAWhiteFarMiddleAndTheRaysColourElsewhere) {
    const GameObject o = effect(game::address_of::func_80059F3C, 2, 100.0f, 0.0f, 200.0f);
    const game::BroodRay w(rdram, o.address());
    w.set_countdown(50);
    // The angle moves 3 a frame, so 357 reaches 360 and must be stored as 0. The side angle wraps
    // the other way: 0 - 90 becomes 270.
    w.set_angle(357.0f);  // turns to 0
    w.set_height(50.0f);
    w.set_half_opening(90.0f);
    w.set_colour(0x11223344);
    step(kSlot);
    EXPECT_FLOAT_EQ(w.angle(), 0.0f);
    EXPECT_FLOAT_EQ(w.side_angle(), 270.0f);
    ASSERT_EQ(test::g_brood_triangles.size(), 2u);
    const auto& t1 = test::g_brood_triangles[0];
    const auto& t2 = test::g_brood_triangles[1];
    // Corners lie 20 from the ray's place (100, 200): angle 0 gives z 220, the side at 90 gives x
    // 120 and the side at 270 gives x 80. Both triangles share the upright edge at z 220, from the
    // floor to height 50.
    const float expected1[9] = {100.0f, 0.0f, 220.0f, 100.0f, 50.0f, 220.0f, 120.0f, 50.0f, 200.0f};
    const float expected2[9] = {100.0f, 0.0f, 220.0f, 80.0f, 50.0f, 200.0f, 100.0f, 50.0f, 220.0f};
    for (int i = 0; i < 9; i++) {
        EXPECT_NEAR(t1.v[i], expected1[i], 1e-3f) << i;
        EXPECT_NEAR(t2.v[i], expected2[i], 1e-3f) << i;
    }
    EXPECT_EQ(t1.colour[0], 0x11223344u);
    // The white corner is the shared one at (100, 50, 220). It comes second in the first triangle
    // and third in the other, hence the different indices.
    EXPECT_EQ(t1.colour[1], 0xFFFFFFFFu);
    EXPECT_EQ(t1.colour[2], 0x11223344u);
    EXPECT_EQ(t2.colour[2], 0xFFFFFFFFu);
}

// ---- the victory figure

TEST_F(BroodEffectTest, FigureFadesInLeavesTheRewardMovesItsPartsAndFadesOut) {
    for (const bool achieved : {false, true}) {
        SCOPED_TRACE(achieved);
        // The set outlives a pass, so it is emptied before deciding whether 62 counts as achieved.
        test::g_sky_arena_achieved.clear();
        if (achieved) {
            test::g_sky_arena_achieved.insert(62);
        }
        const GameObject o = effect(game::address_of::func_8005AB14, 0, 0.0f, 30.0f, 500.0f);
        o.set_colour(3, 0);
        calls();
        step(kSlot, 255);
        EXPECT_EQ(o.colour(3), 255);
        EXPECT_EQ(o.state(), 0);
        EXPECT_EQ(count(calls(), "push out 40 160"), 255u);
        step(kSlot);
        EXPECT_EQ(o.state(), 1);
        const auto made = calls();
        // The reward depends on whether 62 was achieved before: 66 at 30 + 10 = 40 if so,
        // otherwise 62 itself at 30 + 20 = 50, tilted by 45.
        EXPECT_TRUE(has(made, achieved ? "spawn 1 66 (0,40,500)" : "spawn 1 62 (0,50,500) rot (45,0,0)"));
        EXPECT_TRUE(has(made, "install 100 0x8002D07C"));
        EXPECT_TRUE(has(made, "music volume 20000 0"));
        EXPECT_TRUE(has(made, "music 33 0"));
        // Rewinds the fake spawner so the reward of the second pass also lands in slot 100, as the
        // install check expects.
        fakes.next_slot = 100;
    }
    // Carries on with the figure of the second pass, which is waiting in state 1.
    const GameObject o = object(kSlot);
    step(kSlot, 3);
    EXPECT_EQ(o.state(), 1);  // the character is 500 away
    o.set_pos(2, 150.0f);
    step(kSlot);
    EXPECT_EQ(o.state(), 2);  // the countdown was 0: the first frame near ends the wait
    step(kSlot, 60);
    EXPECT_EQ(o.state(), 3);
    // 60 frames at the part step of 0.25 turn a part by 15; the sign differs from part to part.
    EXPECT_FLOAT_EQ(pool_record(2).anim_rotation(0), -15.0f);
    EXPECT_FLOAT_EQ(pool_record(5).anim_rotation(0), 15.0f);
    EXPECT_FLOAT_EQ(pool_record(6).anim_rotation(0), -15.0f);
    EXPECT_FLOAT_EQ(pool_record(3).anim_rotation(2), 15.0f);
    EXPECT_FLOAT_EQ(pool_record(4).anim_rotation(2), -15.0f);
    step(kSlot, 120);
    EXPECT_EQ(o.state(), 4);
    // Another 60 degrees in 120 frames, an average of 0.5 a frame, twice the part step.
    EXPECT_FLOAT_EQ(pool_record(2).anim_rotation(0), -75.0f);
    calls();
    EXPECT_EQ(frames_until_freed(), 255u);
    EXPECT_FALSE(has(calls(), "push out"));  // no push-out once it fades
}

TEST_F(BroodEffectTest, FigureStartsTheMusicEvenWhenTheRewardCannotBeSpawned) {
    const GameObject o = effect(game::address_of::func_8005AB14);
    // Full alpha from the start skips the 255 frames of fading in, so the first step already tries
    // the reward.
    o.set_colour(3, 255);
    fakes.spawn_slots = {-1};
    step(kSlot);
    const auto made = calls();
    EXPECT_FALSE(has(made, "install"));
    EXPECT_TRUE(has(made, "music 33 0"));
    EXPECT_EQ(o.state(), 1);
    // A figure in its fade-out at alpha 0 wraps to 255 and fades for 255 frames.
    o.set_state(4);
    o.set_colour(3, 0);
    // One frame goes on the wrap from 0 to 255, then 255 more bring it down to the free.
    EXPECT_EQ(frames_until_freed(), 256u);
}

}  // namespace
