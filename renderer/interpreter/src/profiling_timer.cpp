/*
 * Keeps a ring of millisecond samples and averages them; a start time of zero means the timer is
 * not running. Elapsed time gathers in total_ until a log call stores it in the current slot and
 * steps index_ on.
 */
#include "opal/profiling_timer.hpp"

#include <chrono>

namespace Opal {

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A count of zero becomes one, since advance takes the index modulo the size and average divides
// by it.
ProfilingTimer::ProfilingTimer(std::uint32_t sampleCount) : samples_(sampleCount == 0 ? 1 : sampleCount, 0.0) {}

void ProfilingTimer::advance() { index_ = (index_ + 1) % static_cast<std::uint32_t>(samples_.size()); }

std::int64_t ProfilingTimer::endAt(std::int64_t now) {
    const std::int64_t elapsed = elapsedMicroseconds(startTime_, now);
    startTime_ = 0;
    total_ += static_cast<double>(elapsed) / 1000.0;
    return elapsed;
}

void ProfilingTimer::logAndRestartAt(std::int64_t now) {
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

// Slots not yet written hold 0.0 and still count: one 8 ms sample in a ring of four averages 2 ms.
double ProfilingTimer::average() const {
    double sum = 0.0;
    for (double s : samples_) sum += s;
    return sum / static_cast<double>(samples_.size());
}

}  // namespace Opal
