/*
 * Checks the game-thread scheduler from its RDRAM lists up to the stop at a quit. The list tests
 * work on bare thread records, while the others run bodies on host threads through a Scenario,
 * where one game thread at a time holds the CPU and hands it over inside SDK calls. The order of
 * the logged events is therefore the order of scheduling, and a missing event shows that a thread
 * ended before that point. The stop cannot be undone within a process, so those tests run in child
 * processes and meet the game through atomics.
 */
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "n64os/messages.hpp"
#include "n64os/os_harness.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "recomp/runtime_state.hpp"
#include "support/child_process.hpp"

namespace {
namespace threads_test {

using ::testing::ElementsAre;
using ostest::Scenario;

constexpr std::uint32_t kQueue = 0x80210000u;
constexpr std::uint32_t kQueueArray = 0x80220000u;

// Reads the name of the calling host thread. The buffer starts zeroed, so a failed lookup gives an
// empty string.
std::string host_thread_name() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// ---- the RDRAM thread lists ----------------------------------------------------------------------

class ThreadListTest : public ::testing::Test {
protected:
    Scenario scenario;  // clean records and an empty runnable queue
    // Initialised from scenario, so it must stay declared after it.
    std::uint8_t* rdram = scenario.rdram();

    // Writes the priority straight into the slot's record and returns the record's address. No
    // host thread is created, which is enough for the list functions.
    std::uint32_t with_priority(int slot, std::int32_t priority) {
        n64os::OSThread(rdram, Scenario::thread(slot)).set_priority(priority);
        return Scenario::thread(slot);
    }
    // Follows the next links from the head until address 0 and returns the threads in list order,
    // head first.
    std::vector<std::uint32_t> walk(std::uint32_t list) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t t = n64os::rdram_thread_list_head(rdram, list); t != 0;
             t = n64os::OSThread(rdram, t).next()) {
            out.push_back(t);
        }
        return out;
    }
};

TEST_F(ThreadListTest, InsertSortsByPriorityAndPutsLaterEqualsFirst) {
    // The same steps run on a queue in RDRAM and on the special runnable list id, which must sort
    // alike.
    for (std::uint32_t list : {kQueue, n64os::kRunnableQueue}) {
        std::uint32_t low = with_priority(0, 5), first10 = with_priority(1, 10), high = with_priority(2, 20),
                      second10 = with_priority(3, 10);
        EXPECT_TRUE(n64os::rdram_thread_list_is_empty(rdram, list));
        for (std::uint32_t t : {low, first10, high, second10}) {
            n64os::rdram_thread_list_insert(rdram, list, t);
        }
        // The second thread of priority 10 was inserted later and stands before the first: 20, 10
        // (later), 10 (earlier), 5.
        EXPECT_THAT(walk(list), ElementsAre(high, second10, first10, low));
        EXPECT_EQ(n64os::OSThread(rdram, second10).queue(), list);

        EXPECT_EQ(n64os::rdram_thread_list_take_head(rdram, list), high);
        // Taking the head also resets the thread's own list id, whereas unlinking leaves it alone.
        EXPECT_EQ(n64os::OSThread(rdram, high).queue(), n64os::kNoThreadList);
        EXPECT_THAT(walk(list), ElementsAre(second10, first10, low));
        // The next pass inserts the same four records into another list, so they must all be off
        // this one first.
        while (!n64os::rdram_thread_list_is_empty(rdram, list)) {
            n64os::rdram_thread_list_take_head(rdram, list);
        }
    }
}

TEST_F(ThreadListTest, UnlinkRemovesExactlyTheThreadAndKeepsTheOrder) {
    std::uint32_t a = with_priority(0, 30), b = with_priority(1, 20), c = with_priority(2, 10),
                  stranger = with_priority(3, 15);
    for (std::uint32_t t : {a, b, c}) {
        n64os::rdram_thread_list_insert(rdram, kQueue, t);
    }
    EXPECT_TRUE(n64os::rdram_thread_list_unlink(rdram, kQueue, b));
    EXPECT_THAT(walk(kQueue), ElementsAre(a, c));
    EXPECT_EQ(n64os::OSThread(rdram, b).queue(), kQueue);  // left as it was

    // A thread that is not on the list gives false and leaves the list alone.
    EXPECT_FALSE(n64os::rdram_thread_list_unlink(rdram, kQueue, stranger));
    // The id for no list gives false too, although a is still linked in kQueue; the next call
    // finds it there.
    EXPECT_FALSE(n64os::rdram_thread_list_unlink(rdram, n64os::kNoThreadList, a));
    EXPECT_TRUE(n64os::rdram_thread_list_unlink(rdram, kQueue, a));
    EXPECT_THAT(walk(kQueue), ElementsAre(c));
}

TEST_F(ThreadListTest, HandingOnWithNothingRunnableIsAnError) {
    // The message is compared as well as the type, down to its trailing newline, so a different
    // runtime_error does not pass.
    try {
        n64os::wake_next_runnable(rdram);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No threads left to run!\n");
    }
}

TEST(HostThreadPriority, AcceptsClassesZeroToFour) {
    for (int cls : {0, 1, 2, 3, 4}) {
        EXPECT_NO_THROW(n64os::check_host_thread_priority(cls)) << cls;
    }
    // -1 and 5 lie directly outside the accepted range.
    for (int cls : {-1, 5, 100}) {
        try {
            n64os::check_host_thread_priority(cls);
            ADD_FAILURE() << cls << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid thread priority!");
        }
    }
}

// ---- hand-over between game threads ---------------------------------------------------------------------

TEST(GameThreads, StartingAHigherPriorityThreadRunsItAtOnce) {
    Scenario s;
    s.run(0, [&] {
        s.create(0, 10, [&] {
            s.log("A starts B");
            s.create(1, 20, [&] {
                s.log("B runs");
                // The displaced A is not lost: it stands in the runnable queue while B holds the
                // CPU.
                EXPECT_EQ(n64os::OSThread(s.rdram(), Scenario::thread(0)).queue(), n64os::kRunnableQueue);
            });
            // B (20) outranks A (10), so the CPU changes hands inside this call, which returns to
            // A only after B's body has ended.
            n64os::start_game_thread(s.rdram(), Scenario::thread(1));
            s.log("A resumes");
            s.finish();
        });
    });
    EXPECT_THAT(s.events(), ElementsAre("A starts B", "B runs", "A resumes"));
}

// With A, B and C all at 10, starting B and C only queues them, C ahead of B as the later arrival.
// Once A drops to 5 both outrank it, so C runs, then B, and then A returns from the priority call.
TEST(GameThreads, EqualPrioritiesKeepTheRunnerThenRunLastStartedFirst) {
    Scenario s;
    s.run(0, [&] {
        s.create(0, 10, [&] {
            s.create(1, 10, [&] { s.log("B"); });
            s.create(2, 10, [&] { s.log("C"); });
            n64os::start_game_thread(s.rdram(), Scenario::thread(1));
            n64os::start_game_thread(s.rdram(), Scenario::thread(2));
            s.log("A still runs");
            // Dropping below the head of the runnable queue hands over at once.
            n64os::set_game_thread_priority(s.rdram(), 0, 5);
            s.log("A back");
            EXPECT_EQ(n64os::get_game_thread_priority(s.rdram(), 0), 5);
            s.finish();
        });
    });
    EXPECT_THAT(s.events(), ElementsAre("A still runs", "C", "B", "A back"));
}

// Priorities decide each step here. A (10) drops to 1, so C (6) runs and waits, then B (5) does
// the same, leaving the list C, B. Raising B to 7 must move it to the front, so the single message
// goes to B.
TEST(GameThreads, ReprioritisingAWaiterResortsItsWaitList) {
    Scenario s;
    std::uint8_t* rdram = s.rdram();
    std::uint32_t b = Scenario::thread(1), c = Scenario::thread(2);
    s.run(0, [&] {
        ostest::make_queue(rdram, kQueue, kQueueArray, 2);
        s.create(0, 10, [&] {
            auto waiter = [&](const char* name) {
                // The returned body runs after waiter() has returned, so it copies name and rdram
                // and keeps a reference only to the Scenario, which outlives it.
                return [&s, rdram, name] {
                    n64os::recv_message(rdram, kQueue, 0, n64os::kMessageBlock);
                    s.log(std::string(name) + " got");
                };
            };
            s.create(1, 5, waiter("B"));
            s.create(2, 6, waiter("C"));
            n64os::start_game_thread(rdram, b);
            n64os::start_game_thread(rdram, c);
            n64os::set_game_thread_priority(rdram, 0, 1);  // C, then B, run and wait in the queue
            n64os::OSMesgQueue q(rdram, kQueue);
            EXPECT_EQ(q.mtqueue(), c);

            n64os::set_game_thread_priority(rdram, b, 7);
            EXPECT_EQ(q.mtqueue(), b);
            EXPECT_EQ(n64os::OSThread(rdram, b).next(), c);

            // B (7) outranks A (1) and runs within the send, so "B got" comes before "A sent". C
            // gets no message and is still waiting when the scenario finishes.
            n64os::send_message(rdram, kQueue, 1, n64os::kMessageBlock);
            s.log("A sent");
            s.finish();
        });
    });
    EXPECT_THAT(s.events(), ElementsAre("B got", "A sent"));
}

TEST(GameThreads, AGameThreadIsNamedAfterItsIdWithinThePlatformLimit) {
    Scenario s;
    std::string name;
    s.run(0, [&] {
        s.set_body(0, [&] {
            name = host_thread_name();
            s.finish();
        });
        // Spawned directly to choose the id. "Game Thread 12345" has 17 characters, but a Linux
        // thread name holds 15 besides its terminator, so the last two digits are cut.
        n64os::spawn_game_thread(s.rdram(), Scenario::thread(0), 12345, Scenario::kEntry, 0, 0x80300000u, 10);
    });
    EXPECT_EQ(name, "Game Thread 123");
}

// ---- destroying and terminating -------------------------------------------------------------------------

TEST(GameThreads, DestroyingAThreadBeforeItStartsOnlyDetachesIt) {
    Scenario s;
    std::uint8_t* rdram = s.rdram();
    std::uint32_t b = Scenario::thread(1);
    s.run(0, [&] {
        ostest::make_queue(rdram, kQueue, kQueueArray, 1);
        s.create(0, 10, [&] {
            // B outranks A, but creating it does not make it runnable, so A keeps the CPU.
            s.create(1, 20, [&] { s.log("B ran"); });
            n64os::OSThread(rdram, b).set_queue(kQueue);  // a stale list id that must not be followed
            n64os::destroy_game_thread(rdram, b);
            s.log("A goes on");
            s.finish();
        });
    });
    n64os::OSThread t(rdram, b);
    EXPECT_EQ(t.state(), 0);
    EXPECT_EQ(t.context(), nullptr);
    // The stale id named kQueue, yet the queue's wait list is still empty.
    EXPECT_EQ(n64os::OSMesgQueue(rdram, kQueue).mtqueue(), 0u);
    EXPECT_THAT(s.events(), ElementsAre("A goes on"));
}

TEST(GameThreads, DestroyingAWaitingThreadUnwindsItAndTakesItOffTheWaitList) {
    Scenario s;
    std::uint8_t* rdram = s.rdram();
    std::uint32_t b = Scenario::thread(1), c = Scenario::thread(2);
    s.run(0, [&] {
        ostest::make_queue(rdram, kQueue, kQueueArray, 1);
        s.create(0, 10, [&] {
            // B unwinds on its own host thread while A keeps the CPU; A waits until it has.
            std::promise<void> unwound;
            // Lives on B's stack, so its destructor reports that the stack was really unwound. It
            // logs before it fulfils the promise, so the event is recorded by the time A goes on.
            struct Unwound {
                Scenario& s;
                std::promise<void>& done;
                ~Unwound() {
                    s.log("B unwound");
                    done.set_value();
                }
            };
            s.create(1, 20, [&] {
                // Must be constructed before the blocking receive, since only objects that already
                // exist are destroyed when the wait unwinds.
                Unwound guard{s, unwound};
                n64os::recv_message(rdram, kQueue, 0, n64os::kMessageBlock);
                s.log("B received");
            });
            s.create(2, 15, [&] {
                n64os::recv_message(rdram, kQueue, 0, n64os::kMessageBlock);
                s.log("C received");
            });
            n64os::start_game_thread(rdram, b);
            n64os::start_game_thread(rdram, c);
            // B (20) waits ahead of C (15), so this destroys the head of the list.
            EXPECT_EQ(n64os::OSMesgQueue(rdram, kQueue).mtqueue(), b);

            n64os::destroy_game_thread(rdram, b);
            // The wait list is already correct when the destroy call returns, whether or not B's
            // host thread has finished unwinding.
            EXPECT_EQ(n64os::OSMesgQueue(rdram, kQueue).mtqueue(), c);
            // B unwinds alongside A, so without this wait the place of "B unwound" among the
            // events would be a race.
            unwound.get_future().wait();
            // The message goes to the waiter that is left.
            n64os::send_message(rdram, kQueue, 7, 0);
            // C (15) outranks A (10) and takes the message inside the send, so its event comes
            // first.
            s.log("A sent");
            s.finish();
        });
    });
    EXPECT_THAT(s.events(), ElementsAre("B unwound", "C received", "A sent"));
}

TEST(GameThreads, DestroyingTheCallerEndsItAndHandsTheCpuOn) {
    Scenario s;
    s.run(0, [&] {
        s.create(0, 10, [&] {
            s.create(1, 20, [&] {
                s.log("B destroys itself");
                // Address 0 names the caller. The call does not return to B's body, so the next
                // log is never reached, and A, the only runnable thread, gets the CPU.
                n64os::destroy_game_thread(s.rdram(), 0);
                s.log("B after destroy");
            });
            n64os::start_game_thread(s.rdram(), Scenario::thread(1));
            s.log("A resumes");
            s.finish();
        });
    });
    EXPECT_THAT(s.events(), ElementsAre("B destroys itself", "A resumes"));
}

// Covers a thread in each state when the scenario finishes: slot 1 waits on the queue, slot 2 is
// runnable behind A, slot 3 was created but not started, and slot 0 is the caller itself.
TEST(GameThreads, TerminatingAllEndsWaitingRunnableAndUnstartedThreads) {
    Scenario s;
    std::uint8_t* rdram = s.rdram();
    s.run(0, [&] {
        ostest::make_queue(rdram, kQueue, kQueueArray, 1);
        s.create(0, 10, [&] {
            s.create(1, 20, [&] {
                n64os::recv_message(rdram, kQueue, 0, n64os::kMessageBlock);
                s.log("waiter received");
            });
            s.create(2, 5, [&] { s.log("runnable ran"); });
            s.create(3, 5, [&] { s.log("unstarted ran"); });
            // Slot 1 (20) runs at once up to its empty queue and gives the CPU back, so it is
            // waiting before slot 2 is started.
            n64os::start_game_thread(rdram, Scenario::thread(1));
            n64os::start_game_thread(rdram, Scenario::thread(2));
            s.log("A terminates all");
            s.finish();
        });
    });
    // run() returned: the registry is empty, so every host thread has retired.
    EXPECT_THAT(s.events(), ElementsAre("A terminates all"));
    for (int slot = 0; slot < 4; slot++) {
        EXPECT_EQ(n64os::OSThread(rdram, Scenario::thread(slot)).context(), nullptr) << slot;
    }
    EXPECT_TRUE(n64os::rdram_thread_list_is_empty(rdram, n64os::kRunnableQueue));
}

// ---- the quit's stop (process-wide and never undone: each scenario runs in a child process) --------

using namespace std::chrono_literals;

// Runs the scenario's game threads on their own host thread; the test's thread then stops them as
// the start routine does at a quit, once `ready` is set.
void stop_once_ready(Scenario& s, int first_slot, const std::function<void()>& setup, std::atomic<bool>& ready,
                     std::chrono::milliseconds limit, bool expect_stopped) {
    // The future from std::async waits in its destructor, so this function returns only after
    // s.run() has. The callers can then read the events, and the references captured here stay
    // valid throughout.
    auto game = std::async(std::launch::async, [&] { s.run(first_slot, setup); });
    while (!ready.load()) {
        std::this_thread::sleep_for(1ms);
    }
    // Called while the game is still running; the result tells whether its threads ended within
    // the limit.
    EXPECT_EQ(n64os::stop_game_threads(limit), expect_stopped);
}

TEST(GameThreadsStopDeathTest, AQuitEndsWaitingThreadsAtOnceAndTheExecutingOneAtItsNextSdkCall) {
    test::expect_in_child_process([] {
        Scenario s;
        std::uint8_t* rdram = s.rdram();
        std::atomic<bool> ready{false};
        std::atomic<bool> ran_past_stop{false};
        stop_once_ready(s, 0, [&] {
            ostest::make_queue(rdram, kQueue, kQueueArray, 1);
            s.create(0, 10, [&] {
                s.create(1, 20, [&] {
                    n64os::recv_message(rdram, kQueue, 0, n64os::kMessageBlock);
                    s.log("waiter received");
                });
                s.create(2, 5, [&] { s.log("runnable ran"); });
                n64os::start_game_thread(rdram, Scenario::thread(1));
                n64os::start_game_thread(rdram, Scenario::thread(2));
                // Set only after slot 1 is waiting and slot 2 is queued, so the stop meets one
                // waiting, one runnable and one executing thread.
                ready = true;
                // Polls without ever blocking: only the stop can end it.
                for (;;) {
                    // Read before the call on purpose. If the stop had already begun here, the
                    // receive must not return; read afterwards, the flag could turn true between
                    // the two and report a failure that never happened.
                    const bool stopping = n64os::game_threads_stopping();
                    // Flag 0 makes the receive return at once from the empty queue, so this is an
                    // SDK call that does not wait.
                    n64os::recv_message(rdram, kQueue, 0, 0);
                    if (stopping) {
                        ran_past_stop = true;
                    }
                }
            });
        }, ready, 5s, true);
        EXPECT_THAT(s.events(), ElementsAre()) << "neither the waiter nor the runnable thread ran again";
        EXPECT_FALSE(ran_past_stop.load()) << "the first SDK call after the stop ends the thread";
        // A thread created once the stop has begun ends at its first wait.
        s.create(3, 1, [&] { s.log("late thread ran"); });
        n64os::await_game_threads_gone();
        EXPECT_THAT(s.events(), ElementsAre());
    });
}

TEST(GameThreadsStopDeathTest, AQuitWakesTheIdleThreadFromItsWaitForHostMessages) {
    test::expect_in_child_process([] {
        Scenario s;
        std::uint8_t* rdram = s.rdram();
        std::atomic<bool> ready{false};
        stop_once_ready(s, 0, [&] {
            ostest::make_queue(rdram, kQueue, kQueueArray, 1);
            s.create(0, 10, [&] {
                // The idle thread has priority 0 and gets the CPU only when A (10) blocks on the
                // empty queue below.
                s.create(1, 0, [&] {
                    // Set just before the loop is entered, so the stop may arrive shortly before
                    // the idle wait or during it; both must end the thread.
                    ready = true;
                    n64os::idle_yield_loop(rdram);
                });
                n64os::start_game_thread(rdram, Scenario::thread(1));
                n64os::recv_message(rdram, kQueue, 0, n64os::kMessageBlock);
                s.log("A received");
            });
        }, ready, 5s, true);
        EXPECT_THAT(s.events(), ElementsAre());
    });
}

TEST(GameThreadsStopDeathTest, AThreadThatEndsAfterTheQuitWithNothingRunnableLeavesTheCpuToTheStop) {
    test::expect_in_child_process([] {
        // The quit came as the game's first thread was started: its entry returns before it runs,
        // and nothing stands in the runnable queue behind it.
        recomp::set_quit_requested();
        Scenario s;
        // The run must come back although the thread's body is skipped and no other thread can
        // take the CPU.
        s.run(0, [&] { s.create(0, 10, [&] { s.log("first thread ran"); }); });
        EXPECT_THAT(s.events(), ElementsAre());
        // With no game thread left, the stop reports success.
        EXPECT_TRUE(n64os::stop_game_threads(5s));
    });
}

TEST(GameThreadsStopDeathTest, AThreadThatReachesNoSafePointIsReportedAsStillRunning) {
    test::expect_in_child_process([] {
        Scenario s;
        std::uint8_t* rdram = s.rdram();
        std::atomic<bool> ready{false};
        std::atomic<bool> release{false};
        // Written out instead of using stop_once_ready, which waits for the run before it returns:
        // here the thread ends only once release is set, after the stop has given up, so the
        // helper would wait forever.
        auto game = std::async(std::launch::async, [&] {
            s.run(0, [&] {
                s.create(0, 10, [&] {
                    ready = true;
                    while (!release.load()) {
                        std::this_thread::sleep_for(1ms);  // a long computation: no SDK call
                    }
                    s.log("reached its safe point");
                    // The first point where the thread can notice the stop. It ends inside this
                    // call, so the log after it is never reached.
                    n64os::yield_if_outranked(rdram);
                    s.log("ran on past it");
                });
            });
        });
        while (!ready.load()) {
            std::this_thread::sleep_for(1ms);
        }
        // The loop makes no SDK call, so the 50 ms run out and the stop reports that a thread is
        // still running.
        EXPECT_FALSE(n64os::stop_game_threads(50ms));
        // Timing out does not cancel the stop: once released, the thread still ends at its next
        // safe point. Waiting for the run then makes the event list complete before it is
        // compared.
        release = true;
        game.wait();
        EXPECT_THAT(s.events(), ElementsAre("reached its safe point"));
    });
}

}  // namespace threads_test
}  // namespace
