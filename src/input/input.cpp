/*
 * Gathers keyboard, mouse and gamepad input through SDL and hands the game one N64 pad state.
 * handle_sdl_event records presses and wheel steps as they arrive; update_frame then samples what
 * is held, turns it into buttons, stick and camera values with compose_frame_input, and publishes
 * them as atomics for get_n64_input. Presses too short for the game to see travel beside that
 * snapshot in g_unread_buttons and g_unread_stick. Rumble runs the other way: set_rumble stores a
 * request and update_frame passes it to the pad.
 */
#include "input/input.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "camera/free_camera.hpp"
#include "menu/pc_menu.hpp"

namespace zentorik::input {
namespace {

constexpr int kButtonCount = 21;  // SDL game-controller buttons 0..20
constexpr int kBackButton = SDL_CONTROLLER_BUTTON_BACK;
constexpr std::uint16_t kRumbleFull = 0xFFFF;
constexpr std::uint32_t kRumbleMs = 1000;

// Main thread only.
SDL_GameController* g_pad = nullptr;
// Lets update_frame act when the Back button goes down, not on each frame it is held.
bool g_back_was_down = false;
// The last request passed to the open pad, so SDL is called only when it changes.
std::uint8_t g_applied_rumble = 0;
float g_wheel = 0.0f;

// -1 means that no pad is open.
std::atomic<SDL_JoystickID> g_instance{-1};
std::atomic<bool> g_connected{false};
std::atomic<std::uint8_t> g_requested_rumble{0};
std::atomic<std::uint32_t> g_state_buttons{0};
std::array<std::atomic<std::int16_t>, 6> g_state_axes{};

std::mutex g_name_mutex;
std::string g_name;  // guarded by g_name_mutex

std::atomic<std::uint16_t> g_pad_buttons{0};
std::atomic<float> g_pad_x{0.0f};
std::atomic<float> g_pad_y{0.0f};

// Main thread only: the keys and pad buttons that went down since the last update_frame.
std::array<std::uint8_t, SDL_NUM_SCANCODES> g_pressed_keys{};
std::uint32_t g_pressed_pad_buttons = 0;
bool g_any_pressed = false;

// A press the game has not read yet: the buttons, and the stick when the press moved it, of the
// snapshot composed with every key and pad button pressed since then held down. The game reads
// the pad once a retrace (less often while it lags); a key let go before that read still counts,
// once: the next read takes it. Written by the main thread, taken by get_n64_input.
std::atomic<std::uint16_t> g_unread_buttons{0};
// Sits above both 16-bit halves, so a kept stick at the centre still differs from 0, which means
// nothing is kept.
constexpr std::uint64_t kUnreadStickSet = 1ull << 32;  // with the stick's x and y as 16-bit values
std::atomic<std::uint64_t> g_unread_stick{0};
constexpr float kStickScale = 32767.0f;

// Puts both axes in one word, so a reader never gets x from one press and y from another. The cast
// to 16 bits unsigned stops a negative value from filling the higher bits: -1 becomes -32767,
// stored as 0x8001.
std::uint64_t pack_stick(float x, float y) {
    const auto half = [](float v) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * kStickScale))));
    };
    return kUnreadStickSet | half(x) << 16 | half(y);
}
float unpacked_half(std::uint64_t packed, int shift) {
    // The signed 16-bit cast brings the sign back: 0x8001 becomes -32767 and then -1.
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(packed >> shift))) / kStickScale;
}

void forget_presses() {
    g_pressed_keys.fill(0);
    g_pressed_pad_buttons = 0;
    g_any_pressed = false;
}

// Keeps what the presses since the last update_frame give until the game's next read.
void keep_presses(const BindingTable& bindings, const std::uint8_t* keys, int key_count, GamepadState state,
                  bool camera_active, const FrameInput& held) {
    if (!g_any_pressed) {
        return;
    }
    std::array<std::uint8_t, SDL_NUM_SCANCODES> down{};
    const int count = std::min(key_count, static_cast<int>(down.size()));
    for (int k = 0; k < count; k++) {
        // A key pressed and let go between two frames is up in keys but set in g_pressed_keys.
        // Without keyboard focus key_count is 0, so such keys add nothing.
        down[static_cast<std::size_t>(k)] = keys[k] | g_pressed_keys[static_cast<std::size_t>(k)];
    }
    state.buttons |= g_pressed_pad_buttons;
    const FrameInput pressed = compose_frame_input(bindings, down.data(), count, state, camera_active);
    // Adds to the bits already waiting, since several frames can pass before the game reads.
    g_unread_buttons.fetch_or(pressed.buttons);
    // held was composed without the presses, so equal sticks mean they moved nothing and the live
    // snapshot will do.
    if (pressed.stick_x != held.stick_x || pressed.stick_y != held.stick_y) {
        g_unread_stick.store(pack_stick(pressed.stick_x, pressed.stick_y));
    }
    forget_presses();
}

void store_state(const GamepadState& state) {
    g_state_buttons.store(state.buttons);
    for (std::size_t i = 0; i < state.axes.size(); i++) {
        g_state_axes[i].store(state.axes[i]);
    }
}

void store_snapshot(std::uint16_t buttons, float x, float y) {
    g_pad_buttons.store(buttons);
    g_pad_x.store(x);
    g_pad_y.store(y);
}

}  // namespace

bool open_gamepad(int device_index) {
    if (g_pad != nullptr || !SDL_IsGameController(device_index)) {
        return false;
    }
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (pad == nullptr) {
        std::fprintf(stderr, "Unable to open gamepad %d: %s\n", device_index, SDL_GetError());
        return false;
    }
    g_pad = pad;
    g_instance.store(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)));
    g_connected.store(true);
    // Neutral until update_frame samples the new pad.
    store_state({});
    g_back_was_down = false;
    const char* name = SDL_GameControllerName(pad);
    std::string text = name != nullptr ? name : "SDL gamepad";
    {
        std::lock_guard lock(g_name_mutex);
        g_name = text;
    }
    std::printf("Gamepad connected: %s\n", text.c_str());
    std::fflush(stdout);
    return true;
}

void open_first_gamepad() {
    if (g_pad != nullptr) {
        return;
    }
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        if (SDL_IsGameController(i) && open_gamepad(i)) {
            return;
        }
    }
}

void close_gamepad() {
    if (g_pad != nullptr) {
        // Stops the motors while the handle is still valid.
        SDL_GameControllerRumble(g_pad, 0, 0, 0);
        SDL_GameControllerClose(g_pad);
    }
    g_pad = nullptr;
    g_instance.store(-1);
    g_connected.store(false);
    store_state({});
    g_back_was_down = false;
    // A pad opened while rumble is still requested then differs from this 0 and is started by the
    // next update_frame.
    g_applied_rumble = 0;
    std::lock_guard lock(g_name_mutex);
    g_name.clear();
}

bool gamepad_connected() { return g_connected.load(); }

std::string gamepad_name() {
    std::lock_guard lock(g_name_mutex);
    return g_name;
}

void shutdown() {
    cancel_binding_capture();
    SDL_SetRelativeMouseMode(SDL_FALSE);
    close_gamepad();
}

void handle_sdl_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            // Auto-repeat events have a nonzero repeat and would make a held key look like new
            // presses.
            if (event.key.repeat == 0 && event.key.keysym.scancode < SDL_NUM_SCANCODES) {
                g_pressed_keys[static_cast<std::size_t>(event.key.keysym.scancode)] = 1;
                g_any_pressed = true;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            // The button limit also keeps the shift below within 32 bits.
            if (g_pad != nullptr && event.cbutton.which == g_instance.load() && event.cbutton.button < kButtonCount) {
                g_pressed_pad_buttons |= 1u << event.cbutton.button;
                g_any_pressed = true;
            }
            break;
        case SDL_MOUSEWHEEL:
            if (camera::input_active() && SDL_GetKeyboardFocus() != nullptr && !menu::is_open() &&
                !is_capturing_binding()) {
                float y = static_cast<float>(event.wheel.y);
                // With a flipped wheel SDL reports the opposite sign, so it is turned back.
                g_wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -y : y;
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (g_pad == nullptr) {
                // Here which is a device index; in the button and removal events it is an instance
                // id, hence their comparison with g_instance.
                open_gamepad(event.cdevice.which);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (g_pad != nullptr && event.cdevice.which == g_instance.load()) {
                std::printf("Gamepad disconnected.\n");
                std::fflush(stdout);
                close_gamepad();
                // Another pad that is already attached takes over.
                open_first_gamepad();
            }
            break;
        default:
            break;
    }
}

GamepadState last_gamepad_state() {
    GamepadState state;
    state.buttons = g_state_buttons.load();
    for (std::size_t i = 0; i < state.axes.size(); i++) {
        state.axes[i] = g_state_axes[i].load();
    }
    return state;
}

float snapshot_source_value(std::uint8_t source) { return gamepad_source_value(source, last_gamepad_state()); }

FrameInput compose_frame_input(const BindingTable& bindings, const std::uint8_t* keys, int key_count,
                               const GamepadState& state, bool camera_active) {
    auto v = [&](InputAction a) { return action_value(bindings[static_cast<std::size_t>(a)], keys, key_count, state); };
    // Half deflection is enough for an analogue source to count as a pressed button.
    auto held = [&](InputAction a) { return v(a) >= 0.5f; };
    using A = InputAction;
    FrameInput out;
    if (camera_active) {
        out.turn = v(A::camera_right) - v(A::camera_left);
        float vertical = v(A::camera_down) - v(A::camera_up);
        float extra_zoom = 0.0f;
        // Holding camera_mode sends the vertical movement to the zoom, and pitch stays 0.
        if (held(A::camera_mode)) {
            extra_zoom = vertical;
        } else {
            out.pitch = vertical;
        }
        // max keeps two sources of one direction from adding up: D-pad down and zoom out, both at
        // 1, give 1. extra_zoom can still take the sum past 1, and apply_input clamps it.
        out.zoom = std::max(v(A::dpad_down), v(A::camera_zoom_out)) - std::max(v(A::dpad_up), v(A::camera_zoom_in)) +
                   extra_zoom;
    }
    struct Bit {
        A action;
        std::uint16_t bit;
        // Marks the actions an active camera uses itself; their N64 buttons are held back
        // meanwhile.
        bool without_camera_only;
    };
    static constexpr Bit kBits[] = {
        {A::jump_confirm, kButtonA, false}, {A::attack_back, kButtonB, false},  {A::crouch, kButtonZ, false},
        {A::pause, kButtonStart, false},    {A::left_trigger, kButtonL, false}, {A::dpad_left, kDpadLeft, false},
        {A::dpad_right, kDpadRight, false}, {A::camera_mode, kButtonR, true},   {A::dpad_up, kDpadUp, true},
        {A::dpad_down, kDpadDown, true},    {A::camera_up, kCUp, true},         {A::camera_down, kCDown, true},
        {A::camera_left, kCLeft, true},     {A::camera_right, kCRight, true},
    };
    for (const Bit& b : kBits) {
        if ((!b.without_camera_only || !camera_active) && held(b.action)) {
            out.buttons |= b.bit;
        }
    }
    float x = v(A::move_right) - v(A::move_left);
    float y = v(A::move_up) - v(A::move_down);
    float length = std::sqrt(x * x + y * y);
    // Right and up together give (1, 1) with length 1.414, scaled to about (0.707, 0.707). Shorter
    // deflections keep their analogue size.
    if (length > 1.0f) {
        x /= length;
        y /= length;
    }
    out.stick_x = x;
    out.stick_y = y;
    return out;
}

void update_frame() {
    int length = 0;
    const std::uint8_t* keys = SDL_GetKeyboardState(&length);
    const bool focused = SDL_GetKeyboardFocus() != nullptr;
    // A count of 0 makes all keys read as up, and also covers a null key array.
    const int key_count = (keys != nullptr && focused) ? length : 0;
    const bool read_pad = focused || background_input_enabled();

    GamepadState state;
    if (g_pad != nullptr && read_pad) {
        for (int b = 0; b < kButtonCount; b++) {
            if (SDL_GameControllerGetButton(g_pad, static_cast<SDL_GameControllerButton>(b)) != 0) {
                state.buttons |= 1u << b;
            }
        }
        for (int a = 0; a < 6; a++) {
            state.axes[static_cast<std::size_t>(a)] =
                SDL_GameControllerGetAxis(g_pad, static_cast<SDL_GameControllerAxis>(a));
        }
    }
    // Does not depend on read_pad, so a stop request reaches the pad even while its input is
    // ignored.
    if (g_pad != nullptr) {
        std::uint8_t requested = g_requested_rumble.load();
        if (requested != g_applied_rumble) {
            if (requested != 0) {
                SDL_GameControllerRumble(g_pad, kRumbleFull, kRumbleFull, kRumbleMs);
            } else {
                SDL_GameControllerRumble(g_pad, 0, 0, 0);
            }
            g_applied_rumble = requested;
        }
    }
    store_state(state);

    const bool back_down = (state.buttons >> kBackButton) & 1u;
    // Back cancels a running binding capture first, and toggles the menu only when there is none.
    if (back_down && !g_back_was_down) {
        if (is_capturing_binding()) {
            cancel_binding_capture();
        } else {
            menu::toggle();
        }
    }
    g_back_was_down = back_down;

    step_binding_capture(keys, key_count, state);

    // Evaluated after the Back handling, so a menu opened in this frame stops the camera at once.
    const bool camera_active = camera::input_active() && !menu::is_open() && !is_capturing_binding();
    const bool want_relative = camera_active && focused && camera::capture_mouse_enabled();
    const bool relative_was_on = SDL_GetRelativeMouseMode() == SDL_TRUE;
    if (relative_was_on != want_relative) {
        SDL_SetRelativeMouseMode(want_relative ? SDL_TRUE : SDL_FALSE);
    }
    // Emptied every frame, used or not, so that old steps cannot arrive later in one jump.
    const float wheel = g_wheel;
    g_wheel = 0.0f;
    int dx = 0;
    int dy = 0;
    // SDL returns the motion since the previous call, so this runs every frame to keep it from
    // piling up. Motion counts only if relative mode was already on, which drops what came before
    // the switch.
    SDL_GetRelativeMouseState(&dx, &dy);
    if (!(want_relative && relative_was_on)) {
        dx = 0;
        dy = 0;
    }

    if (menu::is_open()) {
        camera::clear_input();
        store_snapshot(0, 0.0f, 0.0f);
        // Waiting presses go too; otherwise a key used in the menu would reach the game after it
        // closes.
        forget_presses();
        g_unread_buttons.store(0);
        g_unread_stick.store(0);
        return;
    }
    // state was left empty in this case, so recorded pad presses must not slip in through
    // keep_presses.
    if (!read_pad) {
        g_pressed_pad_buttons = 0;
    }
    const BindingTable bindings = copy_bindings();
    const FrameInput frame = compose_frame_input(bindings, keys, key_count, state, camera_active);
    keep_presses(bindings, keys, key_count, state, camera_active, frame);
    if (camera_active) {
        // turn and pitch become the camera's stick x and y.
        camera::apply_input(frame.turn, frame.pitch, static_cast<float>(dx), static_cast<float>(dy), frame.zoom,
                            focused ? wheel : 0.0f);
    } else {
        camera::clear_input();
    }
    store_snapshot(frame.buttons, frame.stick_x, frame.stick_y);
}

bool get_n64_input(int port, std::uint16_t* buttons, float* stick_x, float* stick_y) {
    if (port != 0) {
        return false;
    }
    if (menu::is_open()) {
        *buttons = 0;
        *stick_x = 0.0f;
        *stick_y = 0.0f;
        // The port still answers, with a neutral pad.
        return true;
    }
    *buttons = static_cast<std::uint16_t>(g_pad_buttons.load() | g_unread_buttons.exchange(0));
    // Taking the value clears it, so a kept press moves the stick for one read and the snapshot
    // applies again.
    const std::uint64_t pressed_stick = g_unread_stick.exchange(0);
    const bool moved = (pressed_stick & kUnreadStickSet) != 0;
    *stick_x = moved ? unpacked_half(pressed_stick, 16) : g_pad_x.load();
    *stick_y = moved ? unpacked_half(pressed_stick, 0) : g_pad_y.load();
    return true;
}

n64os::PortDescription get_port_presence(int port) {
    if (port != 0) {
        return {0, 0};
    }
    // The first field stays 1 without a gamepad, as the keyboard also feeds port 0.
    return {1, g_connected.load() ? 1u : 0u};
}

void set_rumble(int port, bool on) {
    if (port == 0) {
        // Only notes the wish; the SDL call is left to update_frame on the main thread, which owns
        // g_pad.
        g_requested_rumble.store(on ? 1 : 0);
    }
}

void poll_devices() {}

}  // namespace zentorik::input
