/*
 * Builds a complete, consistent localization folder in memory and writes it to disk on request.
 * The constructor fills the JSON members, a test may alter them, and write() then puts them and a
 * blank atlas under root. The ROM image comes separately from rom() as bytes and is not written.
 * Index ids, byte lengths and planted bytes describe the same sources, so a change to one needs
 * the matching change in the others.
 */
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// A small localization asset folder for tests and fuzz targets: the manifest, both source indexes,
// one language ("en") with its texts, a font and its 192 x 192 BMP atlas, and the ROM image whose
// planted bytes the indexes point at. Tests change the JSON members and write again.
namespace test {

struct LocalizationAssets {
    // ROM offsets of the planted sources.
    static constexpr std::uint32_t kDialogue = 0x100;     // 0A 11 12 FF
    static constexpr std::uint32_t kItemName = 0x200;     // 21 22 FE
    static constexpr std::uint32_t kNotification = 0x300;  // 00 00 31 FF
    static constexpr std::uint32_t kDescription = 0x400;  // 00 41 FF
    static constexpr std::uint32_t kSystemMessage = 0x500;  // 05 51 FF

    std::filesystem::path root;  // holds "assets/localization"
    nlohmann::json manifest, dialogue_index, game_text_index, dialogue, game_text, font;

    // Only fills the members; nothing reaches the disk until write().
    explicit LocalizationAssets(std::filesystem::path folder) : root(std::move(folder)) {
        using nlohmann::json;
        // The original language has no font entry; "en" names its font relative to the
        // localization folder.
        manifest = {{"format_version", 1},
                    {"languages", json::array({{{"code", "ja"}, {"name", "Japanese"}, {"original", true}},
                                               {{"code", "en"}, {"name", "English"}, {"font", "fonts/en.json"}}})}};
        // An id is the source's ROM offset as eight hex digits, and byte_length counts its planted
        // bytes with the last one: "00000100" is kDialogue, 0A 11 12 FF, hence 4.
        dialogue_index = {{"format_version", 1}, {"messages", json::array({{{"id", "00000100"}, {"byte_length", 4}}})}};
        game_text_index = {{"format_version", 1},
                           {"records", json::array({record("00000200", "item_name", 3),
                                                    record("00000300", "item_notification", 4),
                                                    record("00000400", "item_description", 3),
                                                    record("00000500", "system_message", 3)})}};
        // The ids, and for game text the categories too, repeat those of the indexes, so every
        // indexed source has a translation.
        dialogue = {{"format_version", 1}, {"language", "en"},
                    {"messages", json::array({{{"id", "00000100"}, {"translation", "Hello"}}})}};
        game_text = {{"format_version", 1},
                     {"language", "en"},
                     {"records", json::array({translation("00000200", "item_name", "Key"),
                                              translation("00000300", "item_notification", "Got 5"),
                                              translation("00000400", "item_description", "Old key"),
                                              translation("00000500", "system_message", "Saved")})}};
        json glyphs = json::object();
        // The letter ranges do not overlap: a to z take 0x50 to 0x69 and A to Z take 0x70 to 0x89.
        // The digits below take 0x30 to 0x39.
        for (int i = 0; i < 26; i++) {
            glyphs[std::string(1, static_cast<char>('a' + i))] = 0x50 + i;
            glyphs[std::string(1, static_cast<char>('A' + i))] = 0x70 + i;
        }
        for (int i = 0; i < 10; i++) {
            glyphs[std::string(1, static_cast<char>('0' + i))] = 0x30 + i;
        }
        glyphs[" "] = 0x00;
        glyphs["{"] = 0x40;
        glyphs[":"] = 0x42;
        glyphs["}"] = 0x43;
        // Tiles of 12 x 12 divide the 192 x 192 atlas into 16 x 16, or 256 tiles, enough for one
        // per byte value. The cursor codes 0xF0 and 0xF1 lie outside the codes given to glyphs.
        font = {{"format_version", 1},  {"tile_width", 12},       {"tile_height", 12},
                {"atlas", "en.bmp"},    {"glyph_width", 8},       {"glyph_spacing", 1},
                {"max_characters_per_line", 20}, {"max_lines", 3}, {"max_visible_characters_per_message", 80},
                {"cursor_codes", {0xF0, 0xF1}}, {"glyphs", glyphs}};
    }

    static nlohmann::json record(const char* id, const char* category, int length) {
        return {{"id", id}, {"category", category}, {"byte_length", length}};
    }
    static nlohmann::json translation(const char* id, const char* category, const char* text) {
        return {{"id", id}, {"category", category}, {"translation", text}};
    }

    std::filesystem::path folder() const { return root / "assets" / "localization"; }
    std::filesystem::path font_path() const { return folder() / "fonts" / "en.json"; }
    std::filesystem::path atlas_path() const { return folder() / "fonts" / "en.bmp"; }

    static std::vector<std::uint8_t> rom() {
        // The filler 0x77 occurs in no planted source, so a read that runs past a source's end
        // shows up as bytes that do not belong to it.
        std::vector<std::uint8_t> bytes(0x1000, 0x77);
        // Copies without a bounds check: offset plus length must stay within the 0x1000 bytes. The
        // last source ends at 0x503.
        const auto plant = [&](std::uint32_t at, std::vector<std::uint8_t> b) {
            std::copy(b.begin(), b.end(), bytes.begin() + at);
        };
        plant(kDialogue, {0x0A, 0x11, 0x12, 0xFF});
        plant(kItemName, {0x21, 0x22, 0xFE});
        plant(kNotification, {0x00, 0x00, 0x31, 0xFF});
        plant(kDescription, {0x00, 0x41, 0xFF});
        plant(kSystemMessage, {0x05, 0x51, 0xFF});
        return bytes;
    }

    static void write_json(const std::filesystem::path& path, const nlohmann::json& j) {
        // Creates the missing parents, root included, so the files can be written in any order.
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed before the function
        // returns, and truncation removes any longer earlier content.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << j.dump(2);
    }

    // A BMP of the given size, all white.
    static void write_bmp(const std::filesystem::path& path, int width = 192, int height = 192) {
        std::filesystem::create_directories(path.parent_path());
        // A surface in plain memory, which needs no SDL video start-up.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 255, 255));
        SDL_SaveBMP(s, path.string().c_str());
        SDL_FreeSurface(s);
    }

    // Rewrites all seven files on each call. A test that wants a damaged file or an atlas of
    // another size must put it in place after this, or the next call replaces it.
    void write() const {
        const std::filesystem::path f = folder();
        write_json(f / "languages.json", manifest);
        write_json(f / "dialogue_index.json", dialogue_index);
        write_json(f / "game_text_index.json", game_text_index);
        write_json(f / "en" / "dialogue.json", dialogue);
        write_json(f / "en" / "game_text.json", game_text);
        write_json(font_path(), font);
        write_bmp(atlas_path());
    }
};

}  // namespace test
