// The swap chain's window on Windows: a Win32 window (the HWND in rhi::RenderWindow::window),
// reached through VK_KHR_win32_surface.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define VK_USE_PLATFORM_WIN32_KHR
#include <windows.h>
// wingdi.h's and winspool.h's macros over names of the render interface (no GDI drawing here).
#undef ERROR
#undef TRANSPARENT
#undef DeviceCapabilities

#include "vulkan_internal.hpp"

namespace rhi {

const char* const window_surface_extension = "VK_KHR_win32_surface";

namespace {

HWND window_handle(const RenderWindow& window) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(window.window));
}

}  // namespace

VkResult create_window_surface(VkInstance instance, const RenderWindow& window, VkSurfaceKHR& surface) {
    VkWin32SurfaceCreateInfoKHR surfaceInfo = {VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR};
    surfaceInfo.hinstance = GetModuleHandleW(nullptr);
    surfaceInfo.hwnd = window_handle(window);
    VkResult result = VK_ERROR_INITIALIZATION_FAILED;
    if (surfaceInfo.hwnd != nullptr && vkCreateWin32SurfaceKHR != nullptr) {
        result = vkCreateWin32SurfaceKHR(instance, &surfaceInfo, nullptr, &surface);
    }
    if (result != VK_SUCCESS) print_vulkan_failure("vkCreateWin32SurfaceKHR", result);
    return result;
}

void window_client_size(const RenderWindow& window, uint32_t& width, uint32_t& height) {
    width = 0;
    height = 0;
    RECT rect = {};
    if (window_handle(window) != nullptr && GetClientRect(window_handle(window), &rect)) {
        width = static_cast<uint32_t>(rect.right - rect.left);
        height = static_cast<uint32_t>(rect.bottom - rect.top);
    }
}

}  // namespace rhi
