#include "n64os/runtime_start.hpp"

#include "n64os/audio_interface.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/threads.hpp"
#include "n64os/timers.hpp"

namespace n64os {

void start_runtime_threads(std::uint8_t* rdram, NativeWindowRef window) {
    mark_runtime_thread();
    start_event_threads(rdram, window);
    start_timer_thread(rdram);
    default_audio_rate();
    launch_thread_cleaner();
}

}  // namespace n64os
