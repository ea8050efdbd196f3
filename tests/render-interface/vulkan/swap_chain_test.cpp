// Under an X server (Xvfb in CI): a swap chain that acquires and presents frames, with
// the presented colour checked in the image and on the window (XGetImage).
#include <chrono>
#include <cstdlib>
#include <thread>

#include "vulkan_internal.hpp"
#include "vulkan_test_support.hpp"

// Xlib last: its macros (None, Bool, Status...) would otherwise clash with gtest.
#include "support/x11_window.hpp"

using namespace rhi;

namespace {

// Drives swap chains on a real X11 window, which is opened for each test on a shared display
// connection. A chain starts out empty and gets its images from resize(); a frame then acquires an
// image with one semaphore, submits work that waits for it, and presents on a second semaphore
// signalled by that work. The tests that present drain the queue at their end, because their
// semaphores and chain are destroyed when the body returns. Without DISPLAY the tests are skipped.
class VulkanSwapChainTest : public rhi_test::VulkanTest {
protected:
    Display* display = nullptr;
    Window window = 0;
    const uint32_t width = 320;
    const uint32_t height = 240;

    void SetUp() override {
        rhi_test::VulkanTest::SetUp();
        if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the swap-chain tests need an X server";
        display = test::shared_display();
        ASSERT_NE(display, nullptr) << "cannot open the X display " << getenv("DISPLAY");
        window = test::open_mapped_window(display, width, height, 0);
    }

    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped or failed, so either member may still
        // hold its initial value here.
        if (display != nullptr && window != 0) {
            XDestroyWindow(display, window);
            // The connection stays open for later tests, so the destroy request is flushed and
            // processed now. The test body's locals, the swap chain among them, are already gone,
            // so the window outlives them.
            XSync(display, False);
        }
        rhi_test::VulkanTest::TearDown();
    }

    SwapChainDescription desc(uint32_t textureCount, PixelFormat format = PixelFormat::B8G8R8A8_UNORM) {
        SwapChainDescription d;
        d.window = {display, static_cast<uint64_t>(window)};
        d.format = format;
        d.textureCount = textureCount;
        return d;
    }

    uint32_t window_pixel(int x, int y) { return test::window_pixel(display, window, x, y); }
};

}  // namespace

TEST_F(VulkanSwapChainTest, ImageCountFollowsTheSurfaceLimits) {
    auto swapChain = queue().create_swap_chain(desc(3));
    auto* sc = static_cast<VulkanSwapChain*>(swapChain.get());
    ASSERT_NE(sc->surface, VK_NULL_HANDLE);
    // Creating the chain makes the surface and settles the image count, but there are no images
    // before the first resize().
    EXPECT_TRUE(swapChain->is_empty());
    EXPECT_TRUE(swapChain->needs_resize());
    uint32_t index = 0;
    EXPECT_FALSE(swapChain->acquire_texture(nullptr, &index));  // no swap chain yet

    VkSurfaceCapabilitiesKHR caps = {};
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(static_cast<VulkanDevice&>(device()).physicalDevice, sc->surface, &caps);
    EXPECT_EQ(swapChain->get_texture_count(), clamp_swap_chain_texture_count(3, caps.minImageCount, caps.maxImageCount));

    ASSERT_TRUE(swapChain->resize());
    EXPECT_FALSE(swapChain->is_empty());
    EXPECT_FALSE(swapChain->needs_resize());
    EXPECT_EQ(swapChain->get_width(), width);
    EXPECT_EQ(swapChain->get_height(), height);
    // A maxImageCount of 0 means no upper limit in Vulkan, so the cap counts only when it is
    // nonzero: minimum 1 and maximum 0 expect 3, while minimum 1 and maximum 2 expect 2. The
    // comparison is "at least" because a driver may create more images than requested.
    EXPECT_GE(swapChain->get_texture_count(), std::max(3u, caps.minImageCount) > caps.maxImageCount && caps.maxImageCount
                                                   ? caps.maxImageCount
                                                   : std::max(3u, caps.minImageCount));
    for (uint32_t i = 0; i < swapChain->get_texture_count(); i++) ASSERT_NE(swapChain->get_texture(i), nullptr);
    // An index one past the end must give null and not read beyond the images.
    EXPECT_EQ(swapChain->get_texture(swapChain->get_texture_count()), nullptr);
    EXPECT_TRUE(swapChain->is_vsync_enabled());
    EXPECT_EQ(swapChain->get_window().window, static_cast<uint64_t>(window));
    EXPECT_EQ(swapChain->get_refresh_rate(), 0u);  // no display timing on lavapipe

    // Neither of these chains is resized, since the count can be read right after creation. A
    // request of 1 is raised to the surface minimum.
    auto big = queue().create_swap_chain(desc(100));
    EXPECT_EQ(big->get_texture_count(), clamp_swap_chain_texture_count(100, caps.minImageCount, caps.maxImageCount));
    auto one = queue().create_swap_chain(desc(1));
    EXPECT_EQ(one->get_texture_count(), std::max(1u, caps.minImageCount));
}

TEST_F(VulkanSwapChainTest, AcquiresAndPresentsClearedFrames) {
    auto swapChain = queue().create_swap_chain(desc(2));
    ASSERT_TRUE(swapChain->resize());
    auto acquired = device().create_command_semaphore();
    auto rendered = device().create_command_semaphore();
    auto readback = device().create_buffer(BufferDescription::ReadbackBuffer(width * height * 4));
    const Color colors[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    const uint32_t expected[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};  // X pixel values (RGB)
    // Indexed by image, not by frame: images may be acquired in any order and come round again, so
    // each framebuffer is made on first use. Declared after swapChain, the framebuffers are
    // destroyed before the textures they refer to.
    std::vector<std::unique_ptr<RenderFramebuffer>> framebuffers(swapChain->get_texture_count());

    for (int frame = 0; frame < 3; frame++) {
        uint32_t index = 0;
        ASSERT_TRUE(swapChain->acquire_texture(acquired.get(), &index));
        RenderTexture* texture = swapChain->get_texture(index);
        if (framebuffers[index] == nullptr) {
            const RenderTexture* attachments[] = {texture};
            FramebufferDescription fbDesc;
            fbDesc.colorAttachments = attachments;
            fbDesc.colorAttachmentsCount = 1;
            framebuffers[index] = device().create_framebuffer(fbDesc);
        }
        list().begin();
        TextureBarrier toWrite = {texture, TextureLayout::COLOR_WRITE};
        list().barriers(BarrierStage::GRAPHICS, nullptr, 0, &toWrite, 1);
        list().set_framebuffer(framebuffers[index].get());
        list().clear_color(0, colors[frame]);
        TextureBarrier toCopy = {texture, TextureLayout::COPY_SOURCE};
        list().barriers(BarrierStage::COPY, nullptr, 0, &toCopy, 1);
        list().copy_texture_region(
            TextureCopyLocation::PlacedFootprint(readback.get(), PixelFormat::B8G8R8A8_UNORM, width, height, 1, width),
            TextureCopyLocation::Subresource(texture));
        // Vulkan requires an image to be in the present layout when it is presented, so this
        // transition closes each frame's commands, after the copy has read the image.
        TextureBarrier toPresent = {texture, TextureLayout::PRESENT};
        list().barriers(BarrierStage::GRAPHICS, nullptr, 0, &toPresent, 1);
        list().end();
        const RenderCommandList* lists[] = {&list()};
        RenderCommandSemaphore* waits[] = {acquired.get()};
        RenderCommandSemaphore* signals[] = {rendered.get()};
        // The submission waits for the acquired image, then signals both the semaphore that
        // present() waits for and the fence the CPU waits for.
        queue().execute_command_lists(lists, 1, waits, 1, signals, 1, rhi_test::context().fence.get());
        ASSERT_TRUE(swapChain->present(index, signals, 1));
        swapChain->wait();  // presentWait off: returns at once
        // After this wait the readback buffer can be read, and the command list and the acquire
        // semaphore can be used again by the next frame.
        queue().wait_for_command_fence(rhi_test::context().fence.get());

        // The image held the cleared colour (B8G8R8A8 in memory: 0xAARRGGBB words).
        const auto* pixels = static_cast<const uint32_t*>(readback->map());
        EXPECT_EQ(pixels[0], 0xFF000000u | expected[frame]);
        // Rows are tightly packed, so pixel (x, y) is word y * width + x: the centre is 120 * 320
        // + 160 = 38560 and the last pixel is 76799.
        EXPECT_EQ(pixels[(height / 2) * width + width / 2], 0xFF000000u | expected[frame]);
        EXPECT_EQ(pixels[width * height - 1], 0xFF000000u | expected[frame]);
        readback->unmap();

        // The screenshot of the window shows it once the presentation reached the X server.
        XRaiseWindow(display, window);
        uint32_t pixel = 0;
        // Presentation reaches the X server asynchronously, so the centre pixel is polled for up
        // to 100 * 20 ms, about two seconds. The last value read is kept for the failure message.
        for (int attempt = 0; attempt < 100; attempt++) {
            XSync(display, False);
            pixel = window_pixel(width / 2, height / 2);
            if (pixel == expected[frame]) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(pixel, expected[frame]) << "frame " << frame;
        EXPECT_EQ(window_pixel(1, 1), expected[frame]);
        EXPECT_EQ(window_pixel(width - 1, height - 1), expected[frame]);
    }
    // The fence covers the submission but not the presentation, which may still be using the
    // semaphore, so the queue is drained before the locals are destroyed. Vulkan requires access
    // to a queue to be synchronized, hence the mutex; as the last local, the lock is released
    // before the others are destroyed.
    std::lock_guard<std::mutex> lock(*static_cast<VulkanCommandQueue&>(queue()).queue->mutex);
    vkQueueWaitIdle(static_cast<VulkanCommandQueue&>(queue()).queue->vk);
}

TEST_F(VulkanSwapChainTest, FirstTransitionAfterAcquireWaitsForTheAcquireSemaphoreStage) {
    // Submissions wait for the acquire semaphore at the colour-attachment output stage; the
    // image's first barrier after a resize and an acquire must start its scope there, not at
    // top-of-pipe, or its layout transition may run before the image is free.
    auto swapChain = queue().create_swap_chain(desc(2));
    ASSERT_TRUE(swapChain->resize());
    auto acquired = device().create_command_semaphore();
    uint32_t index = 0;
    ASSERT_TRUE(swapChain->acquire_texture(acquired.get(), &index));
    auto* texture = static_cast<VulkanTexture*>(swapChain->get_texture(index));
    // barrierStages holds the stages the texture's next barrier will wait for. It is read before
    // anything is recorded, as a barrier may change it.
    const VkPipelineStageFlags source = to_vk_pipeline_stages(texture->barrierStages, false, false);
    // A mask of top-of-pipe alone (0x1) has no bit in common with colour-attachment output
    // (0x400), so it would give 0 and fail.
    EXPECT_NE(source & VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0u);

    list().begin();
    // Nothing is drawn first, so this is the image's first transition after the acquire and the
    // validation layers see exactly the case under test.
    TextureBarrier toPresent = {texture, TextureLayout::PRESENT};
    list().barriers(BarrierStage::GRAPHICS, nullptr, 0, &toPresent, 1);
    list().end();
    const RenderCommandList* lists[] = {&list()};
    RenderCommandSemaphore* waits[] = {acquired.get()};
    auto rendered = device().create_command_semaphore();
    RenderCommandSemaphore* signals[] = {rendered.get()};
    queue().execute_command_lists(lists, 1, waits, 1, signals, 1, rhi_test::context().fence.get());
    queue().wait_for_command_fence(rhi_test::context().fence.get());
    ASSERT_TRUE(swapChain->present(index, signals, 1));
    std::lock_guard<std::mutex> lock(*static_cast<VulkanCommandQueue&>(queue()).queue->mutex);
    vkQueueWaitIdle(static_cast<VulkanCommandQueue&>(queue()).queue->vk);
}

TEST_F(VulkanSwapChainTest, ResizeFollowsTheWindowAndTheVsyncRequest) {
    auto swapChain = queue().create_swap_chain(desc(2));
    ASSERT_TRUE(swapChain->resize());
    XResizeWindow(display, window, 200, 100);
    XSync(display, False);
    // The new window size may take a moment to show on the surface, so this polls for up to about
    // one second; the check after the loop tells a change from a timeout.
    for (int attempt = 0; attempt < 100 && !swapChain->needs_resize(); attempt++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(swapChain->needs_resize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(swapChain->get_width(), 200u);
    EXPECT_EQ(swapChain->get_height(), 100u);

    auto* sc = static_cast<VulkanSwapChain*>(swapChain.get());
    // The present mode is fixed when a Vulkan swap chain is created, so the request takes effect
    // only at the next resize() and needs_resize() reports it as pending.
    swapChain->set_vsync_enabled(false);
    if (sc->immediatePresentModeSupported) {
        EXPECT_TRUE(swapChain->needs_resize());
        ASSERT_TRUE(swapChain->resize());
        EXPECT_FALSE(swapChain->is_vsync_enabled());
        swapChain->set_vsync_enabled(true);
        EXPECT_TRUE(swapChain->needs_resize());
    } else {
        // Without an immediate mode the request has no effect: vsync stays on and no resize
        // becomes pending.
        EXPECT_FALSE(swapChain->needs_resize());
        EXPECT_TRUE(swapChain->is_vsync_enabled());
    }
}

TEST_F(VulkanSwapChainTest, UnavailableSurfaceFormatIsReported) {
    // The message is written while the chain is being created, so the capture must start before
    // that call. Creation still returns an object; the failure shows in resize() returning false
    // and the chain staying empty.
    testing::internal::CaptureStderr();
    auto swapChain = queue().create_swap_chain(desc(2, PixelFormat::R32G32B32A32_FLOAT));
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("No compatible surface formats were found.\n"), std::string::npos) << output;
    EXPECT_FALSE(swapChain->resize());
    EXPECT_TRUE(swapChain->is_empty());
}
