#include "sdk_tables.hpp"

#include <numbers>

#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"

namespace test {

namespace {

void stage_table(std::uint8_t* rdram, std::uint32_t coefficients, std::uint32_t inverse_pi, std::uint32_t pi_high,
                 std::uint32_t pi_low, std::uint32_t too_large, float too_large_value) {
    const double c[5] = {1.0, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0};
    for (std::uint32_t i = 0; i < 5; i++) {
        recomp::store_f64(rdram, coefficients + 8 * i, c[i]);
    }
    const double high = 3.1415926218032837;  // pi split in two
    recomp::store_f64(rdram, inverse_pi, 1.0 / std::numbers::pi);
    recomp::store_f64(rdram, pi_high, high);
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
