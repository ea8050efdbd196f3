// The video-interface pass's arithmetic: no GPU object is touched here, so the fuzz build
// compiles this source on its own.
#include <algorithm>
#include <cmath>

#include "opal/present_vi_pass.hpp"

namespace Opal {

// A width of 320 at scale 2 gives a video width of 640, or 320 with a divisor of 2. A divisor of 0
// counts as 1, which avoids dividing by zero.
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

// Returns false when nothing would be visible. The viewport and scissor may have been written by
// then, so they are only meaningful after true.
bool videoOutputPlacement(std::uint32_t outputWidth, std::uint32_t outputHeight,
                          const VideoInterfaceRegisters& registers, const VideoInterfaceSource& source,
                          bool useVISize, rhi::Viewport& viewport, rhi::Rect& scissor) {
    if (outputWidth == 0 || outputHeight == 0) return false;
    computeVideoOutputViewport(outputWidth, outputHeight, registers, source.scale, source.divisor, useVISize,
                               viewport, scissor);
    const bool finite = std::isfinite(viewport.x) && std::isfinite(viewport.y) && std::isfinite(viewport.width) &&
                        std::isfinite(viewport.height);
    // Infinite or NaN values are turned away here, as are empty viewports.
    if (!finite || !(viewport.width > 0.0f) || !(viewport.height > 0.0f)) return false;
    const auto clampTo = [](std::int32_t v, std::uint32_t limit) {
        return std::clamp<std::int32_t>(v, 0, static_cast<std::int32_t>(limit));
    };
    // The scissor is cut to the output: with a width of 640, a left edge of -8 becomes 0 and a
    // right edge of 700 becomes 640. A rectangle wholly outside collapses and fails the test
    // below.
    scissor = {clampTo(scissor.left, outputWidth), clampTo(scissor.top, outputHeight),
               clampTo(scissor.right, outputWidth), clampTo(scissor.bottom, outputHeight)};
    return scissor.right > scissor.left && scissor.bottom > scissor.top;
}

}  // namespace Opal
