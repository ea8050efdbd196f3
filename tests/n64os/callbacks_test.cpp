/*
 * Checks what a user reads from the runtime: thread names, the startup error and the exit message.
 * Each callback is installed by the test that needs it, and the fixture puts empty ones back so
 * that no lambda serves a later test.
 */
#include <gtest/gtest.h>

#include "n64os/callbacks.hpp"
#include "support/test_rdram.hpp"

namespace {

std::string g_presented;

class CallbacksTest : public RdramTest {
protected:
    void TearDown() override {
        n64os::install_error_callbacks({});
        n64os::install_thread_name_callbacks({});
    }
};

TEST_F(CallbacksTest, DefaultGameThreadName) {
    n64os::OSThread thread(rdram, 0x80100000);
    thread.set_id(30);
    EXPECT_EQ(n64os::game_thread_name(thread), "Game Thread 30");

    n64os::install_thread_name_callbacks(
        {[](std::string& out, const n64os::OSThread& t) { out = "Named " + std::to_string(t.id()); }});
    EXPECT_EQ(n64os::game_thread_name(thread), "Named 30");
}

TEST_F(CallbacksTest, ErrorsArePrintedThenPresented) {
    n64os::install_error_callbacks({[](const char* text) { g_presented = text; }});
    ::testing::internal::CaptureStderr();
    n64os::show_startup_error("Vulkan is not supported");
    // Only the stderr text ends in a newline; the presenter gets the same sentence without it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "An error has been encountered on startup: Vulkan is not supported\n");
    EXPECT_EQ(g_presented, "An error has been encountered on startup: Vulkan is not supported");
}

TEST(FatalExitDeathTest, PrintsAndQuitsWithTheStatus) {
    // The threadsafe style runs the test binary again for the child instead of continuing from a
    // plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(n64os::fatal_exit("renderer.cpp", 12, "create_render_context", 3), ::testing::ExitedWithCode(3),
                "Exiting with exit status '3'. Function create_render_context, at file renderer.cpp:12\n");
}

}  // namespace
