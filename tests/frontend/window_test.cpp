/*
 * Drives the runtime's start routine in a child process, with two callbacks that wrap the
 * front-end's own and record what they see in file-level variables. One notes the window's
 * handles, size and title as soon as it is opened; the other counts event pumps and sends the
 * close request at the fiftieth. The checks run in the same child after the start routine returns,
 * since the recorded values exist only in that process.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

#include "app/app_callbacks.hpp"
#include "app/error_reports.hpp"
#include "recomp/runtime_start.hpp"
#include "recomp/runtime_state.hpp"
#include "renderer_context/opal_context.hpp"
#include "support/child_process.hpp"

// The window and the runtime's main loop under an X server (the test command runs Xvfb): the real
// start routine with the front-end's window and event-pump callbacks, ended by the window
// manager's close request.
namespace {

namespace app = zentorik::app;

n64os::NativeWindowRef g_window;
int g_window_width = 0;
int g_window_height = 0;
std::string g_window_title;
int g_pumps = 0;
int g_pumps_after_close = 0;

// Uses a connection of its own, so the request reaches the window from outside as a window
// manager's would. ASSERT_NE needs a function that returns void, and a failure leaves only this
// one.
void send_close_request(const n64os::NativeWindowRef& window) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.x11_window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, window.x11_window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

n64os::NativeWindowRef open_and_inspect(std::uintptr_t opaque) {
    g_window = app::open_game_window(opaque);
    if (g_window.display != nullptr) {
        Display* display = static_cast<Display*>(g_window.display);
        // On failure the size stays 0 by 0, which the size checks then report.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, g_window.x11_window, &attributes) != 0) {
            g_window_width = attributes.width;
            g_window_height = attributes.height;
        }
        char* name = nullptr;
        // Xlib allocates the name, so it is copied into the string before XFree releases it.
        if (XFetchName(display, g_window.x11_window, &name) != 0 && name != nullptr) {
            g_window_title = name;
            XFree(name);
        }
    }
    return g_window;
}

void pump_and_close_later(std::uintptr_t opaque) {
    app::pump_events(opaque);
    // Call 50 sends the request after its own pump, so call 51 is the first that can see it and
    // the first counted as after the close.
    if (++g_pumps == 50) {
        send_close_request(g_window);
    } else if (g_pumps > 50) {
        g_pumps_after_close++;
    }
}

void no_dialog(const char*, const char*) {}

TEST(GameWindow, OpensAndTheMainLoopRunsUntilTheWindowIsClosed) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X server (DISPLAY)";
    }
    // The close request sets the quit flag, and the game status must be the one of a process in
    // which no game was requested: both are process-wide and never cleared.
    test::expect_in_child_process([] {
        app::set_error_dialog_presenter(no_dialog);
        recomp::bind_emulated_os_services();

        recomp::RuntimeLaunchParams p;
        p.renderer.create_render_context = zentorik::renderer::create_opal_context;
        p.window_callbacks.open_window = open_and_inspect;
        p.window_callbacks.service_platform = pump_and_close_later;
        p.errors.present_error = app::show_error_dialog;
        p.requeue_flags = {true, true, true, false, false, false, true};
        recomp::run_recomp_runtime(p);

        ASSERT_NE(g_window.display, nullptr);
        EXPECT_NE(g_window.x11_window, 0u);
        EXPECT_NE(g_window.thread_id, 0xFFFFFFFFu);
        EXPECT_EQ(g_window_width, 1280);
        EXPECT_EQ(g_window_height, 720);
        EXPECT_EQ(g_window_title, "Zento64");
        // Fewer than 50 would mean that the loop ended before any close request was sent.
        EXPECT_GE(g_pumps, 50);
        EXPECT_LE(g_pumps_after_close, 5) << "the close request should end the loop within a few pumps";
        EXPECT_TRUE(recomp::quit_requested());
        EXPECT_EQ(recomp::game_status(), recomp::GameStatus::quit_before_start);
    });
}

}  // namespace
