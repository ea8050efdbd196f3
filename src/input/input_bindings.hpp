#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

// The PC input vocabulary: 20 named actions, each with one keyboard and one gamepad binding, the
// bindable gamepad inputs (sources) with their dead-zone arithmetic, and binding capture (the next
// key or gamepad input pressed becomes an action's binding).
//
// Threads: the setters and begin/cancel_binding_capture run on the graphics thread (the PC menu);
// step_binding_capture and copy_bindings on the main thread (the per-frame update). The bindings
// table is touched only under bindings_mutex(), which is also held while the input settings file
// is read or written, so that every change and the save that follows it happen under one lock.
// The dead zone, the background flag and the capture state are atomics shared without the lock.
namespace zentorik::input {

enum class InputAction : std::uint8_t {
    move_up, move_down, move_left, move_right,
    jump_confirm, attack_back, crouch, pause,
    left_trigger, camera_mode,
    dpad_up, dpad_down, dpad_left, dpad_right,
    camera_up, camera_down, camera_left, camera_right,
    camera_zoom_in, camera_zoom_out,
};
inline constexpr std::size_t kActionCount = 20;

// The bindable gamepad inputs, in the numbering the settings file stores.
enum class GamepadSource : std::uint8_t {
    unbound, a, b, x, y, start, lb, rb, lt, rt, left_stick_click, right_stick_click,
    dpad_up, dpad_down, dpad_left, dpad_right,
    left_stick_up, left_stick_down, left_stick_left, left_stick_right,
    right_stick_up, right_stick_down, right_stick_left, right_stick_right,
};
inline constexpr std::size_t kGamepadSourceCount = 24;
inline constexpr std::int32_t kScancodeLimit = 512;  // scancodes 1..511 can be bound
inline constexpr std::int32_t kEscapeScancode = 41;

struct InputBinding {
    std::int32_t keyboard = 0;  // SDL scancode, 0 unbound
    std::uint8_t gamepad = 0;   // GamepadSource, 0 unbound
    bool operator==(const InputBinding&) const = default;
};
using BindingTable = std::array<InputBinding, kActionCount>;

// One read of the open gamepad: bit n of buttons for SDL game-controller button n (0..20), and the
// six axes in SDL's order (left x, left y, right x, right y, left trigger, right trigger).
struct GamepadState {
    std::uint32_t buttons = 0;
    std::array<std::int16_t, 6> axes{};
};

// The name the settings file uses for an action ("move_up" ...), empty for 20 and above.
const char* action_key(std::size_t action);
std::string action_display_name(std::uint8_t action);
const BindingTable& default_bindings();

InputBinding binding_of(std::size_t action);
std::string keyboard_binding_name(std::size_t action);
std::string gamepad_binding_name(std::size_t action);
// 0..1; 0 for source 0 and any number of 24 or more.
float gamepad_source_value(std::uint8_t source, const GamepadState& state);
// The lowest source 1..23 whose value is at least 0.6, else 0.
std::uint8_t first_pressed_gamepad_source(const GamepadState& state);
// The larger of the action's keyboard and gamepad values. keys may be null when key_count is 0.
float action_value(const InputBinding& binding, const std::uint8_t* keys, int key_count, const GamepadState& state);

int stick_dead_zone();
bool background_input_enabled();
bool is_capturing_binding();

// Each setter that stores something saves the input settings file under the bindings mutex.
void set_keyboard_binding(std::size_t action, std::int32_t scancode);
void set_gamepad_binding(std::size_t action, std::uint32_t source);
void set_stick_dead_zone(int percent);
void set_background_input(bool enabled);
void restore_default_bindings();

void begin_binding_capture(std::size_t action, bool gamepad_column);
void cancel_binding_capture();
// Once per frame on the main thread; key_count is 0 while the window has no keyboard focus.
void step_binding_capture(const std::uint8_t* keys, int key_count, const GamepadState& state);

// The mutex that guards the table and the settings file.
std::mutex& bindings_mutex();
// Copy of the whole table, taken under the bindings mutex.
BindingTable copy_bindings();

// For the settings reader and writer, which hold the bindings mutex.
BindingTable& bindings_locked();
void store_dead_zone(int percent);  // clamped to 0..50, no save
void store_background_flag(bool enabled);  // no hint, no save

}  // namespace zentorik::input
