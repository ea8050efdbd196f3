#include "n64os/host_clock.hpp"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "n64os/timers.hpp"

namespace n64os {
namespace {

// The steady clock, as the program runs on it.
class SteadyHostClock final : public HostClock {
public:
    std::chrono::nanoseconds elapsed() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - time_base());
    }
    void sleep_until(std::chrono::nanoseconds since_base, const std::function<bool()>&) override {
        // A VI is never more than two seconds ahead: the stop flag is seen at the next VI.
        sleep_to_deadline(time_base() + std::chrono::duration_cast<Clock::duration>(since_base));
    }
    std::optional<std::chrono::nanoseconds> real_wait_until(std::chrono::nanoseconds since_base) override {
        const auto left = since_base - elapsed();
        return left > std::chrono::nanoseconds::zero() ? left : std::chrono::nanoseconds::zero();
    }
};

struct InstalledClocks {
    SteadyHostClock steady;
    std::atomic<HostClock*> current{&steady};
    std::mutex mutex;                              // guards keep_alive
    std::vector<std::shared_ptr<HostClock>> keep_alive;
};

InstalledClocks& clocks() {
    static auto* c = new InstalledClocks;  // never destroyed: detached threads read it to the end
    return *c;
}

}  // namespace

HostClock& host_clock() { return *clocks().current.load(std::memory_order_acquire); }

void install_host_clock(std::shared_ptr<HostClock> clock) {
    InstalledClocks& c = clocks();
    std::lock_guard lock(c.mutex);
    if (clock == nullptr) {
        c.current.store(&c.steady, std::memory_order_release);
        return;
    }
    c.keep_alive.push_back(clock);
    c.current.store(clock.get(), std::memory_order_release);
}

}  // namespace n64os
