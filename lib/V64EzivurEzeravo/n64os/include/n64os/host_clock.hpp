#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The host time that the count clock, the VI Thread and the Timer Thread follow. The program runs
// on the steady clock; a test installs a clock that only moves when it is stepped, so that it can
// step VIs and timer deadlines instead of sleeping.
namespace n64os {

class HostClock {
public:
    virtual ~HostClock() = default;

    // Time since the time base. Any thread.
    virtual std::chrono::nanoseconds elapsed() = 0;

    // The VI Thread: blocks until elapsed() reaches since_base, or returns early once stop()
    // holds. A clock that moves only when stepped re-checks stop() when interrupt() is called.
    virtual void sleep_until(std::chrono::nanoseconds since_base, const std::function<bool()>& stop) = 0;

    // The Timer Thread, before it blocks on its queue for a deadline: how long it may wait in real
    // time (zero once the deadline passed), or nothing for "until the next action" (a stepped
    // clock has its stepper wake the Timer Thread; see settle_timer_thread).
    virtual std::optional<std::chrono::nanoseconds> real_wait_until(std::chrono::nanoseconds since_base) = 0;

    // stop_vi_thread, after setting the VI Thread's stop flag: ends a sleep_until that waits.
    virtual void interrupt() {}
};

// The clock in use. Any thread. The steady clock until install_host_clock is called.
HostClock& host_clock();

// Installs a clock (nullptr: back to the steady clock). Called by tests between runs of the
// event threads; the Timer Thread (process-wide) picks the new clock up at its next wake-up, so
// the caller settles it afterwards (settle_timer_thread). Every installed clock stays alive until
// the process ends, so a thread still reading the old one never sees it destroyed.
void install_host_clock(std::shared_ptr<HostClock> clock);

}  // namespace n64os
