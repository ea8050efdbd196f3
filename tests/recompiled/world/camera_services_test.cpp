// The camera's shake, saved view, opening view and aim from one object at another.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "support/game_fakes.hpp"

namespace {

using game::CameraState;

// Provides the conversion factors and amplitude scales that the shake reads. The saved view, the
// aim and the opening view are driven by their own routines, all on the same camera record.
class CameraServicesTest : public test::ObjectTest {
protected:
    const CameraState cam{rdram, game::kCameraState};

    CameraServicesTest() {
        constexpr double kPi = 3.14159265358979323846;
        // Two pairs of pi and 180, each pair 16 bytes long; the vertical shake has a third pair of
        // its own.
        for (std::uint32_t pair = 0; pair < 2; pair++) {
            recomp::store_f64(rdram, game::kShakeRadians + 16 * pair, kPi);
            recomp::store_f64(rdram, game::kShakeRadians + 16 * pair + 8, 180.0);
        }
        recomp::store_f64(rdram, game::kShakeVerticalRadians, kPi);
        recomp::store_f64(rdram, game::kShakeVerticalRadians + 8, 180.0);
        recomp::store_f64(rdram, game::kShakeHorizontalScale, 1.0);
        // Halves the vertical amplitude, so the 20 passed in the shake test acts as 10, while the
        // horizontal 40 stays whole.
        recomp::store_f64(rdram, game::kShakeVerticalScale, 0.5);
    }
    void shake_step() { recomp::call<void>(rdram, &ctx, func_80005FEC); }
    // Adds absolute values, so offsets of opposite sign cannot cancel out and a sum of 0 means
    // that all six are 0.
    float offsets() const {
        float sum = 0.0f;
        for (std::uint32_t i = 0; i < 3; i++) sum += std::fabs(cam.eye_shake(i)) + std::fabs(cam.target_shake(i));
        return sum;
    }
};

TEST_F(CameraServicesTest, AShakeDecaysOverItsFramesAndEndsWithZeroOffsets) {
    recomp::call<void>(rdram, &ctx, func_80005FC4, 4u, 40u, 20u);
    EXPECT_EQ(std::make_tuple(cam.shake_left(), cam.shake_length(), cam.shake_horizontal(), cam.shake_vertical()),
              std::make_tuple(std::uint16_t{4}, std::uint16_t{4}, std::uint16_t{40}, std::uint16_t{20}));
    // A fixed seed makes the run repeatable, and its change at the end shows that the shake drew
    // random numbers.
    recomp::store_u32(rdram, game::kRandomState, 99);
    std::vector<float> strength;
    for (int frame = 0; frame < 4; frame++) {
        shake_step();
        // Each eye offset lies within the amplitude of its frame: 40 x (left / 4), 10 x (left / 4).
        const float f = static_cast<float>(cam.shake_left()) / 4.0f;
        // An upper bound only, because the x offsets alone need not make up the whole horizontal
        // amplitude.
        EXPECT_LE(std::hypot(cam.eye_shake(0), cam.target_shake(0)), 40.0f * f + 1e-3f) << frame;
        // The eye and target offsets in y are the two legs of a right triangle whose hypotenuse is
        // the full amplitude: 7.5 in the first frame.
        EXPECT_NEAR(std::hypot(cam.eye_shake(1), cam.target_shake(1)), 10.0f * f, 1e-3f) << frame;
        strength.push_back(offsets());
    }
    EXPECT_GT(strength[0], strength[2]);
    EXPECT_EQ(strength[3], 0.0f);  // the last frame has factor 0
    EXPECT_NE(recomp::load_u32(rdram, game::kRandomState), 99u);

    // The marker must survive and the random state must stay the same, so a step with no frames
    // left returns before it does any work.
    cam.set_eye_shake(0, 7.0f);  // a shake of 0 frames leaves the offsets
    recomp::call<void>(rdram, &ctx, func_80005FC4, 0u, 40u, 20u);
    const std::uint32_t state = recomp::load_u32(rdram, game::kRandomState);
    shake_step();
    EXPECT_EQ(cam.eye_shake(0), 7.0f);
    EXPECT_EQ(recomp::load_u32(rdram, game::kRandomState), state);
}

TEST_F(CameraServicesTest, TheSavedViewComesBackAndTheAimPlacesTheRequestedPositions) {
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye(i, 1.0f + i);
        cam.set_target(i, 10.0f + i);
    }
    recomp::call<void>(rdram, &ctx, func_80005F3C);
    // Overwrites the live view, so the values checked next can only come from the saved one.
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye(i, 0.0f);
        cam.set_target(i, 0.0f);
    }
    recomp::call<void>(rdram, &ctx, func_80005F80);
    EXPECT_EQ(std::make_tuple(cam.eye(2), cam.target(1)), std::make_tuple(3.0f, 11.0f));

    const auto aim = place(5, 1, 0.0f, 0.0f, 0.0f);
    place(6, 1, 100.0f, 0.0f, 0.0f);
    place(7, 1, 0.0f, 50.0f, 0.0f);
    // Variables 0 and 1 name the slots of the objects to look at and to look from. The offsets
    // follow as raw float bits: 100 + 1 gives the target x of 101, and 50 + 2 the eye y of 52.
    aim.set_vars(0, 6);
    aim.set_vars(1, 7);
    aim.set_vars(2, recomp::float_bits(1.0f));  // target offset x
    aim.set_vars(6, recomp::float_bits(2.0f));  // eye offset y
    recomp::call<void>(rdram, &ctx, func_800064F0, 5u);
    EXPECT_EQ(std::make_tuple(cam.requested_target(0), cam.requested_eye(1)), std::make_tuple(101.0f, 52.0f));
    aim.set_state(1);  // only in state 0
    // If the aim still ran, this move would change the requested target x to 501.
    place(6, 1, 500.0f, 0.0f, 0.0f);
    recomp::call<void>(rdram, &ctx, func_800064F0, 5u);
    EXPECT_EQ(cam.requested_target(0), 101.0f);
}

TEST_F(CameraServicesTest, TheOpeningViewRisesWhileTheConversationRunsAndReleasesTheCamera) {
    test::GameFakes fakes{test::Routine::kConversationStep, test::Routine::kFreeObject};
    // Keeps the faked conversation running until the value is set to 0 further down.
    fakes.page_after = 1;
    recomp::store_f32(rdram, game::kOpeningEyeY, -2000.0f);
    recomp::store_f32(rdram, game::kOpeningEyeZ, 400.0f);
    recomp::store_f32(rdram, game::kOpeningFastHeight, -2790.0f);
    const auto opening = place(9, 1, 0.0f, 0.0f, 0.0f);
    recomp::call<void>(rdram, &ctx, func_800063A0, 9u);
    // The first call freezes the camera, places eye and target and moves on to state 1.
    EXPECT_EQ(std::make_tuple(cam.frozen(), opening.state(), cam.eye(1), cam.target(1), cam.target(2)),
              std::make_tuple(std::uint8_t{1}, 1, -2000.0f, -2794.0f, -350.0f));
    recomp::call<void>(rdram, &ctx, func_800063A0, 9u);  // past the fast height: 6 + 2, and the eye moves in z
    // A step of 6 takes the target from -2794 to -2788, above the fast height of -2790, so 2 more
    // is added and the eye z grows from 400 to 402.
    EXPECT_EQ(std::make_tuple(cam.target(1), cam.eye(2)), std::make_tuple(-2786.0f, 402.0f));
    cam.set_target(1, 499.0f);
    recomp::call<void>(rdram, &ctx, func_800063A0, 9u);
    // The limit is tested before the step: 499 still gets its full 8 and ends at 507, where the
    // next frame leaves it.
    EXPECT_EQ(cam.target(1), 507.0f);
    recomp::call<void>(rdram, &ctx, func_800063A0, 9u);  // at the top: held
    EXPECT_EQ(cam.target(1), 507.0f);
    fakes.page_after = 0;
    // The end of the conversation unfreezes the camera and frees the opening object in the same
    // frame.
    recomp::call<void>(rdram, &ctx, func_800063A0, 9u);
    EXPECT_EQ(cam.frozen(), 0);
    EXPECT_EQ(fakes.noted("free "), std::vector<std::string>{"free 9"});
    // Five calls, five messages: the frame that ends the view still sends one.
    EXPECT_EQ(fakes.noted("message "), std::vector<std::string>(5, "message 12 0 1"));  // one a frame
}

}  // namespace
