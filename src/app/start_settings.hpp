#pragma once

#include <filesystem>

namespace zentorik::app {

// Main thread, before the runtime starts: the PC settings, then the input settings, each read
// from the configuration folder (or, at a first start, written there with their defaults) and
// applied.
void start_settings(const std::filesystem::path& config_folder);

}  // namespace zentorik::app
