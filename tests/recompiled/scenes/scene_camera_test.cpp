// The scene camera: save and restore, glides, framing two objects, the follow, and the moves and
// turns by held input actions.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"

namespace {

using game::CameraState;
using game::SceneCamera;

// Two views of the camera are needed: one on the live eye and target, and one on the scene
// camera's own record of steps, headings and distances.
class SceneCameraTest : public test::SceneTest {
protected:
    const CameraState cam{rdram, game::kCameraState};
    const SceneCamera scene{rdram, game::kSceneCamera};

    SceneCameraTest() {
        constexpr double kPi = 3.14159265358979323846;
        // Both factors turn degrees into radians, so the tests can give their angles in degrees.
        recomp::store_f64(rdram, game::kFramingEyeRadians, kPi / 180.0);
        recomp::store_f64(rdram, game::kFramingTargetRadians, kPi / 180.0);
        // Here the conversion is stored as two doubles, pi and 180, which lie 8 bytes apart.
        for (const std::uint32_t pair : {game::kFollowTargetSinFactors, game::kFollowTargetCosFactors,
                                         game::kFollowEyeSinFactors, game::kFollowEyeCosFactors}) {
            recomp::store_f64(rdram, pair, kPi);
            recomp::store_f64(rdram, pair + 8, 180.0);
        }
        // With 0 and 1 the follow reaches its final heading in a single call, so the expected
        // headings are round numbers.
        recomp::store_f64(rdram, game::kFollowSmoothing, 0.0);
        recomp::store_f64(rdram, game::kFollowSmoothing + 8, 1.0);
        for (std::uint32_t i = 0; i < 8; i++) {
            recomp::store_f64(rdram, game::kCameraInputLimits + 8 * i, 360.0);
        }
    }
    void set_view(float ex, float ey, float ez, float tx, float ty, float tz) const {
        const float v[6] = {ex, ey, ez, tx, ty, tz};
        for (std::uint32_t i = 0; i < 3; i++) {
            cam.set_eye(i, v[i]);
            cam.set_target(i, v[3 + i]);
        }
    }
};

TEST_F(SceneCameraTest, SaveGlideAndRestoreBracketAScene) {
    set_view(1, 2, 3, 4, 5, 6);
    // Saves the current view and freezes the camera. The last call of the test brings this view
    // back.
    recomp::call<void>(rdram, &ctx, func_80025EB8);
    EXPECT_EQ(cam.frozen(), 1);
    // A glide of 0 frames takes the whole way in one step and leaves 1.0 in the caller's word.
    recomp::Frame frame(&ctx, 0x20);
    recomp::call<void>(rdram, &ctx, func_80025F18, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 0.0f);
    // The frame count is the seventh argument, so it lies in the caller's stack area at 6 * 4 =
    // 0x18. The callee replaces the 0 there with 1, which avoids a division by zero.
    EXPECT_EQ(recomp::load_f32(rdram, frame.at(0x18)), 1.0f);
    // The whole way in one step: 11 - 1 for the eye's x and 16 - 6 for the target's z.
    EXPECT_EQ(std::make_tuple(scene.eye_step(0), scene.target_step(2)), std::make_tuple(10.0f, 10.0f));
    // Replaces the first glide, which was never stepped. The target's z has 20 to go in 4 frames,
    // so 5 a frame, and two steps bring it from 6 to 16. The eye is already at its goal and stays.
    recomp::call<void>(rdram, &ctx, func_80025F18, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 26.0f, 4.0f);
    recomp::call<void>(rdram, &ctx, func_80026380);
    recomp::call<void>(rdram, &ctx, func_80026380);
    EXPECT_EQ(cam.target(2), 16.0f);
    EXPECT_EQ(cam.eye(0), 1.0f);
    recomp::call<void>(rdram, &ctx, func_80026410);
    EXPECT_EQ(std::make_tuple(cam.frozen(), cam.target(2)), std::make_tuple(std::uint8_t{0}, 6.0f));
}

TEST_F(SceneCameraTest, FramingTwoObjectsAtOnePlaceLooksFromTheirExtraDistances) {
    place(10, 1, 50.0f, 0.0f, 50.0f);
    place(11, 1, 50.0f, 20.0f, 50.0f);
    set_view(0, 0, 0, 0, 0, 0);
    // Nine arguments take 36 bytes, which the stack's 8-byte alignment rounds up to 0x28.
    recomp::Frame frame(&ctx, 0x28);
    recomp::call<void>(rdram, &ctx, func_80025FE8, 10u, 11u, 30.0f, 100.0f, 0.0f, 60.0f, 0.0f, 0.0f, 1.0f);
    // One place: the eye its extra distance from the point, the target on it.
    recomp::call<void>(rdram, &ctx, func_80026380);
    // Two objects at one x and z give no direction between them, so only the eye's distance is
    // checked.
    EXPECT_NEAR(std::hypot(cam.eye(0) - 50.0f, cam.eye(2) - 50.0f), 100.0f, 1e-3f);
    EXPECT_EQ(cam.eye(1), 30.0f);
    EXPECT_NEAR(cam.target(0), 50.0f, 1e-3f);
    EXPECT_NEAR(cam.target(2), 50.0f, 1e-3f);
    // The height of 60 is added to the second object's y of 20, while the eye's 30 is added to the
    // first object's y of 0.
    EXPECT_EQ(cam.target(1), 80.0f);
    // A slot outside the table changes nothing.
    recomp::call<void>(rdram, &ctx, func_80025FE8, 300u, 11u, 30.0f, 100.0f, 0.0f, 60.0f, 0.0f, 0.0f, 1.0f);
}

TEST_F(SceneCameraTest, TheFollowSmoothsOnlyPastTheDeadZone) {
    place(10, 1, 0.0f, 0.0f, 0.0f);
    place(11, 1, 0.0f, 0.0f, 100.0f);
    scene.set_eye_distance(300.0f);
    scene.set_eye_height(40.0f);
    scene.set_target_height(60.0f);
    struct Case {
        float heading, desired, dead_zone, expected;
    };
    // Within the dead zone the heading stays, and past it the heading stops at the zone's edge: 30
    // - 10 = 20, or 0 + 2 = 2 when coming from above. Turns take the short way round, so 350 to 10
    // goes up through 360, and a result of 360 is stored as 0.
    const Case cases[] = {{0, 10, 10, 0}, {0, 30, 10, 20}, {350, 10, 0, 10}, {340, 0, 0, 0}, {10, 0, 2, 2}};
    for (const Case& c : cases) {
        scene.set_follow_heading(c.heading);
        scene.set_desired_heading(c.desired);
        recomp::call<void>(rdram, &ctx, func_8002646C, 10u, 11u, c.dead_zone);
        EXPECT_NEAR(scene.follow_heading(), c.expected, 1e-4f) << c.heading << " " << c.desired;
    }
    scene.set_follow_heading(0.0f);
    scene.set_desired_heading(0.0f);
    recomp::call<void>(rdram, &ctx, func_8002646C, 10u, 11u, 0.0f);
    EXPECT_NEAR(cam.target(2), 100.0f, 1e-3f);
    // Heading 0 looks along positive z from object 10 towards object 11, so the eye stands 300
    // behind object 10.
    EXPECT_NEAR(cam.eye(2), -300.0f, 1e-3f);
    EXPECT_EQ(std::make_tuple(cam.eye(1), cam.target(1)), std::make_tuple(40.0f, 60.0f));
    object(11).set_in_use(0);  // a free B: the look point is A itself
    recomp::call<void>(rdram, &ctx, func_8002646C, 10u, 11u, 0.0f);
    EXPECT_NEAR(cam.target(2), 0.0f, 1e-3f);
}

TEST_F(SceneCameraTest, HeldActionsMoveTheCameraByTheirFirstRule) {
    struct Case {
        std::vector<std::uint32_t> held;
        float eye[3], target[3];
    };
    // The first three rows shift eye and target together, which keeps the viewing direction. The
    // last three move the eye alone, which changes it.
    const Case cases[] = {
        {{15, 8}, {0, 0, -2}, {0, 0, -2}},     {{14}, {0, 0, 2}, {0, 0, 2}},
        {{10, 13}, {0, 10, 0}, {0, 10, 0}},    {{2}, {0, -2, 0}, {0, 0, 0}},
        {{1}, {-2, 0, 0}, {0, 0, 0}},          {{12}, {0, 0, 200}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        set_view(0, 0, 0, 0, 0, 0);
        // Hold counts stay in memory between rows, so all sixteen are cleared before the row's own
        // are set.
        for (std::uint32_t a = 0; a < 16; a++) input(3).set_hold(a, 0);
        for (const std::uint32_t a : c.held) input(3).set_hold(a, 7);
        recomp::call<void>(rdram, &ctx, func_800284A4, 2.0f, 5u, 3u);
        for (std::uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(cam.eye(i), c.eye[i]) << c.held[0] << " " << i;
            EXPECT_EQ(cam.target(i), c.target[i]) << c.held[0] << " " << i;
        }
    }
}

// The angles live in game memory and are passed by address, so three neighbouring words are set
// aside here.
TEST_F(SceneCameraTest, TurningAnglesByInputNeitherWrapsBelowZeroNorMissesTheLimit) {
    const std::uint32_t a = 0x80500000, b = a + 4, w = a + 8;
    recomp::store_f32(rdram, a, 0.0f);
    input(1).set_hold(14, 3);
    recomp::call<void>(rdram, &ctx, func_8002875C, 1.0f, 5u, a, 1u);
    recomp::call<void>(rdram, &ctx, func_8002875C, 1.0f, 5u, a, 1u);
    // Two steps of 1 down from 0 give -2 and not 358: the angle is not wrapped below zero.
    EXPECT_EQ(recomp::load_f32(rdram, a), -2.0f);
    input(1).set_hold(14, 0);
    input(1).set_hold(15, 3);
    recomp::store_f32(rdram, a, 359.5f);
    recomp::call<void>(rdram, &ctx, func_8002875C, 1.0f, 5u, a, 1u);
    // 359.5 + 1 = 360.5 passes the limit of 360 and becomes 0, not the remainder of 0.5.
    EXPECT_EQ(recomp::load_f32(rdram, a), 0.0f);
    input(1).set_hold(15, 0);

    recomp::store_f32(rdram, a, 1.0f);
    recomp::store_f32(rdram, b, 1.0f);
    recomp::store_f32(rdram, w, 1.0f);
    input(1).set_hold(3, 1);  // actions 2 and 3 both raise A
    recomp::call<void>(rdram, &ctx, func_80028874, 1.0f, 10u, a, b, w, 1u);
    EXPECT_EQ(recomp::load_f32(rdram, a), 2.0f);
    input(1).set_hold(3, 0);
    input(1).set_hold(4, 1);
    recomp::call<void>(rdram, &ctx, func_80028874, 1.0f, 10u, a, b, w, 1u);
    // A step of 1 down would leave the first angle at 1, so the 0 shows that action 4 resets all
    // three values.
    EXPECT_EQ(std::make_tuple(recomp::load_f32(rdram, a), recomp::load_f32(rdram, b), recomp::load_f32(rdram, w)),
              std::make_tuple(0.0f, 0.0f, 0.0f));
}

}  // namespace
