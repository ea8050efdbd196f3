/*
 * Keeps a pool of textures, each with a change mask and ready-made descriptor sets for reading and
 * writing, and defines the thin descriptor set classes used for transfers. get() hands out an idle
 * entry or creates one, and marks it in use; the id it carries is how find() and release() reach
 * it later. Releasing only clears the mark, so texture, mask and sets stay in the pool for the
 * next get().
 */
#include "opal/temporary_textures.hpp"

#include <utility>

#include "opal/render_worker.hpp"

namespace Opal {

TransferDescriptorSet::TransferDescriptorSet(DescriptorSetBuilder layout_, rhi::RenderDevice* device)
    : layout(std::move(layout_)) {
    // Without a device only the layout is built and no set is created.
    if (device != nullptr) set = layout.create(*device);
}

FramebufferChangesDrawDescriptorSet::FramebufferChangesDrawDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::framebufferChangesDraw(), device) {}
FramebufferChangesOutputDescriptorSet::FramebufferChangesOutputDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::framebufferChangeImages(), device) {}
FramebufferCountDescriptorSet::FramebufferCountDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::framebufferChangeCounter(), device) {}
FramebufferReadDescriptorSet::FramebufferReadDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::framebufferRamInput(), device) {}
FramebufferWriteDescriptorSet::FramebufferWriteDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::framebufferRamOutput(), device) {}
FramebufferWriteInputDescriptorSet::FramebufferWriteInputDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::framebufferSourceTexture(), device) {}
TextureCopyDescriptorSet::TextureCopyDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::renderTargetCopy(), device) {}
FramebufferReinterpretDescriptorSet::FramebufferReinterpretDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::framebufferReinterpret(), device) {}
TextureCacheDescriptorSet::TextureCacheDescriptorSet(rhi::RenderDevice* device)
    : TransferDescriptorSet(DescriptorSets::textureCache(), device) {}

std::int32_t roundTemporarySize(std::int32_t size) {
    const std::uint32_t x = static_cast<std::uint32_t>(size);
    // Rounds up to a multiple of 32: 33 gives 64, and 32 stays 32. For 0 the unsigned subtraction
    // wraps and the addition wraps back, so the result is 0.
    return static_cast<std::int32_t>(((x - 1u) & ~31u) + 32u);
}

TemporaryTexture& TemporaryTexturePool::get(RenderWorker& worker, std::int32_t kind, std::int32_t width,
                                            std::int32_t height, bool highPrecision) {
    // Rounding comes before the search, so that requests of nearly equal size can share an entry:
    // heights 237 and 240 both become 256.
    width = roundTemporarySize(width);
    height = roundTemporarySize(height);
    for (auto& [id, t] : textures) {
        // A reused entry keeps the contents left by its last user; nothing is cleared here.
        if (!t.inUse && t.kind == kind && t.width == width && t.height == height) {
            t.inUse = true;
            return t;
        }
    }
    const std::uint64_t id = nextId++;
    TemporaryTexture& t = textures[id];
    t.id = id;
    t.kind = kind;
    t.width = width;
    t.height = height;
    t.inUse = true;
    rhi::RenderDevice& device = worker.device();
    // Kind 1 is stored as one 32-bit float channel whatever highPrecision says; the flag only
    // chooses between 16 and 8 bits per channel for other kinds.
    const rhi::PixelFormat format = kind == 1         ? rhi::PixelFormat::R32_FLOAT
                                    : highPrecision ? rhi::PixelFormat::R16G16B16A16_UNORM
                                                    : rhi::PixelFormat::R8G8B8A8_UNORM;
    const rhi::TextureFlags flags = rhi::TextureFlag::STORAGE | rhi::TextureFlag::UNORDERED_ACCESS;
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    t.texture = device.create_texture(rhi::TextureDescription::Texture2D(w, h, 1, format, flags));
    t.changeMask = device.create_texture(rhi::TextureDescription::Texture2D(w, h, 1, rhi::PixelFormat::R8_UINT, flags));
    t.readSet = std::make_unique<FramebufferChangesDrawDescriptorSet>(&device);
    t.writeSet = std::make_unique<FramebufferChangesOutputDescriptorSet>(&device);
    using Read = FramebufferChangesDrawDescriptorSet;
    using Write = FramebufferChangesOutputDescriptorSet;
    // The colour and depth bindings name the same texture, since an entry holds a single image
    // whose format follows from its kind.
    t.readSet->get()->set_texture(Read::gColor, t.texture.get(), rhi::TextureLayout::SHADER_READ);
    t.readSet->get()->set_texture(Read::gDepth, t.texture.get(), rhi::TextureLayout::SHADER_READ);
    t.readSet->get()->set_texture(Read::gBoolean, t.changeMask.get(), rhi::TextureLayout::SHADER_READ);
    // Storage writes use the GENERAL layout while the read set above expects SHADER_READ, so the
    // textures need a transition between the two uses.
    t.writeSet->get()->set_texture(Write::gOutputChangeColor, t.texture.get(), rhi::TextureLayout::GENERAL);
    t.writeSet->get()->set_texture(Write::gOutputChangeDepth, t.texture.get(), rhi::TextureLayout::GENERAL);
    t.writeSet->get()->set_texture(Write::gOutputChangeBoolean, t.changeMask.get(), rhi::TextureLayout::GENERAL);
    return t;
}

TemporaryTexture* TemporaryTexturePool::find(std::uint64_t id) {
    auto it = textures.find(id);
    return it == textures.end() ? nullptr : &it->second;
}

void TemporaryTexturePool::release(std::uint64_t id) {
    // An unknown id is ignored.
    if (TemporaryTexture* t = find(id)) t->inUse = false;
}

void TemporaryTexturePool::releaseAll() {
    for (auto& [id, t] : textures) t.inUse = false;
}

}  // namespace Opal
