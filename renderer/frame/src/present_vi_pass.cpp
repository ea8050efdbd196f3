#include "opal/present_vi_pass.hpp"

#include <algorithm>
#include <cmath>

#include "opal/pipeline_builders.hpp"
#include "opal/shader_library.hpp"

namespace Opal {

VideoInterfaceCB videoInterfaceConstants(const VideoInterfaceRegisters& registers, const VideoInterfaceSource& source) {
    const FramebufferSize size = registers.framebufferSize();
    const float divisor = static_cast<float>(source.divisor == 0 ? 1 : source.divisor);
    VideoInterfaceCB constants{};
    constants.videoResolution[0] = static_cast<float>(size.width) * source.scale[0] / divisor;
    constants.videoResolution[1] = static_cast<float>(size.height) * source.scale[1] / divisor;
    constants.textureResolution[0] = static_cast<float>(source.textureWidth);
    constants.textureResolution[1] = static_cast<float>(source.textureHeight);
    constants.gamma = registers.gamma();
    return constants;
}

bool videoOutputPlacement(std::uint32_t outputWidth, std::uint32_t outputHeight,
                          const VideoInterfaceRegisters& registers, const VideoInterfaceSource& source,
                          bool useVISize, rhi::Viewport& viewport, rhi::Rect& scissor) {
    if (outputWidth == 0 || outputHeight == 0) return false;
    computeVideoOutputViewport(outputWidth, outputHeight, registers, source.scale, source.divisor, useVISize,
                               viewport, scissor);
    const bool finite = std::isfinite(viewport.x) && std::isfinite(viewport.y) && std::isfinite(viewport.width) &&
                        std::isfinite(viewport.height);
    if (!finite || !(viewport.width > 0.0f) || !(viewport.height > 0.0f)) return false;
    const auto clampTo = [](std::int32_t v, std::uint32_t limit) {
        return std::clamp<std::int32_t>(v, 0, static_cast<std::int32_t>(limit));
    };
    scissor = {clampTo(scissor.left, outputWidth), clampTo(scissor.top, outputHeight),
               clampTo(scissor.right, outputWidth), clampTo(scissor.bottom, outputHeight)};
    return scissor.right > scissor.left && scissor.bottom > scissor.top;
}

bool VideoInterfacePass::draw(rhi::RenderDevice& device, rhi::RenderCommandList& list, const ShaderLibrary& library,
                              std::uint32_t outputWidth, std::uint32_t outputHeight,
                              const VideoInterfaceRegisters& registers, const VideoInterfaceSource& source,
                              const VideoInterfaceFilter& filter) {
    if (source.texture == nullptr || source.textureWidth == 0 || source.textureHeight == 0) return false;
    const VideoInterfaceCB constants = videoInterfaceConstants(registers, source);
    if (!(constants.videoResolution[0] > 0.0f) || !(constants.videoResolution[1] > 0.0f)) return false;
    rhi::Viewport viewport;
    rhi::Rect scissor;
    if (!videoOutputPlacement(outputWidth, outputHeight, registers, source, filter.useVISize, viewport, scissor)) {
        return false;
    }

    rhi::RenderSampler* sampler = library.linearSamplers.borderBorder.get();
    const rhi::RenderPipeline* pipeline = library.videoInterfaceLinearPipeline.get();
    const rhi::RenderPipelineLayout* layout = library.videoInterfaceLinearLayout.get();
    if (filter.filtering == VideoInterfaceFilter::Nearest) {
        sampler = library.nearestSamplers.borderBorder.get();
        pipeline = library.videoInterfaceNearestPipeline.get();
        layout = library.videoInterfaceNearestLayout.get();
    } else if (filter.filtering == VideoInterfaceFilter::PixelScaling) {
        pipeline = library.videoInterfacePixelScalingPipeline.get();
        layout = library.videoInterfacePixelScalingLayout.get();
    }
    if (pipeline == nullptr || layout == nullptr) return false;
    if (set == nullptr || setSampler != sampler) {
        set = DescriptorSets::videoInterface(sampler).create(device);
        setSampler = sampler;
    }
    set->set_texture(0, source.texture, rhi::TextureLayout::SHADER_READ);

    list.set_viewports(&viewport);
    list.set_scissors(&scissor);
    list.set_pipeline(pipeline);
    list.set_graphics_pipeline_layout(layout);
    list.set_graphics_descriptor_set(set.get(), 0);
    list.set_graphics_push_constants(0, &constants);
    list.draw_instanced(3, 1, 0, 0);
    return true;
}

void VideoInterfacePass::release() {
    set.reset();
    setSampler = nullptr;
}

}  // namespace Opal
