#pragma once

// The GPU side of the framebuffer manager's operations: re-uploads of framebuffers the CPU
// changed, copies of framebuffer regions into framebuffer textures and their reinterpretation in
// other pixel formats. Operations are made on the Gfx Thread into the workload being built; the
// owner of a manager (the thread that records that workload or present) applies them in two
// phases: prepareOperations sizes textures and render targets, recordOperations records the
// passes. One instance serves one manager and is used by that manager's thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "opal/framebuffer_manager.hpp"
#include "opal/shader_constants.hpp"
#include "opal/transfer_descriptor_sets.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class RenderTarget;
class RenderTargetManager;
class RenderWorker;
class ShaderLibrary;
class TemporaryTexturePool;

// Where reinterpretations find a palette by its hash (the texture cache); null when absent.
class PaletteTextures {
public:
    virtual ~PaletteTextures() = default;
    virtual rhi::RenderTexture* paletteTexture(std::uint64_t hash) = 0;
};

class FramebufferOperations {
public:
    // Uploads each framebuffer's RAM (compared with its previous upload) and adds the changed
    // bytes to its cpuChangedBytes. With allowDrop, a framebuffer the CPU rewrote a quarter or
    // more of goes to `dropped`; every other one gets a kind-1 operation.
    void uploadFramebuffers(FramebufferManager& manager, RenderWorker& worker,
                            const std::vector<Framebuffer*>& framebuffers, TemporaryTexturePool& pool,
                            const RdramWindow& rdram, bool allowDrop, std::vector<FramebufferOperation>& operations,
                            std::vector<std::uint32_t>& dropped, ShaderLibrary& library);
    void prepareOperations(FramebufferManager& manager, RenderWorker& worker,
                           const std::vector<FramebufferOperation>& operations, std::array<float, 2> resolutionScale,
                           RenderTargetManager& renderTargets, std::vector<RenderTarget*>& grownTargets);
    // changeTextures: where kind-1 operations find their textures (the workload's textures of CPU
    // changes); null: in temporaryTextures.
    void recordOperations(FramebufferManager& manager, RenderWorker& worker, TemporaryTexturePool& temporaryTextures,
                          const RamSnapshot& snapshot, ShaderLibrary& library, PaletteTextures* palettes,
                          const std::vector<FramebufferOperation>& operations, RenderTargetManager& renderTargets,
                          std::uint32_t snapshotTag, bool usesHDR, TemporaryTexturePool* changeTextures = nullptr);
    void applyOperationsAndRecord(FramebufferManager& manager, RenderWorker& worker,
                                  TemporaryTexturePool& temporaryTextures, const RamSnapshot& snapshot,
                                  ShaderLibrary& library, PaletteTextures* palettes,
                                  const std::vector<FramebufferOperation>& operations,
                                  std::array<float, 2> resolutionScale, RenderTargetManager& renderTargets,
                                  std::vector<RenderTarget*>& grownTargets, std::uint32_t snapshotTag, bool usesHDR);
    void resetCounter() { reinterpretSetsUsed = 0; }

    std::unique_ptr<rhi::RenderTexture> dummyPalette;
    std::vector<std::unique_ptr<FramebufferReinterpretDescriptorSet>> reinterpretSets;
    std::uint32_t reinterpretSetsUsed = 0;

private:
    struct CopyEntry {
        rhi::RenderTexture* source = nullptr;
        rhi::RenderTexture* destination = nullptr;
        rhi::RenderFramebuffer* framebuffer = nullptr;
        rhi::RenderDescriptorSet* set = nullptr;
        float x = 0, y = 0, width = 0, height = 0;
        float sourceWidth = 1, sourceHeight = 1;
    };
    struct ReinterpretEntry {
        rhi::RenderTexture* source = nullptr;
        rhi::RenderTexture* destination = nullptr;
        FbReinterpretCB constants{};
        rhi::RenderDescriptorSet* set = nullptr;
    };

    void prepareCopy(FramebufferManager& manager, RenderWorker& worker, const FramebufferOperation& operation,
                     std::array<float, 2> scale, RenderTargetManager& renderTargets,
                     std::vector<RenderTarget*>& grownTargets);
    void prepareReinterpret(FramebufferManager& manager, RenderWorker& worker, const FramebufferOperation& operation,
                            bool highPrecision);
    void recordCopy(FramebufferManager& manager, RenderWorker& worker, TemporaryTexturePool& temporaryTextures,
                    const RamSnapshot& snapshot, ShaderLibrary& library, const FramebufferOperation& operation,
                    RenderTargetManager& renderTargets, std::uint32_t snapshotTag);
    void recordReinterpret(FramebufferManager& manager, RenderWorker& worker, PaletteTextures* palettes,
                           const FramebufferOperation& operation, bool usesHDR);

    std::set<RenderTarget*> sourceTargets;
    std::vector<CopyEntry> copies;
    std::vector<ReinterpretEntry> reinterprets;
    std::vector<rhi::RenderTexture*> newTextures;
};

}  // namespace Opal
