#pragma once

#include <cstdint>

#include "shared/gbi.hpp"

// How the object drawing (the display-list builder, the model walk, the object lights and the
// triangle effects) appends to the frame's display list: like every writer, at the address held
// in the cursor word, but never past the frame's list. With the program's pool of 2,048 draw
// entries and its draw limits the objects can emit more commands than the list holds; the builder
// then leaves out the objects that no longer fit. Game-loop thread only.
namespace game::object_list {

// Room the frame keeps after its objects for the layers drawn later (the heads-up display, the
// image pool, the fade and the list's end): 1,024 commands.
inline constexpr std::uint32_t kLaterLayersRoom = 1024 * 8;

// The address below which the objects' commands stay at this cursor word: the end of the
// GfxFrame's list less that room; for a cursor word that is no GfxFrame's, the end of the game's
// memory.
std::uint32_t limit(std::uint32_t cursor_word);

// Appends a command unless the cursor lies outside the room the limit leaves (then nothing is
// written and the refusal is counted).
bool append(std::uint8_t* rdram, std::uint32_t cursor_word, std::uint32_t w0, std::uint32_t w1);
inline bool append(std::uint8_t* rdram, std::uint32_t cursor_word, const gbi::Command& command) {
    return append(rdram, cursor_word, command.w0, command.w1);
}

// Commands refused so far.
std::uint32_t refusals();

}  // namespace game::object_list
