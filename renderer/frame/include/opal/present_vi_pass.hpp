#pragma once

// The video-interface pass: draws the frame the VI registers show (a render target, or the
// framebuffer uploaded from RDRAM) into the bound swap-chain framebuffer, filtered, scaled
// uniformly to fit and centred, with black bars on the two sides or at top and bottom.
//
// Threads: the present thread only. The pass owns one descriptor set, rebuilt only when the
// filter's sampler changes; the caller waits for each submission before the next draw, so the
// set is rewritten only while the GPU does not read it.

#include <array>
#include <cstdint>
#include <memory>

#include "opal/shader_constants.hpp"
#include "opal/video_interface.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class ShaderLibrary;

// The output filter settings of the shared resources (read under their configuration mutex).
struct VideoInterfaceFilter {
    enum Filtering : std::uint32_t { Nearest = 0, Linear = 1, PixelScaling = 2 };
    std::uint32_t filtering = Linear;  // the user configuration's output filtering; unknown values filter linearly
    bool useVISize = false;            // place the VI's framebuffer size; else 320 x 240
};

// What one frame draws: the readable texture (SHADER_READ layout), its size, and the resolution
// scale and downsampling divisor of the target it belongs to.
struct VideoInterfaceSource {
    rhi::RenderTexture* texture = nullptr;
    std::uint32_t textureWidth = 0;
    std::uint32_t textureHeight = 0;
    std::array<float, 2> scale{1.0f, 1.0f};
    std::uint32_t divisor = 1;
    bool fromRam = false;  // the framebuffer's RDRAM bytes, not a render target (no generated frames)
};

// The pass's constants: the video image in texture pixels, the texture's size, the output gamma.
VideoInterfaceCB videoInterfaceConstants(const VideoInterfaceRegisters& registers, const VideoInterfaceSource& source);

// Where the frame lands in an output of that size; false when the registers describe no area
// (nothing may be drawn then). The scissor is clamped to the output.
bool videoOutputPlacement(std::uint32_t outputWidth, std::uint32_t outputHeight,
                          const VideoInterfaceRegisters& registers, const VideoInterfaceSource& source,
                          bool useVISize, rhi::Viewport& viewport, rhi::Rect& scissor);

class VideoInterfacePass {
public:
    // Records the pass on the list, whose framebuffer (outputWidth x outputHeight, the library's
    // VI target format) is bound. Returns false, recording nothing, without a source texture or
    // when the registers describe no area.
    bool draw(rhi::RenderDevice& device, rhi::RenderCommandList& list, const ShaderLibrary& library,
              std::uint32_t outputWidth, std::uint32_t outputHeight, const VideoInterfaceRegisters& registers,
              const VideoInterfaceSource& source, const VideoInterfaceFilter& filter);
    void release();

private:
    std::unique_ptr<rhi::RenderDescriptorSet> set;
    const rhi::RenderSampler* setSampler = nullptr;
};

}  // namespace Opal
