// Placement and freeing of the Vulkan back end's own device-memory allocator.
#include <gtest/gtest.h>

#include "vulkan_allocator.hpp"

using rhi::vkmem::BlockSuballocator;
using rhi::vkmem::find_memory_type_index;

TEST(BlockSuballocator, PlacesAlignedRangesOneAfterAnother) {
    BlockSuballocator block(1024);
    EXPECT_EQ(block.allocate(100, 1), 0u);
    EXPECT_EQ(block.allocate(100, 256), 256u);  // aligned up, the gap stays free
    EXPECT_EQ(block.allocate(50, 1), 100u);  // the gap [100, 256) is the best fit
    EXPECT_EQ(block.used_bytes(), 250u);
    EXPECT_EQ(block.allocation_count(), 3u);
}

TEST(BlockSuballocator, RefusesWhatDoesNotFit) {
    BlockSuballocator block(256);
    EXPECT_TRUE(block.allocate(200, 1).has_value());
    EXPECT_FALSE(block.allocate(100, 1).has_value());
    EXPECT_FALSE(block.allocate(56, 64).has_value());  // 56 bytes are free at 200, but not aligned to 64
    EXPECT_TRUE(block.allocate(56, 8).has_value());
    EXPECT_FALSE(block.allocate(1, 1).has_value());
    EXPECT_EQ(block.largest_free_range(), 0u);
}

TEST(BlockSuballocator, FreeingCoalescesNeighbours) {
    BlockSuballocator block(300);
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

TEST(BlockSuballocator, FreeOfAnUnknownOffsetChangesNothing) {
    BlockSuballocator block(128);
    const auto a = block.allocate(64, 1);
    ASSERT_TRUE(a);
    EXPECT_FALSE(block.free(32));
    EXPECT_FALSE(block.free(*a + 1));
    EXPECT_EQ(block.allocation_count(), 1u);
    EXPECT_TRUE(block.free(*a));
    EXPECT_FALSE(block.free(*a));  // twice
}

TEST(BlockSuballocator, BestFitPrefersTheSmallestHole) {
    BlockSuballocator block(1000);
    const auto a = block.allocate(100, 1);  // [0,100)
    const auto b = block.allocate(300, 1);  // [100,400)
    const auto c = block.allocate(50, 1);   // [400,450)
    const auto d = block.allocate(100, 1);  // [450,550)
    ASSERT_TRUE(a && b && c && d);
    block.free(*b);  // hole of 300
    block.free(*d);  // hole of 100 + the tail: [450,1000)
    EXPECT_EQ(block.allocate(250, 1), 100u);  // the 300 hole fits more tightly than the 550 tail
}

TEST(BlockSuballocator, ManyAllocationsReturnToOneFreeRange) {
    BlockSuballocator block(1 << 20);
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

TEST(MemoryTypes, RequiredPreferredAndNotPreferredFlags) {
    VkPhysicalDeviceMemoryProperties props = {};
    props.memoryTypeCount = 4;
    props.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    props.memoryTypes[1].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    props.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT |
                                         VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    props.memoryTypes[3].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    using rhi::vkmem::MemoryUsage;
    auto pick = [&](uint32_t bits, MemoryUsage usage) {
        VkMemoryPropertyFlags r = 0, p = 0, n = 0;
        rhi::vkmem::memory_usage_flags(usage, r, p, n);
        return find_memory_type_index(props, bits, r, p, n);
    };
    EXPECT_EQ(pick(0xF, MemoryUsage::DEVICE_LOCAL), 0);
    EXPECT_EQ(pick(0xF, MemoryUsage::HOST_SEQUENTIAL_WRITE), 1);
    EXPECT_EQ(pick(0xF, MemoryUsage::HOST_RANDOM_ACCESS), 2);
    EXPECT_EQ(pick(0xF, MemoryUsage::DEVICE_LOCAL_HOST_VISIBLE), 3);
    EXPECT_EQ(pick(0x1, MemoryUsage::HOST_SEQUENTIAL_WRITE), -1);  // required flags missing
    EXPECT_EQ(pick(0x2, MemoryUsage::DEVICE_LOCAL), 1);  // only type 1 allowed: preferences are not required
}
