#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The game side of the translations: hooks that the message system's compiled functions call on
// the game threads (one at a time), over the game's message records and text-buffer pointers.
// They put a translation in front of the game's text inside the port's dialogue area in RDRAM
// and point the message at the localized atlas there. The translations themselves are the
// front-end's, reached through the policy that main installs; while it gives none (the game's own
// language), every hook returns its input or does nothing, except that end_dialogue_hook zeroes
// the first byte of each non-empty composed message in every language.
namespace zentorik::localization {

// One translation: the game's bytes it replaces, as they lie in RDRAM, and the game codes to show
// instead (terminator included).
struct TextEntry {
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> translated;
};

// One language's translations as the hooks use them. Owned by the front-end; once handed out it
// stays alive and unchanged for the rest of the process.
struct DialogueTexts {
    std::vector<TextEntry> dialogue;  // dialogue messages, system messages and menus
    std::vector<TextEntry> item_descriptions;
    std::vector<TextEntry> item_names;
    std::vector<TextEntry> item_notifications;
    bool items_complete = false;     // every item name and notification of the index is translated
    std::uint32_t glyph_advance = 0;  // pixels from one localized glyph to the next
    // The glyph byte of each digit "0" to "9" in the language's font; -1 where it has none.
    std::array<std::int16_t, 10> digit_glyphs{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::string font_path;  // which font the localized atlas is built for
    // Draws the font's glyphs from its atlas image over the 0x9000-byte localized atlas at this
    // N64 address (already a copy of the game's atlas); prints its own failure or success line.
    std::function<bool(std::uint8_t* rdram, std::uint32_t atlas)> draw_atlas;
};

// The front-end's side. Entries may be null (no translations).
struct LocalizationPolicy {
    // The current language's translations, loading them on first use; null for the game's own
    // language or one that failed to load.
    const DialogueTexts* (*current_texts)() = nullptr;
    // Changes with every selection of a language: the hooks then forget their composition state.
    std::uint32_t (*selection_serial)() = nullptr;
};

// Call at start (or in a test) while no game thread runs.
void install_localization_policy(const LocalizationPolicy& policy);

// The dialogue area: 0xA000 bytes from the recomp heap, allocated on first use after start or a
// reset: the substituted text, two composed-message buffers and the localized atlas.
inline constexpr std::uint32_t kDialogueAreaSize = 0xA000;
inline constexpr std::uint32_t kComposedBufferA = 0x0400;
inline constexpr std::uint32_t kComposedBufferB = 0x0800;
inline constexpr std::uint32_t kLocalizedAtlas = 0x1000;
inline constexpr std::uint32_t kAtlasSize = 0x9000;  // 192 x 192 one-byte pixels
inline constexpr std::uint32_t kMaxDialogueText = 1024;

// The area's N64 address, allocating it when needed; 0 when the heap cannot serve it (reported
// the first time).
std::uint32_t ensure_dialogue_area(std::uint8_t* rdram);
// The area's N64 address, or 0 while none is allocated.
std::uint32_t dialogue_area();

// The prefix word of write_dialogue_text: no prefix, or this one byte before the text.
inline constexpr std::uint16_t kNoPrefix = 0;
constexpr std::uint16_t prefix_byte(std::uint8_t byte) { return static_cast<std::uint16_t>(0x100u | byte); }

// Writes the prefix (when its high byte is set) and the bytes at the area's start; false when
// they exceed 1,024 bytes or no area can be had.
bool write_dialogue_text(std::uint8_t* rdram, const std::vector<std::uint8_t>& bytes, std::uint16_t prefix);

// The first entry whose every source byte equals RDRAM from address on, or null.
const TextEntry* find_text_entry(const std::uint8_t* rdram, std::uint32_t address, const std::vector<TextEntry>& list);

// Points the message record at the localized atlas's place: builds the localized atlas from the
// record's game atlas for these texts' font when the game's atlas or the font changed. False when
// the record's atlas is not a whole atlas inside RDRAM, or drawing failed.
bool apply_dialogue_atlas(std::uint8_t* rdram, std::uint32_t record, const DialogueTexts& texts);

// The message composers (at entry and at their end).
void begin_dialogue_hook(std::uint8_t* rdram);
void end_dialogue_hook(std::uint8_t* rdram);
// A composer piece at text: list 1 item names, 2 item notifications; prefix mode 0 none, 1 the
// piece's first byte (matched after it), 2 the byte before it. The text address to use.
std::uint32_t substitute_message_hook(std::uint8_t* rdram, std::uint32_t text, std::uint32_t list, std::uint32_t mode);
// The composers' two item choices (index 0 or 1): the text address to use.
std::uint32_t substitute_choice_hook(std::uint8_t* rdram, std::uint32_t text, std::uint32_t index);
// Every digit code (1 to 10 for "0" to "9") a composer writes: the byte to write.
std::uint32_t map_box_value_hook(std::uint32_t digit_code);
// The message text step, before it reads the record's text.
void restore_text_pointer_hook(std::uint8_t* rdram, std::uint32_t record);
// The message steps: the localized glyph advance for a record on the localized atlas, else 0.
std::uint32_t active_message_marker_hook(std::uint8_t* rdram, std::uint32_t record);

// The soft reset: puts redirected pointers back and forgets the area and every state above.
void reset(std::uint8_t* rdram);

}  // namespace zentorik::localization
