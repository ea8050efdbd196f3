#pragma once

#include <cstdint>

#include "recomp/game_code.hpp"

// Appending to a display list the way the game's drawing functions do: the caller passes the N64
// address of the word that holds the list's write address; a command stores its two words there
// (command word first) and advances the word by 8. Nothing checks the end of the list's buffer.
namespace game::gbi {

// Command words of the game's microcode family, the parts that never change.
inline constexpr std::uint32_t kMatrix = 0x01000000, kCallList = 0x06000000, kRdpHalf2 = 0xB3000000,
                               kRdpHalf1 = 0xB4000000, kEndList = 0xB8000000, kOtherModeL = 0xB9000000,
                               kOtherModeH = 0xBA000000, kMoveWord = 0xBC000000, kTextureRectangle = 0xE4000000,
                               kLoadSync = 0xE6000000, kPipeSync = 0xE7000000, kTileSync = 0xE8000000,
                               kFullSync = 0xE9000000, kScissor = 0xED000000, kLoadTlut = 0xF0000000,
                               kSetTileSize = 0xF2000000, kLoadBlock = 0xF3000000, kSetTile = 0xF5000000,
                               kFillRectangle = 0xF6000000, kFillColour = 0xF7000000, kFogColour = 0xF8000000,
                               kPrimColour = 0xFA000000, kTextureImage = 0xFD000000, kDepthImage = 0xFE000000,
                               kColourImage = 0xFF000000;
inline constexpr std::uint32_t kMoveMemory = 0x03000000, kVertex = 0x04000000, kClearGeometryMode = 0xB6000000,
                               kSetGeometryMode = 0xB7000000, kTexture = 0xBB000000, kPopMatrix = 0xBD000000,
                               kTriangle = 0xBF000000, kSetEnvColour = 0xFB000000, kSetCombine = 0xFC000000;

// A 10.2 screen coordinate pair in the 24 bits of a rectangle word: x in bits 12-23, y in 0-11.
inline constexpr std::uint32_t screen_xy(std::uint32_t x4, std::uint32_t y4) {
    return ((x4 & 0xFFF) << 12) | (y4 & 0xFFF);
}

inline void append(std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t at = recomp::load_u32(rdram, cursor);
    recomp::store_u32(rdram, at, w0);
    recomp::store_u32(rdram, at + 4, w1);
    recomp::store_u32(rdram, cursor, at + 8);
}

}  // namespace game::gbi
