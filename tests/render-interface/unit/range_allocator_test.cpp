// Placement and freeing of ranges inside a block, shared by the back ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "rhi/range_allocator.hpp"

using rhi::RangeAllocator;

TEST(RangeAllocator, PlacesAlignedRangesOneAfterAnother) {
    RangeAllocator block(1024);
    EXPECT_EQ(block.allocate(100, 1), 0u);
    EXPECT_EQ(block.allocate(100, 256), 256u);  // aligned up, the gap stays free
    EXPECT_EQ(block.allocate(50, 1), 100u);  // the gap [100, 256) is the best fit
    EXPECT_EQ(block.used_bytes(), 250u);
    EXPECT_EQ(block.allocation_count(), 3u);
}

TEST(RangeAllocator, RefusesWhatDoesNotFit) {
    RangeAllocator block(256);
    EXPECT_TRUE(block.allocate(200, 1).has_value());
    EXPECT_FALSE(block.allocate(100, 1).has_value());
    EXPECT_FALSE(block.allocate(56, 64).has_value());  // 56 bytes are free at 200, but not aligned to 64
    EXPECT_TRUE(block.allocate(56, 8).has_value());
    EXPECT_FALSE(block.allocate(1, 1).has_value());
    EXPECT_EQ(block.largest_free_range(), 0u);
}

TEST(RangeAllocator, FreeingCoalescesNeighbours) {
    RangeAllocator block(300);
    const auto a = block.allocate(100, 1);
    const auto b = block.allocate(100, 1);
    const auto c = block.allocate(100, 1);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(block.free(*a));
    EXPECT_TRUE(block.free(*c));
    EXPECT_EQ(block.free_range_count(), 2u);
    EXPECT_FALSE(block.allocate(200, 1).has_value());  // fragmented
    EXPECT_TRUE(block.free(*b));
    EXPECT_EQ(block.free_range_count(), 1u);
    EXPECT_EQ(block.largest_free_range(), 300u);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(block.allocate(300, 1), 0u);
}

TEST(RangeAllocator, FreeOfAnUnknownOffsetChangesNothing) {
    RangeAllocator block(128);
    const auto a = block.allocate(64, 1);
    ASSERT_TRUE(a);
    EXPECT_FALSE(block.free(32));
    EXPECT_FALSE(block.free(*a + 1));
    EXPECT_EQ(block.allocation_count(), 1u);
    EXPECT_TRUE(block.free(*a));
    EXPECT_FALSE(block.free(*a));  // twice
}

TEST(RangeAllocator, BestFitPrefersTheSmallestHole) {
    RangeAllocator block(1000);
    const auto a = block.allocate(100, 1);  // [0,100)
    const auto b = block.allocate(300, 1);  // [100,400)
    const auto c = block.allocate(50, 1);   // [400,450)
    const auto d = block.allocate(100, 1);  // [450,550)
    ASSERT_TRUE(a && b && c && d);
    block.free(*b);  // hole of 300
    block.free(*d);  // hole of 100 + the tail: [450,1000)
    EXPECT_EQ(block.allocate(250, 1), 100u);  // the 300 hole fits more tightly than the 550 tail
}

TEST(RangeAllocator, ManyAllocationsReturnToOneFreeRange) {
    RangeAllocator block(1 << 20);
    std::vector<uint64_t> offsets;
    for (int i = 0; i < 200; i++) {
        auto offset = block.allocate(100 + i * 7, 16 << (i % 4));
        ASSERT_TRUE(offset);
        EXPECT_EQ(*offset % (16u << (i % 4)), 0u);
        offsets.push_back(*offset);
    }
    for (size_t i = 0; i < offsets.size(); i += 2) EXPECT_TRUE(block.free(offsets[i]));
    for (size_t i = 1; i < offsets.size(); i += 2) EXPECT_TRUE(block.free(offsets[i]));
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(block.free_range_count(), 1u);
    EXPECT_EQ(block.used_bytes(), 0u);
}

TEST(RangeAllocator, AHugeSizeNeverWrapsAroundTheBlock) {
    RangeAllocator block(4096);
    ASSERT_TRUE(block.allocate(100, 1).has_value());
    EXPECT_FALSE(block.allocate(std::numeric_limits<uint64_t>::max() - 50, 1).has_value());
    EXPECT_FALSE(block.allocate(std::numeric_limits<uint64_t>::max(), 256).has_value());
    EXPECT_EQ(block.used_bytes(), 100u);
}

// Random allocations and frees against a reference model of the live ranges: after every step no
// two live ranges overlap, each lies inside the block at its alignment, used plus free bytes make
// the block, a request fails only when no free range could hold it at any alignment, and freeing
// everything leaves one free range.
TEST(RangeAllocator, RandomAllocateAndFreeMatchesAReferenceModel) {
    constexpr uint64_t kBlock = 1 << 16;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        RangeAllocator block(kBlock);
        std::map<uint64_t, uint64_t> live;  // offset -> size, as the model sees it
        uint64_t live_bytes = 0;
        for (int step = 0; step < 3000; step++) {
            const bool allocate = live.empty() || random() % 100 < 55;
            if (allocate) {
                const uint64_t size = 1 + random() % (random() % 8 == 0 ? 8192 : 512);
                const uint64_t alignment = uint64_t(1) << (random() % 9);
                const uint64_t largest_before = block.largest_free_range();
                const auto offset = block.allocate(size, alignment);
                if (!offset) {
                    ASSERT_LT(largest_before, size + alignment - 1) << "refused although a range fits";
                    continue;
                }
                ASSERT_EQ(*offset % alignment, 0u);
                ASSERT_LE(*offset + size, kBlock);
                live[*offset] = size;
                live_bytes += size;
            } else {
                auto victim = live.begin();
                std::advance(victim, random() % live.size());
                if (victim->second > 1) {
                    ASSERT_FALSE(block.free(victim->first + 1)) << "no allocation starts inside another";
                }
                ASSERT_TRUE(block.free(victim->first));
                live_bytes -= victim->second;
                live.erase(victim);
            }
            uint64_t end_of_previous = 0;
            for (const auto& [offset, size] : live) {
                ASSERT_GE(offset, end_of_previous) << "overlapping ranges at step " << step;
                end_of_previous = offset + size;
            }
            ASSERT_EQ(block.used_bytes(), live_bytes);
            ASSERT_EQ(block.used_bytes() + block.free_bytes(), kBlock);
            ASSERT_EQ(block.allocation_count(), live.size());
        }
        for (const auto& range : live) ASSERT_TRUE(block.free(range.first));
        EXPECT_TRUE(block.empty());
        EXPECT_EQ(block.free_range_count(), 1u);
        EXPECT_EQ(block.largest_free_range(), kBlock);
    }
}
