#pragma once

// The mip levels and array layers a texture view reaches: what it asks for, clamped to what the
// texture has from the view's first level or layer (none past the end). Both back ends use them.

#include <algorithm>
#include <cstdint>

namespace rhi {

inline uint32_t view_mip_count(uint32_t textureMipLevels, uint32_t mipSlice, uint32_t requested) {
    return std::min(textureMipLevels > mipSlice ? textureMipLevels - mipSlice : 0u, requested);
}

inline uint32_t view_layer_count(uint32_t textureArraySize, uint32_t arrayIndex, uint32_t requested) {
    return std::min(textureArraySize > arrayIndex ? textureArraySize - arrayIndex : 0u, requested);
}

}  // namespace rhi
