#pragma once

#include <cstdint>

#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

// How the final boss's ending, the exit beam and the sound-and-fall controller send the game out
// of the stage once their fade has covered the screen. Game thread only.
namespace game::final_stage {

inline constexpr std::uint32_t kLeaveRetraces = 20;

// Asks the game loop to leave the stage for `next`: the play kind back to 0, the next stage, and
// the leave request with its retraces (the loop acts on it at the end of the frame).
inline void leave_stage(std::uint8_t* rdram, std::uint16_t next) {
    const PlayState play(rdram, kPlayState);
    play.set_play_kind(0);
    play.set_next_stage(next);
    const GameState state(rdram, kGameState);
    state.set_leave_request(1);
    state.set_leave_retraces(kLeaveRetraces);
}

}  // namespace game::final_stage
