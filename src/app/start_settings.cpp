/*
 * Hands one configuration folder to both settings modules, the PC settings before the input
 * settings.
 */
#include "app/start_settings.hpp"

#include "input/input_settings.hpp"
#include "settings/pc_settings.hpp"

namespace zentorik::app {

void start_settings(const std::filesystem::path& config_folder) {
    settings::init(config_folder);
    input::init(config_folder);
}

}  // namespace zentorik::app
