#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "n64os/messages.hpp"
#include "n64os/os_harness.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "n64os/timers.hpp"
#include "recomp/rdram.hpp"
#include "support/manual_clock.hpp"

namespace {
namespace timers_test {

using namespace std::chrono_literals;

constexpr std::uint32_t kQueue = 0x80210000u;
constexpr std::uint32_t kQueueArray = 0x80220000u;
constexpr std::uint32_t kOut = 0x80230000u;
constexpr std::uint32_t kTimerA = 0x80280000u;
constexpr std::uint32_t kTimerB = 0x80280040u;
constexpr std::uint64_t kCountsPerMs = 46875;

// ---- the count clock ------------------------------------------------------------------------------

TEST(CountClock, CountsConvertToNanosecondsThroughWholeMicroseconds) {
    struct Case {
        std::uint64_t counts;
        std::int64_t nanoseconds;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // 2^54 counts: counts * 1000 leaves 64 bits, the result does not. 432345564227567624 counts
    // are in the last whole microsecond that nanoseconds hold; anything farther (a far or a
    // wrapped deadline) is the farthest deadline, never a negative or small one.
    for (Case c : {Case{0, 0}, Case{46, 0}, Case{47, 1000}, Case{46875, 1000000}, Case{46875000, 1000000000},
                   Case{93751, 2000000}, Case{1ull << 54, 384307168202282000},
                   Case{432345564227567624ull, 9223372036854775000}, Case{432345564227567625ull, kMax},
                   Case{std::numeric_limits<std::uint64_t>::max(), kMax}}) {
        EXPECT_EQ(n64os::counts_to_nanoseconds(c.counts).count(), c.nanoseconds) << c.counts;
    }
}

TEST(CountClock, TheCountFollowsTheSteadyClockAt46875PerMillisecond) {
    auto counts_at = [](std::chrono::nanoseconds ns) {
        return static_cast<std::uint64_t>(ns.count()) / 1000 * 46875 / 1000;
    };
    auto before = n64os::elapsed_since_boot();
    std::uint64_t count = n64os::cpu_count_since_boot();
    auto after = n64os::elapsed_since_boot();
    EXPECT_LE(counts_at(before), count);
    EXPECT_GE(counts_at(after), count);
    EXPECT_LE(n64os::time_base(), n64os::Clock::now() - before);
}

TEST(CountClock, SleepingToAPassedDeadlineReturnsAtOnce) {
    auto start = n64os::Clock::now();
    n64os::sleep_to_deadline(start - 1h);
    EXPECT_LT(n64os::Clock::now() - start, 1s);
    auto deadline = n64os::Clock::now() + 2ms;
    n64os::sleep_to_deadline(deadline);
    EXPECT_GE(n64os::Clock::now(), deadline);
}

// ---- the Timer Thread's order ------------------------------------------------------------------------

TEST(ActiveTimerSet, EqualDeadlinesComeOutByAddressAndReArmingReplacesTheEntry) {
    n64os::ActiveTimerSet set;
    set.insert(0x80000300, 500);
    set.insert(0x80000200, 500);
    set.insert(0x80000100, 900);
    set.insert(0x80000400, 100);
    set.insert(0x80000100, 50);  // re-armed while still active: one entry, at its new place
    set.erase(0x80000400);

    std::vector<n64os::ActiveTimer> order;
    while (!set.empty()) {
        order.push_back(set.take_first());
    }
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].timer, 0x80000100u);
    EXPECT_EQ(order[0].deadline, 50u);
    EXPECT_EQ(order[1].timer, 0x80000200u);
    EXPECT_EQ(order[2].timer, 0x80000300u);
}

// ---- the Timer Thread ---------------------------------------------------------------------------------

// Timers on the process-wide Timer Thread, on a clock that moves only when the test steps it;
// every timer is cleared after each test. Expiry messages are received on a host thread of the
// test that counts as no game thread, so nothing hands over.
class TimerThreadTest : public ::testing::Test {
protected:
    std::uint8_t* rdram = ostest::shared_rdram();
    std::optional<test::ManualClockScope> time;

    void SetUp() override {
        n64os::start_timer_thread(rdram);
        n64os::clear_all_timers();
        time.emplace();
        n64os::store_requeue_mask({true, true, true, false, false, false, true});
        n64os::clear_runnable_list();
        n64os::discard_host_messages();
        recomp::fill_rdram(rdram, kTimerA, 0, 0x100);
        ostest::make_queue(rdram, kQueue, kQueueArray, 8);
    }
    void TearDown() override {
        n64os::clear_all_timers();
        time.reset();
        n64os::discard_host_messages();
    }

    // Steps the clock to the time and takes every expiry message sent by then, in order.
    std::vector<std::uint32_t> expiries_at(std::chrono::nanoseconds since_base) {
        time->clock().advance_to(since_base);
        n64os::flush_host_messages(rdram);
        std::vector<std::uint32_t> got;
        while (n64os::recv_message(rdram, kQueue, kOut, 0) == 0) {
            got.push_back(recomp::load_u32(rdram, kOut));
        }
        return got;
    }
    using Messages = std::vector<std::uint32_t>;
};

TEST_F(TimerThreadTest, TheCountFollowsTheInstalledClock) {
    time->clock().advance_to(2ms);
    EXPECT_EQ(n64os::cpu_count_since_boot(), 2 * kCountsPerMs);
    EXPECT_EQ(n64os::os_time_now(), 2 * kCountsPerMs);
}

TEST_F(TimerThreadTest, APeriodicTimerFirstFiresOneIntervalAfterArmingThenEveryInterval) {
    constexpr std::uint64_t kInterval = 2 * kCountsPerMs;
    time->clock().advance_to(1ms);  // armed at 1 ms: due at 3, 5 and 7 ms
    EXPECT_EQ(n64os::arm_timer(rdram, kTimerA, 0, kInterval, kQueue, 0x5151), 0);
    for (int k = 1; k <= 3; k++) {
        const auto due = 1ms + k * 2ms;
        EXPECT_EQ(expiries_at(due - 1us), Messages{}) << k;
        EXPECT_EQ(expiries_at(due), Messages{0x5151}) << k;
    }
}

TEST_F(TimerThreadTest, AOneShotTimerFiresOnceAfterItsCountdown) {
    n64os::arm_timer(rdram, kTimerA, kCountsPerMs, 0, kQueue, 0x77);
    EXPECT_EQ(expiries_at(999us), Messages{});
    EXPECT_EQ(expiries_at(1ms), Messages{0x77});
    EXPECT_EQ(expiries_at(1h), Messages{});
}

TEST_F(TimerThreadTest, EarlierDeadlinesFireFirstAndEqualOnesByTimerAddress) {
    n64os::arm_timer(rdram, kTimerB, 3 * kCountsPerMs, 0, kQueue, 0xB);
    n64os::arm_timer(rdram, kTimerA, 3 * kCountsPerMs, 0, kQueue, 0xA);
    n64os::arm_timer(rdram, kTimerA + 0x80, 2 * kCountsPerMs, 0, kQueue, 0xC);
    EXPECT_EQ(expiries_at(5ms), (Messages{0xC, 0xA, 0xB}));
}

TEST_F(TimerThreadTest, APassedDeadlineFiresWithoutWaitingForAnEarlierArmedOne) {
    time->clock().advance_to(1ms);
    n64os::arm_timer(rdram, kTimerA, 3600 * 1000 * kCountsPerMs, 0, kQueue, 0xAA);  // an hour away
    // The countdown wraps the deadline to just before now.
    n64os::arm_timer(rdram, kTimerB, std::numeric_limits<std::uint64_t>::max(), 0, kQueue, 0xBB);
    EXPECT_EQ(expiries_at(1ms), Messages{0xBB});
}

TEST_F(TimerThreadTest, NoTimerFiresAfterTheyAreCleared) {
    n64os::arm_timer(rdram, kTimerA, 0, kCountsPerMs, kQueue, 0x11);
    n64os::arm_timer(rdram, kTimerB, 0, kCountsPerMs, kQueue, 0x22);
    EXPECT_EQ(expiries_at(1ms), (Messages{0x11, 0x22}));
    n64os::clear_all_timers();
    EXPECT_EQ(expiries_at(1h), Messages{});
}

TEST_F(TimerThreadTest, AnExpiryMeetingAFullQueueIsDeliveredOnceThereIsRoom) {
    ostest::run_with_timeout([&] {
        ostest::make_queue(rdram, kQueue, kQueueArray, 1);
        n64os::deliver_message(rdram, kQueue, 1, false, false);
        n64os::arm_timer(rdram, kTimerA, kCountsPerMs, 0, kQueue, 0x33);
        time->clock().advance_to(1ms);
        n64os::flush_host_messages(rdram);  // the queue is full: the expiry is kept
        EXPECT_EQ(n64os::recv_message(rdram, kQueue, kOut, 0), 0);
        EXPECT_EQ(recomp::load_u32(rdram, kOut), 1u);
        n64os::flush_host_messages(rdram);
        EXPECT_EQ(n64os::recv_message(rdram, kQueue, kOut, 0), 0);
        EXPECT_EQ(recomp::load_u32(rdram, kOut), 0x33u);
    });
}

}  // namespace timers_test
}  // namespace
