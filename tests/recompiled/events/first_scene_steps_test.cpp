// The event steps of the first scripted scene: each runs while it returns 1, over its step
// halfword and the scene's two actors.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/events/event_step_fixture.hpp"

namespace {

// Slot 101 already holds scene actor 0 from the base fixture, so once the constructor points actor
// 1 at it, both entries name the same object.
constexpr std::uint32_t kSecondActor = 101;

class FirstSceneStepsTest : public test::EventStepTest {
protected:
    FirstSceneStepsTest() {
        scene().set_actors(1, kSecondActor);
        place(kSecondActor, 5, 0.0f, 31.0f, -300.0f);
        recomp::store_f64(rdram, game::kFirstSceneWalkStep, 25.0);
        recomp::store_f64(rdram, game::kFirstSceneCameraStep, 40.0);
        recomp::store_f64(rdram, game::kFirstSceneReturnStep, 30.0);
        recomp::store_f64(rdram, game::kFirstSceneReturnEnd, -320.0);
    }
};

// The checks build on each other. The first walk leaves the actor at -400, and the return starts
// from there: -370 and -340 are still short of the -320 limit, and -310 passes it and ends the
// step. The camera goes from 280 to 240 to 200 in two calls of 40.
TEST_F(FirstSceneStepsTest, EachStepRunsItsFramesAndEndsOnItsLimit) {
    EXPECT_EQ(calls_until_finished(func_8006ED78), 122);
    scene().set_step(0);
    EXPECT_EQ(calls_until_finished(func_8006EDDC), 4);  // -325, -350, -375, -400
    EXPECT_EQ(object(kSecondActor).pos(2), -400.0f);
    EXPECT_EQ(calls(), (std::vector<std::string>{}));
    camera().set_eye(0, 280.0f);
    EXPECT_EQ(calls_until_finished(func_8006EE74), 2);
    EXPECT_EQ(camera().eye(0), 200.0f);
    scene().set_step(0);
    object(kSecondActor).set_rotation(1, 180.0f);
    EXPECT_EQ(calls_until_finished(func_8006EEE4), 4);  // the turn, then -370, -340, -310
    EXPECT_EQ(object(kSecondActor).rotation(1), 0.0f);
    EXPECT_EQ(object(kSecondActor).anim_id(), 1);
}

// With halfword 5 the step still reports running but leaves z at -300, where a working call would
// give -325.
TEST_F(FirstSceneStepsTest, AContinuousStepWithItsHalfwordSetDoesNothing) {
    scene().set_step(5);
    EXPECT_EQ(step(func_8006EDDC), 1u);
    EXPECT_EQ(object(kSecondActor).pos(2), -300.0f);
}

// Returning 0 for the missing actor lets the scene move on instead of waiting forever.
TEST_F(FirstSceneStepsTest, AStepWithoutItsActorFinishes) {
    scene().set_actors(1, -1);
    EXPECT_EQ(step(func_8006EEE4), 0u);
}

}  // namespace
