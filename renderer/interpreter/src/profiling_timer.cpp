#include "opal/profiling_timer.hpp"

#include <chrono>

namespace Opal {

std::uint64_t steadyNow() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

ProfilingTimer::ProfilingTimer(std::size_t sampleCount) : samplesMs(sampleCount == 0 ? 1 : sampleCount, 0.0) {}

void ProfilingTimer::start() { startNs = steadyNow(); }

double ProfilingTimer::end() {
    const double elapsed = static_cast<double>(steadyNow() - startNs) / 1000.0;
    totalMicroseconds += elapsed;
    return elapsed;
}

void ProfilingTimer::write(double milliseconds) {
    samplesMs[index] = milliseconds;
    index = (index + 1) % samplesMs.size();
}

void ProfilingTimer::logTotal() { write(totalMicroseconds / 1000.0); }

void ProfilingTimer::logAndRestart() {
    const std::uint64_t now = steadyNow();
    write(static_cast<double>(now - startNs) / 1e6);
    startNs = now;
}

}  // namespace Opal
