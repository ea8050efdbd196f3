/*
 * Holds the table that ties each action to a key and a gamepad source, and turns raw SDL key and
 * controller state into values from 0 to 1. A per-frame caller takes a copy of the table and
 * evaluates its bindings through action_value, while setters and capture change the shared table.
 * Each change to the table is saved before the mutex is released, so the file follows the table.
 * Capture runs across frames: begin arms it, and step first waits for a release and then stores
 * the next press.
 */
#include "input/input_bindings.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "input/input_settings.hpp"

namespace zentorik::input {
namespace {

struct ActionInfo {
    const char* key;
    const char* display_name;
    InputBinding defaults;
};

// Rows are indexed by InputAction, so their order must match that enum. The key string names the
// action in the settings file, so changing it makes a saved binding unreadable under its old name.
// The second default is a GamepadSource number: 16 for move_up is the left stick pushed up, and 0
// leaves the gamepad side unbound.
constexpr std::array<ActionInfo, kActionCount> kActions{{
    {"move_up", "Move forward", {SDL_SCANCODE_W, 16}},
    {"move_down", "Move backward", {SDL_SCANCODE_S, 17}},
    {"move_left", "Move left", {SDL_SCANCODE_A, 18}},
    {"move_right", "Move right", {SDL_SCANCODE_D, 19}},
    {"jump_confirm", "Jump / Confirm (N64 A)", {SDL_SCANCODE_SPACE, 1}},
    {"attack_back", "Attack / Back (N64 B)", {SDL_SCANCODE_C, 2}},
    {"crouch", "Crouch / Descend (N64 Z)", {SDL_SCANCODE_Z, 8}},
    {"pause", "Pause / Character menu (Start)", {SDL_SCANCODE_RETURN, 5}},
    {"left_trigger", "Left trigger (N64 L)", {SDL_SCANCODE_Q, 6}},
    {"camera_mode", "Camera mode (N64 R)", {SDL_SCANCODE_E, 7}},
    {"dpad_up", "D-pad up / Modern zoom in", {SDL_SCANCODE_UP, 12}},
    {"dpad_down", "D-pad down / Modern zoom out", {SDL_SCANCODE_DOWN, 13}},
    {"dpad_left", "D-pad left", {SDL_SCANCODE_LEFT, 14}},
    {"dpad_right", "D-pad right", {SDL_SCANCODE_RIGHT, 15}},
    {"camera_up", "Camera up / Zoom in", {SDL_SCANCODE_I, 20}},
    {"camera_down", "Camera down / Zoom out", {SDL_SCANCODE_K, 21}},
    {"camera_left", "Camera left", {SDL_SCANCODE_J, 22}},
    {"camera_right", "Camera right", {SDL_SCANCODE_L, 23}},
    {"camera_zoom_in", "Modern camera zoom in", {SDL_SCANCODE_PAGEUP, 0}},
    {"camera_zoom_out", "Modern camera zoom out", {SDL_SCANCODE_PAGEDOWN, 0}},
}};

// Sticks are split into a negative and a positive half, so that each direction can be bound by
// itself. SDL's Y axes grow downwards, which is why the "up" sources read the negative half.
enum class Reads { nothing, button, trigger, stick_negative, stick_positive };
struct SourceInfo {
    const char* name;
    Reads reads;
    int index;  // SDL button or axis
};
// The row number is the GamepadSource value that bindings and the settings file store, so moving a
// row would change what saved bindings mean.
constexpr std::array<SourceInfo, kGamepadSourceCount> kSources{{
    {"Unbound", Reads::nothing, 0},
    {"A", Reads::button, SDL_CONTROLLER_BUTTON_A},
    {"B", Reads::button, SDL_CONTROLLER_BUTTON_B},
    {"X", Reads::button, SDL_CONTROLLER_BUTTON_X},
    {"Y", Reads::button, SDL_CONTROLLER_BUTTON_Y},
    {"Start", Reads::button, SDL_CONTROLLER_BUTTON_START},
    {"LB", Reads::button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"RB", Reads::button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"LT", Reads::trigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {"RT", Reads::trigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
    {"Left stick click", Reads::button, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {"Right stick click", Reads::button, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {"D-pad up", Reads::button, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"D-pad down", Reads::button, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"D-pad left", Reads::button, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"D-pad right", Reads::button, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {"Left stick up", Reads::stick_negative, SDL_CONTROLLER_AXIS_LEFTY},
    {"Left stick down", Reads::stick_positive, SDL_CONTROLLER_AXIS_LEFTY},
    {"Left stick left", Reads::stick_negative, SDL_CONTROLLER_AXIS_LEFTX},
    {"Left stick right", Reads::stick_positive, SDL_CONTROLLER_AXIS_LEFTX},
    {"Right stick up", Reads::stick_negative, SDL_CONTROLLER_AXIS_RIGHTY},
    {"Right stick down", Reads::stick_positive, SDL_CONTROLLER_AXIS_RIGHTY},
    {"Right stick left", Reads::stick_negative, SDL_CONTROLLER_AXIS_RIGHTX},
    {"Right stick right", Reads::stick_positive, SDL_CONTROLLER_AXIS_RIGHTX},
}};

constexpr std::int16_t kTriggerDeadZone = 4000;
constexpr float kPressThreshold = 0.6f;

BindingTable make_defaults() {
    BindingTable table{};
    for (std::size_t i = 0; i < kActionCount; i++) {
        table[i] = kActions[i].defaults;
    }
    return table;
}
// Must stay above g_bindings: variables in one source file are initialised in order of definition,
// and g_bindings copies this table.
const BindingTable kDefaults = make_defaults();

std::mutex g_bindings_mutex;
BindingTable g_bindings = kDefaults;  // guarded by g_bindings_mutex
std::atomic<int> g_dead_zone{25};
std::atomic<bool> g_background{false};
// The action waiting for a new binding, or -1 when no capture is running.
std::atomic<int> g_capture_action{-1};
std::atomic<bool> g_capture_gamepad{false};
std::atomic<bool> g_wait_for_release{false};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Rescales what lies beyond the dead zone to 0..1, so the value starts from 0 at the edge instead
// of jumping. With a dead zone of 8192, -20480 gives 12288 / 24576 = 0.5. The divisor uses 32768
// here and 32767 in positive_half because the 16-bit range is not symmetric.
float negative_half(std::int16_t value, std::int16_t dead_zone) {
    if (value >= -dead_zone) {
        return 0.0f;
    }
    float d = static_cast<float>(dead_zone);
    return clamp01((-d - static_cast<float>(value)) / (32768.0f - d));
}

float positive_half(std::int16_t value, std::int16_t dead_zone) {
    if (value <= dead_zone) {
        return 0.0f;
    }
    float d = static_cast<float>(dead_zone);
    return clamp01((static_cast<float>(value) - d) / (32767.0f - d));
}

// Percent of full axis travel: 25 gives 8191.75, rounded to 8192. The 0..50 clamp on stored values
// keeps the result at 16384 or less, which fits 16 bits.
std::int16_t stick_dead_zone_units() {
    float percent = static_cast<float>(g_dead_zone.load());
    return static_cast<std::int16_t>(std::lroundf(percent * 32767.0f / 100.0f));
}

// The lowest scancode 1..min(key_count, 512)-1 that is down, else 0.
int first_pressed_key(const std::uint8_t* keys, int key_count) {
    int end = std::min(key_count, kScancodeLimit);
    for (int k = 1; keys != nullptr && k < end; k++) {
        if (keys[k] != 0) {
            return k;
        }
    }
    return 0;
}

}  // namespace

const char* action_key(std::size_t action) { return action < kActionCount ? kActions[action].key : ""; }

std::string action_display_name(std::uint8_t action) {
    return action < kActionCount ? kActions[action].display_name : "Unknown action";
}

const BindingTable& default_bindings() { return kDefaults; }

// Returns a copy, so the caller can use it after the lock is released. An action out of range
// gives an unbound pair.
InputBinding binding_of(std::size_t action) {
    if (action >= kActionCount) {
        return {};
    }
    std::lock_guard lock(g_bindings_mutex);
    return g_bindings[action];
}

std::string keyboard_binding_name(std::size_t action) {
    std::int32_t scancode = binding_of(action).keyboard;
    if (scancode == 0) {
        return "Unbound";
    }
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    return (name == nullptr || name[0] == '\0') ? "Unknown key" : name;
}

std::string gamepad_binding_name(std::size_t action) {
    std::uint8_t source = binding_of(action).gamepad;
    return source < kGamepadSourceCount ? kSources[source].name : kSources[0].name;
}

float gamepad_source_value(std::uint8_t source, const GamepadState& state) {
    if (source >= kGamepadSourceCount) {
        return 0.0f;
    }
    const SourceInfo& info = kSources[source];
    switch (info.reads) {
        case Reads::button:
            // A button gives exactly 0 or 1, so a held one always passes kPressThreshold.
            return (state.buttons >> info.index) & 1u ? 1.0f : 0.0f;
        case Reads::trigger:
            // Triggers use their own fixed dead zone; the user's percentage applies to the sticks.
            return positive_half(state.axes[static_cast<std::size_t>(info.index)], kTriggerDeadZone);
        case Reads::stick_negative:
            return negative_half(state.axes[static_cast<std::size_t>(info.index)], stick_dead_zone_units());
        case Reads::stick_positive:
            return positive_half(state.axes[static_cast<std::size_t>(info.index)], stick_dead_zone_units());
        case Reads::nothing:
            break;
    }
    return 0.0f;
}

std::uint8_t first_pressed_gamepad_source(const GamepadState& state) {
    for (std::uint8_t s = 1; s < kGamepadSourceCount; s++) {
        // Analog inputs must be pushed well in before they count: a trigger passes from about
        // 21261 of 32767. With several inputs held, the lowest number wins, so A (1) beats LT (8).
        if (gamepad_source_value(s, state) >= kPressThreshold) {
            return s;
        }
    }
    return 0;
}

float action_value(const InputBinding& binding, const std::uint8_t* keys, int key_count, const GamepadState& state) {
    float key = 0.0f;
    if (keys != nullptr && binding.keyboard >= 1 && binding.keyboard < key_count && keys[binding.keyboard] != 0) {
        key = 1.0f;
    }
    // The maximum, not the sum, so a held key together with a half-pushed stick gives 1 and never
    // more.
    return std::max(key, gamepad_source_value(binding.gamepad, state));
}

int stick_dead_zone() { return g_dead_zone.load(); }
bool background_input_enabled() { return g_background.load(); }
bool is_capturing_binding() { return g_capture_action.load() >= 0; }

void set_keyboard_binding(std::size_t action, std::int32_t scancode) {
    // The unsigned cast turns a negative scancode into a huge number, so one comparison rejects
    // both ends. Zero passes and clears the binding.
    if (action >= kActionCount || static_cast<std::uint32_t>(scancode) >= static_cast<std::uint32_t>(kScancodeLimit)) {
        return;
    }
    std::lock_guard lock(g_bindings_mutex);
    g_bindings[action].keyboard = scancode;
    save_settings();
}

void set_gamepad_binding(std::size_t action, std::uint32_t source) {
    if (action >= kActionCount || source >= kGamepadSourceCount) {
        return;
    }
    std::lock_guard lock(g_bindings_mutex);
    g_bindings[action].gamepad = static_cast<std::uint8_t>(source);
    save_settings();
}

void set_stick_dead_zone(int percent) {
    int clamped = std::clamp(percent, 0, 50);
    // An unchanged value skips the file write: with 50 stored, a request for 80 clamps to 50 and
    // returns here.
    if (g_dead_zone.exchange(clamped) == clamped) {
        return;
    }
    std::lock_guard lock(g_bindings_mutex);
    save_settings();
}

void set_background_input(bool enabled) {
    // Stored before the save, because save_settings reads the flag back from this atomic.
    g_background.store(enabled);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, enabled ? "1" : "0");
    std::lock_guard lock(g_bindings_mutex);
    save_settings();
}

void restore_default_bindings() {
    std::lock_guard lock(g_bindings_mutex);
    g_bindings = kDefaults;
    save_settings();
}

void begin_binding_capture(std::size_t action, bool gamepad_column) {
    if (action >= kActionCount) {
        return;
    }
    g_capture_gamepad.store(gamepad_column);
    g_wait_for_release.store(true);
    // Stored last because step_binding_capture looks at the action first: once it sees the new
    // action, the column and the wait flag are already set.
    g_capture_action.store(static_cast<int>(action));
}

void cancel_binding_capture() {
    g_capture_action.store(-1);
    g_wait_for_release.store(false);
}

void step_binding_capture(const std::uint8_t* keys, int key_count, const GamepadState& state) {
    int action = g_capture_action.load();
    if (action < 0 || action >= static_cast<int>(kActionCount)) {
        return;
    }
    const bool gamepad = g_capture_gamepad.load();
    const std::uint8_t source = gamepad ? first_pressed_gamepad_source(state) : 0;
    const int key = gamepad ? 0 : first_pressed_key(keys, key_count);
    // Input already held when capture begins, such as the press that started it, must not become
    // the binding. The frame that sees nothing pressed clears the flag, and the earliest press
    // that can be taken is in the frame after it.
    if (g_wait_for_release.load()) {
        if ((gamepad ? source : key) == 0) {
            g_wait_for_release.store(false);
        }
        return;
    }
    if (gamepad) {
        if (source == 0) {
            return;
        }
        std::lock_guard lock(g_bindings_mutex);
        g_bindings[static_cast<std::size_t>(action)].gamepad = source;
        save_settings();
    } else {
        // Escape is not taken as a binding here, and capture stays active after it.
        if (key == 0 || key == kEscapeScancode) {
            return;
        }
        std::lock_guard lock(g_bindings_mutex);
        g_bindings[static_cast<std::size_t>(action)].keyboard = key;
        save_settings();
    }
    g_capture_action.store(-1);
}

std::mutex& bindings_mutex() { return g_bindings_mutex; }

BindingTable copy_bindings() {
    std::lock_guard lock(g_bindings_mutex);
    return g_bindings;
}

// Takes no lock itself. The mutex is not recursive, so code holding it must use this reference and
// not copy_bindings or binding_of, which lock it again.
BindingTable& bindings_locked() { return g_bindings; }
void store_dead_zone(int percent) { g_dead_zone.store(std::clamp(percent, 0, 50)); }
void store_background_flag(bool enabled) { g_background.store(enabled); }

}  // namespace zentorik::input
