#pragma once

#include <array>
#include <cstdint>

#include "opal/render_params.hpp"

// Conversions between the console's packed colour and depth values and floats, without side
// effects; any thread may call them.
namespace Opal {

using Color4 = std::array<float, 4>;  // r, g, b, a

float decodeDepth18(std::uint16_t z);
Color4 unpackRGBA5551(std::uint16_t v);
Color4 unpackRGBA32(std::uint32_t v);
std::uint32_t packRGBA8(const Color4& c);
std::uint64_t shaderKeyHash(const RenderParams& params);

}  // namespace Opal
