// A renderer that fails to come up, through the start routine over the real emulated OS: the
// start-up error is shown, the run is marked failed and the program ends in order with status 1,
// instead of an exception that nothing catches on the Game Start Thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "n64os/callbacks.hpp"
#include "recomp/runtime_start.hpp"
#include "recomp/runtime_state.hpp"
#include "support/fake_renderer_context.hpp"

namespace {
namespace renderer_failure_test {

int g_window_marker = 0;

n64os::NativeWindowRef a_window(std::uintptr_t) {
    n64os::NativeWindowRef window;
    window.window = &g_window_marker;
    window.thread_id = 1;
    return window;
}

TEST(RendererFailureDeathTest, TheStartRoutineReportsItAndTheRunEndsWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [status, text] : {std::pair<int, const char*>{3, "Unable to initialize Vulkan\\."},
                                       {12, "Unable to start the renderer \\(status 12\\)"}}) {
        EXPECT_EXIT(
            {
                recomp::bind_emulated_os_services();
                test::RendererScript script;
                script.ready = false;
                script.setup_status = status;
                script.active_api = 2;
                test::install_fake_renderer(script);
                recomp::RuntimeLaunchParams p;
                p.renderer = n64os::renderer_callbacks();
                p.window_callbacks.open_window = a_window;
                recomp::run_recomp_runtime(p);
                std::fflush(stderr);
                std::_Exit(recomp::run_failed() ? 1 : 0);
            },
            ::testing::ExitedWithCode(1), std::string("An error has been encountered on startup: ") + text);
    }
}

}  // namespace renderer_failure_test
}  // namespace
