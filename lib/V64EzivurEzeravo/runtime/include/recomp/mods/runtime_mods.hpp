#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "recomp/mods/mod_manager.hpp"

// What the runtime does with mods at start, for a game registered with a mod game id: it makes
// the "mods" and "mod_config" folders of the configuration folder, scans the mods folder and
// applies mods.json. Main thread, before the game starts; each call takes recomp::mods_mutex.
namespace recomp {

// Creates the folders and hands their paths to the mod manager. False, with a report on standard
// error, when a folder cannot be created (mods are then not opened).
bool prepare_mod_folders(const std::filesystem::path& config_folder);

// Scans the mods folder, prints "Error opening mod <path>: <text> (<detail>)" for each failure,
// then applies the saved mod list. Returns the failures.
std::vector<mods::ModOpenError> open_mods(const std::filesystem::path& config_folder);

// The locked forwarders to the process's mod manager: each takes recomp::mods_mutex around one
// query. Any thread (game threads reach them through mod code), never with the mutex held.
config::ConfigValue mods_get_config_value(std::size_t mod_index, const std::string& option_id);
std::string mods_get_display_name(std::size_t mod_index);
std::pair<std::string, std::string> mods_get_import_info(std::size_t mod_index, std::size_t import_index);

// Hands the mod interface exports the process's mod manager, through the locked forwarders.
void install_mod_interface_queries();

}  // namespace recomp
