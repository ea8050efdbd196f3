#include "recomp/mods/runtime_mods.hpp"

#include <cstdio>
#include <mutex>
#include <system_error>

namespace recomp {

bool prepare_mod_folders(const std::filesystem::path& config_folder) {
    for (const char* name : {"mods", "mod_config"}) {
        std::error_code ec;
        std::filesystem::create_directories(config_folder / name, ec);
        if (ec) {
            std::fprintf(stderr, "Unable to create the folder %s: %s\n", (config_folder / name).string().c_str(),
                         ec.message().c_str());
            return false;
        }
    }
    std::lock_guard lock(mods_mutex());
    mods::mod_manager().set_mod_list_path(config_folder / "mods.json");
    mods::mod_manager().set_mod_config_folder(config_folder / "mod_config");
    return true;
}

std::vector<mods::ModOpenError> open_mods(const std::filesystem::path& config_folder) {
    std::lock_guard lock(mods_mutex());
    std::vector<mods::ModOpenError> failures = mods::mod_manager().scan_mod_folder(config_folder / "mods");
    for (const mods::ModOpenError& failure : failures) {
        std::printf("Error opening mod %s: %s (%s)\n", failure.mod_path.string().c_str(),
                    mods::open_error_text(failure.error).c_str(), failure.error_param.c_str());
    }
    std::fflush(stdout);
    mods::mod_manager().apply_saved_mod_settings();
    return failures;
}

}  // namespace recomp
