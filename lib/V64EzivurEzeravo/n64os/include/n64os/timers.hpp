#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <set>
#include <unordered_map>

// The console's 46.875 MHz count clock, derived from the host clock (host_clock.hpp: the steady
// clock unless a test installs another), and the SDK timers, all served by the one "Timer Thread".
namespace n64os {

using Clock = std::chrono::steady_clock;

// Taken once during static initialisation; never reset, not even by a soft reset.
Clock::time_point time_base();

std::uint64_t cpu_count_since_boot();
std::chrono::nanoseconds elapsed_since_boot();
std::uint64_t os_time_now();
// The inverse conversion used for deadlines: nanoseconds since time_base of a count, in whole
// microseconds; a count beyond what nanoseconds hold gives nanoseconds::max().
std::chrono::nanoseconds counts_to_nanoseconds(std::uint64_t counts);

// Sleeps until the time point in whole milliseconds, rounded up; returns at once when it passed.
void sleep_to_deadline(Clock::time_point deadline);

// Game thread: osSetTimer semantics; 0.
std::int32_t arm_timer(std::uint8_t* rdram, std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval,
                       std::uint32_t mq, std::uint32_t msg);
// Soft reset: empties the Timer Thread's set and waits until it has done so.
void clear_all_timers();
// At shutdown, once no game thread is left: empties the Timer Thread's set, so that it reads no
// timer record in RDRAM any more; returns at once when the Timer Thread was never started.
void stop_all_timers();
// Game Start Thread: starts the Timer Thread (detached, for the rest of the process). The Timer
// Thread is process-wide: a later call does nothing.
void start_timer_thread(std::uint8_t* rdram);
// Blocks until the Timer Thread has applied every action queued before the call, sent every
// message due at the host clock's present time and waits again; returns at once when the Timer
// Thread has not been started. Any thread but the Timer Thread (tests, after stepping the clock).
void settle_timer_thread();

// One armed timer as the Timer Thread orders it: earlier deadline first, equal deadlines by the
// lower timer address.
struct ActiveTimer {
    std::uint64_t deadline;  // counts since time_base
    std::uint32_t timer;     // N64 address of the OSTimer
    auto operator<=>(const ActiveTimer&) const = default;
};

// The Timer Thread's active set (private to that thread). Each timer is in it at most once: arming
// a timer that is still active replaces its entry, so the order never depends on an RDRAM field
// that the game rewrites.
class ActiveTimerSet {
public:
    void insert(std::uint32_t timer, std::uint64_t deadline);
    void erase(std::uint32_t timer);
    void clear();
    bool empty() const { return order_.empty(); }
    // Removes and returns the earliest entry; the set must not be empty.
    ActiveTimer take_first();

private:
    std::set<ActiveTimer> order_;
    std::unordered_map<std::uint32_t, std::uint64_t> deadline_of_;
};

}  // namespace n64os
