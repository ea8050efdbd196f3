#pragma once

#include <cstdint>

#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace game {

// The input record of character (0 to 3 in the game; the index is used as given): the play state
// keeps, for each character, the address of its input record's hold counters.
inline PlayerInput character_input(std::uint8_t* rdram, std::uint32_t character) {
    return PlayerInput(rdram, PlayState(rdram, kPlayState).hold_counters(character) - PlayerInput::kHold);
}

// The current character's input record.
inline PlayerInput current_character_input(std::uint8_t* rdram) {
    return character_input(rdram, PlayState(rdram, kPlayState).current_character());
}

}  // namespace game
