// A thread's scratch objects: one per thread, made on first use and destroyed intact when the
// thread ends (built natively and, in the Windows build, run under wine against the Win32 half).
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread_scratch.hpp"

namespace {

std::mutex g_mutex;
std::vector<std::string> g_events;

void record(std::string event) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.push_back(std::move(event));
}

std::vector<std::string> take_events() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_events, {});
}

constexpr std::uint64_t kIntact = 0x5EED5EED5EED5EEDull;

// Records its destruction, and whether its memory still held what it was made with then (with
// mingw-w64's own thread_local it would not: the block is freed, and reused, before the destructor).
struct Probe {
    explicit Probe(std::string name) : name(std::move(name)), items(64, 7) {}
    ~Probe() {
        const bool intact = magic == kIntact && items.size() >= 64 && items.front() == 7 && items.back() == 7;
        record(name + (intact ? " destroyed intact" : " destroyed in freed memory"));
    }
    std::uint64_t magic = kIntact;
    std::string name;
    std::vector<int> items;
};

thread_local platform::ThreadScratch<Probe> t_first;
thread_local platform::ThreadScratch<Probe> t_second;

TEST(ThreadScratch, EachThreadHasItsOwnObjectDestroyedIntactWhenItEnds) {
    take_events();
    Probe* seen[2] = {};
    for (int n = 0; n < 2; n++) {
        std::thread thread([&, n] {
            Probe& first = t_first.get("first " + std::to_string(n));
            EXPECT_EQ(&t_first.get("ignored"), &first);  // made once; later arguments are not used
            EXPECT_EQ(first.name, "first " + std::to_string(n));
            t_second.get("second " + std::to_string(n)).items.push_back(7);
            seen[n] = &first;
            record("thread " + std::to_string(n) + " returns");
        });
        thread.join();
    }
    EXPECT_NE(seen[0], nullptr);
    // Destroyed on their thread after its code, the last made first.
    EXPECT_EQ(take_events(), (std::vector<std::string>{"thread 0 returns", "second 0 destroyed intact",
                                                       "first 0 destroyed intact", "thread 1 returns",
                                                       "second 1 destroyed intact", "first 1 destroyed intact"}));
}

TEST(ThreadScratch, ExitHandlersRunOnTheirThreadInReverseOrder) {
    take_events();
    std::thread::id handler_thread;
    std::thread thread([&] {
        platform::at_thread_exit([](void* data) { record(static_cast<const char*>(data)); }, const_cast<char*>("a"));
        platform::at_thread_exit(
            [](void* data) {
                *static_cast<std::thread::id*>(data) = std::this_thread::get_id();
                record("b");
            },
            &handler_thread);
    });
    const std::thread::id id = thread.get_id();
    thread.join();
    EXPECT_EQ(take_events(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(handler_thread, id);
}

}  // namespace
