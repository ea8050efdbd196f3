/*
 * Starts the event threads, the timer thread and the thread cleaner in turn; a nonzero status from
 * the first step ends the start there.
 */
#include "n64os/runtime_start.hpp"

#include "n64os/audio_interface.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/threads.hpp"
#include "n64os/timers.hpp"

namespace n64os {

std::int32_t start_runtime_threads(std::uint8_t* rdram, NativeWindowRef window) {
    mark_runtime_thread();
    if (const std::int32_t status = start_event_threads(rdram, window); status != 0) {
        return status;
    }
    start_timer_thread(rdram);
    default_audio_rate();
    launch_thread_cleaner();
    return 0;
}

}  // namespace n64os
