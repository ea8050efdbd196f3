/*
 * Builds, for each language, the tables that pair the game's original message bytes with their
 * translated bytes. The index files give the place and length of each original in the ROM image;
 * the language's own files give translations by the same ids, and the font turns those into the
 * game's message codes. A single bad entry is reported and skipped, while an unreadable file,
 * wrong version or malformed structure fails the language. Results sit in one slot per language
 * under a mutex, loaded on first request and kept, failures included.
 */
#include "localization/localized_text.hpp"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "localization/languages.hpp"
#include "platform/json_number.hpp"
#include "recomp/cartridge.hpp"

namespace zentorik::localization {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Control codes of the encoded messages. 248 is followed by one colour byte; 254 ends a line and
// also an item name; 255 ends the other messages.
constexpr std::uint8_t kColourEnd = 247;
constexpr std::uint8_t kColourStart = 248;
constexpr std::uint8_t kLineEnd = 254;
constexpr std::uint8_t kMessageEnd = 255;

// One slot per language; a slot, once made, lives until the language list changes (tests only).
std::mutex g_mutex;
// Held by pointer so that resizing the vector does not move a LanguageText that callers already
// point to.
std::vector<std::unique_ptr<LanguageText>> g_slots;

std::string shown_path(const fs::path& path) { return reinterpret_cast<const char*>(path.u8string().c_str()); }

fs::path from_utf8(const std::string& text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

bool is_hex(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Expects a character that is_hex accepted. Digits sort below letters, so one comparison separates
// them; 'B' becomes 'b' with | 0x20 and gives 11.
std::uint8_t hex_value(char32_t c) {
    return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// An entry's id as the messages show it, whatever its type.
std::string id_of(const json& entry) {
    if (!entry.is_object() || !entry.contains("id")) {
        return "";
    }
    const json& id = entry.at("id");
    return id.is_string() ? id.get<std::string>() : id.dump();
}

bool has_version_one(const json& file) { return file.is_object() && file.contains("format_version") && file.at("format_version") == 1; }

// The array at key; throws for a missing key or another type.
const json& array_at(const json& file, const char* key) {
    // The returned reference points into file, which has to outlive its use.
    const json& value = file.at(key);
    if (!value.is_array()) {
        throw std::runtime_error(std::string(key) + " must be an array");
    }
    return value;
}

// What the index says of one game text; the category is kept so that the translation's own can be
// checked against it.
struct IndexRecord {
    std::string category;
    Bytes source;
};

// Reads the index and language files and fills out; throws the JSON library's errors for missing
// keys and wrong types.
bool load_texts(const Language& language, const fs::path& folder, const fs::path& dialogue_path, LanguageText& out) {
    json dialogue, dialogue_index, game_text, game_text_index;
    const fs::path root = localization_folder();
    std::string error;
    // Translations come from the language's folder and the indexes from the shared root.
    // Evaluation stops at the first failure, so error names that file.
    if (!read_json_file(dialogue_path, dialogue, error) ||
        !read_json_file(root / "dialogue_index.json", dialogue_index, error) ||
        !read_json_file(folder / "game_text.json", game_text, error) ||
        !read_json_file(root / "game_text_index.json", game_text_index, error)) {
        std::fprintf(stderr, "Unable to load text localization: %s\n", error.c_str());
        return false;
    }
    if (!has_version_one(dialogue) || !has_version_one(dialogue_index) || !has_version_one(game_text) ||
        !has_version_one(game_text_index)) {
        std::fprintf(stderr, "Unsupported text localization format\n");
        return false;
    }
    // Catches a folder holding another language's files, whose ids would match just as well.
    if (dialogue.at("language") != language.code || game_text.at("language") != language.code) {
        std::fprintf(stderr, "Text localization language does not match folder %s\n", language.code.c_str());
        return false;
    }
    // The font has to be loaded before any translation, since its glyph table and limits do the
    // encoding below.
    if (!load_dialogue_font((root / from_utf8(language.font)).lexically_normal(), out.font, error)) {
        std::fprintf(stderr, "Unable to load dialogue font: %s\n", error.c_str());
        return false;
    }

    std::map<std::string, Bytes> dialogue_sources;
    for (const json& message : array_at(dialogue_index, "messages")) {
        Bytes source;
        if (read_source_bytes(message, kMessageEnd, source)) {
            // emplace keeps the first entry when an id appears twice.
            dialogue_sources.emplace(message.at("id").get<std::string>(), std::move(source));
        } else {
            std::fprintf(stderr, "Invalid source bytes for dialogue %s\n", id_of(message).c_str());
        }
    }
    std::map<std::string, IndexRecord> text_sources;
    std::size_t item_names = 0;
    std::size_t item_notifications = 0;
    for (const json& record : array_at(game_text_index, "records")) {
        const std::string category = record.at("category").get<std::string>();
        // Counted before the source bytes are checked, so that a record rejected below still
        // counts as expected and items_complete stays false.
        item_names += category == "item_name";
        item_notifications += category == "item_notification";
        Bytes source;
        if (!read_source_bytes(record, category == "item_name" ? kLineEnd : kMessageEnd, source)) {
            std::fprintf(stderr, "Invalid source bytes for game text %s\n", id_of(record).c_str());
            continue;
        }
        // Leading zero bytes are cut from these two categories: 00 00 41 FF is stored as 41 FF.
        // The terminator, 255, is not zero, so at least that byte remains.
        if (category == "item_description" || category == "item_notification") {
            std::size_t zeros = 0;
            while (zeros < source.size() && source[zeros] == 0) {
                zeros++;
            }
            source.erase(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(zeros));
        }
        text_sources.emplace(record.at("id").get<std::string>(), IndexRecord{category, std::move(source)});
    }

    DialogueTexts& texts = out.texts;
    std::size_t dialogue_count = 0;
    for (const json& message : array_at(dialogue, "messages")) {
        const std::string translation = message.at("translation").get<std::string>();
        // An empty translation means not translated yet and is passed over without a message.
        if (translation.empty()) {
            continue;
        }
        const std::string id = message.at("id").get<std::string>();
        const auto source = dialogue_sources.find(id);
        const std::optional<std::u32string> points = decode_utf8(translation);
        Bytes codes;
        // The order matters: source and points are tested before the branches that dereference
        // them.
        if (source == dialogue_sources.end()) {
            std::fprintf(stderr, "Dialogue %s has no source entry\n", id.c_str());
        } else if (!points) {
            std::fprintf(stderr, "Dialogue %s is not valid UTF-8\n", id.c_str());
        } else if (!out.font.encode(*points, codes, error, true, true)) {
            std::fprintf(stderr, "Skipping dialogue %s: %s\n", id.c_str(), error.c_str());
        } else {
            // The translation keeps the original's first byte, then has its own codes and
            // terminator: source 05 30 31 FF with codes 41 42 gives 05 41 42 FF. The source has at
            // least two bytes, so front() is valid.
            Bytes translated{source->second.front()};
            translated.insert(translated.end(), codes.begin(), codes.end());
            translated.push_back(kMessageEnd);
            texts.dialogue.push_back({source->second, std::move(translated)});
            dialogue_count++;
        }
    }

    std::size_t text_count = 0;
    for (const json& record : array_at(game_text, "records")) {
        const std::string translation = record.at("translation").get<std::string>();
        if (translation.empty()) {
            continue;
        }
        const std::string id = record.at("id").get<std::string>();
        const std::string category = record.at("category").get<std::string>();
        const auto source = text_sources.find(id);
        if (source == text_sources.end()) {
            std::fprintf(stderr, "Game text %s has no source entry\n", id.c_str());
            continue;
        }
        if (source->second.category != category) {
            std::fprintf(stderr, "Game text %s has a category mismatch\n", id.c_str());
            continue;
        }
        const std::optional<std::u32string> points = decode_utf8(translation);
        if (!points) {
            std::fprintf(stderr, "Game text %s is not valid UTF-8\n", id.c_str());
            continue;
        }
        // System messages and menu texts are handled as dialogue: same list, same box limits, and
        // the source's first byte kept. Item texts have none of these.
        const bool dialogue_like = category == "system_message" || category == "menu";
        std::vector<TextEntry>* list = dialogue_like                      ? &texts.dialogue
                                       : category == "item_description"  ? &texts.item_descriptions
                                       : category == "item_name"         ? &texts.item_names
                                       : category == "item_notification" ? &texts.item_notifications
                                                                         : nullptr;
        if (list == nullptr) {
            std::fprintf(stderr, "Skipping game text %s: %s\n", id.c_str(), "unknown game text category");
            continue;
        }
        Bytes codes;
        // Item texts skip the line checks, but the limit on visible characters still applies.
        if (!out.font.encode(*points, codes, error, dialogue_like, true)) {
            std::fprintf(stderr, "Skipping game text %s: %s\n", id.c_str(), error.c_str());
            continue;
        }
        const Bytes& from = source->second.source;
        Bytes translated;
        if (dialogue_like && !from.empty()) {
            translated.push_back(from.front());
        }
        translated.insert(translated.end(), codes.begin(), codes.end());
        translated.push_back(category == "item_name" ? kLineEnd : kMessageEnd);
        list->push_back({from, std::move(translated)});
        text_count++;
    }

    // True when each item name and notification in the index got a translation, and there is at
    // least one of both kinds. With 40 names indexed and 39 encoded it is false.
    texts.items_complete = item_names > 0 && item_notifications > 0 && texts.item_names.size() == item_names &&
                           texts.item_notifications.size() == item_notifications;
    texts.glyph_advance = out.font.glyph_advance();
    for (std::size_t d = 0; d < texts.digit_glyphs.size(); d++) {
        const auto glyph = out.font.glyphs.find(static_cast<char32_t>(U'0' + d));
        // Glyph bytes span 0 to 255, so the 16-bit type leaves -1 free to mean that the font lacks
        // this digit.
        texts.digit_glyphs[d] = glyph == out.font.glyphs.end() ? std::int16_t{-1} : std::int16_t{glyph->second};
    }
    texts.font_path = shown_path(out.font.path);
    // Captures a copy of the font, so the function does not depend on where out is kept or how
    // long it lives.
    texts.draw_atlas = [font = out.font](std::uint8_t* rdram, std::uint32_t atlas) {
        return draw_dialogue_atlas(rdram, atlas, font);
    };
    std::printf("Text localization loaded: %zu dialogues and %zu other records from %s\n", dialogue_count, text_count,
                shown_path(dialogue_path).c_str());
    std::fflush(stdout);
    return true;
}

}  // namespace

// Walks the text once with three counters: c glyphs on the current line, k the current line from
// 1, and n glyphs in the whole message. Controls add bytes to out but touch none of the glyph
// counts. On failure out holds the codes written so far, so it is meaningful just when the result
// is true.
bool DialogueFont::encode(const std::u32string& text, std::vector<std::uint8_t>& out, std::string& error,
                          bool line_limited, bool capacity_limited) const {
    const std::uint64_t L = max_characters_per_line;
    std::uint64_t c = 0;
    std::uint64_t k = 1;
    std::uint64_t n = 0;
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t left = text.size() - i;
        const char32_t p = text[i];
        // Carriage returns are dropped, so "\r\n" gives a single line end.
        if (p == U'\r') {
            i++;
            continue;
        }
        if (p == U'\n') {
            // k is the line being ended: with max_lines 3, two line ends are accepted and the
            // third is refused.
            if (line_limited && (c > L || k >= max_lines)) {
                error = "translation exceeds the configured dialogue box";
                return false;
            }
            out.push_back(kLineEnd);
            c = 0;
            k++;
            i++;
            continue;
        }
        if (left >= 4 && text.compare(i, 4, U"{F7}") == 0) {
            out.push_back(kColourEnd);
            i += 4;
            continue;
        }
        // "{F8:0A}" becomes the bytes 248 and 10. The length test comes first so that index i + 6
        // exists; without a closing brace there, the '{' is looked up as an ordinary character.
        if (left >= 7 && text.compare(i, 4, U"{F8:") == 0 && text[i + 6] == U'}') {
            if (!is_hex(text[i + 4]) || !is_hex(text[i + 5])) {
                error = "invalid {F8:XX} control";
                return false;
            }
            out.push_back(kColourStart);
            out.push_back(static_cast<std::uint8_t>(hex_value(text[i + 4]) * 16 + hex_value(text[i + 5])));
            i += 7;
            continue;
        }
        const auto glyph = glyphs.find(p);
        if (glyph == glyphs.end()) {
            error = "translation contains a character missing from the font";
            return false;
        }
        out.push_back(glyph->second);
        c++;
        if (line_limited && c > L) {
            error = "translation exceeds the configured line length";
            return false;
        }
        n++;
        if (capacity_limited && n > max_visible_characters) {
            error = "translation exceeds the renderer's visible-character capacity";
            return false;
        }
        i++;
    }
    // The last line needs one free place for the cursor: with a limit of 16 it may hold 15 glyphs,
    // while earlier lines may hold 16.
    if (line_limited && c + 1 > L) {
        error = "translation leaves no room for the dialogue cursor";
        return false;
    }
    return true;
}

// Strict decoding: one malformed sequence rejects the whole text. The lead byte sets the length,
// the first bits and the smallest code point allowed for that length; each further byte adds six
// bits. E3 81 82 goes 3, 0xC1, 0x3042.
std::optional<std::u32string> decode_utf8(std::string_view bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b0 = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length;
        char32_t point;
        char32_t minimum;
        if (b0 < 0x80) {
            out.push_back(b0);
            i++;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            length = 2, point = b0 & 0x1F, minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3, point = b0 & 0x0F, minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4, point = b0 & 0x07, minimum = 0x10000;
        } else {
            // Reached for a continuation byte without a lead byte and for F8 and above.
            return std::nullopt;
        }
        // Checked before the loop so that a sequence cut off at the end is not read past the text.
        if (bytes.size() - i < length) {
            return std::nullopt;
        }
        for (std::size_t j = 1; j < length; j++) {
            const auto b = static_cast<std::uint8_t>(bytes[i + j]);
            if ((b & 0xC0) != 0x80) {
                return std::nullopt;
            }
            point = (point << 6) | (b & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past the
        // Unicode range, and surrogates.
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(point);
        i += length;
    }
    return out;
}

// The id doubles as the ROM offset in eight hex digits: "00012340" with byte_length 16 covers
// 0x12340 to 0x1234F, and the byte at 0x1234F must be the terminator. That last check catches an
// index that does not fit this ROM image. out is written just on success.
bool read_source_bytes(const json& entry, std::uint8_t terminator, std::vector<std::uint8_t>& out) {
    if (!entry.is_object() || !entry.contains("id") || !entry.contains("byte_length")) {
        return false;
    }
    const json& id = entry.at("id");
    const json& length_value = entry.at("byte_length");
    const std::optional<std::uint64_t> length = platform::whole_json_number<std::uint64_t>(length_value, 2, 4096);
    if (!id.is_string() || !length) {
        return false;
    }
    const std::string digits = id.get<std::string>();
    if (digits.size() != 8) {
        return false;
    }
    std::uint64_t offset = 0;
    for (const char c : digits) {
        if (!is_hex(static_cast<unsigned char>(c))) {
            return false;
        }
        offset = offset * 16 + hex_value(static_cast<unsigned char>(c));
    }
    const std::span<const std::uint8_t> rom = recomp::rom_image_span();
    // The bounds test comes first so that the terminator is read inside the image. Eight hex
    // digits plus 4096 fit easily in 64 bits, and a length of at least 2 keeps the - 1 from
    // wrapping.
    if (offset + *length > rom.size() || rom[offset + *length - 1] != terminator) {
        return false;
    }
    out.assign(rom.begin() + static_cast<std::ptrdiff_t>(offset), rom.begin() + static_cast<std::ptrdiff_t>(offset + *length));
    return true;
}

bool load_language_text(std::size_t index, LanguageText& out) {
    out.attempted = true;
    out.ok = false;
    const auto& list = languages();
    // The original language has no translation files, so it reports false without printing
    // anything.
    if (index >= list.size() || index == 0 || list[index].original) {
        return false;
    }
    const Language& language = list[index];
    const fs::path folder = localization_folder() / from_utf8(language.code);
    const fs::path dialogue_path = folder / "dialogue.json";
    std::error_code ec;
    if (localization_folder().empty() || !is_valid_language_code(language.code) ||
        !fs::is_regular_file(dialogue_path, ec)) {
        std::fprintf(stderr, "Unable to find dialogue localization: %s\n", shown_path(dialogue_path).c_str());
        return false;
    }
    try {
        out.ok = load_texts(language, folder, dialogue_path, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unable to load dialogue localization %s: %s\n", shown_path(dialogue_path).c_str(), e.what());
        // An exception can come after some lists are filled; clearing them keeps a half-loaded
        // language from being used.
        out.texts = DialogueTexts{};
        out.ok = false;
    }
    return out.ok;
}

const LanguageText* language_text(std::size_t index) {
    // Has to come before the lock: the first call to languages() loads the manifest, which calls
    // reset_language_texts and takes this same mutex.
    const std::size_t count = languages().size();
    std::lock_guard lock(g_mutex);
    if (index == 0 || index >= count) {
        return nullptr;
    }
    if (g_slots.size() != count) {
        g_slots.resize(count);
    }
    std::unique_ptr<LanguageText>& slot = g_slots[index];
    // The slot is filled with the mutex held, so other callers wait for the load instead of
    // repeating it. A failed load also keeps its slot and is not tried again until the slots are
    // reset.
    if (!slot) {
        slot = std::make_unique<LanguageText>();
        load_language_text(index, *slot);
    }
    return slot->ok ? slot.get() : nullptr;
}

// Null for the original language and for one whose load failed. The pointer leads into the slot
// and lasts until the next reset.
const DialogueTexts* current_dialogue_texts() {
    const LanguageText* text = language_text(current_language_index());
    return text != nullptr ? &text->texts : nullptr;
}

void reset_language_texts(std::size_t count) {
    std::lock_guard lock(g_mutex);
    // Destroys the loaded texts, so pointers returned earlier by language_text become invalid; the
    // new slots start empty and load on request.
    g_slots.clear();
    g_slots.resize(count);
}

}  // namespace zentorik::localization
