#pragma once

// Format facts shared by every back end.

#include <cstdint>

#include "rhi/render_types.hpp"

namespace rhi {

// Bytes of one texel, or of one 4x4 block for the block-compressed formats. Never fails:
// values outside the table (0, the 8-bit formats and anything above 74) give 1.
uint32_t render_format_size(PixelFormat format);

// Values 54 (BC1_TYPELESS) to 74 (BC7_UNORM_SRGB) are counted in 4x4 blocks by copies.
bool render_format_is_block_compressed(PixelFormat format);

// D32_FLOAT, D32_FLOAT_S8_UINT and D16_UNORM.
bool render_format_is_depth(PixelFormat format);

// Block width of a format: 4 for the block-compressed formats, 1 otherwise.
uint32_t render_format_block_width(PixelFormat format);

// The name of a format as the interface names it ("R8G8B8A8_UNORM"); "UNKNOWN" above 74.
const char* render_format_name(PixelFormat format);

// Aligns value up to a multiple of alignment (alignment 0 leaves value as it is).
constexpr uint64_t align_up(uint64_t value, uint64_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

}  // namespace rhi
