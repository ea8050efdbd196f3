#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "localization/localized_font.hpp"
#include "recompiled/port_hooks/localization_hooks.hpp"

// One language's translations, keyed by the exact bytes the ROM image holds for each text (read
// through the shared index files) and encoded into the game's message codes with the language's
// font. A language loads once, on first use, and stays as loaded (or failed) for the process.
//
// Threads: language_text and current_dialogue_texts may be called from any thread (the game
// threads through the dialogue hooks); one lock guards the loading. The ROM image must be installed.
namespace zentorik::localization {

struct LanguageText {
    bool attempted = false;
    bool ok = false;
    DialogueFont font;
    DialogueTexts texts;  // the four lists and whether the items are complete
};

// The language's texts, loading them on first use; null for an index out of range, the original
// language or a language whose texts failed to load.
const LanguageText* language_text(std::size_t index);
// What the dialogue hooks' policy hands out: the current language's texts, or null.
const DialogueTexts* current_dialogue_texts();

// Loads the language's texts into out (every failure printed); out.ok says whether it succeeded.
bool load_language_text(std::size_t index, LanguageText& out);

// An index entry's source bytes: "id" of 8 hexadecimal digits (the ROM offset), "byte_length" 2 to
// 4096, the span inside the ROM image and ending with the terminator.
bool read_source_bytes(const nlohmann::json& entry, std::uint8_t terminator, std::vector<std::uint8_t>& out);

// Strict UTF-8; none for any ill-formed sequence.
std::optional<std::u32string> decode_utf8(std::string_view bytes);

// Forgets every loaded text and makes one empty slot per language (the language list changed).
void reset_language_texts(std::size_t count);

}  // namespace zentorik::localization
