#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Surface;

// A language's dialogue font: its glyph metrics, the limits of the game's dialogue box, which
// character is drawn by which glyph byte of the game's 192 x 192 atlas (16 x 16 glyphs of 12 x 12
// one-byte pixels), and the BMP image its glyphs are redrawn from. Loaded with the language's texts
// (localized_text.hpp) and read-only afterwards.
namespace zentorik::localization {

struct DialogueFont {
    std::filesystem::path path;        // the description, absolute and normal
    std::filesystem::path atlas_path;  // its BMP, absolute and normal
    std::uint32_t glyph_width = 0;
    std::uint32_t glyph_spacing = 0;
    std::uint64_t max_characters_per_line = 0;
    std::uint64_t max_lines = 0;
    std::uint64_t max_visible_characters = 0;
    std::unordered_map<char32_t, std::uint8_t> glyphs;
    std::array<bool, 256> cursor{};  // glyph bytes of the dialogue cursor

    std::uint32_t glyph_advance() const { return glyph_width + glyph_spacing; }

    // Encodes text into the game's message codes (glyph bytes, colour spans "{F7}" and
    // "{F8:XX}", line ends), checked against the dialogue box (line-limited) and the renderer's
    // visible characters (capacity-limited); false with the reason. Defined with the texts.
    bool encode(const std::u32string& text, std::vector<std::uint8_t>& out, std::string& error, bool line_limited,
                bool capacity_limited) const;
};

// Reads a font description; false with "<path>: <reason>" (or read_json_file's error).
bool load_dialogue_font(const std::filesystem::path& description, DialogueFont& out, std::string& error);

// Writes the font's glyphs (its glyph bytes and cursor codes) of a 192 x 192 RGBA32 image into the
// localized atlas at this N64 address, converted to the game's pixel codes; the other glyphs keep
// what the atlas holds. False for an image of another size or format.
bool convert_atlas(std::uint8_t* rdram, std::uint32_t atlas, SDL_Surface* image, const DialogueFont& font);

// Game threads (the dialogue hooks): loads the font's BMP and converts it over the localized atlas;
// prints the failure, or the success line, and says which.
bool draw_dialogue_atlas(std::uint8_t* rdram, std::uint32_t atlas, const DialogueFont& font);

}  // namespace zentorik::localization
