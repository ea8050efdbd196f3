#pragma once

#include <array>
#include <cstdint>

#include "opal/render_target.hpp"

// The size rules of a framebuffer pair's native render targets: how the resolution scale is
// adjusted for the pair and what size its targets take. Pure functions; any thread.
namespace Opal {

// Scaled sizes and the even-width rule are the render targets' (`computeScaledSize`,
// `makeScaledWidthEven` in render_target.hpp).

// The misalignment remainder a main target keeps: round(scale y) - misalignment, or 0.
std::int32_t misalignmentRemainder(float scaleY, std::uint32_t misalignment);

// A framebuffer at least one and a half times as tall as the video interface shows (360 rows when
// it shows none) is drawn at half the scale when that scale is at least 2: scale x and y are
// halved (kept at least 1) and the downsample multiplier with them (kept at least 1).
void limitTallFramebuffer(std::uint32_t framebufferHeight, std::uint32_t viHeight, std::array<float, 4>& scale,
                          std::uint32_t& downsampleMultiplier);

}  // namespace Opal
