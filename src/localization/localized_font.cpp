/*
 * Reads a language's font description into a DialogueFont and redraws the game's glyph atlas from
 * the BMP it names. The description is checked in full before the caller's font is replaced.
 * Drawing then goes from the BMP's header check through SDL's loader and a conversion to RGBA32 to
 * convert_atlas, which turns each pixel of the font's own tiles into a one-byte code in RDRAM. The
 * glyph and cursor bytes accepted while loading decide which tiles are overwritten and which of
 * the two colour rules each one gets.
 */
#include "localization/localized_font.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>

#include "localization/languages.hpp"
#include "localization/localized_text.hpp"
#include "platform/json_number.hpp"
#include "recomp/rdram.hpp"

namespace zentorik::localization {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kTile = 12;
constexpr int kAtlasSide = 192;
// 192 / 12 = 16 tiles in a row, so a glyph byte's low four bits give its column and its high four
// bits its row.
constexpr int kGlyphsPerRow = kAtlasSide / kTile;

std::string shown(const fs::path& path) { return reinterpret_cast<const char*>(path.u8string().c_str()); }

// A layout value that is not a whole number within its range says nothing more than that.
struct LayoutError {};

// The whole number at key, lo..hi; a missing key throws the JSON library's error, any other value
// the layout error.
std::int64_t integer_at(const json& root, const char* key, std::int64_t lo, std::int64_t hi) {
    const std::optional<std::int64_t> n = platform::whole_json_number<std::int64_t>(root.at(key), lo, hi);
    if (!n) {
        throw LayoutError{};
    }
    return *n;
}

// A glyph byte: a whole number 0..255.
std::optional<std::uint8_t> byte_value(const json& v) { return platform::whole_json_number<std::uint8_t>(v); }

bool equals(const json& root, const char* key, int value) { return root.contains(key) && root.at(key) == value; }

// Text glyphs are sorted by brightness, the sum of the three channels: (200, 200, 200) gives 600
// and code 1, (100, 100, 100) gives 300 and code 2, (50, 50, 50) gives 150 and code 0. Cursor
// glyphs take the index of the nearest palette colour by squared distance: (250, 120, 10) is 25 +
// 64 + 100 = 189 away from (255, 128, 0), which makes it code 4.
std::uint8_t pixel_code(const std::uint8_t* rgb, bool cursor) {
    if (!cursor) {
        const int sum = rgb[0] + rgb[1] + rgb[2];
        return sum >= 576 ? 1 : sum >= 192 ? 2 : 0;
    }
    static constexpr std::uint8_t kCursorColours[6][3] = {{0, 0, 0},       {255, 255, 255}, {128, 128, 128},
                                                          {255, 0, 0},     {255, 128, 0},   {255, 220, 0}};
    std::uint8_t best = 0;
    int best_distance = -1;
    for (std::uint8_t code = 0; code < 6; code++) {
        int d = 0;
        for (int c = 0; c < 3; c++) {
            const int diff = rgb[c] - kCursorColours[code][c];
            d += diff * diff;
        }
        // A distance of -1 means no colour tried yet. The strict comparison gives a tie to the
        // lower code.
        if (best_distance < 0 || d < best_distance) {
            best = code;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace

// Builds a local font and moves it into out as the last step, so a failed load leaves the caller's
// font untouched. JSON errors from missing keys or wrong types end in the outer catch.
bool load_dialogue_font(const fs::path& description, DialogueFont& out, std::string& error) {
    json root;
    if (!read_json_file(description, root, error)) {
        return false;
    }
    const std::string prefix = shown(description);
    try {
        if (!root.is_object() || !equals(root, "format_version", 1) || !equals(root, "tile_width", kTile) ||
            !equals(root, "tile_height", kTile)) {
            error = prefix + ": unsupported font format or tile size";
            return false;
        }
        DialogueFont font;
        std::error_code ec;
        font.path = fs::absolute(description, ec).lexically_normal();
        const std::string atlas = root.at("atlas").get<std::string>();
        if (!is_safe_relative_path(atlas)) {
            error = prefix + ": atlas must be a relative path inside the font's folder";
            return false;
        }
        // The atlas is resolved against the description's folder, not the working folder.
        font.atlas_path = (font.path.parent_path() /
                           fs::path(std::u8string(reinterpret_cast<const char8_t*>(atlas.data()), atlas.size())))
                              .lexically_normal();
        // LayoutError is not a JSON exception, so it has to be caught here; a missing key passes
        // through to the outer catch and is reported with the library's message.
        try {
            font.glyph_width = static_cast<std::uint32_t>(integer_at(root, "glyph_width", 1, kTile));
            font.glyph_spacing = static_cast<std::uint32_t>(integer_at(root, "glyph_spacing", 0, kTile));
            font.max_characters_per_line = static_cast<std::uint64_t>(integer_at(root, "max_characters_per_line", 1, INT64_MAX));
            font.max_lines = static_cast<std::uint64_t>(integer_at(root, "max_lines", 1, INT64_MAX));
            font.max_visible_characters =
                static_cast<std::uint64_t>(integer_at(root, "max_visible_characters_per_message", 1, 80));
            // One character's advance must fit in a tile: width 8 with spacing 4 gives 12 and
            // passes, spacing 5 is refused.
            if (font.glyph_advance() > static_cast<std::uint32_t>(kTile)) {
                throw LayoutError{};
            }
        } catch (const LayoutError&) {
            error = prefix + ": invalid font layout values";
            return false;
        }
        // Cursor codes are read before the glyphs because the glyph check below refuses any byte
        // already marked as a cursor.
        const json& cursor_codes = root.at("cursor_codes");
        if (!cursor_codes.is_array()) {
            error = prefix + ": invalid cursor code";
            return false;
        }
        for (const json& code : cursor_codes) {
            const std::optional<std::uint8_t> c = byte_value(code);
            if (!c) {
                error = prefix + ": invalid cursor code";
                return false;
            }
            font.cursor[*c] = true;
        }
        const json& glyphs = root.at("glyphs");
        if (!glyphs.is_object()) {
            error = prefix + ": glyphs must be an object";
            return false;
        }
        for (const auto& [key, value] : glyphs.items()) {
            // One character means one code point: a letter followed by a separate combining accent
            // decodes to two and is refused.
            const std::optional<std::u32string> points = decode_utf8(key);
            if (!points || points->size() != 1) {
                error = prefix + ": every glyph key must be one character";
                return false;
            }
            const std::optional<std::uint8_t> b = byte_value(value);
            // 247, 248, 254 and 255 are the colour end, colour start, line end and message end
            // codes of the encoded text; a glyph with one of these bytes would be read as a
            // control.
            if (!b || *b == 247 || *b == 248 || *b == 254 || *b == 255 || font.cursor[*b]) {
                error = prefix + ": glyph uses a reserved byte code";
                return false;
            }
            font.glyphs[points->front()] = *b;
        }
        out = std::move(font);
        return true;
    } catch (const json::exception& e) {
        error = prefix + ": " + e.what();
        return false;
    }
}

// RGBA32 is SDL's name for bytes in the order R, G, B, A on any host, which is why pixel_code can
// read the first three bytes directly. The image stays the caller's.
bool convert_atlas(std::uint8_t* rdram, std::uint32_t atlas, SDL_Surface* image, const DialogueFont& font) {
    if (image == nullptr || image->w != kAtlasSide || image->h != kAtlasSide || image->format == nullptr ||
        image->format->format != SDL_PIXELFORMAT_RGBA32) {
        return false;
    }
    const bool locked = SDL_MUSTLOCK(image);
    if (locked && SDL_LockSurface(image) != 0) {
        return false;
    }
    // Starts from the cursor tiles and adds the glyph bytes; several characters may share one
    // byte, and its tile is still converted once.
    std::array<bool, 256> drawn = font.cursor;
    for (const auto& [point, byte] : font.glyphs) {
        drawn[byte] = true;
    }
    const auto* pixels = static_cast<const std::uint8_t*>(image->pixels);
    for (int b = 0; b < 256; b++) {
        if (!drawn[static_cast<std::size_t>(b)]) {
            continue;
        }
        // Byte 65 is column 1, row 4, so its tile starts at x = 12, y = 48, which is atlas offset
        // 48 * 192 + 12 = 9228.
        const int x0 = (b % kGlyphsPerRow) * kTile;
        const int y0 = (b / kGlyphsPerRow) * kTile;
        for (int y = y0; y < y0 + kTile; y++) {
            for (int x = x0; x < x0 + kTile; x++) {
                // Source rows are stepped by pitch, since SDL may pad them; the atlas rows are
                // exactly 192 bytes.
                const std::uint8_t* rgb = pixels + y * image->pitch + x * 4;
                recomp::store_u8(rdram, atlas + static_cast<std::uint32_t>(y * kAtlasSide + x),
                                 pixel_code(rgb, font.cursor[static_cast<std::size_t>(b)]));
            }
        }
    }
    if (locked) {
        SDL_UnlockSurface(image);
    }
    return true;
}

namespace {

// Whether a BMP file's header names a size other than the atlas's 192 x 192 pixels (rows either
// way up). Checked before the image decoder sees the file, so a hostile header cannot make it
// allocate a surface of any size it names; a file too short to have a header is the decoder's to
// report.
bool bmp_header_names_another_size(const fs::path& path) {
    // 26 bytes reach just past the height field, which sits at offset 22 in the longer header
    // forms.
    std::uint8_t h[26] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[0] != 'B' || h[1] != 'M') {
        return false;
    }
    // Fields are put together byte by byte as little-endian, so the host's byte order does not
    // matter.
    const auto u16 = [&](int at) { return static_cast<std::uint32_t>(h[at] | (h[at + 1] << 8)); };
    const auto s32 = [&](int at) { return static_cast<std::int32_t>(u16(at) | (u16(at + 2) << 16)); };
    const std::uint32_t info_size = u16(14) | (u16(16) << 16);
    if (info_size == 12) {  // the old core header: 16-bit sizes
        return u16(18) != kAtlasSide || u16(20) != kAtlasSide;
    }
    const std::int32_t height = s32(22);
    return s32(18) != kAtlasSide || (height != kAtlasSide && height != -kAtlasSide);
}

}  // namespace

bool draw_dialogue_atlas(std::uint8_t* rdram, std::uint32_t atlas, const DialogueFont& font) {
    const std::string path = shown(font.atlas_path);
    if (bmp_header_names_another_size(font.atlas_path)) {
        std::fprintf(stderr, "%s must be an uncompressed 192x192 BMP\n", path.c_str());
        return false;
    }
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    SDL_Surface* image = loaded != nullptr ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    // The conversion made a separate surface, so the loaded one can go at once, whether or not it
    // succeeded; SDL accepts null here.
    SDL_FreeSurface(loaded);
    if (image == nullptr) {
        std::fprintf(stderr, "Unable to load dialogue atlas %s\n", path.c_str());
        return false;
    }
    const bool converted = convert_atlas(rdram, atlas, image, font);
    SDL_FreeSurface(image);
    if (!converted) {
        std::fprintf(stderr, "%s must be an uncompressed 192x192 BMP\n", path.c_str());
        return false;
    }
    std::printf("Dialogue localization atlas loaded from %s\n", path.c_str());
    std::fflush(stdout);
    return true;
}

}  // namespace zentorik::localization
