// On lavapipe: compute dispatches, descriptor sets, barriers, fences.
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>

#include "render-interface/submission_rounds.hpp"
#include "vulkan_internal.hpp"
#include "vulkan_test_support.hpp"

using namespace rhi;

namespace {

// Runs compute work on a Vulkan device through the render interface and checks it by reading
// buffers back, by looking into the Vulkan objects behind the interface, or by comparing what was
// printed. Work on the fixture's shared list starts with list().begin(), records, and is then
// submitted and waited for, so that results are complete before they are mapped. Two tests
// redirect the global vkQueueSubmit pointer while they submit and put it back afterwards, because
// the pointer is shared by the whole process. The test that loses a device makes one of its own,
// so the shared device stays usable for the tests that follow.
class VulkanComputeTest : public rhi_test::VulkanTest {};

struct FillParams {
    uint32_t multiplier;
    uint32_t addend;
};

}  // namespace

// Sends an 8x8 texture through a shader into a buffer of four floats per texel. The shader's
// output depends on the sampler, the texture and the buffer together, so a descriptor written to
// the wrong place shows up as a wrong float in the readback.
TEST_F(VulkanComputeTest, DescriptorSetWithSamplerTextureAndBufferIsWrittenAndBound) {
    const uint32_t width = 8, height = 8;
    auto shader = device().create_shader(sample_texture_spirv, sample_texture_spirv_size, "main", ShaderFormat::SPIRV);
    test::ComputeProgram program = test::make_compute_program(device(), *shader,
                                                              {
                                                                  {DescriptorRangeType::SAMPLER, 1, 0, nullptr},
                                                                  {DescriptorRangeType::TEXTURE, 1, 1, nullptr},
                                                                  {DescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 2, nullptr},
                                                              },
                                                              8);
    auto& layout = program.layout;
    auto& pipeline = program.pipeline;
    auto& setDesc = program.set_desc;

    auto texture = device().create_texture(TextureDescription::Texture2D(width, height, 1, PixelFormat::R8G8B8A8_UNORM));
    auto upload = device().create_buffer(BufferDescription::UploadBuffer(width * height * 4));
    auto* texels = static_cast<uint8_t*>(upload->map());
    for (uint32_t i = 0; i < width * height; i++) {
        // Red and alpha differ from texel to texel, so a misplaced texel is noticed. Neither
        // wraps: for the last texel, i = 63, red is 252 and alpha is 192.
        texels[i * 4 + 0] = static_cast<uint8_t>(i * 4);
        texels[i * 4 + 1] = 255;
        texels[i * 4 + 2] = 0;
        texels[i * 4 + 3] = static_cast<uint8_t>(255 - i);
    }
    upload->unmap();
    // Sixteen bytes per texel hold four 32-bit floats, so the 64 texels need 1024 bytes.
    auto output = device().create_buffer(
        BufferDescription::DefaultBuffer(width * height * 16, BufferFlag::STORAGE | BufferFlag::UNORDERED_ACCESS));
    auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(width * height * 16));
    SamplerDescription samplerDesc;
    // Nearest filtering returns a texel's own value. Blending with neighbours would spoil the
    // exact comparison below.
    samplerDesc.minFilter = Filter::NEAREST;
    samplerDesc.magFilter = Filter::NEAREST;
    samplerDesc.mipmapMode = MipmapMode::NEAREST;
    samplerDesc.addressU = samplerDesc.addressV = samplerDesc.addressW = AddressMode::CLAMP;
    auto sampler = device().create_sampler(samplerDesc);

    auto set = device().create_descriptor_set(setDesc);
    set->set_sampler(0, sampler.get());
    set->set_texture(1, texture.get(), TextureLayout::SHADER_READ);
    set->set_buffer(2, output.get());
    // Slot 2 has to keep the output buffer after this call, since the shader's results reach the
    // readback through it.
    set->set_buffer(2, nullptr);  // a null buffer writes nothing

    const uint32_t params[2] = {width, height};
    list().begin();
    test::record_rgba8_upload(list(), *texture, *upload, width, height);
    // The descriptor above was written for SHADER_READ, and the texture must really be in that
    // layout when the dispatch samples it.
    TextureBarrier toRead = {texture.get(), TextureLayout::SHADER_READ};
    BufferBarrier toWrite = {output.get(), BufferAccess::WRITE};
    list().barriers(BarrierStage::COMPUTE, &toWrite, 1, &toRead, 1);
    list().set_pipeline(pipeline.get());
    list().set_compute_pipeline_layout(layout.get());
    list().set_compute_push_constants(0, params, 0, 0);
    list().set_compute_descriptor_set(set.get(), 0);
    list().dispatch(1, 1, 1);
    // The copy must see what the shader wrote. Without this barrier the two commands could overlap
    // and the readback could hold old data.
    BufferBarrier toCopy = {output.get(), BufferAccess::READ};
    list().barriers(BarrierStage::COPY, &toCopy, 1, nullptr, 0);
    list().copy_buffer(readback.get(), output.get());
    submit_and_wait();

    // A UNORM byte b is sampled as b / 255. For i = 10 the red byte 40 becomes about 0.157 and the
    // alpha byte 245 about 0.961.
    const auto* result = static_cast<const float*>(readback->map());
    for (uint32_t i = 0; i < width * height; i++) {
        ASSERT_FLOAT_EQ(result[i * 4 + 0], static_cast<float>(i * 4) / 255.0f) << i;
        ASSERT_FLOAT_EQ(result[i * 4 + 1], 1.0f) << i;
        ASSERT_FLOAT_EQ(result[i * 4 + 2], 0.0f) << i;
        ASSERT_FLOAT_EQ(result[i * 4 + 3], static_cast<float>(255 - i) / 255.0f) << i;
    }
    readback->unmap();
}

// A flat index counts descriptors through the ranges in order, whatever their binding numbers are.
// The two samplers take 0 and 1 and the three textures 2 to 4, so index 3 is binding 5, element 3
// - 2 = 1.
TEST_F(VulkanComputeTest, FlatDescriptorIndicesRunThroughTheRanges) {
    const DescriptorRange ranges[] = {
        {DescriptorRangeType::SAMPLER, 2, 0, nullptr},
        {DescriptorRangeType::TEXTURE, 3, 5, nullptr},
    };
    DescriptorSetDescription setDesc;
    setDesc.descriptorRanges = ranges;
    setDesc.descriptorRangesCount = 2;
    auto set = device().create_descriptor_set(setDesc);
    auto* vs = static_cast<VulkanDescriptorSet*>(set.get());
    uint32_t binding = 0, element = 0;
    // Starts as a value that belongs to no real descriptor type, so the comparison below passes
    // only if locate() has written it.
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
    ASSERT_TRUE(vs->locate(3, binding, element, type));
    EXPECT_EQ(binding, 5u);
    EXPECT_EQ(element, 1u);
    EXPECT_EQ(type, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE);
    ASSERT_TRUE(vs->locate(1, binding, element, type));
    EXPECT_EQ(binding, 0u);
    EXPECT_EQ(element, 1u);
    // The ranges hold 2 + 3 = 5 descriptors, so 5 is the first index past the end and must be
    // refused.
    EXPECT_FALSE(vs->locate(5, binding, element, type));
    auto texture = device().create_texture(TextureDescription::Texture2D(4, 4, 1, PixelFormat::R8G8B8A8_UNORM));
    set->set_texture(4, texture.get(), TextureLayout::SHADER_READ);  // default view
}

// The texture range declares 8192 descriptors, but it is last and marked boundless, so its count
// comes from boundlessRangeSize instead. The checks on the set's layout hold with and without
// descriptor indexing.
TEST_F(VulkanComputeTest, BoundlessRangeFallsBackToABoundedCountWithoutDescriptorIndexing) {
    const DescriptorRange ranges[] = {
        {DescriptorRangeType::CONSTANT_BUFFER, 1, 0, nullptr},
        {DescriptorRangeType::TEXTURE, 8192, 1, nullptr},
    };
    DescriptorSetDescription setDesc;
    setDesc.descriptorRanges = ranges;
    setDesc.descriptorRangesCount = 2;
    setDesc.lastRangeIsBoundless = true;
    setDesc.boundlessRangeSize = 64;
    auto set = device().create_descriptor_set(setDesc);
    auto* vs = static_cast<VulkanDescriptorSet*>(set.get());
    EXPECT_NE(vs->setLayout->vk, VK_NULL_HANDLE);
    EXPECT_NE(vs->descriptorPool, VK_NULL_HANDLE);
    ASSERT_NE(vs->vk, VK_NULL_HANDLE);
    EXPECT_EQ(vs->setLayout->boundlessCount, 64u);
    // The layout has a variable count exactly when the device supports descriptor indexing, so the
    // expected value is read from the capabilities.
    EXPECT_EQ(vs->setLayout->variableCount, device().get_capabilities().descriptorIndexing);
    auto texture = device().create_texture(TextureDescription::Texture2D(4, 4, 1, PixelFormat::R8G8B8A8_UNORM));
    // The constant buffer takes flat index 0 and the textures start at 1. Index 64 is therefore
    // the last of the 64 textures, and 65 the first one beyond them.
    set->set_texture(1 + 63, texture.get(), TextureLayout::SHADER_READ);
    if (!device().get_capabilities().descriptorIndexing) {
        EXPECT_EQ(vs->setLayout->setBindings[1].descriptorCount, 64u);
        testing::internal::CaptureStderr();
        set->set_texture(1 + 64, texture.get(), TextureLayout::SHADER_READ);  // beyond the bounded count
        EXPECT_NE(testing::internal::GetCapturedStderr().find("outside the descriptor set"), std::string::npos);
    }
    // The same description in a pipeline layout.
    PipelineLayoutDescription layoutDesc;
    layoutDesc.descriptorSetDescs = &setDesc;
    layoutDesc.descriptorSetDescsCount = 1;
    auto layout = device().create_pipeline_layout(layoutDesc);
    EXPECT_NE(static_cast<VulkanPipelineLayout*>(layout.get())->vk, VK_NULL_HANDLE);

    setDesc.boundlessRangeSize = 0;  // counts as 1
    auto small = device().create_descriptor_set(setDesc);
    EXPECT_EQ(static_cast<VulkanDescriptorSet*>(small.get())->setLayout->boundlessCount, 1u);
}

// Vulkan takes only an unsignalled fence for a submission. The wait has to put the fence back to
// unsignalled after it completes, or the next submission could not use the same one.
TEST_F(VulkanComputeTest, AWaitResetsTheFence) {
    list().begin();
    submit_and_wait();
    EXPECT_EQ(vkGetFenceStatus(static_cast<VulkanDevice&>(device()).vk,
                               static_cast<VulkanCommandFence*>(rhi_test::context().fence.get())->vk),
              VK_NOT_READY);
}

// The layout and stage are stored on the texture while the list is being recorded, so they are
// checked before anything is submitted. The next barrier takes its old layout from this record,
// which is why a call without textures must leave it at UNDEFINED.
TEST_F(VulkanComputeTest, BarrierTracksLayoutsAndStages) {
    auto texture = device().create_texture(TextureDescription::Texture2D(4, 4, 1, PixelFormat::R8G8B8A8_UNORM));
    auto* vt = static_cast<VulkanTexture*>(texture.get());
    list().begin();
    list().barriers(BarrierStage::COPY, nullptr, 0, nullptr, 0);  // records nothing
    EXPECT_EQ(vt->textureLayout, TextureLayout::UNDEFINED);
    TextureBarrier barrier = {texture.get(), TextureLayout::SHADER_READ};
    list().barriers(BarrierStage::COMPUTE, nullptr, 0, &barrier, 1);
    EXPECT_EQ(vt->textureLayout, TextureLayout::SHADER_READ);
    EXPECT_EQ(vt->barrierStages, static_cast<uint32_t>(BarrierStage::COMPUTE));
    list().barriers(BarrierStage::COMPUTE, nullptr, 0, &barrier, 1);  // same layout, recorded all the same
    submit_and_wait();
}

// Mend: a failed submission leaves no fence or semaphore wait blocked forever.
namespace {
// Keeps the real entry point while vkQueueSubmit is redirected. It must be set before
// counted_queue_submit is installed, because that function calls through it.
PFN_vkQueueSubmit real_queue_submit = nullptr;
// Fails without touching its arguments, so neither the fence nor any semaphore of the submission
// will be signalled. A plain wait on them would then never end.
VKAPI_ATTR VkResult VKAPI_CALL failing_queue_submit(VkQueue, uint32_t, const VkSubmitInfo*, VkFence) {
    return VK_ERROR_OUT_OF_DEVICE_MEMORY;
}
// Atomic because the counted submissions come from another thread than the one that reads the
// total.
std::atomic<int> submissions_made{0};
VKAPI_ATTR VkResult VKAPI_CALL counted_queue_submit(VkQueue queue, uint32_t count, const VkSubmitInfo* submits,
                                                    VkFence fence) {
    submissions_made++;
    return real_queue_submit(queue, count, submits, fence);
}
}  // namespace

// The first submission fails although it was to signal a semaphore and a fence. The test then
// waits for that fence, and afterwards makes a good submission that waits on the same semaphore
// and reuses the same fence. Both fence waits have to return.
TEST_F(VulkanComputeTest, FailedSubmitLeavesNoWaitBlockedForever) {
    auto semaphore = device().create_command_semaphore();
    auto fence = device().create_command_fence();
    list().begin();
    list().end();
    const RenderCommandList* lists[] = {&list()};
    RenderCommandSemaphore* semaphores[] = {semaphore.get()};

    // The interface calls Vulkan through this global pointer, so assigning it redirects the
    // submission made below. It is restored straight after, since the second submission has to
    // reach the driver.
    real_queue_submit = vkQueueSubmit;
    vkQueueSubmit = failing_queue_submit;
    testing::internal::CaptureStderr();
    queue().execute_command_lists(lists, 1, nullptr, 0, semaphores, 1, fence.get());
    vkQueueSubmit = real_queue_submit;

    auto waited = std::async(std::launch::async, [&] { queue().wait_for_command_fence(fence.get()); });
    const bool returned = waited.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ASSERT_TRUE(returned) << "the fence wait blocked after a failed submission";
    waited.get();

    // A submission waiting on the lost semaphore does not wait for it.
    list().begin();
    list().end();
    // Nothing will ever signal this semaphore, so the wait on it has to be dropped before the
    // submission reaches the driver.
    queue().execute_command_lists(lists, 1, semaphores, 1, nullptr, 0, fence.get());
    auto second = std::async(std::launch::async, [&] { queue().wait_for_command_fence(fence.get()); });
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    second.get();
    // The capture has run since before the failing call, so it holds the messages of both
    // submissions. The error is -2, which reads as 0xFFFFFFFE in 32-bit hexadecimal.
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("vkQueueSubmit failed with error code 0xFFFFFFFE.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("the wait returns without waiting"), std::string::npos) << output;
    EXPECT_NE(output.find("Skipping a wait on a semaphore"), std::string::npos) << output;
    EXPECT_FALSE(device().is_device_lost()) << "only a lost device's failure loses it";
}

// A lost device (imitated through the seam) is said once and stays lost: no later submission is
// made, the waits for its fences and semaphores return at once, and nothing more is printed, however
// often a thread goes on submitting. Another device of the interface is not touched.
TEST_F(VulkanComputeTest, ALostDeviceIsSaidOnceAndRunsNothingMore) {
    std::unique_ptr<RenderDevice> lost = rhi_test::context().renderInterface->create_device("");
    ASSERT_NE(lost, nullptr);
    {
        // These objects are destroyed at the end of the block, after their device was lost but
        // while it still exists.
        auto queue = lost->create_command_queue(CommandListType::DIRECT);
        auto list = queue->create_command_list();
        auto fence = lost->create_command_fence();
        auto semaphore = lost->create_command_semaphore();
        const RenderCommandList* lists[] = {list.get()};
        list->begin();
        list->end();
        // One ordinary submission first shows that the device works and does not count as lost
        // beforehand.
        queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
        queue->wait_for_command_fence(fence.get());
        EXPECT_FALSE(lost->is_device_lost());

        lose_vulkan_device_at_next_submission(*lost);
        testing::internal::CaptureStderr();
        real_queue_submit = vkQueueSubmit;
        vkQueueSubmit = counted_queue_submit;
        // Reset after the ordinary submission, so that just the rounds below are counted.
        submissions_made = 0;
        rhi_test::submit_rounds_from_another_thread(*queue, list.get(), semaphore.get(), fence.get(), 200);
        vkQueueSubmit = real_queue_submit;
        // The whole output is compared, not searched, so a single extra line from any of the 200
        // rounds fails the test. The code is -4 as 32-bit hexadecimal.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vkQueueSubmit failed with error code 0xFFFFFFFC.\n"
                  "The graphics device was lost: nothing more is submitted to it.\n");
        // The imitated loss takes effect before vkQueueSubmit is called, so even the first failing
        // round does not reach the counter.
        EXPECT_EQ(submissions_made.load(), 0);
        EXPECT_TRUE(lost->is_device_lost());
    }
    EXPECT_FALSE(device().is_device_lost());
    // The shared device must not merely say that it is not lost; it must still run a list.
    list().begin();
    submit_and_wait();
}
