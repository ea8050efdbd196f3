// Numbers into digit bytes (values 0 to 9) for the composed messages, and a column copy of a word
// table. Game-loop thread only; leaf routines.
#include <array>
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

namespace {

void store_digits(std::uint8_t* rdram, std::uint32_t out, const auto& digits) {
    for (std::uint32_t i = 0; i < digits.size(); i++) {
        recomp::store_u8(rdram, out + i, digits[i]);
    }
}

// Above 99 minutes a time shows as all nines.
constexpr std::uint32_t kLongestTime = 594000;
constexpr std::uint32_t kLargestFourDigits = 9999;

}  // namespace

// Four digits: a0 value (low halfword), a1 four output bytes; 10,000 and more give 9999.
void func_800793F4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [value, out] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::uint32_t v = recomp::low_half(value);
    if (v > kLargestFourDigits) {
        store_digits(rdram, out, std::array<std::uint8_t, 4>{9, 9, 9, 9});
        return;
    }
    store_digits(rdram, out, std::array<std::uint8_t, 4>{recomp::low_byte(v / 1000), recomp::low_byte(v % 1000 / 100),
                                                         recomp::low_byte(v % 100 / 10), recomp::low_byte(v % 10)});
}

// Column copy: a0 table of eight rows of ten words, a1 destination, a2 column (low halfword);
// word [row][column] of each row goes to the destination, 16 bytes apart.
void func_80079538(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [table, destination, column] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    constexpr std::uint32_t kRows = 8, kRowBytes = 40, kDestinationStride = 16;
    for (std::uint32_t row = 0; row < kRows; row++) {
        recomp::store_u32(rdram, destination + kDestinationStride * row,
                          recomp::load_u32(rdram, table + kRowBytes * row + 4 * recomp::low_half(column)));
    }
}

// Time to digits: a0 time in hundredths of a second, a1 six output bytes: tens of minutes,
// minutes, tens of seconds, seconds, tenths, hundredths; above 99 minutes six 9s.
void func_8007957C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [time, out] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    if (time > kLongestTime) {
        store_digits(rdram, out, std::array<std::uint8_t, 6>{9, 9, 9, 9, 9, 9});
        return;
    }
    constexpr std::array<std::uint32_t, 6> kPlaces{60000, 6000, 1000, 100, 10, 1};
    std::array<std::uint8_t, 6> digits{};
    std::uint32_t rest = time;
    for (std::uint32_t i = 0; i < kPlaces.size(); i++) {
        digits[i] = recomp::low_byte(rest / kPlaces[i]);
        rest %= kPlaces[i];
    }
    store_digits(rdram, out, digits);
}
