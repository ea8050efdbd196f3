/*
 * Fills the two tables of operations through which the game session and the start routine reach
 * the emulated OS, then hands each table to its setter.
 */
#include "n64os/event_threads.hpp"
#include "n64os/messages.hpp"
#include "n64os/runtime_start.hpp"
#include "n64os/threads.hpp"
#include "n64os/timers.hpp"
#include "recomp/game_session.hpp"
#include "recomp/runtime_start.hpp"

namespace recomp {

void bind_emulated_os_services() {
    SessionServices session;
    session.start_runtime_threads = n64os::start_runtime_threads;
    session.renderer_failure_text = n64os::renderer_setup_error_text;
    session.stop_event_threads = [] { n64os::stop_event_threads(); };
    session.await_game_threads_gone = n64os::await_game_threads_gone;
    session.clear_all_timers = n64os::clear_all_timers;
    session.hold_for_reset = n64os::hold_for_reset;
    session.discard_host_messages = n64os::discard_host_messages;
    session.release_reset_hold = n64os::release_reset_hold;
    session.terminate_all_game_threads = [](std::uint8_t* rdram) { n64os::terminate_all_game_threads(rdram); };
    set_session_services(session);

    StartupServices startup;
    startup.store_requeue_mask = n64os::store_requeue_mask;
    startup.stop_game_threads = n64os::stop_game_threads;
    startup.stop_all_timers = n64os::stop_all_timers;
    // The session's table stops the event threads without naming a limit, while this one passes
    // the caller's limit on and returns the result, which tells the teardown whether the Gfx
    // Thread ended in time.
    startup.stop_event_threads = [](std::chrono::milliseconds limit) { return n64os::stop_event_threads(limit); };
    startup.stop_thread_cleaner = n64os::stop_thread_cleaner;
    set_startup_services(startup);
}

}  // namespace recomp
