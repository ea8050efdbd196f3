#pragma once

#include <cstdint>
#include <vector>

namespace Opal {

// The steady clock in nanoseconds.
std::uint64_t steadyNow();

// A ring of the last measured times in milliseconds. Used by one thread at a time (its owner).
class ProfilingTimer {
public:
    explicit ProfilingTimer(std::size_t sampleCount);

    void start();
    // Adds the time since start to the running total; returns that time in microseconds.
    double end();
    // Writes the running total into the ring and advances the write index.
    void logTotal();
    // Ends the current measure, writes it into the ring and starts again.
    void logAndRestart();
    void clearTotal() { totalMicroseconds = 0.0; }

    const std::vector<double>& samples() const { return samplesMs; }
    std::size_t writeIndex() const { return index; }
    double total() const { return totalMicroseconds; }

private:
    void write(double milliseconds);

    std::vector<double> samplesMs;
    std::size_t index = 0;
    double totalMicroseconds = 0.0;
    std::uint64_t startNs = 0;
};

}  // namespace Opal
