#pragma once

#include <cstdint>

// The frame-lights capture that the game's frame build calls (game-loop thread). The snapshots
// themselves live with the front-end, which hands them to the renderer (HookPolicy::publish_frame_lights).
namespace zentorik::lights {

// Last action of a frame's display-list build, with the frame slot it filled: when the slot's
// display-list cursor lies inside the frame's list area and on a command boundary (8 bytes), hands
// a copy of the game's light records with the list's range to the front-end; otherwise the slot
// keeps its previous snapshot. Slots other than 0 and 1 are ignored. Changes no game state.
void capture_frame_lights(std::uint8_t* rdram, std::uint32_t slot);

}  // namespace zentorik::lights
