#pragma once

// Placement of ranges inside one block of memory (a Vulkan memory block, a Direct3D 12 heap for
// placed resources): a best-fit free list with coalescing. Pure, no graphics API. Shared by the
// back ends and private to them; the caller serialises access (the back ends' allocator lock).

#include <cstdint>
#include <map>
#include <optional>

#include "rhi/render_format.hpp"  // align_up

namespace rhi {

class RangeAllocator {
public:
    explicit RangeAllocator(uint64_t size);

    // Offset of a new range of `size` bytes (0 counts as 1) aligned to `alignment` (a power of
    // two, or 0/1), or nothing when no free range fits.
    std::optional<uint64_t> allocate(uint64_t size, uint64_t alignment);
    // Frees the range that starts at `offset`; false when no allocation starts there.
    bool free(uint64_t offset);

    uint64_t size() const { return size_; }
    uint64_t used_bytes() const { return used_bytes_; }
    uint64_t free_bytes() const;
    uint64_t largest_free_range() const;
    size_t allocation_count() const { return allocations_.size(); }
    size_t free_range_count() const { return free_ranges_.size(); }
    bool empty() const { return allocations_.empty(); }

private:
    uint64_t size_;
    uint64_t used_bytes_ = 0;
    std::map<uint64_t, uint64_t> free_ranges_;  // offset -> size
    std::map<uint64_t, uint64_t> allocations_;  // offset -> size
};

}  // namespace rhi
