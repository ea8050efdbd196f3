#pragma once

// The 64-bit texture hash by which the renderer knows a texture loaded into TMEM, in each of its
// six versions (0 to 5). Packs store these hashes, so the byte stream of each version is fixed;
// only version 5 is made for new textures, the older ones serve packs made with them.
//
// Threads: any; the functions hold no state. Every read stays inside the 4096 TMEM bytes.

#include <cstdint>
#include <string_view>

#include "opal/frame_records.hpp"

namespace Opal {

inline constexpr std::uint32_t kTMEMBytes = 4096;
inline constexpr std::uint32_t kNewestTextureHashVersion = 5;

// The texture hash of the TMEM texels (and palette) that tile samples as a width x height texture
// with palette mode tlut (0 none, 0x8000 RGBA16, 0xC000 IA16). tmem holds kTMEMBytes bytes.
std::uint64_t hashTMEM(const std::uint8_t* tmem, const TileDescriptor& tile, std::uint16_t width,
                       std::uint16_t height, std::uint32_t tlut, std::uint32_t version);

// The hash of the raw TMEM bytes [offset, offset + count), clipped to TMEM.
std::uint64_t hashTMEMRange(const std::uint8_t* tmem, std::uint16_t offset, std::uint16_t count);

// The key of a pack file: the pack index followed by its relative path.
std::uint64_t hashPathWithPrefix(std::uint32_t packIndex, std::string_view relativePath);

}  // namespace Opal
