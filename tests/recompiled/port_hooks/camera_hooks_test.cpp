// The free camera's gate and orbit over a synthetic play state, with the game's sphere sweep
// replaced by a fake ground that stops the camera at a wall.
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/camera_hooks.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/manual_clock.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace camera_hooks_test {

using namespace zentorik::camera;
using zentorik::game_hooks::CameraInput;
using zentorik::game_hooks::CameraSettings;

// What the front-end would hold: the settings, the input accumulators and the gate's outcome.
struct FakeFrontEnd {
    CameraSettings settings;
    CameraInput input;
    bool allowed = false;
    std::int64_t stamp = -1;
};
FakeFrontEnd g_front;
// These references alias the fields of g_front, so a value a test writes here is what the policy
// lambdas hand out on their next call.
CameraSettings& g_settings = g_front.settings;
CameraInput& g_input = g_front.input;
bool& g_allowed = g_front.allowed;
std::int64_t& g_stamp = g_front.stamp;
float g_wall = std::numeric_limits<float>::infinity();  // how far the fake ground lets a sweep go
std::vector<std::string> g_calls;
// The radius and the start x are kept as raw bits so that a test can compare them exactly. The
// stack array holds the five arguments that follow the first four.
struct SweepArgs {
    std::uint32_t result, stage, radius_bits, start_x_bits, sp;
    float stack[5];
};
SweepArgs g_last_sweep{};

// The game's sphere sweep over a fake ground: the sphere gets at most g_wall along its move.
void fake_sweep(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [result, stage, radius, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, ctx);
    const std::uint32_t sp = recomp::arg_u32(ctx, reg::sp);
    // Register a3 is read a second time as a bare word, because the test wants proof that the
    // start x travels there as float bits.
    g_last_sweep = {result, stage, recomp::float_bits(radius), recomp::arg_u32(ctx, reg::a3), sp, {y, z, dx, dy, dz}};
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A 300 unit move against a wall at 100 gives k = 1/3, while a move shorter than the wall
    // distance stays whole. A move of zero length takes the 1.0f branch as long as g_wall is not
    // negative, so it never divides by zero.
    const float k = length > g_wall ? g_wall / length : 1.0f;
    // The position reached goes to offsets 0x0C, 0x10 and 0x14 of the result record, and the rest
    // of the record is left untouched.
    recomp::store_f32(rdram, result + 0x0C, x + dx * k);
    recomp::store_f32(rdram, result + 0x10, y + dy * k);
    recomp::store_f32(rdram, result + 0x14, z + dz * k);
}

// Each test starts with the gate's conditions met, a wanted distance of 300 and no orbit taken
// yet. The state lives in globals because the policy's lambdas capture nothing, so the constructor
// has to put every global back before it installs them.
class FreeCameraTest : public RdramTest {
protected:
    static constexpr std::uint32_t kInput = 0x80300000;
    test::ManualClockScope clock;
    test::GameOverrides overrides{{"func_80019058", fake_sweep},
                                  {"func_80005FEC", [](std::uint8_t*, RegisterContext*) { g_calls.push_back("shake"); }},
                                  {"func_80004794", [](std::uint8_t*, RegisterContext*) { g_calls.push_back("heading"); }}};
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    const game::PlayState play{rdram, game::kPlayState};
    const game::CameraState camera{rdram, game::kCameraState};

    FreeCameraTest() {
        g_settings = {};
        g_settings.enabled = true;
        g_input = {};
        g_allowed = false;
        g_stamp = -1;
        g_wall = std::numeric_limits<float>::infinity();
        g_calls.clear();
        zentorik::game_hooks::install_hook_policy(
            {.camera_settings = [] { return g_settings; },
             .set_camera_gate =
                 [](bool allowed, std::int64_t stamp) {
                     g_allowed = allowed;
                     g_stamp = stamp;
                 },
             .take_camera_input =
                 [] {
                     const CameraInput taken = g_input;
                     // Mouse and wheel are amounts of movement and are used up by one frame. The
                     // stick and zoom values stay, as a held stick would, so a test sets them once
                     // and they act on each following frame until the input is cleared.
                     g_input.mouse_x = g_input.mouse_y = g_input.wheel = 0;
                     return taken;
                 },
             .clear_camera_input = [] { g_input = {}; }});
        reset();
        // Ordinary free play: character 1, its input record unlocked, the basic camera.
        play.set_current_character(1);
        play.set_hold_counters(1, kInput);
        // Bit 0x02 is the one that matters to the gate: 0x12 lets it open, and the gate test
        // closes it with 0x10.
        game::GameState(rdram, game::kGameState).set_pre_draw_bits(0x12);
        set_player(0.0f, 0.0f, 0.0f);
        // The eye sits 300 behind and 65 above the target, which gives heading 0 and a pitch of
        // about 12.2 degrees.
        set_game_camera({0.0f, 100.0f, 300.0f}, {0.0f, 35.0f, 0.0f});
        restore_zoom();
    }
    // The wanted distance outlives resets: two wheel turns bring it back to 300.
    void restore_zoom() {
        frame();  // the first frame takes the orbit and drops the input
        // One wheel unit is worth 30, so -100 overshoots from any distance an earlier test may
        // have left and stops at the upper limit of 600. From that known value, 10 units take off
        // exactly 300.
        g_input.wheel = -100.0f;  // to 600
        frame();
        g_input.wheel = 10.0f;  // to 300
        frame();
        // The orbit taken by these warm-up frames must go, and the camera they moved must be put
        // back, or the test's own first frame would not start from the game's camera.
        reset();
        set_game_camera({0.0f, 100.0f, 300.0f}, {0.0f, 35.0f, 0.0f});
        g_calls.clear();
    }
    // The policy is removed last, so that later tests in the same process do not run with this
    // fixture's lambdas.
    ~FreeCameraTest() override {
        reset();
        zentorik::game_hooks::install_hook_policy({});
    }
    void set_player(float x, float y, float z) {
        play.set_player_pos(0, x);
        play.set_player_pos(1, y);
        play.set_player_pos(2, z);
    }
    void set_game_camera(Vec3 eye, Vec3 target) {
        const float e[] = {eye.x, eye.y, eye.z}, t[] = {target.x, target.y, target.z};
        for (std::uint32_t i = 0; i < 3; i++) {
            camera.set_eye(i, e[i]);
            camera.set_target(i, t[i]);
        }
    }
    // Runs one game frame of 1/60 s unless told otherwise. The gate hook has to come before the
    // camera hook, which returns 0 when the gate is closed and 1 when it has placed the free
    // camera.
    std::uint32_t frame(std::chrono::nanoseconds after = std::chrono::nanoseconds(16'666'667)) {
        clock.clock().advance_by(after);
        zentorik::camera::update_game_state_hook(rdram);
        return zentorik::camera::camera_update_hook(rdram, &ctx);
    }
    float heading() const { return play.camera_heading(); }
};

// Each condition is broken alone. The loop first restores every value and checks that the gate
// opens, so a failure points at the one break that was applied last.
TEST_F(FreeCameraTest, TheGateOpensOnlyInOrdinaryFreePlay) {
    const std::vector<std::pair<const char*, std::function<void()>>> breaks = {
        {"disabled", [] { g_settings.enabled = false; }},
        {"character 4", [&] { play.set_current_character(4); }},
        {"input pointer off a word", [&] { play.set_hold_counters(1, kInput + 2); }},
        {"input pointer past memory", [&] { play.set_hold_counters(1, 0x803FFF50); }},
        {"input pointer null", [&] { play.set_hold_counters(1, 0); }},
        {"input locked", [&] { recomp::store_u8(rdram, kInput + 0xA8, 1); }},
        {"camera mode 2", [&] { camera.set_mode(2); }},
        {"scripted camera", [&] { camera.set_locked(1); }},
        {"camera byte 0x70", [&] { camera.set_frozen(1); }},
        {"paused", [&] { play.set_pause(1); }},
        {"no camera pre-draw", [&] { game::GameState(rdram, game::kGameState).set_pre_draw_bits(0x10); }},
    };
    for (const auto& [name, apply] : breaks) {
        g_settings.enabled = true;
        play.set_current_character(1);
        play.set_hold_counters(1, kInput);
        recomp::store_u8(rdram, kInput + 0xA8, 0);
        camera.set_mode(1);
        camera.set_locked(0);
        camera.set_frozen(0);
        play.set_pause(0);
        game::GameState(rdram, game::kGameState).set_pre_draw_bits(0x12);
        update_game_state_hook(rdram);
        EXPECT_TRUE(g_allowed) << "before " << name;
        // A value other than zero is needed here, or the check that a closed gate clears the input
        // would pass without any clearing.
        g_input.stick_x = 1.0f;
        apply();
        update_game_state_hook(rdram);
        EXPECT_FALSE(g_allowed) << name;
        EXPECT_EQ(g_input.stick_x, 0.0f) << name << ": a closed gate clears the input";
        EXPECT_EQ(camera_update_hook(rdram, &ctx), 0u) << name;
    }
    // The last break in the table is still in force after the loop and has to be undone first.
    game::GameState(rdram, game::kGameState).set_pre_draw_bits(0x12);
    play.set_hold_counters(1, 0x803FFF4C);  // the last pointer the gate takes
    clock.clock().advance_by(std::chrono::milliseconds(1234));
    update_game_state_hook(rdram);
    EXPECT_TRUE(g_allowed);
    // The stamp is the clock's elapsed time in whole milliseconds. It is computed rather than
    // written as 1234 because the fixture's warm-up frames have already moved the clock.
    EXPECT_EQ(g_stamp, std::chrono::duration_cast<std::chrono::milliseconds>(clock.clock().elapsed()).count());
}

TEST_F(FreeCameraTest, TheFirstFrameTakesTheGamesCameraAndPlacesTheOrbit) {
    // Starting from 7 makes the hook's write of 0 visible at the end of the test.
    camera.set_distance_steps(7);
    ASSERT_EQ(frame(), 1u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"shake", "heading"}));
    // Seen from behind (+z) at pitch asin(65 / |(0, 65, 300)|), 300 away from the look-at point.
    const float pitch = std::asin(65.0f / std::sqrt(65.0f * 65.0f + 300.0f * 300.0f)) * 180.0f / 3.14159265f;
    EXPECT_NEAR(play.camera_pitch(), pitch, 1e-3);
    EXPECT_NEAR(heading(), 0.0f, 1e-4);
    // The distance is the wanted 300, not the 306.96 between the game's eye and target. Only the
    // direction is taken over from the game's camera.
    EXPECT_EQ(play.camera_distance(), 300.0f);
    EXPECT_NEAR(camera.target(1), 35.0f, 1e-4);  // height 35 above the player: already the target
    // The horizontal part is 300 * cos(12.2 degrees), about 293.2.
    EXPECT_NEAR(camera.eye(2), 300.0f * std::cos(pitch * 3.14159265f / 180.0f), 1e-2);
    // The hook has to write the eye and the target twice, once to the fields and once to their
    // copies.
    EXPECT_EQ(camera.eye(0), camera.eye_copy(0));
    EXPECT_EQ(camera.target(1), camera.target_copy(1));
    EXPECT_EQ(camera.distance_steps(), 0);
}

TEST_F(FreeCameraTest, TheStickTurnsAtItsSpeedAndAStallStartsAgainWithAFixedStep) {
    ASSERT_EQ(frame(), 1u);
    g_input.stick_x = 1.0f;
    ASSERT_EQ(frame(), 1u);  // 1/60 s at 120 degrees per second
    // 120 degrees per second for 1/60 s is 2 degrees. A stick to the right lowers the heading, and
    // 0 - 2 wraps to 358.
    EXPECT_NEAR(heading(), 358.0f, 1e-3);
    g_settings.invert_x = true;
    ASSERT_EQ(frame(), 1u);
    EXPECT_NEAR(heading(), 0.0f, 1e-3);
    g_settings.invert_x = false;
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(frame(), 1u);
    }
    // Five frames of 2 degrees take the heading from 0 down to 350.
    EXPECT_NEAR(heading(), 350.0f, 1e-3);
    ASSERT_EQ(frame(std::chrono::milliseconds(300)), 1u);  // initialises again: no jump, the input dropped
    EXPECT_NEAR(heading(), 350.0f, 1e-3);
    EXPECT_EQ(g_input.stick_x, 0.0f);
    g_input.stick_x = 1.0f;
    // At most 1/15 s is counted, which is 8 degrees and leads from 350 to 342. The full 0.2 s
    // would have turned 24 degrees. So 200 ms still counts as a long frame, while the 300 ms above
    // was a stall.
    ASSERT_EQ(frame(std::chrono::milliseconds(200)), 1u);  // a long frame steps at most 1/15
    EXPECT_NEAR(heading(), 342.0f, 1e-3);
}

TEST_F(FreeCameraTest, PausingHandsControlBackAndReturningKeepsTheOrbit) {
    ASSERT_EQ(frame(), 1u);
    g_input.stick_x = 1.0f;
    g_input.stick_y = 1.0f;
    for (int i = 0; i < 30; i++) {
        ASSERT_EQ(frame(), 1u);
    }
    const float yaw = heading(), pitch = play.camera_pitch();
    // The paused frame closes the gate and so clears the stick, which is why the exact comparison
    // of yaw and pitch further down can hold.
    play.set_pause(1);
    EXPECT_EQ(frame(), 0u);
    camera.set_mode(3);
    play.set_pause(0);
    EXPECT_EQ(frame(), 0u);
    // Mode 0 is accepted as well as the mode 1 that the gate test uses, while modes 2 and 3 are
    // refused.
    camera.set_mode(0);
    set_game_camera({500.0f, 0.0f, 0.0f}, {0.0f, 35.0f, 0.0f});  // the game moved its camera meanwhile
    ASSERT_EQ(frame(), 1u);  // the input was cleared: no turn
    // Reading the game's moved camera would have given 90 here, so equality shows that the kept
    // orbit was used.
    EXPECT_EQ(heading(), yaw);
    EXPECT_EQ(play.camera_pitch(), pitch);

    // A reset (or a change of the setting) forgets the orbit: the game's camera gives the yaw.
    reset();
    set_game_camera({500.0f, 0.0f, 0.0f}, {0.0f, 35.0f, 0.0f});
    ASSERT_EQ(frame(), 1u);
    // An eye on the +x side of the target means heading 90, just as one on +z means 0.
    EXPECT_NEAR(heading(), 90.0f, 1e-3);
}

TEST_F(FreeCameraTest, TheWheelAndTheZoomMoveTheWantedDistanceWithinItsRange) {
    ASSERT_EQ(frame(), 1u);
    g_input.wheel = 1.0f;
    ASSERT_EQ(frame(), 1u);
    EXPECT_EQ(play.camera_distance(), 270.0f);
    g_input.zoom = 1.0f;
    // Sixty frames make one second, so the held zoom adds 240 to the 270 left by the wheel.
    for (int i = 0; i < 60; i++) {
        ASSERT_EQ(frame(), 1u);
    }
    EXPECT_NEAR(play.camera_distance(), 510.0f, 0.05f);  // 240 per second
    // Another second would lead to 750, but the distance stops at 600.
    for (int i = 0; i < 60; i++) {
        ASSERT_EQ(frame(), 1u);
    }
    EXPECT_EQ(play.camera_distance(), 600.0f);
    g_input.zoom = 0.0f;
    // 100 units would take off 3000, so the distance ends at the lower limit of 80.
    g_input.wheel = 100.0f;
    ASSERT_EQ(frame(), 1u);
    EXPECT_EQ(play.camera_distance(), 80.0f);
    reset();
    ASSERT_EQ(frame(), 1u);
    EXPECT_EQ(play.camera_distance(), 80.0f) << "the zoom survives a reset";
}

// The eye moves in within a single frame when something is in the way, but takes more than one
// frame to return once the way is clear.
TEST_F(FreeCameraTest, GeometryPullsTheCameraInAtOnceAndItEasesBackOut) {
    ASSERT_EQ(frame(), 1u);
    g_wall = 100.0f;
    ASSERT_EQ(frame(), 1u);
    const Vec3 look{camera.target(0), camera.target(1), camera.target(2)};
    const float d = std::hypot(camera.eye(0) - look.x, camera.eye(1) - look.y, camera.eye(2) - look.z);
    EXPECT_LE(d, 100.0f);
    // Eight halvings of 300 leave a step of 300/256, about 1.17. The search keeps the near end of
    // that step, so the result may fall short of the wall but never passes it.
    EXPECT_GT(d, 100.0f - 300.0f / 256.0f);
    EXPECT_EQ(g_last_sweep.stage, 0u);
    EXPECT_EQ(g_last_sweep.radius_bits, recomp::float_bits(15.0f));
    // The hook calls the game's code on a stack pointer 512 bytes below the caller's. The result
    // record at +0x60 lies above the stack arguments, so the two do not overlap.
    EXPECT_EQ(g_last_sweep.sp, kTestStackTop - 512);
    EXPECT_EQ(g_last_sweep.result, kTestStackTop - 512 + 0x60);
    EXPECT_EQ(g_last_sweep.start_x_bits, recomp::float_bits(look.x));

    g_wall = std::numeric_limits<float>::infinity();
    ASSERT_EQ(frame(), 1u);
    const float eased = std::hypot(camera.eye(0) - camera.target(0), camera.eye(1) - camera.target(1),
                                   camera.eye(2) - camera.target(2));
    EXPECT_GT(eased, d);
    EXPECT_LT(eased, 300.0f);

    // With no reachable distance at all, the eye still stays 1 unit from the target, so the view
    // keeps a direction.
    g_wall = 0.0f;  // inside geometry at every distance
    ASSERT_EQ(frame(), 1u);
    EXPECT_NEAR(std::hypot(camera.eye(0) - camera.target(0), camera.eye(1) - camera.target(1),
                           camera.eye(2) - camera.target(2)),
                1.0f, 1e-4);
}

TEST_F(FreeCameraTest, APositionThatIsNotFiniteOrAnEyeOnTheTargetLeavesTheGamesCamera) {
    play.set_player_pos(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(frame(), 0u);
    EXPECT_FALSE(g_allowed);
    set_player(0.0f, 0.0f, 0.0f);
    // An eye only half a unit from the target counts as being on it, since it gives no usable
    // direction for the orbit.
    set_game_camera({0.0f, 35.5f, 0.0f}, {0.0f, 35.0f, 0.0f});
    EXPECT_EQ(frame(), 0u);
    EXPECT_FALSE(g_allowed);
    EXPECT_TRUE(g_calls.empty());
}

// A probe that reaches at most `limit`, counting its calls.
class WallProbe final : public GroundProbe {
public:
    explicit WallProbe(float limit) : limit_(limit) {}
    bool probe_distance(const Vec3&, const Vec3&, float t) const override {
        calls++;
        return t <= limit_;
    }
    // The count is mutable because the interface's probe method is const.
    mutable int calls = 0;

private:
    float limit_;
};

TEST(FreeCameraClearDistance, HalvesEightTimesAndKeepsAtLeastOneUnit) {
    // A free path needs one probe at the full distance. Otherwise eight halvings follow, making
    // nine. For a wall at 100 and d = 256 they try 128, 64, 96, 112, 104, 100, 102 and 101, and
    // the last distance that passed is exactly 100. A wall at 0 passes nothing, and the result is
    // raised to 1.
    const struct {
        float wall, d, expected;
        int probes;
    } cases[] = {{400.0f, 300.0f, 300.0f, 1}, {100.0f, 256.0f, 100.0f, 9}, {0.0f, 300.0f, 1.0f, 9},
                 {150.0f, 300.0f, 150.0f, 9}};
    for (const auto& c : cases) {
        const WallProbe probe(c.wall);
        EXPECT_EQ(find_clear_distance(probe, {}, {0.0f, 0.0f, 1.0f}, c.d), c.expected) << c.wall;
        EXPECT_EQ(probe.calls, c.probes);
    }
}

}  // namespace camera_hooks_test
}  // namespace
