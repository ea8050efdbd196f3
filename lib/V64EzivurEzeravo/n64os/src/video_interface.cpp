/*
 * Keeps the game's video settings and runs the VI Thread that shows them. Setters write the next
 * state under the events mutex; at each VI the thread queues the previous snapshot for the screen,
 * builds a new one from the next state and swaps the pair. It then posts the retrace message and
 * runs the callback. A setting therefore reaches the screen queue one VI after it is latched.
 */
#include "n64os/video_interface.hpp"

#include <atomic>
#include <thread>

#include "n64os/callbacks.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/events.hpp"
#include "n64os/host_clock.hpp"
#include "n64os/messages.hpp"
#include "n64os/threads.hpp"
#include "n64os/timers.hpp"
#include "recomp/rdram.hpp"
#include "recomp/runtime_state.hpp"

namespace n64os {
namespace {

struct ViInterfaceState {
    ViStatePair states;                  // events mutex; the swap also under the VI snapshot mutex
    ViRegisterSnapshot shown{};          // the VI Thread's snapshot; VI snapshot mutex
    // While set, the VI Thread queues no screen updates of its own; it still builds snapshots and
    // swaps states.
    std::atomic<bool> present_now_requested{false};
    std::atomic<bool> stop{false};
    std::thread thread;
};

ViInterfaceState& vi_interface() {
    static ViInterfaceState s;
    return s;
}

}  // namespace

std::mutex& vi_snapshot_mutex() {
    static std::mutex m;
    return m;
}

void vi_swap_buffer(std::uint32_t framebuffer) {
    std::lock_guard lock(events_mutex());
    vi_interface().states.next().framebuffer = framebuffer;
}

// The mode is kept as a pointer and its words are read when a snapshot is built, but control is
// copied now, which drops earlier special-feature changes.
void vi_set_mode(std::uint8_t* rdram, std::uint32_t mode) {
    std::lock_guard lock(events_mutex());
    ViState& next = vi_interface().states.next();
    next.mode = recomp::rdram_word_address(rdram, mode);
    next.control = OSViMode(rdram, mode).ctrl();
}

// A zero `mq` turns the retrace message off.
void vi_set_event(std::uint32_t mq, std::uint32_t msg, std::uint32_t retrace_count) {
    std::lock_guard lock(events_mutex());
    ViState& next = vi_interface().states.next();
    next.retrace_mq = mq;
    next.retrace_msg = msg;
    next.retrace_count = retrace_count;
}

void vi_set_blank(std::uint32_t active) {
    std::lock_guard lock(events_mutex());
    ViState& next = vi_interface().states.next();
    // Only the low byte counts: 0x100 unblanks the screen.
    if ((active & 0xFF) != 0) {
        next.state_flags |= kViBlankScreen;
    } else {
        next.state_flags &= ~kViBlankScreen;
    }
}

void vi_set_special_features(std::uint32_t bits) {
    std::lock_guard lock(events_mutex());
    apply_vi_special_features(vi_interface().states.next(), bits);
}

std::uint32_t vi_current_framebuffer() {
    std::lock_guard lock(events_mutex());
    return vi_interface().states.current().framebuffer;
}

std::uint32_t vi_next_framebuffer() {
    std::lock_guard lock(events_mutex());
    return vi_interface().states.next().framebuffer;
}

ViRegisterSnapshot vi_thread_snapshot() {
    std::lock_guard lock(vi_snapshot_mutex());
    return vi_interface().shown;
}

// The flag goes up before the action is queued, so a VI that sees it adds no update of its own. It
// stays up until clear_present_now_request.
void present_screen_now() {
    vi_interface().present_now_requested.store(true, std::memory_order_release);
    enqueue_gfx_action(ScreenUpdateAction{vi_thread_snapshot(), false});
}

// The caller holds both the events mutex and the VI snapshot mutex; neither is taken here.
void reset_vi_state_locked() {
    vi_interface().states.reset_after_soft_reset();
    vi_interface().shown = ViRegisterSnapshot{};
}

void clear_present_now_request() { vi_interface().present_now_requested.store(false, std::memory_order_release); }

void vi_thread_main() {
    name_host_thread("VI Thread");
    check_host_thread_priority(4);
    ViInterfaceState& s = vi_interface();

    // Count 0 puts the first deadline at the origin, so the first pass does not wait.
    std::uint64_t vi_count = 0;
    RetraceCountdown countdown;
    bool dummy_frame_toggle = false;
    const auto stop = [&s] { return recomp::quit_requested() || s.stop.load(std::memory_order_acquire); };

    while (!stop()) {
        // VIs are paced on the host clock's time since the time base.
        HostClock& clock = host_clock();
        // vi_deadline takes time points, so elapsed times are laid on an empty one and the origin
        // is subtracted again afterwards.
        const Clock::time_point origin{};
        clock.sleep_until(vi_deadline(origin, vi_count, origin + clock.elapsed()) - origin, stop);
        if (stop()) {
            break;
        }
        // Taken from the clock rather than incremented, so a slow pass does not cause a burst of
        // late VIs.
        vi_count = vi_count_after(clock.elapsed());
        if (reset_in_progress()) {
            continue;
        }

        const bool running = recomp::game_started();
        // Until the game starts, the two dummy framebuffers alternate. This fills the next state
        // before the snapshot below reads it.
        if (!running) {
            std::lock_guard lock(events_mutex());
            ViState& next = s.states.next();
            next.mode = default_vi_mode();
            next.control = kDefaultViControl;
            next.framebuffer = dummy_frame_toggle ? kDummyFramebuffer1 : kDummyFramebuffer0;
            dummy_frame_toggle = !dummy_frame_toggle;
            enqueue_gfx_action(DummyWorkloadAction{next.framebuffer});
        }
        {
            std::scoped_lock lock(events_mutex(), vi_snapshot_mutex());
            // A reset that began after the check above has not yet restored the VI state (it
            // needs these locks): this VI leaves the state to it.
            if (reset_in_progress()) {
                continue;
            }
            // Must come before the rebuild: `shown` still holds the previous VI's registers here.
            if (!s.present_now_requested.load(std::memory_order_acquire)) {
                enqueue_gfx_action(ScreenUpdateAction{s.shown, false});
            }
            s.shown = build_vi_snapshot(s.states.next());
            s.states.swap();
        }
        if (running) {
            std::lock_guard lock(events_mutex());
            const ViState& current = s.states.current();
            // The countdown is stepped first so that it advances even with no queue set. `current`
            // is the state just swapped in.
            if (countdown.step(current.retrace_count) && current.retrace_mq != 0) {
                post_host_message(current.retrace_mq, current.retrace_msg, false, ExternalEventSource::vi);
            }
            post_ai_event_locked();
        }
        // Called with both mutexes released, so the callback may use the functions above that lock
        // them.
        if (vi_event_callbacks().after_vi != nullptr) {
            vi_event_callbacks().after_vi();
        }
    }
}

// An earlier thread must have been joined through stop_vi_thread: assigning over a joinable
// std::thread terminates the process.
void start_vi_thread() {
    vi_interface().stop.store(false, std::memory_order_release);
    vi_interface().thread = std::thread(vi_thread_main);
}

// The flag is stored before the interrupt so that a woken sleep finds its stop condition true.
// With no thread running, the join is skipped.
void stop_vi_thread() {
    vi_interface().stop.store(true, std::memory_order_release);
    host_clock().interrupt();
    if (vi_interface().thread.joinable()) {
        vi_interface().thread.join();
    }
}

}  // namespace n64os
