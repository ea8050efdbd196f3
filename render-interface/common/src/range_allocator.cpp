/*
 * Hands out offsets within one numeric span and takes them back, without touching whatever memory
 * the offsets stand for. Free ranges are ordered by start offset and live allocations are keyed by
 * the offset handed out, so allocating splits a free range and freeing merges it with its
 * neighbours. No lock is taken here, so callers that share an allocator must serialise their
 * calls.
 */
#include "rhi/range_allocator.hpp"

#include <algorithm>
#include <iterator>

namespace rhi {

RangeAllocator::RangeAllocator(uint64_t size) : size_(size) {
    if (size > 0) free_ranges_.emplace(0, size);
}

std::optional<uint64_t> RangeAllocator::allocate(uint64_t size, uint64_t alignment) {
    // A zero-size request still takes one unit, so that its offset stays a unique key in
    // allocations_.
    if (size == 0) size = 1;
    auto best = free_ranges_.end();
    uint64_t bestWaste = UINT64_MAX;
    for (auto it = free_ranges_.begin(); it != free_ranges_.end(); ++it) {
        const uint64_t aligned = align_up(it->first, alignment);
        const uint64_t end = it->first + it->second;
        if (aligned > end || size > end - aligned) continue;  // no wrap-around for huge sizes
        const uint64_t waste = it->second - size;
        if (waste < bestWaste) {
            best = it;
            bestWaste = waste;
            if (waste == 0) break;
        }
    }
    if (best == free_ranges_.end()) return std::nullopt;

    const uint64_t rangeOffset = best->first;
    const uint64_t rangeEnd = best->first + best->second;
    const uint64_t offset = align_up(rangeOffset, alignment);
    free_ranges_.erase(best);
    // Alignment padding stays free and is not counted as used. With a free range at 10 of length
    // 100, size 32 and alignment 16, the offset is 16, leaving 6 units at 10 and 62 at 48.
    if (offset > rangeOffset) free_ranges_.emplace(rangeOffset, offset - rangeOffset);
    if (offset + size < rangeEnd) free_ranges_.emplace(offset + size, rangeEnd - (offset + size));
    allocations_.emplace(offset, size);
    used_bytes_ += size;
    return offset;
}

bool RangeAllocator::free(uint64_t offset) {
    auto found = allocations_.find(offset);
    if (found == allocations_.end()) return false;
    uint64_t start = offset;
    uint64_t end = offset + found->second;
    used_bytes_ -= found->second;
    allocations_.erase(found);

    // Coalesce with the free range after and the one before.
    auto next = free_ranges_.lower_bound(start);
    if (next != free_ranges_.end() && next->first == end) {
        end = next->first + next->second;
        next = free_ranges_.erase(next);
    }
    // next is now the first free range after the released one, or the end, so the entry before it
    // is the only candidate for a merge on the left.
    if (next != free_ranges_.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == start) {
            start = previous->first;
            free_ranges_.erase(previous);
        }
    }
    free_ranges_.emplace(start, end - start);
    return true;
}

uint64_t RangeAllocator::largest_free_range() const {
    uint64_t largest = 0;
    for (const auto& range : free_ranges_) largest = std::max(largest, range.second);
    return largest;
}

uint64_t RangeAllocator::free_bytes() const {
    uint64_t total = 0;
    for (const auto& range : free_ranges_) total += range.second;
    return total;
}

}  // namespace rhi
