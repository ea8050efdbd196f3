// Pure decisions of the Vulkan back end, tested without a GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "vulkan_logic.hpp"

using namespace rhi;

// Vulkan 1.0 has no vkEnumerateInstanceVersion, so a loader that lacks it is a 1.0 loader. The
// first argument says whether the function was found; when it is false, the VK_SUCCESS passed
// along does not help.
TEST(InstanceApiVersion, Vulkan10LoaderWithoutTheQueryIsRejected) {
    uint32_t api = 0;
    // Capture has to start before the call and ends with GetCapturedStderr, which also returns the
    // text. The exact message is part of what is checked.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(choose_instance_api_version(false, VK_SUCCESS, 0, api));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vulkan 1.1 is required by RHI.\n");
}

TEST(InstanceApiVersion, AFailedQueryPrintsItsCode) {
    uint32_t api = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(choose_instance_api_version(true, VK_ERROR_OUT_OF_HOST_MEMORY, 0, api));
    // VK_ERROR_OUT_OF_HOST_MEMORY is -1, and the message prints it as an unsigned 32-bit number,
    // hence 0xFFFFFFFF.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vkEnumerateInstanceVersion failed with error code 0xFFFFFFFF.\n");
}

TEST(InstanceApiVersion, BelowOnePointOneIsRejected) {
    uint32_t api = 0;
    testing::internal::CaptureStderr();
    // The patch number does not count: 1.0.70 is still below 1.1.
    EXPECT_FALSE(choose_instance_api_version(true, VK_SUCCESS, VK_MAKE_API_VERSION(0, 1, 0, 70), api));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vulkan 1.1 is required by RHI.\n");
}

TEST(InstanceApiVersion, OnePointOneIsKeptAndNewerLoadersGiveOnePointTwo) {
    uint32_t api = 0;
    // A version packs the major number from bit 22 and the minor from bit 12, so 0x401000 is 1.1.0
    // and 0x402000 is 1.2.0.
    EXPECT_TRUE(choose_instance_api_version(true, VK_SUCCESS, 0x401000, api));
    EXPECT_EQ(api, 0x401000u);
    EXPECT_TRUE(choose_instance_api_version(true, VK_SUCCESS, VK_MAKE_API_VERSION(0, 1, 3, 239), api));
    EXPECT_EQ(api, 0x402000u);
    // 1.2.5 is numerically above 1.2.0, so the cap applies here as well and the patch number is
    // lost.
    EXPECT_TRUE(choose_instance_api_version(true, VK_SUCCESS, VK_MAKE_API_VERSION(0, 1, 2, 5), api));
    EXPECT_EQ(api, VK_MAKE_API_VERSION(0, 1, 2, 0));  // the smaller of the two: 1.2.0
}

TEST(DeviceChoice, RankingNamesAndTies) {
    using C = PhysicalDeviceCandidate;
    const std::vector<C> twoDiscrete = {{"A", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU},
                                        {"B", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU}};
    // With equal scores the first device in the list is kept, so the result follows the order of
    // enumeration.
    EXPECT_EQ(choose_physical_device(twoDiscrete, ""), 0);
    const std::vector<C> mixed = {{"Discrete", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU},
                                  {"Integrated", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU},
                                  {"llvmpipe", VK_PHYSICAL_DEVICE_TYPE_CPU}};
    // A matching name beats the ranking: index 1 is taken although the discrete GPU at index 0
    // scores higher.
    EXPECT_EQ(choose_physical_device(mixed, "Integrated"), 1);
    // A name that matches nothing is not an error. The choice falls back to the ranking, which
    // picks the discrete GPU.
    EXPECT_EQ(choose_physical_device(mixed, "no such device"), 0);
    EXPECT_EQ(choose_physical_device(mixed, "llvmpipe"), 2);
    const std::vector<C> other = {{"Other", VK_PHYSICAL_DEVICE_TYPE_OTHER}};
    // A device of type OTHER is not picked by ranking, so a list with nothing else gives -1.
    // Asking for it by name, as on the next line, does select it.
    EXPECT_EQ(choose_physical_device(other, ""), -1);
    EXPECT_EQ(choose_physical_device(other, "Other"), 0);
    // The type check comes before the name: type 7 is passed over even though its name was
    // requested, and the ranking then settles on the CPU device at index 1.
    const std::vector<C> bogus = {{"Bogus", 7}, {"Cpu", VK_PHYSICAL_DEVICE_TYPE_CPU}};
    EXPECT_EQ(choose_physical_device(bogus, "Bogus"), 1);  // types above 4 are skipped
    EXPECT_EQ(to_device_type(VK_PHYSICAL_DEVICE_TYPE_CPU), DeviceType::CPU);
    EXPECT_EQ(to_device_type(VK_PHYSICAL_DEVICE_TYPE_OTHER), DeviceType::UNDEFINED);
    // The score is a ranking of its own, not the Vulkan enumeration value, which is 2 for a
    // discrete GPU.
    EXPECT_EQ(device_type_score(VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU), 4u);
}

TEST(QueueFamilies, OneUniversalFamilyServesEveryType) {
    std::vector<VkQueueFamilyProperties> families(1);
    families[0].queueFlags = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
    families[0].queueCount = 1;
    std::vector<bool> used;
    // The requested flags are Vulkan queue bits: 7 is graphics, compute and transfer, 6 is compute
    // and transfer, 4 is transfer alone.
    EXPECT_EQ(select_queue_family(families, 7, used), 0u);
    EXPECT_EQ(select_queue_family(families, 6, used), 0u);
    EXPECT_EQ(select_queue_family(families, 4, used), 0u);
    // The vector starts empty and is filled by the calls. Three requests that end at the same
    // family mark it once, so one entry is true.
    EXPECT_EQ(std::count(used.begin(), used.end(), true), 1);
}

TEST(QueueFamilies, DedicatedTransferAndComputeFamiliesAreTaken) {
    std::vector<VkQueueFamilyProperties> families(3);
    families[0].queueFlags = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
    families[0].queueCount = 1;
    families[1].queueFlags = VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
    families[1].queueCount = 2;
    families[2].queueFlags = VK_QUEUE_TRANSFER_BIT;
    families[2].queueCount = 1;
    std::vector<bool> used;
    EXPECT_EQ(select_queue_family(families, 7, used), 0u);
    // Family 0 could serve this request too, but family 1 is taken because it offers compute and
    // transfer without graphics. In the same way the transfer request below goes to family 2,
    // which has nothing else.
    EXPECT_EQ(select_queue_family(families, 6, used), 1u);
    EXPECT_EQ(select_queue_family(families, 4, used), 2u);
    // The only family here lacks graphics and compute. As 0 is also a real index, the result alone
    // does not tell a match from no match.
    std::vector<VkQueueFamilyProperties> none(1);
    none[0].queueFlags = VK_QUEUE_TRANSFER_BIT;
    std::vector<bool> used2;
    EXPECT_EQ(select_queue_family(none, 7, used2), 0u);  // no family qualifies: 0
}

TEST(SwapChainCounts, ImageCountsAreClampedToTheSurfaceLimitsAndRefreshRatesRounded) {
    // The arguments are the wanted count, the surface's minimum and its maximum. 3 lies within 2
    // to 8 and is kept, 10 comes down to 8 and 1 goes up to 2.
    EXPECT_EQ(clamp_swap_chain_texture_count(3, 2, 8), 3u);
    EXPECT_EQ(clamp_swap_chain_texture_count(10, 2, 8), 8u);
    EXPECT_EQ(clamp_swap_chain_texture_count(1, 2, 8), 2u);
    EXPECT_EQ(clamp_swap_chain_texture_count(3, 2, 0), 2u);  // maxImageCount 0 gives minImageCount
    EXPECT_EQ(swap_chain_min_image_count(3, 2, 8), 3u);
    EXPECT_EQ(swap_chain_min_image_count(1, 2, 8), 2u);
    EXPECT_EQ(swap_chain_min_image_count(10, 2, 8), 8u);
    // In Vulkan a maxImageCount of 0 means that there is no upper limit, so here 10 is kept. The
    // function above answers the same kind of limit with the minimum instead.
    EXPECT_EQ(swap_chain_min_image_count(10, 2, 0), 10u);
    // 1000000000 / 16666667 is just under 60, so cutting off the fraction would report 59. The
    // result has to be rounded to the nearest whole rate.
    EXPECT_EQ(refresh_rate_from_duration(16666667), 60u);
    EXPECT_EQ(refresh_rate_from_duration(6944444), 144u);
    // A duration of zero gives the rate 0 and must be caught before the division.
    EXPECT_EQ(refresh_rate_from_duration(0), 0u);
}

TEST(TextureViews, MipAndLayerClampsAndViewTypes) {
    // The arguments are the texture's mip count, the first level and the wanted count. Of 5 levels
    // starting at 2 only 3 remain, so 10 is cut to 3.
    EXPECT_EQ(view_mip_count(5, 2, 10), 3u);
    // 0xFFFFFFFF asks for all remaining levels. The limit has to be taken from 5 - 2, because 2 +
    // 0xFFFFFFFF would wrap around to 1 in 32 bits.
    EXPECT_EQ(view_mip_count(5, 2, 0xFFFFFFFFu), 3u);
    EXPECT_EQ(view_mip_count(5, 0, 1), 1u);
    EXPECT_EQ(view_layer_count(6, 0, 6), 6u);
    EXPECT_EQ(view_layer_count(12, 0, 0xFFFFFFFFu), 12u);
    // A cube takes six layers. Six give a single cube, while twelve give two cubes and need the
    // array type.
    EXPECT_EQ(to_vk_view_type(TextureViewDimension::TEXTURE_CUBE, 6), VK_IMAGE_VIEW_TYPE_CUBE);
    EXPECT_EQ(to_vk_view_type(TextureViewDimension::TEXTURE_CUBE, 12), VK_IMAGE_VIEW_TYPE_CUBE_ARRAY);
    EXPECT_EQ(to_vk_view_type(TextureViewDimension::TEXTURE_2D, 1), VK_IMAGE_VIEW_TYPE_2D);
    EXPECT_EQ(to_vk_view_type(TextureViewDimension::TEXTURE_2D, 3), VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    EXPECT_EQ(to_vk_view_type(TextureViewDimension::TEXTURE_1D, 2), VK_IMAGE_VIEW_TYPE_1D_ARRAY);
    // MAX_ENUM marks a dimension with no counterpart, so it cannot be mistaken for a real view
    // type, the first of which has the value 0.
    EXPECT_EQ(to_vk_view_type(TextureViewDimension::UNKNOWN, 1), VK_IMAGE_VIEW_TYPE_MAX_ENUM);
    // Six layers alone do not make a cube view. Code that wants one has to ask for TEXTURE_CUBE
    // explicitly.
    EXPECT_EQ(default_view_type(TextureDimension::TEXTURE_2D, 6), VK_IMAGE_VIEW_TYPE_2D_ARRAY);  // cube textures
    EXPECT_EQ(default_view_type(TextureDimension::TEXTURE_3D, 1), VK_IMAGE_VIEW_TYPE_3D);
}

TEST(Timestamps, TicksBecomeNanoseconds) {
    EXPECT_EQ(timestamp_to_nanoseconds(1000, 1.0f), 1000u);
    EXPECT_EQ(timestamp_to_nanoseconds(1000, 0.5f), 500u);
    // A float holds 24 significant bits, so multiplying these 40 bits as a float would round them
    // up to 0x10000000000. The tick count has to stay an integer for the result to be exact.
    EXPECT_EQ(timestamp_to_nanoseconds(0xFFFFFFFFFFull, 1.0f), 0xFFFFFFFFFFull);  // 128-bit product
}

TEST(SampleLocations, SixteenthsMapOntoTheCoordinateRange) {
    const float range[2] = {0.0f, 0.9375f};
    // The positions -8 to 7 are sixteenths of a pixel counted from its centre. -8 is the left or
    // top edge and gives 0; 7 lies 15 sixteenths further and gives 15 / 16 = 0.9375, the upper end
    // of the range.
    EXPECT_FLOAT_EQ(sample_location_coordinate(-8, range), 0.0f);
    EXPECT_FLOAT_EQ(sample_location_coordinate(7, range), 0.9375f);
}

TEST(BarrierStages, StageMapping) {
    EXPECT_EQ(to_vk_pipeline_stages(BarrierStage::COMPUTE, false, false), 0x800u);
    // The last argument adds the ray tracing shader stage, 0x200000, and the acceleration
    // structure build stage, 0x2000000. Both belong to extensions and may only be named when these
    // are enabled.
    EXPECT_EQ(to_vk_pipeline_stages(BarrierStage::COMPUTE, false, true), 0x800u | 0x2200000u);
    // 0x78E joins indirect draw, vertex input, vertex and fragment shader, early and late depth
    // tests and colour output. The geometry stage, 0x40, is added only when the second argument
    // says that the device has it.
    EXPECT_EQ(to_vk_pipeline_stages(BarrierStage::GRAPHICS, false, false), 0x78Eu);
    EXPECT_EQ(to_vk_pipeline_stages(BarrierStage::GRAPHICS, true, false), 0x78Eu | 0x40u);
    // Copies cover the transfer stage, 0x1000, and the host stage, 0x4000, so the barrier also
    // takes in mapped memory read or written by the CPU.
    EXPECT_EQ(to_vk_pipeline_stages(BarrierStage::COPY, false, false), 0x5000u);
    // The feature arguments only extend stages that were asked for. With no stage given the mask
    // stays 0, even with both switched on.
    EXPECT_EQ(to_vk_pipeline_stages(0, true, true), 0u);
}

TEST(ShaderStages, PushConstantStageMapping) {
    EXPECT_EQ(to_vk_shader_stages(ShaderStage::VERTEX | ShaderStage::PIXEL),
              static_cast<VkShaderStageFlags>(VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT));
    EXPECT_EQ(to_vk_shader_stages(ShaderStage::GEOMETRY), 0x8u);
    EXPECT_EQ(to_vk_shader_stages(ShaderStage::COMPUTE), 0x20u);
    EXPECT_EQ(to_vk_shader_stages(ShaderStage::RAYGEN | ShaderStage::MISS), 0x100u | 0x800u);
    EXPECT_EQ(to_vk_shader_stages(ShaderStage::CALLABLE), 0x2000u);
    EXPECT_EQ(to_vk_shader_stages(ShaderStage::INTERSECTION), 0u);
}

TEST(BufferUsage, HeapTypesAndFlags) {
    // With no flags the heap type alone decides: a readback buffer can only be copied into and an
    // upload buffer only copied from.
    const VkBufferUsageFlags readback = to_vk_buffer_usage(BufferFlag::NONE, HeapType::READBACK, false);
    EXPECT_EQ(readback, static_cast<VkBufferUsageFlags>(VK_BUFFER_USAGE_TRANSFER_DST_BIT));
    const VkBufferUsageFlags upload = to_vk_buffer_usage(BufferFlag::NONE, HeapType::UPLOAD, false);
    EXPECT_EQ(upload, static_cast<VkBufferUsageFlags>(VK_BUFFER_USAGE_TRANSFER_SRC_BIT));
    // The third argument says whether buffer device addresses are available. A constant buffer
    // gets the address bit only when it is true, and a vertex buffer does not get it even then.
    EXPECT_TRUE(to_vk_buffer_usage(BufferFlag::CONSTANT, HeapType::DEFAULT, true) &
                VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT);
    EXPECT_FALSE(to_vk_buffer_usage(BufferFlag::CONSTANT, HeapType::DEFAULT, false) &
                 VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT);
    EXPECT_FALSE(to_vk_buffer_usage(BufferFlag::VERTEX, HeapType::DEFAULT, true) &
                 VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT);
    const VkBufferUsageFlags formatted =
        to_vk_buffer_usage(BufferFlag::STORAGE | BufferFlag::FORMATTED, HeapType::DEFAULT, false);
    EXPECT_EQ(formatted & 0x2Cu, 0x2Cu);  // STORAGE_BUFFER, UNIFORM_TEXEL_BUFFER, STORAGE_TEXEL_BUFFER
    // 0x20 is the storage buffer bit, which Vulkan requires of scratch memory for acceleration
    // structure builds.
    EXPECT_EQ(to_vk_buffer_usage(BufferFlag::ACCELERATION_STRUCTURE_SCRATCH, HeapType::DEFAULT, false) & 0x20u, 0x20u);
    // UNORDERED_ACCESS adds no usage of its own here. What remains are the two transfer bits of
    // the default heap, so a buffer written by shaders needs STORAGE.
    EXPECT_EQ(to_vk_buffer_usage(BufferFlag::UNORDERED_ACCESS, HeapType::DEFAULT, false),
              static_cast<VkBufferUsageFlags>(VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT));
    // 0x7 is transfer source, transfer destination and sampled, the base set for images.
    // RENDER_TARGET adds 0x10 and STORAGE adds 0x8, while UNORDERED_ACCESS again adds nothing.
    EXPECT_EQ(to_vk_image_usage(TextureFlag::UNORDERED_ACCESS), 0x7u);
    EXPECT_EQ(to_vk_image_usage(TextureFlag::RENDER_TARGET | TextureFlag::STORAGE), 0x7u | 0x10u | 0x8u);
}

TEST(ShaderBindingTable, GroupsArePlacedAtAlignedOffsetsWithAlignedStrides) {
    const uint32_t handleSize = 32;
    std::vector<uint8_t> handles(6 * handleSize);
    // Every byte of handle i is i + 1, so a single byte of the finished table tells which group
    // was copied there, and 0 can only be padding.
    for (size_t i = 0; i < handles.size(); i++) handles[i] = static_cast<uint8_t>(i / handleSize + 1);
    const uint32_t rayGen[] = {0};
    const uint32_t miss[] = {1, 2};
    // The hit groups are listed backwards to show that the table follows the order of this list
    // and not the order of the handles.
    const uint32_t hit[] = {5, 4, 3};
    ShaderBindingGroups groups;
    groups.rayGen = {rayGen, 1};
    groups.miss = {miss, 2};
    groups.hitGroup = {hit, 3};
    ShaderBindingTableInfo info;
    ASSERT_TRUE(build_shader_binding_table(info, groups, handles.data(), 6, handleSize, 32, 64));
    EXPECT_EQ(info.groups.rayGen.offset, 0u);
    // One 32-byte handle takes 64 bytes because the stride is rounded up to the last argument.
    // Vulkan also requires the size and stride of the ray generation region to be equal.
    EXPECT_EQ(info.groups.rayGen.size, 64u);
    EXPECT_EQ(info.groups.rayGen.stride, 64u);
    EXPECT_EQ(info.groups.miss.offset, 64u);
    EXPECT_EQ(info.groups.miss.size, 128u);
    // Each group starts where the one before it ends: 64 + 2 * 64 = 192 for the hit groups, which
    // then run to 192 + 3 * 64 = 384.
    EXPECT_EQ(info.groups.hitGroup.offset, 192u);
    EXPECT_EQ(info.groups.hitGroup.size, 192u);
    // A group without entries gets zeros throughout, not the current end of the table at 384.
    EXPECT_EQ(info.groups.callable.offset, 0u);
    EXPECT_EQ(info.groups.callable.size, 0u);
    EXPECT_EQ(info.groups.callable.stride, 0u);
    EXPECT_EQ(info.groups.hitGroup.startIndex, 0u);
    ASSERT_EQ(info.tableBufferData.size(), 512u);  // 384 aligned up to 256
    EXPECT_EQ(info.tableBufferData[0], 1);  // ray generation: group 0
    EXPECT_EQ(info.tableBufferData[32], 0);  // padding after the handle is zero
    EXPECT_EQ(info.tableBufferData[64], 2);  // miss 0: group 1
    EXPECT_EQ(info.tableBufferData[128], 3);  // miss 1: group 2
    EXPECT_EQ(info.tableBufferData[192], 6);  // hit 0: group 5
    EXPECT_EQ(info.tableBufferData[256], 5);
    // Hit 2 starts at 192 + 2 * 64 = 320, and 31 is the last byte of its handle. The index was 3,
    // so the byte is 4, which shows that the whole handle was copied.
    EXPECT_EQ(info.tableBufferData[320 + 31], 4);
    // Byte 400 lies behind the last record, in the part added by rounding 384 up to 512, and has
    // to be zero as well.
    EXPECT_EQ(info.tableBufferData[400], 0);

    // Only the handles 0 to 5 exist, so index 9 would read past the end of the array. The build
    // must refuse it and leave the output record as it was, without a half-written table.
    const uint32_t bad[] = {9};
    groups.callable = {bad, 1};
    ShaderBindingTableInfo unchanged;
    EXPECT_FALSE(build_shader_binding_table(unchanged, groups, handles.data(), 6, handleSize, 32, 64));
    EXPECT_TRUE(unchanged.tableBufferData.empty());
}

TEST(TopLevelInstances, VulkanInstanceLayout) {
    static_assert(sizeof(VkAccelerationStructureInstanceKHR) == 64);
    TopLevelASInstance instance;
    // The index shares a 32-bit word with the mask and has 24 bits there, so 0x12 is dropped and
    // 0x345678 remains. The hit group offset below shares its word with the flags and is cut from
    // 0xFF000003 to 3.
    instance.instanceID = 0x12345678;  // low 24 bits used
    instance.instanceMask = 0x0F;
    instance.instanceContributionToHitGroupIndex = 0xFF000003;
    instance.cullDisabled = true;
    instance.transform[0][3] = 5.0f;
    instance.transform[2][1] = -2.0f;
    const VkAccelerationStructureInstanceKHR packed = pack_top_level_instance(instance, 0xABCDEF00ull);
    EXPECT_EQ(packed.instanceCustomIndex, 0x345678u);
    EXPECT_EQ(packed.mask, 0x0Fu);
    EXPECT_EQ(packed.instanceShaderBindingTableRecordOffset, 3u);
    EXPECT_EQ(packed.flags, static_cast<uint32_t>(VK_GEOMETRY_INSTANCE_TRIANGLE_FACING_CULL_DISABLE_BIT_KHR));
    EXPECT_EQ(packed.accelerationStructureReference, 0xABCDEF00ull);
    // The test did not set this element. The 1 comes from the record's default transform, which
    // has ones on its diagonal.
    EXPECT_EQ(packed.transform.matrix[0][0], 1.0f);
    EXPECT_EQ(packed.transform.matrix[0][3], 5.0f);
    EXPECT_EQ(packed.transform.matrix[2][1], -2.0f);
    // The GPU reads the raw bytes, so the layout is checked apart from the bit fields. The matrix
    // fills 12 * 4 = 48 bytes, the index follows in bytes 48 to 50, lowest byte first, and the
    // mask is byte 51.
    uint8_t bytes[64];
    memcpy(bytes, &packed, 64);
    EXPECT_EQ(bytes[48] | (bytes[49] << 8) | (bytes[50] << 16), 0x345678);  // custom index after the 3x4 matrix
    EXPECT_EQ(bytes[51], 0x0F);
    instance.cullDisabled = false;
    EXPECT_EQ(pack_top_level_instance(instance, 0).flags, 0u);
}

TEST(BottomLevelMeshes, PrimitiveCountsAndFlags) {
    BottomLevelASMesh mesh;
    mesh.indexCount = 30;
    mesh.vertexCount = 12;
    int dummy = 0;
    // The address of an int stands in for a buffer. It only has to differ from null and must not
    // be followed, so mesh_primitive_count may test the reference but not use it.
    mesh.indexBuffer.ref = reinterpret_cast<RenderBuffer*>(&dummy);
    // With an index buffer, three indices make a triangle: 30 / 3 = 10.
    EXPECT_EQ(mesh_primitive_count(mesh), 10u);
    mesh.indexBuffer.ref = nullptr;
    // Without one, the vertices are counted instead, 12 / 3 = 4, and the indexCount of 30 that is
    // still set has no effect.
    EXPECT_EQ(mesh_primitive_count(mesh), 4u);
    mesh.isOpaque = true;
    EXPECT_EQ(mesh_geometry_flags(mesh),
              static_cast<VkGeometryFlagsKHR>(VK_GEOMETRY_OPAQUE_BIT_KHR | VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR));
    // Only the opaque bit follows isOpaque. The other bit stays in both cases, so an any-hit
    // shader runs at most once for each primitive a ray meets.
    mesh.isOpaque = false;
    EXPECT_EQ(mesh_geometry_flags(mesh), static_cast<VkGeometryFlagsKHR>(VK_GEOMETRY_NO_DUPLICATE_ANY_HIT_INVOCATION_BIT_KHR));
}

TEST(BoundlessFallback, BoundedCountWithinLimits) {
    // The result is the smallest of the three numbers but at least 1, so a request for 0 still
    // gives one descriptor. In the cases below the request, the last argument and the first
    // argument set the limit in turn.
    EXPECT_EQ(bounded_descriptor_count(8192, 0, 1000), 1u);
    EXPECT_EQ(bounded_descriptor_count(8192, 512, 1000), 512u);
    EXPECT_EQ(bounded_descriptor_count(8192, 4096, 1000), 1000u);
    EXPECT_EQ(bounded_descriptor_count(16, 512, 1000), 16u);
}

TEST(ConversionTables, EveryPixelFormatMapsToAVulkanFormat) {
    EXPECT_EQ(to_vk_format(PixelFormat::R32G32_UINT), VK_FORMAT_R32G32_UINT);
    EXPECT_EQ(to_vk_format(PixelFormat::UNDEFINED), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(to_vk_format(static_cast<PixelFormat>(75)), VK_FORMAT_UNDEFINED);
    // Vulkan has no typeless formats, so each typeless value needs a concrete one: UNORM for the
    // four 8-bit channels, but a float for the single 32-bit channel below.
    EXPECT_EQ(to_vk_format(PixelFormat::R8G8B8A8_TYPELESS), VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(to_vk_format(PixelFormat::R32_TYPELESS), VK_FORMAT_R32_SFLOAT);
    EXPECT_EQ(to_vk_format(PixelFormat::D32_FLOAT_S8_UINT), VK_FORMAT_D32_SFLOAT_S8_UINT);
    EXPECT_EQ(to_vk_format(PixelFormat::BC1_TYPELESS), VK_FORMAT_BC1_RGBA_UNORM_BLOCK);
    EXPECT_EQ(to_vk_format(PixelFormat::BC6H_SF16), VK_FORMAT_BC6H_SFLOAT_BLOCK);
    EXPECT_EQ(to_vk_format(PixelFormat::BC7_UNORM_SRGB), VK_FORMAT_BC7_SRGB_BLOCK);
    EXPECT_EQ(to_vk_format(PixelFormat::B8G8R8A8_UNORM), VK_FORMAT_B8G8R8A8_UNORM);
    // Every value 1 to 74 has a Vulkan format.
    for (uint32_t v = 1; v < pixel_format_count; v++) {
        EXPECT_NE(to_vk_format(static_cast<PixelFormat>(v)), VK_FORMAT_UNDEFINED) << v;
    }
}

TEST(ConversionTables, BlendLogicAndPipelineEnumerationsMapToVulkan) {
    EXPECT_EQ(to_vk_blend_factor(Blend::BLEND_FACTOR), VK_BLEND_FACTOR_CONSTANT_COLOR);
    EXPECT_EQ(to_vk_blend_factor(Blend::INV_SRC1_ALPHA), VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA);
    // An unset value must not turn into a valid Vulkan one by accident. 0 would be
    // VK_BLEND_FACTOR_ZERO, so MAX_ENUM is returned, as in the other unknown cases of this test.
    EXPECT_EQ(to_vk_blend_factor(Blend::UNKNOWN), VK_BLEND_FACTOR_MAX_ENUM);
    EXPECT_EQ(to_vk_logic_op(LogicOperation::OR_INVERTED), VK_LOGIC_OP_OR_INVERTED);
    EXPECT_EQ(to_vk_logic_op(LogicOperation::CLEAR), VK_LOGIC_OP_CLEAR);
    EXPECT_EQ(to_vk_logic_op(LogicOperation::UNKNOWN), VK_LOGIC_OP_MAX_ENUM);
    EXPECT_EQ(to_vk_compare_op(ComparisonFunction::NEVER), VK_COMPARE_OP_NEVER);
    EXPECT_EQ(to_vk_compare_op(ComparisonFunction::LESS_EQUAL), VK_COMPARE_OP_LESS_OR_EQUAL);
    EXPECT_EQ(to_vk_compare_op(ComparisonFunction::ALWAYS), VK_COMPARE_OP_ALWAYS);
    EXPECT_EQ(to_vk_compare_op(static_cast<ComparisonFunction>(9)), VK_COMPARE_OP_MAX_ENUM);
    EXPECT_EQ(to_vk_stencil_op(StencilOp::DECREMENT_AND_WRAP), VK_STENCIL_OP_DECREMENT_AND_WRAP);
    EXPECT_EQ(to_vk_blend_op(BlendOperation::REV_SUBTRACT), VK_BLEND_OP_REVERSE_SUBTRACT);
    EXPECT_EQ(to_vk_primitive_topology(PrimitiveTopology::TRIANGLE_FAN), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN);
    EXPECT_EQ(to_vk_cull_mode(CullMode::BACK), static_cast<VkCullModeFlags>(VK_CULL_MODE_BACK_BIT));
    EXPECT_EQ(to_vk_input_rate(InputClassification::PER_INSTANCE_DATA), VK_VERTEX_INPUT_RATE_INSTANCE);
    EXPECT_EQ(to_vk_address_mode(AddressMode::MIRROR_ONCE), VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE);
    EXPECT_EQ(to_vk_address_mode(AddressMode::UNKNOWN), VK_SAMPLER_ADDRESS_MODE_MAX_ENUM);
    EXPECT_EQ(to_vk_border_color(BorderColor::OPAQUE_ZERO), VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK);
    EXPECT_EQ(to_vk_border_color(BorderColor::OPAQUE_ONE), VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE);
    EXPECT_EQ(to_vk_component_swizzle(ComponentSwizzle::IDENTITY), VK_COMPONENT_SWIZZLE_IDENTITY);
    EXPECT_EQ(to_vk_component_swizzle(ComponentSwizzle::A), VK_COMPONENT_SWIZZLE_A);
    EXPECT_EQ(to_vk_index_type(PixelFormat::R16_UINT), VK_INDEX_TYPE_UINT16);
    EXPECT_EQ(to_vk_index_type(PixelFormat::R32_UINT), VK_INDEX_TYPE_UINT32);
    // An index type depends on the exact format, not on its size: R32_FLOAT has four bytes like
    // R32_UINT but is refused.
    EXPECT_EQ(to_vk_index_type(PixelFormat::R32_FLOAT), VK_INDEX_TYPE_MAX_ENUM);
    // Core Vulkan has no layouts for resolving, so the resolve source and destination share the
    // transfer layouts with plain copies.
    EXPECT_EQ(to_vk_image_layout(TextureLayout::RESOLVE_SOURCE), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    EXPECT_EQ(to_vk_image_layout(TextureLayout::RESOLVE_DEST), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(to_vk_image_layout(TextureLayout::PRESENT), VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    // An unknown layout gives UNDEFINED and not a MAX_ENUM value, unlike most conversions here. As
    // the old layout of a barrier, UNDEFINED allows the contents of the image to be dropped.
    EXPECT_EQ(to_vk_image_layout(static_cast<TextureLayout>(99)), VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(to_vk_descriptor_type(DescriptorRangeType::FORMATTED_BUFFER), VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER);
    // Raw byte access goes through a storage buffer, while the formatted buffer above needs a
    // texel buffer, because there the view carries the format.
    EXPECT_EQ(to_vk_descriptor_type(DescriptorRangeType::BYTE_ADDRESS_BUFFER), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    EXPECT_EQ(to_vk_descriptor_type(DescriptorRangeType::ACCELERATION_STRUCTURE),
              VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR);
    EXPECT_EQ(to_vk_descriptor_type(DescriptorRangeType::UNKNOWN), VK_DESCRIPTOR_TYPE_MAX_ENUM);
    EXPECT_EQ(to_vk_image_tiling(TextureTiling::ROW_MAJOR), VK_IMAGE_TILING_LINEAR);
    EXPECT_EQ(to_vk_image_type(TextureDimension::UNKNOWN), VK_IMAGE_TYPE_MAX_ENUM);
    EXPECT_EQ(to_vk_raytracing_stage(RaytracingShaderType::INTERSECTION), VK_SHADER_STAGE_INTERSECTION_BIT_KHR);
}

TEST(PipelineCacheFile, OnlyAVersionOneHeaderOfThisDeviceIsAccepted) {
    const uint8_t uuid[VK_UUID_SIZE] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    // Builds the start of a Vulkan pipeline cache: four 32-bit words for header size, version,
    // vendor and device, then the 16-byte cache UUID, 32 bytes in all. What follows is filled with
    // 0xEE.
    auto header = [&](uint32_t headerSize, uint32_t version, uint32_t vendor, uint32_t device, size_t total) {
        std::vector<uint8_t> data(total, 0xEE);
        const uint32_t words[4] = {headerSize, version, vendor, device};
        // The length is limited to total, so that a very short buffer is not written past its end.
        // The UUID is added only when the full 32 bytes are there.
        std::memcpy(data.data(), words, std::min(total, sizeof(words)));
        if (total >= 32) std::memcpy(data.data() + 16, uuid, VK_UUID_SIZE);
        return data;
    };
    // The rows for header size, version, vendor and device change a single value of the first,
    // accepted row, so a failure points at one check. The short and empty rows need the size to be
    // tested before any word is read.
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool accepted;
    } cases[] = {
        {"this device's header and data", header(32, 1, 0x10005, 7, 100), true},
        {"a header alone", header(32, 1, 0x10005, 7, 32), true},
        {"shorter than a header", header(32, 1, 0x10005, 7, 31), false},
        {"no data", {}, false},
        {"a header size below the header", header(16, 1, 0x10005, 7, 100), false},
        {"a header size beyond the data", header(200, 1, 0x10005, 7, 100), false},
        {"another header version", header(32, 2, 0x10005, 7, 100), false},
        {"another vendor", header(32, 1, 0x1002, 7, 100), false},
        {"another device", header(32, 1, 0x10005, 8, 100), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pipeline_cache_data_matches(c.data.data(), c.data.size(), 0x10005, 7, uuid), c.accepted) << c.what;
    }
    std::vector<uint8_t> other = header(32, 1, 0x10005, 7, 64);
    // Byte 20 is the fifth byte of the UUID, which starts at 16, and flipping its lowest bit turns
    // 5 into 4. Vendor and device still match, so the UUID alone must cause the refusal.
    other[20] ^= 1;  // another driver build: another cache UUID
    EXPECT_FALSE(pipeline_cache_data_matches(other.data(), other.size(), 0x10005, 7, uuid));
}
