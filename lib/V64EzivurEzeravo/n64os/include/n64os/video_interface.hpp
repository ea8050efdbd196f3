#pragma once

#include <cstdint>
#include <mutex>

#include "n64os/vi_state.hpp"

// The video interface: the game's VI settings (double-buffered, taking effect at the next VI) and
// the "VI Thread" that paces 60 VIs a second, builds the register snapshot, queues screen updates
// and dummy frames to the Gfx Thread and sends the retrace and AI messages.
namespace n64os {

// Guards the VI Thread's snapshot and the swap of the two VI states. Taken after (or together
// with) the events mutex.
std::mutex& vi_snapshot_mutex();

// Setters behind the SDK replacements: each takes the events mutex and changes the next state.
// Game threads.
void vi_swap_buffer(std::uint32_t framebuffer);
void vi_set_mode(std::uint8_t* rdram, std::uint32_t mode);
void vi_set_event(std::uint32_t mq, std::uint32_t msg, std::uint32_t retrace_count);
void vi_set_blank(std::uint32_t active);
void vi_set_special_features(std::uint32_t bits);

// The framebuffers of the current and of the next state, under the events mutex. Game threads.
std::uint32_t vi_current_framebuffer();
std::uint32_t vi_next_framebuffer();

// A copy of the VI Thread's snapshot (the frame now shown), under the VI snapshot mutex.
ViRegisterSnapshot vi_thread_snapshot();

// The game's scheduler, every retrace: queues a screen update of the VI Thread's snapshot. From
// the first call until a soft reset the VI Thread queues no screen updates of its own.
void present_screen_now();

// VI Thread body; runs until the quit flag or stop_vi_thread. Paced by the host clock.
void vi_thread_main();

// The VI state and snapshot owned by the video interface, for the soft-reset path. Caller holds
// the events mutex and the VI snapshot mutex.
void reset_vi_state_locked();
// Clears the present-now request (soft reset).
void clear_present_now_request();

// Start and join of the VI Thread, by start_event_threads and stop_event_threads.
void start_vi_thread();
void stop_vi_thread();

}  // namespace n64os
