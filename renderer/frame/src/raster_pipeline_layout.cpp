/*
 * Fixes the binding numbers and descriptor sets through which raster draws see their resources,
 * and builds the pipeline layout from them. Each set class fills a builder and creates a real set
 * only when given a device; rasterPipelineLayout needs the classes purely for their descriptions.
 * Whether textures are indexed decides the capacity of the texture sets, so the layout and the
 * sets bound to it must agree on that choice.
 */
#include "opal/raster_pipeline_layout.hpp"

#include <algorithm>

#include "opal/shader_library.hpp"

namespace Opal {

// Packs two coordinates per word, the first in the low half. Clamping comes before the cast, so a
// negative value becomes 0 instead of spilling into its neighbour: -4 and 8 pack to 0x00080000.
void RasterParams::setScissor(const std::array<std::int32_t, 4>& rect) {
    const auto half = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 0xFFFF)); };
    scissorTopLeft = half(rect[0]) | half(rect[1]) << 16;
    scissorBottomRight = half(rect[2]) | half(rect[3]) << 16;
}

namespace {

using Kind = rhi::DescriptorRangeType;

void addRun(DescriptorSetBuilder& builder, Kind kind, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t binding = first; binding <= last; binding++) builder.addRange(kind, binding);
}

}  // namespace

RasterDrawDescriptorSet::RasterDrawDescriptorSet(const ShaderLibrary& library, bool raytracing,
                                                 rhi::RenderDevice* device) {
    const SamplerSet* sets[2] = {&library.linearSamplers, &library.nearestSamplers};
    builder.begin();
    indices[kFrameParams] = builder.addRange(Kind::CONSTANT_BUFFER, 1);
    for (std::uint32_t i = kRDPParams; i < kBindingCount; i++) {
        indices[i] = builder.addRange(Kind::STRUCTURED_BUFFER, 1 + i);
    }
    // Samplers occupy bindings 7 to 24: nine linear, then nine nearest, with the second address
    // mode changing fastest.
    std::uint32_t binding = 7;
    for (const SamplerSet* s : sets) {
        rhi::RenderSampler* const order[9] = {s->wrapWrap.get(),   s->wrapMirror.get(),   s->wrapClamp.get(),
                                              s->mirrorWrap.get(), s->mirrorMirror.get(), s->mirrorClamp.get(),
                                              s->clampWrap.get(),  s->clampMirror.get(),  s->clampClamp.get()};
        for (rhi::RenderSampler* sampler : order) builder.addImmutableSampler(binding++, sampler);
    }
    builder.addRange(Kind::CONSTANT_BUFFER, 25);
    // Binding 26 stays vacant without ray tracing; the later numbers do not move.
    if (raytracing) builder.addRange(Kind::ACCELERATION_STRUCTURE, 26);
    addRun(builder, Kind::BYTE_ADDRESS_BUFFER, 27, 35);
    addRun(builder, Kind::STRUCTURED_BUFFER, 36, 40);
    addRun(builder, Kind::READ_WRITE_FORMATTED_BUFFER, 41, 44);
    addRun(builder, Kind::READ_WRITE_TEXTURE, 45, 66);
    builder.addRange(Kind::TEXTURE, 67);
    builder.end();
    if (device != nullptr) set = builder.create(*device);
}

RasterTextureDescriptorSet::RasterTextureDescriptorSet(std::uint32_t capacity, rhi::RenderDevice* device) {
    builder.begin();
    // The range is declared at full capacity; the capacity argument reaches only end().
    builder.addRange(Kind::TEXTURE, 0, kRasterTextureCapacity);
    builder.end(true, capacity);
    if (device != nullptr) set = builder.create(*device);
}

RasterFramebufferDescriptorSet::RasterFramebufferDescriptorSet(rhi::RenderDevice* device) {
    builder.begin();
    params = builder.addRange(Kind::CONSTANT_BUFFER, 0);
    color = builder.addRange(Kind::TEXTURE, 1);
    depth = builder.addRange(Kind::TEXTURE, 2);
    builder.end();
    if (device != nullptr) set = builder.create(*device);
}

bool rasterTexturesIndexed(const rhi::DeviceCapabilities& caps) {
    // The layout holds two texture sets, hence the factor of 2. A reported limit of 0 is taken as
    // no limit.
    const std::uint64_t needed = 2ull * kRasterTextureCapacity + kRasterOtherSampledTextures;
    return caps.descriptorIndexing && (caps.maxSampledTexturesPerStage == 0 || caps.maxSampledTexturesPerStage >= needed);
}

std::uint32_t rasterTextureLayoutCapacity(bool indexed) {
    return indexed ? kRasterTextureCapacity : kBoundedTextureSlots;
}

PipelineLayoutBuilder rasterPipelineLayout(const ShaderLibrary& library, bool raytracing, bool texturesIndexed) {
    const RasterDrawDescriptorSet draw(library, raytracing);
    const RasterTextureDescriptorSet textures(rasterTextureLayoutCapacity(texturesIndexed));
    const RasterFramebufferDescriptorSet framebuffer;
    PipelineLayoutBuilder layout;
    layout.begin(false, true);
    layout.addPushConstant(0, 0, sizeof(RasterParams), rhi::ShaderStage::VERTEX | rhi::ShaderStage::PIXEL);
    layout.addDescriptorSet(draw.description());
    // One description serves two sets, so both texture sets have the same shape.
    layout.addDescriptorSet(textures.description());
    layout.addDescriptorSet(textures.description());
    layout.addDescriptorSet(framebuffer.description());
    layout.end();
    return layout;
}

}  // namespace Opal
