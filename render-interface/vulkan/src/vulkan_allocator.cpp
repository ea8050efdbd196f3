/*
 * Places Vulkan buffers and images in device memory, mostly as ranges inside large blocks so that
 * few vkAllocateMemory calls are needed. Creating a resource makes the handle, reads its
 * requirements, picks a memory type, takes a range from a BlockList or a dedicated allocation, and
 * binds the two. A BlockList calls back into MemoryAllocator for device memory and for the block
 * counters. The lists take no lock when they allocate, free or reserve, and rely on the allocator
 * holding its mutex around those calls. Host-visible memory is mapped once for its whole life, so
 * map and unmap only keep caches in step.
 */
#include "vulkan_allocator.hpp"

#include <algorithm>
#include <cstdio>

namespace rhi::vkmem {

namespace {

constexpr uint64_t default_block_size = 64ull * 1024 * 1024;

}  // namespace

// ---------------------------------------------------------------------------------------------

int find_memory_type_index(const VkPhysicalDeviceMemoryProperties& properties, uint32_t typeBits,
                           VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred,
                           VkMemoryPropertyFlags notPreferred) {
    // typeBits and required are hard filters; the rest is a score of preferred bits present minus
    // unwanted bits present. For HOST_SEQUENTIAL_WRITE, a coherent type scores 1 and a coherent,
    // cached one 1 - 1 = 0, so the uncached type wins. The result is -1 when no type passes the
    // filters.
    int best = -1;
    int bestScore = 0;
    // typeBits has 32 bits, and shifting by 32 or more would be undefined.
    for (uint32_t i = 0; i < properties.memoryTypeCount && i < 32; i++) {
        if ((typeBits & (1u << i)) == 0) continue;
        const VkMemoryPropertyFlags flags = properties.memoryTypes[i].propertyFlags;
        if ((flags & required) != required) continue;
        const int score = __builtin_popcount(flags & preferred) - __builtin_popcount(flags & notPreferred);
        // The first match is taken whatever its score, so a type scoring -1 is still better than
        // none. A tie keeps the lower index, which follows Vulkan's ordering of equal types by
        // speed.
        if (best < 0 || score > bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

void memory_usage_flags(MemoryUsage usage, VkMemoryPropertyFlags& required, VkMemoryPropertyFlags& preferred,
                        VkMemoryPropertyFlags& notPreferred) {
    switch (usage) {
        case MemoryUsage::DEVICE_LOCAL:
            // Nothing is required, so this falls back to any type the resource allows when none is
            // device-local.
            required = 0;
            preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
            notPreferred = 0;
            break;
        case MemoryUsage::HOST_SEQUENTIAL_WRITE:
            required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
            preferred = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            notPreferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
            break;
        case MemoryUsage::HOST_RANDOM_ACCESS:
            required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
            // A type with both bits scores 2. One with only one of them scores 1, so between a
            // cached and a coherent type the lower index decides; map and unmap handle the
            // non-coherent case.
            preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            notPreferred = 0;
            break;
        case MemoryUsage::DEVICE_LOCAL_HOST_VISIBLE:
            // Both bits are required: on a device with no such type the search gives -1 and
            // allocate returns VK_ERROR_FEATURE_NOT_PRESENT.
            required = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
            preferred = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            notPreferred = 0;
            break;
    }
}

// ---------------------------------------------------------------------------------------------

BlockList::BlockList(MemoryAllocator& allocator, uint32_t memoryType, uint64_t blockSize, uint32_t minBlockCount,
                     uint32_t maxBlockCount, bool keepOneEmpty)
    : allocator_(allocator),
      memory_type_(memoryType),
      block_size_(blockSize),
      min_block_count_(minBlockCount),
      max_block_count_(maxBlockCount),
      keep_one_empty_(keepOneEmpty) {}

// Live allocations are only reported; their memory is released all the same, so they must be freed
// before the list goes. The allocator must outlive the list, which calls it here.
BlockList::~BlockList() {
    // Stands for "is mapped": allocate_device_memory maps every host-visible allocation.
    const bool hostVisible = (allocator_.memory_properties().memoryTypes[memory_type_].propertyFlags &
                              VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
    for (auto& block : blocks_) {
        if (!block->placement.empty()) {
            fprintf(stderr, "Vulkan memory block freed with %zu live allocations.\n",
                    block->placement.allocation_count());
        }
        allocator_.free_device_memory(block->memory, hostVisible);
        allocator_.add_block_stats(-1, -static_cast<int64_t>(block->placement.size()));
    }
}

VkResult BlockList::create_block(Block*& out) {
    // A maximum of 0 means no limit.
    if (max_block_count_ != 0 && blocks_.size() >= max_block_count_) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    auto block = std::make_unique<Block>(block_size_);
    VkResult result = allocator_.allocate_device_memory(memory_type_, block_size_, block->memory, block->mapped);
    if (result != VK_SUCCESS) return result;
    allocator_.add_block_stats(1, static_cast<int64_t>(block_size_));
    out = block.get();
    // The block joins the list only once its memory exists, so a failure above leaves the list and
    // the counters unchanged.
    blocks_.push_back(std::move(block));
    return VK_SUCCESS;
}

// When one block fails, those already made stay in the list.
VkResult BlockList::reserve_min_blocks() {
    while (blocks_.size() < min_block_count_) {
        Block* block = nullptr;
        VkResult result = create_block(block);
        if (result != VK_SUCCESS) return result;
    }
    return VK_SUCCESS;
}

// First fit over the blocks in list order, then one new block. out is written only on success,
// which MemoryAllocator::allocate relies on.
VkResult BlockList::allocate(uint64_t size, uint64_t alignment, Allocation& out) {
    // A block cannot grow, so a larger request would only create a block it does not fit. Pool
    // requests have no dedicated fallback and end here.
    if (size > block_size_) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    for (auto& block : blocks_) {
        if (auto offset = block->placement.allocate(size, alignment)) {
            out.memory = block->memory;
            out.offset = *offset;
            out.size = size;
            out.memoryType = memory_type_;
            // The block has a single mapping, so the pointer is its base plus the offset: a range
            // at offset 4096 starts 4096 bytes into it.
            out.mapped = block->mapped != nullptr ? static_cast<uint8_t*>(block->mapped) + *offset : nullptr;
            out.dedicated = false;
            // free() uses the list and the block to find the way back without a search by memory
            // handle.
            out.list = this;
            out.block = block.get();
            return VK_SUCCESS;
        }
    }
    Block* block = nullptr;
    VkResult result = create_block(block);
    if (result != VK_SUCCESS) return result;
    auto offset = block->placement.allocate(size, alignment);
    if (!offset) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    out.memory = block->memory;
    out.offset = *offset;
    out.size = size;
    out.memoryType = memory_type_;
    out.mapped = block->mapped != nullptr ? static_cast<uint8_t*>(block->mapped) + *offset : nullptr;
    out.dedicated = false;
    out.list = this;
    out.block = block;
    return VK_SUCCESS;
}

// The range is identified by its offset alone. The block's memory goes back to the driver only
// when the block is empty and the list is above its minimum.
void BlockList::free(Allocation& allocation) {
    Block* freed = allocation.block;
    freed->placement.free(allocation.offset);
    if (!freed->placement.empty()) return;
    if (blocks_.size() <= min_block_count_) return;

    // The default lists keep one empty block to avoid churn; pools release down to their minimum.
    if (keep_one_empty_) {
        // The count includes the block just emptied. With a count of 1 it is the sole spare and
        // stays; with 2 another empty block remains, so this one is released.
        size_t emptyBlocks = 0;
        for (auto& block : blocks_) emptyBlocks += block->placement.empty() ? 1 : 0;
        if (emptyBlocks <= 1) return;
    }
    const bool hostVisible = (allocator_.memory_properties().memoryTypes[memory_type_].propertyFlags &
                              VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->get() == freed) {
            allocator_.free_device_memory(freed->memory, hostVisible);
            allocator_.add_block_stats(-1, -static_cast<int64_t>(freed->placement.size()));
            // Erasing destroys the Block, so its memory handle and size are read before this.
            blocks_.erase(it);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------

MemoryAllocator::MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress,
                                 uint64_t blockSize)
    : device_(device), buffer_device_address_(bufferDeviceAddress), block_size_(blockSize) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memory_properties_);
    VkPhysicalDeviceProperties properties = {};
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    buffer_image_granularity_ = properties.limits.bufferImageGranularity;
    // map and unmap divide by this value, so it must not be 0.
    non_coherent_atom_size_ = std::max<uint64_t>(1, properties.limits.nonCoherentAtomSize);
    // One list for each memory type, in order, so a type index is also the list's index. The lists
    // start with no blocks, have no limit and keep one empty block. preferred_block_size reads
    // memory_properties_, which must be filled by now.
    for (uint32_t i = 0; i < memory_properties_.memoryTypeCount; i++) {
        default_lists_.push_back(std::make_unique<BlockList>(*this, i, preferred_block_size(i), 0, 0, true));
    }
}

// The lists call back into the allocator as they free blocks, so they are cleared here while all
// other members, and the VkDevice, still exist.
MemoryAllocator::~MemoryAllocator() { default_lists_.clear(); }

// A size given to the constructor wins. Otherwise a heap of up to 1 GiB gets blocks of an eighth
// of its size, at least 1 MiB: 256 MiB gives 32 MiB, while 4 MiB gives 512 KiB, raised to 1 MiB.
// Larger heaps use default_block_size.
uint64_t MemoryAllocator::preferred_block_size(uint32_t memoryType) const {
    if (block_size_ != 0) return block_size_;
    const uint32_t heap = memory_properties_.memoryTypes[memoryType].heapIndex;
    const uint64_t heapSize = memory_properties_.memoryHeaps[heap].size;
    if (heapSize <= 1024ull * 1024 * 1024) return std::max<uint64_t>(align_up(heapSize / 8, 32), 1024 * 1024);
    return default_block_size;
}

int MemoryAllocator::find_memory_type(uint32_t typeBits, MemoryUsage usage) const {
    VkMemoryPropertyFlags required = 0, preferred = 0, notPreferred = 0;
    memory_usage_flags(usage, required, preferred, notPreferred);
    return find_memory_type_index(memory_properties_, typeBits, required, preferred, notPreferred);
}

VkResult MemoryAllocator::allocate_device_memory(uint32_t memoryType, uint64_t size, VkDeviceMemory& memory,
                                                 void*& mapped) {
    VkMemoryAllocateInfo info = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = memoryType;
    VkMemoryAllocateFlagsInfo flagsInfo = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
    // Vulkan requires this flag on memory bound to a buffer whose address is taken. A block does
    // not know which buffers it will hold, so all memory gets it.
    if (buffer_device_address_) {
        flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        info.pNext = &flagsInfo;
    }
    VkResult result = vkAllocateMemory(device_, &info, nullptr, &memory);
    if (result != VK_SUCCESS) return result;
    mapped = nullptr;
    if (memory_properties_.memoryTypes[memoryType].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        // Vulkan forbids mapping memory that is already mapped, so the whole allocation is mapped
        // once and its ranges share the mapping.
        result = vkMapMemory(device_, memory, 0, VK_WHOLE_SIZE, 0, &mapped);
        if (result != VK_SUCCESS) {
            // Without a mapping the memory is given back, so a failure leaves nothing for the
            // caller to free.
            vkFreeMemory(device_, memory, nullptr);
            memory = VK_NULL_HANDLE;
            return result;
        }
    }
    return VK_SUCCESS;
}

// mapped must tell the truth, since vkUnmapMemory is valid only on mapped memory.
void MemoryAllocator::free_device_memory(VkDeviceMemory memory, bool mapped) {
    if (memory == VK_NULL_HANDLE) return;
    if (mapped) vkUnmapMemory(device_, memory);
    vkFreeMemory(device_, memory, nullptr);
}

// Takes signed changes, so releasing a block passes -1 and its negated size. It does not lock:
// allocate and free reach it with mutex_ held, and a std::mutex cannot be locked twice by one
// thread.
void MemoryAllocator::add_block_stats(int64_t blocks, int64_t bytes) {
    block_count_ = static_cast<size_t>(static_cast<int64_t>(block_count_) + blocks);
    block_bytes_ = static_cast<uint64_t>(static_cast<int64_t>(block_bytes_) + bytes);
}

VkResult MemoryAllocator::allocate(const VkMemoryRequirements& requirements, const AllocationRequest& request,
                                   Allocation& allocation) {
    // Cleared before any return, so that after a failure free() finds nothing to release;
    // create_bound depends on this.
    allocation = Allocation();
    std::lock_guard<std::mutex> lock(mutex_);
    // Starting each range on a bufferImageGranularity boundary keeps linear and optimal resources
    // off the same granularity page. The largest value satisfies the others as long as they are
    // powers of two: 256 and 1024 give 1024.
    const uint64_t alignment = std::max<uint64_t>(
        {requirements.alignment, request.minAlignment, buffer_image_granularity_, 1});

    if (request.pool != nullptr) {
        BlockList* pool = request.pool;
        // A pool has one fixed memory type, so request.usage and request.dedicated play no part
        // here; a resource that cannot live in that type is refused.
        if ((requirements.memoryTypeBits & (1u << pool->memory_type())) == 0) return VK_ERROR_FEATURE_NOT_PRESENT;
        VkResult result = pool->allocate(requirements.size, alignment, allocation);
        if (result == VK_SUCCESS) used_bytes_ += allocation.size;
        return result;
    }

    const int memoryType = find_memory_type(requirements.memoryTypeBits, request.usage);
    if (memoryType < 0) return VK_ERROR_FEATURE_NOT_PRESENT;
    const uint32_t type = static_cast<uint32_t>(memoryType);

    // Dedicated memory starts at offset 0, so the alignment is not needed. list and block stay
    // unset, and the bytes are counted in dedicated_bytes_, not used_bytes_.
    if (request.dedicated || requirements.size > dedicated_threshold(type)) {
        void* mapped = nullptr;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkResult result = allocate_device_memory(type, requirements.size, memory, mapped);
        if (result != VK_SUCCESS) return result;
        allocation.memory = memory;
        allocation.offset = 0;
        allocation.size = requirements.size;
        allocation.memoryType = type;
        allocation.mapped = mapped;
        allocation.dedicated = true;
        dedicated_count_++;
        dedicated_bytes_ += requirements.size;
        return VK_SUCCESS;
    }

    // A failure is returned as it is; no other memory type is tried.
    VkResult result = default_lists_[type]->allocate(requirements.size, alignment, allocation);
    if (result == VK_SUCCESS) used_bytes_ += allocation.size;
    return result;
}

void MemoryAllocator::free(Allocation& allocation) {
    if (!allocation.valid()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (allocation.dedicated) {
        free_device_memory(allocation.memory, allocation.mapped != nullptr);
        dedicated_count_--;
        dedicated_bytes_ -= allocation.size;
    } else {
        used_bytes_ -= allocation.size;
        allocation.list->free(allocation);
    }
    // Clears the caller's object so it no longer refers to the released range. Copies of it are
    // not cleared and must not be used or freed.
    allocation = Allocation();
}

// Returns the lasting pointer, or null for memory the CPU cannot see. For non-coherent memory it
// first invalidates the range, so that the CPU reads what the device wrote.
void* MemoryAllocator::map(const Allocation& allocation) {
    if (allocation.mapped == nullptr) return nullptr;
    const VkMemoryPropertyFlags flags = memory_properties_.memoryTypes[allocation.memoryType].propertyFlags;
    if ((flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) == 0) {
        VkMappedMemoryRange range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
        range.memory = allocation.memory;
        // Vulkan wants the range in whole atoms, so the start is rounded down and the end up. With
        // an atom of 64, offset 100 and size 50, the start is 64, the end 150 becomes 192, and the
        // size is 128.
        range.offset = allocation.offset / non_coherent_atom_size_ * non_coherent_atom_size_;
        const uint64_t end = align_up(allocation.offset + allocation.size, non_coherent_atom_size_);
        range.size = allocation.dedicated ? VK_WHOLE_SIZE : end - range.offset;
        // The rounded end can pass the end of the block: 1000 becomes 1024 in a block of 1000
        // bytes. VK_WHOLE_SIZE then stops at the end of the memory. The dedicated test comes first
        // because such an allocation has no block.
        if (!allocation.dedicated && range.offset + range.size > allocation.block->placement.size()) {
            range.size = VK_WHOLE_SIZE;
        }
        vkInvalidateMappedMemoryRanges(device_, 1, &range);
    }
    return allocation.mapped;
}

// Flushes CPU writes to non-coherent memory, so it must follow the last write and come before the
// device reads. The mapping itself stays, and the range is rounded as in map.
void MemoryAllocator::unmap(const Allocation& allocation) {
    if (allocation.mapped == nullptr) return;
    const VkMemoryPropertyFlags flags = memory_properties_.memoryTypes[allocation.memoryType].propertyFlags;
    if ((flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) == 0) {
        VkMappedMemoryRange range = {VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
        range.memory = allocation.memory;
        range.offset = allocation.offset / non_coherent_atom_size_ * non_coherent_atom_size_;
        const uint64_t end = align_up(allocation.offset + allocation.size, non_coherent_atom_size_);
        range.size = allocation.dedicated ? VK_WHOLE_SIZE : end - range.offset;
        if (!allocation.dedicated && range.offset + range.size > allocation.block->placement.size()) {
            range.size = VK_WHOLE_SIZE;
        }
        vkFlushMappedMemoryRanges(device_, 1, &range);
    }
}

namespace {
// A buffer or an image made, placed by its memory requirements and bound; on any failure the
// resource and its memory are released and handle is left null.
template <typename Handle, typename Create, typename Requirements, typename Bind, typename Destroy>
VkResult create_bound(MemoryAllocator& allocator, const AllocationRequest& request, Handle& handle,
                      Allocation& allocation, Create create, Requirements requirements_of, Bind bind,
                      Destroy destroy) {
    handle = VK_NULL_HANDLE;
    VkResult result = create(handle);
    if (result != VK_SUCCESS) return result;
    VkMemoryRequirements requirements = {};
    requirements_of(handle, requirements);
    result = allocator.allocate(requirements, request, allocation);
    if (result == VK_SUCCESS) result = bind(handle, allocation);
    // Handles a failed allocation and a failed bind alike; in the first case allocation is already
    // cleared and free() does nothing.
    if (result != VK_SUCCESS) {
        allocator.free(allocation);
        destroy(handle);
        handle = VK_NULL_HANDLE;
    }
    return result;
}
}  // namespace

VkResult MemoryAllocator::create_buffer(const VkBufferCreateInfo& info, const AllocationRequest& request,
                                        VkBuffer& buffer, Allocation& allocation) {
    // Only the Vulkan calls differ between buffers and images. The mutex is held just inside
    // allocate and free, not while the resource is created or bound.
    return create_bound(
        *this, request, buffer, allocation, [&](VkBuffer& b) { return vkCreateBuffer(device_, &info, nullptr, &b); },
        [&](VkBuffer b, VkMemoryRequirements& r) { vkGetBufferMemoryRequirements(device_, b, &r); },
        [&](VkBuffer b, const Allocation& a) { return vkBindBufferMemory(device_, b, a.memory, a.offset); },
        [&](VkBuffer b) { vkDestroyBuffer(device_, b, nullptr); });
}

VkResult MemoryAllocator::create_image(const VkImageCreateInfo& info, const AllocationRequest& request,
                                       VkImage& image, Allocation& allocation) {
    return create_bound(
        *this, request, image, allocation, [&](VkImage& i) { return vkCreateImage(device_, &info, nullptr, &i); },
        [&](VkImage i, VkMemoryRequirements& r) { vkGetImageMemoryRequirements(device_, i, &r); },
        [&](VkImage i, const Allocation& a) { return vkBindImageMemory(device_, i, a.memory, a.offset); },
        [&](VkImage i) { vkDestroyImage(device_, i, nullptr); });
}

// The buffer goes before its range, so the range cannot be handed to another resource while this
// one is still bound to it. The device must have finished using it. A null buffer still has its
// allocation freed.
void MemoryAllocator::destroy_buffer(VkBuffer buffer, Allocation& allocation) {
    if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device_, buffer, nullptr);
    free(allocation);
}

// Same order as destroy_buffer, for the same reason.
void MemoryAllocator::destroy_image(VkImage image, Allocation& allocation) {
    if (image != VK_NULL_HANDLE) vkDestroyImage(device_, image, nullptr);
    free(allocation);
}

std::unique_ptr<BlockList> MemoryAllocator::create_pool(uint32_t memoryType, uint32_t minBlockCount,
                                                        uint32_t maxBlockCount, VkResult& result) {
    // The index is used on the memory type table below, so it is checked first.
    if (memoryType >= memory_properties_.memoryTypeCount) {
        result = VK_ERROR_FEATURE_NOT_PRESENT;
        return nullptr;
    }
    // With keepOneEmpty false, a pool shrinks to minBlockCount as its blocks empty. The caller
    // owns the pool and must destroy it before the allocator.
    auto pool = std::make_unique<BlockList>(*this, memoryType, preferred_block_size(memoryType), minBlockCount,
                                            maxBlockCount, false);
    std::lock_guard<std::mutex> lock(mutex_);
    // The pool is returned even when this fails, with the blocks it did get, so the caller must
    // look at result and not just at the pointer.
    result = pool->reserve_min_blocks();
    return pool;
}

// The lock makes the five values belong to one moment. usedBytes covers only ranges inside blocks:
// one 64 MiB block holding 10 MiB leaves 54 MiB between blockBytes and usedBytes, alignment gaps
// included.
AllocatorStatistics MemoryAllocator::statistics() const {
    std::lock_guard<std::mutex> lock(mutex_);
    AllocatorStatistics stats;
    stats.blockCount = block_count_;
    stats.blockBytes = block_bytes_;
    stats.dedicatedCount = dedicated_count_;
    stats.dedicatedBytes = dedicated_bytes_;
    stats.usedBytes = used_bytes_;
    return stats;
}

}  // namespace rhi::vkmem
