// The event steps of the third scripted scene: for each step its phases and how long they last,
// where it leaves the camera and the objects, and what it spawns, frees or sets; and every step of
// the second and third scenes with none of its objects.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/events/event_step_fixture.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace {

using Calls = std::vector<std::string>;
// Slots for the objects the scene spawns, clear of the five actors in 101 to 105.
constexpr std::uint32_t kGuide = 130, kWalker = 131, kFollower = 132;

class ThirdSceneStepsTest : public test::EventStepTest {
protected:
    // Gives every position constant a value of its own, such as 700, 710, 720 and 730, so that a
    // step reading the wrong one fails its check. The three march speeds become 0.5, 1.0 and 1.5,
    // and the line-up puts the actors at x 0, 10, 20, 30 and 40.
    ThirdSceneStepsTest() {
        recomp::store_f32(rdram, game::kThirdSceneLookX, 1100.0f);
        recomp::store_f32(rdram, game::kThirdSceneMarchCameraX, 1200.0f);
        recomp::store_f32(rdram, game::kThirdSceneMarchTargetZ, -300.0f);
        recomp::store_f32(rdram, game::kThirdSceneMarchEyeZ, -100.0f);
        recomp::store_f32(rdram, game::kThirdSceneMarchWalkerX, 900.0f);
        for (std::uint32_t i = 0; i < 3; i++) recomp::store_f64(rdram, game::kThirdSceneMarchSteps + 8 * i, 0.5 * (i + 1));
        for (std::uint32_t i = 0; i < 5; i++) recomp::store_f32(rdram, game::kThirdSceneLineUpX + 4 * i, 10.0f * i);
        recomp::store_f32(rdram, game::kThirdSceneLineUpCameraX, 700.0f);
        recomp::store_f32(rdram, game::kThirdSceneLineUpWalkerX, 710.0f);
        recomp::store_f32(rdram, game::kThirdSceneCloseUpX, 720.0f);
        recomp::store_f32(rdram, game::kThirdSceneWideX, 730.0f);
        recomp::store_f64(rdram, game::kThirdSceneWalkFrames, 100.0);
        recomp::store_f64(rdram, game::kThirdSceneWalkFromZ, -500.0);
        recomp::store_f64(rdram, game::kThirdSceneWalkToX, 500.0);
        recomp::store_f64(rdram, game::kThirdSceneWalkEndZ, -350.0);
        recomp::store_f64(rdram, game::kThirdSceneRiseEnd, 135.0);
        recomp::store_f64(rdram, game::kThirdSceneLowerEnd, 130.0);
        recomp::store_f32(rdram, game::kThirdSceneFinalX, 530.0f);
    }
    game::CharacterRecord character_record() const {
        return game::CharacterRecord::element(rdram, game::kCharacterRecords, 0);
    }
    // Puts the guide and the walker where the appearance step leaves them, so later steps can be
    // tested without running that one first. The walker's x of 1000 is also the start of the walk
    // whose speed is checked below.
    void step_objects_in_place() {
        scene().set_step_objects(0, kGuide);
        scene().set_step_objects(1, kWalker);
        place(kGuide, 351, 1150.0f, 95.0f, 290.0f);
        place(kWalker, 482, 1000.0f, 95.0f, 290.0f);
    }
};

TEST_F(ThirdSceneStepsTest, TheWaitLasts121Calls) { EXPECT_EQ(calls_until_finished(func_800708C0), 121); }

TEST_F(ThirdSceneStepsTest, TheGuideAndTheWalkerAppearAndTheWalkerBecomesTheCharacter) {
    fakes.spawn_slots = {kGuide, kWalker};
    // An arbitrary earlier slot, so the check below shows that the step replaced it with the
    // walker's.
    character_record().set_object_slot(7);
    EXPECT_EQ(step(func_80070920), 1u);
    EXPECT_EQ(calls(), (Calls{"spawn 6 351 (1150,95,290)", "spawn 6 482 (1150,95,290)"}));
    EXPECT_EQ(character_record().object_slot(), kWalker);
    EXPECT_EQ(object(kGuide).callback(), game::address_of::func_8002F820);
    expect_camera({1100.0f, 146.0f, -96.0f}, {1100.0f, 146.0f, 104.0f});
    int n = 1;
    while (step(func_80070920) != 0 && n < 1000) n++;
    // A countdown takes one call more than its start value, because the call that finds 0 is a
    // call of its own. The sum leaves out the finishing call, as the loop adds only for nonzero
    // results.
    EXPECT_EQ(n, 121 + 241 + 33 + 1);  // three countdowns of 120, 240 and 32, then the walker's place
    // The target pans in three legs, one per countdown: 120 to one side, 240 back, then 80 to the
    // first side again, ending at x 1060. The last leg covers 80 in 32 frames, 2.5 per frame.
    EXPECT_EQ(camera().target(0), 1100.0f + 120.0f - 240.0f + 80.0f);
    EXPECT_EQ(object(kWalker).pos(0), 1000.0f);
}

// A phase the switch doesn't know is neither an error nor an end: the step returns 1, leaves the
// phase as it is and calls nothing. The value -1 covers a halfword that is negative when read as
// signed.
TEST_F(ThirdSceneStepsTest, APhaseOutsideTheTableOrWithoutACaseKeepsTheSwitchStepsRunning) {
    for (RecompiledFunction* fn : {func_80070920, func_8007113C}) {
        for (std::int16_t phase : {5, 41, 9999, -1}) {
            scene().set_step(phase);
            EXPECT_EQ(step(fn), 1u) << phase;
            EXPECT_EQ(scene().step(), phase);
        }
    }
    EXPECT_EQ(calls(), Calls{});
}

// The failed spawn is stored as -1 in the step object, but it must not reach the character record,
// or the character would be left without an object.
TEST_F(ThirdSceneStepsTest, AWalkerThatFoundNoRoomLeavesTheCharacterAsItWas) {
    fakes.spawn_slots = {kGuide, -1};
    character_record().set_object_slot(7);
    EXPECT_EQ(step(func_80070920), 1u);
    EXPECT_EQ(scene().step_objects(1), -1);
    EXPECT_EQ(character_record().object_slot(), 7);
}

TEST_F(ThirdSceneStepsTest, TheMarchStartsItsFadeOnTheCallThatFindsTheCountAt80) {
    step_objects_in_place();
    EXPECT_EQ(step(func_80070B94), 1u);
    expect_camera({1200.0f, 130.0f, -100.0f}, {1200.0f, 130.0f, -300.0f});
    EXPECT_EQ(object(kWalker).pos(0), 900.0f);
    for (std::uint32_t i = 0; i < 5; i++) EXPECT_EQ(scene_actor(i).anim_id(), 2);
    // The first call only sets things up and starts a count of 250. These 170 calls bring it down
    // to 80, and the next one is the first to see that value and request the fade.
    for (int n = 1; n <= 170; n++) ASSERT_EQ(step(func_80070B94), 1u);
    EXPECT_EQ(fade().state(), 0);
    EXPECT_EQ(step(func_80070B94), 1u);  // the count was 80
    EXPECT_EQ(fade().state(), game::ScreenFade::kStartRequested);
    EXPECT_EQ(fade().direction(), game::ScreenFade::kTowardsCovered);
    EXPECT_EQ(fade().duration(), 60u);
    for (int n = 1; n <= 80; n++) ASSERT_EQ(step(func_80070B94), 1u);  // 79 more moves, then phase 20
    // The walk makes 250 moves: 170 and 1 before the fade request, 79 after it. At 0.5, 1.0 and
    // 1.5 per move that gives 125, 250 and 375, so actors 1, 2 and 4 share the middle speed.
    const float walked[5] = {125.0f, 250.0f, 250.0f, 375.0f, 250.0f};
    for (std::uint32_t i = 0; i < 5; i++) EXPECT_EQ(scene_actor(i).pos(2), walked[i]) << i;
    EXPECT_EQ(step(func_80070B94), 1u);  // the fade is still running
    // Nothing in this test runs the fade, so its end is set by hand; the step finishes only once
    // the screen is covered.
    fade().set_state(game::ScreenFade::kFinishedCovered);
    EXPECT_EQ(step(func_80070B94), 0u);
}

// The walker stands 5 higher than the actors, at 105 against their 100. The second step called
// here repeats the shot with x 730 in place of 700 for both eye and target.
TEST_F(ThirdSceneStepsTest, TheLineUpClearsTheScreenOnTheActorsAndTheWalker) {
    step_objects_in_place();
    EXPECT_EQ(calls_until_finished(func_80070DCC), 1);
    const float rows[5] = {20.0f, 40.0f, 40.0f, 60.0f, 60.0f};
    for (std::uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(scene_actor(i).pos(0), 10.0f * i);
        EXPECT_EQ(scene_actor(i).pos(1), 100.0f);
        EXPECT_EQ(scene_actor(i).pos(2), rows[i]);
    }
    EXPECT_EQ(object(kWalker).pos(0), 710.0f);
    EXPECT_EQ(object(kWalker).pos(1), 105.0f);
    EXPECT_EQ(fade().direction(), game::ScreenFade::kTowardsClear);
    expect_camera({700.0f, 150.0f, -128.0f}, {700.0f, 130.0f, 107.0f});
    EXPECT_EQ(calls_until_finished(func_80071264), 1);
    expect_camera({730.0f, 150.0f, -128.0f}, {730.0f, 130.0f, 107.0f});
}

// The second step frees the follower the first one spawned, so the order of the two calls matters.
// Its count holds two countdowns, of 60 and 90, each with the extra call that finds 0, plus three
// single calls.
TEST_F(ThirdSceneStepsTest, TheFollowerStaysOnTheGuideUntilTheCloseUpFreesIt) {
    step_objects_in_place();
    fakes.spawn_slots = {kFollower};
    EXPECT_EQ(calls_until_finished(func_80071030), 62);  // the spawn, then a countdown of 60
    EXPECT_EQ(calls(), (Calls{"spawn 6 78 (1150,95,290)"}));
    EXPECT_EQ(object(kFollower).vars(0), kGuide);
    EXPECT_EQ(object(kFollower).callback(), game::address_of::func_80028CF8);

    // A marker value that the close-up step has to copy to kEventHalfwords.
    recomp::store_u16(rdram, game::kEventHalfwordsA, 0x1234);
    EXPECT_EQ(calls_until_finished(func_8007113C), 1 + 1 + 61 + 1 + 91);
    EXPECT_EQ(calls(), (Calls{"free 132"}));
    expect_camera({720.0f, 104.0f, 68.0f}, {720.0f, 108.0f, -32.0f});
    EXPECT_EQ(recomp::load_u16(rdram, game::kEventHalfwords), 0x1234);
}

// The walk starts at z 500, not at the 290 where the walker was placed: 85 moves of 10 reach the
// -350 limit and 120 reach -700. It goes on after z is past its limit because x, moving 5 at a
// time, gets to 400 only on move 120.
TEST_F(ThirdSceneStepsTest, TheWalkEndsOnlyWhenBothLimitsHoldWithTheCameraOnTheGuide) {
    step_objects_in_place();
    EXPECT_EQ(step(func_800712D0), 1u);
    EXPECT_EQ(recomp::load_f32(rdram, game::kThirdSceneWalkX), 5.0f);   // (1000 - 500) / 100
    EXPECT_EQ(recomp::load_f32(rdram, game::kThirdSceneWalkZ), 10.0f);  // |-500 - 500| / 100
    // z is past its limit after 85 moves, x only after 120.
    for (int n = 1; n <= 120; n++) {
        // The guide is moved by hand on every frame to show that the camera follows it and not the
        // walker: the eye stays 100 behind the guide in z, and the target keeps the guide's x of
        // 1150.
        object(kGuide).set_pos(2, static_cast<float>(n));
        ASSERT_EQ(step(func_800712D0), 1u);
        ASSERT_EQ(camera().eye(2), n + 100.0f);
        ASSERT_EQ(camera().target(0), 1150.0f);
    }
    EXPECT_EQ(object(kWalker).pos(0), 400.0f);
    EXPECT_EQ(object(kWalker).pos(2), -700.0f);
    EXPECT_EQ(step(func_800712D0), 1u);  // both hold: the walk is over
    EXPECT_EQ(object(kWalker).pos(0), 400.0f);
    // The last call puts the walker at a fixed place, which removes the overshoot to z -700 that
    // waiting for x caused.
    EXPECT_EQ(step(func_800712D0), 0u);
    EXPECT_EQ(object(kWalker).pos(0), 450.0f);
    EXPECT_EQ(object(kWalker).pos(2), -350.0f);
    expect_camera({500.0f, 97.0f, -172.0f}, {500.0f, 137.0f, -372.0f});
}

// The target's y decides when each step ends: 130 to 135 and back is ten moves of 0.5 each way.
// The eye makes the same moves and stays 20 above it. Sinking has no opening call of its own, so
// it takes 10 calls where climbing takes 11.
TEST_F(ThirdSceneStepsTest, TheCameraClimbsToTheFigureAndSinksBack) {
    fakes.spawn_slots = {140};
    camera().set_target(1, 130.0f);
    camera().set_eye(1, 150.0f);
    EXPECT_EQ(calls_until_finished(func_80071580), 11);  // the spawn, then 10 half steps
    EXPECT_EQ(calls(), (Calls{"spawn 1 32 (500,272,-488)"}));
    EXPECT_EQ(scene().extra(), 140);
    EXPECT_EQ(camera().eye(1), 155.0f);
    EXPECT_EQ(calls_until_finished(func_8007166C), 10);
    EXPECT_EQ(camera().target(1), 130.0f);
    EXPECT_EQ(camera().eye(1), 150.0f);
}

TEST_F(ThirdSceneStepsTest, TheGatheringWaitEndsOnTheCallThatReachesZero) {
    EXPECT_EQ(step(func_800716EC), 1u);
    const float xs[5] = {500.0f, 530.0f, 470.0f, 560.0f, 440.0f};
    for (std::uint32_t i = 0; i < 5; i++) EXPECT_EQ(scene_actor(i).pos(0), xs[i]);
    expect_camera({500.0f, 224.0f, -164.0f}, {500.0f, 183.0f, -264.0f});
    // The first call set the count to 120. These 119 calls must leave the phase at 10, and only
    // the next one may change it to 20 and start animation 5.
    for (int n = 1; n <= 119; n++) ASSERT_EQ(step(func_800716EC), 1u);
    EXPECT_EQ(scene().step(), 10);
    EXPECT_EQ(step(func_800716EC), 1u);  // the 120th call finds 0
    EXPECT_EQ(scene().step(), 20);
    for (std::uint32_t i = 0; i < 5; i++) EXPECT_EQ(scene_actor(i).anim_id(), 5);
    int n = 1;
    while (step(func_800716EC) != 0 && n < 100) n++;
    EXPECT_EQ(n, 31);
    for (std::uint32_t i = 0; i < 5; i++) EXPECT_EQ(scene_actor(i).pos(1), 130.0f);
}

// Every step of the two scenes, with no actor, no extra object and every spawn failing: each
// still finishes, and nothing is written in front of the object table.
TEST_F(ThirdSceneStepsTest, EveryStepFinishesWithoutItsObjects) {
    for (std::uint32_t i = 0; i < 5; i++) scene().set_actors(i, -1);
    for (std::uint32_t i = 0; i < 3; i++) {
        scene().set_step_objects(i, -1);
        scene().set_effects(i, -1);
    }
    scene().set_extra(-1);
    // The per-frame speeds are distances divided by these counts. This fixture leaves the pan's
    // count unset, so it needs a value here, and 1 keeps both moves short.
    recomp::store_f64(rdram, game::kSecondScenePanFrames, 1.0);
    recomp::store_f64(rdram, game::kThirdSceneWalkFrames, 1.0);
    RecompiledFunction* const steps[] = {
        func_8006D5E4, func_8006D71C, func_8006D824, func_8006D8D0, func_8006D938, func_8006DA0C,
        func_8006DA84, func_8006DB3C, func_8006DDA0, func_8006DFA0, func_8006E158, func_8006E21C,
        func_800708C0, func_80070920, func_80070B94, func_80070DCC, func_80071030, func_8007113C,
        func_80071264, func_800712D0, func_80071580, func_8007166C, func_800716EC};
    for (std::size_t i = 0; i < std::size(steps); i++) {
        RecompiledFunction* const fn = steps[i];
        // Refilled for each step, so that every spawn it tries is answered with -1 whatever the
        // steps before it asked for.
        fakes.spawn_slots.assign(8, -1);
        fade().set_state(game::ScreenFade::kFinishedCovered);
        // Lies between the limits 130 and 135, so the climbing and the sinking step each have some
        // way to go.
        camera().set_target(1, 132.0f);
        scene().set_step(0);
        int n = 1;
        while (step(fn) != 0 && n < 2000) {
            // Set again after each call because a step may request a new fade, which would replace
            // the state, and nothing here would ever finish it.
            fade().set_state(game::ScreenFade::kFinishedCovered);
            n++;
        }
        EXPECT_LT(n, 2000) << "step " << i;
    }
    // A slot of -1 used as an index would land exactly one record in front of the table. Every
    // word there must still be 0, which catches a step that skips its check for a missing object.
    for (std::uint32_t a = game::kGameObjects - game::GameObject::kSize; a < game::kGameObjects; a += 4) {
        ASSERT_EQ(recomp::load_u32(rdram, a), 0u) << std::hex << a;
    }
    EXPECT_EQ(character_record().object_slot(), 0);
}

}  // namespace
