#pragma once

#include <cstdint>

#include "recomp/register_context.hpp"

// Wide-screen scenery backgrounds: when the renderer's logical screen (HookPolicy::logical_width)
// is wider than the console's 320 pixels, each row of the game's background tiles is drawn across
// the whole width. Game-loop thread only (the thread that builds frames); reset runs at the reset
// barrier while no game thread runs.
namespace zentorik::widescreen {

// Layout of the 64 KiB block that each of the two frame records gets from the recomp heap.
inline constexpr std::uint32_t kBlockBytes = 0x10000;
inline constexpr std::uint32_t kListsEnd = 0xC000;      // generated lists from 0 up to here
inline constexpr std::uint32_t kScratchCell = 0xC000;   // the scratch list's cursor word
inline constexpr std::uint32_t kScratchStart = 0xC100;  // one emitter run's commands
inline constexpr std::uint32_t kScratchEnd = 0xE000;
inline constexpr std::uint32_t kEmitterStack = 0xFF00;  // sp handed to the tile emitter

// Takes the place of the background set-up's calls of the game's tile emitter, with the caller's
// registers (s0 and s1 its loop counters, a0 the display-list pointer's address, v0 the tile's
// descriptor, the row's horizontal offset at sp + 0x30). Draws the game's own tiles when the
// screen is not wider, the list is not a frame's, or the generated lists do not fit (reported once).
void draw_background_hook(std::uint8_t* rdram, RegisterContext* ctx);

// Forgets the blocks (the heap goes with RDRAM), the frame's width and whether a fallback was
// reported.
void reset();

}  // namespace zentorik::widescreen
