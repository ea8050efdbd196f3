#pragma once

// Builders of descriptor-set and pipeline-layout descriptions. Both own every array their
// finished description points at (ranges, immutable-sampler pointers, push-constant ranges), so
// a description stays valid for as long as its builder lives, moves included; copies are not
// allowed. The samplers themselves are borrowed and must outlive every layout made from them.
//
// Threads: values of one thread; no locking.

#include <cstdint>
#include <memory>
#include <vector>

#include "rhi/render_interface.hpp"

namespace Opal {

class DescriptorSetBuilder {
public:
    DescriptorSetBuilder() = default;
    DescriptorSetBuilder(DescriptorSetBuilder&&) = default;
    DescriptorSetBuilder& operator=(DescriptorSetBuilder&&) = default;
    DescriptorSetBuilder(const DescriptorSetBuilder&) = delete;
    DescriptorSetBuilder& operator=(const DescriptorSetBuilder&) = delete;

    void begin();
    // Appends a range; returns the index of its first descriptor.
    uint32_t addRange(rhi::DescriptorRangeType type, uint32_t binding, uint32_t count = 1);
    // A sampler range of one immutable sampler (the pointer is copied into the builder).
    uint32_t addImmutableSampler(uint32_t binding, rhi::RenderSampler* sampler);
    void end(bool lastRangeIsBoundless = false, uint32_t boundlessRangeSize = 0);

    const rhi::DescriptorSetDescription& description() const { return desc; }
    uint32_t descriptorCount() const { return total; }
    // A descriptor set of this layout, when the caller needs one.
    std::unique_ptr<rhi::RenderDescriptorSet> create(rhi::RenderDevice& device) const;

private:
    std::vector<rhi::DescriptorRange> ranges;
    std::vector<uint32_t> firstDescriptors;
    std::vector<uint32_t> samplerIndices;  // per range: index into samplers, or ~0u
    std::vector<rhi::RenderSampler*> samplers;
    uint32_t total = 0;
    rhi::DescriptorSetDescription desc;
};

class PipelineLayoutBuilder {
public:
    PipelineLayoutBuilder() = default;
    PipelineLayoutBuilder(PipelineLayoutBuilder&&) = default;
    PipelineLayoutBuilder& operator=(PipelineLayoutBuilder&&) = default;
    PipelineLayoutBuilder(const PipelineLayoutBuilder&) = delete;
    PipelineLayoutBuilder& operator=(const PipelineLayoutBuilder&) = delete;

    void begin(bool isLocal = false, bool allowInputLayout = false);
    uint32_t addPushConstant(uint32_t binding, uint32_t set, uint32_t size, rhi::ShaderStageFlags stageFlags,
                             uint32_t offset = 0);
    // Copies the set's ranges and immutable-sampler arrays; returns the set's index.
    uint32_t addDescriptorSet(const rhi::DescriptorSetDescription& set);
    void end();

    const rhi::PipelineLayoutDescription& description() const { return desc; }
    // True between begin and end.
    bool isOpen() const { return open; }
    std::unique_ptr<rhi::RenderPipelineLayout> create(rhi::RenderDevice& device) const;

private:
    std::vector<rhi::PushConstantRange> pushConstants;
    std::vector<rhi::DescriptorSetDescription> sets;
    std::vector<uint32_t> setStarts;
    std::vector<rhi::DescriptorRange> ranges;
    std::vector<uint32_t> samplerIndices;  // per range: index into samplers, or ~0u
    std::vector<rhi::RenderSampler*> samplers;
    rhi::PipelineLayoutDescription desc;
    bool open = false;
};

// The descriptor-set layouts of the shader library's pipelines (binding: kind; counts 1).
namespace DescriptorSets {
DescriptorSetBuilder sampledFilter(rhi::RenderSampler* sampler);   // 1 texture, 2 rw texture, 3 sampler
DescriptorSetBuilder compose(rhi::RenderSampler* sampler);         // 0 sampler, 1-7 texture
DescriptorSetBuilder histogramAverage();                           // 1 byte-address, 2 rw texture
DescriptorSetBuilder histogramClear();                             // 0 rw byte-address
DescriptorSetBuilder histogramSet();                               // 1 rw texture
DescriptorSetBuilder luminanceHistogram();                         // 1 texture, 2 rw byte-address
DescriptorSetBuilder rspWorld();                                   // 1-4 formatted, 5-7 structured, 8-10 rw structured
DescriptorSetBuilder postProcess(rhi::RenderSampler* sampler);     // 0 constant, 1-3 texture, 4 sampler
DescriptorSetBuilder textureCache();                               // 1 texture, 2 rw texture
DescriptorSetBuilder framebufferChangesDraw();                     // 1, 2, 3 texture
DescriptorSetBuilder framebufferChangeImages();                    // 0, 1, 2 rw texture
DescriptorSetBuilder framebufferChangeCounter();                   // 0 rw structured
DescriptorSetBuilder framebufferRamInput();                        // 1, 2 formatted, 3 rw structured
DescriptorSetBuilder framebufferRamOutput();                       // 1 rw formatted
DescriptorSetBuilder framebufferSourceTexture();                   // 0 texture
DescriptorSetBuilder renderTargetCopy();                           // 1 texture
DescriptorSetBuilder framebufferReinterpret();                     // 1, 2 texture, 3 rw texture
DescriptorSetBuilder rspModify();                                  // 1 formatted, 2 rw structured
DescriptorSetBuilder rspProcess();                                 // 1-12 formatted, 13-18 structured, 19-21 rw structured
DescriptorSetBuilder rspSmoothNormal();                            // 1-3 structured, 4 rw structured
DescriptorSetBuilder rspVertexTest();                              // 1, 2 structured, 3 rw structured
DescriptorSetBuilder framebufferParameters();                      // 0 constant, 1, 2 texture
DescriptorSetBuilder videoInterface(rhi::RenderSampler* sampler);  // 1 texture, 2 sampler
// The raster pipelines' main set: constant 1, structured 2-6, the nine linear samplers at 7-15
// and the nine nearest ones at 16-24; with ray tracing the lighting bindings from 25.
DescriptorSetBuilder rasterMain(rhi::RenderSampler* const linear[9], rhi::RenderSampler* const nearest[9],
                                bool raytracing);
DescriptorSetBuilder rasterTextureArray();  // 0 texture x 8192, unbounded
}  // namespace DescriptorSets

}  // namespace Opal
