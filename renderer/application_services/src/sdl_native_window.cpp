/*
 * Translates between SDL windows and the native handles in the renderer's records, and computes
 * where the program's own window should open. Both directions of the translation share the same
 * handle extraction, in which 0 means that no usable handle exists.
 */
#include "sdl_native_window.hpp"

#include <cstdint>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/dynamic_library.hpp"
#endif

namespace Opal {
namespace {

// The window's native handle as the renderer's records carry it; 0 for a window of another system.
std::uint64_t nativeHandle(const SDL_SysWMinfo& info) {
#if defined(_WIN32)
    if (info.subsystem == SDL_SYSWM_WINDOWS)
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(info.info.win.window));
#elif defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<std::uint64_t>(info.info.x11.window);
#endif
    (void)info;
    return 0;
}

bool windowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL requires the caller's version in the structure before the query and fails without it.
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
}

}  // namespace

SDL_Window* findSdlWindow(const rhi::RenderWindow& native) {
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        SDL_SysWMinfo info;
        // The test for 0 keeps an empty record from matching a window whose handle cannot be read.
        if (windowInfo(window, info) && nativeHandle(info) != 0 && nativeHandle(info) == native.window) return window;
    }
    return nullptr;
}

rhi::RenderWindow nativeWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!windowInfo(window, info) || nativeHandle(info) == 0) return {};
#if defined(SDL_VIDEO_DRIVER_X11) && !defined(_WIN32)
    // An X11 window id has meaning only together with its display connection, so both are
    // returned.
    return {info.info.x11.display, nativeHandle(info)};
#else
    return {nullptr, nativeHandle(info)};
#endif
}

WindowRect ownWindowPlacement() {
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
#if defined(_WIN32)
    // Per-monitor DPI awareness (value 2), from shcore.dll where the system has it.
    using SetAwareness = HRESULT(WINAPI*)(int);
    // Must come before the screen is measured, since Windows reports scaled sizes to a process
    // that is not DPI aware.
    if (void* shcore = platform::open_system_library("shcore.dll"); shcore != nullptr) {
        if (auto set = reinterpret_cast<SetAwareness>(platform::find_dynamic_symbol(shcore, "SetProcessDpiAwareness"))) {
            set(2);
        }
    }
    RECT rect{};
    // On a 1920 x 1080 screen this gives left 320 and top 180.
    rect.left = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    rect.top = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    rect.right = rect.left + kWidth;
    rect.bottom = rect.top + kHeight;
    // Grows the rectangle by the frame, so the returned size is the outer one and the client area
    // stays 1280 x 720.
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW | WS_VISIBLE, FALSE, 0);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
#else
    return {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), kWidth, kHeight};
#endif
}

}  // namespace Opal
