#pragma once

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
    // Joins the Gfx, SP Task and VI threads once the quit flag is set.
    void (*stop_event_threads)() = nullptr;
    void (*stop_thread_cleaner)() = nullptr;
};
void set_startup_services(const StartupServices& services);

// Binds the session and start-up operations to the emulated OS. Main thread, before
// run_recomp_runtime.
void bind_emulated_os_services();

// The start routine, on the main thread; returns when the program is to end.
void run_recomp_runtime(const RuntimeLaunchParams& params);

}  // namespace recomp
