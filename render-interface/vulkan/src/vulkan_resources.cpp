// Buffers, views, textures, samplers, shaders, pools, query pools, acceleration structures.
#include <algorithm>
#include <cstdio>

#include "rhi/render_format.hpp"
#include "vulkan_internal.hpp"

namespace rhi {

namespace {

// Both VulkanBuffer and VulkanPool choose memory through this mapping, so a heap type means the
// same memory with or without a pool. A heap type without its own case falls to plain device-local
// memory, which carries no promise that the CPU can map it. UPLOAD asks for sequential writes:
// such memory may be write-combined, so reading it back through the mapped pointer can be very
// slow. READBACK asks for random access instead.
vkmem::MemoryUsage usage_of_heap(HeapType heapType) {
    switch (heapType) {
        case HeapType::UPLOAD: return vkmem::MemoryUsage::HOST_SEQUENTIAL_WRITE;
        case HeapType::READBACK: return vkmem::MemoryUsage::HOST_RANDOM_ACCESS;
        case HeapType::GPU_UPLOAD: return vkmem::MemoryUsage::DEVICE_LOCAL_HOST_VISIBLE;
        default: return vkmem::MemoryUsage::DEVICE_LOCAL;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Buffers

VulkanBuffer::VulkanBuffer(VulkanDevice* owner, VulkanPool* bufferPool, const BufferDescription& bufferDesc)
    : device(owner), pool(bufferPool), desc(bufferDesc) {
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = desc.size;
    // The device's bufferDeviceAddress capability takes part in the usage bits, because Vulkan
    // hands out an address only for a buffer created with the matching usage. get_device_address()
    // tests the same capability.
    info.usage = to_vk_buffer_usage(desc.flags, desc.heapType, device->capabilities.bufferDeviceAddress);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;

    vkmem::AllocationRequest request;
    request.usage = usage_of_heap(desc.heapType);
    request.dedicated = desc.committed;
    // A null pool sends the request to the allocator's general memory. VulkanPool::create_buffer
    // passes null when its own blocks could not be created.
    request.pool = pool != nullptr ? pool->blocks.get() : nullptr;
    // Vulkan wants the regions of a shader binding table to start at addresses that are multiples
    // of shaderGroupBaseAlignment, and the buffer's ordinary memory requirements don't include
    // that. With an alignment of 64, a table at offset 0 is valid only if the memory under the
    // buffer also starts at a multiple of 64.
    if (desc.flags & BufferFlag::SHADER_BINDING_TABLE) {
        request.minAlignment = device->rtPipelineProperties.shaderGroupBaseAlignment;
    }
    VkResult result = device->allocator->create_buffer(info, request, vk, allocation);
    if (result != VK_SUCCESS) {
        fprintf(stderr, "vmaCreateBuffer failed with error code 0x%X, size=%llu, usage=0x%X, heap=%u.\n",
                static_cast<uint32_t>(result), static_cast<unsigned long long>(desc.size), info.usage,
                static_cast<uint32_t>(desc.heapType));
        // A constructor has no return value, so a null handle is the mark of failure. The
        // destructor and get_device_address() both test it.
        vk = VK_NULL_HANDLE;
    }
}

// Buffer and memory are released together by the allocator that made them, so the device must
// outlive its buffers.
VulkanBuffer::~VulkanBuffer() {
    if (vk != VK_NULL_HANDLE) device->allocator->destroy_buffer(vk, allocation);
}

// The subresource index and the range are ignored: the whole allocation is mapped and the pointer
// is to its start. Callers must be ready for null. The printed code tells the two causes apart,
// VK_ERROR_UNKNOWN when there is no allocation at all and VK_ERROR_MEMORY_MAP_FAILED when the
// allocator could not map it.
void* VulkanBuffer::map(uint32_t, const Range*) {
    void* data = allocation.valid() ? device->allocator->map(allocation) : nullptr;
    if (data == nullptr) {
        print_vulkan_failure("vmaMapMemory", allocation.valid() ? VK_ERROR_MEMORY_MAP_FAILED : VK_ERROR_UNKNOWN);
    }
    return data;
}

// Does nothing without an allocation, so calling it after a map() that failed for that reason is
// harmless.
void VulkanBuffer::unmap(uint32_t, const Range*) {
    if (allocation.valid()) device->allocator->unmap(allocation);
}

// The view stores a pointer to this buffer and reads it again when destroyed, so it has to be
// released before the buffer.
std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::create_buffer_formatted_view(PixelFormat format) {
    return std::make_unique<VulkanBufferFormattedView>(this, format);
}

void VulkanBuffer::set_name(const std::string&) {}

// Zero means no address: either the buffer was not created or the device lacks the capability. The
// KHR entry point is a pointer that may be null, in which case the core function of the same
// purpose is called.
uint64_t VulkanBuffer::get_device_address() const {
    if (vk == VK_NULL_HANDLE || !device->capabilities.bufferDeviceAddress) return 0;
    VkBufferDeviceAddressInfo info = {VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    info.buffer = vk;
    return vkGetBufferDeviceAddressKHR != nullptr ? vkGetBufferDeviceAddressKHR(device->vk, &info)
                                                  : vkGetBufferDeviceAddress(device->vk, &info);
}

VulkanBufferFormattedView::VulkanBufferFormattedView(VulkanBuffer* owner, PixelFormat format) : buffer(owner) {
    VkBufferViewCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO};
    info.buffer = buffer->vk;
    info.format = to_vk_format(format);
    info.offset = 0;
    // The view spans the entire buffer from offset 0; this class has no way to view part of one.
    info.range = buffer->desc.size;
    VkResult result = vkCreateBufferView(buffer->device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateBufferView", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanBufferFormattedView::~VulkanBufferFormattedView() {
    if (vk != VK_NULL_HANDLE) vkDestroyBufferView(buffer->device->vk, vk, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Textures

VulkanTexture::VulkanTexture(VulkanDevice* owner, VulkanPool* texturePool, const TextureDescription& textureDesc)
    : device(owner), pool(texturePool), ownership(true), desc(textureDesc) {
    desc.optimizedClearValue = nullptr;  // the caller keeps the record it points to
    VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = to_vk_image_type(desc.dimension);
    info.format = to_vk_format(desc.format);
    info.extent = {desc.width, desc.height, desc.depth};
    info.mipLevels = desc.mipLevels;
    info.arrayLayers = desc.arraySize;
    // The cast works because Vulkan's sample bits have the value of the count they stand for: 4
    // samples is VK_SAMPLE_COUNT_4_BIT, which is 4. The count must therefore be a power of two.
    info.samples = static_cast<VkSampleCountFlagBits>(desc.multisampling.sampleCount);
    info.tiling = to_vk_image_tiling(desc.tiling);
    info.usage = to_vk_image_usage(desc.flags);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The image starts without defined contents, so it needs a layout transition before its first
    // use.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // Vulkan allows cube views only on images created with this bit, and it can't be added later.
    if (desc.flags & TextureFlag::CUBE) info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    // Only a device with VK_EXT_sample_locations knows the flag; elsewhere it is left out.
    if (desc.multisampling.sampleLocationsEnabled && (desc.flags & TextureFlag::DEPTH_TARGET) &&
        device->sampleLocationsExtension) {
        info.flags |= VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT;
    }
    // Kept because create_default_view() takes the format from this member rather than from desc.
    // The swap chain fills the same member for its own images.
    imageFormat = info.format;

    vkmem::AllocationRequest request;
    // Textures ask for device-local memory whatever the description says; there is no heap type to
    // translate here as there is for buffers.
    request.usage = vkmem::MemoryUsage::DEVICE_LOCAL;
    request.dedicated = desc.committed;
    request.pool = pool != nullptr ? pool->blocks.get() : nullptr;
    VkResult result = device->allocator->create_image(info, request, vk, allocation);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vmaCreateImage", result);
        vk = VK_NULL_HANDLE;
        // Leaving here skips the default view, which could not be made from a null image.
        return;
    }

    // Depth alone is chosen even for D32_FLOAT_S8_UINT, since a view that shaders sample may name
    // just one of the depth and stencil aspects. aspect() is the one that reports both.
    fullRange.aspectMask = (desc.flags & TextureFlag::DEPTH_TARGET) ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                                    : VK_IMAGE_ASPECT_COLOR_BIT;
    fullRange.baseMipLevel = 0;
    fullRange.levelCount = desc.mipLevels;
    fullRange.baseArrayLayer = 0;
    fullRange.layerCount = desc.arraySize;
    // Must come last, as it reads vk, imageFormat and fullRange set above.
    create_default_view();
}

// The view goes before the image it refers to. Swap chain textures have ownership set to false,
// because their images are destroyed with the VkSwapchainKHR and not through the allocator.
VulkanTexture::~VulkanTexture() {
    release_default_view();
    if (ownership && vk != VK_NULL_HANDLE) device->allocator->destroy_image(vk, allocation);
}

// Also called by VulkanSwapChain::resize() on textures it fills in by hand. It expects device, vk,
// desc, imageFormat and fullRange to be set, and it overwrites imageView without destroying the
// old one, so release_default_view() has to run before a second call.
void VulkanTexture::create_default_view() {
    VkImageViewCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = vk;
    info.viewType = default_view_type(desc.dimension, desc.arraySize);
    info.format = imageFormat;
    info.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_IDENTITY};
    info.subresourceRange = fullRange;
    VkResult result = vkCreateImageView(device->vk, &info, nullptr, &imageView);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateImageView", result);
        imageView = VK_NULL_HANDLE;
    }
}

// Resetting the handle makes repeated calls harmless. The swap chain relies on that: it releases
// the views early, and the texture's destructor calls this again.
void VulkanTexture::release_default_view() {
    if (imageView != VK_NULL_HANDLE) {
        vkDestroyImageView(device->vk, imageView, nullptr);
        imageView = VK_NULL_HANDLE;
    }
}

// The view keeps a pointer to this texture, so the texture must outlive it.
std::unique_ptr<RenderTextureView> VulkanTexture::create_texture_view(const TextureViewDescription& viewDesc) {
    return std::make_unique<VulkanTextureView>(this, viewDesc);
}

void VulkanTexture::set_name(const std::string&) {}

// Stencil is added only for the combined D32_FLOAT_S8_UINT format. A depth target of another
// format gives depth alone, and a texture without the DEPTH_TARGET flag gives colour.
VkImageAspectFlags VulkanTexture::aspect() const {
    if (desc.flags & TextureFlag::DEPTH_TARGET) {
        if (desc.format == PixelFormat::D32_FLOAT_S8_UINT) return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
        return VK_IMAGE_ASPECT_DEPTH_BIT;
    }
    return VK_IMAGE_ASPECT_COLOR_BIT;
}

VulkanTextureView::VulkanTextureView(VulkanTexture* owner, const TextureViewDescription& viewDesc)
    : texture(owner), desc(viewDesc) {
    // The counts are worked out from the texture's size, the first layer or mip and the requested
    // number. They come first because the view type below depends on the resolved layer count, not
    // on the raw request.
    const uint32_t layerCount = view_layer_count(texture->desc.arraySize, desc.arrayIndex, desc.arraySize);
    const uint32_t mipCount = view_mip_count(texture->desc.mipLevels, desc.mipSlice, desc.mipLevels);
    VkImageViewCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = texture->vk;
    info.viewType = to_vk_view_type(desc.dimension, layerCount);
    info.format = to_vk_format(desc.format);
    info.components = {to_vk_component_swizzle(desc.r), to_vk_component_swizzle(desc.g),
                       to_vk_component_swizzle(desc.b), to_vk_component_swizzle(desc.a)};
    // The aspect follows the texture's flags, not the format of the view.
    info.subresourceRange.aspectMask = (texture->desc.flags & TextureFlag::DEPTH_TARGET) ? VK_IMAGE_ASPECT_DEPTH_BIT
                                                                                         : VK_IMAGE_ASPECT_COLOR_BIT;
    info.subresourceRange.baseMipLevel = desc.mipSlice;
    info.subresourceRange.levelCount = mipCount;
    info.subresourceRange.baseArrayLayer = desc.arrayIndex;
    info.subresourceRange.layerCount = layerCount;
    VkResult result = vkCreateImageView(texture->device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateImageView", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanTextureView::~VulkanTextureView() {
    if (vk != VK_NULL_HANDLE) vkDestroyImageView(texture->device->vk, vk, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Samplers and shaders

VulkanSampler::VulkanSampler(VulkanDevice* owner, const SamplerDescription& desc) : device(owner) {
    VkSamplerCreateInfo info = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.minFilter = to_vk_filter(desc.minFilter);
    info.magFilter = to_vk_filter(desc.magFilter);
    info.mipmapMode = to_vk_mipmap_mode(desc.mipmapMode);
    info.addressModeU = to_vk_address_mode(desc.addressU);
    info.addressModeV = to_vk_address_mode(desc.addressV);
    info.addressModeW = to_vk_address_mode(desc.addressW);
    info.mipLodBias = desc.mipLODBias;
    info.anisotropyEnable = desc.anisotropyEnabled;
    info.maxAnisotropy = static_cast<float>(desc.maxAnisotropy);
    info.compareEnable = desc.comparisonEnabled;
    info.compareOp = to_vk_compare_op(desc.comparisonFunc);
    info.minLod = desc.minLOD;
    info.maxLod = desc.maxLOD;
    info.borderColor = to_vk_border_color(desc.borderColor);
    // Coordinates are normalised, so 0 to 1 spans the texture whatever its size.
    info.unnormalizedCoordinates = VK_FALSE;
    VkResult result = vkCreateSampler(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateSampler", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanSampler::~VulkanSampler() {
    if (vk != VK_NULL_HANDLE) vkDestroySampler(device->vk, vk, nullptr);
}

// A null entry point is stored as an empty name. The shader code is needed only during this call,
// because the module keeps its own copy, so the caller may free it afterwards.
VulkanShader::VulkanShader(VulkanDevice* owner, const void* data, uint64_t size, const char* entryPoint,
                           ShaderFormat shaderFormat)
    : entryPointName(entryPoint != nullptr ? entryPoint : ""), device(owner), format(shaderFormat) {
    VkShaderModuleCreateInfo info = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // The size is in bytes though pCode points to 32-bit words: Vulkan requires a multiple of 4
    // and data aligned for uint32_t.
    info.codeSize = size;
    info.pCode = static_cast<const uint32_t*>(data);
    VkResult result = vkCreateShaderModule(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateShaderModule", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanShader::~VulkanShader() {
    if (vk != VK_NULL_HANDLE) vkDestroyShaderModule(device->vk, vk, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Pools

VulkanPool::VulkanPool(VulkanDevice* owner, const PoolDescription& desc) : device(owner) {
    vkmem::MemoryUsage usage = usage_of_heap(desc.heapType);
    // The mask has one bit per memory type, and all bits set means that no type is ruled out
    // beforehand; the heap's usage alone decides. A negative index means that nothing fits.
    const int memoryType = device->allocator->find_memory_type(0xFFFFFFFFu, usage);
    if (memoryType < 0) {
        print_vulkan_failure("vmaFindMemoryTypeIndex", VK_ERROR_FEATURE_NOT_PRESENT);
        // blocks stays without a pool here. The object is still usable, since create_buffer() and
        // create_texture() then work without it.
        return;
    }
    VkResult result = VK_SUCCESS;
    blocks = device->allocator->create_pool(static_cast<uint32_t>(memoryType), desc.minBlockCount,
                                            desc.maxBlockCount, result);
    if (result != VK_SUCCESS) print_vulkan_failure("vmaCreatePool", result);
}

// The allocator requires a pool to be empty when it is destroyed, so buffers and textures made
// from it have to be released first.
VulkanPool::~VulkanPool() { blocks.reset(); }

// If the pool has no blocks, the buffer is made with a null pool and takes its memory from the
// general allocator, so a failed pool costs placement and not the resource.
std::unique_ptr<RenderBuffer> VulkanPool::create_buffer(const BufferDescription& desc) {
    return std::make_unique<VulkanBuffer>(device, blocks != nullptr ? this : nullptr, desc);
}

// Falls back to the general allocator in the same way as create_buffer().
std::unique_ptr<RenderTexture> VulkanPool::create_texture(const TextureDescription& desc) {
    return std::make_unique<VulkanTexture>(device, blocks != nullptr ? this : nullptr, desc);
}

// ---------------------------------------------------------------------------------------------
// Query pools

VulkanQueryPool::VulkanQueryPool(VulkanDevice* owner, uint32_t queryCount) : device(owner) {
    VkQueryPoolCreateInfo info = {VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    VkResult result = vkCreateQueryPool(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateQueryPool", result);
        vk = VK_NULL_HANDLE;
        return;
    }
    // Sized only after the pool exists, so an empty vector tells query_results() that there is
    // nothing to read.
    results.assign(queryCount, 0);
}

VulkanQueryPool::~VulkanQueryPool() {
    if (vk != VK_NULL_HANDLE) vkDestroyQueryPool(device->vk, vk, nullptr);
}

// Copies the pool's timestamps into results as nanoseconds. The ticks go to a temporary vector
// first, so a failed read leaves the previous results untouched.
void VulkanQueryPool::query_results() {
    if (vk == VK_NULL_HANDLE || results.empty()) return;
    std::vector<uint64_t> ticks(results.size());
    // No wait flag is passed, so the call does not block: if a query has not finished, it returns
    // VK_NOT_READY, which takes the failure path below. Values are packed 64-bit words with a
    // stride of 8 bytes, so 4 queries need 32 bytes.
    VkResult result = vkGetQueryPoolResults(device->vk, vk, 0, static_cast<uint32_t>(ticks.size()),
                                            ticks.size() * sizeof(uint64_t), ticks.data(), sizeof(uint64_t),
                                            VK_QUERY_RESULT_64_BIT);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkGetQueryPoolResults", result);
        return;
    }
    // timestampPeriod is the number of nanoseconds per tick and varies between devices, so raw
    // ticks are not a time by themselves.
    const float period = device->physicalDeviceProperties.limits.timestampPeriod;
    for (size_t i = 0; i < ticks.size(); i++) results[i] = timestamp_to_nanoseconds(ticks[i], period);
}

// ---------------------------------------------------------------------------------------------
// Acceleration structures

VulkanAccelerationStructure::VulkanAccelerationStructure(VulkanDevice* owner,
                                                         const AccelerationStructureDescription& desc)
    : device(owner), type(desc.type) {
    // The ray tracing entry points can be called only on a device that supports them, so this
    // check comes before anything else.
    if (!device->check_raytracing("create_acceleration_structure")) return;
    // The unchecked cast requires the reference to be a buffer of this backend.
    const VulkanBuffer* buffer = static_cast<const VulkanBuffer*>(desc.buffer.ref);
    VkAccelerationStructureCreateInfoKHR info = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR};
    info.buffer = buffer != nullptr ? buffer->vk : VK_NULL_HANDLE;
    // The structure is placed inside the caller's buffer, and Vulkan requires this offset to be a
    // multiple of 256.
    info.offset = desc.buffer.offset;
    info.size = desc.size;
    switch (desc.type) {
        case AccelerationStructureType::TOP_LEVEL: info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR; break;
        case AccelerationStructureType::BOTTOM_LEVEL:
            info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
            break;
        default: info.type = VK_ACCELERATION_STRUCTURE_TYPE_MAX_ENUM_KHR; break;
    }
    VkResult result = vkCreateAccelerationStructureKHR(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateAccelerationStructureKHR", result);
        vk = VK_NULL_HANDLE;
    }
}

// Only the handle is destroyed. The storage belongs to the buffer given at creation, which must
// stay alive until then.
VulkanAccelerationStructure::~VulkanAccelerationStructure() {
    if (vk != VK_NULL_HANDLE) vkDestroyAccelerationStructureKHR(device->vk, vk, nullptr);
}

}  // namespace rhi
