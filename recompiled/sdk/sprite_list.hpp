#pragma once

// The display-list commands of the SDK's sprite library and the writer they go through. Game
// drawing code appends word pairs (command word first) at the address held in a list-pointer word
// and advances that word by 8; nothing checks the end of the buffer.
#include <cstdint>

#include "recomp/rdram.hpp"

namespace sdk {

// Commands and fixed second words of the sprite library (the F3D family's opcodes).
namespace gbi {
inline constexpr std::uint32_t kEndList = 0xB8000000, kSetOtherModeLow = 0xB9000000;
inline constexpr std::uint32_t kTexture = 0xBB000000, kTextureOn = 0xBB000001, kTextureScale = 0x80008000;
inline constexpr std::uint32_t kRdpHalf1 = 0xB4000000, kRdpHalf2 = 0xB3000000;
inline constexpr std::uint32_t kTextureRectangle = 0xE4000000, kLoadSync = 0xE6000000, kPipeSync = 0xE7000000,
                               kTileSync = 0xE8000000;
inline constexpr std::uint32_t kSetConvert = 0xEC000000, kPrimDepth = 0xEE000000, kLoadTlut = 0xF0000000;
inline constexpr std::uint32_t kSetTileSize = 0xF2000000, kLoadBlock = 0xF3000000, kSetTile = 0xF5000000;
inline constexpr std::uint32_t kFillRectangle = 0xF6000000, kFillColour = 0xF7000000, kBlendColour = 0xF9000000,
                               kPrimColour = 0xFA000000, kCombine = 0xFC000000, kTextureImage = 0xFD000000;
inline constexpr std::uint32_t kLoadTile = 0x07000000;  // tile 7 in a command's second word
// Set other mode high, by the field it sets (shift and width in the command word).
inline constexpr std::uint32_t kCycleType = 0xBA001402, kTexturePersp = 0xBA001301, kDetail = 0xBA001102,
                               kLod = 0xBA001001, kTextureLut = 0xBA000E02, kTextureFilter = 0xBA000C02,
                               kTextureConvert = 0xBA000903;
inline constexpr std::uint32_t kAlphaCompare = 0xB9000002, kRenderMode = 0xB900031D;
inline constexpr std::uint32_t kOneCycle = 0x00000000, kTwoCycle = 0x00100000, kCopyCycle = 0x00200000,
                               kFillCycle = 0x00300000;
inline constexpr std::uint32_t kFilterPoint = 0x00000000, kFilterBilinear = 0x00002000, kFilterAverage = 0x00003000;
inline constexpr std::uint32_t kConvertFilter = 0x00000C00, kConvertFilterAndConvert = 0x00000A00, kConvertOnly = 0;
inline constexpr std::uint32_t kLutRgba16 = 0x00008000, kLutNone = 0;
inline constexpr std::uint32_t kRenderSprite = 0x0F0A7008, kRenderTranslucent = 0x00504240,
                               kRenderOpaque = 0x0F0A4000;
}  // namespace gbi

// The list whose write address is held in the word at pointer.
class ListWriter {
public:
    ListWriter(std::uint8_t* rdram, std::uint32_t pointer) : rdram_(rdram), pointer_(pointer) {}

    void append(std::uint32_t w0, std::uint32_t w1) const {
        const std::uint32_t at = recomp::load_u32(rdram_, pointer_);
        recomp::store_u32(rdram_, at, w0);
        recomp::store_u32(rdram_, at + 4, w1);
        recomp::store_u32(rdram_, pointer_, at + 8);
    }
    void sync(std::uint32_t w0) const { append(w0, 0); }

private:
    std::uint8_t* rdram_;
    std::uint32_t pointer_;
};

}  // namespace sdk
