/*
 * Waits for a nanosecond deadline by sleeping in short steps and spinning through the rest. Each
 * sleep is measured through the clock, and the measurements feed the estimate that decides when
 * sleeping again would risk overshooting. The state must therefore outlive a call to be of use.
 */
#include "opal/application_services/timers.hpp"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/thread.hpp"

namespace Opal {

namespace {

class SteadySleepClock final : public SleepClock {
public:
    std::int64_t now() override { return steadyNow(); }
    void shortSleep() override { std::this_thread::sleep_for(std::chrono::microseconds(100)); }
};

}  // namespace

void preciseSleepUntil(std::int64_t deadline, SleepClock& clock, PreciseSleepState& state) {
    const std::int64_t remainingNs = deadline - clock.now();
    if (remainingNs < 0) return;
    double remaining = static_cast<double>(remainingNs) / 1e9;
    while (remaining > state.estimate) {
        const std::int64_t t0 = clock.now();
        clock.shortSleep();
        const std::int64_t t1 = clock.now();
        const double observed = static_cast<double>(t1 - t0) / 1e9;
        remaining -= observed;
        // A sleep of 2 ms or more still shortens the remaining time but stays out of the
        // statistics, so one long interruption does not inflate the estimate.
        if (observed < 0.002) {
            ++state.count;
            const double delta = observed - state.mean;
            state.mean += delta / static_cast<double>(state.count);
            state.m2 += (observed - state.mean) * delta;
            // Mean plus two standard deviations: 0.15 ms and 0.02 ms give 0.19 ms.
            state.estimate = state.mean + 2.0 * std::sqrt(state.m2 / static_cast<double>(state.count - 1));
        }
    }
    while (clock.now() < deadline) {
    }
}

void preciseSleepUntil(std::int64_t deadline) {
    // Kept per thread, so the estimate carries over between calls without a lock.
    thread_local PreciseSleepState state;
    SteadySleepClock clock;
    preciseSleepUntil(deadline, clock, state);
}

void setCurrentThreadName(std::string_view name) { platform::set_current_thread_name(name); }

void setCurrentThreadPriority(std::uint32_t level) {
    // Level 3 and levels above 5 stay normal.
    platform::ThreadPriority priority = platform::ThreadPriority::normal;
    if (level <= 2) priority = platform::ThreadPriority::low;
    if (level == 4 || level == 5) priority = platform::ThreadPriority::high;
    platform::set_current_thread_priority(priority);
}

}  // namespace Opal
