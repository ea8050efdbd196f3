/*
 * Turns plain values (Vulkan enums, capability numbers, the RHI's own descriptions) into the
 * Vulkan values a back end needs, without creating any Vulkan object. No function keeps state
 * between calls; results come back as return values or through reference parameters, such as the
 * used-family marks that let one queue choice influence the next. Choices with no fitting answer
 * report it in different ways: false, -1, a zero score, family 0 or a MAX_ENUM view type, so a
 * caller has to know which one applies. Only the API version check prints its failures.
 */
#include "vulkan_logic.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rhi/render_format.hpp"

namespace rhi {

// The checks run in order of dependence: the result code means something only if the entry point
// exists, and the version only if the call succeeded. apiVersion is written on the success path
// alone, so it keeps its old value after a failure. A loader reporting 1.3 yields 1.2, and one
// reporting 1.1 yields 1.1.
bool choose_instance_api_version(bool enumerateAvailable, VkResult enumerateResult, uint32_t loaderVersion,
                                 uint32_t& apiVersion) {
    if (!enumerateAvailable) {
        fprintf(stderr, "Vulkan 1.1 is required by RHI.\n");
        return false;
    }
    if (enumerateResult != VK_SUCCESS) {
        fprintf(stderr, "vkEnumerateInstanceVersion failed with error code 0x%X.\n",
                static_cast<uint32_t>(enumerateResult));
        return false;
    }
    if (loaderVersion < VK_API_VERSION_1_1) {
        fprintf(stderr, "Vulkan 1.1 is required by RHI.\n");
        return false;
    }
    apiVersion = std::min<uint32_t>(loaderVersion, VK_API_VERSION_1_2);
    return true;
}

// The ranking can't use the enum values themselves, because Vulkan numbers integrated (1) below
// discrete (2) but virtual (3) and CPU (4) above both. Zero is kept for other types, which
// choose_physical_device takes only on a name match.
uint32_t device_type_score(uint32_t vkDeviceType) {
    switch (vkDeviceType) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
        case VK_PHYSICAL_DEVICE_TYPE_CPU: return 1;
        default: return 0;
    }
}

DeviceType to_device_type(uint32_t vkDeviceType) {
    switch (vkDeviceType) {
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::INTEGRATED;
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::DISCRETE;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::VIRTUAL;
        case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::CPU;
        default: return DeviceType::UNDEFINED;
    }
}

// Keeps the best score seen so far and stops at once on an exact name match, whatever that
// device's score is. The comparison is strict, so the first of two equal devices wins. For
// integrated, discrete, discrete the scores are 3, 4, 4 and index 1 is returned.
int choose_physical_device(const std::vector<PhysicalDeviceCandidate>& devices, const std::string& preferredName) {
    int chosen = -1;
    uint32_t bestScore = 0;
    for (size_t i = 0; i < devices.size(); i++) {
        const PhysicalDeviceCandidate& device = devices[i];
        // Types beyond CPU are skipped before the name is looked at, so even a preferred name
        // can't select them.
        if (device.type > VK_PHYSICAL_DEVICE_TYPE_CPU) continue;
        const uint32_t score = device_type_score(device.type);
        const bool nameMatch = !preferredName.empty() && device.name == preferredName;
        if (score > bestScore || nameMatch) {
            chosen = static_cast<int>(i);
            bestScore = score;
            if (nameMatch) break;
        }
    }
    return chosen;
}

// Prefers the family with the fewest capability bits, which leaves general families free for other
// uses: a transfer request picks a transfer-only family over one that also has graphics and
// compute. The marks in used carry over between calls, so pass the same vector for all the queues
// of a device.
uint32_t select_queue_family(const std::vector<VkQueueFamilyProperties>& families, VkQueueFlags requiredFlags,
                             std::vector<bool>& used) {
    // Grows the marks to cover every family, keeping those already set, so the indexing below
    // stays in range.
    if (used.size() < families.size()) used.resize(families.size(), false);
    int best = -1;
    int bestBits = 0;
    for (size_t i = 0; i < families.size(); i++) {
        const VkQueueFlags flags = families[i].queueFlags;
        if ((flags & requiredFlags) != requiredFlags) continue;
        const int bits = __builtin_popcount(flags);
        if (best < 0 || bits < bestBits) {
            best = static_cast<int>(i);
            bestBits = bits;
        } else if (bits == bestBits) {
            // Among equally specialised families, either a larger queue count or being unused
            // while the current best is used is enough to take over. An unused family with 1 queue
            // therefore replaces a used one with 8.
            const bool moreQueues = families[i].queueCount > families[best].queueCount;
            const bool lessUsed = used[best] && !used[i];
            if (moreQueues || lessUsed) best = static_cast<int>(i);
        }
    }
    // Nothing is marked here, so a return of 0 alone doesn't tell whether family 0 fits or no
    // family does.
    if (best < 0) return 0;
    used[best] = true;
    return static_cast<uint32_t>(best);
}

uint32_t clamp_swap_chain_texture_count(uint32_t requested, uint32_t minImageCount, uint32_t maxImageCount) {
    // The ceiling is never allowed below the floor. A request of 5 with limits 2 and 3 gives 3,
    // and a request of 1 gives 2.
    const uint32_t maximum = std::max(minImageCount, maxImageCount);
    return std::min(std::max(requested, minImageCount), maximum);
}

uint32_t swap_chain_min_image_count(uint32_t textureCount, uint32_t minImageCount, uint32_t maxImageCount) {
    uint32_t count = std::max(textureCount, minImageCount);
    // A surface reports a maximum of 0 when it has no upper limit, so the cap is skipped then. For
    // 3 textures and a minimum of 2, a maximum of 0 gives 3 and a maximum of 2 gives 2.
    if (maxImageCount != 0) count = std::min(count, maxImageCount);
    return count;
}

uint32_t refresh_rate_from_duration(uint64_t refreshDurationNs) {
    if (refreshDurationNs == 0) return 0;
    // Rounding matters because durations are whole nanoseconds: 16666667 ns is about 59.999999 Hz,
    // which truncation would turn into 59 instead of 60.
    return static_cast<uint32_t>(std::lround(1e9 / static_cast<double>(refreshDurationNs)));
}

// The layer count decides between the plain and the array type. A cube takes six layers, so only
// more than 6 makes a cube array, and 3D views ignore the count. An unknown dimension gives
// MAX_ENUM, which is not a valid type to create a view with.
VkImageViewType to_vk_view_type(TextureViewDimension dimension, uint32_t layerCount) {
    switch (dimension) {
        case TextureViewDimension::TEXTURE_1D: return layerCount > 1 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
        case TextureViewDimension::TEXTURE_2D: return layerCount > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        case TextureViewDimension::TEXTURE_3D: return VK_IMAGE_VIEW_TYPE_3D;
        case TextureViewDimension::TEXTURE_CUBE:
            return layerCount > 6 ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
        default: return VK_IMAGE_VIEW_TYPE_MAX_ENUM;
    }
}

// Works from the texture's own dimension, which has no cube case here: a 2D texture with 6 layers
// gets a 2D array view, and a cube view has to be asked for through to_vk_view_type.
VkImageViewType default_view_type(TextureDimension dimension, uint32_t arraySize) {
    switch (dimension) {
        case TextureDimension::TEXTURE_1D: return arraySize > 1 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
        case TextureDimension::TEXTURE_2D: return arraySize > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        case TextureDimension::TEXTURE_3D: return VK_IMAGE_VIEW_TYPE_3D;
        default: return VK_IMAGE_VIEW_TYPE_MAX_ENUM;
    }
}

uint64_t timestamp_to_nanoseconds(uint64_t ticks, float timestampPeriod) {
    // The period becomes a 16.16 fixed-point factor, so the rest is integer arithmetic and large
    // tick counts don't lose low digits as they would in a float. A period of 0.5 gives 32768, and
    // 1000 ticks give 32768000 >> 16 = 500.
    const uint64_t factor = static_cast<uint64_t>(static_cast<double>(timestampPeriod) * 65536.0);
    // With a period of 1 the product already passes 64 bits at 2^48 ticks, hence the 128-bit type.
    const unsigned __int128 product = static_cast<unsigned __int128>(ticks) * factor;
    return static_cast<uint64_t>(product >> 16);
}

float sample_location_coordinate(int8_t offset, const float range[2]) {
    // Maps the 16 steps from -8 to 7 linearly onto the device's range, both ends included. With a
    // range of 0 to 0.9375, offset -8 gives 0, offset 0 gives 8 * 0.9375 / 15 = 0.5 and offset 7
    // gives 0.9375.
    return range[0] + static_cast<float>(offset + 8) * (range[1] - range[0]) / 15.0f;
}

VkPipelineStageFlags to_vk_pipeline_stages(BarrierStages stages, bool geometryShader, bool raytracing) {
    VkPipelineStageFlags flags = 0;
    if (stages & BarrierStage::GRAPHICS) {
        flags |= VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
                 VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                 VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                 VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        // Vulkan forbids naming the geometry stage in a barrier unless that feature is enabled, so
        // the caller passes whether it is. The ray tracing stages below depend on their flag in
        // the same way.
        if (geometryShader) flags |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
    }
    if (stages & BarrierStage::COMPUTE) {
        flags |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
        if (raytracing) {
            flags |= VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR | VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
        }
    }
    if (stages & BarrierStage::COPY) flags |= VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
    return flags;
}

VkShaderStageFlags to_vk_shader_stages(ShaderStageFlags flags) {
    VkShaderStageFlags stages = 0;
    if (flags & ShaderStage::VERTEX) stages |= VK_SHADER_STAGE_VERTEX_BIT;
    if (flags & ShaderStage::GEOMETRY) stages |= VK_SHADER_STAGE_GEOMETRY_BIT;
    if (flags & ShaderStage::PIXEL) stages |= VK_SHADER_STAGE_FRAGMENT_BIT;
    if (flags & ShaderStage::COMPUTE) stages |= VK_SHADER_STAGE_COMPUTE_BIT;
    if (flags & ShaderStage::RAYGEN) stages |= VK_SHADER_STAGE_RAYGEN_BIT_KHR;
    if (flags & ShaderStage::ANY_HIT) stages |= VK_SHADER_STAGE_ANY_HIT_BIT_KHR;
    if (flags & ShaderStage::CLOSEST_HIT) stages |= VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR;
    if (flags & ShaderStage::MISS) stages |= VK_SHADER_STAGE_MISS_BIT_KHR;
    if (flags & ShaderStage::CALLABLE) stages |= VK_SHADER_STAGE_CALLABLE_BIT_KHR;
    return stages;
}

VkBufferUsageFlags to_vk_buffer_usage(BufferFlags flags, HeapType heapType, bool bufferDeviceAddress) {
    VkBufferUsageFlags usage = 0;
    if (flags & BufferFlag::VERTEX) usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (flags & BufferFlag::INDEX) usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (flags & BufferFlag::STORAGE) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (flags & BufferFlag::CONSTANT) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    // Formatted buffers are readable as uniform texels, and become storage texel buffers only when
    // STORAGE is set too.
    if (flags & BufferFlag::FORMATTED) {
        usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
        if (flags & BufferFlag::STORAGE) usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
    }
    if (flags & BufferFlag::ACCELERATION_STRUCTURE) usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR;
    if (flags & BufferFlag::ACCELERATION_STRUCTURE_INPUT) {
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    }
    if (flags & BufferFlag::ACCELERATION_STRUCTURE_SCRATCH) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (flags & BufferFlag::SHADER_BINDING_TABLE) usage |= VK_BUFFER_USAGE_SHADER_BINDING_TABLE_BIT_KHR;
    // The address usage needs both the device feature and at least one flag from the mask, because
    // Vulkan rejects this bit on devices without the feature.
    if (bufferDeviceAddress && (flags & 0x1E8u)) usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    // Upload buffers are only copied from and readback buffers only copied to; other heaps allow
    // both directions.
    switch (heapType) {
        case HeapType::UPLOAD: usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT; break;
        case HeapType::READBACK: usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT; break;
        default: usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT; break;
    }
    return usage;
}

VkImageUsageFlags to_vk_image_usage(TextureFlags flags) {
    VkImageUsageFlags usage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (flags & TextureFlag::RENDER_TARGET) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (flags & TextureFlag::DEPTH_TARGET) usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (flags & TextureFlag::STORAGE) usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    return usage;
}

bool build_shader_binding_table(ShaderBindingTableInfo& tableInfo, const ShaderBindingGroups& groups,
                                const uint8_t* handles, uint32_t groupCount, uint32_t handleSize,
                                uint32_t handleAlignment, uint32_t baseAlignment) {
    const ShaderBindingGroup* inGroups[4] = {&groups.rayGen, &groups.miss, &groups.hitGroup, &groups.callable};
    for (const ShaderBindingGroup* group : inGroups) {
        // All the indices are checked before anything is written, which is what leaves tableInfo
        // unchanged on failure.
        for (uint32_t i = 0; i < group->pipelineProgramsCount; i++) {
            if (group->pipelineProgramIndices[i] >= groupCount) return false;
        }
    }
    // One stride serves all four groups. Being a multiple of baseAlignment, it also puts every
    // group's start on that alignment. With handle size 32, handle alignment 32 and base alignment
    // 64 the stride is 64, so one ray generation and two miss records start at 0 and 64, total 192
    // bytes and get a 256-byte buffer.
    const uint32_t stride = static_cast<uint32_t>(align_up(align_up(handleSize, handleAlignment), baseAlignment));
    ShaderBindingGroupsInfo info;
    ShaderBindingGroupInfo* outGroups[4] = {&info.rayGen, &info.miss, &info.hitGroup, &info.callable};
    uint64_t total = 0;
    for (int g = 0; g < 4; g++) {
        const uint32_t n = inGroups[g]->pipelineProgramsCount;
        if (n > 0) {
            outGroups[g]->offset = total;
            outGroups[g]->size = static_cast<uint64_t>(stride) * n;
            outGroups[g]->stride = stride;
            total += outGroups[g]->size;
        }
        outGroups[g]->startIndex = 0;
    }
    tableInfo.tableBufferData.assign(align_up(total, 256), 0);
    for (int g = 0; g < 4; g++) {
        for (uint32_t i = 0; i < inGroups[g]->pipelineProgramsCount; i++) {
            const uint32_t program = inGroups[g]->pipelineProgramIndices[i];
            // Source handles are packed at handleSize while records are spaced by stride, so only
            // handleSize bytes are copied and the padding stays zero.
            memcpy(tableInfo.tableBufferData.data() + outGroups[g]->offset + static_cast<uint64_t>(i) * stride,
                   handles + static_cast<uint64_t>(program) * handleSize, handleSize);
        }
    }
    tableInfo.groups = info;
    return true;
}

VkAccelerationStructureInstanceKHR pack_top_level_instance(const TopLevelASInstance& instance,
                                                           uint64_t bottomLevelAddress) {
    VkAccelerationStructureInstanceKHR out = {};
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 4; column++) out.transform.matrix[row][column] = instance.transform[row][column];
    }
    // The custom index and the record offset are 24-bit fields sharing their words with the mask
    // and the flags, so higher bits are cut off: 0x1000002 becomes 2.
    out.instanceCustomIndex = instance.instanceID & 0xFFFFFFu;
    out.mask = instance.instanceMask;
    out.instanceShaderBindingTableRecordOffset = instance.instanceContributionToHitGroupIndex & 0xFFFFFFu;
    out.flags = instance.cullDisabled ? VK_GEOMETRY_INSTANCE_TRIANGLE_FACING_CULL_DISABLE_BIT_KHR : 0;
    out.accelerationStructureReference = bottomLevelAddress;
    return out;
}

uint32_t mesh_primitive_count(const BottomLevelASMesh& mesh) {
    // Integer division drops an incomplete last triangle, so 10 vertices give 3 primitives.
    return (mesh.indexBuffer.ref != nullptr ? mesh.indexCount : mesh.vertexCount) / 3;
}

VkGeometryFlagsKHR mesh_geometry_flags(const BottomLevelASMesh& mesh) {
    VkGeometryFlagsKHR flags = VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR;
    if (mesh.isOpaque) flags |= VK_GEOMETRY_OPAQUE_BIT_KHR;
    return flags;
}

uint32_t bounded_descriptor_count(uint32_t rangeCount, uint32_t boundlessRangeSize, uint32_t deviceLimit) {
    uint32_t count = boundlessRangeSize == 0 ? 1 : boundlessRangeSize;
    // A range count of 0 sets no bound of its own. With 1000 reserved and a device limit of 128
    // the result is 128, and a range count of 64 lowers it to 64. The final max keeps the result
    // at 1 or more.
    if (rangeCount != 0) count = std::min(count, rangeCount);
    return std::max(1u, std::min(count, deviceLimit));
}

bool pipeline_cache_data_matches(const uint8_t* data, size_t size, uint32_t vendorID, uint32_t deviceID,
                                 const uint8_t (&cacheUUID)[VK_UUID_SIZE]) {
    constexpr size_t headerBytes = 16 + VK_UUID_SIZE;
    if (data == nullptr || size < headerBytes) return false;
    uint32_t words[4];
    // The bytes are copied out because data need not be aligned for 32-bit reads. The four words
    // are header size, header version, vendor and device, with the UUID following at byte 16.
    std::memcpy(words, data, sizeof(words));
    const uint32_t headerSize = words[0];
    return headerSize >= headerBytes && headerSize <= size && words[1] == VK_PIPELINE_CACHE_HEADER_VERSION_ONE &&
           words[2] == vendorID && words[3] == deviceID && std::memcmp(data + 16, cacheUUID, VK_UUID_SIZE) == 0;
}

}  // namespace rhi
