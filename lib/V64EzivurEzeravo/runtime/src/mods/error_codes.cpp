#include "recomp/mods/error_codes.hpp"

#include <array>
#include <string_view>

namespace recomp::mods {
namespace {

constexpr std::array<std::string_view, 21> kOpenTexts = {
    "Good",
    "Mod does not exist",
    "Mod is not a file or folder",
    "Error reading mod file(s)",
    "Mod is an invalid zip file",
    "Mod is missing a mod.json",
    "Failed to parse mod's mod.json",
    "Mod's mod.json has an invalid schema",
    "Incorrect type for field in mod.json",
    "Missing required field in config schema in mod.json",
    "Incorrect type for field in config schema in mod.json",
    "Invalid default for option in config schema in mod.json",
    "Invalid version string in mod.json",
    "Invalid minimum recomp version string in mod.json",
    "Invalid dependency string in mod.json",
    "Missing required field in mod.json",
    "Duplicate mod found",
    "Mod is for a different game",
    "Invalid disable option dependency in mod.json",
    "Invalid hidden option dependency in mod.json",
    "Duplicate enum strings found in mod.json (enum strings are case insensitive)",
};

constexpr std::array<std::string_view, 8> kLoadTexts = {
    "Good",
    "Invalid game",
    "Mod requires a newer version of this project",
    "Missing dependency",
    "Wrong dependency version",
    "Failed to load mod code",
    "ROM patch mod conflict",
    "Invalid ROM patch",
};

constexpr std::array<std::string_view, 24> kCodeLoadTexts = {
    "Good",
    "Code mod loading internal error",
    "Mod has a symbol file but no binary file",
    "Mod has a binary file but no symbol file",
    "Failed to parse mod symbol file",
    "Dependency is present in mod symbols but not in the manifest",
    "Failed to load offline mod library",
    "Failed to load mod library",
    "Failed to find native export",
    "Failed to recompile mod",
    "Reference symbol does not exist",
    "Imported function not found",
    "Event for callback not found",
    "Function to be replaced does not exist",
    "Function hooks are currently unavailable in this project",
    "Function to be hooked does not exist",
    "Function is not hookable",
    "Failed to find replacement function",
    "Attempted to replace a function that's been patched by the base recomp",
    "Conflicts with other mod",
    "Duplicate exports in mod",
    "Offline recompiled mod has a function hooked by another mod",
    "Mod DLL does not specify an API version",
    "Mod DLL has an unsupported API version",
};

template <std::size_t N>
std::string table_text(const std::array<std::string_view, N>& table, std::int32_t code, std::string_view fallback) {
    if (code >= 0 && static_cast<std::size_t>(code) < N) {
        return std::string(table[static_cast<std::size_t>(code)]);
    }
    return std::string(fallback) + std::to_string(code);
}

}  // namespace

std::string open_error_text(OpenErrorCode code) {
    return table_text(kOpenTexts, static_cast<std::int32_t>(code), "Unknown mod opening error: ");
}

std::string load_error_text(LoadErrorCode code) {
    return table_text(kLoadTexts, static_cast<std::int32_t>(code), "Unknown mod loading error ");
}

// The table has no fallback of its own; no operation produces such a code, and the number is
// kept visible in the same form as the other two tables.
std::string code_load_error_text(CodeLoadErrorCode code) {
    return table_text(kCodeLoadTexts, static_cast<std::int32_t>(code), "Unknown code mod loading error ");
}

}  // namespace recomp::mods
