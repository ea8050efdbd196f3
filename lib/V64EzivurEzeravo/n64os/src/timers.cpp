#include "n64os/timers.hpp"

#include <atomic>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include <blockingconcurrentqueue.h>
#include <lightweightsemaphore.h>

#include "n64os/host_clock.hpp"
#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"

namespace n64os {
namespace {

constexpr std::uint64_t kCountsPerMillisecond = 46875;  // the 46.875 MHz count clock

// Taken before main by the initialiser below; never reset.
[[maybe_unused]] const Clock::time_point time_base_at_start = time_base();

struct AddTimerAction {
    std::uint32_t timer;
};
struct RemoveTimerAction {
    std::uint32_t timer;
};
struct ResetTimersAction {
    moodycamel::LightweightSemaphore* done;  // released once the set is empty
};
struct SettleAction {
    moodycamel::LightweightSemaphore* done;  // released when the Timer Thread next blocks
};
using TimerAction = std::variant<AddTimerAction, RemoveTimerAction, ResetTimersAction, SettleAction>;

std::atomic<bool> timer_thread_started{false};

// Actions for the Timer Thread: posted by game threads and the soft reset, consumed by the Timer
// Thread. Allocated once and never destroyed: the Timer Thread waits in it until the process ends.
moodycamel::BlockingConcurrentQueue<TimerAction>& timer_action_queue() {
    static auto* q = new moodycamel::BlockingConcurrentQueue<TimerAction>(192);
    return *q;
}

// The Timer Thread's own state: its set, and the settle requests it answers when it next blocks.
struct TimerThreadState {
    ActiveTimerSet active;
    std::vector<moodycamel::LightweightSemaphore*> settling;

    // Right before each blocking wait: nothing is queued and nothing is due.
    void about_to_block() {
        for (auto* done : settling) {
            done->signal();
        }
        settling.clear();
    }
};

// Timer Thread: applies one action.
void apply_timer_action(std::uint8_t* rdram, TimerThreadState& thread, const TimerAction& action) {
    if (const auto* add = std::get_if<AddTimerAction>(&action)) {
        thread.active.insert(add->timer, OSTimer(rdram, add->timer).value());
    } else if (const auto* remove = std::get_if<RemoveTimerAction>(&action)) {
        thread.active.erase(remove->timer);
    } else if (const auto* reset = std::get_if<ResetTimersAction>(&action)) {
        thread.active.clear();
        reset->done->signal();
    } else {
        thread.settling.push_back(std::get<SettleAction>(action).done);
    }
}

// Timer Thread: sends the timer's message; a periodic timer is re-armed from the moment it fired.
void fire_timer(std::uint8_t* rdram, ActiveTimerSet& active, std::uint32_t timer) {
    OSTimer t(rdram, timer);
    post_host_message(t.mq(), t.msg(), false, ExternalEventSource::timer);
    if (t.interval() != 0) {
        t.set_value(cpu_count_since_boot() + t.interval());
        active.insert(timer, t.value());
    }
}

[[noreturn]] void timer_thread_main(std::uint8_t* rdram) {
    name_host_thread("Timer Thread");
    check_host_thread_priority(3);
    auto& queue = timer_action_queue();
    TimerThreadState thread;
    TimerAction action;
    while (true) {
        if (queue.try_dequeue(action)) {
            apply_timer_action(rdram, thread, action);
            continue;
        }
        if (thread.active.empty()) {
            thread.about_to_block();
            queue.wait_dequeue(action);
            apply_timer_action(rdram, thread, action);
            continue;
        }
        ActiveTimer first = thread.active.take_first();
        const auto wait = host_clock().real_wait_until(counts_to_nanoseconds(first.deadline));
        if (wait == std::chrono::nanoseconds::zero()) {
            // An action queued before the clock reached this deadline goes first: a timer armed
            // meanwhile may be due earlier (a stepped clock moves only after its stepper queued).
            if (queue.try_dequeue(action)) {
                thread.active.insert(first.timer, first.deadline);
                apply_timer_action(rdram, thread, action);
                continue;
            }
            fire_timer(rdram, thread.active, first.timer);
            continue;
        }
        thread.about_to_block();
        if (!wait.has_value()) {
            queue.wait_dequeue(action);  // a stepped clock: its stepper sends an action
        } else if (!queue.wait_dequeue_timed(action, std::chrono::ceil<std::chrono::microseconds>(*wait))) {
            fire_timer(rdram, thread.active, first.timer);
            continue;
        }
        thread.active.insert(first.timer, first.deadline);
        apply_timer_action(rdram, thread, action);
    }
}

}  // namespace

// ---- the count clock ------------------------------------------------------------------------------

// Any thread.
Clock::time_point time_base() {
    static const Clock::time_point base = Clock::now();
    return base;
}

// Any thread.
std::uint64_t cpu_count_since_boot() {
    auto micros = static_cast<std::uint64_t>(elapsed_since_boot().count()) / 1000;
    return micros * kCountsPerMillisecond / 1000;
}

// Any thread.
std::chrono::nanoseconds elapsed_since_boot() { return host_clock().elapsed(); }

std::uint64_t os_time_now() { return cpu_count_since_boot(); }

std::chrono::nanoseconds counts_to_nanoseconds(std::uint64_t counts) {
    // Whole microseconds, split so that no product leaves 64 bits; a deadline past what
    // nanoseconds hold (about 292 years) is the farthest one.
    const std::uint64_t micros =
        counts / kCountsPerMillisecond * 1000 + counts % kCountsPerMillisecond * 1000 / kCountsPerMillisecond;
    constexpr std::uint64_t kMaxMicros = static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count()) / 1000;
    if (micros > kMaxMicros) return std::chrono::nanoseconds::max();
    return std::chrono::nanoseconds(static_cast<std::int64_t>(micros * 1000));
}

// Any thread.
void sleep_to_deadline(Clock::time_point deadline) {
    auto now = Clock::now();
    if (deadline > now) {
        std::this_thread::sleep_for(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
}

// ---- timers ----------------------------------------------------------------------------------------

// The executing game thread. The fields are written before the action is queued; afterwards only
// the Timer Thread writes them.
std::int32_t arm_timer(std::uint8_t* rdram, std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval,
                       std::uint32_t mq, std::uint32_t msg) {
    OSTimer t(rdram, timer);
    t.set_value((countdown != 0 ? countdown : interval) + cpu_count_since_boot());
    t.set_interval(interval);
    t.set_mq(mq);
    t.set_msg(msg);
    timer_action_queue().enqueue(AddTimerAction{timer});
    return 0;
}

// The Game Start Thread during a soft reset; needs the Timer Thread to be running.
void clear_all_timers() {
    moodycamel::LightweightSemaphore done;
    timer_action_queue().enqueue(ResetTimersAction{&done});
    done.wait();
}

// The start routine at shutdown. No game thread is left to arm another timer afterwards.
void stop_all_timers() {
    if (timer_thread_started.load(std::memory_order_acquire)) {
        clear_all_timers();
    }
}

// The Game Start Thread.
void start_timer_thread(std::uint8_t* rdram) {
    static std::once_flag started;
    std::call_once(started, [rdram] {
        std::thread(timer_thread_main, rdram).detach();
        timer_thread_started.store(true, std::memory_order_release);
    });
}

// Any thread but the Timer Thread.
void settle_timer_thread() {
    if (!timer_thread_started.load(std::memory_order_acquire)) {
        return;
    }
    moodycamel::LightweightSemaphore done;
    timer_action_queue().enqueue(SettleAction{&done});
    done.wait();
}

// ---- the active set ------------------------------------------------------------------------------

void ActiveTimerSet::insert(std::uint32_t timer, std::uint64_t deadline) {
    erase(timer);
    order_.insert({deadline, timer});
    deadline_of_[timer] = deadline;
}

void ActiveTimerSet::erase(std::uint32_t timer) {
    auto it = deadline_of_.find(timer);
    if (it != deadline_of_.end()) {
        order_.erase({it->second, timer});
        deadline_of_.erase(it);
    }
}

void ActiveTimerSet::clear() {
    order_.clear();
    deadline_of_.clear();
}

ActiveTimer ActiveTimerSet::take_first() {
    ActiveTimer first = *order_.begin();
    order_.erase(order_.begin());
    deadline_of_.erase(first.timer);
    return first;
}

}  // namespace n64os
