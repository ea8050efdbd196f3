#pragma once

#include <cstdint>

// Port memory inside RDRAM for the hooks (game threads): blocks of the recomp heap, addressed as
// the game addresses them. Blocks are never freed; a game reset clears RDRAM and the heap with it.
namespace zentorik::game_hooks {

// The KSEG0 address of a fresh, zero-filled block of size bytes, or 0 when the heap cannot serve it.
std::uint32_t allocate_zeroed_block(std::uint8_t* rdram, std::uint32_t size);

}  // namespace zentorik::game_hooks
