/*
 * Answers questions about pixel formats from their numeric values: size, block compression, depth
 * use and printable name. The size ranges and the name table both rely on the order of the
 * PixelFormat enumerators, so inserting or moving one means changing both.
 */
#include "rhi/render_format.hpp"

namespace rhi {

// Gives bytes per pixel for plain formats and bytes per 4x4 block for block-compressed ones, so a
// row's size is the number of blocks across times this value. Value 33, D32_FLOAT_S8_UINT in the
// name table, counts as 8 bytes although its neighbours take 4.
uint32_t render_format_size(PixelFormat format) {
    const uint32_t v = static_cast<uint32_t>(format);
    if (v >= 1 && v <= 4) return 16;
    if (v >= 5 && v <= 8) return 12;
    if ((v >= 9 && v <= 18) || v == 33) return 8;
    if ((v >= 54 && v <= 56) || (v >= 63 && v <= 65)) return 8;  // BC1, BC4
    if ((v >= 57 && v <= 62) || (v >= 66 && v <= 74)) return 16;  // BC2, BC3, BC5, BC6H, BC7
    if ((v >= 19 && v <= 32) || (v >= 34 && v <= 36)) return 4;
    if (v >= 37 && v <= 48) return 2;
    // Reached by the single-channel 8-bit formats (49 to 53), and also by UNDEFINED and values
    // past the table, so a result of 1 does not prove that the format is valid.
    return 1;
}

bool render_format_is_block_compressed(PixelFormat format) {
    const uint32_t v = static_cast<uint32_t>(format);
    return v >= static_cast<uint32_t>(PixelFormat::BC1_TYPELESS) && v <= static_cast<uint32_t>(PixelFormat::BC7_UNORM_SRGB);
}

bool render_format_is_depth(PixelFormat format) {
    return format == PixelFormat::D32_FLOAT || format == PixelFormat::D32_FLOAT_S8_UINT ||
           format == PixelFormat::D16_UNORM;
}

uint32_t render_format_block_width(PixelFormat format) { return render_format_is_block_compressed(format) ? 4 : 1; }

const char* render_format_name(PixelFormat format) {
    // Indexed by the enumerator's value: entry 0 is UNDEFINED and entry 54 is BC1_TYPELESS.
    static const char* const names[pixel_format_count] = {
        "UNDEFINED", "R32G32B32A32_TYPELESS", "R32G32B32A32_FLOAT", "R32G32B32A32_UINT", "R32G32B32A32_SINT",
        "R32G32B32_TYPELESS", "R32G32B32_FLOAT", "R32G32B32_UINT", "R32G32B32_SINT", "R16G16B16A16_TYPELESS",
        "R16G16B16A16_FLOAT", "R16G16B16A16_UNORM", "R16G16B16A16_UINT", "R16G16B16A16_SNORM",
        "R16G16B16A16_SINT", "R32G32_TYPELESS", "R32G32_FLOAT", "R32G32_UINT", "R32G32_SINT",
        "R8G8B8A8_TYPELESS", "R8G8B8A8_UNORM", "R8G8B8A8_UINT", "R8G8B8A8_SNORM", "R8G8B8A8_SINT",
        "B8G8R8A8_UNORM", "R16G16_TYPELESS", "R16G16_FLOAT", "R16G16_UNORM", "R16G16_UINT", "R16G16_SNORM",
        "R16G16_SINT", "R32_TYPELESS", "D32_FLOAT", "D32_FLOAT_S8_UINT", "R32_FLOAT", "R32_UINT", "R32_SINT",
        "R8G8_TYPELESS", "R8G8_UNORM", "R8G8_UINT", "R8G8_SNORM", "R8G8_SINT", "R16_TYPELESS", "R16_FLOAT",
        "D16_UNORM", "R16_UNORM", "R16_UINT", "R16_SNORM", "R16_SINT", "R8_TYPELESS", "R8_UNORM", "R8_UINT",
        "R8_SNORM", "R8_SINT", "BC1_TYPELESS", "BC1_UNORM", "BC1_UNORM_SRGB", "BC2_TYPELESS", "BC2_UNORM",
        "BC2_UNORM_SRGB", "BC3_TYPELESS", "BC3_UNORM", "BC3_UNORM_SRGB", "BC4_TYPELESS", "BC4_UNORM",
        "BC4_SNORM", "BC5_TYPELESS", "BC5_UNORM", "BC5_SNORM", "BC6H_TYPELESS", "BC6H_UF16", "BC6H_SF16",
        "BC7_TYPELESS", "BC7_UNORM", "BC7_UNORM_SRGB",
    };
    const uint32_t v = static_cast<uint32_t>(format);
    // The bound check keeps a value cast from outside the enumeration from reading past the table.
    return v < pixel_format_count ? names[v] : "UNKNOWN";
}

}  // namespace rhi
