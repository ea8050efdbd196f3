// The Vulkan back end's own device-memory allocator: the choice of memory type.
#include <gtest/gtest.h>

#include "vulkan_allocator.hpp"

using rhi::vkmem::find_memory_type_index;

TEST(MemoryTypes, RequiredPreferredAndNotPreferredFlags) {
    VkPhysicalDeviceMemoryProperties props = {};
    props.memoryTypeCount = 4;
    props.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    props.memoryTypes[1].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    props.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT |
                                         VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    props.memoryTypes[3].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    using rhi::vkmem::MemoryUsage;
    // Each case runs in two steps: the usage fills the required, preferred and not-preferred
    // flags, then the search applies them to the types whose bit is set in bits. Bit i stands for
    // type i, so 0x2 allows type 1 alone.
    auto pick = [&](uint32_t bits, MemoryUsage usage) {
        VkMemoryPropertyFlags r = 0, p = 0, n = 0;
        rhi::vkmem::memory_usage_flags(usage, r, p, n);
        return find_memory_type_index(props, bits, r, p, n);
    };
    EXPECT_EQ(pick(0xF, MemoryUsage::DEVICE_LOCAL), 0);
    EXPECT_EQ(pick(0xF, MemoryUsage::HOST_SEQUENTIAL_WRITE), 1);
    // Types 1 and 2 differ only in HOST_CACHED, so that bit alone separates this result from the
    // one above.
    EXPECT_EQ(pick(0xF, MemoryUsage::HOST_RANDOM_ACCESS), 2);
    EXPECT_EQ(pick(0xF, MemoryUsage::DEVICE_LOCAL_HOST_VISIBLE), 3);
    // Type 0 is only DEVICE_LOCAL, so the search gives -1, which must not be used as an index.
    EXPECT_EQ(pick(0x1, MemoryUsage::HOST_SEQUENTIAL_WRITE), -1);  // required flags missing
    EXPECT_EQ(pick(0x2, MemoryUsage::DEVICE_LOCAL), 1);  // only type 1 allowed: preferences are not required
}
