#pragma once

// Game data the SDK routines read, staged in RDRAM by the tests in the layout the game's data has.
// The values are the tests' own (the real ones come with the user's ROM): textbook polynomial
// coefficients and reduction constants, and printable fill and digit strings.
#include <cstdint>

namespace test {

inline constexpr float kTableNan = 12345.0f;        // stands for the library's NaN word
inline constexpr float kSineTooLargeValue = -7.0f;   // stands for the "too large" results
inline constexpr float kCosineTooLargeValue = -9.0f;

// Both copies of the sine/cosine table, the NaN word and the degrees-to-radians factors.
void stage_trigonometry_tables(std::uint8_t* rdram);

}  // namespace test

namespace test {

// The width fill and the zero fill of formatted printing as the tests stage them: a fill shows
// as '_', a zero as 'z', so every expected text says which of the two produced a character.
inline constexpr char kWidthFillChar = '_', kZeroFillChar = 'z';

// Flag and qualifier tables, digit sets, fill strings, the power table, the digit-group factor
// and the NaN ("nan"), infinity ("inf") and no-digit ("0") texts.
void stage_printf_tables(std::uint8_t* rdram);

}  // namespace test
