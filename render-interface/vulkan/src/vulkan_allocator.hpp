#pragma once

// The Vulkan back end's own device-memory allocator (Debian ships no Vulkan Memory Allocator).
// Buffers and images are sub-allocated from large VkDeviceMemory blocks, one list of blocks per
// memory type (and one per rhi pool); large resources and `committed` ones get a dedicated
// allocation. Host-visible blocks stay mapped for their whole life. Private to rhi_vulkan.

#include <volk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "rhi/range_allocator.hpp"

namespace rhi::vkmem {

using rhi::RangeAllocator;

// Index of the memory type in `typeBits` that has every `required` flag, scored by the
// `preferred` flags it has minus the `notPreferred` flags it has (lowest index on ties);
// -1 when none qualifies.
int find_memory_type_index(const VkPhysicalDeviceMemoryProperties& properties, uint32_t typeBits,
                           VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred,
                           VkMemoryPropertyFlags notPreferred);

// What kind of memory a resource asks for (the rhi heap types).
enum class MemoryUsage { DEVICE_LOCAL, HOST_SEQUENTIAL_WRITE, HOST_RANDOM_ACCESS, DEVICE_LOCAL_HOST_VISIBLE };

void memory_usage_flags(MemoryUsage usage, VkMemoryPropertyFlags& required, VkMemoryPropertyFlags& preferred,
                        VkMemoryPropertyFlags& notPreferred);

class MemoryAllocator;
class BlockList;

struct Block {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    RangeAllocator placement;
    void* mapped = nullptr;
    explicit Block(uint64_t size) : placement(size) {}
};

struct Allocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    uint32_t memoryType = UINT32_MAX;
    void* mapped = nullptr;  // CPU address of `offset`, or null for memory that is not host-visible
    bool dedicated = false;
    BlockList* list = nullptr;
    Block* block = nullptr;

    bool valid() const { return memory != VK_NULL_HANDLE; }
};

// The blocks of one memory type, either the allocator's default list or an rhi pool's.
class BlockList {
public:
    BlockList(MemoryAllocator& allocator, uint32_t memoryType, uint64_t blockSize, uint32_t minBlockCount,
              uint32_t maxBlockCount, bool keepOneEmpty);
    ~BlockList();
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;

    VkResult allocate(uint64_t size, uint64_t alignment, Allocation& out);  // under the allocator's lock
    void free(Allocation& allocation);  // under the allocator's lock
    VkResult reserve_min_blocks();

    uint32_t memory_type() const { return memory_type_; }
    uint64_t block_size() const { return block_size_; }
    size_t block_count() const { return blocks_.size(); }

private:
    VkResult create_block(Block*& out);

    MemoryAllocator& allocator_;
    uint32_t memory_type_;
    uint64_t block_size_;
    uint32_t min_block_count_;
    uint32_t max_block_count_;
    bool keep_one_empty_;
    std::vector<std::unique_ptr<Block>> blocks_;
};

struct AllocationRequest {
    MemoryUsage usage = MemoryUsage::DEVICE_LOCAL;
    bool dedicated = false;  // `committed`
    uint64_t minAlignment = 0;  // e.g. shaderGroupBaseAlignment of shader binding tables
    BlockList* pool = nullptr;  // an rhi pool's block list, or null for the default lists
};

struct AllocatorStatistics {
    size_t blockCount = 0;  // blocks of all default lists and pools
    size_t dedicatedCount = 0;
    uint64_t blockBytes = 0;
    uint64_t dedicatedBytes = 0;
    uint64_t usedBytes = 0;  // bytes of live sub-allocations
};

class MemoryAllocator {
public:
    // blockSize 0 picks 64 MiB (an eighth of heaps of 1 GiB or less).
    MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress,
                    uint64_t blockSize = 0);
    ~MemoryAllocator();
    MemoryAllocator(const MemoryAllocator&) = delete;
    MemoryAllocator& operator=(const MemoryAllocator&) = delete;

    VkResult create_buffer(const VkBufferCreateInfo& info, const AllocationRequest& request, VkBuffer& buffer,
                           Allocation& allocation);
    VkResult create_image(const VkImageCreateInfo& info, const AllocationRequest& request, VkImage& image,
                          Allocation& allocation);
    void destroy_buffer(VkBuffer buffer, Allocation& allocation);
    void destroy_image(VkImage image, Allocation& allocation);

    // Allocates memory for the given requirements (from the request's pool, or by usage).
    VkResult allocate(const VkMemoryRequirements& requirements, const AllocationRequest& request,
                      Allocation& allocation);
    void free(Allocation& allocation);

    // Host access: the CPU pointer (invalidating non-coherent memory first) and the flush after writes.
    void* map(const Allocation& allocation);
    void unmap(const Allocation& allocation);

    // A block list for an rhi pool; -1 memory type fails.
    std::unique_ptr<BlockList> create_pool(uint32_t memoryType, uint32_t minBlockCount, uint32_t maxBlockCount,
                                           VkResult& result);
    int find_memory_type(uint32_t typeBits, MemoryUsage usage) const;

    const VkPhysicalDeviceMemoryProperties& memory_properties() const { return memory_properties_; }
    uint64_t preferred_block_size(uint32_t memoryType) const;
    uint64_t dedicated_threshold(uint32_t memoryType) const { return preferred_block_size(memoryType) / 2; }
    AllocatorStatistics statistics() const;

    // For the block lists.
    VkResult allocate_device_memory(uint32_t memoryType, uint64_t size, VkDeviceMemory& memory, void*& mapped);
    void free_device_memory(VkDeviceMemory memory, bool mapped);
    void add_block_stats(int64_t blocks, int64_t bytes);

private:
    VkDevice device_;
    bool buffer_device_address_;
    uint64_t block_size_;
    uint64_t buffer_image_granularity_;
    uint64_t non_coherent_atom_size_;
    VkPhysicalDeviceMemoryProperties memory_properties_ = {};
    std::vector<std::unique_ptr<BlockList>> default_lists_;  // one per memory type
    mutable std::mutex mutex_;
    size_t block_count_ = 0;
    uint64_t block_bytes_ = 0;
    size_t dedicated_count_ = 0;
    uint64_t dedicated_bytes_ = 0;
    uint64_t used_bytes_ = 0;
};

}  // namespace rhi::vkmem
