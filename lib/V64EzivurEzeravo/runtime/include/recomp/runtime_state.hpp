#pragma once

// Runtime-wide state that ties the runtime's threads together.
namespace recomp {

// The quit flag: set once, never cleared. Any thread.
bool quit_requested();
void set_quit_requested();

}  // namespace recomp
