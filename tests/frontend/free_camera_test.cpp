// The free camera's settings, gate lifetime and input accumulators on the front-end's side.
#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

#include "camera/free_camera.hpp"
#include "support/manual_clock.hpp"

namespace {
namespace free_camera_test {

using namespace zentorik::camera;

// Input counts only while the camera is enabled and its gate is fresh, so the constructor sets
// both up in that order. The settings and the gate outlive a test, so the destructor turns both
// off again.
class FreeCameraFrontTest : public ::testing::Test {
protected:
    // As a member it is built before the constructor body runs, which already advances it and
    // stamps the gate from it.
    test::ManualClockScope clock;
    FreeCameraFrontTest() {
        set_settings(true, 120.0f, 0.15f, false, false, false);
        clock.clock().advance_by(std::chrono::seconds(10));
        set_gate(true, now_ms());
    }
    ~FreeCameraFrontTest() override {
        set_settings(false, 120.0f, 0.15f, false, false, false);
        set_gate(false, 0);
    }
    std::int64_t now_ms() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.clock().elapsed()).count();
    }
};

TEST_F(FreeCameraFrontTest, SettingsAreClampedAndNonFiniteValuesTakeTheirDefaults) {
    // Finite values go to the nearest bound: speed 0 becomes 30 and 1000 becomes 360. NaN and
    // infinity take the defaults 120 and 0.15 instead, so an infinite sensitivity does not end at
    // the upper bound 1.
    const struct {
        float speed, sensitivity, stored_speed, stored_sensitivity;
    } cases[] = {{0.0f, 0.0f, 30.0f, 0.02f},
                 {1000.0f, 5.0f, 360.0f, 1.0f},
                 {std::nanf(""), INFINITY, 120.0f, 0.15f},
                 {200.0f, 0.5f, 200.0f, 0.5f}};
    for (const auto& c : cases) {
        set_settings(true, c.speed, c.sensitivity, true, true, false);
        EXPECT_EQ(zentorik::camera::settings().stick_speed, c.stored_speed);
        EXPECT_EQ(zentorik::camera::settings().mouse_sensitivity, c.stored_sensitivity);
    }
    EXPECT_TRUE(zentorik::camera::settings().invert_y);
    EXPECT_TRUE(capture_mouse_enabled());
}

TEST_F(FreeCameraFrontTest, InputCountsOnlyWhileTheGateIsFreshAndTakingKeepsStickAndZoom) {
    // Stick and zoom are levels, so the second call replaces the first: 2.0 gives way to 0.25. The
    // mouse arguments and the last one are distances and add up: 3 + 3 = 6, 4 + 4 = 8, 1 + 1 = 2.
    apply_input(2.0f, -0.5f, 3.0f, 4.0f, -7.0f, 1.0f);
    apply_input(0.25f, -0.5f, 3.0f, 4.0f, 0.5f, 1.0f);
    EXPECT_EQ(pending_input(), (CameraInput{0.25f, -0.5f, 6.0f, 8.0f, 0.5f, 2.0f}));
    EXPECT_EQ(take_input(), (CameraInput{0.25f, -0.5f, 6.0f, 8.0f, 0.5f, 2.0f}));
    // Taking zeroes the sums so that no distance is applied twice.
    EXPECT_EQ(pending_input(), (CameraInput{0.25f, -0.5f, 0.0f, 0.0f, 0.5f, 0.0f}));

    // The gate was stamped in the constructor, so its age is 149 ms here and 150 ms after the next
    // step, the first age that counts as stale.
    clock.clock().advance_by(std::chrono::milliseconds(149));
    EXPECT_TRUE(input_active());
    clock.clock().advance_by(std::chrono::milliseconds(1));
    EXPECT_FALSE(input_active());  // the game stopped evaluating the gate
    apply_input(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(pending_input(), CameraInput{});

    set_gate(true, now_ms());
    apply_input(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    set_gate(false, now_ms());
    EXPECT_EQ(pending_input(), CameraInput{}) << "a closed gate clears the input";
}

TEST_F(FreeCameraFrontTest, ChangingEnabledCountsClearsTheInputAndDisablingClosesTheGate) {
    // The checks compare with this value because other tests in the process may have moved the
    // counter.
    const std::uint32_t before = zentorik::camera::settings().change_counter;
    apply_input(1.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f);
    set_settings(true, 200.0f, 0.15f, false, false, false);  // enabled unchanged
    EXPECT_EQ(zentorik::camera::settings().change_counter, before);
    EXPECT_EQ(pending_input().mouse_x, 5.0f);
    set_settings(false, 200.0f, 0.15f, false, false, false);
    EXPECT_EQ(zentorik::camera::settings().change_counter, before + 1);
    EXPECT_EQ(pending_input(), CameraInput{});
    EXPECT_FALSE(input_active());
    set_settings(true, 200.0f, 0.15f, false, false, false);
    EXPECT_EQ(zentorik::camera::settings().change_counter, before + 2);
    EXPECT_FALSE(input_active()) << "the gate opens again only when the game evaluates it";
}

}  // namespace free_camera_test
}  // namespace
