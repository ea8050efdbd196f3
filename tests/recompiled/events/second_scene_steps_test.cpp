// The event steps of the second scripted scene: for each step its phases and how long they last,
// where it leaves the camera and the actors, and what it spawns, frees, plays or sets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/events/event_step_fixture.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"

namespace {

using Calls = std::vector<std::string>;
// Both slots lie outside 101 to 105, so neither object replaces a scene actor.
constexpr std::uint32_t kExtra = 110, kSmallActor = 120;

// Puts the constants that the steps read from RDRAM in place, along with the extra object at (187,
// 40, -187), from which the small actor later leaps. The frame counts and distances in the tests
// follow from these values.
class SecondSceneStepsTest : public test::EventStepTest {
protected:
    SecondSceneStepsTest() {
        recomp::store_f64(rdram, game::kSecondScenePanFrames, 180.0);
        recomp::store_f64(rdram, game::kSecondScenePanEndY, 40.0);
        recomp::store_f64(rdram, game::kSecondScenePanEndZ, -280.0);
        recomp::store_f64(rdram, game::kSecondSceneWalkStep, 10.0);
        recomp::store_f64(rdram, game::kSecondSceneWalkEnd, 150.0);
        recomp::store_f64(rdram, game::kSecondSceneGrowthStep, 0.5);
        recomp::store_f64(rdram, game::kSecondSceneRiseStep, 1.5);
        recomp::store_f64(rdram, game::kSecondSceneRiseEnd, -180.0);
        scene().set_extra(kExtra);
        place(kExtra, 410, 187.0f, 40.0f, -187.0f);
    }
};

// The speeds are the target's distances divided by the frame count: (580 - 40) / 180 = 3 in y and
// (-100 + 280) / 180 = 1 in z. The eye moves by the same amounts, from 600 to 60 and from 50 to
// -130, so the camera keeps its angle.
TEST_F(SecondSceneStepsTest, TheCameraWaitsThenClosesInOver180Frames) {
    camera().set_eye(1, 600.0f);
    camera().set_eye(2, 50.0f);
    camera().set_target(1, 580.0f);
    camera().set_target(2, -100.0f);
    // 1 call to start, 121 of waiting, 180 of moving, then the one that finds the count run out.
    for (int n = 1; n <= 302; n++) {
        ASSERT_EQ(step(func_8006D5E4), 1u) << n;
    }
    expect_camera({0.0f, 60.0f, -130.0f}, {0.0f, 40.0f, -280.0f});
    EXPECT_EQ(recomp::load_f32(rdram, game::kSecondScenePanY), 3.0f);
    EXPECT_EQ(recomp::load_f32(rdram, game::kSecondScenePanZ), 1.0f);
    EXPECT_EQ(step(func_8006D5E4), 0u);
    expect_camera({0.0f, 60.0f, -130.0f}, {0.0f, 40.0f, -280.0f});  // the last call moves nothing
}

TEST_F(SecondSceneStepsTest, TheLastTwoActorsWalkUntilTheFourthReachesItsMark) {
    scene_actor(3).set_pos(2, 200.0f);
    scene_actor(4).set_pos(2, 220.0f);
    EXPECT_EQ(step(func_8006D71C), 1u);
    EXPECT_EQ(scene_actor(3).anim_id(), 1);
    EXPECT_EQ(scene_actor(4).anim_id(), 1);
    // The first call only started the walking animation, since z was still 200. Setting the
    // walking phase directly makes the count begin with the first move.
    scene().set_step(10);
    // The loop adds 1 for each call that returns nonzero, so starting at 1 accounts for the call
    // that finishes. Actor 3 decides when the walk ends; actor 4 makes the same five moves of 10,
    // from 220 to 170.
    int calls = 1;
    while (step(func_8006D71C) != 0 && calls < 100) calls++;
    EXPECT_EQ(calls, 5);  // 190, 180, 170, 160, 150
    EXPECT_EQ(scene_actor(3).pos(2), 150.0f);
    EXPECT_EQ(scene_actor(4).pos(2), 170.0f);
    EXPECT_EQ(scene_actor(3).anim_id(), 0);
    EXPECT_EQ(scene_actor(4).anim_id(), 0);
}

// Each step runs twice. With halfword 10 it must return 1 and touch nothing; from 0 it must do its
// placing and finish in that same call.
TEST_F(SecondSceneStepsTest, OneShotStepsPlaceTheCameraAndActorsOnceOnly) {
    const test::Point side_eye{110.0f, 6.0f, 113.0f}, side_target{-288.0f, 66.0f, -97.0f};
    const test::Point line_eye{135.0f, 25.0f, 160.0f}, line_target{-83.0f, 10.0f, -41.0f};
    struct Case {
        // The check holds what a step does beyond the camera and runs right after its own step,
        // because a later step may move the same actors again.
        RecompiledFunction* fn;
        test::Point eye, target;
        std::function<void()> check;
    };
    // The line-up step, last in the table, also places the small actor, and it finds it through
    // step object 0.
    scene().set_step_objects(0, kSmallActor);
    place(kSmallActor, 5, 0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {func_8006D824, side_eye, side_target,
         [&] {
             EXPECT_EQ(scene_actor(4).rotation(1), 150.0f);
             EXPECT_EQ(scene_actor(3).rotation(1), 120.0f);
         }},
        {func_8006D8D0, {0.0f, 90.0f, 61.0f}, {0.0f, 69.0f, -138.0f}, [] {}},
        {func_8006D938, side_eye, side_target,
         [&] {
             EXPECT_EQ(scene_actor(0).pos(1), 1.0f);
             EXPECT_EQ(scene_actor(0).pos(2), 35.0f);
         }},
        {func_8006DA0C, {187.0f, 30.0f, 35.0f}, {187.0f, 30.0f, -165.0f}, [] {}},
        {func_8006DDA0, line_eye, line_target,
         [&] {
             // One row per actor: x, z and the rotation about the vertical axis.
             const float marks[5][3] = {{0, 35, 80}, {20, 35, 80}, {-5, 55, 100}, {0, 75, 100}, {5, 95, 100}};
             for (std::uint32_t i = 0; i < 5; i++) {
                 EXPECT_EQ(scene_actor(i).pos(0), marks[i][0]) << i;
                 EXPECT_EQ(scene_actor(i).pos(2), marks[i][1]) << i;
                 EXPECT_EQ(scene_actor(i).rotation(1), marks[i][2]) << i;
             }
             EXPECT_EQ(object(kSmallActor).pos(0), 70.0f);
             EXPECT_EQ(object(kSmallActor).pos(2), 50.0f);
             EXPECT_EQ(object(kSmallActor).rotation(1), -80.0f);
         }},
    };
    for (const Case& c : cases) {
        // No case has an eye x of 999, so the value survives only if the step leaves the camera
        // alone.
        camera().set_eye(0, 999.0f);
        scene().set_step(10);
        EXPECT_EQ(step(c.fn), 1u);
        EXPECT_EQ(camera().eye(0), 999.0f);
        EXPECT_EQ(calls_until_finished(c.fn), 1);
        expect_camera(c.eye, c.target);
        c.check();
    }
}

// Only the first scale is set beforehand, yet all three end at 3.5, so the growth of the first is
// carried to the others. Five calls of 0.5 take it from 1.0 to 3.5.
TEST_F(SecondSceneStepsTest, TheExtraObjectGrowsUntilItsScaleReaches3Point5) {
    object(kExtra).set_scale(0, 1.0f);
    EXPECT_EQ(calls_until_finished(func_8006DA84), 5);  // 1.5 ... 3.5, the call that reaches it ends
    for (std::uint32_t i = 0; i < 3; i++) EXPECT_EQ(object(kExtra).scale(i), 3.5f);
}

// The leap starts at the extra object's (187, 40, -187). Four rising frames add 1.5 to y and 2 to
// z each, giving y 46 and z -179, the first z past the -180 limit. Then 45 falling frames take 1
// from y and add 1 to z, ending at y 1 and z -134.
TEST_F(SecondSceneStepsTest, TheSmallActorLeapsFromTheExtraObjectAndLands) {
    // The fake spawn hands out these slots in order; -1 stands for a spawn that found no room.
    fakes.spawn_slots = {kSmallActor};
    EXPECT_EQ(calls_until_finished(func_8006DB3C), 50);  // the spawn, 4 frames rising, 45 falling
    EXPECT_EQ(calls(), (Calls{"spawn-bare 2 5 (187,40,-187)", "sound 48 1", "sound 166 1"}));
    const auto a = object(kSmallActor);
    EXPECT_EQ(scene().step_objects(0), kSmallActor);
    EXPECT_EQ(a.callback(), game::address_of::func_8002D6BC);
    EXPECT_EQ(a.anim_mode(), 2);
    // The palette comes from a table of 4-byte words indexed by the object's type, here 5.
    EXPECT_EQ(a.texture_override(), recomp::load_u32(rdram, game::kTypePalettes + 4 * 5));
    EXPECT_EQ(a.anim_id(), 0);
    EXPECT_EQ(a.pos(2), -179.0f + 45.0f);
    EXPECT_EQ(a.pos(1), 1.0f);
    expect_camera({260.0f, 62.0f, 104.0f}, {188.0f, 53.0f, -96.0f});
}

// The third object follows the second: its vars(0) holds slot 131. The end step runs on the
// effects the first step stored, so the two must be called in this order.
TEST_F(SecondSceneStepsTest, TheSetPieceSpawnsItsThreeObjectsAndItsEndFreesThem) {
    fakes.spawn_slots = {130, 131, 132};
    EXPECT_EQ(calls_until_finished(func_8006DFA0), 2);
    EXPECT_EQ(calls(), (Calls{"stop music 0", "music 11 0", "spawn-bare 6 388 (0,0,0)", "spawn-bare 2 91 (0,100,40)",
                              "spawn 6 78 (0,100,40)"}));
    EXPECT_EQ(object(131).callback(), game::address_of::func_80028C00);
    EXPECT_EQ(object(132).callback(), game::address_of::func_80028CF8);
    EXPECT_EQ(object(132).vars(0), 131u);
    expect_camera({219.0f, 159.0f, 350.0f}, {92.0f, 79.0f, 149.0f});

    scene().set_effects(0, -1);  // a spawn that found no room is not freed
    EXPECT_EQ(calls_until_finished(func_8006E158), 1);
    EXPECT_EQ(calls(), (Calls{"music 43 0", "free 131", "free 132"}));
    expect_camera({135.0f, 25.0f, 160.0f}, {-83.0f, 10.0f, -41.0f});
}

// The follower needs its carrier's slot, so when the second spawn fails the third isn't even
// tried. That is why the log has one spawn less and effects(2) is -1.
TEST_F(SecondSceneStepsTest, TheSetPieceWithoutItsCarrierSpawnsNoFollower) {
    fakes.spawn_slots = {130, -1};
    EXPECT_EQ(calls_until_finished(func_8006DFA0), 2);
    EXPECT_EQ(calls(), (Calls{"stop music 0", "music 11 0", "spawn-bare 6 388 (0,0,0)", "spawn-bare 2 91 (0,100,40)"}));
    EXPECT_EQ(scene().effects(2), -1);
}

TEST_F(SecondSceneStepsTest, TheSmallActorWalksBackIsFreedAndTheLineUpShotFollowsASecondLater) {
    scene().set_step_objects(0, kSmallActor);
    place(kSmallActor, 5, 70.0f, 0.0f, 50.0f);
    EXPECT_EQ(step(func_8006E21C), 1u);
    EXPECT_EQ(object(kSmallActor).pos(0), 187.0f);
    EXPECT_EQ(object(kSmallActor).rotation(1), 180.0f);
    EXPECT_EQ(object(kSmallActor).anim_id(), 2);
    expect_camera({187.0f, 30.0f, 35.0f}, {187.0f, 30.0f, -165.0f});
    // Counts the calls that returned nonzero, beginning with the one above; the call that finishes
    // is left out. In all that makes 149 calls: one to place the actor, 87 to walk and 61 to wait.
    int n = 1;
    while (step(func_8006E21C) != 0 && n < 1000) n++;
    EXPECT_EQ(n, 87 + 61);  // -101 ... -187, then the wait of 61 calls
    EXPECT_EQ(calls(), (Calls{"free 120"}));
    expect_camera({135.0f, 25.0f, 160.0f}, {-83.0f, 10.0f, -41.0f});
}

}  // namespace
