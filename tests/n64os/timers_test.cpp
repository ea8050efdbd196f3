#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "n64os/messages.hpp"
#include "n64os/os_harness.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "n64os/timers.hpp"
#include "recomp/rdram.hpp"

namespace {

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
    for (Case c : {Case{0, 0}, Case{46, 0}, Case{47, 1000}, Case{46875, 1000000}, Case{46875000, 1000000000},
                   Case{93751, 2000000}}) {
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

// Timers on the process-wide Timer Thread; every timer is cleared after each test. Expiry messages
// are received on a host thread of the test that counts as no game thread, so nothing hands over.
class TimerThreadTest : public ::testing::Test {
protected:
    std::uint8_t* rdram = ostest::shared_rdram();

    void SetUp() override {
        n64os::start_timer_thread(rdram);
        n64os::clear_all_timers();
        n64os::store_requeue_mask({true, true, true, false, false, false, true});
        n64os::clear_runnable_list();
        n64os::discard_host_messages();
        recomp::fill_rdram(rdram, kTimerA, 0, 0x100);
        ostest::make_queue(rdram, kQueue, kQueueArray, 8);
    }
    void TearDown() override {
        n64os::clear_all_timers();
        n64os::discard_host_messages();
    }

    // Waits for the next expiry message and receives it.
    std::uint32_t next_expiry() {
        while (n64os::recv_message(rdram, kQueue, kOut, 0) != 0) {
            n64os::block_for_host_message(rdram);
        }
        return recomp::load_u32(rdram, kOut);
    }
};

TEST_F(TimerThreadTest, APeriodicTimerFirstFiresOneIntervalAfterArmingThenEveryInterval) {
    ostest::run_with_timeout([&] {
        constexpr std::uint64_t kInterval = 2 * kCountsPerMs;
        std::uint64_t armed = n64os::cpu_count_since_boot();
        EXPECT_EQ(n64os::arm_timer(rdram, kTimerA, 0, kInterval, kQueue, 0x5151), 0);
        for (std::uint64_t k = 1; k <= 3; k++) {
            EXPECT_EQ(next_expiry(), 0x5151u);
            EXPECT_GE(n64os::cpu_count_since_boot(), armed + k * kInterval) << k;
        }
    });
}

TEST_F(TimerThreadTest, AOneShotTimerFiresOnceAfterItsCountdown) {
    ostest::run_with_timeout([&] {
        std::uint64_t armed = n64os::cpu_count_since_boot();
        n64os::arm_timer(rdram, kTimerA, kCountsPerMs, 0, kQueue, 0x77);
        EXPECT_EQ(next_expiry(), 0x77u);
        EXPECT_GE(n64os::cpu_count_since_boot(), armed + kCountsPerMs);
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(n64os::recv_message(rdram, kQueue, kOut, 0), -1);
    });
}

TEST_F(TimerThreadTest, APassedDeadlineFiresWithoutWaitingForAnEarlierArmedOne) {
    ostest::run_with_timeout([&] {
        n64os::arm_timer(rdram, kTimerA, 3600 * 1000 * kCountsPerMs, 0, kQueue, 0xAA);  // an hour away
        // The countdown wraps the deadline to just before now.
        n64os::arm_timer(rdram, kTimerB, std::numeric_limits<std::uint64_t>::max(), 0, kQueue, 0xBB);
        EXPECT_EQ(next_expiry(), 0xBBu);
    });
}

TEST_F(TimerThreadTest, NoTimerFiresAfterTheyAreCleared) {
    ostest::run_with_timeout([&] {
        n64os::arm_timer(rdram, kTimerA, 0, kCountsPerMs, kQueue, 0x11);
        n64os::arm_timer(rdram, kTimerB, 0, kCountsPerMs, kQueue, 0x22);
        next_expiry();
        n64os::clear_all_timers();
        n64os::discard_host_messages();  // what fired before the clear
        while (n64os::recv_message(rdram, kQueue, kOut, 0) == 0) {
        }
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(n64os::recv_message(rdram, kQueue, kOut, 0), -1);
    });
}

TEST_F(TimerThreadTest, AnExpiryMeetingAFullQueueIsDeliveredOnceThereIsRoom) {
    ostest::run_with_timeout([&] {
        ostest::make_queue(rdram, kQueue, kQueueArray, 1);
        n64os::deliver_message(rdram, kQueue, 1, false, false);
        n64os::arm_timer(rdram, kTimerA, std::numeric_limits<std::uint64_t>::max(), 0, kQueue, 0x33);
        n64os::block_for_host_message(rdram);  // the queue is full: the expiry is kept
        EXPECT_EQ(next_expiry(), 1u);
        EXPECT_EQ(next_expiry(), 0x33u);
    });
}

}  // namespace
