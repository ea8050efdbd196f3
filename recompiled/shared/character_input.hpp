#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "recomp/rdram.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace game {

// The input record of character (0 to 3 in the game; the index is used as given): the play state
// keeps, for each character, the address of its input record's hold counters. Nothing when that
// word does not lead to a whole record in the console's memory (0 before the controller thread
// first sets it, or a damaged word), reported once: the caller then reads the input as released
// and writes nothing.
inline std::optional<PlayerInput> character_input(std::uint8_t* rdram, std::uint32_t character) {
    const std::uint32_t counters = PlayState(rdram, kPlayState).hold_counters(character);
    const std::uint32_t record = counters - PlayerInput::kHold;
    if (!recomp::console_memory_range_valid(record, PlayerInput::kSize)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "character input: the input pointer 0x%08X of character %u lies outside the console's memory; "
                      "the input reads as released",
                      counters, character);
        recomp::report_once("character input: a pointer outside the console's memory", text);
        return std::nullopt;
    }
    return PlayerInput(rdram, record);
}

// The current character's input record (nothing, reported once, as above).
inline std::optional<PlayerInput> current_character_input(std::uint8_t* rdram) {
    return character_input(rdram, PlayState(rdram, kPlayState).current_character());
}

}  // namespace game
