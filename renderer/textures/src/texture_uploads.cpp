/*
 * Creates textures and records the copies that fill their mip levels from a buffer. Nothing is
 * copied until the command list runs, so both the buffer and the texture must live until the GPU
 * has finished with it. The two record functions return null before they record anything if the
 * input is empty or a resource can't be made. A texture they return is left in the COPY_DEST
 * layout, so it needs another barrier before it is sampled.
 */
#include "opal/textures/texture_uploads.hpp"

#include <cstring>

namespace Opal {

// Returns null if the buffer can't be created or mapped. A size of 0 skips the copy, so bytes may
// then be null.
std::unique_ptr<rhi::RenderBuffer> createFilledUploadBuffer(rhi::RenderDevice& device, const std::uint8_t* bytes,
                                                            std::size_t size) {
    std::unique_ptr<rhi::RenderBuffer> buffer = device.create_buffer(rhi::BufferDescription::UploadBuffer(size));
    if (buffer == nullptr) return nullptr;
    void* mapped = buffer->map();
    if (mapped == nullptr) return nullptr;
    if (size != 0) std::memcpy(mapped, bytes, size);
    buffer->unmap();
    return buffer;
}

// The buffer goes out through staging because the recorded copies read from it after this returns.
// If creating the texture fails, staging still holds the filled buffer, but no command refers to
// it.
std::unique_ptr<Texture> recordReplacementImageUpload(rhi::RenderDevice& device, rhi::RenderCommandList& list,
                                                      const ReplacementImage& image,
                                                      std::unique_ptr<rhi::RenderBuffer>& staging) {
    if (image.mips.empty() || image.format == rhi::PixelFormat::UNDEFINED) return nullptr;
    staging = createFilledUploadBuffer(device, image.staging.data(), image.staging.size());
    if (staging == nullptr) return nullptr;
    auto texture = std::make_unique<Texture>();
    texture->texture = device.create_texture(
        rhi::TextureDescription::Texture2D(image.width, image.height, image.mipLevels, image.format));
    if (texture->texture == nullptr) return nullptr;
    texture->format = image.format;
    texture->width = image.width;
    texture->height = image.height;
    texture->mipLevels = image.mipLevels;
    texture->memorySize = image.memorySize;

    const rhi::TextureBarrier toCopy{texture->texture.get(), rhi::TextureLayout::COPY_DEST};
    // Has to be recorded before the copies, which expect the texture in this layout.
    list.barriers(rhi::BarrierStage::COPY, nullptr, 0, &toCopy, 1);
    // The texture was created with image.mipLevels levels, so mips must not hold more entries than
    // that.
    for (std::uint32_t level = 0; level < image.mips.size(); level++) {
        const ReplacementImageMip& mip = image.mips[level];
        // All levels share the one staging buffer: mip.offset says where a level starts, and
        // rowWidth gives its row length there separately from the width of the image.
        list.copy_texture_region(rhi::TextureCopyLocation::Subresource(texture->texture.get(), level),
                                 rhi::TextureCopyLocation::PlacedFootprint(staging.get(), image.format, mip.width,
                                                                           mip.height, 1, mip.rowWidth, mip.offset));
    }
    return texture;
}

// Copies straight from fileBuffer with no staging copy, so the offsets in the record count from
// the start of that buffer. The caller keeps the ownership of it.
std::unique_ptr<Texture> recordLowMipUpload(rhi::RenderDevice& device, rhi::RenderCommandList& list,
                                            const LowMipRecord& record, rhi::RenderBuffer& fileBuffer) {
    if (record.levels.empty() || record.format == rhi::PixelFormat::UNDEFINED) return nullptr;
    auto texture = std::make_unique<Texture>();
    const auto levels = static_cast<std::uint32_t>(record.levels.size());
    // The first level of the record becomes level 0 of the texture and sets its size; the level
    // count comes from the list itself.
    texture->texture = device.create_texture(
        rhi::TextureDescription::Texture2D(record.levels[0].width, record.levels[0].height, levels, record.format));
    if (texture->texture == nullptr) return nullptr;
    texture->format = record.format;
    texture->width = record.levels[0].width;
    texture->height = record.levels[0].height;
    texture->mipLevels = levels;
    texture->memorySize = record.memorySize;

    const rhi::TextureBarrier toCopy{texture->texture.get(), rhi::TextureLayout::COPY_DEST};
    list.barriers(rhi::BarrierStage::COPY, nullptr, 0, &toCopy, 1);
    for (std::uint32_t level = 0; level < levels; level++) {
        const LowMipLevel& mip = record.levels[level];
        list.copy_texture_region(rhi::TextureCopyLocation::Subresource(texture->texture.get(), level),
                                 rhi::TextureCopyLocation::PlacedFootprint(&fileBuffer, record.format, mip.width,
                                                                           mip.height, 1, mip.rowWidth, mip.offset));
    }
    return texture;
}

}  // namespace Opal
