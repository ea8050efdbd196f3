#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The languages the game can be played in and the current one. The translation assets (their
// manifest, texts, fonts and texture packs) are not part of the program yet, so the list holds the
// game's own language only until set_languages installs another.
//
// Threads: set_languages on the main thread before the settings start; the rest on the main
// thread at start-up and on the graphics thread afterwards (the PC menu), one at a time.
namespace zentorik::localization {

struct Language {
    std::string code;          // "ja", "en", ...
    std::string display_name;  // as the menu shows it
};

// Replaces the list (an empty list is ignored) and selects its first entry.
void set_languages(std::vector<Language> languages);
const std::vector<Language>& languages();
const Language& current_language();
std::size_t current_language_index();
// The index of the language with exactly this code, or 0.
std::size_t language_index(const std::string& code);
// Out of range selects 0.
void select_language(std::size_t index);

}  // namespace zentorik::localization
