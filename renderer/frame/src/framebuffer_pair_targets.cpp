#include "opal/framebuffer_pair_targets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Opal {

namespace {

// Nearest integer, halves away from zero, clamped to a target dimension.
std::uint32_t scaledDimension(std::uint32_t size, float scale) {
    const double product = static_cast<double>(static_cast<float>(size) * scale);
    const double rounded = std::round(std::clamp(product, 1.0, static_cast<double>(kMaxTargetDimension)));
    return static_cast<std::uint32_t>(rounded);
}

}  // namespace

float evenWidthScale(std::uint32_t width, float scaleX) {
    if (width == 0) return scaleX;
    const std::uint32_t c = scaledDimension(width, scaleX);
    const std::uint32_t e = c + (c & 1u);
    return static_cast<float>(e) / static_cast<float>(width);
}

ScaledSize computeScaledSize(std::uint32_t width, std::uint32_t height, const std::array<float, 4>& scale) {
    ScaledSize size;
    size.width = scaledDimension(width, scale[0]);
    size.height = scaledDimension(height, scale[1]);
    const std::uint32_t uniformWidth = scaledDimension(width, scale[1]);
    const std::int64_t step = std::max<std::int64_t>(1, std::llround(scale[1]));
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(size.width) - uniformWidth) / 2;
    size.misalignment = static_cast<std::uint32_t>((step - d % step) % step);
    return size;
}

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
