#pragma once

// Short-lived textures that receive decoded RDRAM pixels with a per-pixel change mask, handed out
// by kind and size and recycled. A pool is used by the thread of its owner only (the framebuffer
// manager's owner, the graphics state, a workload, the workload queue, the present queue).
// Textures are never freed before the pool is destroyed; contents are not cleared between uses.

#include <cstdint>
#include <map>
#include <memory>

#include "opal/transfer_descriptor_sets.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class RenderWorker;

struct TemporaryTexture {
    std::uint64_t id = 0;
    std::int32_t kind = 0;  // 0 colour, 1 depth
    std::int32_t width = 0;   // multiples of 32
    std::int32_t height = 0;
    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderTexture> changeMask;
    std::unique_ptr<FramebufferChangesDrawDescriptorSet> readSet;     // SHADER_READ
    std::unique_ptr<FramebufferChangesOutputDescriptorSet> writeSet;  // GENERAL
    bool inUse = false;
};

// The size a temporary texture takes: up to a multiple of 32, computed in 32 bits.
std::int32_t roundTemporarySize(std::int32_t size);

class TemporaryTexturePool {
public:
    // The first free texture of that kind and rounded size in id order, else a new one.
    TemporaryTexture& get(RenderWorker& worker, std::int32_t kind, std::int32_t width, std::int32_t height,
                          bool highPrecision);
    TemporaryTexture* find(std::uint64_t id);
    void release(std::uint64_t id);
    void releaseAll();
    std::size_t size() const { return textures.size(); }

private:
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, TemporaryTexture> textures;
};

}  // namespace Opal
