// The Win32 half of the application window: the message hook of a window SDL does not know, the
// monitor's refresh rate, the window's position and the borderless fullscreen of a plain Win32
// window.
#include "opal/application_services/application_window.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <cstdio>

namespace Opal {
namespace {

// The window whose hook is installed; the hook procedure has no context of its own.
std::atomic<ApplicationWindow*> g_hookOwner{nullptr};

HWND handleOf(const rhi::RenderWindow& window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.window)); }

constexpr LONG_PTR kFullScreenStyleCleared = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

}  // namespace

// The hooked thread: every message removed from its queue goes to the owner's listener; an
// unhandled WM_CLOSE ends the message loop.
LRESULT CALLBACK applicationWindowMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && wParam == PM_REMOVE) {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        ApplicationWindow* owner = g_hookOwner.load();
        ApplicationWindow::Listener* listener = owner != nullptr ? owner->listener() : nullptr;
        const bool handled = listener != nullptr &&
                             listener->windowMessageFilter(message->message, message->wParam, message->lParam);
        if (!handled && message->message == WM_CLOSE) PostQuitMessage(0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void ApplicationWindow::installMessageHook(std::uint32_t threadId) {
    if (messageHook_ != nullptr) return;
    messageHook_ = SetWindowsHookExA(WH_GETMESSAGE, applicationWindowMessageHook, nullptr, threadId);
    if (messageHook_ == nullptr) {
        std::fprintf(stderr, "SetWindowsHookEx failed with error %lu.\n", GetLastError());
        return;
    }
    g_hookOwner.store(this);
}

void ApplicationWindow::removeMessageHook() {
    ApplicationWindow* self = this;
    g_hookOwner.compare_exchange_strong(self, nullptr);
    if (messageHook_ != nullptr) UnhookWindowsHookEx(static_cast<HHOOK>(messageHook_));
    messageHook_ = nullptr;
}

bool ApplicationWindow::detectSystemRefreshRate() {
    const HWND window = handleOf(windowHandle_);
    if (window == nullptr) return false;
    MONITORINFOEXA monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        std::fputs("GetMonitorInfo failed.\n", stderr);
        return true;
    }
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsA(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
        std::fputs("EnumDisplaySettings failed.\n", stderr);
        return true;
    }
    // 0 and 1 stand for the hardware's default rate, which the system does not name (wine on a
    // virtual X server says 0): the rate stays unknown here, and SDL's display mode may tell it.
    if (mode.dmDisplayFrequency <= 1) return false;
    refreshRate_ = normalizedRefreshRate(mode.dmDisplayFrequency, (mode.dmDisplayFlags & DM_INTERLACED) != 0);
    return true;
}

bool ApplicationWindow::readSystemWindowPosition(int& left, int& top) const {
    RECT rect{};
    const HWND window = handleOf(windowHandle_);
    if (window == nullptr || !GetWindowRect(window, &rect)) return false;
    left = rect.left;
    top = rect.top;
    return true;
}

void ApplicationWindow::restoreOverlappedStyle() {
    const HWND window = handleOf(windowHandle_);
    if (window == nullptr) return;
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_OVERLAPPEDWINDOW);
    style |= WS_VISIBLE | WS_OVERLAPPEDWINDOW;
    SetWindowLongPtrA(window, GWL_STYLE, style);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void ApplicationWindow::setWin32FullScreen(bool fullscreen) {
    const HWND window = handleOf(windowHandle_);
    if (window == nullptr || fullscreen == fullScreen_) return;
    if (fullscreen) {
        wasMaximized_ = IsZoomed(window) != FALSE;
        RECT rect{};
        GetWindowRect(window, &rect);
        savedRect_ = {rect.left, rect.top, rect.right, rect.bottom};
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
        style &= ~kFullScreenStyleCleared;
        style |= WS_POPUP | WS_VISIBLE;
        SetWindowLongPtrA(window, GWL_STYLE, style);
        const RECT& area = monitor.rcMonitor;
        SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_FRAMECHANGED | SWP_NOZORDER);
    } else {
        restoreOverlappedStyle();
        if (wasMaximized_) {
            SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
            ShowWindow(window, SW_MAXIMIZE);
        } else {
            SetWindowPos(window, nullptr, savedRect_.left, savedRect_.top, savedRect_.right - savedRect_.left,
                         savedRect_.bottom - savedRect_.top, SWP_FRAMECHANGED | SWP_NOZORDER);
            ShowWindow(window, SW_RESTORE);
        }
    }
    fullScreen_ = fullscreen;
}

}  // namespace Opal
