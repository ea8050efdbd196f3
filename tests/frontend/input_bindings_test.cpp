/*
 * Checks how raw keyboard and gamepad state becomes action values, and how bindings are edited,
 * captured and saved. The value functions take a hand-made key array and GamepadState, so no
 * device is needed. The setters and the capture work on bindings shared by the whole process,
 * which the fixture resets under their mutex, and their saves land in its temporary folder. A
 * capture is a small state machine: begin_binding_capture arms it, then the step_binding_capture
 * calls first wait for a moment with nothing pressed and after that bind what goes down.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "input/input_bindings.hpp"
#include "input/input_settings.hpp"
#include "support/rom_files.hpp"
#include "support/text_files.hpp"

namespace {
namespace input_bindings_test {

namespace input = zentorik::input;
using input::GamepadSource;
using input::GamepadState;
using input::InputAction;

constexpr std::size_t idx(InputAction a) { return static_cast<std::size_t>(a); }
constexpr std::uint8_t src(GamepadSource s) { return static_cast<std::uint8_t>(s); }

GamepadState axis_state(int axis, std::int16_t value) {
    GamepadState s;
    s.axes[static_cast<std::size_t>(axis)] = value;
    return s;
}

GamepadState button_state(int button) {
    GamepadState s;
    s.buttons = 1u << button;
    return s;
}

// Each test starts from the defaults with the settings file in a private folder.
class InputBindings : public testing::Test {
protected:
    // The folder is new and empty, so init runs on it before the bindings are overwritten. The
    // lock then lasts to the end of SetUp, which means that the dead zone and capture calls run
    // with the mutex held, as would a call added below them.
    void SetUp() override {
        input::init(folder_.path());
        std::lock_guard lock(input::bindings_mutex());
        input::bindings_locked() = input::default_bindings();
        input::store_dead_zone(25);
        input::cancel_binding_capture();
    }
    void TearDown() override { input::cancel_binding_capture(); }
    std::filesystem::path file() const { return folder_ / input::kInputSettingsFileName; }

    test::TempFolder folder_;
};

TEST_F(InputBindings, HalfAxesUseTheDeadZoneAndTheirOwnDivisors) {
    struct Case {
        int dead_zone;
        GamepadSource source;
        int axis;
        std::int16_t value;
        float expected;
    };
    // The dead zone is a percentage of 32768: 50 gives 16384 and 25 gives 8192. What lies beyond
    // it is divided by the range left on that side, so both ends reach exactly 1. Upwards, 16385
    // gives (16385 - 16384) / (32767 - 16384) = 1/16383; downwards with no dead zone, -16384 gives
    // 16384 / 32768 = 0.5. A deflection to the opposite side reads 0.
    const Case cases[] = {
        {50, GamepadSource::left_stick_up, SDL_CONTROLLER_AXIS_LEFTY, -16384, 0.0f},
        {50, GamepadSource::left_stick_up, SDL_CONTROLLER_AXIS_LEFTY, -32768, 1.0f},
        {50, GamepadSource::left_stick_down, SDL_CONTROLLER_AXIS_LEFTY, 16385, 1.0f / 16383.0f},
        {50, GamepadSource::left_stick_down, SDL_CONTROLLER_AXIS_LEFTY, -32768, 0.0f},
        {25, GamepadSource::right_stick_right, SDL_CONTROLLER_AXIS_RIGHTX, 32767, 1.0f},
        {25, GamepadSource::right_stick_left, SDL_CONTROLLER_AXIS_RIGHTX, -8192, 0.0f},
        {0, GamepadSource::left_stick_left, SDL_CONTROLLER_AXIS_LEFTX, -16384, 0.5f},
        // Triggers keep their fixed dead zone of 4000 whatever the stick dead zone is.
        {50, GamepadSource::lt, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 4000, 0.0f},
        {50, GamepadSource::lt, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, 1.0f},
        {0, GamepadSource::rt, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 18384, 14384.0f / 28767.0f},
    };
    for (const Case& c : cases) {
        input::store_dead_zone(c.dead_zone);
        EXPECT_FLOAT_EQ(input::gamepad_source_value(src(c.source), axis_state(c.axis, c.value)), c.expected)
            << "source " << int(src(c.source)) << " value " << c.value << " dead zone " << c.dead_zone;
    }
    // SDL numbers its A button 0, so that button is down in these three checks. Sources 0 and 24
    // lie outside the valid range and read 0 instead of indexing anything.
    EXPECT_EQ(input::gamepad_source_value(0, button_state(0)), 0.0f);
    EXPECT_EQ(input::gamepad_source_value(24, button_state(0)), 0.0f);
    EXPECT_EQ(input::gamepad_source_value(src(GamepadSource::a), button_state(SDL_CONTROLLER_BUTTON_A)), 1.0f);
}

TEST_F(InputBindings, ActionValueIsTheLargerOfKeyAndGamepadNeverTheSum) {
    std::array<std::uint8_t, 512> keys{};
    keys[SDL_SCANCODE_W] = 1;
    const input::InputBinding up = input::default_bindings()[idx(InputAction::move_up)];
    // With the 25 percent dead zone this is (20000 - 8192) / (32768 - 8192) = 0.48. Added to the
    // key's 1.0 it would give 1.48, so a result of exactly 1.0 shows that the larger one was
    // taken.
    GamepadState half = axis_state(SDL_CONTROLLER_AXIS_LEFTY, -20000);
    EXPECT_EQ(input::action_value(up, keys.data(), 512, half), 1.0f);
    EXPECT_LT(input::action_value(up, keys.data(), 0, half), 1.0f);  // no focus: key count 0
    EXPECT_GT(input::action_value(up, keys.data(), 0, half), 0.0f);
    // LT drives Z at 0.5, which the raw value 18384 reaches.
    const input::InputBinding crouch = input::default_bindings()[idx(InputAction::crouch)];
    // The trigger range is 32767 - 4000 = 28767, half of which is 14383.5. So 18384 gives 14384 /
    // 28767, just over 0.5, and 18383 gives 14383 / 28767, just under it. A null key array is
    // accepted together with the count 0.
    EXPECT_GE(input::action_value(crouch, nullptr, 0, axis_state(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 18384)), 0.5f);
    EXPECT_LT(input::action_value(crouch, nullptr, 0, axis_state(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 18383)), 0.5f);
}

TEST_F(InputBindings, NamesOfActionsAndBindings) {
    EXPECT_EQ(input::action_display_name(4), "Jump / Confirm (N64 A)");
    // 20 is the first index past the last action, and lookups by a bad index answer with a
    // placeholder here and with an empty binding below.
    EXPECT_EQ(input::action_display_name(20), "Unknown action");
    EXPECT_EQ(input::keyboard_binding_name(idx(InputAction::jump_confirm)), "Space");
    EXPECT_EQ(input::gamepad_binding_name(idx(InputAction::crouch)), "LT");
    EXPECT_EQ(input::gamepad_binding_name(idx(InputAction::camera_zoom_in)), "Unbound");
    input::set_keyboard_binding(idx(InputAction::move_right), 0);
    EXPECT_EQ(input::keyboard_binding_name(idx(InputAction::move_right)), "Unbound");
    // 510 is inside the accepted key range, so it is stored, but SDL has no name for it. That is a
    // different case from 0, which means unbound.
    input::set_keyboard_binding(idx(InputAction::move_right), 510);
    EXPECT_EQ(input::keyboard_binding_name(idx(InputAction::move_right)), "Unknown key");
    EXPECT_EQ(input::binding_of(20), input::InputBinding{});
}

TEST_F(InputBindings, SettersSaveValidChangesAndIgnoreTheRest) {
    const auto right = idx(InputAction::move_right);
    // The file is removed first so that its presence afterwards can only come from a save made by
    // one of the setters.
    std::filesystem::remove(file());
    input::set_gamepad_binding(right, 24);
    input::set_keyboard_binding(right, 512);
    input::set_keyboard_binding(right, -1);
    input::set_keyboard_binding(20, 5);
    EXPECT_FALSE(std::filesystem::exists(file())) << "an ignored change wrote the file";
    EXPECT_EQ(input::binding_of(right), input::default_bindings()[right]);

    // Zero is a valid value that unbinds the key, so unlike 512 and -1 it is stored and saved.
    input::set_keyboard_binding(right, 0);
    ASSERT_TRUE(std::filesystem::exists(file()));
    EXPECT_EQ(input::binding_of(right).keyboard, 0);

    // 80 is clamped to 50 before it is stored. The later call with 50 therefore finds no
    // difference and writes nothing.
    input::set_stick_dead_zone(80);
    EXPECT_EQ(input::stick_dead_zone(), 50);
    std::filesystem::remove(file());
    input::set_stick_dead_zone(50);  // unchanged: no save
    EXPECT_FALSE(std::filesystem::exists(file()));
    input::set_stick_dead_zone(-3);
    EXPECT_EQ(input::stick_dead_zone(), 0);
    EXPECT_NE(test::read_text(file()).find("\"stick_dead_zone_percent\": 0"), std::string::npos);

    input::set_background_input(true);
    // Restoring touches the bindings alone: the dead zone stays at the 0 set above and background
    // input stays on.
    input::restore_default_bindings();
    EXPECT_EQ(input::copy_bindings(), input::default_bindings());
    EXPECT_EQ(input::stick_dead_zone(), 0);
    EXPECT_TRUE(input::background_input_enabled());
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "1");
    // The SDL hint belongs to the process and not to the temporary folder, so it is switched back
    // here.
    input::set_background_input(false);
}

TEST_F(InputBindings, KeyboardCaptureWaitsForReleaseSkipsEscapeAndTakesTheLowestKey) {
    const auto jump = idx(InputAction::jump_confirm);
    std::array<std::uint8_t, 512> keys{};
    const GamepadState none;
    keys[SDL_SCANCODE_RETURN] = 1;  // the key that opened the capture is still down
    input::begin_binding_capture(jump, false);
    // Return is down in both steps, so the capture stays in its waiting state and the old binding
    // stays in place. Without that wait, the key press that opened the capture would bind itself.
    input::step_binding_capture(keys.data(), 512, none);
    input::step_binding_capture(keys.data(), 512, none);
    EXPECT_TRUE(input::is_capturing_binding());
    EXPECT_EQ(input::binding_of(jump).keyboard, SDL_SCANCODE_SPACE);

    keys = {};
    input::step_binding_capture(keys.data(), 512, none);  // released: capture may begin
    keys[SDL_SCANCODE_ESCAPE] = 1;
    input::step_binding_capture(keys.data(), 512, none);
    EXPECT_TRUE(input::is_capturing_binding()) << "Escape was bound";
    keys = {};
    // The scan runs by scancode and not by the order of the presses: B is 5 and X is 27, so B wins
    // and the file gets 5.
    keys[SDL_SCANCODE_X] = 1;
    keys[SDL_SCANCODE_B] = 1;
    input::step_binding_capture(keys.data(), 512, none);
    EXPECT_FALSE(input::is_capturing_binding());
    EXPECT_EQ(input::binding_of(jump).keyboard, SDL_SCANCODE_B);
    EXPECT_NE(test::read_text(file()).find("\"keyboard\": 5"), std::string::npos);

    // Without keyboard focus (key count 0) nothing is pressed, so the capture only waits.
    input::begin_binding_capture(jump, false);
    // The array still holds X and B as pressed, but the count 0 hides them. The first step may end
    // the wait for release; the second then finds no key to bind.
    input::step_binding_capture(keys.data(), 0, none);
    input::step_binding_capture(keys.data(), 0, none);
    EXPECT_TRUE(input::is_capturing_binding());
}

TEST_F(InputBindings, GamepadCaptureIgnoresBackGuideAndSmallDeflections) {
    const auto pause = idx(InputAction::pause);
    input::begin_binding_capture(pause, true);
    input::step_binding_capture(nullptr, 0, {});  // nothing down: the wait ends
    GamepadState s = button_state(SDL_CONTROLLER_BUTTON_BACK);
    s.buttons |= 1u << SDL_CONTROLLER_BUTTON_GUIDE;
    s.axes[SDL_CONTROLLER_AXIS_RIGHTX] = 20000;  // (20000-8192)/(32767-8192) = 0.48
    input::step_binding_capture(nullptr, 0, s);
    EXPECT_TRUE(input::is_capturing_binding());
    // The axis now gives (30000 - 8192) / 24575 = 0.89, well above the 0.48 that was ignored.
    s.axes[SDL_CONTROLLER_AXIS_RIGHTX] = 30000;
    s.buttons |= 1u << SDL_CONTROLLER_BUTTON_Y;  // source 4, lower than right stick right (23)
    input::step_binding_capture(nullptr, 0, s);
    EXPECT_FALSE(input::is_capturing_binding());
    EXPECT_EQ(input::binding_of(pause).gamepad, src(GamepadSource::y));
    // A gamepad capture replaces the gamepad half of the binding and leaves the key alone.
    EXPECT_EQ(input::binding_of(pause).keyboard, SDL_SCANCODE_RETURN);

    // 25 is no action index, so the capture is not even armed.
    input::begin_binding_capture(25, true);
    EXPECT_FALSE(input::is_capturing_binding());
}

}  // namespace input_bindings_test
}  // namespace
