/*
 * Builds the text part of a console image: the message window's font and the conversation pages
 * written in its codes. glyph_code both places a glyph in the atlas and names it in a page, so the
 * two agree as long as they go through it. Pages, page lists and entries are taken from the
 * DataArea, and the fixed tables are pointed at them. Text drawn into a picture uses neither codes
 * nor atlas: it reads the strokes directly and plots pixels. write_message_groups fills the whole
 * group table, so write_message_group has to run after it to replace a group.
 */
#include "support/cartridge/text_bank.hpp"

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/world_records.hpp"
#include "support/cartridge/data_area.hpp"
#include "support/cartridge/images.hpp"
#include "support/cartridge/writers.hpp"
#include "world/message_text.hpp"

namespace test::cartridge {

namespace {

// A texel is one byte, so a pixel row of the atlas is 12 * 16 = 192 bytes and a row of glyphs 192
// * 12 = 2304.
constexpr std::uint32_t kGlyphSide = 12, kGlyphsPerRow = 16;
constexpr std::uint32_t kAtlasRowBytes = kGlyphSide * kGlyphsPerRow * kGlyphSide;
constexpr std::uint8_t kInk = 1, kShade = 2;  // colour indexes of a stroke and its shadow

// The font: 5 x 7 strokes, one string of rows per glyph ('#' ink), drawn at (3, 2) in the cell
// with a shadow one pixel down and right.
struct Glyph {
    // Letters are stored in upper case only; glyph_of folds lower case before it compares.
    char c;
    // Each string needs its full five characters, spaces included: the drawing loops read columns
    // 0 to 4 without looking for the string's end.
    std::array<const char*, 7> rows;
};
// A character added here also needs a code in glyph_code, or write_font throws on reaching it. The
// space has no entry, so code that draws from this table has to skip it.
constexpr Glyph kFont[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
};

// These two lie apart from the run of letters, digits and punctuation: 188 / 16 puts them in atlas
// row 11, columns 12 and 13. The atlas therefore spans at least 12 glyph rows, 27648 bytes.
constexpr std::uint8_t kColonCode = 188, kPointCode = 189;
constexpr std::uint32_t kMessageGroups = 16;

// The window's eight colours (RGBA 5-5-5-1): 0 clear, 1 the ink, 2 its shadow, then the span
// colours the window selects itself.
constexpr std::uint16_t kFontColours[8] = {0x0000, 0xFFFF, 0x2109, 0xF801, 0x07C1, 0x003F, 0xFFC1, 0x8421};

// Stores only stroke and shadow texels. The rest of the cell keeps what memory held, so the
// background is clear only if the atlas was zero beforehand.
void draw_glyph(std::uint8_t* rdram, std::uint8_t code, const Glyph& glyph) {
    // Code 36 ('Z') falls in row 2, column 4, which is 2 * 2304 + 4 * 12 = 4656 bytes into the
    // atlas.
    const std::uint32_t cell = game::kMessageWindowTable08 + (code / kGlyphsPerRow) * kAtlasRowBytes +
                               (code % kGlyphsPerRow) * kGlyphSide;
    // One pixel down is a step of 192 bytes, across all 16 cells of the row, not 12.
    auto put = [&](std::uint32_t x, std::uint32_t y, std::uint8_t colour) {
        recomp::store_u8(rdram, cell + y * kGlyphSide * kGlyphsPerRow + x, colour);
    };
    // The shadow pass comes first so that ink wins wherever the shadow of one stroke pixel falls
    // on another; with the passes swapped, shadows would eat into the strokes.
    for (std::uint32_t pass = 0; pass < 2; pass++) {
        for (std::uint32_t row = 0; row < 7; row++) {
            for (std::uint32_t column = 0; column < 5; column++) {
                if (glyph.rows[row][column] != '#') continue;
                if (pass == 0) {
                    // The shadow reaches at most column 8 and row 9, so it stays inside the 12 x
                    // 12 cell and never touches a neighbouring glyph.
                    put(4 + column, 3 + row, kShade);
                } else {
                    put(3 + column, 2 + row, kInk);
                }
            }
        }
    }
}

std::uint32_t write_pages(DataArea& area, std::uint8_t* rdram, const std::vector<std::string_view>& pages) {
    // The list is taken whole before the first page, because write_page takes from the same area
    // and the addresses have to lie one after another.
    const std::uint32_t list = area.take(4 * static_cast<std::uint32_t>(pages.size()), 4);
    for (std::size_t i = 0; i < pages.size(); i++) {
        recomp::store_u32(rdram, list + 4 * static_cast<std::uint32_t>(i), write_page(rdram, area, pages[i]));
    }
    return list;
}

// Finds the strokes by a linear search and returns a reference into the constant table, so it
// stays valid. A space or a line break throws like any other character without strokes.
const Glyph& glyph_of(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont) {
        if (g.c == c) return g;
    }
    throw std::invalid_argument(std::string("the cartridge's font has no glyph for '") + c + "'");
}

constexpr std::uint32_t kAdvance = 6;  // a glyph's 5 columns and a gap

}  // namespace


// Maps by range: '0' gives 1, '9' gives 10, 'A' gives 11 and 'Z' gives 36. Changing a range moves
// the glyph in the atlas and in newly encoded pages alike, but not in game code that composes
// codes itself.
std::uint8_t glyph_code(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ' ') return game::message_text::kBlankGlyph;
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(1 + (c - '0'));
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(11 + (c - 'A'));
    if (c == ':') return kColonCode;
    if (c == '.') return kPointCode;
    // The position in this string sets the code, ',' being 37 and '\'' 41, so new characters
    // belong at the end.
    constexpr std::string_view kPunctuation = ",!?-'";
    const std::size_t p = kPunctuation.find(c);
    if (p != std::string_view::npos) return static_cast<std::uint8_t>(37 + p);
    throw std::invalid_argument(std::string("the cartridge's font has no glyph for '") + c + "'");
}

// "A\nB" with portrait 0 becomes 0, 11, 254, 12, 255. Empty text still gives two bytes, the
// portrait and the end of the page.
std::vector<std::uint8_t> encode_page(std::string_view text, std::uint8_t portrait) {
    std::vector<std::uint8_t> page{portrait};
    for (char c : text) {
        page.push_back(c == '\n' ? game::message_text::kEndOfLine : glyph_code(c));
    }
    page.push_back(game::message_text::kEndOfPage);
    return page;
}

std::uint32_t write_page(std::uint8_t* rdram, DataArea& area, std::string_view text) {
    const std::vector<std::uint8_t> bytes = encode_page(text);
    const std::uint32_t page = area.take(static_cast<std::uint32_t>(bytes.size()), 4);
    for (std::size_t b = 0; b < bytes.size(); b++) recomp::store_u8(rdram, page + static_cast<std::uint32_t>(b), bytes[b]);
    return page;
}

// The last glyph has no gap after it, hence the - 1: two characters at scale 2 are (2 * 6 - 1) * 2
// = 22 pixels wide. Empty text is handled apart because the subtraction would wrap below zero.
std::uint32_t text_width(std::string_view text, std::uint32_t scale) {
    return text.empty() ? 0 : static_cast<std::uint32_t>(text.size() * kAdvance - 1) * scale;
}

// Draws a single line: a '\n' has no strokes and throws. Pixels of earlier characters have already
// been put by then.
void for_each_text_pixel(std::string_view text, std::uint32_t scale,
                         const std::function<void(std::uint32_t x, std::uint32_t y)>& put) {
    for (std::size_t i = 0; i < text.size(); i++) {
        // A space draws nothing but still takes up its advance, since the position comes from the
        // index i.
        if (text[i] == ' ') continue;
        const Glyph& g = glyph_of(text[i]);
        for (std::uint32_t row = 0; row < 7 * scale; row++) {
            for (std::uint32_t column = 0; column < 5 * scale; column++) {
                // Dividing by the scale repeats each source pixel: at scale 2, columns 6 and 7
                // both read source column 3.
                if (g.rows[row / scale][column / scale] != '#') continue;
                put(static_cast<std::uint32_t>(i) * kAdvance * scale + column, row);
            }
        }
    }
}

// Nothing is clipped, so the caller keeps x + text_width within width; a pixel beyond it would
// land at the start of the next row.
void draw_text_rgba16(std::uint8_t* rdram, std::uint32_t texels, std::uint32_t width, std::uint32_t x,
                      std::uint32_t y, std::string_view text, std::uint32_t scale, std::uint16_t colour) {
    for_each_text_pixel(text, scale, [&](std::uint32_t px, std::uint32_t py) {
        recomp::store_u16(rdram, texels + 2 * ((y + py) * width + x + px), colour);
    });
}

void write_font(std::uint8_t* rdram) {
    for (const Glyph& glyph : kFont) draw_glyph(rdram, glyph_code(glyph.c), glyph);
    for (std::uint32_t i = 0; i < std::size(kFontColours); i++) {
        recomp::store_u16(rdram, game::kMessageWindowTable0C + 2 * i, kFontColours[i]);
    }
}

void write_save_messages(std::uint8_t* rdram) {
    for (const auto& [address, text] :
         {std::pair{game::kSaveMessageWithEeprom, std::string_view("Connect a controller\nto port 1.")},
          std::pair{game::kSaveMessageWithoutEeprom, std::string_view("Connect a controller.\nNo saving.")}}) {
        // These pages go to fixed addresses instead of the area, so a longer text needs room
        // there. With portrait and end code they now take 33 and 34 bytes.
        const std::vector<std::uint8_t> page = encode_page(text);
        for (std::size_t b = 0; b < page.size(); b++) recomp::store_u8(rdram, address + static_cast<std::uint32_t>(b), page[b]);
    }
}

void write_message_groups(std::uint8_t* rdram, DataArea& area) {
    // Group 0: its first entry of two pages, then one page each for the entries a boss's
    // encounter reads (its openings, its mid-fight message, its defeat and its closing message);
    // every other group of the table leads to it too.
    const std::vector<std::vector<std::string_view>> entries{
        {"Welcome to the test\ncartridge!", "Press A to go on."},
        {"Back again?"},
        {"You came back."},
        {"Once more, then."},
        {"Now I fight for real!"},
        {"You have won."},
        {"The end."}};
    // All entries are taken as one array, ahead of the page lists and pages that the loop takes,
    // so the game can index them by entry number.
    const std::uint32_t group = area.take(game::MessageEntry::kSize * static_cast<std::uint32_t>(entries.size()), 4);
    for (std::size_t i = 0; i < entries.size(); i++) {
        const game::MessageEntry entry(rdram, group + game::MessageEntry::kSize * static_cast<std::uint32_t>(i));
        entry.set_page_count(static_cast<std::uint8_t>(entries[i].size()));
        entry.set_pages(write_pages(area, rdram, entries[i]));
    }
    // Overwrites all 16 slots, including any that write_message_group set earlier.
    for (std::uint32_t g = 0; g < kMessageGroups; g++) recomp::store_u32(rdram, game::kMessageGroupTable + 4 * g, group);
    // The companion picture a conversation shows beside its window: a small framed plate.
    Raster plate(32, 32, 2);
    plate.border(2, 1);
    // Only the first three colours are given; the language sets the other 13 to zero.
    const std::uint16_t colours[16] = {0, cartridge::rgba16(240, 240, 240), cartridge::rgba16(40, 60, 120)};
    const std::uint32_t setup = write_image_setup(rdram, area);
    recomp::store_u32(rdram, game::kCompanionElement,
                      write_element(rdram, area,
                                    {plate.width(), plate.height(), 0, 0, ImageFormat::kIndexed4,
                                     store_texels(rdram, area, plate, ImageFormat::kIndexed4),
                                     store_palette(rdram, area, colours), 255, 10, false},
                                    setup));
    // The four panels an item's grant shows with its conversation (128 x 24, 8-bit indexes over
    // one palette, all clear).
    constexpr std::uint16_t kPanelWidth = 128, kPanelHeight = 24;
    // The panels share these texels (128 * 24 = 3072 bytes) and this palette. Nothing is stored in
    // either here, so the panels are clear only if the area's bytes are zero.
    const std::uint32_t texels = area.take(kPanelWidth * kPanelHeight, 8), palette = area.take(2 * 256, 8);
    for (std::uint32_t i = 0; i < game::kDialoguePanelRecords.count(); i++) {
        // The size runs up to and including the byte at kVisible.
        const game::ImageElement panel(rdram, area.take(game::ImageElement::kVisible + 1, 8));
        panel.set_width(kPanelWidth);
        panel.set_height(kPanelHeight);
        panel.set_format(game::ImageElement::kIndexed8);
        panel.set_texels(texels);
        panel.set_palette(palette);
        panel.set_load_flags(game::ImageElement::kLoadTexels | game::ImageElement::kLoadPalette);
        recomp::store_u32(rdram, game::kDialoguePanelRecords + 4 * i, panel.address());
    }
}

// Replaces one slot of the table, so group runs from 0 to 15.
void write_message_group(std::uint8_t* rdram, DataArea& area, std::uint32_t group,
                         const std::vector<std::vector<std::string_view>>& entries) {
    if (entries.empty()) throw std::invalid_argument("a message group needs an entry");
    const std::uint32_t first = area.take(game::MessageEntry::kSize * static_cast<std::uint32_t>(entries.size()), 4);
    for (std::uint32_t e = 0; e < entries.size(); e++) {
        // The record keeps its page count in one byte: 256 pages would be stored as 0.
        if (entries[e].empty() || entries[e].size() > 0xFF) throw std::invalid_argument("a message entry holds 1 to 255 pages");
        const game::MessageEntry entry = game::MessageEntry::element(rdram, first, e);
        entry.set_page_count(static_cast<std::uint8_t>(entries[e].size()));
        entry.set_pages(write_pages(area, rdram, entries[e]));
    }
    // Stored last, so when a check or a missing glyph throws, the slot still leads to its former
    // group.
    recomp::store_u32(rdram, game::kMessageGroupTable + 4 * group, first);
}

}  // namespace test::cartridge
