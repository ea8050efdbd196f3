#pragma once

#include <array>
#include <cstdint>

// The size rules of a framebuffer pair's native render targets: how the resolution scale is
// adjusted for the pair and what size its targets take. Pure functions; any thread.
namespace Opal {

inline constexpr std::uint32_t kMaxTargetDimension = 16384;

// The scale x that makes width x scale an even number of native pixels: c = round(width x scale)
// (halves away from zero) clamped to 1..16384, e = c + (c & 1), scale = e / width.
float evenWidthScale(std::uint32_t width, float scaleX);

struct ScaledSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The horizontal offset that keeps the centre region on the native pixel grid.
    std::uint32_t misalignment = 0;
};
ScaledSize computeScaledSize(std::uint32_t width, std::uint32_t height, const std::array<float, 4>& scale);

// The misalignment remainder a main target keeps: round(scale y) - misalignment, or 0.
std::int32_t misalignmentRemainder(float scaleY, std::uint32_t misalignment);

// A framebuffer at least one and a half times as tall as the video interface shows (360 rows when
// it shows none) is drawn at half the scale when that scale is at least 2: scale x and y are
// halved (kept at least 1) and the downsample multiplier with them (kept at least 1).
void limitTallFramebuffer(std::uint32_t framebufferHeight, std::uint32_t viHeight, std::array<float, 4>& scale,
                          std::uint32_t& downsampleMultiplier);

}  // namespace Opal
