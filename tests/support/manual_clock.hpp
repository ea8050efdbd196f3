#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "n64os/host_clock.hpp"

namespace test {

// A host clock that moves only when the test steps it. The VI Thread sleeps in it; the Timer
// Thread blocks on its queue and is settled after each step. Steps come from one test thread.
class ManualClock final : public n64os::HostClock {
public:
    std::chrono::nanoseconds elapsed() override;
    void sleep_until(std::chrono::nanoseconds since_base, const std::function<bool()>& stop) override;
    std::optional<std::chrono::nanoseconds> real_wait_until(std::chrono::nanoseconds since_base) override;
    void interrupt() override;

    // Moves time forward to `since_base`, wakes the threads whose deadline it reaches, and returns
    // once every thread that slept before sleeps again at a later deadline and the Timer Thread
    // has sent what is due.
    void advance_to(std::chrono::nanoseconds since_base);
    void advance_by(std::chrono::nanoseconds step) { advance_to(elapsed() + step); }
    // Advances to the moment each of the next n VIs is due, one VI at a time.
    void step_vis(int n);
    // Waits until n threads sleep at deadlines after the present time (a thread's first wait).
    void wait_for_sleepers(int n);
    // How many times a thread has slept on this clock.
    int sleeps();

private:
    int sleepers_after_now_locked() const;

    std::mutex mutex_;
    std::condition_variable wake_;     // sleepers wait here for time or a stop
    std::condition_variable settled_;  // the stepper waits here for the sleepers to return
    std::chrono::nanoseconds now_{0};
    std::multiset<std::chrono::nanoseconds> deadlines_;  // of the threads in sleep_until
    int sleeps_ = 0;
};

// Installs a fresh manual clock at time zero for the life of the object, and the steady clock
// again afterwards. The event threads must not run when it is made or destroyed.
class ManualClockScope {
public:
    ManualClockScope();
    ~ManualClockScope();
    ManualClock& clock() { return *clock_; }

private:
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace test
