#pragma once

// Decoding of replacement images (DDS and PNG files of texture packs) into the staging layout
// that one upload per mip level consumes: rows at a 256-byte pitch, levels at 512-byte offsets.
// Pack files come from strangers: every size is checked before a byte is copied, and a file
// that cannot be decoded is reported once by name and gives no image.
//
// Threads: any; the functions hold no state.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rhi/render_types.hpp"

namespace Opal {

// Where one mip level lies in the staging bytes and the footprint of its copy.
struct ReplacementImageMip {
    std::uint64_t offset = 0;     // multiple of 512
    std::uint32_t width = 0;      // texels of the level in the created texture
    std::uint32_t height = 0;
    std::uint32_t rowPitch = 0;   // bytes between rows (of blocks), multiple of 256
    std::uint32_t rowBytes = 0;   // bytes of one row (of blocks) of the level
    std::uint32_t rows = 0;       // rows (of blocks) in the staging bytes
    std::uint32_t rowWidth = 0;   // row width of the copy's footprint, in texels
};

// A decoded image: what the GPU texture is created with and the bytes its upload reads.
struct ReplacementImage {
    rhi::PixelFormat format = rhi::PixelFormat::UNDEFINED;
    std::uint32_t width = 0;   // rounded up to whole blocks
    std::uint32_t height = 0;
    std::uint32_t mipLevels = 0;
    std::uint64_t memorySize = 0;  // bytes of the staging layout
    std::vector<std::uint8_t> staging;
    std::vector<ReplacementImageMip> mips;
};

enum class DDSTextureType : std::uint8_t { OneDimensional = 0, TwoDimensional = 1, Volume = 2, CubeMap = 3 };

struct DDSDescriptor {
    std::uint32_t dxgiFormat = 0;  // 0 when not recognised
    DDSTextureType type = DDSTextureType::TwoDimensional;
    std::uint32_t width = 1, height = 1, depth = 1, mipLevels = 1, arraySize = 1;
    std::uint32_t rowPitch = 0, depthPitch = 0;
    std::uint32_t bitsPerBlock = 0, blockWidth = 1, blockHeight = 1;
    bool compressed = false, srgb = false;
    std::uint32_t headerSize = 128;  // 148 with the extended header
};

// The largest width or height of an image a pack may hold.
constexpr std::uint32_t maxReplacementImageDimension = 16384;

// The largest file a pack may hold: a DDS file with the extended header of the largest image,
// 128 bits a texel, with every mip level. Pack files (images, the database, the low-mip cache) are
// read whole; a larger one is refused before anything is allocated for it.
constexpr std::uint64_t maxReplacementFileSize = [] {
    std::uint64_t size = 148;
    for (std::uint64_t side = maxReplacementImageDimension; side != 0; side /= 2) size += side * side * 16;
    return size;
}();

// Reads a DDS header. Returns false with reason set when the file is not a DDS, is shorter than
// its header(s), or is a cube map that lacks a face.
bool parseDDSHeader(std::span<const std::uint8_t> bytes, DDSDescriptor& descriptor, std::string* reason = nullptr);

// The device format of the same meaning as a DXGI format; UNDEFINED when unsupported.
rhi::PixelFormat ddsFormatToRenderFormat(std::uint32_t dxgiFormat);

// Lays a DDS file's levels out for upload. Refuses (false, with reason) volume and cube-map
// files, formats without a device format, sizes or mip counts beyond the caps, and a file
// shorter than the data its header declares.
bool loadDDSImage(std::span<const std::uint8_t> bytes, ReplacementImage& image, std::string& reason);

// Lays RGBA8 rows (rowPitch bytes apart) out for upload as one level of R8G8B8A8_UNORM.
ReplacementImage createReplacementImage(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                        std::uint32_t rowPitch);

// Decodes a DDS or PNG file by its first four bytes; none, with one message naming the file,
// when it cannot be decoded.
std::optional<ReplacementImage> decodeReplacementImage(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace Opal
