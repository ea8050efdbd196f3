#pragma once

// A mapped window of the test command's X server with a two-image B8G8R8A8 swap chain of the
// shared device's queue, for the present tests. Include after gtest (Xlib's macros).

#include <gtest/gtest.h>

#include <memory>

#include "rhi/render_interface.hpp"
#include "support/gpu_device.hpp"
#include "support/x11_window.hpp"

namespace present_test {

struct PresentWindow {
    Display* display = test::shared_display();
    Window window = 0;
    std::unique_ptr<rhi::RenderSwapChain> swapChain;

    // A white window: the present path's black clear shows on it.
    void open(test::GpuDevice& gpu, unsigned width, unsigned height) {
        window = test::open_mapped_window(display, width, height, WhitePixel(display, DefaultScreen(display)));
        rhi::SwapChainDescription desc;
        desc.window = {display, static_cast<std::uint64_t>(window)};
        desc.format = rhi::PixelFormat::B8G8R8A8_UNORM;
        desc.textureCount = 2;
        swapChain = gpu.queue->create_swap_chain(desc);
        ASSERT_NE(swapChain, nullptr);
    }

    void close() {
        swapChain.reset();
        if (display != nullptr && window != 0) {
            XDestroyWindow(display, window);
            XSync(display, False);
        }
        window = 0;
    }
};

}  // namespace present_test
