#pragma once

#include <cstdint>
#include <type_traits>

#include "recomp/rdram.hpp"

// The handles of the game's fixed RDRAM addresses that recompiled/game_symbols.hpp declares from
// symbols.tsv: each carries its symbol's type, so that a read or a write of it is written once by
// its type (`game::kFallScale.load(rdram)`, `game::kPauseMode.store(rdram, 2)`,
// `game::GameState(rdram, game::kGameState)` for a record, `Record::element(rdram, kArray, i)` for
// one of an array of records). A handle is its N64 address where an address is wanted (a
// record view's base, an argument handed to a game function as `.address`).
namespace game {

namespace symbol_detail {

// The RDRAM access of a scalar type by its size (recomp/rdram.hpp); signed types are the unsigned
// bits, as the game's loads and stores keep them.
template <typename T>
T load(const std::uint8_t* rdram, std::uint32_t address) {
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8, "a symbol's scalar type");
    if constexpr (std::is_same_v<T, float>) {
        return recomp::load_f32(rdram, address);
    } else if constexpr (std::is_same_v<T, double>) {
        return recomp::load_f64(rdram, address);
    } else if constexpr (sizeof(T) == 1) {
        return static_cast<T>(recomp::load_u8(rdram, address));
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(recomp::load_u16(rdram, address));
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<T>(recomp::load_u32(rdram, address));
    } else {
        return static_cast<T>(recomp::load_u64(rdram, address));
    }
}

template <typename T>
void store(std::uint8_t* rdram, std::uint32_t address, T value) {
    if constexpr (std::is_same_v<T, float>) {
        recomp::store_f32(rdram, address, value);
    } else if constexpr (std::is_same_v<T, double>) {
        recomp::store_f64(rdram, address, value);
    } else if constexpr (sizeof(T) == 1) {
        recomp::store_u8(rdram, address, static_cast<std::uint8_t>(value));
    } else if constexpr (sizeof(T) == 2) {
        recomp::store_u16(rdram, address, static_cast<std::uint16_t>(value));
    } else if constexpr (sizeof(T) == 4) {
        recomp::store_u32(rdram, address, static_cast<std::uint32_t>(value));
    } else {
        recomp::store_u64(rdram, address, static_cast<std::uint64_t>(value));
    }
}

}  // namespace symbol_detail

// A scalar (u8 ... f64; an N64 address held in a word is a std::uint32_t).
template <typename T>
struct Symbol {
    std::uint32_t address;

    constexpr operator std::uint32_t() const { return address; }
    T load(const std::uint8_t* rdram) const { return symbol_detail::load<T>(rdram, address); }
    void store(std::uint8_t* rdram, T value) const { symbol_detail::store<T>(rdram, address, value); }
};

// An array of count scalars.
template <typename T, std::uint32_t N>
struct SymbolArray {
    std::uint32_t address;

    constexpr operator std::uint32_t() const { return address; }
    static constexpr std::uint32_t count() { return N; }
    constexpr std::uint32_t element_address(std::uint32_t i) const {
        return address + static_cast<std::uint32_t>(sizeof(T)) * i;
    }
    T load(const std::uint8_t* rdram, std::uint32_t i) const { return symbol_detail::load<T>(rdram, element_address(i)); }
    void store(std::uint8_t* rdram, std::uint32_t i, T value) const {
        symbol_detail::store<T>(rdram, element_address(i), value);
    }
};

// A record of a records.tsv, its view type named; the view is that type's own
// (`GameState(rdram, game::kGameState)`).
template <typename Record>
struct RecordSymbol {
    std::uint32_t address;

    constexpr operator std::uint32_t() const { return address; }
};

// An array of count records.
template <typename Record, std::uint32_t N>
struct RecordSymbolArray {
    std::uint32_t address;

    constexpr operator std::uint32_t() const { return address; }
    static constexpr std::uint32_t count() { return N; }
};

// A block of bytes reached by address only; size is 0 where no list gives it.
struct BytesSymbol {
    std::uint32_t address;
    std::uint32_t size;

    constexpr operator std::uint32_t() const { return address; }
};

}  // namespace game
