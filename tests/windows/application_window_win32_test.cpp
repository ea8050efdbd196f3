// The application window on a plain Win32 window that SDL does not know: its messages reach the
// listener through the hook, an unhandled close ends the message loop, and fullscreen goes
// borderless over the monitor and back to the window it was.
// The render interface's headers come before windows.h, whose macros (wingdi.h's TRANSPARENT) would
// rewrite their names.
#include "opal/application_services/application_window.hpp"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

class RecordingListener final : public Opal::ApplicationWindow::Listener {
public:
    bool wantsInput = true;
    std::uint32_t handledMessage = 0;  // the one message it takes
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> seen;  // the key and close messages offered

    bool wantsInputEvents() override { return wantsInput; }
    bool sdlEventFilter(const SDL_Event&) override { return false; }
    bool windowMessageFilter(std::uint32_t message, std::uintptr_t wParam, std::intptr_t) override {
        if (message == WM_KEYDOWN || message == WM_CLOSE) seen.emplace_back(message, wParam);
        return message == handledMessage;
    }
};

// A visible overlapped window of this thread at a known place; a close leaves it standing.
LRESULT CALLBACK plainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

class PlainWindow {
public:
    PlainWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = plainWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ZentoPlainWindow";
        RegisterClassW(&windowClass);  // a second registration fails harmlessly
        handle = CreateWindowExW(0, L"ZentoPlainWindow", L"plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 640,
                                 480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~PlainWindow() { DestroyWindow(handle); }
    rhi::RenderWindow native() const { return {nullptr, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle))}; }

    HWND handle = nullptr;
};

// Removes and dispatches every message of this thread's queue, as a message loop does (painting
// validates the window, so the queue runs dry); true when WM_QUIT was one.
bool drainQueue() {
    bool quit = false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
        } else {
            DispatchMessageW(&message);
        }
    }
    return quit;
}

TEST(ApplicationWindowWin32, TheHookHandsRemovedMessagesToTheListenerAndAnUnhandledCloseQuits) {
    PlainWindow plain;
    ASSERT_NE(plain.handle, nullptr);
    drainQueue();
    RecordingListener listener;
    listener.handledMessage = WM_KEYDOWN;
    {
        Opal::ApplicationWindow window;
        window.attach(plain.native(), &listener, GetCurrentThreadId());
        ASSERT_TRUE(window.hasMessageHook());
        EXPECT_EQ(window.sdlWindow(), nullptr);

        // A message looked at but left in the queue is not offered; once removed it is, once.
        PostMessageW(plain.handle, WM_KEYDOWN, VK_F1, 0);
        MSG message;
        ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
        EXPECT_TRUE(listener.seen.empty());
        drainQueue();
        ASSERT_EQ(listener.seen.size(), 1u);
        EXPECT_EQ(listener.seen[0], (std::pair<std::uint32_t, std::uintptr_t>{WM_KEYDOWN, VK_F1}));

        // A close the listener does not take posts the quit message; one it takes does not.
        PostMessageW(plain.handle, WM_CLOSE, 0, 0);
        EXPECT_TRUE(drainQueue());
        listener.handledMessage = WM_CLOSE;
        PostMessageW(plain.handle, WM_CLOSE, 0, 0);
        EXPECT_FALSE(drainQueue());
    }
    // The window's end removes its hook.
    listener.seen.clear();
    PostMessageW(plain.handle, WM_KEYDOWN, VK_F2, 0);
    drainQueue();
    EXPECT_TRUE(listener.seen.empty());

    // A listener that wants no input gets no hook.
    listener.wantsInput = false;
    Opal::ApplicationWindow quiet;
    quiet.attach(plain.native(), &listener, GetCurrentThreadId());
    EXPECT_FALSE(quiet.hasMessageHook());
}

TEST(ApplicationWindowWin32, FullscreenCoversTheMonitorBorderlessAndComesBackToTheSavedWindow) {
    PlainWindow plain;
    ASSERT_NE(plain.handle, nullptr);
    Opal::ApplicationWindow window;
    window.attach(plain.native(), nullptr, GetCurrentThreadId());
    RECT before{};
    GetWindowRect(plain.handle, &before);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(plain.handle, MONITOR_DEFAULTTONEAREST), &monitor));

    // Without an SDL window, setFullScreen is the Win32 path (display and size do not apply).
    ASSERT_TRUE(window.setFullScreen(true, 0, 0, 0));
    EXPECT_TRUE(window.isFullScreen());
    LONG_PTR style = GetWindowLongPtrW(plain.handle, GWL_STYLE);
    EXPECT_NE(style & WS_POPUP, 0);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0);
    RECT covered{};
    GetWindowRect(plain.handle, &covered);
    EXPECT_TRUE(EqualRect(&covered, &monitor.rcMonitor)) << covered.left << "," << covered.top << " " << covered.right
                                                          << "," << covered.bottom;
    window.setWin32FullScreen(true);  // already there: nothing changes
    EXPECT_TRUE(window.isFullScreen());

    ASSERT_TRUE(window.setFullScreen(false, 0, 0, 0));
    EXPECT_FALSE(window.isFullScreen());
    style = GetWindowLongPtrW(plain.handle, GWL_STYLE);
    EXPECT_EQ(style & WS_POPUP, 0);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    RECT after{};
    GetWindowRect(plain.handle, &after);
    EXPECT_TRUE(EqualRect(&after, &before)) << after.left << "," << after.top << " " << after.right << ","
                                            << after.bottom;
}

TEST(ApplicationWindowWin32, TheRefreshRateIsTheMonitorsAndAMoveIsSeenOnce) {
    PlainWindow plain;
    ASSERT_NE(plain.handle, nullptr);
    Opal::ApplicationWindow window;
    window.attach(plain.native(), nullptr, GetCurrentThreadId());
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    window.detectRefreshRate();
    if (mode.dmDisplayFrequency > 1) {
        EXPECT_EQ(window.getRefreshRate(), Opal::normalizedRefreshRate(mode.dmDisplayFrequency,
                                                                       (mode.dmDisplayFlags & DM_INTERLACED) != 0));
    } else {
        EXPECT_EQ(window.getRefreshRate(), 0u);  // the hardware's default: unknown, and no SDL window to ask
    }

    EXPECT_TRUE(window.detectWindowMoved());  // the first look always reports a move
    EXPECT_FALSE(window.detectWindowMoved());
    SetWindowPos(plain.handle, nullptr, 160, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(window.detectWindowMoved());
    EXPECT_FALSE(window.detectWindowMoved());
}

}  // namespace
