#pragma once

// The GPU image of one N64 framebuffer use (a colour or depth texture at the up-scaled
// resolution), the manager that finds or creates one per key, and the cache of framebuffer
// objects that bind a colour and a depth target together.
//
// Threads: each manager and pair cache is used by the thread of its owner (the Gfx Thread for the
// graphics state's, the workload or present thread for the shared ones). Nothing is locked.
// Lifetimes: a target lives from the first get of its key until clear; it has no textures until
// ensureSize; each growth recreates every texture, increments generation and drops the target's
// descriptor sets and framebuffer objects. Pair-cache entries hold their targets by pointer:
// owners call removeTarget when a target's textures are recreated.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "opal/transfer_descriptor_sets.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class RenderWorker;
class ShaderLibrary;
struct TemporaryTexture;

// 16 bytes hashed as raw bytes.
struct RenderTargetKey {
    std::uint32_t address = 0;
    std::uint32_t width = 0;
    std::uint32_t siz = 0;
    std::uint32_t usage = 0;  // 1 colour, 2 depth

    bool isNull() const { return width == 0 || usage == 0; }
    std::uint64_t hash() const;
};
static_assert(sizeof(RenderTargetKey) == 16);

struct ScaledSize {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t misalignment = 0;
};

// Round to the nearest integer (halves away from zero), clamped to [1, 16384].
std::uint32_t scaledDimension(double value);
ScaledSize computeScaledSize(std::uint32_t width, std::uint32_t height, const std::array<float, 2>& scale);
// Makes the scaled width even: scale.x becomes (n + n mod 2) / width; returns the new scale.
std::array<float, 2> makeScaledWidthEven(std::uint32_t width, std::array<float, 2>& scale);

class RenderTarget {
public:
    RenderTarget(std::uint32_t address, std::uint32_t usage, const rhi::MultisamplingDescription& multisampling,
                 bool highPrecisionColor);

    // False when the texture already covers width x height; otherwise recreates every texture at
    // the larger size per axis (contents lost) and returns true.
    bool ensureSize(RenderWorker& worker, std::uint32_t width, std::uint32_t height);
    void clearColor(RenderWorker& worker);
    void clearDepth(RenderWorker& worker);
    // Draws RAM content (rows [rowStart, rowStart + rows) of a framebuffer width pixels wide) where
    // the temporary texture's change mask is set.
    void drawTexture(RenderWorker& worker, TemporaryTexture& temporary, std::uint32_t width, std::uint32_t rows,
                     std::uint32_t rowStart, ShaderLibrary& library);
    // Converts between a depth and a colour target over a rectangle in target pixels.
    void copyFromTarget(RenderWorker& worker, RenderTarget& source, std::uint32_t x, std::uint32_t y,
                        std::uint32_t width, std::uint32_t height, ShaderLibrary& library);
    void copyTarget(RenderWorker& worker, RenderTarget& source, ShaderLibrary& library);
    void resolve(RenderWorker& worker, ShaderLibrary& library);
    void downsample(RenderWorker& worker, ShaderLibrary& library);
    void drawTextureRect(RenderWorker& worker, rhi::RenderDescriptorSet* set, std::uint32_t x, std::uint32_t y,
                         std::uint32_t width, std::uint32_t height, ShaderLibrary& library);

    rhi::RenderTexture* currentTexture() const { return resolvedTexture ? resolvedTexture.get() : texture.get(); }
    rhi::RenderTextureView* currentView() const {
        return resolvedTextureView ? resolvedTextureView.get() : textureView.get();
    }
    bool isEmpty() const { return texture == nullptr; }
    void markNeedsResolve() { needsResolve = true; }
    // The framebuffer object draws go through (made on first need).
    rhi::RenderFramebuffer* framebufferObject(RenderWorker& worker);
    FramebufferWriteInputDescriptorSet& downloadSetFor(RenderWorker& worker);
    TextureCopyDescriptorSet& tileCopySetFor(RenderWorker& worker);

    std::unique_ptr<rhi::RenderTexture> texture;
    std::unique_ptr<rhi::RenderTexture> resolvedTexture;
    std::unique_ptr<rhi::RenderTextureView> textureView;
    std::unique_ptr<rhi::RenderTextureView> resolvedTextureView;
    std::unique_ptr<rhi::RenderTexture> downsampledTexture;
    std::uint32_t downsampledFactor = 0;
    std::unique_ptr<rhi::RenderTexture> dummyColorTexture;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    std::unique_ptr<rhi::RenderFramebuffer> resolvedFramebuffer;
    rhi::MultisamplingDescription multisampling;
    rhi::PixelFormat format = rhi::PixelFormat::UNDEFINED;
    std::unique_ptr<TextureCopyDescriptorSet> copySourceSet;
    std::unique_ptr<TextureCopyDescriptorSet> tileCopySet;
    std::unique_ptr<TextureCopyDescriptorSet> resolveSet;
    std::unique_ptr<TextureCacheDescriptorSet> downsampleSet;
    std::unique_ptr<FramebufferWriteInputDescriptorSet> downloadSet;
    std::uint32_t address = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t generation = 0;
    std::uint32_t usage = 0;
    std::array<float, 4> resolutionScale = {1.0f, 1.0f, 0.0f, 0.0f};
    std::uint32_t downsampleFactor = 1;
    std::uint32_t horizontalMisalignment = 0;
    std::uint32_t downsampleMisalignment = 0;
    bool needsResolve = false;
    bool highPrecisionColor = false;

private:
    void releaseTextures();
    void createColor(RenderWorker& worker, std::uint32_t width, std::uint32_t height);
    void createDepth(RenderWorker& worker, std::uint32_t width, std::uint32_t height);
};

class RenderTargetManager {
public:
    RenderTarget& get(const RenderTargetKey& key, bool ignoreOverrides = false);
    void setOverride(const RenderTargetKey& key, RenderTarget* target);
    void removeOverride(const RenderTargetKey& key);
    void setMultisampling(const rhi::MultisamplingDescription& record) { multisampling = record; }
    void setHighPrecisionColor(bool flag) { highPrecisionColor = flag; }
    void clear() { targets.clear(); }

    std::unordered_map<std::uint64_t, std::unique_ptr<RenderTarget>> targets;
    std::unordered_map<std::uint64_t, RenderTarget*> overrides;
    rhi::MultisamplingDescription multisampling;
    bool highPrecisionColor = false;
};

class RenderTargetPairCache {
public:
    struct Entry {
        std::array<std::uint32_t, 9> key{};
        RenderTarget* colorTarget = nullptr;
        RenderTarget* depthTarget = nullptr;
        std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
        std::unique_ptr<rhi::RenderFramebuffer> readOnlyDepthFramebuffer;
        std::uint64_t colorGeneration = 0;
        std::uint64_t depthGeneration = 0;
    };

    explicit RenderTargetPairCache(rhi::RenderDevice& device) : device(&device) {}
    // The first request for a key stores its targets and makes the framebuffers; later requests
    // return the stored entry unchanged.
    Entry& get(const std::array<std::uint32_t, 9>& pairKey, RenderTarget* colorTarget, RenderTarget* depthTarget);
    void removeTarget(const RenderTarget* target);
    void clear() { entries.clear(); }
    std::size_t size() const { return entries.size(); }

private:
    rhi::RenderDevice* device;
    std::unordered_map<std::uint64_t, Entry> entries;
};

}  // namespace Opal
