#pragma once

#include <cstdint>
#include <vector>

// The renderer's timers. Times are signed 64-bit nanoseconds of the monotonic clock. No operation
// takes a lock: each timer is written by one thread (the inspector reads averages from the
// graphics thread).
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
    // Adds the time since start to the running total; returns it in microseconds.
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
    const std::vector<double>& samples() const { return samples_; }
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

}  // namespace Opal
