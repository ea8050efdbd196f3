#pragma once

#include <filesystem>

// The PC settings. Main thread, at start-up.
namespace zentorik::settings {

// Remembers the configuration folder that holds "zentorik_pc_settings.json". The settings
// themselves (graphics, language, options) are not part of the program yet: the runtime's
// defaults stay in force.
void init(const std::filesystem::path& config_folder);
std::filesystem::path config_folder();

}  // namespace zentorik::settings
