#pragma once

#include <cstdint>

namespace Opal {

// Bit numbers of the graphics state's change mask: which kind of state changed since the draw
// call under construction took it over.
namespace DrawCallChange {
inline constexpr std::uint32_t Zero = 0;
inline constexpr std::uint32_t UID = 1;
inline constexpr std::uint32_t Tris = 2;
inline constexpr std::uint32_t Scissor = 5;
inline constexpr std::uint32_t Combine = 7;
inline constexpr std::uint32_t Texture = 8;
inline constexpr std::uint32_t OtherMode = 9;
inline constexpr std::uint32_t GeometryMode = 11;
inline constexpr std::uint32_t PrimColor = 12;
inline constexpr std::uint32_t EnvColor = 13;
inline constexpr std::uint32_t FogColor = 14;
inline constexpr std::uint32_t FillColor = 15;
inline constexpr std::uint32_t BlendColor = 16;
inline constexpr std::uint32_t Lights = 18;
inline constexpr std::uint32_t FramebufferImages = 21;
inline constexpr std::uint32_t PrimDepth = 22;
inline constexpr std::uint32_t Convert = 23;
inline constexpr std::uint32_t Key = 24;
inline constexpr std::uint32_t ObjRenderMode = 25;
inline constexpr std::uint32_t Extended = 26;
inline constexpr std::uint32_t ExtendedFlags = 27;
}  // namespace DrawCallChange

inline constexpr std::uint32_t kAllDrawCallChanges = 0x0FFFFFFF;

inline bool bitIsSet(std::uint32_t word, std::uint32_t bit) { return ((word >> bit) & 1u) != 0; }
inline bool anyBitSet(std::uint32_t word) { return word != 0; }

}  // namespace Opal
