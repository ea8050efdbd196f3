// Descriptor set layouts, descriptor sets and pipeline layouts.
#include <cstdio>
#include <map>

#include "vulkan_internal.hpp"
#include "platform/thread_scratch.hpp"

namespace rhi {

// Turns descriptor set descriptions into Vulkan layouts, single-set pools and written descriptors,
// and joins set layouts with push constants into a pipeline layout. A set first builds its own
// layout, sizes a pool from the count that layout settled on, then allocates from it. Setters take
// a flat descriptor index counted across the ranges in order; locate maps it to a binding and
// array element through the layout's tables, and write_descriptor sends the update. Failed Vulkan
// create calls are printed and leave a null handle. Thread-local scratch containers feed the
// create calls, so pointers into them must not be kept.
VulkanDescriptorSetLayout::VulkanDescriptorSetLayout(VulkanDevice* owner, const DescriptorSetDescription& desc)
    : device(owner) {
    // 1. Immutable samplers, gathered in range order.
    thread_local platform::ThreadScratch<std::vector<VkSampler>> t_immutableSamplers;
    std::vector<VkSampler>& immutableSamplers = t_immutableSamplers.get();
    immutableSamplers.clear();
    // All samplers are gathered before any binding takes a pointer into this vector, because a
    // later push_back could reallocate it and leave earlier pointers dangling.
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const DescriptorRange& range = desc.descriptorRanges[i];
        if (range.immutableSampler == nullptr) continue;
        for (uint32_t j = 0; j < range.count; j++) {
            immutableSamplers.push_back(static_cast<const VulkanSampler*>(range.immutableSampler[j])->vk);
        }
    }

    const bool boundless = desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;
    // A boundless range gets a variable count only with descriptor indexing; otherwise it takes
    // the bounded path below. The pool and allocation code of the set reads this same flag, so the
    // three stay in agreement.
    variableCount = boundless && device->capabilities.descriptorIndexing;

    // 2. One binding per range, and the flat-index tables.
    uint32_t samplerOffset = 0;
    uint32_t descriptorTotal = 0;
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const DescriptorRange& range = desc.descriptorRanges[i];
        VkDescriptorSetLayoutBinding binding = {};
        binding.binding = range.binding;
        binding.descriptorType = to_vk_descriptor_type(range.type);
        // For a variable-count range this is the upper bound the layout declares; the number
        // really allocated is boundlessCount, passed when the set is allocated.
        binding.descriptorCount = range.count;
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        if (range.immutableSampler != nullptr) {
            // samplerOffset advances in the same range order in which the samplers were gathered,
            // so each range points at its own run. With immutable ranges of 2 and 3 samplers, the
            // second one starts at offset 2.
            binding.pImmutableSamplers = immutableSamplers.data() + samplerOffset;
            samplerOffset += range.count;
        }
        const bool last = i + 1 == desc.descriptorRangesCount;
        if (boundless && last) {
            // Without descriptor indexing the unbounded array becomes a bounded one within the
            // device's limits, instead of a layout the device would reject.
            if (variableCount) {
                // A requested size of 0 becomes 1, so the set is still allocated with one
                // descriptor in the range.
                boundlessCount = desc.boundlessRangeSize == 0 ? 1 : desc.boundlessRangeSize;
            } else {
                // The fallback count is worked out from the declared count, the requested size and
                // the device limit for this type. It is stored in the binding as well as in
                // boundlessCount, so locate and the pool size both follow it.
                binding.descriptorCount = bounded_descriptor_count(range.count, desc.boundlessRangeSize,
                                                                   device->descriptor_limit(binding.descriptorType));
                boundlessCount = binding.descriptorCount;
            }
        }
        // One table entry per declared descriptor lets locate work without a search. Ranges of 2
        // and 3 descriptors give bases 0,0,2,2,2 and binding indices 0,0,1,1,1. The declared
        // range.count is used even when the fallback shrank the binding, so flat indices mean the
        // same on every device.
        for (uint32_t j = 0; j < range.count; j++) {
            descriptorIndexBases.push_back(descriptorTotal);
            // This is the position in setBindings, not the Vulkan binding number, which comes from
            // the description and may differ.
            descriptorBindingIndices.push_back(i);
        }
        descriptorTotal += range.count;
        setBindings.push_back(binding);
    }

    // 3. Binding flags for a boundless last range (descriptor indexing only).
    VkDescriptorSetLayoutCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    thread_local platform::ThreadScratch<std::vector<VkDescriptorBindingFlags>> t_bindingFlags;
    std::vector<VkDescriptorBindingFlags>& bindingFlags = t_bindingFlags.get();
    VkDescriptorSetLayoutBindingFlagsCreateInfo flagsInfo = {
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO};
    if (variableCount) {
        // Vulkan wants one flags entry per binding once this record is chained, so the earlier
        // bindings get 0 and only the last one is marked. back() has an element here because
        // variableCount implies at least one range. Vulkan also requires the variable-count
        // binding to have the highest binding number in the set, so the description's last range
        // must carry it.
        bindingFlags.assign(setBindings.size(), 0);
        bindingFlags.back() = VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT | VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT |
                              VK_DESCRIPTOR_BINDING_VARIABLE_DESCRIPTOR_COUNT_BIT;
        flagsInfo.bindingCount = static_cast<uint32_t>(bindingFlags.size());
        flagsInfo.pBindingFlags = bindingFlags.data();
        info.pNext = &flagsInfo;
        // A layout with this flag can only be allocated from a pool created with the matching
        // update-after-bind flag, which the set's constructor derives from variableCount.
        info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    }

    // 4. The layout.
    info.bindingCount = static_cast<uint32_t>(setBindings.size());
    info.pBindings = setBindings.empty() ? nullptr : setBindings.data();
    VkResult result = vkCreateDescriptorSetLayout(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateDescriptorSetLayout", result);
        vk = VK_NULL_HANDLE;
    }
    // setBindings lives as long as the layout, while the sampler array is per-thread scratch that
    // the next layout built on this thread refills. Vulkan has finished reading the pointers once
    // the create call returns, so they are dropped here.
    for (VkDescriptorSetLayoutBinding& binding : setBindings) binding.pImmutableSamplers = nullptr;
}

VulkanDescriptorSetLayout::~VulkanDescriptorSetLayout() {
    if (vk != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device->vk, vk, nullptr);
}

// ---------------------------------------------------------------------------------------------

VulkanDescriptorSet::VulkanDescriptorSet(VulkanDevice* owner, const DescriptorSetDescription& desc) : device(owner) {
    // 2. The layout (its bounded fallback decides the pool size of a boundless range).
    setLayout = std::make_unique<VulkanDescriptorSetLayout>(device, desc);
    const bool boundless = desc.lastRangeIsBoundless && desc.descriptorRangesCount > 0;

    // 1. Pool sizes per type.
    thread_local platform::ThreadScratch<std::map<VkDescriptorType, uint32_t>> t_typeCounts;
    std::map<VkDescriptorType, uint32_t>& typeCounts = t_typeCounts.get();
    // The map outlives this call, and the loop below adds to its entries, so it has to start empty
    // or counts from an earlier set would be included.
    typeCounts.clear();
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const DescriptorRange& range = desc.descriptorRanges[i];
        const VkDescriptorType type = to_vk_descriptor_type(range.type);
        const bool last = i + 1 == desc.descriptorRangesCount;
        // Ranges of the same type add up: 4 sampled images plus a boundless sampled-image range
        // with boundlessCount 100 ask for 104. Using range.count for the boundless range would
        // reserve the declared maximum instead.
        typeCounts[type] += (boundless && last) ? setLayout->boundlessCount : range.count;
    }

    // 3. The pool, sized for exactly this set.
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& entry : typeCounts) sizes.push_back({entry.first, entry.second});
    VkDescriptorPoolCreateInfo poolInfo = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Must mirror the flag on the layout: Vulkan refuses to allocate an update-after-bind layout
    // from a pool without this bit.
    poolInfo.flags = setLayout->variableCount ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0;
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = static_cast<uint32_t>(sizes.size());
    poolInfo.pPoolSizes = sizes.empty() ? nullptr : sizes.data();
    VkResult result = vkCreateDescriptorPool(device->vk, &poolInfo, nullptr, &descriptorPool);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateDescriptorPool", result);
        descriptorPool = VK_NULL_HANDLE;
        // Without a pool there is nothing to allocate from, so the constructor stops here;
        // setLayout stays valid and is released with the object.
        return;
    }

    // 4. The set.
    VkDescriptorSetAllocateInfo allocateInfo = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    allocateInfo.descriptorPool = descriptorPool;
    allocateInfo.descriptorSetCount = 1;
    allocateInfo.pSetLayouts = &setLayout->vk;
    VkDescriptorSetVariableDescriptorCountAllocateInfo countInfo = {
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO};
    // Kept in a local so that countInfo can point at it during the allocate call. It is the actual
    // array length: a range declared with 1000 descriptors and a boundlessRangeSize of 50 yields a
    // set with 50. Vulkan requires it not to exceed the declared count.
    const uint32_t variableCount = setLayout->boundlessCount;
    if (setLayout->variableCount) {
        countInfo.descriptorSetCount = 1;
        countInfo.pDescriptorCounts = &variableCount;
        allocateInfo.pNext = &countInfo;
    }
    result = vkAllocateDescriptorSets(device->vk, &allocateInfo, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkAllocateDescriptorSets", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanDescriptorSet::~VulkanDescriptorSet() {
    // Destroying the pool frees the set with it, so vk needs no release of its own. Vulkan
    // requires that no pending command buffer still uses the set at this point.
    if (descriptorPool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device->vk, descriptorPool, nullptr);
    setLayout.reset();
}

// Maps a flat index to a binding and element by table lookup. With ranges of 2 and 3 descriptors,
// index 3 finds setBindings[1] and base 2, hence element 1. An index past the tables returns false
// with the outputs untouched, so callers must check the result before using them.
bool VulkanDescriptorSet::locate(uint32_t descriptorIndex, uint32_t& binding, uint32_t& arrayElement,
                                 VkDescriptorType& type) const {
    if (descriptorIndex >= setLayout->descriptorBindingIndices.size()) return false;
    const VkDescriptorSetLayoutBinding& setBinding =
        setLayout->setBindings[setLayout->descriptorBindingIndices[descriptorIndex]];
    binding = setBinding.binding;
    arrayElement = descriptorIndex - setLayout->descriptorIndexBases[descriptorIndex];
    type = setBinding.descriptorType;
    // A bounded fallback of a boundless range has fewer descriptors than its range declares.
    return arrayElement < setBinding.descriptorCount;
}

// Common end of all the setters, writing exactly one descriptor. The type comes from the layout
// rather than from the caller, and Vulkan reads just the info pointer that matches that type, so
// the setter used has to suit the range. Acceleration structures have no info pointer and arrive
// through next instead.
void VulkanDescriptorSet::write_descriptor(uint32_t descriptorIndex, const VkDescriptorBufferInfo* bufferInfo,
                                           const VkDescriptorImageInfo* imageInfo, const VkBufferView* texelBufferView,
                                           const void* next) {
    // A set whose allocation failed ignores writes silently; the failure was already printed by
    // the constructor.
    if (vk == VK_NULL_HANDLE) return;
    uint32_t binding = 0;
    uint32_t arrayElement = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
    if (!locate(descriptorIndex, binding, arrayElement, type)) {
        fprintf(stderr, "Descriptor index %u lies outside the descriptor set.\n", descriptorIndex);
        return;
    }
    VkWriteDescriptorSet write = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.pNext = next;
    write.dstSet = vk;
    write.dstBinding = binding;
    write.dstArrayElement = arrayElement;
    write.descriptorCount = 1;
    write.descriptorType = type;
    write.pBufferInfo = bufferInfo;
    write.pImageInfo = imageInfo;
    write.pTexelBufferView = texelBufferView;
    vkUpdateDescriptorSets(device->vk, 1, &write, 0, nullptr);
}

void VulkanDescriptorSet::set_buffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                                     const BufferStructuredView* bufferStructuredView,
                                     const RenderBufferFormattedView* bufferFormattedView) {
    // A null resource leaves the descriptor as it was instead of clearing it. The other setters do
    // the same.
    if (buffer == nullptr) return;
    const VulkanBuffer* vulkanBuffer = static_cast<const VulkanBuffer*>(buffer);
    VkDescriptorBufferInfo bufferInfo = {};
    bufferInfo.buffer = vulkanBuffer->vk;
    // The view counts in elements and Vulkan in bytes: firstElement 10 with a stride of 16 gives
    // offset 160. The cast comes before the multiplication so that the product is formed in 64
    // bits.
    bufferInfo.offset = bufferStructuredView != nullptr ? static_cast<uint64_t>(bufferStructuredView->firstElement) *
                                                              bufferStructuredView->structureByteStride
                                                        : 0;
    bufferInfo.range = bufferSize != 0 ? bufferSize : vulkanBuffer->desc.size;
    if (bufferFormattedView != nullptr) {
        const VkBufferView view = static_cast<const VulkanBufferFormattedView*>(bufferFormattedView)->vk;
        // Both records are passed, and the layout's type decides which one Vulkan reads: texel
        // buffer types take the view, plain buffer types the buffer info. The local view only has
        // to last until the update call returns.
        write_descriptor(descriptorIndex, &bufferInfo, nullptr, &view, nullptr);
    } else {
        write_descriptor(descriptorIndex, &bufferInfo, nullptr, nullptr, nullptr);
    }
}

void VulkanDescriptorSet::set_texture(uint32_t descriptorIndex, const RenderTexture* texture,
                                      TextureLayout textureLayout, const RenderTextureView* textureView) {
    if (texture == nullptr) return;
    VkDescriptorImageInfo imageInfo = {};
    // Without an explicit view the texture's own imageView is bound. The layout given must be the
    // one the image is in when shaders access the descriptor, because Vulkan does no transition
    // here.
    imageInfo.imageView = textureView != nullptr ? static_cast<const VulkanTextureView*>(textureView)->vk
                                                 : static_cast<const VulkanTexture*>(texture)->imageView;
    imageInfo.imageLayout = to_vk_image_layout(textureLayout);
    write_descriptor(descriptorIndex, nullptr, &imageInfo, nullptr, nullptr);
}

void VulkanDescriptorSet::set_sampler(uint32_t descriptorIndex, const RenderSampler* sampler) {
    if (sampler == nullptr) return;
    VkDescriptorImageInfo imageInfo = {};
    imageInfo.sampler = static_cast<const VulkanSampler*>(sampler)->vk;
    // Samplers travel in the image info record, but Vulkan ignores the layout and view for a pure
    // sampler descriptor.
    imageInfo.imageLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    write_descriptor(descriptorIndex, nullptr, &imageInfo, nullptr, nullptr);
}

void VulkanDescriptorSet::set_acceleration_structure(uint32_t descriptorIndex,
                                                     const RenderAccelerationStructure* accelerationStructure) {
    if (accelerationStructure == nullptr) return;
    const VkAccelerationStructureKHR handle =
        static_cast<const VulkanAccelerationStructure*>(accelerationStructure)->vk;
    VkWriteDescriptorSetAccelerationStructureKHR structureWrite = {
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR};
    // Vulkan requires this count to equal the descriptorCount of the write it extends, which
    // write_descriptor fixes at 1. Both the handle and this record are locals that are read before
    // the update call returns.
    structureWrite.accelerationStructureCount = 1;
    structureWrite.pAccelerationStructures = &handle;
    write_descriptor(descriptorIndex, nullptr, nullptr, nullptr, &structureWrite);
}

// ---------------------------------------------------------------------------------------------

VulkanPipelineLayout::VulkanPipelineLayout(VulkanDevice* owner, const PipelineLayoutDescription& desc)
    : device(owner) {
    for (uint32_t i = 0; i < desc.pushConstantRangesCount; i++) {
        const PushConstantRange& range = desc.pushConstantRanges[i];
        pushConstantRanges.push_back({to_vk_shader_stages(range.stageFlags), range.offset, range.size});
    }
    thread_local platform::ThreadScratch<std::vector<VkDescriptorSetLayout>> t_setLayoutHandles;
    std::vector<VkDescriptorSetLayout>& setLayoutHandles = t_setLayoutHandles.get();
    setLayoutHandles.clear();
    for (uint32_t i = 0; i < desc.descriptorSetDescsCount; i++) {
        // The position in the array becomes the set number that shaders use. These layouts are
        // separate objects from those a VulkanDescriptorSet builds for itself; Vulkan treats the
        // two as compatible when they are identically defined, so both must come from equivalent
        // descriptions.
        descriptorSetLayouts.push_back(std::make_unique<VulkanDescriptorSetLayout>(device, desc.descriptorSetDescs[i]));
        setLayoutHandles.push_back(descriptorSetLayouts.back()->vk);
    }
    VkPipelineLayoutCreateInfo info = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = static_cast<uint32_t>(setLayoutHandles.size());
    info.pSetLayouts = setLayoutHandles.empty() ? nullptr : setLayoutHandles.data();
    info.pushConstantRangeCount = static_cast<uint32_t>(pushConstantRanges.size());
    info.pPushConstantRanges = pushConstantRanges.empty() ? nullptr : pushConstantRanges.data();
    VkResult result = vkCreatePipelineLayout(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreatePipelineLayout", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanPipelineLayout::~VulkanPipelineLayout() {
    // The set layouts are released afterwards through the same device, which therefore has to
    // outlive this object.
    if (vk != VK_NULL_HANDLE) vkDestroyPipelineLayout(device->vk, vk, nullptr);
    descriptorSetLayouts.clear();
}

}  // namespace rhi
