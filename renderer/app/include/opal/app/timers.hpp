#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Timers, thread naming and the precise sleep of the renderer. Times are signed 64-bit
// nanoseconds of the monotonic clock. No operation takes a lock: each timer is written by one
// thread, and the precise-sleep statistics are kept per thread.
namespace Opal {

std::int64_t steadyNow();
// (to - from) / 1000, truncated toward zero.
constexpr std::int64_t elapsedMicroseconds(std::int64_t from, std::int64_t to) { return (to - from) / 1000; }

class ElapsedTimer {
public:
    void start() { startTime_ = steadyNow(); }
    std::int64_t elapsedMicroseconds() const { return Opal::elapsedMicroseconds(startTime_, steadyNow()); }

private:
    std::int64_t startTime_ = 0;
};

// A ring of millisecond samples with a running total. The operations taking a time are the
// testable core of the ones that read the clock.
class ProfilingTimer {
public:
    explicit ProfilingTimer(std::uint32_t sampleCount);

    void start() { startAt(steadyNow()); }
    std::int64_t end() { return endAt(steadyNow()); }
    // Records the time since the previous call (the first call records 0).
    void logAndRestart() { logAndRestartAt(steadyNow()); }
    void logTotal();
    void addSample(double milliseconds);
    void clearTotal() { total_ = 0.0; }
    // Sum of every slot over the ring length (slots never written count as 0).
    double average() const;
    std::uint32_t writeIndex() const { return index_; }
    std::uint32_t sampleCount() const { return static_cast<std::uint32_t>(samples_.size()); }
    double sample(std::uint32_t slot) const { return samples_.at(slot); }
    double total() const { return total_; }

    void startAt(std::int64_t now) { startTime_ = now; }
    std::int64_t endAt(std::int64_t now);
    void logAndRestartAt(std::int64_t now);

private:
    void advance();

    std::vector<double> samples_;
    std::uint32_t index_ = 0;
    double total_ = 0.0;
    std::int64_t startTime_ = 0;  // 0: no measure running
};

// The clock and the short sleep the precise sleep uses; tests drive a manual one.
class SleepClock {
public:
    virtual ~SleepClock() = default;
    virtual std::int64_t now() = 0;
    // Sleeps about 100 microseconds (the host may sleep longer).
    virtual void shortSleep() = 0;
};

// The learned overshoot of short sleeps (Welford mean and variance of those under 2 ms).
struct PreciseSleepState {
    double estimate = 0.0001;
    double mean = 0.0001;
    double m2 = 0.0;
    std::uint64_t count = 1;
};

// Returns when the monotonic clock reached deadline: short sleeps while the remaining time
// exceeds the calling thread's estimate, then a spin. A past deadline returns at once.
void preciseSleepUntil(std::int64_t deadline);
void preciseSleepUntil(std::int64_t deadline, SleepClock& clock, PreciseSleepState& state);

// Names the calling thread (the host keeps at most 15 bytes of it).
void setCurrentThreadName(std::string_view name);
// Priority levels: 0 idle, 1 lowest, 2 below normal, 4 above normal, 5 highest, any other normal.
// The host has three steps: levels 0 to 2 run low, 4 and 5 high. Raising may be refused.
void setCurrentThreadPriority(std::uint32_t level);

}  // namespace Opal
