/*
 * Steps the boss through its dive, evasion, charge and lunge states and checks what each frame
 * leaves behind. A test puts the boss into a state with fresh(), runs it with tick(), frames() or
 * until_change(), then compares its fields and the recorded calls. Reading calls() also empties
 * the record, so a bare calls() drops what earlier frames noted and later counts cover only the
 * frames after it. Random draws come from fakes.randoms in order, so the queued numbers must match
 * the order in which the boss draws them.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_fixture.hpp"

namespace {

using game::GameObject;

class FinalBossMoves : public test::FinalBossTest {};

TEST_F(FinalBossMoves, TheDiveShakesSinksJumpsShakesRisesAndRests) {
    const GameObject o = fresh(300);
    recomp::store_f32(rdram, game::kFinalBossPointsX + 4 * 3, 130.0f);
    // 64 blades while shaking and 31 while sinking draw zeros; then the jump draws 0x13 (point 3).
    for (int i = 0; i < 95; i++) {
        fakes.randoms.push_back(0);
    }
    // This is draw 96, after 64 + 31 = 95 zeros: in the last sinking frame the jump draws before
    // that frame's blade does. 0x13 is 19, past the table's eight points, so reaching point 3 also
    // shows that the higher bits are dropped.
    fakes.randoms.push_back(0x13);
    tick();
    EXPECT_TRUE(has(calls(), "animation 20 2"));
    EXPECT_EQ(o.state(), 301);
    tick();  // the flash where the boss stands
    auto made = calls();
    EXPECT_EQ(first(made, "spawn"), "spawn-bare 6 411 (0,-49,300)");
    EXPECT_TRUE(has(made, "install 100 0x8006325C"));
    const GameObject flash = object(100);
    EXPECT_NE(flash.flags() & 0x40000u, 0u);
    EXPECT_EQ(flash.colour(3), 0);
    EXPECT_EQ(o.state(), 302);
    EXPECT_EQ(words().countdown(), 64);

    struct Phase {
        std::int32_t state;
        std::uint32_t frames;
        std::int32_t camera_after;
    };
    const Phase phases[] = {{302, 64, 5}, {303, 32, 0}, {304, 64, 5}, {305, 32, 5}, {306, 60, 5}};
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.state);
        EXPECT_EQ(o.state(), p.state);
        EXPECT_EQ(until_change().frames, p.frames);
        EXPECT_EQ(words().camera_mode(), p.camera_after);
        made = calls();
        const bool shaking = p.state >= 302 && p.state <= 305;
        EXPECT_EQ(count(made, "spawn-bare 6 486"), shaking ? p.frames : 0u);
        // The jump in state 303 also installs its flash, so that phase records 33 installs: 32 for
        // blades and one that is taken off here.
        EXPECT_EQ(count(made, "install") - (p.state == 303 ? 1u : 0u), shaking ? p.frames : 0u);
        if (p.state == 303) {
            // The jump: the x table's entry for both axes, the boss still 512 below the floor.
            EXPECT_EQ(o.pos(0), 130.0f);
            EXPECT_EQ(o.pos(2), 130.0f);
            EXPECT_EQ(o.pos(1), -49.0f - 512.0f);
            EXPECT_EQ(words().jump_point(), 3);
            EXPECT_TRUE(has(made, "spawn-bare 6 411 (130,-49,130)"));
        }
        if (p.state == 302) {
            EXPECT_TRUE(has(made, "sound 168 3"));
        }
        if (p.state == 304) {
            EXPECT_TRUE(has(made, "sound 34 3"));
        }
        if (p.state == 305) {
            EXPECT_EQ(o.pos(1), -49.0f);
        }
    }
    EXPECT_EQ(o.state(), 50);
}

TEST_F(FinalBossMoves, TheBladesFaceOneOfSixteenYawsAndTheJumpIsClampedIntoTheArena) {
    struct Blade {
        std::uint32_t random;
        const char* spawn;
    };
    // Both yaws equal the random number masked with 360 (0x168): 0xFFFF gives 360, and 0x00A5
    // gives 0x20, which is 32. The mask has four bits set, hence sixteen possible yaws.
    for (const Blade& b : {Blade{0xFFFF, "spawn-bare 6 486 (0,-49,300) rot (0,360,0)"},
                           Blade{0x00A5, "spawn-bare 6 486 (0,-49,300) rot (0,32,0)"}}) {
        fresh(302);
        words().set_countdown(10);
        fakes.randoms = {b.random};
        tick();
        EXPECT_EQ(first(calls(), "spawn"), b.spawn);
    }
    // Point 5 lies past the wall at x 420: the tail clamps x, z (500) stays.
    const GameObject o = fresh(303);
    recomp::store_f32(rdram, game::kFinalBossPointsX + 4 * 5, 500.0f);
    // A countdown of 1 makes the next frame the jump frame, so the 5 queued below is drawn for the
    // point and not for a blade.
    words().set_countdown(1);
    fakes.randoms = {5};
    tick();
    EXPECT_EQ(o.pos(0), 420.0f);
    EXPECT_EQ(o.pos(2), 500.0f);
}

TEST_F(FinalBossMoves, AJumpWithoutItsFlashRisesAtOnce) {
    const GameObject o = fresh(303);
    words().set_countdown(1);
    // The -1 makes the frame's first spawn fail, and that spawn is the jump's flash.
    fakes.spawn_slots = {-1};
    tick();
    EXPECT_EQ(o.state(), 304);
    // With a flash, state 304 lasts 64 frames; without one its countdown is 0, so the next tick
    // already leaves it.
    EXPECT_EQ(words().countdown(), 0);
    calls();
    tick();
    EXPECT_EQ(o.state(), 305);
    EXPECT_TRUE(has(calls(), "sound 34 3"));
}

TEST_F(FinalBossMoves, TheEvasionTurnsAwayAndFiresItsShotInItsFirstFrame) {
    const GameObject o = fresh(250);
    o.set_velocity(0, 8.0f);
    tick();
    auto made = calls();
    EXPECT_TRUE(has(made, "sound 30 2"));
    EXPECT_TRUE(has(made, "animation 20 3"));
    // The start damping of 0.5 halves the 8.0 set above.
    EXPECT_EQ(o.velocity(0), 4.0f);
    EXPECT_EQ(o.state(), 251);
    tick();
    made = calls();
    EXPECT_EQ(first(made, "spawn"), "spawn-bare 6 415 (6,11,300)");
    EXPECT_TRUE(has(made, "install 100 0x80062FBC"));
    EXPECT_EQ(game::BossFollower(rdram, object(100).address()).followed(), 20);
    EXPECT_TRUE(has(made, "turn 16"));
    // The tick that fired the shot was the first frame of state 251, so the state lasts 1 + 119 =
    // 120 frames.
    EXPECT_EQ(until_change().frames, 119u);
    EXPECT_EQ(o.state(), 300);
    EXPECT_EQ(count(calls(), "spawn"), 0u);
}

TEST_F(FinalBossMoves, TheChargeGathersSpeedHoldsItAndBrakes) {
    const GameObject o = fresh(350);
    tick();
    auto made = calls();
    EXPECT_TRUE(has(made, "animation 20 1"));
    EXPECT_TRUE(has(made, "sound 29 2"));
    EXPECT_EQ(words().speed(), 0.0f);
    EXPECT_EQ(until_change().frames, 120u);
    EXPECT_EQ(words().speed(), 15.0f);  // 120 steps of 0.125
    made = calls();
    EXPECT_EQ(count(made, "mover"), 120u);
    EXPECT_EQ(count(made, "turn 32"), 120u);
    // The turn fake only records its call, so the yaw stays 0 and the whole speed goes into z.
    EXPECT_EQ(o.velocity(2), 15.0f);  // facing +z
    EXPECT_EQ(until_change().frames, 60u);
    EXPECT_EQ(words().speed(), 15.0f);
    EXPECT_EQ(count(calls(), "mover"), 60u);
    EXPECT_EQ(o.state(), 353);
    EXPECT_EQ(until_change().frames, 60u);
    made = calls();
    EXPECT_EQ(count(made, "mover"), 0u);  // the brake moves by the velocity alone
    EXPECT_EQ(count(made, "turn 32"), 60u);
}

TEST_F(FinalBossMoves, TheLungeMovesEveryFrameAndSetsItsSpeedInItsLast40) {
    const GameObject o = fresh(400);
    o.set_velocity(0, 1.5f);
    tick();
    EXPECT_EQ(o.state(), 401);
    calls();
    frames(20);  // countdown 59 to 40: the velocity the lunge began with
    EXPECT_EQ(count(calls(), "mover"), 20u);
    EXPECT_EQ(o.velocity(0), 1.5f);
    // 20 frames at 1.5 make 30, so the set-up frame in state 400 did not move the boss.
    EXPECT_EQ(o.pos(0), 30.0f);
    tick();
    EXPECT_NEAR(o.velocity(0), 0.0f, 1e-5f);
    EXPECT_EQ(o.velocity(2), 8.0f);
    // 20 frames at the old velocity, the one that set the new speed and these 39 make up the 60 of
    // state 401.
    EXPECT_EQ(until_change().frames, 39u);
    EXPECT_EQ(o.state(), 402);
    // Braking ends once both components are below 3.0, which any velocity away from +x and +z is.
    o.set_velocity(0, -50.0f);
    o.set_velocity(2, -50.0f);
    tick();
    EXPECT_EQ(o.state(), 50);
    // The brake is applied once, -50 * 0.5 = -25, in the same frame that ends the state.
    EXPECT_EQ(o.velocity(0), -25.0f);
}

}  // namespace
