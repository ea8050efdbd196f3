#pragma once

#include <cstdint>

#include "recomp/register_context.hpp"

// Hooks of the port that compiled game functions call. Each takes the RDRAM base first and
// changes no game register that its caller relies on.
namespace zentorik::game_hooks {

// Scheduler thread, after every task completion: when a game reset has been requested, clears the
// request, makes the autosave forget what it remembers, prints a line and triggers the soft reset
// (does not return). Otherwise returns false at once and changes no RDRAM word.
bool soft_reset_after_frame(std::uint8_t* rdram, RegisterContext* ctx);

// Scheduler thread, after a task completion for which soft_reset_after_frame returned false:
// while autosave is on, writes the current progress into the save slot in use once it has gained
// bits the slot lacks.
void autosave_after_frame(std::uint8_t* rdram, RegisterContext* ctx);

// Any thread (the PC menu): asks for a game reset at the next completed frame.
void request_soft_reset();
// Any thread (the PC settings): switches the autosave on or off. Off until the settings say so.
void set_autosave_enabled(bool enabled);

}  // namespace zentorik::game_hooks
