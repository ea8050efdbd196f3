#pragma once

#include <filesystem>

// The input settings file "zentorik_input_settings.json" in the configuration folder: the 20
// bindings, the stick dead zone and the background gamepad input flag.
//
// Threads: init and load_settings on the main thread before the game and the menu exist;
// save_settings wherever a binding changes (graphics thread, main thread), always with the
// bindings mutex held by the caller.
namespace zentorik::input {

inline constexpr const char* kInputSettingsFileName = "zentorik_input_settings.json";

// Loads the file, or, when there is none, writes one with the defaults and background gamepad
// input on. A damaged file that was set aside is replaced at once by one holding what was read.
void init(const std::filesystem::path& config_folder);
// Resets to the defaults, then reads the file, each member on its own; takes the bindings mutex.
// Every valid value is taken; every bad member is named and keeps its default; a damaged file is
// reported and set aside.
void load_settings();
// Writes the file; the caller holds the bindings mutex. Does nothing before init.
void save_settings();
// The file in use; empty before init.
std::filesystem::path settings_path();

}  // namespace zentorik::input
