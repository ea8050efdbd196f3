#include "opal/framebuffer_pair_targets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Opal {

std::int32_t misalignmentRemainder(float scaleY, std::uint32_t misalignment) {
    if (misalignment == 0) return 0;
    return static_cast<std::int32_t>(std::lround(scaleY)) - static_cast<std::int32_t>(misalignment);
}

void limitTallFramebuffer(std::uint32_t framebufferHeight, std::uint32_t viHeight, std::array<float, 4>& scale,
                          std::uint32_t& downsampleMultiplier) {
    const std::uint32_t limit = viHeight != 0 ? viHeight * 3 / 2 : 360;
    if (framebufferHeight < limit || scale[1] < 2.0f) return;
    scale[0] = std::max(1.0f, scale[0] * 0.5f);
    scale[1] = std::max(1.0f, scale[1] * 0.5f);
    downsampleMultiplier = std::max<std::uint32_t>(1, downsampleMultiplier / 2);
}

}  // namespace Opal
