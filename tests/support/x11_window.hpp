#pragma once

// Windows on the test command's X server for swap-chain and present tests. Include after
// gtest: Xlib's macros (None, Bool, Status...) would otherwise clash with it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test {

// One X connection for the whole process: Mesa's window-system code caches per-connection state
// keyed by the connection's address, so a closed and reopened display can inherit stale state.
inline Display* shared_display() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// A mapped window of the given size and background pixel; returns once the server has mapped it.
inline Window open_mapped_window(Display* display, unsigned width, unsigned height, unsigned long background) {
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, background);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    XSync(display, False);
    return window;
}

// The RGB value of one pixel of the window (0xDEADBEEF when it cannot be read).
inline std::uint32_t window_pixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xDEADBEEF;
    const std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel;
}

// The whole window as 8-bit RGBA texels (alpha 255), row by row, with its size; nothing when it
// cannot be read.
inline std::optional<std::vector<std::uint8_t>> window_rgba(Display* display, Window window, std::uint32_t& width,
                                                            std::uint32_t& height) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    width = static_cast<std::uint32_t>(attributes.width);
    height = static_cast<std::uint32_t>(attributes.height);
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t{width} * height * 4);
    for (int y = 0; y < attributes.height; y++) {
        for (int x = 0; x < attributes.width; x++) {
            const unsigned long p = XGetPixel(image, x, y);
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                     static_cast<std::uint8_t>(p), 255});
        }
    }
    XDestroyImage(image);
    return rgba;
}

// Polls the pixel until it shows `expected` or five seconds pass (the present thread draws
// asynchronously); returns the last value read.
inline std::uint32_t wait_for_window_pixel(Display* display, Window window, int x, int y, std::uint32_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::uint32_t pixel = 0;
    do {
        XSync(display, False);
        pixel = window_pixel(display, window, x, y);
    } while (pixel != expected && std::chrono::steady_clock::now() < deadline);
    return pixel;
}

}  // namespace test
