#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// The cartridge's text: its font atlas (the message window's 12 x 12 glyphs of 8-bit colour
// indexes, 16 to an atlas row) and the encoding of its pages. A page is its portrait byte, then
// glyph codes and the window's control codes (end of line 254, end of page 255). Glyph codes of
// the cartridge's font: 0 blank (space), 1-10 the digits (the composers' digit d is glyph d + 1),
// 11-36 'A'-'Z', then '.', ',', '!', '?', '-', '\''; 188 ':' (the time display's separators 188 and
// 189, '.').
namespace test::cartridge {

class DataArea;

// The page of text: '\n' ends a line; the page ends with the end-of-page code. Characters the
// font lacks are a fault of the builder (an exception). Lower case is drawn as upper case.
std::vector<std::uint8_t> encode_page(std::string_view text, std::uint8_t portrait = 0);

// The glyph code of one character, as encode_page writes it.
std::uint8_t glyph_code(char c);
// The page of text stored in the area; its address.
std::uint32_t write_page(std::uint8_t* rdram, DataArea& area, std::string_view text);

// Each pixel of the strokes of text drawn at scale from (0, 0), one glyph advance apart.
void for_each_text_pixel(std::string_view text, std::uint32_t scale,
                         const std::function<void(std::uint32_t x, std::uint32_t y)>& put);
// Text in the cartridge's font drawn into a 16-bit RGBA image (width x height texels at texels,
// zero where nothing is drawn), each stroke pixel scale x scale, from (x, y).
void draw_text_rgba16(std::uint8_t* rdram, std::uint32_t texels, std::uint32_t width, std::uint32_t x,
                      std::uint32_t y, std::string_view text, std::uint32_t scale, std::uint16_t colour);
// The width in pixels of text drawn at scale.
std::uint32_t text_width(std::string_view text, std::uint32_t scale);

// The atlas at the message window's font address and its eight colours.
void write_font(std::uint8_t* rdram);

// The two pages the save-message mode shows (with and without an EEPROM).
void write_save_messages(std::uint8_t* rdram);

// The conversation groups: the group table, its entries and their pages (in the area).
void write_message_groups(std::uint8_t* rdram, DataArea& area);
// One group of the table: its entries one after another, each its pages (in the area).
void write_message_group(std::uint8_t* rdram, DataArea& area, std::uint32_t group,
                         const std::vector<std::vector<std::string_view>>& entries);

}  // namespace test::cartridge
