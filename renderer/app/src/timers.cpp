/*
 * Builds a ring of millisecond samples and a deadline sleep on the steady clock. Measures gather
 * in total_ and enter the ring at index_, which then advances and wraps onto the oldest slot. The
 * sleep core takes its clock and learned state as arguments; the shorter overload supplies the
 * real clock and a per-thread state.
 */
#include "opal/app/timers.hpp"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/thread.hpp"

namespace Opal {

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// At least one slot exists, so the modulo in advance and the division in average never meet zero.
ProfilingTimer::ProfilingTimer(std::uint32_t sampleCount) : samples_(sampleCount == 0 ? 1 : sampleCount, 0.0) {}

void ProfilingTimer::advance() { index_ = (index_ + 1) % static_cast<std::uint32_t>(samples_.size()); }

std::int64_t ProfilingTimer::endAt(std::int64_t now) {
    const std::int64_t elapsed = elapsedMicroseconds(startTime_, now);
    startTime_ = 0;
    total_ += static_cast<double>(elapsed) / 1000.0;
    return elapsed;
}

void ProfilingTimer::logAndRestartAt(std::int64_t now) {
    // With no measure running, the start becomes now and the total is cleared, so this call
    // records 0.
    if (startTime_ == 0) {
        total_ = 0.0;
        startTime_ = now;
    }
    total_ += static_cast<double>(elapsedMicroseconds(startTime_, now)) / 1000.0;
    samples_[index_] = total_;
    total_ = 0.0;
    advance();
    startTime_ = now;
}

void ProfilingTimer::logTotal() {
    samples_[index_] = total_;
    advance();
}

void ProfilingTimer::addSample(double milliseconds) {
    samples_[index_] = milliseconds;
    advance();
}

double ProfilingTimer::average() const {
    double sum = 0.0;
    for (double s : samples_) sum += s;
    return sum / static_cast<double>(samples_.size());
}

namespace {

class SteadySleepClock final : public SleepClock {
public:
    std::int64_t now() override { return steadyNow(); }
    void shortSleep() override { std::this_thread::sleep_for(std::chrono::microseconds(100)); }
};

}  // namespace

void preciseSleepUntil(std::int64_t deadline, SleepClock& clock, PreciseSleepState& state) {
    const std::int64_t remainingNs = deadline - clock.now();
    // Remaining time is tracked in seconds, the unit of the learned estimate.
    if (remainingNs < 0) return;
    double remaining = static_cast<double>(remainingNs) / 1e9;
    while (remaining > state.estimate) {
        const std::int64_t t0 = clock.now();
        clock.shortSleep();
        const std::int64_t t1 = clock.now();
        const double observed = static_cast<double>(t1 - t0) / 1e9;
        remaining -= observed;
        // Longer sleeps still shorten the remaining time but do not skew the estimate.
        if (observed < 0.002) {
            ++state.count;
            const double delta = observed - state.mean;
            state.mean += delta / static_cast<double>(state.count);
            state.m2 += (observed - state.mean) * delta;
            // Mean plus two standard deviations. From the initial state, a 160 microsecond sleep
            // gives mean 130, m2 1800 and an estimate of about 215 microseconds.
            state.estimate = state.mean + 2.0 * std::sqrt(state.m2 / static_cast<double>(state.count - 1));
        }
    }
    // The spin covers the last stretch, which another short sleep could overrun.
    while (clock.now() < deadline) {
    }
}

void preciseSleepUntil(std::int64_t deadline) {
    // Kept between calls, so later sleeps on this thread start from what earlier ones learned.
    thread_local PreciseSleepState state;
    SteadySleepClock clock;
    preciseSleepUntil(deadline, clock, state);
}

void setCurrentThreadName(std::string_view name) { platform::set_current_thread_name(name); }

void setCurrentThreadPriority(std::uint32_t level) {
    platform::ThreadPriority priority = platform::ThreadPriority::normal;
    if (level <= 2) priority = platform::ThreadPriority::low;
    if (level == 4 || level == 5) priority = platform::ThreadPriority::high;
    platform::set_current_thread_priority(priority);
}

}  // namespace Opal
