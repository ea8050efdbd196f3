/*
 * Runs C++ lambdas as game threads on the real thread runtime. A body is stored in a slot, and its
 * thread starts at the shared entry address with the slot number as argument; the entry function
 * uses that number to find the body in the active scenario. The active pointer and the RDRAM are
 * shared by the process, so one Scenario may exist at a time.
 */
#include "n64os/os_harness.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/rdram.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/sections.hpp"
#include "support/test_rdram.hpp"

namespace ostest {
namespace {

Scenario* g_active = nullptr;  // the scenario whose bodies the test entry runs

// The thread cleaner runs for the whole test program, as it does for the whole runtime.
class ThreadCleanerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { n64os::launch_thread_cleaner(); }
    void TearDown() override { n64os::stop_thread_cleaner(); }
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const g_cleaner_environment =
    ::testing::AddGlobalTestEnvironment(new ThreadCleanerEnvironment);

constexpr std::uint32_t kScratchStart = 0x80200000u;  // thread records, queues and message arrays
constexpr std::uint32_t kScratchSize = 0x80000u;

// Game threads start only while a current game is set. The tests that run game threads set one,
// and put the status back to "no game requested", which the event threads' tests rely on.
void ensure_current_game() {
    // The static's initialiser runs once per process, in the first Scenario; later ones skip it.
    static const bool done = [] {
        recomp::GameRegistration game;
        game.display_name = "Game thread tests";
        game.game_id = "game-thread-tests";
        recomp::register_game(game);
        recomp::launch_registered_game(game.game_id, "");
        recomp::set_game_status(recomp::GameStatus::none);
        return true;
    }();
    (void)done;
}

}  // namespace

std::uint8_t* shared_rdram() {
    static TestRdram* memory = new TestRdram;
    return memory->base();
}

void run_with_timeout(const std::function<void()>& body, std::chrono::seconds limit) {
    std::promise<void> finished;
    std::future<void> result = finished.get_future();
    std::thread runner([&body, &finished] {
        try {
            body();
            finished.set_value();
        } catch (...) {
            // Carries an exception to the waiting thread, where result.get() throws it again.
            finished.set_exception(std::current_exception());
        }
    });
    // Returning is no option here: the stuck thread still refers to body and finished in this
    // frame.
    if (result.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "The scenario did not finish within %lld s: the game threads deadlocked\n",
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::abort();
    }
    // Join comes before get, because an exception from get would destroy a joinable thread and
    // terminate the process.
    runner.join();
    result.get();
}

Scenario::Scenario() : rdram_(shared_rdram()) {
    ensure_current_game();
    g_active = this;
    // Clears what an earlier test may have left behind before the records are zeroed.
    n64os::clear_runnable_list();
    n64os::discard_host_messages();
    recomp::fill_rdram(rdram_, kScratchStart, 0, kScratchSize);
    recomp::map_function_at_vram(static_cast<std::int32_t>(kEntry), &Scenario::entry);
}

Scenario::~Scenario() {
    n64os::clear_runnable_list();
    n64os::discard_host_messages();
    g_active = nullptr;
}

// a0 holds the slot number that create passed as the thread's argument.
void Scenario::entry(std::uint8_t*, RegisterContext* ctx) { g_active->bodies_[ctx->r[reg::a0]](); }

// The slot must be from 0 to kSlots - 1, as the index is not checked.
void Scenario::set_body(int slot, std::function<void()> body) { bodies_[static_cast<std::size_t>(slot)] = std::move(body); }

void Scenario::create(int slot, std::int32_t priority, std::function<void()> body) {
    // The body is in place before the thread exists. Slot 2, for example, gets the record at
    // 0x80200400, argument 2 and stack address 0x80302000.
    set_body(slot, std::move(body));
    n64os::spawn_game_thread(rdram_, thread(slot), 100 + slot, kEntry, static_cast<std::uint32_t>(slot),
                             0x80300000u + 0x1000u * static_cast<std::uint32_t>(slot), priority);
}

void Scenario::run(int first_slot, const std::function<void()>& setup) {
    run_with_timeout([&] {
        // Comes before setup, whose queue and thread calls must count as made by the runtime.
        n64os::mark_runtime_thread();
        setup();
        n64os::start_game_thread(rdram_, thread(first_slot));
        // Bodies capture the test's locals by reference, so run must not return while a game
        // thread is alive.
        n64os::await_game_threads_gone();
    });
}

void Scenario::finish() { n64os::terminate_all_game_threads(rdram_); }

void Scenario::log(const std::string& event) {
    std::lock_guard lock(log_mutex_);
    log_.push_back(event);
}

std::vector<std::string> Scenario::events() {
    std::lock_guard lock(log_mutex_);
    return log_;
}

// Resets the record but not the array; the zeros that tests see in unused slots come from the
// Scenario constructor.
void make_queue(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t array, std::int32_t capacity) {
    n64os::OSMesgQueue q(rdram, queue);
    q.set_mtqueue(0);
    q.set_fullqueue(0);
    q.set_valid_count(0);
    q.set_first(0);
    q.set_msg_count(capacity);
    q.set_msg(array);
}

}  // namespace ostest
