#pragma once

// The GPU side of replacement images: creating the texture of a decoded image or of a low-mip
// record and recording its upload. The texture is left in the copy-destination layout; the caller
// submits the list and keeps the staging buffer until the list has executed.
//
// Threads: any thread that owns the command list.

#include <memory>

#include "opal/textures/low_mip_cache.hpp"
#include "opal/textures/replacement_image.hpp"
#include "opal/textures/texture.hpp"

namespace Opal {

// Null (nothing recorded) when the device cannot create the texture or its staging buffer.
std::unique_ptr<Texture> recordReplacementImageUpload(rhi::RenderDevice& device, rhi::RenderCommandList& list,
                                                      const ReplacementImage& image,
                                                      std::unique_ptr<rhi::RenderBuffer>& staging);

// fileBuffer holds the whole low-mip cache file; each level is copied from its offset there.
std::unique_ptr<Texture> recordLowMipUpload(rhi::RenderDevice& device, rhi::RenderCommandList& list,
                                            const LowMipRecord& record, rhi::RenderBuffer& fileBuffer);

// An upload buffer holding bytes; null when it cannot be created or mapped.
std::unique_ptr<rhi::RenderBuffer> createFilledUploadBuffer(rhi::RenderDevice& device, const std::uint8_t* bytes,
                                                            std::size_t size);

}  // namespace Opal
