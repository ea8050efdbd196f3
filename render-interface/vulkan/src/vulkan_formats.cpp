// Conversion tables of the Vulkan back end.
#include "vulkan_logic.hpp"

namespace rhi {

// Translates the renderer's own enums into the Vulkan constants that mean the same. The functions
// are stateless and independent of one another, so they can be called in any order and from any
// thread. Two of them shift a numeric value by one; the others switch over named cases, so they do
// not depend on how the source enums are numbered. Input without a match raises no error but
// yields a fallback the caller has to check: usually the *_MAX_ENUM constant, which is not a valid
// argument for Vulkan, but UNDEFINED for formats and layouts, IDENTITY for swizzles and zero for
// ray tracing stages.
VkFormat to_vk_format(PixelFormat format) {
    switch (format) {
        // Vulkan has no typeless formats, so each TYPELESS case falls through to one concrete
        // format of the same bit layout. The 32-bit and 16-bit channel families become SFLOAT, the
        // 8-bit ones UNORM, and the block-compressed ones UNORM, except BC6H, which becomes
        // UFLOAT. A caller needing another interpretation, such as UINT, has to pass that format
        // explicitly.
        case PixelFormat::R32G32B32A32_TYPELESS:
        case PixelFormat::R32G32B32A32_FLOAT: return VK_FORMAT_R32G32B32A32_SFLOAT;
        case PixelFormat::R32G32B32A32_UINT: return VK_FORMAT_R32G32B32A32_UINT;
        case PixelFormat::R32G32B32A32_SINT: return VK_FORMAT_R32G32B32A32_SINT;
        case PixelFormat::R32G32B32_TYPELESS:
        case PixelFormat::R32G32B32_FLOAT: return VK_FORMAT_R32G32B32_SFLOAT;
        case PixelFormat::R32G32B32_UINT: return VK_FORMAT_R32G32B32_UINT;
        case PixelFormat::R32G32B32_SINT: return VK_FORMAT_R32G32B32_SINT;
        case PixelFormat::R16G16B16A16_TYPELESS:
        case PixelFormat::R16G16B16A16_FLOAT: return VK_FORMAT_R16G16B16A16_SFLOAT;
        case PixelFormat::R16G16B16A16_UNORM: return VK_FORMAT_R16G16B16A16_UNORM;
        case PixelFormat::R16G16B16A16_UINT: return VK_FORMAT_R16G16B16A16_UINT;
        case PixelFormat::R16G16B16A16_SNORM: return VK_FORMAT_R16G16B16A16_SNORM;
        case PixelFormat::R16G16B16A16_SINT: return VK_FORMAT_R16G16B16A16_SINT;
        case PixelFormat::R32G32_TYPELESS:
        case PixelFormat::R32G32_FLOAT: return VK_FORMAT_R32G32_SFLOAT;
        case PixelFormat::R32G32_UINT: return VK_FORMAT_R32G32_UINT;
        case PixelFormat::R32G32_SINT: return VK_FORMAT_R32G32_SINT;
        case PixelFormat::R8G8B8A8_TYPELESS:
        case PixelFormat::R8G8B8A8_UNORM: return VK_FORMAT_R8G8B8A8_UNORM;
        case PixelFormat::R8G8B8A8_UINT: return VK_FORMAT_R8G8B8A8_UINT;
        case PixelFormat::R8G8B8A8_SNORM: return VK_FORMAT_R8G8B8A8_SNORM;
        case PixelFormat::R8G8B8A8_SINT: return VK_FORMAT_R8G8B8A8_SINT;
        case PixelFormat::B8G8R8A8_UNORM: return VK_FORMAT_B8G8R8A8_UNORM;
        case PixelFormat::R16G16_TYPELESS:
        case PixelFormat::R16G16_FLOAT: return VK_FORMAT_R16G16_SFLOAT;
        case PixelFormat::R16G16_UNORM: return VK_FORMAT_R16G16_UNORM;
        case PixelFormat::R16G16_UINT: return VK_FORMAT_R16G16_UINT;
        case PixelFormat::R16G16_SNORM: return VK_FORMAT_R16G16_SNORM;
        case PixelFormat::R16G16_SINT: return VK_FORMAT_R16G16_SINT;
        case PixelFormat::R32_TYPELESS:
        case PixelFormat::R32_FLOAT: return VK_FORMAT_R32_SFLOAT;
        // Depth formats come only from the D32 and D16 names. R32_TYPELESS and R16_TYPELESS give
        // colour formats, and Vulkan does not treat colour and depth formats as interchangeable
        // for image views.
        case PixelFormat::D32_FLOAT: return VK_FORMAT_D32_SFLOAT;
        case PixelFormat::D32_FLOAT_S8_UINT: return VK_FORMAT_D32_SFLOAT_S8_UINT;
        case PixelFormat::R32_UINT: return VK_FORMAT_R32_UINT;
        case PixelFormat::R32_SINT: return VK_FORMAT_R32_SINT;
        case PixelFormat::R8G8_TYPELESS:
        case PixelFormat::R8G8_UNORM: return VK_FORMAT_R8G8_UNORM;
        case PixelFormat::R8G8_UINT: return VK_FORMAT_R8G8_UINT;
        case PixelFormat::R8G8_SNORM: return VK_FORMAT_R8G8_SNORM;
        case PixelFormat::R8G8_SINT: return VK_FORMAT_R8G8_SINT;
        case PixelFormat::R16_TYPELESS:
        case PixelFormat::R16_FLOAT: return VK_FORMAT_R16_SFLOAT;
        case PixelFormat::D16_UNORM: return VK_FORMAT_D16_UNORM;
        case PixelFormat::R16_UNORM: return VK_FORMAT_R16_UNORM;
        case PixelFormat::R16_UINT: return VK_FORMAT_R16_UINT;
        case PixelFormat::R16_SNORM: return VK_FORMAT_R16_SNORM;
        case PixelFormat::R16_SINT: return VK_FORMAT_R16_SINT;
        case PixelFormat::R8_TYPELESS:
        case PixelFormat::R8_UNORM: return VK_FORMAT_R8_UNORM;
        case PixelFormat::R8_UINT: return VK_FORMAT_R8_UINT;
        case PixelFormat::R8_SNORM: return VK_FORMAT_R8_SNORM;
        case PixelFormat::R8_SINT: return VK_FORMAT_R8_SINT;
        // The RGBA variants of BC1 keep its one-bit alpha, so texels encoded as transparent stay
        // transparent; the RGB variants would sample them as opaque.
        case PixelFormat::BC1_TYPELESS:
        case PixelFormat::BC1_UNORM: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
        case PixelFormat::BC1_UNORM_SRGB: return VK_FORMAT_BC1_RGBA_SRGB_BLOCK;
        case PixelFormat::BC2_TYPELESS:
        case PixelFormat::BC2_UNORM: return VK_FORMAT_BC2_UNORM_BLOCK;
        case PixelFormat::BC2_UNORM_SRGB: return VK_FORMAT_BC2_SRGB_BLOCK;
        case PixelFormat::BC3_TYPELESS:
        case PixelFormat::BC3_UNORM: return VK_FORMAT_BC3_UNORM_BLOCK;
        case PixelFormat::BC3_UNORM_SRGB: return VK_FORMAT_BC3_SRGB_BLOCK;
        case PixelFormat::BC4_TYPELESS:
        case PixelFormat::BC4_UNORM: return VK_FORMAT_BC4_UNORM_BLOCK;
        case PixelFormat::BC4_SNORM: return VK_FORMAT_BC4_SNORM_BLOCK;
        case PixelFormat::BC5_TYPELESS:
        case PixelFormat::BC5_UNORM: return VK_FORMAT_BC5_UNORM_BLOCK;
        case PixelFormat::BC5_SNORM: return VK_FORMAT_BC5_SNORM_BLOCK;
        case PixelFormat::BC6H_TYPELESS:
        case PixelFormat::BC6H_UF16: return VK_FORMAT_BC6H_UFLOAT_BLOCK;
        case PixelFormat::BC6H_SF16: return VK_FORMAT_BC6H_SFLOAT_BLOCK;
        case PixelFormat::BC7_TYPELESS:
        case PixelFormat::BC7_UNORM: return VK_FORMAT_BC7_UNORM_BLOCK;
        case PixelFormat::BC7_UNORM_SRGB: return VK_FORMAT_BC7_SRGB_BLOCK;
        // UNDEFINED has the value 0, so a caller can detect an unmapped format by comparing with
        // it before creating an image or view.
        default: return VK_FORMAT_UNDEFINED;
    }
}

// Several layouts share one result: copy and resolve sources both become TRANSFER_SRC_OPTIMAL, and
// both destinations TRANSFER_DST_OPTIMAL. The mapping therefore cannot be reversed, and a change
// from COPY_DEST to RESOLVE_DEST is no layout change for Vulkan, though the writes may still need
// synchronising.
VkImageLayout to_vk_image_layout(TextureLayout layout) {
    switch (layout) {
        case TextureLayout::GENERAL: return VK_IMAGE_LAYOUT_GENERAL;
        case TextureLayout::SHADER_READ: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        case TextureLayout::COLOR_WRITE: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        case TextureLayout::DEPTH_WRITE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        case TextureLayout::DEPTH_READ: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
        case TextureLayout::COPY_SOURCE:
        case TextureLayout::RESOLVE_SOURCE: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        case TextureLayout::COPY_DEST:
        case TextureLayout::RESOLVE_DEST: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        case TextureLayout::PRESENT: return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
        // UNDEFINED is legal as the old layout of a barrier, where it allows the image contents to
        // be discarded, but not as the new layout.
        default: return VK_IMAGE_LAYOUT_UNDEFINED;
    }
}

// Formatted buffers map to texel buffer descriptors, which are written through a buffer view,
// whereas constant, structured and byte address buffers are bound as plain buffer ranges. Textures
// and samplers stay separate descriptors; no combined image sampler is ever produced.
VkDescriptorType to_vk_descriptor_type(DescriptorRangeType type) {
    switch (type) {
        case DescriptorRangeType::CONSTANT_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        case DescriptorRangeType::FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
        case DescriptorRangeType::READ_WRITE_FORMATTED_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
        case DescriptorRangeType::TEXTURE: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        case DescriptorRangeType::READ_WRITE_TEXTURE: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        case DescriptorRangeType::SAMPLER: return VK_DESCRIPTOR_TYPE_SAMPLER;
        // These four kinds collapse into STORAGE_BUFFER, because Vulkan has no separate descriptor
        // type for read-only storage. The read-only or read-write distinction is lost here and
        // cannot be recovered from the result.
        case DescriptorRangeType::STRUCTURED_BUFFER:
        case DescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
        case DescriptorRangeType::BYTE_ADDRESS_BUFFER:
        case DescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        case DescriptorRangeType::ACCELERATION_STRUCTURE: return VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
        default: return VK_DESCRIPTOR_TYPE_MAX_ENUM;
    }
}

VkBlendFactor to_vk_blend_factor(Blend blend) {
    switch (blend) {
        case Blend::ZERO: return VK_BLEND_FACTOR_ZERO;
        case Blend::ONE: return VK_BLEND_FACTOR_ONE;
        case Blend::SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
        case Blend::INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
        case Blend::SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
        case Blend::INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        case Blend::DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
        case Blend::INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
        case Blend::DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
        case Blend::INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
        case Blend::SRC_ALPHA_SAT: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
        // The constant colour factors read the blend constants set on the pipeline or command
        // buffer, not a shader output.
        case Blend::BLEND_FACTOR: return VK_BLEND_FACTOR_CONSTANT_COLOR;
        case Blend::INV_BLEND_FACTOR: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
        // The SRC1 factors read the fragment shader's second colour output and require the
        // dualSrcBlend device feature.
        case Blend::SRC1_COLOR: return VK_BLEND_FACTOR_SRC1_COLOR;
        case Blend::INV_SRC1_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
        case Blend::SRC1_ALPHA: return VK_BLEND_FACTOR_SRC1_ALPHA;
        case Blend::INV_SRC1_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
        default: return VK_BLEND_FACTOR_MAX_ENUM;
    }
}

// SUBTRACT is source minus destination and REV_SUBTRACT the opposite: with both factors ONE,
// source 0.75 and destination 0.25 give 0.5 and -0.5. MIN and MAX ignore the blend factors.
VkBlendOp to_vk_blend_op(BlendOperation operation) {
    switch (operation) {
        case BlendOperation::ADD: return VK_BLEND_OP_ADD;
        case BlendOperation::SUBTRACT: return VK_BLEND_OP_SUBTRACT;
        case BlendOperation::REV_SUBTRACT: return VK_BLEND_OP_REVERSE_SUBTRACT;
        case BlendOperation::MIN: return VK_BLEND_OP_MIN;
        case BlendOperation::MAX: return VK_BLEND_OP_MAX;
        default: return VK_BLEND_OP_MAX_ENUM;
    }
}

VkCompareOp to_vk_compare_op(ComparisonFunction function) {
    const uint32_t v = static_cast<uint32_t>(function);
    // Vulkan counts from 0 where the source enum counts from 1: 1 becomes 0 (NEVER) and 8 becomes
    // 7 (ALWAYS). The range test rejects 0 before the subtraction, which would otherwise wrap
    // around in unsigned arithmetic. Reordering the source enum would silently select wrong
    // comparisons.
    if (v >= 1 && v <= 8) return static_cast<VkCompareOp>(v - 1);  // NEVER ... ALWAYS in the same order
    return VK_COMPARE_OP_MAX_ENUM;
}

VkStencilOp to_vk_stencil_op(StencilOp operation) {
    const uint32_t v = static_cast<uint32_t>(operation);
    // Same shift by one as in to_vk_compare_op, with the same dependence on enum order: 1 becomes
    // 0 (KEEP), 8 becomes 7 (DECREMENT_AND_WRAP), while 0 and 9 reach the fallback.
    if (v >= 1 && v <= 8) return static_cast<VkStencilOp>(v - 1);  // KEEP ... DECREMENT_AND_WRAP
    return VK_STENCIL_OP_MAX_ENUM;
}

VkLogicOp to_vk_logic_op(LogicOperation operation) {
    switch (operation) {
        case LogicOperation::CLEAR: return VK_LOGIC_OP_CLEAR;
        case LogicOperation::SET: return VK_LOGIC_OP_SET;
        case LogicOperation::COPY: return VK_LOGIC_OP_COPY;
        case LogicOperation::COPY_INVERTED: return VK_LOGIC_OP_COPY_INVERTED;
        case LogicOperation::NOOP: return VK_LOGIC_OP_NO_OP;
        case LogicOperation::INVERT: return VK_LOGIC_OP_INVERT;
        case LogicOperation::AND: return VK_LOGIC_OP_AND;
        case LogicOperation::NAND: return VK_LOGIC_OP_NAND;
        case LogicOperation::OR: return VK_LOGIC_OP_OR;
        case LogicOperation::NOR: return VK_LOGIC_OP_NOR;
        case LogicOperation::XOR: return VK_LOGIC_OP_XOR;
        case LogicOperation::EQUIV: return VK_LOGIC_OP_EQUIVALENT;
        // REVERSE inverts the destination and INVERTED the source. For source 1100 and destination
        // 1010, AND_REVERSE gives 0100, AND_INVERTED 0010, OR_REVERSE 1101 and OR_INVERTED 1011.
        case LogicOperation::AND_REVERSE: return VK_LOGIC_OP_AND_REVERSE;
        case LogicOperation::AND_INVERTED: return VK_LOGIC_OP_AND_INVERTED;
        case LogicOperation::OR_REVERSE: return VK_LOGIC_OP_OR_REVERSE;
        case LogicOperation::OR_INVERTED: return VK_LOGIC_OP_OR_INVERTED;
        default: return VK_LOGIC_OP_MAX_ENUM;
    }
}

VkPrimitiveTopology to_vk_primitive_topology(PrimitiveTopology topology) {
    switch (topology) {
        case PrimitiveTopology::POINT_LIST: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
        case PrimitiveTopology::LINE_LIST: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
        case PrimitiveTopology::LINE_STRIP: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
        case PrimitiveTopology::TRIANGLE_LIST: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        case PrimitiveTopology::TRIANGLE_STRIP: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
        case PrimitiveTopology::TRIANGLE_FAN: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN;
        default: return VK_PRIMITIVE_TOPOLOGY_MAX_ENUM;
    }
}

// NONE is a real result with value 0, so zero must not be read as failure. The fallback has both
// the front and back bits set, so compare it as a whole value rather than testing single bits.
VkCullModeFlags to_vk_cull_mode(CullMode mode) {
    switch (mode) {
        case CullMode::NONE: return VK_CULL_MODE_NONE;
        case CullMode::FRONT: return VK_CULL_MODE_FRONT_BIT;
        case CullMode::BACK: return VK_CULL_MODE_BACK_BIT;
        default: return VK_CULL_MODE_FLAG_BITS_MAX_ENUM;
    }
}

VkVertexInputRate to_vk_input_rate(InputClassification classification) {
    switch (classification) {
        case InputClassification::PER_VERTEX_DATA: return VK_VERTEX_INPUT_RATE_VERTEX;
        case InputClassification::PER_INSTANCE_DATA: return VK_VERTEX_INPUT_RATE_INSTANCE;
        default: return VK_VERTEX_INPUT_RATE_MAX_ENUM;
    }
}

VkFilter to_vk_filter(Filter filter) {
    switch (filter) {
        case Filter::NEAREST: return VK_FILTER_NEAREST;
        case Filter::LINEAR: return VK_FILTER_LINEAR;
        default: return VK_FILTER_MAX_ENUM;
    }
}

VkSamplerMipmapMode to_vk_mipmap_mode(MipmapMode mode) {
    switch (mode) {
        case MipmapMode::NEAREST: return VK_SAMPLER_MIPMAP_MODE_NEAREST;
        case MipmapMode::LINEAR: return VK_SAMPLER_MIPMAP_MODE_LINEAR;
        default: return VK_SAMPLER_MIPMAP_MODE_MAX_ENUM;
    }
}

// For coordinate 1.25, WRAP samples at 0.25, MIRROR at 0.75 and CLAMP at the edge texel, while
// BORDER returns the sampler's border colour, see to_vk_border_color.
VkSamplerAddressMode to_vk_address_mode(AddressMode mode) {
    switch (mode) {
        case AddressMode::WRAP: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        case AddressMode::MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
        case AddressMode::CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case AddressMode::BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
        // This mode needs the samplerMirrorClampToEdge feature or the matching extension.
        case AddressMode::MIRROR_ONCE: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
        default: return VK_SAMPLER_ADDRESS_MODE_MAX_ENUM;
    }
}

// All three results are the FLOAT variants, which apply to sampling non-integer formats. As RGBA
// they are (0,0,0,0), (0,0,0,1) and (1,1,1,1).
VkBorderColor to_vk_border_color(BorderColor color) {
    switch (color) {
        case BorderColor::TRANSPARENT: return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
        case BorderColor::OPAQUE_ZERO: return VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
        case BorderColor::OPAQUE_ONE: return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
        default: return VK_BORDER_COLOR_MAX_ENUM;
    }
}

VkComponentSwizzle to_vk_component_swizzle(ComponentSwizzle swizzle) {
    switch (swizzle) {
        case ComponentSwizzle::ZERO: return VK_COMPONENT_SWIZZLE_ZERO;
        case ComponentSwizzle::ONE: return VK_COMPONENT_SWIZZLE_ONE;
        case ComponentSwizzle::R: return VK_COMPONENT_SWIZZLE_R;
        case ComponentSwizzle::G: return VK_COMPONENT_SWIZZLE_G;
        case ComponentSwizzle::B: return VK_COMPONENT_SWIZZLE_B;
        case ComponentSwizzle::A: return VK_COMPONENT_SWIZZLE_A;
        // IDENTITY is a valid swizzle that leaves the component in its own place, so unlisted
        // input passes on without a sign of failure. It differs from R, which in the green slot
        // would copy red.
        default: return VK_COMPONENT_SWIZZLE_IDENTITY;
    }
}

// Index width is described by a pixel format, and only the single-channel unsigned ones qualify;
// R32_SINT, for example, gets the fallback.
VkIndexType to_vk_index_type(PixelFormat format) {
    switch (format) {
        case PixelFormat::R32_UINT: return VK_INDEX_TYPE_UINT32;
        case PixelFormat::R16_UINT: return VK_INDEX_TYPE_UINT16;
        // 8-bit indices are optional in Vulkan and need the indexTypeUint8 feature enabled.
        case PixelFormat::R8_UINT: return VK_INDEX_TYPE_UINT8_EXT;
        default: return VK_INDEX_TYPE_MAX_ENUM;
    }
}

// Only dimensionality is chosen here. Vulkan expresses arrays and cubes through the layer count,
// creation flags and view type, so a cube map is a 2D image.
VkImageType to_vk_image_type(TextureDimension dimension) {
    switch (dimension) {
        case TextureDimension::TEXTURE_1D: return VK_IMAGE_TYPE_1D;
        case TextureDimension::TEXTURE_2D: return VK_IMAGE_TYPE_2D;
        case TextureDimension::TEXTURE_3D: return VK_IMAGE_TYPE_3D;
        default: return VK_IMAGE_TYPE_MAX_ENUM;
    }
}

VkImageTiling to_vk_image_tiling(TextureTiling tiling) {
    switch (tiling) {
        case TextureTiling::OPTIMAL: return VK_IMAGE_TILING_OPTIMAL;
        // LINEAR stores texels row by row, possibly with padding, so the row pitch must be queried
        // from Vulkan rather than computed from the width.
        case TextureTiling::ROW_MAJOR: return VK_IMAGE_TILING_LINEAR;
        default: return VK_IMAGE_TILING_MAX_ENUM;
    }
}

VkShaderStageFlagBits to_vk_raytracing_stage(RaytracingShaderType type) {
    switch (type) {
        case RaytracingShaderType::RAYGEN: return VK_SHADER_STAGE_RAYGEN_BIT_KHR;
        case RaytracingShaderType::MISS: return VK_SHADER_STAGE_MISS_BIT_KHR;
        case RaytracingShaderType::CLOSEST_HIT: return VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR;
        case RaytracingShaderType::ANY_HIT: return VK_SHADER_STAGE_ANY_HIT_BIT_KHR;
        case RaytracingShaderType::INTERSECTION: return VK_SHADER_STAGE_INTERSECTION_BIT_KHR;
        case RaytracingShaderType::CALLABLE: return VK_SHADER_STAGE_CALLABLE_BIT_KHR;
        // Zero is cast because the enum has no named empty value. It adds nothing when combined
        // into a stage mask, but it is not a valid stage for a pipeline shader.
        default: return static_cast<VkShaderStageFlagBits>(0);
    }
}

}  // namespace rhi
