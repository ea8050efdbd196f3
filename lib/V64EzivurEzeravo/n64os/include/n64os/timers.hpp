#pragma once

#include <chrono>
#include <cstdint>

// The console's 46.875 MHz count clock, derived from the host's steady clock, and the SDK timers,
// all served by the one "Timer Thread".
namespace n64os {

using Clock = std::chrono::steady_clock;

// Taken once during static initialisation; never reset, not even by a soft reset.
Clock::time_point time_base();

std::uint64_t cpu_count_since_boot();
std::chrono::nanoseconds elapsed_since_boot();
std::uint64_t os_time_now();
// The inverse conversion used for deadlines: nanoseconds since time_base of a count.
std::chrono::nanoseconds counts_to_nanoseconds(std::uint64_t counts);

// Sleeps until the time point in whole milliseconds, rounded up; returns at once when it passed.
void sleep_to_deadline(Clock::time_point deadline);

// Game thread: osSetTimer semantics; 0.
std::int32_t arm_timer(std::uint8_t* rdram, std::uint32_t timer, std::uint64_t countdown, std::uint64_t interval,
                       std::uint32_t mq, std::uint32_t msg);
// Soft reset: empties the Timer Thread's set and waits until it has done so.
void clear_all_timers();
// Game Start Thread: starts the Timer Thread (detached).
void start_timer_thread(std::uint8_t* rdram);

}  // namespace n64os
