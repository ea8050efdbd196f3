// The PC menu drawn by the inspector host through the present queue's draw hook over a game frame,
// presented to a window of the test command's X server and seen there (XGetImage): the menu's
// window colour inside its rectangle, the dimmed game frame outside it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>

#include "menu/pc_menu.hpp"
#include "offscreen_target.hpp"
#include "opal/inspector/inspector.hpp"
#include "opal/present_queue.hpp"
#include "settings/pc_settings.hpp"
#include "support/rom_files.hpp"

// Xlib last: its macros (None, Bool, Status...) would otherwise clash with gtest.
#include "support/x11_window.hpp"

namespace {
namespace menu_over_present_queue_test {

namespace menu = zentorik::menu;

constexpr unsigned kWidth = 640, kHeight = 360;

struct Rgb {
    int r, g, b;
};
Rgb rgb(std::uint32_t pixel) {
    return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF), static_cast<int>(pixel & 0xFF)};
}

TEST(MenuOverPresentQueue, TheHostDrawsTheMenuOverTheGameFrameInThePresentedImage) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the present tests need an X server";
    test::GpuDevice* gpu = test::inspector_gpu();
    ASSERT_NE(gpu, nullptr);
    gpu->log.take();
    test::TempFolder folder;
    zentorik::settings::init(folder.path());

    Display* display = test::shared_display();
    ASSERT_NE(display, nullptr);
    const Window window = test::open_mapped_window(display, kWidth, kHeight, WhitePixel(display, DefaultScreen(display)));
    rhi::SwapChainDescription desc;
    desc.window = {display, static_cast<std::uint64_t>(window)};
    desc.format = rhi::PixelFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    auto swapChain = gpu->queue->create_swap_chain(desc);
    ASSERT_NE(swapChain, nullptr);

    Opal::InspectorSlot slot;
    slot.inspector = std::make_unique<Opal::Inspector>(*gpu->device, swapChain.get(), desc.format,
                                                       Opal::Inspector::GraphicsAPI::Vulkan, nullptr);
    ImGui::GetIO().IniFilename = nullptr;
    {
        Opal::PresentQueue queue;
        Opal::PresentQueueSetup setup;
        setup.device = gpu->device.get();
        setup.queue = gpu->queue.get();
        setup.swapChain = swapChain.get();
        // The game's frame (plain green here), then the interface over it.
        const auto hostHook = slot.drawHook();
        setup.drawHook = [&](rhi::RenderCommandList& list, const rhi::RenderFramebuffer& framebuffer) {
            list.clear_color(0, rhi::Color{0.0f, 1.0f, 0.0f, 1.0f});
            hostHook(list, framebuffer);
        };
        queue.setup(setup);
        auto present = [&](std::uint64_t id) {
            Opal::PresentRecord& record = queue.writeSlot();
            record.presentId = id;
            record.workloadId = 0;
            record.represent = false;
            queue.push();
            queue.waitForPresentId(id);
        };
        present(1);  // sizes the swap chain; no interface frame has ended yet

        menu::toggle();
        const Opal::InspectorSlot::FrameCallbacks callbacks{menu::feed_gamepad_navigation, menu::draw_frame, nullptr};
        for (std::uint64_t id = 2; id < 6; ++id) {  // windows settle their sizes over the first frames
            slot.drawFrame(callbacks);
            present(id);
        }
        menu::toggle();
        queue.stop();
    }

    const menu::Size size = menu::menu_window_size(kWidth, kHeight, kHeight / 720.0f);
    const int x0 = static_cast<int>((kWidth - size.width) / 2), y0 = static_cast<int>((kHeight - size.height) / 2);
    const int x1 = x0 + static_cast<int>(size.width), y1 = y0 + static_cast<int>(size.height);
    // The game frame is dimmed (black at 145/255) outside the menu; wait for the last image to show.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Rgb corner{};
    do {
        XSync(display, False);
        corner = rgb(test::window_pixel(display, window, 3, kHeight - 3));
    } while (!(corner.r == 0 && std::abs(corner.g - 110) <= 3) && std::chrono::steady_clock::now() < deadline);
    for (auto [x, y] : {std::pair{3, 3}, std::pair{3, int(kHeight) - 3}, std::pair{x0 - 3, (y0 + y1) / 2},
                        std::pair{(x0 + x1) / 2, y1 + 3}}) {
        const Rgb p = rgb(test::window_pixel(display, window, x, y));
        EXPECT_EQ(p.r, 0) << x << "," << y;
        EXPECT_NEAR(p.g, 110, 3) << x << "," << y;
        EXPECT_EQ(p.b, 0) << x << "," << y;
    }
    // The menu window's dark background just inside its left and bottom edges.
    for (auto [x, y] : {std::pair{x0 + 3, (y0 + y1) / 2}, std::pair{(x0 + x1) / 2, y1 - 3}}) {
        const Rgb p = rgb(test::window_pixel(display, window, x, y));
        EXPECT_LT(p.g, 40) << x << "," << y;
        EXPECT_LT(p.b, 40) << x << "," << y;
        EXPECT_LT(std::abs(p.r - p.b), 12) << x << "," << y << ": a grey, not the game's green";
    }

    slot.inspector.reset();
    swapChain.reset();
    XDestroyWindow(display, window);
    XSync(display, False);
    for (const std::string& message : gpu->log.take()) ADD_FAILURE() << "Validation: " << message;
}

}  // namespace menu_over_present_queue_test
}  // namespace
