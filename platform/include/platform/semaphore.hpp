#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

// A counting semaphore over a mutex and a condition variable, in place of std::counting_semaphore
// and std::binary_semaphore (and of std::atomic's wait and notify). mingw-w64's libstdc++ has no
// futex, and its fallback for those waits checks the value and then sleeps on a condition variable
// whose notifier never takes the mutex: a release between the check and the sleep is lost, and a
// wait without a limit never ends (two threads handing a pair of std::binary_semaphore back and
// forth under wine stopped after 1 to 17,000 hand-overs in five runs). Here the count is read and
// changed under the mutex the waiter sleeps with, so no release is missed.
//
// Threads: release and acquire from any thread; the owner destroys it once every waiter has
// returned (a releaser may still be inside release then: it holds the mutex until it is done).
namespace platform {

class Semaphore {
public:
    explicit Semaphore(std::ptrdiff_t count = 0) : count_(count) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds `count` and wakes as many waiters. The wake is made under the mutex: a waiter that
    // returns may destroy the semaphore (one on its stack) before a notify made after the unlock.
    void release(std::ptrdiff_t count = 1) {
        std::lock_guard lock(mutex_);
        count_ += count;
        if (count == 1) {
            changed_.notify_one();
        } else {
            changed_.notify_all();
        }
    }

    // Waits until the count is above zero and takes one.
    void acquire() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return count_ > 0; });
        --count_;
    }

    // Takes one if the count is above zero, without waiting.
    bool try_acquire() {
        std::lock_guard lock(mutex_);
        if (count_ <= 0) {
            return false;
        }
        --count_;
        return true;
    }

    // Waits at most `limit` for the count to be above zero; true when one was taken.
    bool try_acquire_for(std::chrono::nanoseconds limit) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, limit, [this] { return count_ > 0; })) {
            return false;
        }
        --count_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::ptrdiff_t count_;  // under mutex_
};

}  // namespace platform
