// The shared sub-objects: the two trail projectiles and the five particles.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/behaviour_creature_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
using test::g_creature_stage;

// The frame the model shows, as the real routine stores it (kept here by a fake).
std::vector<std::string> g_sub_object_frames;
// Tests the shared projectiles and particles one at a time in a fixed slot, from the set-up frame
// to the free. Projectiles are checked by their flight and by the callbacks given to what they
// spawn, particles by their colour, scale and length of life. This fake logs the slot, part and
// model frame passed in a0 to a2, which lets the puff and ring tests see when a model is stepped.
// The log is global, so the fixture empties it before each test.
void sub_object_fake_part_frame(std::uint8_t*, RegisterContext* c) {
    g_sub_object_frames.push_back(std::to_string(recomp::arg_s32(c, reg::a0)) + " part " +
                                  std::to_string(recomp::arg_s32(c, reg::a1)) + " frame " +
                                  std::to_string(recomp::arg_u32(c, reg::a2)));
}

class SubObjectCallbacksTest : public test::BehaviourCreatureTest {
protected:
    test::GameOverrides frame_fake{{"func_800242F0", sub_object_fake_part_frame}};

    SubObjectCallbacksTest() {
        g_sub_object_frames.clear();
        // Growths and losses are mostly powers of two, so repeated steps add no rounding of their
        // own.
        recomp::store_f64(rdram, game::kRedPuffGrowth, 0.25);
        recomp::store_f32(rdram, game::kRisingSparkScale, 0.4f);
        recomp::store_f64(rdram, game::kRisingSparkShrink, 0.03125);
        recomp::store_f64(rdram, game::kFlashTrailStep, 2.0);
        constexpr double kDegrees = 3.14159265358979323846 / 180.0;
        // Four doubles in a row, each one degree in radians, so the random draws in the puff test
        // can be read as degrees.
        for (std::uint32_t k = 0; k < 4; k++) recomp::store_f64(rdram, game::kSmokeDirectionRadians + 8 * k, kDegrees);
        recomp::store_f32(rdram, game::kSmokePuffScale, 0.1f);
        recomp::store_f64(rdram, game::kSmokePuffGrowth, 0.0625);
        recomp::store_f64(rdram, game::kSmokePuffDrag, 0.5);
        recomp::store_f64(rdram, game::kSmokePuffLeast, 0.5);
        recomp::store_f64(rdram, game::kSmokePuffShrink, 0.25);
        recomp::store_f32(rdram, game::kRingScale, 1.0f);
        recomp::store_f64(rdram, game::kRingGrowthFloor, 0.1);
        recomp::store_f64(rdram, game::kRingGrowthLoss, 0.0625);
    }
    // Runs the slot until its behaviour frees it; the number of calls.
    int until_freed(std::uint32_t slot, int limit = 200) {
        // The limit keeps a behaviour that never frees its slot from hanging the test; the count
        // then comes back as the limit and fails the comparison.
        int n = 0;
        while (object(slot).in_use() != 0 && n < limit) {
            run(slot);
            n++;
        }
        return n;
    }
    // Returns plain integers in the order red, green, blue, alpha, so a failed comparison prints
    // numbers.
    std::vector<int> colour(std::uint32_t slot) const {
        const auto o = object(slot);
        return {o.colour(0), o.colour(1), o.colour(2), o.colour(3)};
    }
};

TEST_F(SubObjectCallbacksTest, PuffTrailProjectileFliesAtEightAndLeavesAPuffAndASparkEachFrame) {
    const auto p = creature(70, game::address_of::func_8004E6A8, 0.0f, 10.0f, 0.0f);
    run(70);
    EXPECT_FLOAT_EQ(p.scale(0), 0.3f);
    EXPECT_EQ(p.state(), 1);
    fakes.randoms = {24};
    run(70);
    EXPECT_EQ(stage_tests(), (Calls{"segment (0,10,0)+(0,0,8)"}));
    EXPECT_NEAR(p.pos(2), 8.0f, 1e-5);
    EXPECT_EQ(colour(70), (std::vector<int>{255, 224, 63, 127}));
    EXPECT_EQ(calls(), (Calls{"spawn 6 321 (0,10,8)", "spawn 6 321 (0,10,8)"}));
    EXPECT_EQ(object(100).callback(), game::address_of::func_8004E84C);
    EXPECT_EQ(object(101).callback(), game::address_of::func_8004E948);
    // Both spawns write this word, so it ends up holding the slot of the second.
    EXPECT_EQ(game::TrailProjectile(rdram, p.address()).last_spawn(), 101);

    // Meeting the stage frees it, yet it still moves and leaves its two particles.
    g_creature_stage.hits = 1;
    run(70);
    EXPECT_EQ(calls(), (Calls{"free 70", "spawn 6 321 (0,10,16)", "spawn 6 321 (0,10,16)"}));
    EXPECT_NEAR(p.pos(2), 16.0f, 1e-5);
}

TEST_F(SubObjectCallbacksTest, PuffTrailWithAFullTableKeepsFlyingWithNoTrail) {
    const auto p = creature(70, game::address_of::func_8004E6A8, 0.0f, 0.0f, 0.0f);
    run(70);
    // Both spawns fail; the failure is stored as -1, no particle is written to, and the flight
    // goes on.
    fakes.spawn_slots = {-1, -1};
    run(70);
    EXPECT_EQ(game::TrailProjectile(rdram, p.address()).last_spawn(), -1);
    EXPECT_EQ(object(100).callback(), 0u);
    EXPECT_NEAR(p.pos(2), 8.0f, 1e-5);
}

TEST_F(SubObjectCallbacksTest, ParticlesLiveTheirFramesAndEndInTheirLastColours) {
    struct Case {
        std::uint32_t callback;
        int calls;                   // the set-up frame and the running frames up to the free
        std::vector<int> first, last;  // colours after the first running frame and the last
    };
    // The last colours follow from equal steps, one per running frame after the first. For the
    // first case that is four steps: red 223 - 4 x 32 = 95 and alpha 112 - 4 x 15 = 52. The other
    // two take seven steps, for example alpha 114 - 7 x 13 = 23 and 112 - 7 x 16 = 0. The freeing
    // frame is one of these steps, so a particle still fades in the frame that ends it.
    const Case cases[] = {
        {game::address_of::func_8004E84C, 6, {223, 0, 0, 112}, {95, 0, 0, 52}},
        {game::address_of::func_8004E948, 9, {251, 208, 57, 114}, {223, 124, 15, 23}},
        {game::address_of::func_8004EAC4, 9, {255, 242, 239, 112}, {255, 200, 127, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callback);
        const auto o = creature(120, c.callback, 0.0f, 0.0f, 0.0f);
        // The cases share slot 120, so the state goes back to 0 to make the set-up run again.
        o.set_state(0);
        run(120);
        run(120);
        EXPECT_EQ(colour(120), c.first);
        // Adds the set-up and first running frame, which ran before the counting began.
        EXPECT_EQ(until_freed(120) + 2, c.calls);
        EXPECT_EQ(colour(120), c.last);
        // Drops the free just logged, so it cannot reach the next case.
        calls();
    }
}

TEST_F(SubObjectCallbacksTest, RisingSparkRisesSlowingAndShrinks) {
    const auto s = creature(120, game::address_of::func_8004E948, 0.0f, 0.0f, 0.0f);
    run(120);
    EXPECT_FLOAT_EQ(s.scale(0), 0.4f);
    frames(120, 3);
    // The first rise is 6 and each later one is 1 less, giving 15 after three frames.
    EXPECT_FLOAT_EQ(s.pos(1), 6.0f + 5.0f + 4.0f);
    EXPECT_FLOAT_EQ(s.scale(1), 0.4f - 3 * 0.03125f);
}

TEST_F(SubObjectCallbacksTest, RedPuffGrows) {
    const auto s = creature(120, game::address_of::func_8004E84C, 0.0f, 0.0f, 0.0f);
    // Nothing ran before this, so the first of the three frames is the set-up.
    frames(120, 3);
    EXPECT_FLOAT_EQ(s.scale(0), 1.0f);
}

TEST_F(SubObjectCallbacksTest, FlashTrailProjectileLeavesThreeFlashesAndMovesFiveSteps) {
    const auto p = creature(70, game::address_of::func_8004EB84, 0.0f, 0.0f, 0.0f);
    run(70);
    run(70);
    // Flashes at P, P and P + 2 (step 2), the projectile at P + 2 + 4 + 4 (the last move keeps step 2 x 2).
    EXPECT_EQ(calls(), (Calls{"spawn 6 321 (0,0,0)", "spawn 6 321 (0,0,0)", "spawn 6 321 (0,0,2)"}));
    EXPECT_NEAR(p.pos(2), 10.0f, 1e-5);
    // All three spawns, including the two at the same place, must get the flash behaviour.
    for (std::uint32_t slot = 100; slot < 103; slot++) EXPECT_EQ(object(slot).callback(), game::address_of::func_8004EAC4);
    EXPECT_EQ(p.colour(3), 127);

    fakes.spawn_slots = {-1, -1, -1};
    // The flight starts this frame at 10 and covers 16, where the frame with three flashes covered
    // 10: a full table changes the distance as well as the trail.
    run(70);
    EXPECT_NEAR(p.pos(2), 26.0f, 1e-5);  // no flash: the flight's own 16
}

TEST_F(SubObjectCallbacksTest, SmokePuffGrowsDriftsShrinksAndStepsItsModelFrames) {
    const auto s = creature(120, game::address_of::func_8004ED68, 0.0f, 0.0f, 0.0f);
    // The draws give the direction, the rise and the length, in that order.
    fakes.randoms = {90, 0, 10};  // along +x, level, length 10
    run(120);
    EXPECT_EQ(game::SmokePuff(rdram, s.address()).contact_bits(), 6);
    EXPECT_NEAR(s.velocity(0), 10.0f, 1e-4);
    EXPECT_NEAR(s.velocity(1), 0.0f, 1e-4);
    EXPECT_NEAR(s.velocity(2), 0.0f, 1e-4);
    EXPECT_EQ(g_sub_object_frames, (Calls{"120 part 0 frame 39"}));
    // Growth and drift run together: the scale reaches 0.1 + 1.25 = 1.35 while the puff covers 20
    // x 10 = 200.
    frames(120, 20);  // 20 growing frames
    EXPECT_EQ(s.state(), 2);
    EXPECT_FLOAT_EQ(s.scale(0), 0.1f + 20 * 0.0625f);
    EXPECT_NEAR(s.pos(0), 200.0f, 1e-3);
    EXPECT_EQ(g_sub_object_frames.back(), "120 part 0 frame 40");  // the 20th call stepped it
    // Drifting: velocity halves, scale shrinks by 0.25 from 1.35 while above 0.5: 1.1, 0.85, 0.6, 0.35.
    g_sub_object_frames.clear();
    // Four frames shrink it to 0.35; the fifth finds it no longer above 0.5 and frees it without
    // another shrink, so 0.35 remains.
    EXPECT_EQ(until_freed(120), 5);
    EXPECT_EQ(calls(), (Calls{"free 120"}));
    EXPECT_FLOAT_EQ(s.scale(0), 0.35f);
    EXPECT_EQ(g_sub_object_frames.size(), 4u);  // the freeing frame leaves the model frame alone
}

TEST_F(SubObjectCallbacksTest, SmokePuffInAnUnknownStateStillStepsItsModel) {
    const auto s = creature(120, game::address_of::func_8004ED68, 0.0f, 0.0f, 0.0f);
    s.set_state(9);
    // A timer of 1 runs out in a single call, so the model step is seen at once although state 9
    // does nothing else.
    game::SmokePuff(rdram, s.address()).set_frame_timer(1);
    run(120);
    EXPECT_EQ(g_sub_object_frames, (Calls{"120 part 0 frame 40"}));
    EXPECT_EQ(s.state(), 9);
}

TEST_F(SubObjectCallbacksTest, ExpandingRingFadesOutOnItsFiftiethFrame) {
    const auto r = creature(120, game::address_of::func_8004F0B0, 0.0f, 0.0f, 0.0f);
    r.set_model(3);
    run(120);
    EXPECT_EQ(colour(120), (std::vector<int>{255, 200, 64, 255}));
    EXPECT_EQ(g_sub_object_frames, (Calls{"120 part 0 frame 4"}));
    EXPECT_FLOAT_EQ(r.scale(0), 1.0f);
    run(120);
    // The old growth of 0.5 is added first and only then reduced: 1 + 0.5 = 1.5, and 0.5 - 0.0625
    // = 0.4375 is left for the next frame.
    EXPECT_FLOAT_EQ(r.scale(0), 1.5f);
    EXPECT_FLOAT_EQ(game::ExpandingRing(rdram, r.address()).growth(), 0.4375f);
    // Counts the running frame above but not the set-up. Alpha loses 5 in each of the 50, the
    // freeing one included: 255 - 250 = 5.
    EXPECT_EQ(until_freed(120) + 1, 50);
    EXPECT_EQ(r.colour(3), 5);
}

TEST_F(SubObjectCallbacksTest, ExpandingRingWithoutAModelFreesItselfUntouched) {
    const auto r = creature(120, game::address_of::func_8004F0B0, 0.0f, 0.0f, 0.0f);
    // The value 0xFFFF stands for no model. The ring leaves before its set-up writes anything, so
    // the planted scale of 2 survives where a normal set-up would store 1.
    r.set_model(0xFFFF);
    r.set_scale(0, 2.0f);
    run(120);
    EXPECT_EQ(calls(), (Calls{"free 120"}));
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(r.scale(0), 2.0f);
    EXPECT_EQ(r.colour(0), 0);
}

}  // namespace
