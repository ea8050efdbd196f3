/*
 * Swaps message text for translated bytes and points message windows at an atlas with localized
 * glyphs, both kept in one heap area. For a composed message, begin_dialogue_hook redirects the
 * game's buffer pointers into that area, the substitution hooks replace its pieces, and
 * end_dialogue_hook notes the finished buffers. restore_text_pointer_hook then recognizes such a
 * buffer, or a plain message, in a window record and sets its atlas and, where needed, its text.
 * The hooks share g_state, and the game's pointers go back once no noted buffer is waiting.
 */
#include "port_hooks/localization_hooks.hpp"

#include <cstdio>
#include <set>

#include "recomp/heap.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace zentorik::localization {
namespace {

// Written only by install_localization_policy, before any game thread runs.
LocalizationPolicy g_policy;

constexpr std::uint8_t kEndOfMessage = 255;

// Everything the hooks remember between calls. Touched only on the game threads of the message
// system, one at a time.
struct HookState {
    std::uint32_t area = 0;
    bool allocation_reported = false;
    std::uint32_t game_atlas = 0;  // the game's atlas last seen (0 = none)
    bool atlas_built = false;
    std::string atlas_font;  // the font the localized atlas was built for
    // Set once a piece of the message being composed has been replaced; end_dialogue_hook uses it
    // to decide whether to note the buffers.
    bool translation_active = false;
    bool redirected = false;
    // The game's own buffer pointers, meaningful only while redirected is true.
    std::array<std::uint32_t, game::kComposedTextBuffers.count()> saved{};
    // Buffers with composed, translated text. pending holds those that no window has taken up yet;
    // an address stays in known after leaving pending, so a repeated call still recognizes it.
    std::set<std::uint32_t> known;
    std::set<std::uint32_t> pending;
    std::uint32_t glyph_advance = 0;
    std::uint32_t selection_seen = 0;
};
HookState g_state;

// A null or other value below KSEG0 is refused before the range check.
bool in_rdram(std::uint32_t address, std::uint32_t size = 1) {
    return address >= recomp::kKseg0Base && recomp::rdram_range_valid(address, size);
}

const DialogueTexts* current_texts() { return g_policy.current_texts != nullptr ? g_policy.current_texts() : nullptr; }

// Item texts are used only as a complete set; plain dialogue goes through current_texts and does
// not need it.
const DialogueTexts* texts_with_items() {
    const DialogueTexts* texts = current_texts();
    return texts != nullptr && texts->items_complete ? texts : nullptr;
}

// A new language forgets the composition under way (the hooks see the change at their next call).
void follow_selection() {
    const std::uint32_t serial = g_policy.selection_serial != nullptr ? g_policy.selection_serial() : 0;
    if (serial != g_state.selection_seen) {
        g_state.selection_seen = serial;
        // Redirected pointers are left alone, as there is no RDRAM base here; the next
        // begin_dialogue_hook puts them back if nothing has done so earlier.
        g_state.translation_active = false;
        g_state.known.clear();
        g_state.pending.clear();
    }
}

std::uint32_t buffer_pointer_address(std::uint32_t i) { return game::kComposedTextBuffers + 4u * i; }

// Acts once per redirection: a second call must not write saved again, because the game may have
// changed its pointers since.
void put_pointers_back(std::uint8_t* rdram) {
    if (!g_state.redirected) {
        return;
    }
    for (std::uint32_t i = 0; i < g_state.saved.size(); i++) {
        recomp::store_u32(rdram, buffer_pointer_address(i), g_state.saved[i]);
    }
    g_state.redirected = false;
}

void write_bytes(std::uint8_t* rdram, std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    // RDRAM lies in host word order, so the bytes go through store_u8 one by one; a block copy
    // could put them in the wrong order.
    for (std::size_t i = 0; i < bytes.size(); i++) {
        recomp::store_u8(rdram, address + static_cast<std::uint32_t>(i), bytes[i]);
    }
}

}  // namespace

void install_localization_policy(const LocalizationPolicy& policy) { g_policy = policy; }

std::uint32_t dialogue_area() { return g_state.area; }

std::uint32_t ensure_dialogue_area(std::uint8_t* rdram) {
    if (g_state.area != 0) {
        return g_state.area;
    }
    void* block = recomp::heap_alloc(rdram, kDialogueAreaSize);
    if (block == nullptr) {
        // Only the message is limited to one; each later call tries the heap again.
        if (!g_state.allocation_reported) {
            std::fprintf(stderr, "Unable to allocate dialogue localization memory\n");
            g_state.allocation_reported = true;
        }
        return 0;
    }
    g_state.area = static_cast<std::uint32_t>(static_cast<std::uint8_t*>(block) - rdram) + recomp::kKseg0Base;
    return g_state.area;
}

bool write_dialogue_text(std::uint8_t* rdram, const std::vector<std::uint8_t>& bytes, std::uint16_t prefix) {
    const std::uint32_t area = ensure_dialogue_area(rdram);
    // The high byte tells whether there is a prefix and the low byte is its value, so 0x0100
    // writes a real 0x00. The prefix counts towards the size limit.
    const bool has_prefix = (prefix >> 8) != 0;
    if (area == 0 || bytes.size() + (has_prefix ? 1 : 0) > kMaxDialogueText) {
        return false;
    }
    // Each text starts at the area's first byte and overwrites the one before, so only the latest
    // is available at that address.
    std::uint32_t at = area;
    if (has_prefix) {
        recomp::store_u8(rdram, at++, static_cast<std::uint8_t>(prefix));
    }
    write_bytes(rdram, at, bytes);
    return true;
}

// Compares just as many bytes as the source has, whatever follows them in memory; the first match
// in list order wins.
const TextEntry* find_text_entry(const std::uint8_t* rdram, std::uint32_t address, const std::vector<TextEntry>& list) {
    for (const TextEntry& entry : list) {
        // An empty source would match at any address, so it is skipped.
        if (entry.source.empty() || !in_rdram(address, static_cast<std::uint32_t>(entry.source.size()))) {
            continue;
        }
        bool equal = true;
        for (std::size_t i = 0; i < entry.source.size() && equal; i++) {
            equal = recomp::load_u8(rdram, address + static_cast<std::uint32_t>(i)) == entry.source[i];
        }
        if (equal) {
            return &entry;
        }
    }
    return nullptr;
}

bool apply_dialogue_atlas(std::uint8_t* rdram, std::uint32_t record, const DialogueTexts& texts) {
    const std::uint32_t area = ensure_dialogue_area(rdram);
    if (area == 0) {
        return false;
    }
    const std::uint32_t localized = area + kLocalizedAtlas;
    // A record already on the localized atlas is refused below: the copy would read its own
    // target, and that address would be remembered as the game's atlas.
    const std::uint32_t atlas = game::MessageWindow(rdram, record).atlas();
    // The whole atlas must lie in RDRAM, not only its start: the copy below reads all of it.
    if (!in_rdram(atlas, kAtlasSize) || atlas == localized) {
        return false;
    }
    if (atlas != g_state.game_atlas) {
        g_state.game_atlas = atlas;
        g_state.atlas_built = false;
        g_state.atlas_font.clear();
    }
    if (g_state.atlas_built && g_state.atlas_font == texts.font_path) {
        return true;
    }
    // Starts over from the game's glyphs, so nothing drawn for an earlier font remains under the
    // new one.
    for (std::uint32_t i = 0; i < kAtlasSize; i++) {
        recomp::store_u8(rdram, localized + i, recomp::load_u8(rdram, atlas + i));
    }
    if (!texts.draw_atlas || !texts.draw_atlas(rdram, localized)) {
        return false;
    }
    g_state.atlas_built = true;
    g_state.atlas_font = texts.font_path;
    return true;
}

void begin_dialogue_hook(std::uint8_t* rdram) {
    follow_selection();
    g_state.translation_active = false;
    g_state.known.clear();
    g_state.pending.clear();
    // Must come before the loop that fills saved, which would otherwise record the redirected
    // addresses as the game's own.
    put_pointers_back(rdram);
    // No area is allocated here; until another hook has done that, messages are composed in the
    // game's own buffers.
    if (texts_with_items() == nullptr || g_state.area == 0) {
        return;
    }
    const std::uint32_t a = g_state.area + kComposedBufferA;
    const std::uint32_t b = g_state.area + kComposedBufferB;
    // Three pointers share two buffers: the first and third lead to A, the second to B.
    const std::array<std::uint32_t, game::kComposedTextBuffers.count()> redirected{a, b, a};
    for (std::uint32_t i = 0; i < redirected.size(); i++) {
        g_state.saved[i] = recomp::load_u32(rdram, buffer_pointer_address(i));
        recomp::store_u32(rdram, buffer_pointer_address(i), redirected[i]);
    }
    // Both buffers begin with the end mark, by which end_dialogue_hook tells one that received no
    // text.
    recomp::store_u8(rdram, a, kEndOfMessage);
    recomp::store_u8(rdram, b, kEndOfMessage);
    g_state.redirected = true;
}

std::uint32_t substitute_message_hook(std::uint8_t* rdram, std::uint32_t text, std::uint32_t list, std::uint32_t mode) {
    follow_selection();
    const DialogueTexts* texts = texts_with_items();
    if (!in_rdram(text) || texts == nullptr || (list != 1 && list != 2) || mode > 2) {
        return text;
    }
    const std::vector<TextEntry>& entries = list == 1 ? texts->item_names : texts->item_notifications;
    // The piece may follow up to 16 zero bytes of padding.
    constexpr std::uint32_t kPositions = 17;
    const TextEntry* entry = nullptr;
    // In mode 1 the prefix is the first byte of text and the piece follows it; in mode 2 the
    // prefix lies one byte before text; mode 0 has none.
    std::uint32_t at = mode == 1 ? text + 1 : text;
    // Steps over zero bytes only. With three zeros ahead, the entry is found on the fourth try; a
    // non-zero byte that starts no entry ends the search.
    for (std::uint32_t tried = 0; tried < kPositions && entry == nullptr && in_rdram(at); tried++, at++) {
        entry = find_text_entry(rdram, at, entries);
        if (entry == nullptr && recomp::load_u8(rdram, at) != 0) {
            break;
        }
    }
    if (entry == nullptr) {
        return text;
    }
    std::uint16_t prefix = kNoPrefix;
    if (mode == 1) {
        prefix = prefix_byte(recomp::load_u8(rdram, text));
    } else if (mode == 2 && in_rdram(text - 1)) {
        prefix = prefix_byte(recomp::load_u8(rdram, text - 1));
    }
    if (!write_dialogue_text(rdram, entry->translated, prefix)) {
        return text;
    }
    g_state.translation_active = true;
    return g_state.area;
}

// Uses item_names by position: entries 0 and 1 are the texts for the two indexes, so their order
// in the list matters.
std::uint32_t substitute_choice_hook(std::uint8_t* rdram, std::uint32_t text, std::uint32_t index) {
    follow_selection();
    const DialogueTexts* texts = texts_with_items();
    if (index > 1 || texts == nullptr || texts->item_names.size() < index + 1 ||
        !write_dialogue_text(rdram, texts->item_names[index].translated, prefix_byte(0x00))) {
        return text;
    }
    g_state.translation_active = true;
    return g_state.area;
}

std::uint32_t map_box_value_hook(std::uint32_t digit_code) {
    follow_selection();
    const DialogueTexts* texts = current_texts();
    if (!g_state.translation_active || digit_code < 1 || digit_code > 10 || texts == nullptr) {
        return digit_code;
    }
    // Codes 1 to 10 map to entries 0 to 9, so code 3 reads digit_glyphs[2]; a negative entry keeps
    // the game's code.
    const std::int16_t glyph = texts->digit_glyphs[digit_code - 1];
    return glyph >= 0 ? static_cast<std::uint32_t>(glyph) : digit_code;
}

void end_dialogue_hook(std::uint8_t* rdram) {
    follow_selection();
    g_state.known.clear();
    g_state.pending.clear();
    // Two pointers are enough, because the third equals the first while they are redirected.
    for (std::uint32_t i = 0; i < 2; i++) {
        const std::uint32_t buffer = recomp::load_u32(rdram, buffer_pointer_address(i));
        if (!in_rdram(buffer) || recomp::load_u8(rdram, buffer) == kEndOfMessage) {
            continue;
        }
        recomp::store_u8(rdram, buffer, 0);
        if (g_state.translation_active) {
            g_state.known.insert(buffer);
            g_state.pending.insert(buffer);
        }
    }
    g_state.translation_active = false;
    // With nothing translated, no window has to find these buffers, so the pointers go back at
    // once. Otherwise restore_text_pointer_hook does it when the last pending buffer is taken up.
    if (g_state.pending.empty()) {
        put_pointers_back(rdram);
    }
}

void restore_text_pointer_hook(std::uint8_t* rdram, std::uint32_t record_address) {
    follow_selection();
    if (!in_rdram(record_address, game::MessageWindow::kAtlas + 4)) {
        return;
    }
    const game::MessageWindow record(rdram, record_address);
    // Cleared first, so that an early return does not leave the previous message's advance in
    // force.
    g_state.glyph_advance = 0;
    // A reused record may still point at the localized atlas. The game's own goes back first, both
    // for untranslated text and because apply_dialogue_atlas refuses a record on the localized
    // one.
    if (g_state.game_atlas != 0 && g_state.area != 0 && record.atlas() == g_state.area + kLocalizedAtlas) {
        record.set_atlas(g_state.game_atlas);
    }
    const DialogueTexts* texts = current_texts();
    const std::uint32_t text = record.text();
    if (texts == nullptr || !in_rdram(text)) {
        return;
    }
    const TextEntry* dialogue = find_text_entry(rdram, text, texts->dialogue);
    // A description has one byte ahead of the matched text, so the search starts at text + 1 and
    // that byte is later passed on as the prefix.
    const TextEntry* description = dialogue == nullptr ? find_text_entry(rdram, text + 1, texts->item_descriptions) : nullptr;
    const bool composed = g_state.known.contains(text);
    if ((dialogue == nullptr && description == nullptr && !composed) || !apply_dialogue_atlas(rdram, record_address, *texts)) {
        return;
    }
    if (composed) {
        // With A and B pending, the window that takes A leaves the pointers redirected; the one
        // that takes B puts them back.
        g_state.pending.erase(text);
        if (g_state.pending.empty()) {
            put_pointers_back(rdram);
        }
    }
    // A composed buffer already holds translated bytes, so without a match here only its atlas
    // changes.
    if (dialogue != nullptr || description != nullptr) {
        const bool written = dialogue != nullptr
                                 ? write_dialogue_text(rdram, dialogue->translated, kNoPrefix)
                                 : write_dialogue_text(rdram, description->translated, prefix_byte(recomp::load_u8(rdram, text)));
        if (!written) {
            return;
        }
        record.set_text(g_state.area);
    }
    record.set_atlas(g_state.area + kLocalizedAtlas);
    g_state.glyph_advance = texts->glyph_advance;
}

// The atlas address in the record is itself the mark of a translated window, so no list of windows
// is kept; the advance is the one set by the latest restore_text_pointer_hook call.
std::uint32_t active_message_marker_hook(std::uint8_t* rdram, std::uint32_t record_address) {
    if (!in_rdram(record_address, game::MessageWindow::kAtlas + 4) || g_state.area == 0 ||
        game::MessageWindow(rdram, record_address).atlas() != g_state.area + kLocalizedAtlas) {
        return 0;
    }
    return g_state.glyph_advance;
}

void reset(std::uint8_t* rdram) {
    // Has to precede the clearing below, which discards the saved pointers.
    put_pointers_back(rdram);
    // The serial follows the front-end's selection, not the game; starting again from 0 could make
    // the next hook see a language change that never happened.
    const std::uint32_t selection_seen = g_state.selection_seen;
    g_state = HookState{};
    g_state.selection_seen = selection_seen;
}

}  // namespace zentorik::localization
