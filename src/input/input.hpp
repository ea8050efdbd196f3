#pragma once

#include <cstdint>
#include <filesystem>

#include "n64os/callbacks.hpp"

union SDL_Event;

// Input: the host gamepad as the console's controller on port 0.
//
// Threads: init, shutdown, open_first_gamepad, handle_sdl_event and update_frame run on the main
// thread; get_n64_input, get_port_presence and set_rumble are the controller callbacks, called on
// game threads. The state they share is guarded by the input mutex.
namespace zentorik::input {

// Remembers the configuration folder for the input settings.
void init(const std::filesystem::path& config_folder);
// Closes the gamepad.
void shutdown();

void open_first_gamepad();
// Gamepad added or removed.
void handle_sdl_event(const SDL_Event& event);
// Copies the gamepad's buttons and stick into the emulated controller state.
void update_frame();

// Port 0: the console button word and the stick from -1 to 1, true. Other ports: false.
bool get_n64_input(int port, std::uint16_t* buttons, float* stick_x, float* stick_y);
// Port 0: {1, 1 while a gamepad is open, else 0}; ports 1 to 3: {0, 0}.
n64os::PortDescription get_port_presence(int port);
// Stored; the runtime never calls it.
void set_rumble(int port, bool on);

}  // namespace zentorik::input
