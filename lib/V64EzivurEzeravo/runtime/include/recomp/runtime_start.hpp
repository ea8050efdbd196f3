#pragma once

#include <chrono>
#include <cstdint>

#include "n64os/callbacks.hpp"
#include "n64os/messages.hpp"
#include "recomp/rsp_tasks.hpp"
#include "recomp/runtime_state.hpp"

// The runtime's start routine: everything main hands over, and the 1 ms service loop that keeps
// the main thread until quit.
namespace recomp {

// The window, opened and serviced on the main thread only.
struct WindowCallbacks {
    std::uintptr_t (*prepare_platform)() = nullptr;
    n64os::NativeWindowRef (*open_window)(std::uintptr_t opaque) = nullptr;
    void (*service_platform)(std::uintptr_t opaque) = nullptr;
};

// Filled by main, read once by the start routine.
struct RuntimeLaunchParams {
    ProjectVersion version;
    n64os::NativeWindowRef window;  // a null window with thread id 0xFFFFFFFF: open one through window_callbacks
    RspUcodeCallbacks rsp_ucode;
    n64os::RendererCallbacks renderer;
    n64os::AudioOutputCallbacks audio;
    n64os::ControllerCallbacks controller;
    WindowCallbacks window_callbacks;
    n64os::ViEventCallbacks vi_events;
    n64os::ErrorCallbacks errors;
    n64os::ThreadNameCallbacks thread_names;
    n64os::MessageRequeueFlags requeue_flags{};
};

// The emulated-OS operations of the start routine's set-up and teardown. Bound together with the
// session's operations (set_session_services) before run_recomp_runtime is called.
struct StartupServices {
    void (*store_requeue_mask)(const n64os::MessageRequeueFlags& flags) = nullptr;
    // Once the Game Start Thread has ended: every game thread unwinds at a safe point; true once
    // none is left, false when one still runs after the limit.
    bool (*stop_game_threads)(std::chrono::milliseconds limit) = nullptr;
    // Then: no timer fires any more.
    void (*stop_all_timers)() = nullptr;
    // Joins the Gfx, SP Task and VI threads once the quit flag is set; true when the Gfx Thread
    // ended within the limit, false when it is left running (the other two are joined).
    bool (*stop_event_threads)(std::chrono::milliseconds limit) = nullptr;
    void (*stop_thread_cleaner)() = nullptr;
};
void set_startup_services(const StartupServices& services);

// Binds the session and start-up operations to the emulated OS. Main thread, before
// run_recomp_runtime.
void bind_emulated_os_services();

// The start routine, on the main thread; returns when the program is to end. At the quit it stops
// every game thread at a safe point, then the timers, the event threads, the thread cleaner and
// the save writer (writing what is pending), and only then releases RDRAM. A window callback that
// opens no window, or RDRAM that cannot be reserved, is reported and marks the run failed before
// any runtime thread starts. A memory fault during the run ends it with a crash report
// (recomp/fault_report.hpp).
void run_recomp_runtime(const RuntimeLaunchParams& params);

// True when a game thread did not reach a safe point in time at the last quit: RDRAM was then
// left mapped, and the process must end without running static destructors. Main thread.
bool game_threads_left_running();

// True when the Gfx Thread had not ended 5 seconds into the last quit (the renderer still waited
// on its GPU). It was left running, which fails nothing: the game threads have stopped and the
// saves are written. RDRAM was left mapped, and the renderer may still use the window, its
// display connection and the port's input state (its menu), so the process must end without
// tearing any of them down and without running static destructors. Main thread.
bool renderer_left_running();

}  // namespace recomp
