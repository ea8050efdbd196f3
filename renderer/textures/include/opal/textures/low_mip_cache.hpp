#pragma once

// The low-mip cache of a texture pack ("opal-low-mip-cache.bin" at its root): small versions of
// the pack's images, shown while the full images stream in. Records lie back to back from offset
// 0, all numbers little-endian u32:
//   "LOMC", version (at most 3), width, height, DXGI format, mip count m, path length,
//   m mip sizes, m row pitches, the path (UTF-8, not terminated);
// then for each level, padding to the next file offset that is a multiple of 512 and its bytes.
//
// The file comes from strangers: every field is checked against the file size in 64-bit
// arithmetic and against the image caps, and any record that does not fit rejects the whole file.
// Threads: any; the reader holds no state.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rhi/render_types.hpp"

namespace Opal {

constexpr std::uint32_t lowMipCacheMagic = 0x434D4F4C;  // "LOMC"
constexpr std::uint32_t lowMipCacheNewestVersion = 3;
constexpr std::uint32_t lowMipCacheMaxMipLevels = 15;  // enough for the largest image a pack may hold

// One level in the file and the footprint of its copy (the copy reads the file bytes in place).
struct LowMipLevel {
    std::uint64_t offset = 0;  // in the file, a multiple of 512
    std::uint32_t size = 0;
    std::uint32_t rowPitch = 0;  // bytes of one row (of 4x4 blocks for block-compressed formats)
    std::uint32_t width = 0;     // max(1, width >> level)
    std::uint32_t height = 0;
    std::uint32_t rowWidth = 0;  // row width of the footprint, in texels
};

struct LowMipRecord {
    std::string path;  // "/" separators
    std::uint32_t dxgiFormat = 0;
    rhi::PixelFormat format = rhi::PixelFormat::UNDEFINED;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<LowMipLevel> levels;
    std::uint64_t memorySize = 0;  // the sum of the level sizes
};

// Reads every record. When a path occurs twice the later record takes the earlier one's place.
// False, with reason set and records emptied, when any record is invalid.
bool readLowMipCache(std::span<const std::uint8_t> bytes, std::vector<LowMipRecord>& records, std::string& reason);

}  // namespace Opal
