// The stopped-game report reads only the runtime's own records: which game thread waits on which
// queue since when, what that queue last received, and the last host message of each source.
#include <chrono>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "n64os/host_clock.hpp"
#include "n64os/messages.hpp"
#include "n64os/os_harness.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/stopped_game_report.hpp"
#include "n64os/threads.hpp"
#include "recomp/rdram.hpp"
#include "support/manual_clock.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ostest::Scenario;

constexpr std::uint32_t kQueue = 0x80290000u, kQueueArray = 0x802A0000u;
constexpr std::uint32_t kOther = 0x80290100u, kOtherArray = 0x802A0100u;
constexpr std::uint32_t kOut = 0x80230000u;

TEST(StoppedGameReport, NamesEachWaitingThreadItsQueueAndWhatTheQueueLastReceived) {
    auto clock = std::make_shared<test::ManualClock>();
    n64os::install_host_clock(clock);
    Scenario s;
    std::uint8_t* rdram = s.rdram();
    std::string report;
    s.run(0, [&] {
        ostest::make_queue(rdram, kQueue, kQueueArray, 2);
        ostest::make_queue(rdram, kOther, kOtherArray, 1);
        s.create(0, 20, [&] {
            // The first message arrives and is taken at 1 s; then the thread waits for another.
            clock->advance_to(1s);
            n64os::deliver_message(rdram, kQueue, 0x1234, false, false);
            n64os::recv_message(rdram, kQueue, kOut, n64os::kMessageBlock);
            s.create(1, 10, [&] {
                n64os::post_host_message(kOther, 7, false, n64os::ExternalEventSource::vi);
                clock->advance_to(4s);
                report = n64os::describe_stopped_game(clock->elapsed());
                n64os::send_message(rdram, kQueue, 0x5678, n64os::kMessageBlock);
                s.finish();
            });
            n64os::start_game_thread(rdram, Scenario::thread(1));
            n64os::recv_message(rdram, kQueue, kOut, n64os::kMessageBlock);
            s.finish();
        });
    });
    n64os::install_host_clock(nullptr);
    EXPECT_THAT(report, HasSubstr("Game Thread 100 (priority 20) has waited 3.0 s for a message on queue 0x80290000, which "
                                  "last received 0x00001234 3.0 s ago (1 in all)"));
    EXPECT_THAT(report, HasSubstr("Game Thread 101 (priority 10) is running or ready to run"));
    EXPECT_THAT(report, HasSubstr("Host messages waiting for delivery: 1."));
    EXPECT_THAT(report, HasSubstr("The last VI message went to queue 0x80290100 3.0 s ago."));
}

}  // namespace
