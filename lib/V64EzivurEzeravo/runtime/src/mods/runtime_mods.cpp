/*
 * Gives the rest of the program access to the mod manager, with mods_mutex held around the manager
 * calls. prepare_mod_folders must come before open_mods, since it creates the folders and tells
 * the manager where its settings live. LockedModQueries offers the same locked access to the mod
 * API exports as an object. Answers are returned by value, so callers keep nothing that needs the
 * lock.
 */
#include "recomp/mods/runtime_mods.hpp"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "recomp/mods/mod_api_exports.hpp"

namespace recomp {

bool prepare_mod_folders(const std::filesystem::path& config_folder) {
    for (const char* name : {"mods", "mod_config"}) {
        std::error_code ec;
        // A folder that already exists leaves ec clear, so later runs pass here too.
        std::filesystem::create_directories(config_folder / name, ec);
        if (ec) {
            std::fprintf(stderr, "Unable to create the folder %s: %s\n", (config_folder / name).string().c_str(),
                         ec.message().c_str());
            return false;
        }
    }
    // Reached only when both folders exist; after a failure the manager keeps its earlier paths.
    std::lock_guard lock(mods_mutex());
    mods::mod_manager().set_mod_list_path(config_folder / "mods.json");
    mods::mod_manager().set_mod_config_folder(config_folder / "mod_config");
    return true;
}

std::vector<mods::ModOpenError> open_mods(const std::filesystem::path& config_folder) {
    install_mod_interface_queries();
    std::lock_guard lock(mods_mutex());
    std::vector<mods::ModOpenError> failures = mods::mod_manager().scan_mod_folder(config_folder / "mods");
    for (const mods::ModOpenError& failure : failures) {
        std::printf("Error opening mod %s: %s (%s)\n", failure.mod_path.string().c_str(),
                    mods::open_error_text(failure.error).c_str(), failure.error_param.c_str());
    }
    std::fflush(stdout);
    // Has to follow the scan, which clears the enabled mods and would wipe settings applied before
    // it. Mods that failed to open do not prevent this step.
    mods::mod_manager().apply_saved_mod_settings();
    return failures;
}

config::ConfigValue mods_get_config_value(std::size_t mod_index, const std::string& option_id) {
    std::lock_guard lock(mods_mutex());
    return mods::mod_manager().get_config_value(mod_index, option_id);
}

std::string mods_get_display_name(std::size_t mod_index) {
    std::lock_guard lock(mods_mutex());
    return mods::mod_manager().get_display_name(mod_index);
}

std::pair<std::string, std::string> mods_get_import_info(std::size_t mod_index, std::size_t import_index) {
    std::lock_guard lock(mods_mutex());
    return mods::mod_manager().get_import_info(mod_index, import_index);
}

namespace {

// The exports' view of the process's mod manager: every answer under recomp::mods_mutex.
class LockedModQueries final : public mods::ModInterfaceQueries {
public:
    config::ConfigValue get_config_value(std::size_t mod_index, const std::string& option_id) const override {
        // No lock here, because mods_get_config_value takes mods_mutex itself.
        return mods_get_config_value(mod_index, option_id);
    }
    ProjectVersion get_mod_version(std::size_t mod_index) const override {
        std::lock_guard lock(mods_mutex());
        mods::ModVersion v = mods::mod_manager().get_mod_version(mod_index);
        return {static_cast<std::int32_t>(v.major), static_cast<std::int32_t>(v.minor),
                static_cast<std::int32_t>(v.patch), v.label};
    }
    std::string get_mod_id(std::size_t mod_index) const override {
        std::lock_guard lock(mods_mutex());
        return mods::mod_manager().get_mod_id(mod_index);
    }
    std::filesystem::path get_mod_file_path(std::size_t mod_index) const override {
        std::lock_guard lock(mods_mutex());
        return mods::mod_manager().get_mod_path(mod_index);
    }
    std::uint32_t get_dependency_status(std::size_t mod_index, const std::string& dependency_id) const override {
        std::lock_guard lock(mods_mutex());
        // Callers receive the bare number of the enumerator, so renumbering the status values
        // changes what they see.
        return static_cast<std::uint32_t>(mods::mod_manager().dependency_status(mod_index, dependency_id));
    }
};

}  // namespace

void install_mod_interface_queries() {
    // Static because only its address is handed over; repeated calls install the same object.
    static const LockedModQueries queries;
    mods::set_mod_interface_queries(&queries);
}

}  // namespace recomp
