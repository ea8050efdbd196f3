#pragma once

#include <array>
#include <cstdint>
#include <memory>

// Per-frame copies of the game's light records, so that each frame is drawn with the lights it was
// built with while the game already changes them for the next frame.
//
// Threads: publish_frame_lights runs on the game-loop thread (through the game's capture hook);
// everything else on the Gfx Thread. The lights mutex guards the two slot holders; the current
// selection belongs to the Gfx Thread. A snapshot lives while a holder or the selection refers to it.
namespace zentorik::lights {

inline constexpr std::uint32_t kLightBlock = 0x142BB8;  // physical address of the game's light records
inline constexpr std::uint32_t kLightBytes = 51768;     // nine records of 5,752 bytes
inline constexpr std::uint32_t kLightLoadBytes = 16;    // what one light load reads

// One frame's snapshot: immutable once made.
struct FrameLights {
    std::uint32_t list_start = 0;  // physical address of the frame's first command
    std::uint32_t list_end = 0;    // physical address just past its last command
    std::array<std::uint8_t, kLightBytes> lights{};  // RDRAM's bytes in its host word order
};

// Game-loop thread: replaces the slot's snapshot (slot 0 or 1; others are ignored) with a copy of
// the kLightBytes at lights.
void publish_frame_lights(std::uint32_t slot, std::uint32_t list_start, std::uint32_t list_end,
                          const std::uint8_t* lights);

// Before a graphics task's display list runs, with the task's data pointer and size: selects the
// snapshot whose list starts at the data pointer and ends within the data, slot 0 first; none
// matching leaves no selection.
void select_frame_lights(std::uint32_t data, std::uint32_t size);

// The light-address translation of the running list: with a selection, an address whose whole
// 16-byte load lies inside the light block gives the matching byte of the copy; otherwise null
// (the light is read from RDRAM).
const std::uint8_t* translate_light_address(std::uint32_t address);

// After the display list ran.
void release_selection();

// The reset barrier: drops the selection and both snapshots.
void reset_frame_lights();

// The snapshot of a slot (tests and the inspector), or null.
std::shared_ptr<const FrameLights> slot_snapshot(std::uint32_t slot);

}  // namespace zentorik::lights
