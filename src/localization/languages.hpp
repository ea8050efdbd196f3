#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

// The languages the game can be played in, read once from the localization manifest
// ("assets/localization/languages.json" beside the program or in the working folder), and the
// current choice. Entry 0 is always the game's own language.
//
// Threads: the manifest is loaded once by the first caller of any operation (call-once); the list
// is read-only afterwards. The current index is one atomic value, written by the PC settings (main
// thread) and the PC menu (graphics thread) and read by the game hooks (game threads) without a lock.
namespace zentorik::localization {

struct Language {
    std::string code;  // "ja", "en", ...
    std::string name;  // as the menu shows it
    std::string font;  // the font description, relative to the localization folder; empty for the original
    bool original = false;
};

// Loads the manifest when no caller has yet.
void init();
const std::vector<Language>& languages();
// The current language (entry 0 when the index is out of range).
const Language& current_language();
std::size_t current_language_index();
// The index of the language with exactly this code, or 0.
std::size_t language_index(const std::string& code);
// Makes index current (out of range: 0). The dialogue hooks forget their composition state when
// they next run (selection_serial changes).
void select_language(std::size_t index);
// Counts the selections made: what the dialogue hooks compare to see a change of language.
std::uint32_t selection_serial();

// The folder holding the manifest (empty when none was found).
std::filesystem::path localization_folder();
// The language's "textures" pack folder, or an empty path for the original language, without a
// localization folder, or for a code that is not valid.
std::filesystem::path localized_texture_folder(const Language& language);

struct AssetFile {
    std::filesystem::path path;  // absolute and lexically normal
    bool found = false;
};
// The first regular file among the program folder's and then the working folder's "assets" / rel.
AssetFile find_asset_file(const std::filesystem::path& rel);
// Reads and parses a JSON file; false with "unable to open <path>" or "<path>: <parser message>".
bool read_json_file(const std::filesystem::path& path, nlohmann::json& out, std::string& error);

// 1 to 16 characters from A-Z, a-z, 0-9, '-' and '_'.
bool is_valid_language_code(std::string_view code);
// No root name, no root directory and no ".." component.
bool is_safe_relative_path(std::string_view path);

// What loading the manifest at this path gives: the language list (never empty), with the
// messages of every skipped entry or failure printed. init runs it on the manifest it finds.
std::vector<Language> read_manifest(const std::filesystem::path& manifest);

// For tests and tools: replaces the list (an empty list is ignored) and the localization folder as
// if a manifest had been read, forgets every loaded text and selects entry 0. Call while no game
// thread runs.
void set_languages(std::vector<Language> languages, std::filesystem::path folder = {});

}  // namespace zentorik::localization
