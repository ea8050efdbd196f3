#pragma once

// Pure decisions of the Vulkan back end, kept apart from any device so that they are unit-tested
// without a GPU: the instance API version rule, device ranking, queue-family choice, swap-chain
// image counts, texture-view clamps, shader-binding-table and instance layouts, conversions.

#include <volk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rhi/render_types.hpp"
#include "rhi/view_ranges.hpp"

namespace rhi {

// The instance API version. `enumerateAvailable` is false for a 1.0 loader without
// vkEnumerateInstanceVersion. Prints the failure and returns false, or returns true with the
// API version = min(loader version, 1.2.0).
bool choose_instance_api_version(bool enumerateAvailable, VkResult enumerateResult, uint32_t loaderVersion,
                                 uint32_t& apiVersion);

// Device choice.
struct PhysicalDeviceCandidate {
    std::string name;
    uint32_t type = 0;  // VkPhysicalDeviceType
};
uint32_t device_type_score(uint32_t vkDeviceType);
DeviceType to_device_type(uint32_t vkDeviceType);
// Index of the chosen device, or -1 when none is taken.
int choose_physical_device(const std::vector<PhysicalDeviceCandidate>& devices, const std::string& preferredName);

// `rhi::select_queue_family`: marks the chosen family used; 0 when none fits.
uint32_t select_queue_family(const std::vector<VkQueueFamilyProperties>& families, VkQueueFlags requiredFlags,
                             std::vector<bool>& used);

// Texture count at creation (raised to min, lowered to max(min, max)).
uint32_t clamp_swap_chain_texture_count(uint32_t requested, uint32_t minImageCount, uint32_t maxImageCount);
// On resize: minImageCount of the create record.
uint32_t swap_chain_min_image_count(uint32_t textureCount, uint32_t minImageCount, uint32_t maxImageCount);
// 1e9 / duration to the nearest integer (0 for a zero duration).
uint32_t refresh_rate_from_duration(uint64_t refreshDurationNs);

VkImageViewType to_vk_view_type(TextureViewDimension dimension, uint32_t layerCount);
VkImageViewType default_view_type(TextureDimension dimension, uint32_t arraySize);

// Query conversion: (ticks * trunc(period * 65536)) >> 16 at 128 bits.
uint64_t timestamp_to_nanoseconds(uint64_t ticks, float timestampPeriod);

// Sample-location coordinate of a signed sixteenth offset in [-8, 7].
float sample_location_coordinate(int8_t offset, const float range[2]);

// Stage mapping of BarrierStage bits.
VkPipelineStageFlags to_vk_pipeline_stages(BarrierStages stages, bool geometryShader, bool raytracing);
// Shader stage mapping (INTERSECTION is not converted).
VkShaderStageFlags to_vk_shader_stages(ShaderStageFlags flags);

// Usage and allocation choices.
VkBufferUsageFlags to_vk_buffer_usage(BufferFlags flags, HeapType heapType, bool bufferDeviceAddress);
VkImageUsageFlags to_vk_image_usage(TextureFlags flags);

// The shader binding table layout and contents. `handles` holds groupCount handles of
// handleSize bytes. Returns false (record unchanged) when a program index has no handle.
bool build_shader_binding_table(ShaderBindingTableInfo& tableInfo, const ShaderBindingGroups& groups,
                                const uint8_t* handles, uint32_t groupCount, uint32_t handleSize,
                                uint32_t handleAlignment, uint32_t baseAlignment);
// One instance in the VkAccelerationStructureInstanceKHR layout (64 bytes).
VkAccelerationStructureInstanceKHR pack_top_level_instance(const TopLevelASInstance& instance,
                                                           uint64_t bottomLevelAddress);
// Primitives of a mesh (indices / 3 with an index buffer, vertices / 3 without).
uint32_t mesh_primitive_count(const BottomLevelASMesh& mesh);
VkGeometryFlagsKHR mesh_geometry_flags(const BottomLevelASMesh& mesh);

// Descriptor count of a boundless last range on a device without descriptor indexing: the
// reserved size (1 when 0), bounded by the range's count and the device's per-stage limit.
uint32_t bounded_descriptor_count(uint32_t rangeCount, uint32_t boundlessRangeSize, uint32_t deviceLimit);

// Conversion tables.
VkFormat to_vk_format(PixelFormat format);
VkImageLayout to_vk_image_layout(TextureLayout layout);
VkDescriptorType to_vk_descriptor_type(DescriptorRangeType type);
VkBlendFactor to_vk_blend_factor(Blend blend);
VkBlendOp to_vk_blend_op(BlendOperation operation);
VkCompareOp to_vk_compare_op(ComparisonFunction function);
VkStencilOp to_vk_stencil_op(StencilOp operation);
VkLogicOp to_vk_logic_op(LogicOperation operation);
VkPrimitiveTopology to_vk_primitive_topology(PrimitiveTopology topology);
VkCullModeFlags to_vk_cull_mode(CullMode mode);
VkVertexInputRate to_vk_input_rate(InputClassification classification);
VkFilter to_vk_filter(Filter filter);
VkSamplerMipmapMode to_vk_mipmap_mode(MipmapMode mode);
VkSamplerAddressMode to_vk_address_mode(AddressMode mode);
VkBorderColor to_vk_border_color(BorderColor color);
VkComponentSwizzle to_vk_component_swizzle(ComponentSwizzle swizzle);
VkIndexType to_vk_index_type(PixelFormat format);
VkImageType to_vk_image_type(TextureDimension dimension);
VkImageTiling to_vk_image_tiling(TextureTiling tiling);
VkShaderStageFlagBits to_vk_raytracing_stage(RaytracingShaderType type);

// Whether pipeline cache data read from a file may be handed to this device: a version-one header
// (header size of at least 32 bytes, no larger than the data) naming the same vendor, device and
// pipeline cache UUID. Any other data, of any size, is refused.
bool pipeline_cache_data_matches(const uint8_t* data, size_t size, uint32_t vendorID, uint32_t deviceID,
                                 const uint8_t (&cacheUUID)[VK_UUID_SIZE]);

}  // namespace rhi
