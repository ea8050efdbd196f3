#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "recomp/config/config.hpp"
#include "recomp/mods/error_codes.hpp"
#include "recomp/mods/mod_files.hpp"
#include "recomp/runtime_state.hpp"

// A mod's manifest, the file mod.json at the root of its package: what the mod is, the game it is
// for, its version and the system version it needs, its dependencies, native libraries and
// configuration schema. Parsing is pure: it runs on the thread that opens the mod and touches only
// the records it is given.
namespace recomp::mods {

struct Dependency {
    std::string mod_id;
    ProjectVersion version;  // 0.0.0 when the dependency string names no version
    bool optional = false;
};

struct NativeLibraryManifest {
    std::string name;  // a plain file name (without the system's library extension) in the mods folder
    std::vector<std::string> exports;
};

struct ManifestInfo {
    std::filesystem::path mod_root_path;  // the package's path, set by the opener
    std::vector<std::string> mod_game_ids;
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    std::vector<Dependency> dependencies;  // "dependencies", then "optional_dependencies"
    std::unordered_map<std::string, std::size_t> dependencies_by_id;  // first entry of each id
    ProjectVersion minimum_recomp_version;
    ProjectVersion version;
    bool enabled_by_default = true;
    bool custom_gamemode = false;
    std::vector<NativeLibraryManifest> native_libraries;  // in ascending byte order of their names
    std::unique_ptr<ModFileHandle> file_handle;
};

// Reads the bytes of mod.json into manifest and the configuration schema into config. Returns
// Good, or the first failure with detail set to the offending key (or the version or dependency
// text); on failure manifest and config may be partly filled and are discarded by the caller.
// A native library name that is not a plain file name (is_plain_file_name) is refused with
// InvalidManifestSchema and the name as detail: it is joined to the mods folder and loaded.
OpenErrorCode parse_manifest(std::span<const std::uint8_t> bytes, ManifestInfo& manifest, std::string& detail,
                             config::Config& config);

// "id" or "id:version". False when the string is not a valid dependency; out is then unspecified.
bool parse_dependency(const std::string& text, Dependency& out);
// Not empty; "." or "*", or an ASCII letter or "_" followed by ASCII letters, digits and "_".
bool validate_dependency_id(std::string_view id);
// A name that stays one file inside the folder it is joined to: not empty, not "." or "..", and
// without a slash or backslash, ":" (a drive or a stream) or NUL.
bool is_plain_file_name(std::string_view name);

// One option entry of "config_schema"'s "options": adds the option to config, or returns the
// failure (codes 9, 10, 11, 20) with the key as detail.
OpenErrorCode parse_config_schema(const nlohmann::json& option, config::Config& config, std::string& detail);
// The "disabled_from" (code 18) and "hidden_from" (code 19) members of one option entry, recorded
// in config's tables. Run after every option of the schema has been added.
OpenErrorCode parse_option_dependencies(const nlohmann::json& option, config::Config& config, std::string& detail);

}  // namespace recomp::mods
