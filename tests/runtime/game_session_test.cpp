/*
 * Runs the Game Start Thread against a fake emulated OS and checks booting, soft reset, quitting
 * and start-up failures. The fake services write their names to a log, and a test entry function
 * records what it finds in RDRAM on each run. A scenario starts the thread, launches a registered
 * game, waits for a number of runs, requests the quit and waits for the thread to end. Only then
 * does it compare the log and the records. The log, records, mode and flags are globals, so each
 * scenario gets a child process where they have their initial values.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "n64os/callbacks.hpp"
#include "n64os/threads.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/game_session.hpp"
#include "recomp/heap.hpp"
#include "recomp/rdram.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/save_storage.hpp"
#include "recomp/sections.hpp"
#include "support/child_process.hpp"
#include "support/rom_files.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace game_session_test {

using namespace std::chrono_literals;

constexpr const char* kGame = "session.test";
// Lies beyond the boot copy, which ends at 0x80100400. Copying the ROM again cannot overwrite it,
// so a zero here on the second run means that RDRAM was cleared.
constexpr std::uint32_t kMarker = 0x80400000u;

// What the fake emulated OS was asked to do, in order.
std::mutex g_log_mutex;
std::vector<std::string> g_log;
void log(const std::string& what) {
    std::lock_guard lock(g_log_mutex);
    g_log.push_back(what);
}
// Returns a copy made under the lock, so a test can poll it while the session thread is still
// logging.
std::vector<std::string> logged() {
    std::lock_guard lock(g_log_mutex);
    return g_log;
}

// Has no lock of its own: the tests read it after expect_thread_ends, when the thread that reports
// has finished.
std::vector<std::string> g_errors;
void capture_error(const char* text) { g_errors.emplace_back(text); }

std::atomic<bool> g_quit_during_hold{false};

void bind_fake_os() {
    recomp::SessionServices s;
    s.start_runtime_threads = [](std::uint8_t*, n64os::NativeWindowRef) {
        log("start threads");
        // Zero means the renderer started; the renderer failure test returns 3 here instead.
        return std::int32_t{0};
    };
    s.renderer_failure_text = [](std::int32_t status) { return "renderer status " + std::to_string(status); };
    s.stop_event_threads = [] { log("stop event threads"); };
    s.await_game_threads_gone = [] { log("await threads gone"); };
    s.clear_all_timers = [] { log("clear timers"); };
    s.hold_for_reset = [](std::uint8_t*) {
        log("hold for reset");
        // Places the quit in the middle of a soft reset, after the old threads are gone and before
        // the second boot.
        if (g_quit_during_hold) {
            recomp::request_quit();
        }
    };
    s.discard_host_messages = [] { log("discard messages"); };
    s.release_reset_hold = [] { log("release hold"); };
    s.terminate_all_game_threads = [](std::uint8_t*) {
        log("terminate");
        // The exception unwinds test_entry out of trigger_soft_reset, so the game code ends there
        // and the session can go on with the reset.
        throw n64os::thread_terminated();
    };
    recomp::set_session_services(s);
}

// What the test entry function saw on each run.
struct EntryRun {
    // Boot parameters the entry finds in low RDRAM, at offsets 0x300, 0x308, 0x30C and 0x318.
    std::uint32_t tv_type, rom_base, reset_type, memory_size;
    std::uint32_t first_boot_word;
    std::uint32_t marker;
    std::uint32_t heap_allocated;
    recomp::SaveType save_type;
};
std::mutex g_runs_mutex;
std::vector<EntryRun> g_runs;
std::atomic<int> g_run_count{0};
// The mode is chosen before the thread starts. With reset_once only the first run triggers a
// reset, and later runs return at once.
enum class EntryMode { return_at_once, run_until_quit, reset_once };
std::atomic<EntryMode> g_mode{EntryMode::return_at_once};

void test_entry(std::uint8_t* rdram, RegisterContext*) {
    // The values are listed in the order of the fields of EntryRun and are read before the entry
    // changes anything, so they show the state that the boot left.
    EntryRun run{recomp::load_u32(rdram, 0x80000300u), recomp::load_u32(rdram, 0x80000308u),
                 recomp::load_u32(rdram, 0x8000030Cu), recomp::load_u32(rdram, 0x80000318u),
                 recomp::load_u32(rdram, 0x80000400u), recomp::load_u32(rdram, kMarker),
                 recomp::heap_stats(rdram).allocated, recomp::current_save_type()};
    {
        std::lock_guard lock(g_runs_mutex);
        g_runs.push_back(run);
    }
    // Counted after the record is stored, so once wait_for_runs(n) succeeds, n records are in
    // g_runs.
    int n = ++g_run_count;
    g_run_count.notify_all();
    if (g_mode == EntryMode::run_until_quit) {
        while (!recomp::quit_requested()) {
            std::this_thread::sleep_for(1ms);
        }
    } else if (g_mode == EntryMode::reset_once && n == 1) {
        // Leaves a mark in RDRAM and a live heap block behind, so that the second run can show
        // that both were cleared.
        recomp::store_u32(rdram, kMarker, 0xDEADBEEFu);
        ASSERT_NE(recomp::heap_alloc(rdram, 64), nullptr);
        recomp::trigger_soft_reset(rdram);
    }
}

// Reads a big-endian word from the ROM file bytes: 12 34 56 78 gives 0x12345678, the value
// load_u32 must return for the copied word.
std::uint32_t be32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

// The session's state is process-wide (status, quit flag, save writer, the registered games and the
// loaded ROM): each test runs its scenario in a child process of its own (in_fresh_process).
class GameSession : public RdramTest {
protected:
    template <typename Scenario>
    void in_fresh_process(Scenario scenario) {
        test::expect_in_child_process([&] {
            ASSERT_FALSE(recomp::quit_requested());
            ASSERT_EQ(recomp::game_status(), recomp::GameStatus::none);
            bind_fake_os();
            n64os::install_error_callbacks({capture_error});
            // Keeps the saves of the run in the temporary folder; the boot test checks the
            // resulting save path.
            recomp::set_config_path(folder.path());
            rom = test::register_synthetic_game(folder, 11, kGame, "Session Test", test_entry);
            scenario();
        });
    }

    void start_thread() {
        // The future must stay in a member: one returned by std::async blocks in its destructor
        // until the thread ends, so a discarded result would make this call wait for the whole
        // session.
        done = std::async(std::launch::async, [this] { recomp::game_start_thread_main(rdram, {}); });
    }
    // Waits for the Game Start Thread to end; a hang fails the test and ends the process.
    void expect_thread_ends() {
        if (done.wait_for(10s) != std::future_status::ready) {
            std::fprintf(stderr, "the Game Start Thread did not end\n");
            // A failed assertion would not be enough here, because destroying the future would
            // wait for the hung thread forever. Ending the process at once skips destructors.
            std::_Exit(1);
        }
        recomp::stop_save_writer();
    }
    void wait_for_runs(int n) {
        // Polls up to a deadline, since waiting on an atomic has no timeout and a boot that never
        // happens would hang the test.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (g_run_count.load() < n && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_GE(g_run_count.load(), n);
    }

    test::TempFolder folder;
    std::vector<std::uint8_t> rom;
    std::future<void> done;
};

TEST_F(GameSession, AQuitBeforeAnyStartEndsTheThreadWithoutTouchingRdram) {
    in_fresh_process([&] {
        start_thread();
        // Waits until the thread has started its runtime threads, so the quit reaches it while it
        // is waiting for a game to be launched.
        while (logged().empty()) {
            std::this_thread::sleep_for(1ms);
        }
        recomp::request_quit();
        expect_thread_ends();
        EXPECT_EQ(logged(), std::vector<std::string>{"start threads"});
        // The boot would have stored 1 in this word, so zero shows that no boot took place.
        EXPECT_EQ(recomp::load_u32(rdram, 0x80000300u), 0u);
        EXPECT_EQ(recomp::game_status(), recomp::GameStatus::quit_before_start);
        EXPECT_EQ(g_run_count.load(), 0);
    });
}

TEST_F(GameSession, ARendererThatFailsIsReportedAndEndsTheRunWithoutASession) {
    in_fresh_process([&] {
        // Starts from the services already bound by the fixture and replaces one, so the others
        // still log.
        recomp::SessionServices services = recomp::session_services();
        services.start_runtime_threads = [](std::uint8_t*, n64os::NativeWindowRef) {
            log("start threads");
            return std::int32_t{3};
        };
        recomp::set_session_services(services);
        ::testing::internal::CaptureStderr();
        start_thread();
        expect_thread_ends();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "An error has been encountered on startup: renderer status 3\n");
        // The same text goes to the terminal and to the error callback, but only the terminal line
        // ends with a newline.
        EXPECT_EQ(g_errors, std::vector<std::string>{"An error has been encountered on startup: renderer status 3"});
        // The event threads are stopped after the failure, and none of the reset steps run because
        // no session began.
        EXPECT_EQ(logged(), (std::vector<std::string>{"start threads", "stop event threads"}));
        EXPECT_TRUE(recomp::run_failed());
        EXPECT_TRUE(recomp::quit_requested());
        EXPECT_EQ(recomp::game_status(), recomp::GameStatus::quit_before_start);
        EXPECT_EQ(g_run_count.load(), 0);
    });
}

TEST_F(GameSession, BootsTheRomAndRunsTheEntryUntilQuit) {
    in_fresh_process([&] {
        g_mode = EntryMode::run_until_quit;
        start_thread();
        recomp::launch_registered_game(kGame, "");
        wait_for_runs(1);
        recomp::request_quit();
        expect_thread_ends();
        EXPECT_FALSE(recomp::run_failed());

        // The records are read without their mutex because the thread that writes them has ended.
        ASSERT_EQ(g_runs.size(), 1u);
        const EntryRun& run = g_runs[0];
        EXPECT_EQ(run.tv_type, 1u);
        EXPECT_EQ(run.rom_base, 0xB0000000u);
        EXPECT_EQ(run.reset_type, 0u);
        EXPECT_EQ(run.memory_size, 0x800000u);
        EXPECT_EQ(run.first_boot_word, be32(rom, 0x1000));
        EXPECT_EQ(run.save_type, recomp::SaveType::all_kinds);
        // The whole megabyte of the boot copy, byte for byte through the RDRAM byte order.
        for (std::uint32_t i = 0; i < recomp::kBootCopySize; i += 0x1111) {
            // The step 0x1111 leaves remainder 1 when divided by 4, so successive samples visit
            // all four byte positions of a word and would expose a wrong byte order.
            ASSERT_EQ(recomp::load_u8(rdram, 0x80000400u + i), rom[0x1000 + i]) << i;
        }
        // Together with the next check this fixes the exact end of the copy: the last byte comes
        // from the ROM and the one after it is still zero.
        EXPECT_EQ(recomp::load_u8(rdram, 0x80000400u + recomp::kBootCopySize - 1),
                  rom[0x1000 + recomp::kBootCopySize - 1]);
        EXPECT_EQ(recomp::load_u8(rdram, 0x80000400u + recomp::kBootCopySize), 0u);
        // The heap offset counts from 0x80000000, so the segment base is taken off the heap's
        // address.
        EXPECT_EQ(recomp::heap_offset(), recomp::kRecompHeapBase - 0x80000000u);
        EXPECT_EQ(recomp::game_status(), recomp::GameStatus::running);
        EXPECT_EQ(recomp::current_save_path(), folder.path() / "saves" / "session.test.bin");
    });
}

TEST_F(GameSession, ASoftResetClearsTheMachineAndBootsAgain) {
    in_fresh_process([&] {
        g_mode = EntryMode::reset_once;
        testing::internal::CaptureStdout();
        start_thread();
        recomp::launch_registered_game(kGame, "");
        // The second run can only come from the reset, as the game is launched once.
        wait_for_runs(2);
        recomp::request_quit();
        expect_thread_ends();
        std::string out = testing::internal::GetCapturedStdout();

        ASSERT_EQ(g_runs.size(), 2u);
        EXPECT_EQ(g_runs[1].marker, 0u);
        EXPECT_EQ(g_runs[1].tv_type, 1u);
        EXPECT_EQ(g_runs[1].first_boot_word, be32(rom, 0x1000));
        EXPECT_EQ(g_runs[1].heap_allocated, 0u);
        // The order matters: the old threads must be gone before the timers are cleared and the
        // hold begins, and stale messages are discarded while the hold is still on.
        EXPECT_EQ(logged(), (std::vector<std::string>{"start threads", "terminate", "await threads gone",
                                                      "clear timers", "hold for reset", "discard messages",
                                                      "release hold"}));
        const std::string done_line = "Game soft reset complete: cold boot restarted\n";
        std::size_t first = out.find(done_line);
        ASSERT_NE(first, std::string::npos);
        // A second search from just past the first match finds nothing, so the line was printed
        // exactly once.
        EXPECT_EQ(out.find(done_line, first + 1), std::string::npos);
        EXPECT_FALSE(recomp::reset_requested());
        EXPECT_EQ(recomp::game_status(), recomp::GameStatus::running);
    });
}

TEST_F(GameSession, AQuitDuringTheSoftResetEndsTheSessionWithoutBootingAgain) {
    in_fresh_process([&] {
        g_mode = EntryMode::reset_once;
        g_quit_during_hold = true;
        start_thread();
        recomp::launch_registered_game(kGame, "");
        expect_thread_ends();
        EXPECT_EQ(g_run_count.load(), 1);
        // The hold is released even though the session is ending, but the messages are not
        // discarded.
        EXPECT_EQ(logged(), (std::vector<std::string>{"start threads", "terminate", "await threads gone",
                                                      "clear timers", "hold for reset", "release hold"}));
        // The mark of the first run survives, so the quit is noticed before RDRAM is cleared.
        EXPECT_EQ(recomp::load_u32(rdram, kMarker), 0xDEADBEEFu);
    });
}

// The start-up check accepted the ROM, then the file changed before the game session loaded it.
TEST_F(GameSession, ARomSwappedAfterTheStartUpCheckIsReportedAndEndsTheRunAsAFailure) {
    in_fresh_process([&] {
        std::filesystem::path stored = recomp::find_registration(kGame)->stored_rom_path;
        ASSERT_EQ(recomp::rom_digest(recomp::read_file_bytes(stored)), recomp::find_registration(kGame)->rom_digest);
        // The registered ROM was made from seed 11. Seed 12 gives other contents, so the digest no
        // longer matches the registration.
        test::write_file(stored, test::synthetic_rom(12));
        EXPECT_FALSE(recomp::run_failed());
        start_thread();
        recomp::launch_registered_game(kGame, "");
        expect_thread_ends();
        EXPECT_TRUE(recomp::quit_requested());
        EXPECT_TRUE(recomp::run_failed());
        EXPECT_EQ(g_run_count.load(), 0);
        ASSERT_EQ(g_errors.size(), 1u);
        EXPECT_EQ(g_errors[0], "Error opening stored ROM! Please restart this program.");
    });
}

TEST_F(GameSession, TheStoredRomMustBeExactlyTheSupportedSize) {
    in_fresh_process([&] {
        EXPECT_TRUE(recomp::load_stored_rom(kGame));
        EXPECT_EQ(recomp::rom_image_span().size(), 0x800000u);

        std::vector<std::uint8_t> longer = rom;
        longer.push_back(0);
        recomp::GameRegistration longer_game = *recomp::find_registration(kGame);
        longer_game.game_id = "session.longer";
        // The digest is computed for the longer image, so its contents match the registration and
        // the one extra byte is the reason left to refuse it.
        longer_game.rom_digest = recomp::rom_digest(longer);
        longer_game.stored_rom_path.clear();  // the configuration folder's "session.longer.z64"
        test::write_file(folder / "session.longer.z64", longer);
        recomp::register_game(longer_game);
        EXPECT_FALSE(recomp::load_stored_rom("session.longer"));
        EXPECT_FALSE(recomp::load_stored_rom("session.unknown"));
    });
}

std::atomic<int> g_thread_entries{0};
// Plain variables are enough: the callback stores them during run_game_thread_entry and the test
// reads them after that call returns.
std::uint64_t g_seen_a0 = 0, g_seen_sp = 0;
void thread_start(std::uint8_t*, RegisterContext* ctx) {
    g_seen_a0 = ctx->r[reg::a0];
    g_seen_sp = ctx->r[reg::sp];
    // Passes a value on in a saved register. The body finds 0x55 there, which shows that the
    // callback runs first and on the same context.
    ctx->r[reg::s0] = 0x55;
}
void thread_body(std::uint8_t*, RegisterContext* ctx) {
    EXPECT_EQ(ctx->r[reg::s0], 0x55u);
    g_thread_entries++;
}

TEST_F(GameSession, AGameThreadStartsWithAFreshContextAndRetiresQuietlyAfterQuit) {
    in_fresh_process([&] {
        recomp::GameRegistration game = *recomp::find_registration(kGame);
        game.game_id = "session.threads";
        game.thread_start_callback = thread_start;
        recomp::register_game(game);
        recomp::map_function_at_vram(static_cast<std::int32_t>(0x80410000u), thread_body);
        recomp::launch_registered_game("session.threads", "");

        // The stack pointer and then the argument follow the entry address. Both are 32-bit values
        // that arrive sign-extended in the 64-bit registers, so 0x80123000 becomes
        // 0xFFFFFFFF80123000 in sp.
        recomp::run_game_thread_entry(rdram, 0x80410000u, 0x80123000u, 0x80FFFFF0u);
        EXPECT_EQ(g_thread_entries.load(), 1);
        EXPECT_EQ(g_seen_a0, 0xFFFFFFFF80FFFFF0ull);
        EXPECT_EQ(g_seen_sp, 0xFFFFFFFF80123000ull);

        recomp::request_quit();
        // After the quit the call returns without running the body, so the entry count stays at 1.
        recomp::run_game_thread_entry(rdram, 0x80410000u, 0x80123000u, 0);
        EXPECT_EQ(g_thread_entries.load(), 1);
    });
}

}  // namespace game_session_test
}  // namespace
