// On lavapipe: buffers (map, write, unmap, copy), textures and views, the allocator.
#include <cstring>

#include "vulkan_internal.hpp"
#include "vulkan_test_support.hpp"

using namespace rhi;

namespace {

// Checks the Vulkan objects behind the public interface: each test creates resources through the
// shared device, casts them to their Vulkan types and inspects handles, allocations and layouts.
// The fixture empties the validation log before a test and fails the test with whatever the log
// holds afterwards, so a call that returns a good handle can still fail. The device and its
// allocator live on between tests, which is why allocator figures are compared with a snapshot and
// not with absolute numbers.
class VulkanResourceTest : public rhi_test::VulkanTest {};

// The cast is unchecked, so the buffer must come from the Vulkan device. The reference is valid
// only while the owning pointer lives.
VulkanBuffer& vk_buffer(RenderBuffer& buffer) { return static_cast<VulkanBuffer&>(buffer); }

}  // namespace

TEST_F(VulkanResourceTest, HeapTypesGetTheirUsageAndMemory) {
    auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(64));
    auto upload = device().create_buffer(BufferDescription::UploadBuffer(64));
    auto storage = device().create_buffer(BufferDescription::DefaultBuffer(64, BufferFlag::STORAGE | BufferFlag::FORMATTED));
    const VulkanDevice& vd = static_cast<const VulkanDevice&>(device());
    const auto& memory = vd.allocator->memory_properties();
    // memoryType is an index into the device's table, so the test looks up the flags of the chosen
    // type and does not expect a fixed index.
    EXPECT_TRUE(memory.memoryTypes[vk_buffer(*readback).allocation.memoryType].propertyFlags &
                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    EXPECT_TRUE(memory.memoryTypes[vk_buffer(*upload).allocation.memoryType].propertyFlags &
                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    // Vulkan allows a buffer view only on a buffer created with a texel-buffer usage, so flags
    // lost on the way to the buffer would show up as a validation failure.
    auto view = storage->create_buffer_formatted_view(PixelFormat::R32_UINT);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(static_cast<VulkanBufferFormattedView*>(view.get())->vk, VK_NULL_HANDLE);
}

TEST_F(VulkanResourceTest, AllocatorSubAllocatesSmallAndDedicatesLargeResources) {
    VulkanDevice& vd = static_cast<VulkanDevice&>(device());
    const vkmem::AllocatorStatistics before = vd.allocator->statistics();
    auto a = device().create_buffer(BufferDescription::DefaultBuffer(1000, BufferFlag::STORAGE));
    auto b = device().create_buffer(BufferDescription::DefaultBuffer(3000, BufferFlag::STORAGE));
    const vkmem::Allocation& allocA = vk_buffer(*a).allocation;
    const vkmem::Allocation& allocB = vk_buffer(*b).allocation;
    EXPECT_FALSE(allocA.dedicated);
    EXPECT_FALSE(allocB.dedicated);
    EXPECT_EQ(allocA.memory, allocB.memory);  // one block
    // The ranges are half-open and may come in either order: with a at offset 0 and size 1024, b
    // may start at 1024, and the second half covers b lying below a.
    EXPECT_TRUE(allocB.offset >= allocA.offset + allocA.size || allocA.offset >= allocB.offset + allocB.size);

    // The same 1000 bytes were sub-allocated for a, so only the committed flag can make this one
    // dedicated.
    BufferDescription committed = BufferDescription::DefaultBuffer(1000);
    committed.committed = true;
    auto c = device().create_buffer(committed);
    EXPECT_TRUE(vk_buffer(*c).allocation.dedicated);
    EXPECT_EQ(vk_buffer(*c).allocation.offset, 0u);

    // The threshold depends on the memory type; going 4096 bytes over it makes size alone the
    // reason for a dedicated allocation.
    const uint64_t large = vd.allocator->dedicated_threshold(allocA.memoryType) + 4096;
    auto d = device().create_buffer(BufferDescription::DefaultBuffer(large));
    EXPECT_TRUE(vk_buffer(*d).allocation.dedicated);

    const vkmem::AllocatorStatistics during = vd.allocator->statistics();
    // The two extra dedicated allocations are c and d. Used bytes get a lower bound only: a and b
    // ask for 1000 + 3000 = 4000, and alignment, c and d may add to that.
    EXPECT_EQ(during.dedicatedCount, before.dedicatedCount + 2);
    EXPECT_GE(during.usedBytes, before.usedBytes + 4000);

    // allocA and allocB refer into a and b, so they must not be read after these resets.
    a.reset();
    b.reset();
    c.reset();
    d.reset();
    const vkmem::AllocatorStatistics after = vd.allocator->statistics();
    EXPECT_EQ(after.dedicatedCount, before.dedicatedCount);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
    // Usage must return exactly to the snapshot, but blocks need only not have grown, so an
    // emptied block that is kept passes.
    EXPECT_LE(after.blockCount, during.blockCount);
}

TEST_F(VulkanResourceTest, PoolsPlaceTheirResourcesInTheirOwnBlocks) {
    PoolDescription poolDesc;
    poolDesc.heapType = HeapType::UPLOAD;
    poolDesc.minBlockCount = 1;
    auto pool = device().create_pool(poolDesc);
    auto* vulkanPool = static_cast<VulkanPool*>(pool.get());
    ASSERT_NE(vulkanPool->blocks, nullptr);
    // The minimum of one block is allocated with the pool, before it holds a buffer.
    EXPECT_EQ(vulkanPool->blocks->block_count(), 1u);
    auto buffer = pool->create_buffer(BufferDescription::UploadBuffer(256));
    // The allocation records the block list it came from; a match shows that the buffer did not
    // land in another list.
    EXPECT_EQ(vk_buffer(*buffer).allocation.list, vulkanPool->blocks.get());
    EXPECT_EQ(vk_buffer(*buffer).pool, vulkanPool);
    void* data = buffer->map();
    ASSERT_NE(data, nullptr);
    memset(data, 0x5A, 256);
    buffer->unmap();
    buffer.reset();
    EXPECT_EQ(vulkanPool->blocks->block_count(), 1u);  // the minimum stays
}

TEST_F(VulkanResourceTest, TexturesAndViews) {
    TextureDescription desc = TextureDescription::Texture2D(64, 64, 5, PixelFormat::R8G8B8A8_UNORM);
    auto texture = device().create_texture(desc);
    auto* vt = static_cast<VulkanTexture*>(texture.get());
    ASSERT_NE(vt->vk, VK_NULL_HANDLE);
    EXPECT_NE(vt->imageView, VK_NULL_HANDLE);
    // A new Vulkan image has no defined contents or layout, so tracking has to start at UNDEFINED
    // for the first barrier to be right.
    EXPECT_EQ(vt->textureLayout, TextureLayout::UNDEFINED);
    EXPECT_EQ(vt->fullRange.levelCount, 5u);

    TextureViewDescription viewDesc = TextureViewDescription::Texture2D(PixelFormat::R8G8B8A8_UNORM, 0xFFFFFFFFu);
    // Starting at mip 2 of 5 leaves levels 2, 3 and 4; a view range reaching further would be a
    // validation error.
    viewDesc.mipSlice = 2;
    viewDesc.r = ComponentSwizzle::B;
    viewDesc.b = ComponentSwizzle::R;
    auto view = texture->create_texture_view(viewDesc);
    EXPECT_NE(static_cast<VulkanTextureView*>(view.get())->vk, VK_NULL_HANDLE);

    TextureDescription cubeDesc = TextureDescription::Texture2D(16, 16, 1, PixelFormat::R16G16B16A16_FLOAT,
                                                                TextureFlag::CUBE);
    // Cube layers are counted in faces: 12 layers are two cubes, and the view below with arraySize
    // 6 covers one.
    cubeDesc.arraySize = 12;
    auto cube = device().create_texture(cubeDesc);
    ASSERT_NE(static_cast<VulkanTexture*>(cube.get())->vk, VK_NULL_HANDLE);
    TextureViewDescription cubeView;
    cubeView.format = PixelFormat::R16G16B16A16_FLOAT;
    cubeView.dimension = TextureViewDimension::TEXTURE_CUBE;
    cubeView.mipLevels = 1;
    cubeView.arraySize = 6;
    auto single = cube->create_texture_view(cubeView);
    EXPECT_NE(static_cast<VulkanTextureView*>(single.get())->vk, VK_NULL_HANDLE);
    if (static_cast<VulkanDevice&>(device()).physicalDeviceProperties.limits.maxImageArrayLayers >= 12) {
        cubeView.arraySize = 12;
        VkPhysicalDeviceFeatures features = {};
        vkGetPhysicalDeviceFeatures(static_cast<VulkanDevice&>(device()).physicalDevice, &features);
        // A view of 12 faces is a cube array, which Vulkan permits only with the imageCubeArray
        // feature.
        if (features.imageCubeArray) {
            auto array = cube->create_texture_view(cubeView);
            EXPECT_NE(static_cast<VulkanTextureView*>(array.get())->vk, VK_NULL_HANDLE);
        }
    }

    auto depth = device().create_texture(TextureDescription::DepthTarget(32, 32, PixelFormat::D32_FLOAT));
    auto* vd = static_cast<VulkanTexture*>(depth.get());
    ASSERT_NE(vd->vk, VK_NULL_HANDLE);
    EXPECT_EQ(vd->fullRange.aspectMask, static_cast<VkImageAspectFlags>(VK_IMAGE_ASPECT_DEPTH_BIT));

    SamplerDescription samplerDesc;
    auto sampler = device().create_sampler(samplerDesc);
    EXPECT_NE(static_cast<VulkanSampler*>(sampler.get())->vk, VK_NULL_HANDLE);
}

TEST_F(VulkanResourceTest, TimestampQueriesReadBack) {
    auto queries = device().create_query_pool(2);
    ASSERT_EQ(queries->get_count(), 2u);
    list().begin();
    // Vulkan requires a query to be reset before it is written. Results are fetched after the
    // wait, and the two may be equal because the timer advances in steps.
    list().reset_query_pool(queries.get(), 0, 2);
    list().write_timestamp(queries.get(), 0);
    list().write_timestamp(queries.get(), 1);
    submit_and_wait();
    queries->query_results();
    EXPECT_LE(queries->get_results()[0], queries->get_results()[1]);
}
