// The swap chain's window on Linux: an X11 window (display and window of rhi::RenderWindow),
// reached through VK_KHR_xlib_surface.
#define VK_USE_PLATFORM_XLIB_KHR
#include <X11/Xlib.h>

#include "vulkan_internal.hpp"

namespace rhi {

const char* const window_surface_extension = "VK_KHR_xlib_surface";

// The surface is written only by the Vulkan call, so it keeps the caller's value when the display
// or the entry point is null. That path returns the preset VK_ERROR_INITIALIZATION_FAILED and
// prints the same failure message as a refused call.
VkResult create_window_surface(VkInstance instance, const RenderWindow& window, VkSurfaceKHR& surface) {
    VkXlibSurfaceCreateInfoKHR surfaceInfo = {VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
    surfaceInfo.dpy = static_cast<Display*>(window.display);
    surfaceInfo.window = static_cast<Window>(window.window);
    VkResult result = VK_ERROR_INITIALIZATION_FAILED;
    if (surfaceInfo.dpy != nullptr && vkCreateXlibSurfaceKHR != nullptr) {
        result = vkCreateXlibSurfaceKHR(instance, &surfaceInfo, nullptr, &surface);
    }
    if (result != VK_SUCCESS) print_vulkan_failure("vkCreateXlibSurfaceKHR", result);
    return result;
}

void window_client_size(const RenderWindow& window, uint32_t& width, uint32_t& height) {
    width = 0;
    height = 0;
    Display* display = static_cast<Display*>(window.display);
    // Returning here leaves the size at 0 x 0, as does a failed query below.
    if (display == nullptr || window.window == 0) return;
    XWindowAttributes attributes = {};
    // Xlib returns zero here for failure, unlike calls whose zero means Success. The size excludes
    // the window's border.
    if (XGetWindowAttributes(display, static_cast<Window>(window.window), &attributes) != 0) {
        width = static_cast<uint32_t>(attributes.width);
        height = static_cast<uint32_t>(attributes.height);
    }
}

}  // namespace rhi
