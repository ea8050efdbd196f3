#pragma once

#include <cstdint>
#include <string>

#include "input/input_bindings.hpp"
#include "input/input_settings.hpp"
#include "n64os/callbacks.hpp"

union SDL_Event;

// Per-frame input: the keyboard, the mouse and one SDL game controller turned, through the bound
// actions, into the console's controller on port 0 and the free camera's input; the open gamepad
// with hot-plug and rumble; the runtime's controller callbacks.
//
// Threads: open_first_gamepad, open_gamepad, close_gamepad, handle_sdl_event, update_frame and
// shutdown run on the main thread only (the SDL controller handle is used only there).
// get_n64_input, get_port_presence and set_rumble are the controller callbacks, called on game
// threads: they read the pad snapshot and take the presses no read has seen yet (atomics, no
// lock), and write the requested rumble. A key or pad button pressed and let go between two of the
// game's reads is seen by the next read, once.
// The gamepad name has a mutex of its own, never held together with the bindings mutex.
namespace zentorik::input {

// The console's controller button bits.
inline constexpr std::uint16_t kButtonA = 0x8000, kButtonB = 0x4000, kButtonZ = 0x2000, kButtonStart = 0x1000;
inline constexpr std::uint16_t kDpadUp = 0x0800, kDpadDown = 0x0400, kDpadLeft = 0x0200, kDpadRight = 0x0100;
inline constexpr std::uint16_t kButtonL = 0x0020, kButtonR = 0x0010;
inline constexpr std::uint16_t kCUp = 0x0008, kCDown = 0x0004, kCLeft = 0x0002, kCRight = 0x0001;

// Cancels a binding capture, leaves relative mouse mode and closes the gamepad.
void shutdown();

bool open_gamepad(int device_index);
void open_first_gamepad();
void close_gamepad();
bool gamepad_connected();
std::string gamepad_name();

void handle_sdl_event(const SDL_Event& event);
void update_frame();

// The last gamepad read stored by update_frame, and one source's value on it.
GamepadState last_gamepad_state();
float snapshot_source_value(std::uint8_t source);

// What one frame's actions give: the controller state and the free camera's values.
struct FrameInput {
    std::uint16_t buttons = 0;
    float stick_x = 0.0f;  // -1..1, +x right
    float stick_y = 0.0f;  // -1..1, +y up
    float turn = 0.0f;     // free camera, only when camera_active
    float pitch = 0.0f;
    float zoom = 0.0f;     // positive moves the camera out
};
FrameInput compose_frame_input(const BindingTable& bindings, const std::uint8_t* keys, int key_count,
                               const GamepadState& state, bool camera_active);

// Port 0: true, and the pad snapshot with the presses since the last call held, or a released
// controller while the PC menu is open. Other ports: false, nothing written.
bool get_n64_input(int port, std::uint16_t* buttons, float* stick_x, float* stick_y);
// Port 0: {1, 1 while a gamepad is open, else 0}; ports 1 to 3: {0, 0}.
n64os::PortDescription get_port_presence(int port);
// Port 0: the rumble request, applied by the next update_frame.
void set_rumble(int port, bool on);
// The device-polling callback: nothing to do.
void poll_devices();

}  // namespace zentorik::input
