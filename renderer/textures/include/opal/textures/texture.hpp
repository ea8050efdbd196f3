#pragma once

// One cached texture (made from TMEM or decoded from a replacement image) and one queued upload
// of TMEM contents.

#include <cstdint>
#include <memory>
#include <vector>

#include "opal/frame_records.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

// A GPU texture with what it was made from. Deleting it deletes its GPU textures.
struct Texture {
    std::uint64_t creationFrame = 0;
    // Sampled: decoded RGBA8, the replacement image, or (raw TMEM, not decoded) the uploaded bytes
    // as one row of RGBA8 texels, four bytes to a texel.
    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderTexture> tmem;     // the uploaded bytes, one R8 texel each (TMEM only)
    rhi::PixelFormat format = rhi::PixelFormat::UNDEFINED;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t tlut = 0;  // 0 none, 0x8000 RGBA16, 0xC000 IA16
    TileDescriptor loadTile;
    std::uint32_t mipLevels = 0;    // 0 for TMEM textures
    std::uint64_t memorySize = 0;   // bytes of a replacement's upload data; 0 for TMEM textures
    std::vector<std::uint8_t> bytesTMEM;
    bool decodeTMEM = false;
};

// One request to turn TMEM bytes (at most 4096; none for a hash that carries no data) into a
// cached texture.
struct TextureUpload {
    std::uint64_t hash = 0;
    std::uint64_t creationFrame = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t tlut = 0;
    TileDescriptor loadTile;
    std::vector<std::uint8_t> bytesTMEM;
    bool decodeTMEM = false;
};

// Where the texture manager queues its uploads (the texture cache). Called on the thread of the
// graphics state.
class TextureUploadQueue {
public:
    virtual ~TextureUploadQueue() = default;
    virtual void queueUpload(TextureUpload upload) = 0;
    // Evicts the textures idle since before frame; true, with their hashes, when any went.
    virtual bool evictUnused(std::uint64_t frame, std::vector<std::uint64_t>& evicted) = 0;
};

}  // namespace Opal
