/*
 * Writes numeric constants and character tables to the game's symbol addresses in emulated RDRAM,
 * where the recompiled trigonometry and formatted printing routines read them. A test has to stage
 * a group before it calls a routine that reads it. The two public functions are independent and
 * keep no state, so a repeated call stores the same values again. The trigonometry side fills one
 * table layout at two sets of addresses, and the printing side copies texts by explicit length.
 */
#include "sdk_tables.hpp"

#include <numbers>

#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"

namespace test {

namespace {

void stage_table(std::uint8_t* rdram, std::uint32_t coefficients, std::uint32_t inverse_pi, std::uint32_t pi_high,
                 std::uint32_t pi_low, std::uint32_t too_large, float too_large_value) {
    // The Taylor terms of the sine: 1, -1/3!, 1/5!, -1/7! and 1/9!. Both tables get the same five.
    const double c[5] = {1.0, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0};
    for (std::uint32_t i = 0; i < 5; i++) {
        recomp::store_f64(rdram, coefficients + 8 * i, c[i]);
    }
    const double high = 3.1415926218032837;  // pi split in two
    recomp::store_f64(rdram, inverse_pi, 1.0 / std::numbers::pi);
    recomp::store_f64(rdram, pi_high, high);
    // The low part, about 3.18e-8, restores what the high part drops. Subtracting a multiple of
    // each in turn loses less precision than subtracting one rounded product.
    recomp::store_f64(rdram, pi_low, std::numbers::pi - high);
    recomp::store_f32(rdram, too_large, too_large_value);
}

}  // namespace

void stage_trigonometry_tables(std::uint8_t* rdram) {
    stage_table(rdram, game::kSineCoefficients, game::kSineInversePi, game::kSinePiHigh, game::kSinePiLow,
                game::kSineTooLarge, kSineTooLargeValue);
    stage_table(rdram, game::kCosineCoefficients, game::kCosineInversePi, game::kCosinePiHigh, game::kCosinePiLow,
                game::kCosineTooLarge, kCosineTooLargeValue);
    recomp::store_f32(rdram, game::kMathNan, kTableNan);
    recomp::store_f32(rdram, game::kRotationDegreesToRadians, static_cast<float>(std::numbers::pi / 180.0));
    recomp::store_f64(rdram, game::kPerspectiveDegreesToRadians, std::numbers::pi / 180.0);
}

}  // namespace test

namespace test {

namespace {

// The size decides whether the terminator is stored: "hlL" with 4 includes it, "nan" with 3 does
// not.
void stage_text(std::uint8_t* rdram, std::uint32_t address, const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; i++) {
        recomp::store_u8(rdram, address + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
    }
}

}  // namespace

void stage_printf_tables(std::uint8_t* rdram) {
    stage_text(rdram, game::kPrintfQualifiers, "hlL", 4);
    stage_text(rdram, game::kPrintfFlagCharacters, " +-#0", 6);
    const std::uint32_t bits[] = {0x01, 0x02, 0x04, 0x08, 0x10};
    for (std::uint32_t i = 0; i < 5; i++) {
        recomp::store_u32(rdram, game::kPrintfFlagBits + 4 * i, bits[i]);
    }
    stage_text(rdram, game::kPrintfDigits, "0123456789abcdef", 16);
    stage_text(rdram, game::kPrintfUpperDigits, "0123456789ABCDEF", 16);
    for (std::uint32_t i = 0; i < 32; i++) {
        recomp::store_u8(rdram, game::kPrintfWidthFill + i, kWidthFillChar);
        recomp::store_u8(rdram, game::kPrintfZeroFill + i, kZeroFillChar);
    }
    double power = 10.0;
    // Squaring gives 10, 100, 1e4, 1e8 and so on, so entry i is 10 to the power 2^i and the ninth
    // is 1e256. The squaring after that overflows to infinity, but it is never stored.
    for (std::uint32_t i = 0; i < 9; i++, power *= power) {
        recomp::store_f64(rdram, game::kPowersOfTen + 8 * i, power);
    }
    recomp::store_f64(rdram, game::kEightDigitScale, 1e8);
    stage_text(rdram, game::kNanText, "nan", 3);
    stage_text(rdram, game::kInfinityText, "inf", 3);
    stage_text(rdram, game::kNoDigitsText, "0", 1);
}

}  // namespace test
