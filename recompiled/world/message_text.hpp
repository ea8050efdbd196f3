#pragma once

#include <cstdint>

// The control codes of a message page (MessageText): every other byte is a glyph of the font
// atlas, byte 0 of a page is its portrait number.
namespace game::message_text {

inline constexpr std::uint8_t kEndColourSpan = 247;
inline constexpr std::uint8_t kStartColourSpan = 248;  // followed by the colour digit "0" to "7"
inline constexpr std::uint8_t kEndOfLine = 254;
inline constexpr std::uint8_t kEndOfPage = 255;
inline constexpr std::uint8_t kBlankGlyph = 0;

}  // namespace game::message_text
