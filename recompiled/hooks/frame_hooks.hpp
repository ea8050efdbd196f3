#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Hooks that the game's frame build and mode inits call (game-loop thread). Each takes the RDRAM
// base first and changes no game register.
namespace zentorik::lights {

// The game's light records as they were when one frame's display list was finished, with the
// range of that list, for the renderer to read while it runs the list.
struct FrameLights {
    std::vector<std::uint8_t> lights;  // the light records' bytes in RDRAM's host word order
    std::uint32_t list_start = 0;      // N64 address of the frame's first command
    std::uint32_t list_end = 0;        // N64 address just past its last command
};

// Game-loop thread, last action of a frame's display-list build: when the slot's display-list
// cursor lies inside its list area, publishes a new snapshot for that slot; otherwise keeps the
// previous one. Slots other than 0 and 1 are ignored.
void capture_frame_lights(std::uint8_t* rdram, std::uint32_t slot);

// Any thread: the snapshot last published for the slot, or null.
std::shared_ptr<const FrameLights> frame_lights(std::uint32_t slot);

// Forgets both snapshots (the soft reset).
void clear_frame_lights();

}  // namespace zentorik::lights
