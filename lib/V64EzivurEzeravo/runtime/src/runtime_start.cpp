#include "recomp/runtime_start.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/virtual_memory.hpp"
#include "recomp/fault_report.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/game_session.hpp"
#include "recomp/heap.hpp"
#include "recomp/mods/hook_slots.hpp"
#include "recomp/mods/mod_api_exports.hpp"
#include "recomp/mods/runtime_mods.hpp"
#include "recomp/rdram.hpp"
#include "recomp/save_storage.hpp"

namespace recomp {
namespace {

using namespace std::chrono_literals;

// How long the quit waits for the game threads to reach a safe point. They reach one at their next
// SDK call, so only a game thread stuck in a long computation takes longer.
constexpr auto kGameThreadStopLimit = 5s;
// How long the quit waits for the Gfx Thread to finish its action and release the renderer. That
// takes well under a second, unless the GPU is still busy with work the renderer waits for (a
// software driver compiling shaders on a loaded machine takes minutes): the user has asked to
// quit, and nothing of the renderer needs to be kept, so the program does not wait for it.
constexpr auto kRendererStopLimit = 5s;

StartupServices g_startup;
bool g_threads_left_running = false;   // main thread only
bool g_renderer_left_running = false;  // main thread only

// The RDRAM reservation: 4 GiB of address space with the first 512 MiB open. Null on failure,
// with nothing left reserved.
std::uint8_t* reserve_rdram() {
    void* base = platform::reserve_memory(kRdramReservation);
    if (base == nullptr) {
        return nullptr;
    }
    if (!platform::commit_memory(base, kRdramWindow)) {
        platform::release_memory(base, kRdramReservation);
        return nullptr;
    }
    return static_cast<std::uint8_t*>(base);
}

bool services_bound() {
    const SessionServices& s = session_services();
    return g_startup.store_requeue_mask && g_startup.stop_game_threads && g_startup.stop_all_timers &&
           g_startup.stop_event_threads && g_startup.stop_thread_cleaner && s.start_runtime_threads &&
           s.renderer_failure_text && s.stop_event_threads && s.await_game_threads_gone && s.clear_all_timers &&
           s.hold_for_reset && s.discard_host_messages && s.release_reset_hold && s.terminate_all_game_threads;
}

bool is_unset_window(const n64os::NativeWindowRef& window) {
    return window.window == nullptr && window.thread_id == 0xFFFFFFFFu;
}

}  // namespace

void set_startup_services(const StartupServices& services) { g_startup = services; }

void run_recomp_runtime(const RuntimeLaunchParams& params) {
    if (!services_bound()) {
        n64os::report_error("The runtime was started before the emulated OS services were bound.");
        set_run_failed();
        return;
    }
    set_project_version(params.version);
    set_rsp_ucode_lookup(params.rsp_ucode);
    n64os::install_callbacks(n64os::RspRuntimeCallbacks{build_rsp_tables, execute_rsp_task}, params.renderer,
                             params.audio, params.controller, params.vi_events, params.errors,
                             params.thread_names);

    const WindowCallbacks& wc = params.window_callbacks;
    std::uintptr_t opaque = wc.prepare_platform ? wc.prepare_platform() : 0;
    n64os::NativeWindowRef window = params.window;
    if (is_unset_window(window) && wc.open_window != nullptr) {
        window = wc.open_window(opaque);
        if (is_unset_window(window)) {
            // Nothing could be shown: no game thread is started for a run nobody can see.
            n64os::report_error("Unable to open the game window, so the game cannot start.");
            set_run_failed();
            return;
        }
    }
    g_startup.store_requeue_mask(params.requeue_flags);

    // Mods are opened only for a registration with a mod game id (this program hosts none).
    if (any_game_takes_mods() && prepare_mod_folders(get_config_path())) {
        open_mods(get_config_path());
    }

    std::uint8_t* rdram = reserve_rdram();
    if (rdram == nullptr) {
        n64os::report_error("Failed to allocate memory!");
        set_run_failed();
        return;
    }
    // From here to the end of the run a memory fault ends the program with a crash report, after
    // the saves are written.
    const FaultReport faults(rdram);
    register_heap_exports();
    mods::register_mod_api_exports();
    mods::register_hook_return_exports();

    std::thread game_start(game_start_thread_main, rdram, window);

    while (!quit_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (wc.service_platform != nullptr) {
            wc.service_platform(opaque);
        }
    }
    main_loop_exit_signal().release();

    game_start.join();
    // The game threads stop first, so nothing writes the save any more and no task, timer or
    // message reaches the threads stopped after them.
    const bool stopped = g_startup.stop_game_threads(kGameThreadStopLimit);
    if (stopped) {
        g_startup.stop_all_timers();
    }
    const bool renderer_stopped = g_startup.stop_event_threads(kRendererStopLimit);
    g_startup.stop_thread_cleaner();
    stop_save_writer();

    if (!renderer_stopped) {
        // Not a failure: every game thread has stopped and the saves are written.
        std::printf("The renderer was still busy 5 seconds after the quit; the program ends without waiting for it.\n");
        std::fflush(stdout);
        g_renderer_left_running = true;
    }
    if (!stopped) {
        n64os::report_error("A game thread did not stop within 5 seconds of the quit; the console memory is left to "
                            "the end of the process.");
        g_threads_left_running = true;
        set_run_failed();
        return;
    }
    if (!renderer_stopped) {
        return;  // the renderer may still write RDRAM
    }
    if (!platform::release_memory(rdram, kRdramReservation)) {
        std::printf("Failed to free rdram\n");
    }
}

bool game_threads_left_running() { return g_threads_left_running; }

bool renderer_left_running() { return g_renderer_left_running; }

}  // namespace recomp
