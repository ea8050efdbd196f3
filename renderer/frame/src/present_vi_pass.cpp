/*
 * Draws the video-interface picture into the framebuffer already bound on the command list. It
 * derives the shader constants and the placement first and records nothing if either leaves no
 * visible area, then picks a sampler, pipeline and layout by filter. The descriptor set is kept
 * between calls and rebuilt when the sampler changes.
 */
#include "opal/present_vi_pass.hpp"

#include "opal/pipeline_builders.hpp"
#include "opal/shader_library.hpp"

namespace Opal {

bool VideoInterfacePass::draw(rhi::RenderDevice& device, rhi::RenderCommandList& list, const ShaderLibrary& library,
                              std::uint32_t outputWidth, std::uint32_t outputHeight,
                              const VideoInterfaceRegisters& registers, const VideoInterfaceSource& source,
                              const VideoInterfaceFilter& filter) {
    if (source.texture == nullptr || source.textureWidth == 0 || source.textureHeight == 0) return false;
    const VideoInterfaceCB constants = videoInterfaceConstants(registers, source);
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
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
        // Pixel scaling changes the pipeline and layout but keeps the linear sampler chosen above.
        layout = library.videoInterfaceNearestLayout.get();
    } else if (filter.filtering == VideoInterfaceFilter::PixelScaling) {
        pipeline = library.videoInterfacePixelScalingPipeline.get();
        layout = library.videoInterfacePixelScalingLayout.get();
    }
    if (pipeline == nullptr || layout == nullptr) return false;
    // The sampler is fixed when the set is created, so a filter change needs a new set, while the
    // texture is written on each draw. Rewriting it in place requires that the GPU has finished
    // the previous draw.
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
