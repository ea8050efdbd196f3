#pragma once

// The PC menu's open flag. The menu window itself is drawn by the renderer's ImGui host, which is
// not part of the program yet; the flag already gates the game's controller input.
//
// Threads: the flag is one atomic bool. The graphics thread (Escape, "Continue", "Reset") and the
// main thread (the gamepad's Back button) toggle it, game threads read it.
namespace zentorik::menu {

bool is_open();
// Inverts the flag (each of two simultaneous toggles takes effect), clears the free camera's input
// and, when the menu has just closed, cancels any binding capture.
void toggle();
// Closes the menu without toggling (the menu's "Reset").
void close();

}  // namespace zentorik::menu
