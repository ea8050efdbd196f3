/*
 * Keeps a time that stands still until a test moves it. A sleeping thread files its deadline in a
 * shared multiset, and the stepping side counts the deadlines still ahead to learn when the woken
 * threads are back asleep. One mutex guards the time, the deadlines and the sleep count.
 */
#include "support/manual_clock.hpp"

#include "n64os/timers.hpp"

namespace test {

std::chrono::nanoseconds ManualClock::elapsed() {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::sleep_until(std::chrono::nanoseconds since_base, const std::function<bool()>& stop) {
    std::unique_lock lock(mutex_);
    sleeps_++;
    const auto entry = deadlines_.insert(since_base);
    settled_.notify_all();
    // A sleeper whose stop() turned true leaves before its time, but only once a notification
    // makes it look.
    wake_.wait(lock, [&] { return now_ >= since_base || stop(); });
    deadlines_.erase(entry);
    settled_.notify_all();
}

std::optional<std::chrono::nanoseconds> ManualClock::real_wait_until(std::chrono::nanoseconds since_base) {
    std::lock_guard lock(mutex_);
    if (now_ >= since_base) {
        return std::chrono::nanoseconds::zero();
    }
    return std::nullopt;
}

void ManualClock::interrupt() {
    std::lock_guard lock(mutex_);
    wake_.notify_all();
}

// A deadline equal to now_ counts as reached, which matches the wake condition in sleep_until.
int ManualClock::sleepers_after_now_locked() const {
    return static_cast<int>(std::distance(deadlines_.upper_bound(now_), deadlines_.end()));
}

void ManualClock::advance_to(std::chrono::nanoseconds since_base) {
    {
        std::unique_lock lock(mutex_);
        // Counted before now_ moves, so threads about to wake are included and must file later
        // deadlines before the wait below ends.
        const int sleeping = sleepers_after_now_locked();
        if (since_base > now_) {
            now_ = since_base;
        }
        wake_.notify_all();
        settled_.wait(lock, [&] { return sleepers_after_now_locked() >= sleeping; });
    }
    n64os::settle_timer_thread();
}

void ManualClock::step_vis(int n) {
    for (int i = 0; i < n; i++) {
        // VI k is due once k sixtieths of a second have passed (rounded up to a nanosecond).
        const std::int64_t next_vi = elapsed().count() * 60 / 1'000'000'000 + 1;
        // Rounding up matters: VI 1 falls at 16,666,667 ns, from which the next step finds VI 2;
        // at 16,666,666 ns it would find VI 1 again.
        advance_to(std::chrono::nanoseconds((next_vi * 1'000'000'000 + 59) / 60));
    }
}

void ManualClock::wait_for_sleepers(int n) {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return sleepers_after_now_locked() >= n; });
}

int ManualClock::sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

ManualClockScope::ManualClockScope() : clock_(std::make_shared<ManualClock>()) {
    n64os::install_host_clock(clock_);
    n64os::settle_timer_thread();  // it now waits on this clock
}

ManualClockScope::~ManualClockScope() {
    n64os::install_host_clock(nullptr);
    n64os::settle_timer_thread();
}

}  // namespace test
