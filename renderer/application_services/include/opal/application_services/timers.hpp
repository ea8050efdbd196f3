#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "opal/profiling_timer.hpp"

// Thread naming and the precise sleep of the renderer (the timers are the interpreter's
// opal/profiling_timer.hpp, which the graphics state uses too). Times are signed 64-bit
// nanoseconds of the monotonic clock. No operation takes a lock: each timer is written by one
// thread, and the precise-sleep statistics are kept per thread.
namespace Opal {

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
