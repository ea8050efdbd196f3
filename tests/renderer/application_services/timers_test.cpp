#include "opal/application_services/timers.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>
#include <vector>

namespace {

using Opal::PreciseSleepState;
using Opal::ProfilingTimer;

TEST(ProfilingTimer, RingWrapsAndRecordsIntervalsBetweenEvents) {
    ProfilingTimer timer(120);
    std::int64_t now = 1'000'000;
    timer.logAndRestartAt(now);  // the first event records 0
    EXPECT_EQ(timer.sample(0), 0.0);
    for (int i = 1; i < 121; ++i) {
        now += 2'000'000 + i * 1000;  // 2 ms plus i microseconds
        timer.logAndRestartAt(now);
    }
    EXPECT_EQ(timer.writeIndex(), 1u);
    EXPECT_DOUBLE_EQ(timer.sample(0), 2.120);  // the 121st interval overwrote the first slot
    EXPECT_DOUBLE_EQ(timer.sample(119), 2.119);

    ProfilingTimer measured(4);
    measured.startAt(10'000);
    EXPECT_EQ(measured.endAt(10'000 + 3'999'999), 3999);  // truncated to microseconds
    measured.startAt(1);
    measured.endAt(1'000'001);
    EXPECT_DOUBLE_EQ(measured.total(), 4.999);
    measured.logTotal();  // the total stays
    measured.addSample(3.001);
    EXPECT_DOUBLE_EQ(measured.total(), 4.999);
    EXPECT_DOUBLE_EQ(measured.average(), (4.999 + 3.001) / 4);
    measured.clearTotal();
    EXPECT_EQ(measured.total(), 0.0);
    EXPECT_EQ(measured.writeIndex(), 2u);
    EXPECT_EQ(measured.sampleCount(), 4u);
}

// A clock that advances only by the sleeps it is asked for, each taking the next planned length,
// and by a fixed step per reading.
class ScriptedClock final : public Opal::SleepClock {
public:
    explicit ScriptedClock(std::vector<std::int64_t> sleeps) : sleeps_(std::move(sleeps)) {}
    std::int64_t now() override {
        ++reads;
        return time += 1000;  // each reading costs 1 microsecond
    }
    void shortSleep() override {
        time += sleeps_.at(sleepsTaken < sleeps_.size() ? sleepsTaken : sleeps_.size() - 1);
        ++sleepsTaken;
    }
    std::int64_t time = 0;
    std::size_t sleepsTaken = 0;
    int reads = 0;

private:
    std::vector<std::int64_t> sleeps_;
};

TEST(PreciseSleep, SleepsWhileAboveTheEstimateThenSpinsToTheDeadline) {
    {  // A deadline in the past: one reading, no sleep, no spin.
        ScriptedClock clock({100'000});
        PreciseSleepState state;
        clock.time = 5'000'000;
        Opal::preciseSleepUntil(1'000'000, clock, state);
        EXPECT_EQ(clock.sleepsTaken, 0u);
        EXPECT_EQ(clock.reads, 1);
    }
    {  // 0.05 ms ahead, below the initial estimate of 0.1 ms: a pure spin.
        ScriptedClock clock({100'000});
        PreciseSleepState state;
        Opal::preciseSleepUntil(50'000, clock, state);
        EXPECT_EQ(clock.sleepsTaken, 0u);
        EXPECT_GE(clock.time, 50'000);
        EXPECT_EQ(state.count, 1u);
    }
    {  // 15 ms sleep steps (a coarse timer) shorten the wait but do not enter the statistics.
        ScriptedClock clock({15'000'000});
        PreciseSleepState state;
        Opal::preciseSleepUntil(40'000'000, clock, state);
        EXPECT_EQ(clock.sleepsTaken, 3u);
        EXPECT_EQ(state.count, 1u);
        EXPECT_EQ(state.estimate, 0.0001);
    }
    {  // 110 us steps are learned: the estimate moves to mean + 2 deviations.
        ScriptedClock clock({110'000, 130'000});
        PreciseSleepState state;
        Opal::preciseSleepUntil(2'000'000, clock, state);
        EXPECT_GE(clock.time, 2'000'000);
        EXPECT_GT(state.count, 3u);
        EXPECT_GT(state.estimate, state.mean);
        EXPECT_GT(state.mean, 0.0001);
    }
}

TEST(PreciseSleep, RealClockReturnsAtOrAfterTheDeadline) {
    const std::int64_t deadline = Opal::steadyNow() + 300'000;
    Opal::preciseSleepUntil(deadline);
    EXPECT_GE(Opal::steadyNow(), deadline);
}

TEST(RendererThreads, NamesTheCallingThreadOnly) {
    char name[32] = {};
    std::thread worker([&name] {
        Opal::setCurrentThreadName("Opal Workload");
        Opal::setCurrentThreadPriority(2);
        pthread_getname_np(pthread_self(), name, sizeof(name));
    });
    worker.join();
    EXPECT_STREQ(name, "Opal Workload");
    char own[32] = {};
    pthread_getname_np(pthread_self(), own, sizeof(own));
    EXPECT_STRNE(own, "Opal Workload");
}

}  // namespace
