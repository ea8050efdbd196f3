// The back end on a real Direct3D 12 device: under wine, wine's Direct3D 12 over Vulkan on
// lavapipe (Windows build only). Wine offers no shader compiler for DXIL, so nothing here makes
// a pipeline state or a ray-tracing state object; those tests skip with that reason.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "d3d12_internal.hpp"
#include "render-interface/submission_rounds.hpp"
#include "rhi/d3d12/d3d12_interface.hpp"

using namespace rhi;

namespace {

// One interface and device for the process (wine's device start-up is slow).
struct Shared {
    // Declared before the device so that it is destroyed after it: members are destroyed in
    // reverse order.
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
};

// Built on the first call and kept until the process ends. A failed start is kept as well: device
// stays null, creation is not tried again, and SetUp skips the tests one by one.
Shared& shared() {
    static Shared state = [] {
        Shared s;
        s.renderInterface = create_d3d12_interface();
        if (s.renderInterface != nullptr) s.device = s.renderInterface->create_device("");
        return s;
    }();
    return state;
}

class D3D12DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp returns at once and gtest does not run the test body, so the bodies use
        // device without a null check.
        if (shared().device == nullptr) GTEST_SKIP() << "no Direct3D 12 device on this host (wine needs an X display)";
        // The tests look at back-end fields such as heaps and tracked states, which the interface
        // does not offer. The downcast holds because the device was made by the Direct3D 12
        // interface.
        device = static_cast<D3D12Device*>(shared().device.get());
    }
    D3D12Device* device = nullptr;
};

TEST_F(D3D12DeviceTest, InterfaceAndDeviceRecords) {
    const auto* renderInterface = static_cast<const D3D12Interface*>(shared().renderInterface.get());
    EXPECT_EQ(renderInterface->get_capabilities().shaderFormat, ShaderFormat::DXIL);
    // Fatal on purpose: front() on an empty list in the next check would be undefined.
    ASSERT_FALSE(renderInterface->get_device_names().empty());
    EXPECT_EQ(device->get_description().name, renderInterface->get_device_names().front());
    const DeviceCapabilities& caps = device->get_capabilities();
    EXPECT_TRUE(caps.geometryShader);
    EXPECT_TRUE(caps.descriptorIndexing);
    EXPECT_FALSE(caps.displayTiming);
    EXPECT_EQ(caps.maxTextureSize, 16384u);
    EXPECT_GT(device->timestampFrequency, 1u);
    EXPECT_TRUE(device->get_sample_counts(PixelFormat::R8G8B8A8_UNORM) & 1u);
    EXPECT_FALSE(device->stub_operation_a());
    EXPECT_FALSE(device->is_device_lost()) << "a working device gives no removal reason";
    // A preferred name nobody has still gives a device.
    EXPECT_NE(shared().renderInterface->create_device("zento64 no such adapter"), nullptr);
}

TEST_F(D3D12DeviceTest, HeapsHandOutSetRangesAndTakeThemBack) {
    D3D12DescriptorHeapAllocator& views = *device->viewHeapAllocator;
    ASSERT_NE(views.heap, nullptr);
    EXPECT_EQ(views.capacity, 0x10000u);
    EXPECT_EQ(device->samplerHeapAllocator->capacity, 1024u);
    // Shaders reach samplers through the GPU address of this heap, so it must have one, unlike the
    // colour-target heap in the next check.
    EXPECT_NE(device->samplerHeapAllocator->gpuStart.ptr, 0u);
    EXPECT_EQ(device->colorTargetHeapAllocator->gpuStart.ptr, 0u);  // not shader-visible

    // Textures and the constant buffer share the view heap (4 + 1 = 5 slots) while the samplers
    // take 2 slots in their own heap. The indices passed to the setters run through the whole set
    // instead: 0 to 3 are textures, 4 and 5 samplers, 6 the constant buffer.
    const DescriptorRange ranges[] = {{DescriptorRangeType::TEXTURE, 4, 0},
                                      {DescriptorRangeType::SAMPLER, 2, 4},
                                      {DescriptorRangeType::CONSTANT_BUFFER, 1, 6}};
    uint32_t firstOffset = 0;
    {
        auto set = device->create_descriptor_set({ranges, 3});
        const auto* d3dSet = static_cast<const D3D12DescriptorSet*>(set.get());
        EXPECT_EQ(d3dSet->viewAllocation.count, 5u);
        EXPECT_EQ(d3dSet->samplerAllocation.count, 2u);
        // Remembered outside the block because the set gives its range back when the block ends.
        // The next set has the same shape and must get this very offset.
        firstOffset = d3dSet->viewAllocation.offset;

        // Writing every kind of descriptor, a null texture and an index past the set.
        auto buffer = device->create_buffer(BufferDescription::DefaultBuffer(1024, BufferFlag::CONSTANT));
        auto texture = device->create_texture(TextureDescription::Texture2D(8, 8, 1, PixelFormat::R8G8B8A8_UNORM));
        auto sampler = device->create_sampler({});
        auto view = texture->create_texture_view(TextureViewDescription::Texture2D(PixelFormat::R8G8B8A8_UNORM));
        set->set_texture(0, texture.get(), TextureLayout::SHADER_READ, nullptr);
        set->set_texture(1, texture.get(), TextureLayout::SHADER_READ, view.get());
        set->set_texture(2, nullptr, TextureLayout::SHADER_READ, nullptr);
        set->set_sampler(4, sampler.get());
        set->set_buffer(6, buffer.get());
        set->set_buffer(99, buffer.get());  // past the set: writes nothing
    }
    // The freed range is handed out again.
    auto again = device->create_descriptor_set({ranges, 3});
    EXPECT_EQ(static_cast<const D3D12DescriptorSet*>(again.get())->viewAllocation.offset, firstOffset);
}

TEST_F(D3D12DeviceTest, ExhaustedViewHeapIsReportedAndTheSetHasNoRange) {
    // One descriptor more than the heap's capacity of 0x10000, so the allocation fails even in an
    // empty heap and the result does not depend on what other sets hold.
    const DescriptorRange huge[] = {{DescriptorRangeType::TEXTURE, 0x10001, 0}};
    testing::internal::CaptureStderr();
    auto set = device->create_descriptor_set({huge, 1});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Allocator was unable to find free space for the set.");
    const auto* d3dSet = static_cast<const D3D12DescriptorSet*>(set.get());
    // The set object is still returned; a count of 0 marks that it owns no range, and its setters
    // must cope with that.
    EXPECT_EQ(d3dSet->viewAllocation.count, 0u);
    set->set_texture(0, nullptr, TextureLayout::SHADER_READ, nullptr);  // nothing to write into
}

TEST_F(D3D12DeviceTest, UploadCopyAndReadBackWithFencesAndSemaphores) {
    constexpr uint32_t kSize = 4096;
    auto upload = device->create_buffer(BufferDescription::UploadBuffer(kSize));
    // The bytes go from upload to middle on the first list and from middle to readback on the
    // second, so the comparison at the end passes only if both copies ran, and in that order.
    auto middle = device->create_buffer(BufferDescription::DefaultBuffer(kSize));
    auto readback = device->create_buffer(BufferDescription::ReadbackBuffer(kSize));
    auto* bytes = static_cast<uint8_t*>(upload->map());
    ASSERT_NE(bytes, nullptr);
    // The cast keeps the low byte: byte 0 is 3, byte 36 is 255, and byte 37 wraps from 262 to 6.
    // The check at the end has to use the same cast.
    for (uint32_t i = 0; i < kSize; i++) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    upload->unmap();
    EXPECT_NE(middle->get_device_address(), 0u);

    auto queue = device->create_command_queue(CommandListType::DIRECT);
    auto first = queue->create_command_list();
    auto second = queue->create_command_list();
    auto fence = device->create_command_fence();
    auto semaphore = device->create_command_semaphore();
    first->begin();
    const BufferBarrier toCopyDest{middle.get(), BufferAccess::WRITE};
    first->barriers(BarrierStage::COPY, &toCopyDest, 1, nullptr, 0);
    first->copy_buffer_region(middle.get(), upload.get(), kSize);
    first->end();
    // The buffer's state is tracked while a list is recorded, not when it runs, so the lists are
    // recorded in the order in which they are submitted. Recording second first would make its
    // barrier start from the wrong state.
    second->begin();
    const BufferBarrier toCopySource{middle.get(), BufferAccess::READ};
    second->barriers(BarrierStage::COPY, &toCopySource, 1, nullptr, 0);
    second->copy_buffer_region({readback.get(), 0}, {middle.get(), 0}, kSize);
    second->end();
    const RenderCommandList* firstList = first.get();
    const RenderCommandList* secondList = second.get();
    RenderCommandSemaphore* semaphores[] = {semaphore.get()};
    // The first submission signals the semaphore, the second waits for it and signals the fence.
    // The CPU therefore waits once and knows that both lists are done.
    queue->execute_command_lists(&firstList, 1, nullptr, 0, semaphores, 1, nullptr);
    queue->execute_command_lists(&secondList, 1, semaphores, 1, nullptr, 0, fence.get());
    queue->wait_for_command_fence(fence.get());
    // Exact values after one signal and one wait on each object, so a change in when these
    // counters advance is noticed here.
    EXPECT_EQ(static_cast<D3D12CommandFence*>(fence.get())->fenceValue, 2u);
    EXPECT_EQ(static_cast<D3D12CommandSemaphore*>(semaphore.get())->semaphoreValue, 2u);
    // The tracked state is the one left by the barrier recorded last: READ at the copy stage
    // becomes a copy source.
    EXPECT_EQ(static_cast<D3D12Buffer*>(middle.get())->resourceState, d3d12_value::STATE_COPY_SOURCE);

    const auto* result = static_cast<const uint8_t*>(readback->map());
    ASSERT_NE(result, nullptr);
    for (uint32_t i = 0; i < kSize; i++) ASSERT_EQ(result[i], static_cast<uint8_t>(i * 7 + 3)) << i;
    readback->unmap();
}

TEST_F(D3D12DeviceTest, TextureRoundTripThroughPlacedFootprints) {
    // A row has only 16 * 4 = 64 bytes of texels, but Direct3D 12 wants the row pitch of texture
    // data in a buffer to be a multiple of 256. Each buffer is therefore 256 * 4 = 1024 bytes
    // long.
    constexpr uint32_t kWidth = 16, kHeight = 4, kRow = 256;  // rows padded to 256 bytes
    auto upload = device->create_buffer(BufferDescription::UploadBuffer(kRow * kHeight));
    auto readback = device->create_buffer(BufferDescription::ReadbackBuffer(kRow * kHeight));
    auto texture = device->create_texture(TextureDescription::Texture2D(kWidth, kHeight, 1, PixelFormat::R8G8B8A8_UNORM));
    auto* texels = static_cast<uint32_t*>(upload->map());
    ASSERT_NE(texels, nullptr);
    for (uint32_t y = 0; y < kHeight; y++) {
        // The buffer has 64 words per row, of which 16 are used. The texel at x = 5, y = 2 goes to
        // word 2 * 64 + 5 = 133 and holds 0xFF000205, so a value tells where it came from.
        for (uint32_t x = 0; x < kWidth; x++) texels[y * kRow / 4 + x] = 0xFF000000u | (y << 8) | x;
    }
    upload->unmap();

    auto queue = device->create_command_queue(CommandListType::DIRECT);
    auto list = queue->create_command_list();
    auto fence = device->create_command_fence();
    list->begin();
    TextureBarrier barrier{texture.get(), TextureLayout::COPY_DEST};
    list->barriers(BarrierStage::COPY, nullptr, 0, &barrier, 1);
    // The same footprint describes the upload and the read-back buffer. Its last argument is the
    // row length in texels, hence kRow / 4 = 64 and not 256.
    const auto footprint = [&](RenderBuffer* buffer) {
        return TextureCopyLocation::PlacedFootprint(buffer, PixelFormat::R8G8B8A8_UNORM, kWidth, kHeight, 1, kRow / 4);
    };
    list->copy_texture_region(TextureCopyLocation::Subresource(texture.get()), footprint(upload.get()));
    // The first copy wrote the texture; it has to become a copy source before the second copy may
    // read it.
    barrier.layout = TextureLayout::COPY_SOURCE;
    list->barriers(BarrierStage::COPY, nullptr, 0, &barrier, 1);
    list->copy_texture_region(footprint(readback.get()), TextureCopyLocation::Subresource(texture.get()));
    list->end();
    const RenderCommandList* lists[] = {list.get()};
    queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->wait_for_command_fence(fence.get());
    EXPECT_EQ(static_cast<D3D12Texture*>(texture.get())->layout, TextureLayout::COPY_SOURCE);

    const auto* result = static_cast<const uint32_t*>(readback->map());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result[0], 0xFF000000u);
    // Word 3 * 64 + 15 = 207 is the last texel, x = 15 and y = 3. A wrong row pitch would still
    // leave texel 0 right, so this is the check that proves the padding is handled.
    EXPECT_EQ(result[3 * kRow / 4 + 15], 0xFF00030Fu);
    readback->unmap();
}

TEST_F(D3D12DeviceTest, ClearAFramebufferAndReadItBack) {
    auto target = device->create_texture(TextureDescription::ColorTarget(8, 8, PixelFormat::R8G8B8A8_UNORM));
    const RenderTexture* attachments[] = {target.get()};
    FramebufferDescription fbDesc;
    fbDesc.colorAttachments = attachments;
    fbDesc.colorAttachmentsCount = 1;
    auto framebuffer = device->create_framebuffer(fbDesc);
    EXPECT_EQ(framebuffer->get_width(), 8u);
    // Eight texels take 32 bytes, padded to 256 per row. That gives 256 * 8 bytes here and a row
    // length of 64 texels in the footprint below.
    auto readback = device->create_buffer(BufferDescription::ReadbackBuffer(256 * 8));
    auto queue = device->create_command_queue(CommandListType::DIRECT);
    auto list = queue->create_command_list();
    auto fence = device->create_command_fence();
    list->begin();
    TextureBarrier barrier{target.get(), TextureLayout::COLOR_WRITE};
    list->barriers(BarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
    // clear_color names an attachment by its index in the bound framebuffer, so the framebuffer is
    // set first, and the target must already be in the COLOR_WRITE layout.
    list->set_framebuffer(framebuffer.get());
    list->clear_color(0, {1.0f, 0.0f, 0.0f, 1.0f});
    barrier.layout = TextureLayout::COPY_SOURCE;
    list->barriers(BarrierStage::COPY, nullptr, 0, &barrier, 1);
    list->copy_texture_region(
        TextureCopyLocation::PlacedFootprint(readback.get(), PixelFormat::R8G8B8A8_UNORM, 8, 8, 1, 64),
        TextureCopyLocation::Subresource(target.get()));
    list->end();
    const RenderCommandList* lists[] = {list.get()};
    queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->wait_for_command_fence(fence.get());
    const auto* texels = static_cast<const uint32_t*>(readback->map());
    ASSERT_NE(texels, nullptr);
    // Opaque red is stored as the bytes FF 00 00 FF in R, G, B, A order, which a little-endian
    // 32-bit read turns into 0xFF0000FF.
    EXPECT_EQ(texels[0], 0xFF0000FFu);
    EXPECT_EQ(texels[7 * 64 + 7], 0xFF0000FFu);
    readback->unmap();
}

TEST_F(D3D12DeviceTest, RootSignaturesSerialiseWithoutShaders) {
    const PushConstantRange constants[] = {{0, 0, 0, 16}};
    // The constant buffer and the sampler range may both start at 0, because Direct3D 12 numbers
    // the registers of constant buffers, textures and samplers separately.
    const DescriptorRange set0[] = {{DescriptorRangeType::CONSTANT_BUFFER, 1, 0},
                                    {DescriptorRangeType::TEXTURE, 4, 1},
                                    {DescriptorRangeType::SAMPLER, 2, 0}};
    const DescriptorSetDescription sets[] = {{set0, 3}};
    PipelineLayoutDescription desc;
    desc.pushConstantRanges = constants;
    desc.pushConstantRangesCount = 1;
    desc.descriptorSetDescs = sets;
    desc.descriptorSetDescsCount = 1;
    auto layout = device->create_pipeline_layout(desc);
    const auto* d3dLayout = static_cast<const D3D12PipelineLayout*>(layout.get());
    EXPECT_NE(d3dLayout->rootSignature, nullptr);
    // One root parameter for the push constants, one table for the constant buffer and the
    // textures, and one for the samplers, which Direct3D 12 does not allow in a table with other
    // descriptors: 1 + 1 + 1 = 3.
    EXPECT_EQ(d3dLayout->rootCount, 3u);

    // Binding it and a set records without a pipeline.
    auto set = device->create_descriptor_set(sets[0]);
    auto queue = device->create_command_queue(CommandListType::DIRECT);
    auto list = queue->create_command_list();
    list->begin();
    // The layout comes first: root constants and descriptor tables are set against the root
    // signature bound at that moment.
    list->set_graphics_pipeline_layout(layout.get());
    // Four 32-bit values, exactly the 16 bytes declared in the push-constant range above.
    const uint32_t values[4] = {1, 2, 3, 4};
    list->set_graphics_push_constants(0, values);
    list->set_graphics_descriptor_set(set.get(), 0);
    // Binding a set makes the list bind the descriptor heaps and note it in this flag. A Direct3D
    // 12 list that is reset has no heaps bound, so the flag must not survive end(), or the next
    // recording would go without them.
    EXPECT_TRUE(static_cast<D3D12CommandList*>(list.get())->descriptorHeapsSet);
    list->end();
    EXPECT_FALSE(static_cast<D3D12CommandList*>(list.get())->descriptorHeapsSet);
}

TEST_F(D3D12DeviceTest, TimestampsComeBackInNanoseconds) {
    auto pool = device->create_query_pool(2);
    auto queue = device->create_command_queue(CommandListType::DIRECT);
    auto list = queue->create_command_list();
    auto fence = device->create_command_fence();
    list->begin();
    list->write_timestamp(pool.get(), 0);
    list->write_timestamp(pool.get(), 1);
    list->end();
    const RenderCommandList* lists[] = {list.get()};
    queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->wait_for_command_fence(fence.get());
    // Results are fetched after the fence wait, since the timestamps are not there before the GPU
    // has run the list.
    pool->query_results();
    ASSERT_EQ(pool->get_count(), 2u);
    // Equal values are fine: with no work between them, both timestamps can fall into the same
    // tick.
    EXPECT_GE(pool->get_results()[1], pool->get_results()[0]);
}

TEST_F(D3D12DeviceTest, CopyQueueTracksStatesWithoutBarriers) {
    auto queue = device->create_command_queue(CommandListType::COPY);
    auto list = queue->create_command_list();
    auto buffer = device->create_buffer(BufferDescription::DefaultBuffer(256));
    list->begin();
    const BufferBarrier write{buffer.get(), BufferAccess::WRITE};
    list->barriers(BarrierStage::COPY, &write, 1, nullptr, 0);
    list->end();
    // Nothing was submitted, yet the buffer already counts as a copy destination: the tracked
    // state changes during recording.
    EXPECT_EQ(static_cast<D3D12Buffer*>(buffer.get())->resourceState, d3d12_value::STATE_COPY_DEST);
    // An unknown queue type makes neither a queue nor a list.
    auto none = device->create_command_queue(CommandListType::UNKNOWN);
    // Failure shows as an object whose d3d is null, not as a null pointer. Callers can go on using
    // it, and the list it makes must accept begin() and end() as well.
    EXPECT_EQ(static_cast<D3D12CommandQueue*>(none.get())->d3d, nullptr);
    auto noList = none->create_command_list();
    noList->begin();  // records nothing
    noList->end();
}

// Drawing and dispatching need DXIL shaders, which nothing on this host can make: these are the
// pipeline states made without any.
TEST_F(D3D12DeviceTest, PipelineStatesWithoutDxil) {
    // A cull mode outside the table makes no pipeline state at all, without a message.
    GraphicsPipelineDescription desc;
    desc.cullMode = CullMode::UNKNOWN;
    auto pipeline = device->create_graphics_pipeline(desc);
    EXPECT_EQ(static_cast<const D3D12GraphicsPipeline*>(pipeline.get())->d3d, nullptr);
    EXPECT_EQ(pipeline->get_program("anything"), 0u);
    // A device without ray tracing makes ray-tracing pipelines without a state object or programs.
    if (!device->get_capabilities().raytracing) {
        auto raytracing = device->create_raytracing_pipeline({}, nullptr);
        EXPECT_EQ(static_cast<const D3D12RaytracingPipeline*>(raytracing.get())->stateObject, nullptr);
        // With no state object there is nothing to look the name up in, and the answer is 0. An
        // index of 0 therefore does not tell whether a program exists.
        EXPECT_EQ(raytracing->get_program("rayGen"), 0u);
    }
}

}  // namespace

namespace {

// A small window of wine's own desktop on the test's X server.
struct TestWindow {
    // Stays null when the window could not be made, and the destructor then has nothing to
    // destroy.
    HWND hwnd = nullptr;
    TestWindow(int width, int height) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "zento64 swap chain test";
        // The class is never unregistered, so a second TestWindow in the process gets a failure
        // here. The result is not looked at, because the class from the first call serves both
        // windows.
        RegisterClassA(&windowClass);
        // A frameless window: its client area is the size asked for, with no minimum width.
        hwnd = CreateWindowExA(0, windowClass.lpszClassName, "swap chain", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                               nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~TestWindow() {
        if (hwnd != nullptr) DestroyWindow(hwnd);
    }
};

TEST_F(D3D12DeviceTest, SwapChainPresentsResizesAndMinimises) {
    // Declared before the swap chain, so the swap chain is destroyed while its window still
    // exists.
    TestWindow window(160, 120);
    ASSERT_NE(window.hwnd, nullptr);
    auto queue = device->create_command_queue(CommandListType::DIRECT);
    SwapChainDescription desc;
    desc.window.window = reinterpret_cast<uintptr_t>(window.hwnd);
    desc.presentWait = true;
    auto swapChain = queue->create_swap_chain(desc);
    if (swapChain->is_empty()) GTEST_SKIP() << "wine made no swap chain for the window";
    EXPECT_EQ(swapChain->get_width(), 160u);
    EXPECT_EQ(swapChain->get_height(), 120u);
    EXPECT_EQ(swapChain->get_texture_count(), 2u);
    EXPECT_EQ(swapChain->get_refresh_rate(), 0u);
    EXPECT_FALSE(swapChain->needs_resize());
    EXPECT_EQ(static_cast<D3D12SwapChain*>(swapChain.get())->swapChainFlags & 0x40u, 0x40u);

    // 99 is no valid index, so the range check below passes only if acquire_texture really wrote
    // one.
    uint32_t index = 99;
    ASSERT_TRUE(swapChain->acquire_texture(nullptr, &index));
    ASSERT_LT(index, 2u);
    RenderTexture* buffer = swapChain->get_texture(index);
    EXPECT_EQ(static_cast<D3D12Texture*>(buffer)->layout, TextureLayout::PRESENT);
    const RenderTexture* attachments[] = {buffer};
    FramebufferDescription fbDesc;
    fbDesc.colorAttachments = attachments;
    fbDesc.colorAttachmentsCount = 1;
    auto list = queue->create_command_list();
    auto fence = device->create_command_fence();
    {
        // DXGI refuses to resize a swap chain while a reference to one of its buffers is held. The
        // framebuffer made from such a buffer therefore lives in this block and is gone before
        // resize() is called.
        auto framebuffer = device->create_framebuffer(fbDesc);
        list->begin();
        TextureBarrier barrier{buffer, TextureLayout::COLOR_WRITE};
        list->barriers(BarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list->set_framebuffer(framebuffer.get());
        list->clear_color(0, {0.0f, 0.5f, 1.0f, 1.0f});
        // Direct3D 12 wants a back buffer in the present state when it is presented, so the list
        // ends by putting it back into the layout in which it was acquired.
        barrier.layout = TextureLayout::PRESENT;
        list->barriers(BarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list->end();
        const RenderCommandList* lists[] = {list.get()};
        queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
        // No semaphore is needed, because the present follows the list on the same queue. The
        // fence wait comes before the block ends, so the GPU is done with the framebuffer when it
        // is destroyed.
        EXPECT_TRUE(swapChain->present(index, nullptr, 0));
        queue->wait_for_command_fence(fence.get());
    }
    swapChain->wait();

    // The window has no frame, so the outer size set here is also its client size, and the swap
    // chain must report a width of 200 after the resize.
    SetWindowPos(window.hwnd, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(swapChain->needs_resize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(swapChain->get_width(), 200u);
    EXPECT_FALSE(swapChain->needs_resize());
    // The old buffers have to be released for a resize, so a non-null resource here shows that new
    // ones were fetched afterwards.
    EXPECT_NE(static_cast<D3D12Texture*>(swapChain->get_texture(0))->d3d, nullptr);

    // Minimised: resize refuses and the swap chain is empty until a later resize succeeds.
    ShowWindow(window.hwnd, SW_MINIMIZE);
    RECT client{};
    GetClientRect(window.hwnd, &client);
    // The refusal below depends on an empty client area, so where the minimised window keeps one,
    // the rest of the test cannot be run.
    if (client.right != 0) GTEST_SKIP() << "this window manager keeps a client area for minimised windows";
    EXPECT_FALSE(swapChain->resize());
    EXPECT_TRUE(swapChain->is_empty());
    ShowWindow(window.hwnd, SW_RESTORE);
    EXPECT_TRUE(swapChain->resize());
    EXPECT_FALSE(swapChain->is_empty());
}

// A removed device (imitated through the seam) is said once and stays lost: no later submission
// runs (the copy it holds leaves its destination as the last one that ran left it), the waits for
// its fences return at once, its swap chain neither acquires, presents nor resizes, and no failure
// is printed any more, however often a thread goes on. The shared device is not touched.
TEST_F(D3D12DeviceTest, ARemovedDeviceIsSaidOnceAndRunsNothingMore) {
    std::unique_ptr<RenderDevice> removed = shared().renderInterface->create_device("");
    ASSERT_NE(removed, nullptr);
    {
        constexpr uint32_t kSize = 256;
        auto upload = removed->create_buffer(BufferDescription::UploadBuffer(kSize));
        auto readback = removed->create_buffer(BufferDescription::ReadbackBuffer(kSize));
        const auto fill = [&](uint8_t value) {
            auto* bytes = static_cast<uint8_t*>(upload->map());
            // A failed assertion leaves only the lambda, not the test, and works here because the
            // lambda returns nothing.
            ASSERT_NE(bytes, nullptr);
            std::memset(bytes, value, kSize);
            upload->unmap();
        };
        // Returns the bytes as a vector of their own, so the buffer is already unmapped when they
        // are compared.
        const auto copied = [&] {
            const auto* bytes = static_cast<const uint8_t*>(readback->map());
            const std::vector<uint8_t> out(bytes, bytes + kSize);
            readback->unmap();
            return out;
        };
        auto queue = removed->create_command_queue(CommandListType::DIRECT);
        auto list = queue->create_command_list();
        auto fence = removed->create_command_fence();
        auto semaphore = removed->create_command_semaphore();
        TestWindow window(64, 48);
        SwapChainDescription chainDesc;
        chainDesc.window.window = reinterpret_cast<uintptr_t>(window.hwnd);
        auto swapChain = queue->create_swap_chain(chainDesc);
        uint32_t index = 0;
        // The swap chain is optional here: if none was made, or no texture could be acquired, the
        // checks on it are left out and the rest still runs.
        const bool chained = !swapChain->is_empty() && swapChain->acquire_texture(nullptr, &index);
        // Recorded once and submitted many times: first on the working device, then again in the
        // rounds after the loss. Its destination shows which of those submissions ran.
        list->begin();
        list->copy_buffer_region(readback.get(), upload.get(), kSize);
        list->end();
        const RenderCommandList* lists[] = {list.get()};
        fill(0x5A);
        queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
        queue->wait_for_command_fence(fence.get());
        ASSERT_EQ(copied(), std::vector<uint8_t>(kSize, 0x5A));
        EXPECT_FALSE(removed->is_device_lost());

        // From here upload holds 0xC3 while readback still holds 0x5A, so a single later copy that
        // still ran would turn readback to 0xC3.
        fill(0xC3);
        lose_d3d12_device_at_next_submission(*removed);
        testing::internal::CaptureStderr();
        rhi_test::submit_rounds_from_another_thread(*queue, list.get(), semaphore.get(), fence.get(), 200, [&] {
            // On a working device this call prints a line, as the end of the test shows. Here it
            // must stay silent, since the captured text may hold nothing but the loss message.
            static_cast<D3D12Device*>(removed.get())->note_failure("CreateResource", E_OUTOFMEMORY);
        });
        if (chained) {  // else wine made no swap chain for the window
            EXPECT_FALSE(swapChain->acquire_texture(nullptr, &index));
            EXPECT_FALSE(swapChain->present(index, nullptr, 0));
            EXPECT_FALSE(swapChain->resize());
            // There is no result to check: the test can only go on if this returns, although no
            // frame will be presented any more.
            swapChain->wait();
        }
        // Comparing the whole text covers both rules at once: the loss is printed one time over
        // all 200 rounds, and no failure line stands beside it.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "The graphics device was lost (removal reason 0x887A0005): nothing more is submitted to it.\n");
        EXPECT_EQ(copied(), std::vector<uint8_t>(kSize, 0x5A)) << "a submission ran on the removed device";
        EXPECT_TRUE(removed->is_device_lost());
    }
    // Loss belongs to one device: the shared one, made from the same interface, must still work
    // and still print its failures.
    EXPECT_FALSE(device->is_device_lost());
    // A working device's failures are each printed.
    testing::internal::CaptureStderr();
    device->note_failure("CreateResource", E_OUTOFMEMORY);
    device->note_failure("CreateResource", E_OUTOFMEMORY);
    // E_OUTOFMEMORY is 0x8007000E. Two equal lines for two equal calls show that repeated failures
    // are not merged.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CreateResource failed with error code 0x8007000E.\n"
                                                      "CreateResource failed with error code 0x8007000E.\n");
}

}  // namespace
