#pragma once

// The front-end's side of the game hooks: the user's reset request and the autosave setting,
// single atomic values written by the PC settings and menu (any thread) and read by the game
// side through the policy table that main installs at start.
namespace zentorik::game_hooks {

// Any thread (the PC menu): asks for a game reset at the next completed frame.
void request_soft_reset();
bool reset_requested();
void clear_reset_request();

// Any thread (the PC settings): switches the autosave on or off. Off until the settings say so.
void set_autosave_enabled(bool enabled);
bool autosave_enabled();

// The scheduler thread, after an autosave reached the EEPROM: the PC menu shows its "Autosave"
// overlay for the next 2 seconds.
void stamp_autosave();

}  // namespace zentorik::game_hooks
