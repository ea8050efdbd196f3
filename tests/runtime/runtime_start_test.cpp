/*
 * Drives run_recomp_runtime from window opening to teardown with fake services, and checks the
 * order of the steps and the state left behind. The fakes append a line to g_log when called, so
 * one vector comparison covers both which services ran and in what order. The main loop ends by
 * itself because the third service_platform call requests the quit. Each scenario starts in a
 * child process with the fakes freshly bound; the failure cases then replace single services or
 * callbacks before the run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "n64os/callbacks.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/game_session.hpp"
#include "recomp/runtime_start.hpp"
#include "recomp/runtime_state.hpp"
#include "support/child_process.hpp"

namespace {
namespace runtime_start_test {

std::mutex g_mutex;
std::vector<std::string> g_log;
// The lock lets services on different threads append. The tests read g_log without it, after
// run_recomp_runtime has returned.
void log(const std::string& what) {
    std::lock_guard lock(g_mutex);
    g_log.push_back(what);
}

n64os::NativeWindowRef g_started_with;
std::uintptr_t g_open_opaque = 0;
int g_service_calls = 0;
n64os::MessageRequeueFlags g_requeue{};

// Start-up services that log each call and stop everything in time.
recomp::StartupServices fake_startup_services() {
    recomp::StartupServices st;
    st.store_requeue_mask = [](const n64os::MessageRequeueFlags& flags) {
        g_requeue = flags;
        log("requeue mask");
    };
    // The result tells whether the threads stopped within the limit. True leads to the full
    // teardown; the failure tests return false instead.
    st.stop_game_threads = [](std::chrono::milliseconds) {
        log("stop game threads");
        return true;
    };
    st.stop_all_timers = [] { log("stop timers"); };
    st.stop_event_threads = [](std::chrono::milliseconds) {
        log("stop event threads");
        return true;
    };
    st.stop_thread_cleaner = [] { log("stop cleaner"); };
    return st;
}

void bind_fakes() {
    recomp::SessionServices s;
    // Keeps the window it receives, so a test can tell an opened window from a given one. With the
    // returned 0 the run goes on to the main loop and is not marked as failed.
    s.start_runtime_threads = [](std::uint8_t*, n64os::NativeWindowRef window) {
        g_started_with = window;
        log("start threads");
        return std::int32_t{0};
    };
    s.renderer_failure_text = [](std::int32_t) { return std::string(); };
    // Logged under a text of its own, unlike the start-up service of the same name. No expected
    // log holds it, so a call through this path would fail the comparisons.
    s.stop_event_threads = [] { log("game start thread stops event threads"); };
    s.await_game_threads_gone = [] {};
    s.clear_all_timers = [] {};
    s.hold_for_reset = [](std::uint8_t*) {};
    s.discard_host_messages = [] {};
    s.release_reset_hold = [] {};
    s.terminate_all_game_threads = [](std::uint8_t*) {};
    recomp::set_session_services(s);
    recomp::set_startup_services(fake_startup_services());
}

int g_window_marker = 0;

recomp::RuntimeLaunchParams params() {
    recomp::RuntimeLaunchParams p;
    p.version = {0, 0, 1, "-test"};
    // The 42 is a marker: it must come back as the argument of open_window, which stores it in
    // g_open_opaque.
    p.window_callbacks.prepare_platform = [] { return std::uintptr_t{42}; };
    p.window_callbacks.open_window = [](std::uintptr_t opaque) {
        g_open_opaque = opaque;
        log("open window");
        n64os::NativeWindowRef w;
        w.window = &g_window_marker;
        w.thread_id = 7;
        return w;
    };
    // Counts main loop rounds. Calls 1 and 2 do nothing and call 3 requests the quit, so a full
    // run leaves the count at 3.
    p.window_callbacks.service_platform = [](std::uintptr_t) {
        if (++g_service_calls == 3) {
            recomp::request_quit();
        }
    };
    // In the first test the true entries must arrive as timer, sp, si and dp, and the false ones
    // as ai, vi and pi. Reordering the fields of the flags would show there.
    p.requeue_flags = {true, true, true, false, false, false, true};
    return p;
}

// The start routine sets the quit flag for good: each test runs its scenario in a child process of
// its own (in_fresh_process).
class StartRoutine : public ::testing::Test {
protected:
    template <typename Scenario>
    void in_fresh_process(Scenario scenario) {
        test::expect_in_child_process([&] {
            // A quit flag already set would end the main loop early, so a scenario does not begin
            // with one. The fakes are bound before the scenario, which lets it override them.
            ASSERT_FALSE(recomp::quit_requested());
            bind_fakes();
            scenario();
        });
    }
};

TEST_F(StartRoutine, OpensTheWindowServicesTheMainLoopUntilQuitAndTearsDownInOrder) {
    in_fresh_process([&] {
        recomp::run_recomp_runtime(params());
        EXPECT_EQ(g_open_opaque, 42u);
        EXPECT_EQ(g_service_calls, 3);
        EXPECT_EQ(g_started_with.window, &g_window_marker);
        EXPECT_EQ(g_started_with.thread_id, 7u);
        EXPECT_TRUE(g_requeue.timer && g_requeue.sp && g_requeue.si && g_requeue.dp);
        EXPECT_FALSE(g_requeue.ai || g_requeue.vi || g_requeue.pi);
        EXPECT_EQ(g_log, (std::vector<std::string>{"open window", "requeue mask", "start threads", "stop game threads",
                                                   "stop timers", "stop event threads", "stop cleaner"}));
        EXPECT_FALSE(recomp::run_failed());
        // The first acquire succeeds and the second does not: the signal was released exactly
        // once.
        EXPECT_TRUE(recomp::main_loop_exit_signal().try_acquire());
        EXPECT_FALSE(recomp::main_loop_exit_signal().try_acquire());
        EXPECT_EQ(recomp::project_version().suffix, "-test");
        EXPECT_EQ(recomp::game_status(), recomp::GameStatus::quit_before_start);
    });
}

TEST_F(StartRoutine, AGivenWindowIsUsedAsItIs) {
    in_fresh_process([&] {
        recomp::RuntimeLaunchParams p = params();
        int given = 0;
        p.window.window = &given;
        p.window.thread_id = 3;
        recomp::run_recomp_runtime(p);
        // Still the initial 0, not 42: open_window was not called. The log starting with the
        // requeue mask says the same.
        EXPECT_EQ(g_open_opaque, 0u);
        EXPECT_EQ(g_started_with.window, &given);
        EXPECT_EQ(g_log.front(), "requeue mask");
    });
}

TEST_F(StartRoutine, AWindowThatCannotBeOpenedEndsTheRunBeforeAnyThreadStarts) {
    in_fresh_process([&] {
        recomp::RuntimeLaunchParams p = params();
        p.window_callbacks.open_window = [](std::uintptr_t) {
            log("open window");
            // An empty window reference is how open_window reports failure.
            return n64os::NativeWindowRef{};
        };
        std::string reported;
        // A lambda without captures can still name a static, so the pointer carries the text out
        // to the local string.
        static std::string* sink = &reported;
        p.errors.present_error = [](const char* text) { *sink = text; };
        n64os::install_error_callbacks(p.errors);
        ::testing::internal::CaptureStderr();
        recomp::run_recomp_runtime(p);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Unable to open the game window, so the game cannot start.\n");
        EXPECT_EQ(reported, "Unable to open the game window, so the game cannot start.");
        // Nothing follows the failed opening: no mask is stored, no thread is started, and so no
        // stop service is needed.
        EXPECT_EQ(g_log, (std::vector<std::string>{"open window"}));
        EXPECT_TRUE(recomp::run_failed());
        EXPECT_EQ(g_service_calls, 0);
    });
}

TEST_F(StartRoutine, AGameThreadThatDoesNotStopLeavesRdramMappedAndFailsTheRun) {
    in_fresh_process([&] {
        recomp::StartupServices st = fake_startup_services();
        // The silent replacement keeps "requeue mask" out of the log expected below.
        st.store_requeue_mask = [](const n64os::MessageRequeueFlags&) {};
        // Logging the limit pins the value passed in: 5 seconds arrive as 5000 ms.
        st.stop_game_threads = [](std::chrono::milliseconds limit) {
            log("stop game threads within " + std::to_string(limit.count()) + " ms");
            return false;
        };
        recomp::set_startup_services(st);
        ::testing::internal::CaptureStderr();
        recomp::run_recomp_runtime(params());
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("A game thread did not stop within 5 seconds"),
                  std::string::npos);
        // The timers are left alone: a running thread may still arm one.
        EXPECT_EQ(g_log, (std::vector<std::string>{"open window", "start threads", "stop game threads within 5000 ms",
                                                   "stop event threads", "stop cleaner"}));
        // The two flags tell apart what is still running. Here it is a game thread, and that fails
        // the run.
        EXPECT_TRUE(recomp::game_threads_left_running());
        EXPECT_FALSE(recomp::renderer_left_running());
        EXPECT_TRUE(recomp::run_failed());
    });
}

// A renderer still waiting on its GPU does not hold the quit up: the thread cleaner still stops
// after it, the program is told to end without tearing down what the renderer uses, and the run
// has not failed.
TEST_F(StartRoutine, ARendererStillBusyAfterItsLimitIsLeftRunningWithoutFailingTheRun) {
    in_fresh_process([&] {
        recomp::StartupServices st = fake_startup_services();
        st.store_requeue_mask = [](const n64os::MessageRequeueFlags&) {};
        st.stop_event_threads = [](std::chrono::milliseconds limit) {
            log("stop event threads within " + std::to_string(limit.count()) + " ms");
            return false;
        };
        recomp::set_startup_services(st);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        recomp::run_recomp_runtime(params());
        // The notice goes to stdout and stderr stays empty, since this end is not treated as an
        // error.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_NE(::testing::internal::GetCapturedStdout().find(
                      "The renderer was still busy 5 seconds after the quit; the program ends without waiting for it."),
                  std::string::npos);
        // The timers are stopped here, unlike in the test before, because the game threads did
        // stop and can no longer arm one.
        EXPECT_EQ(g_log, (std::vector<std::string>{"open window", "start threads", "stop game threads", "stop timers",
                                                   "stop event threads within 5000 ms", "stop cleaner"}));
        EXPECT_TRUE(recomp::renderer_left_running());
        EXPECT_FALSE(recomp::game_threads_left_running());
        EXPECT_FALSE(recomp::run_failed());
    });
}

}  // namespace runtime_start_test
}  // namespace
