/*
 * Exercises the message queues that game threads and host threads share. The fixture tests call
 * the queue functions directly and look at the ring's indices and slots. Host messages take a
 * detour: post_host_message parks them, and a later receive or the idle loop moves them into the
 * target queue, where a full ring drops or keeps them by source. The blocking tests run real game
 * threads and read the order of hand-overs from the scenario's log.
 */
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "n64os/messages.hpp"
#include "n64os/os_harness.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "recomp/rdram.hpp"

namespace {
namespace messages_test {

using ::testing::ElementsAre;
using n64os::ExternalEventSource;
using ostest::Scenario;

// These addresses lie inside the range from 0x80200000 to 0x80280000 that a new Scenario zeroes,
// and above the thread records, which end at 0x80201000 for eight slots.
constexpr std::uint32_t kQueue = 0x80210000u;
constexpr std::uint32_t kQueueArray = 0x80220000u;
constexpr std::uint32_t kOut = 0x80230000u;

// What the start routine stores: timer, SP, SI and DP keep messages that meet a full queue.
constexpr n64os::MessageRequeueFlags kSystemFlags{true, true, true, false, false, false, true};

// Queue operations run on a host thread of their own that counts as a runtime thread, with no game
// thread runnable: nothing blocks and nothing hands over.
class MessageQueueTest : public ::testing::Test {
protected:
    Scenario scenario;  // clean records, empty runnable and host-message queues
    // Members are initialised in order of declaration, so scenario has to come before rdram and
    // rdram before q. q is a view of the record in RDRAM and shows what the message calls change
    // there.
    std::uint8_t* rdram = scenario.rdram();
    n64os::OSMesgQueue q{rdram, kQueue};

    void SetUp() override { n64os::store_requeue_mask(kSystemFlags); }

    // Reads the array by raw index, not in queue order, and includes slots that hold no pending
    // message.
    std::vector<std::uint32_t> slots() {
        std::vector<std::uint32_t> out;
        for (std::int32_t i = 0; i < q.msg_count(); i++) {
            out.push_back(q.message_at(i));
        }
        return out;
    }
    // Receives without blocking; the message, or -1 when the queue was empty.
    std::int64_t take() {
        // The 64-bit result keeps -1 apart from the message 0xFFFFFFFF.
        if (n64os::recv_message(rdram, kQueue, kOut, 0) != 0) {
            return -1;
        }
        return recomp::load_u32(rdram, kOut);
    }
};

TEST_F(MessageQueueTest, TheRingAppendsAfterTheNewestAndJamsBeforeTheOldest) {
    ostest::make_queue(rdram, kQueue, kQueueArray, 4);
    // A true fourth argument jams: first steps back with wrap-around, (0 + 4 - 1) % 4 = 3. An
    // append goes to (first + valid count) % 4, so 0xB lands at (3 + 1) % 4 = 0.
    EXPECT_TRUE(n64os::deliver_message(rdram, kQueue, 0xA, true, false));
    EXPECT_EQ(q.first(), 3);
    EXPECT_THAT(slots(), ElementsAre(0, 0, 0, 0xA));

    EXPECT_TRUE(n64os::deliver_message(rdram, kQueue, 0xB, false, false));  // wraps to index 0
    EXPECT_TRUE(n64os::deliver_message(rdram, kQueue, 0xC, true, false));
    EXPECT_EQ(q.first(), 2);
    EXPECT_EQ(q.valid_count(), 3);
    EXPECT_THAT(slots(), ElementsAre(0xB, 0, 0xC, 0xA));

    // Receives follow first from 2 through 3 and 0, ending at 1. The failed receive on the empty
    // queue must leave it there.
    EXPECT_EQ(take(), 0xC);
    EXPECT_EQ(take(), 0xA);
    EXPECT_EQ(take(), 0xB);
    EXPECT_EQ(q.first(), 1);
    EXPECT_EQ(take(), -1);
    EXPECT_EQ(q.first(), 1);
    EXPECT_EQ(q.valid_count(), 0);
}

TEST_F(MessageQueueTest, AReceiveWithoutATargetDropsTheOldestMessage) {
    ostest::make_queue(rdram, kQueue, kQueueArray, 2);
    // The marker value shows that a receive with target 0 writes nothing to kOut, although it
    // still consumes message 1.
    recomp::store_u32(rdram, kOut, 0x5555);
    n64os::deliver_message(rdram, kQueue, 1, false, false);
    n64os::deliver_message(rdram, kQueue, 2, false, false);
    EXPECT_EQ(n64os::recv_message(rdram, kQueue, 0, 0), 0);
    EXPECT_EQ(recomp::load_u32(rdram, kOut), 0x5555u);
    EXPECT_EQ(take(), 2);
}

TEST_F(MessageQueueTest, AFullQueueRefusesANonBlockingSendFromARuntimeThread) {
    ostest::make_queue(rdram, kQueue, kQueueArray, 1);
    n64os::deliver_message(rdram, kQueue, 1, false, false);
    EXPECT_FALSE(n64os::deliver_message(rdram, kQueue, 2, true, false));
    ostest::run_with_timeout([&] {
        // The mark makes this host thread count as a runtime thread. Without it the send would
        // take the host route of the next test and return 0 instead of -1.
        n64os::mark_runtime_thread();
        EXPECT_EQ(n64os::send_message(rdram, kQueue, 3, 0), -1);
    });
    EXPECT_EQ(q.valid_count(), 1);
    EXPECT_EQ(q.first(), 0);
    EXPECT_EQ(take(), 1);
}

TEST_F(MessageQueueTest, AHostThreadSendsWithoutWaitingAndItsMessageIsLostOnAFullQueue) {
    ostest::make_queue(rdram, kQueue, kQueueArray, 1);
    n64os::deliver_message(rdram, kQueue, 1, false, false);
    // Starts at a value that is neither success (0) nor refusal (-1), so the check below proves
    // that the send ran. The join makes the read of result safe from a race.
    std::int32_t result = -2;
    std::thread host([&] { result = n64os::send_message(rdram, kQueue, 2, n64os::kMessageBlock); });
    host.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(q.valid_count(), 1);
    EXPECT_EQ(take(), 1);  // the flush found the queue full and dropped the host's message
    EXPECT_EQ(take(), -1);
}

TEST_F(MessageQueueTest, ATimerMessageWaitsForRoomButAViMessageIsDropped) {
    ostest::make_queue(rdram, kQueue, kQueueArray, 1);
    n64os::deliver_message(rdram, kQueue, 1, false, false);
    n64os::post_host_message(kQueue, 0x71, false, ExternalEventSource::timer);
    n64os::post_host_message(kQueue, 0x74, false, ExternalEventSource::vi);
    // The first receive flushes before it takes: both posted messages meet the full ring, the
    // timer one is kept for later and the VI one is lost. The second receive finds room for 0x71.
    EXPECT_EQ(take(), 1);
    EXPECT_EQ(take(), 0x71);
    EXPECT_EQ(take(), -1);
}

TEST_F(MessageQueueTest, AJammedHostMessageGoesAheadOfTheQueuedOnes) {
    ostest::make_queue(rdram, kQueue, kQueueArray, 3);
    n64os::deliver_message(rdram, kQueue, 1, false, false);
    // The jam request is stored with the message and applied at the flush, which puts 0x9 in front
    // of 1.
    n64os::post_host_message(kQueue, 0x9, true, ExternalEventSource::sp);
    EXPECT_EQ(take(), 0x9);
    EXPECT_EQ(take(), 1);
}

TEST_F(MessageQueueTest, DiscardedHostMessagesNeverArrive) {
    ostest::make_queue(rdram, kQueue, kQueueArray, 2);
    // The queue has room and timer messages survive a full ring, so only the discard can explain
    // the empty receive.
    n64os::post_host_message(kQueue, 0x71, false, ExternalEventSource::timer);
    n64os::discard_host_messages();
    EXPECT_EQ(take(), -1);
}

// ---- blocking through the hand-over ------------------------------------------------------------------

TEST(BlockingMessages, ASenderWaitsOnAFullQueueUntilAReceiverMakesRoom) {
    Scenario s;
    std::uint8_t* rdram = s.rdram();
    s.run(0, [&] {
        ostest::make_queue(rdram, kQueue, kQueueArray, 1);
        n64os::deliver_message(rdram, kQueue, 1, false, false);
        s.create(0, 10, [&] {
            s.create(1, 20, [&] {
                s.log("B sends");
                EXPECT_EQ(n64os::send_message(rdram, kQueue, 2, n64os::kMessageBlock), 0);
                s.log("B sent");
            });
            // B has the higher priority (20 against 10), so starting it hands over at once. B
            // logs, blocks on the full queue, and A continues here with B's record at the head of
            // the queue's list of waiting senders.
            n64os::start_game_thread(rdram, Scenario::thread(1));
            EXPECT_EQ(n64os::OSMesgQueue(rdram, kQueue).fullqueue(), Scenario::thread(1));
            // Taking message 1 makes room and wakes B, which runs before this call returns to A.
            // That is why "B sent" precedes "A got 1" in the log.
            n64os::recv_message(rdram, kQueue, kOut, n64os::kMessageBlock);
            s.log("A got " + std::to_string(recomp::load_u32(rdram, kOut)));
            n64os::recv_message(rdram, kQueue, kOut, n64os::kMessageBlock);
            s.log("A got " + std::to_string(recomp::load_u32(rdram, kOut)));
            s.finish();
        });
    });
    EXPECT_THAT(s.events(), ElementsAre("B sends", "B sent", "A got 1", "A got 2"));
}

TEST(BlockingMessages, TheIdleLoopDeliversAHostMessageToAWaitingThread) {
    Scenario s;
    std::uint8_t* rdram = s.rdram();
    std::atomic<bool> idle_entered{false};
    // A poster that is not a game thread, once every game thread waits.
    std::thread poster([&] {
        while (!idle_entered) {
            std::this_thread::yield();
        }
        n64os::post_host_message(kQueue, 44, false, ExternalEventSource::si);
    });
    s.run(0, [&] {
        ostest::make_queue(rdram, kQueue, kQueueArray, 1);
        s.create(1, 0, [&] {
            // Priority 0 keeps this thread off until A blocks in its receive, so the flag tells
            // the poster that A is already waiting.
            idle_entered = true;
            n64os::idle_yield_loop(rdram);
        });
        s.create(0, 10, [&] {
            n64os::start_game_thread(rdram, Scenario::thread(1));
            s.log("A waits");
            n64os::recv_message(rdram, kQueue, kOut, n64os::kMessageBlock);
            s.log("A got " + std::to_string(recomp::load_u32(rdram, kOut)));
            s.finish();
        });
    });
    // A finishes only after message 44 has arrived, so the poster has already posted when run
    // returns.
    poster.join();
    EXPECT_THAT(s.events(), ElementsAre("A waits", "A got 44"));
}

// A game thread that busy-waits on a word (the game loop's wait for the controller's input) lets
// the host messages in that the thread which changes the word waits for: without them nothing
// else could ever run, and the wait would spin for good.
TEST(BlockingMessages, ABusyWaitLetsInTheMessageThatEndsIt) {
    Scenario s;
    std::uint8_t* rdram = s.rdram();
    constexpr std::uint32_t kWord = 0x80240000u;
    std::atomic<bool> spinning{false};
    std::thread poster([&] {
        while (!spinning) {
            std::this_thread::yield();
        }
        n64os::post_host_message(kQueue, 7, false, ExternalEventSource::si);
    });
    ostest::run_with_timeout([&] {
        s.run(0, [&] {
            ostest::make_queue(rdram, kQueue, kQueueArray, 1);
            recomp::store_u32(rdram, kWord, 0);
            // B blocks twice: first for message 7, which lets A reach its loop, then on the empty
            // queue after setting the word, which gives control back to A. The second wait is
            // ended by finish.
            s.create(1, 20, [&] {
                n64os::recv_message(rdram, kQueue, kOut, n64os::kMessageBlock);
                recomp::store_u32(rdram, kWord, 1);
                s.log("B set the word");
                n64os::recv_message(rdram, kQueue, kOut, n64os::kMessageBlock);
            });
            s.create(0, 10, [&] {
                n64os::start_game_thread(rdram, Scenario::thread(1));  // B runs and waits for its message
                // Set after B has blocked, so the message cannot arrive before B waits for it.
                spinning = true;
                while (recomp::load_u32(rdram, kWord) == 0) {
                    // This call has to let message 7 in and hand over to B; the load alone would
                    // read 0 on every round.
                    n64os::wait_for_other_threads(rdram);
                }
                s.log("A saw it");
                s.finish();
            });
        });
    });
    poster.join();
    EXPECT_THAT(s.events(), ElementsAre("B set the word", "A saw it"));
}

}  // namespace messages_test
}  // namespace
