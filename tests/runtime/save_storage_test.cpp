/*
 * Checks the path of save data from emulated memory through the save buffer to the file, and what
 * happens when a file is damaged or a write fails. The SaveStorage tests use the real writer
 * thread: an EEPROM call changes the buffer, the writer commits it later, and the tests follow it
 * through the commit count or by stopping it after a quit. The SaveFileRules tests call the load
 * and write routines directly and compare whole folder listings. The SaveFiles tests cover the
 * commit helpers for other files and the switch of the save name. Error boxes are collected in
 * g_errors.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "n64os/callbacks.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/rdram.hpp"
#include "recomp/runtime_state.hpp"
#include "platform/durable_file.hpp"
#include "recomp/save_storage.hpp"
#include "support/child_process.hpp"
#include "support/durable_temporaries.hpp"
#include "support/rom_files.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace save_storage_test {

using namespace std::chrono_literals;

// Writes take their bytes from kData and reads put theirs at kBack, 0x10000 bytes further on, so a
// read that did nothing cannot pass by finding the staged bytes.
constexpr std::uint32_t kData = 0x80300000u;
constexpr std::uint32_t kBack = 0x80310000u;

std::vector<std::string> g_errors;
void capture_error(const char* text) { g_errors.emplace_back(text); }

// Calls the recompiled function as the game would, with its arguments in a fresh register context.
// The first argument, the message queue of the N64 library's EEPROM calls, is 0. The single-block
// calls have no byte count there, so their callers leave count at its default.
std::int32_t eeprom_call(RecompiledFunction* fn, std::uint8_t* rdram, std::uint32_t block, std::uint32_t addr,
                         std::uint32_t count = 0) {
    RegisterContext ctx = test::context_with_stack(0x80700000u);
    return recomp::call<std::int32_t>(rdram, &ctx, fn, 0u, block, addr, count);
}

// Polls about once a millisecond for up to 10 seconds. The last call of done() catches a change
// that came during the final sleep.
bool wait_for(const std::function<bool()>& done) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

// The writer is process-wide and ends only with the quit flag: every test that opens the save
// data runs its scenario in a child process of its own (in_fresh_process), which ends with quit.
class SaveStorage : public RdramTest {
protected:
    template <typename Scenario>
    void in_fresh_process(Scenario scenario) {
        // The config path, the game and the save type are set before the scenario because opening
        // the save data depends on them: they give saves/save.test.bin and a 0x20000-byte buffer.
        // The quit comes before stop_save_writer, as the writer ends only once that flag is set.
        // Some scenarios quit by themselves, so both calls have to work a second time too.
        test::expect_in_child_process([&] {
            g_errors.clear();
            n64os::install_error_callbacks({capture_error});
            recomp::set_config_path(folder.path());
            recomp::launch_registered_game("save.test", "");
            recomp::set_current_save_type(recomp::SaveType::all_kinds);
            scenario();
            recomp::request_quit();
            recomp::stop_save_writer();
        });
    }

    std::filesystem::path save_path() const { return folder.path() / "saves" / "save.test.bin"; }
    std::filesystem::path bak_path() const { return folder.path() / "saves" / "save.test.bin.bak"; }

    // Belongs to the fixture and not to the scenario, so files written by one child process are
    // still there for the next one in the same test.
    test::TempFolder folder;
};

TEST_F(SaveStorage, EepromCallsMoveBytesInTheConsoleOrderAndCheckTheirRange) {
    in_fresh_process([&] {
        recomp::open_save_data(rdram);
        EXPECT_EQ(recomp::current_save_path(), save_path());

        RegisterContext ctx;
        osEepromProbe_recomp(rdram, &ctx);
        // 2 is the N64 library's code for a 16 kbit EEPROM, reported here for the save type that
        // holds all kinds.
        EXPECT_EQ(recomp::arg_s32(&ctx, reg::v0), 2);

        test::stage_bytes(rdram, kData, {1, 2, 3, 4, 5, 6, 7, 8});
        // A block is 8 bytes, so block 3 covers bytes 24 to 31 of the buffer.
        EXPECT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 3, kData), 0);
        std::vector<std::uint8_t> slot(80);
        for (std::size_t i = 0; i < slot.size(); i++) slot[i] = static_cast<std::uint8_t>(0xA0 + i);
        test::stage_bytes(rdram, kData + 0x100, slot);
        // Block 4 starts at byte 32, right after the block written before, and 80 bytes end at
        // 112. A write that was off by one block would damage its neighbour and show in the
        // comparisons below.
        EXPECT_EQ(eeprom_call(osEepromLongWrite_recomp, rdram, 4, kData + 0x100, 80), 0);

        std::vector<std::uint8_t> buffer = recomp::save_buffer_snapshot();
        ASSERT_EQ(buffer.size(), 0x20000u);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 24, buffer.begin() + 32),
                  (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 32, buffer.begin() + 112), slot);

        EXPECT_EQ(eeprom_call(osEepromRead_recomp, rdram, 3, kBack), 0);
        EXPECT_EQ(test::read_bytes(rdram, kBack, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(eeprom_call(osEepromLongRead_recomp, rdram, 4, kBack + 0x100, 80), 0);
        EXPECT_EQ(test::read_bytes(rdram, kBack + 0x100, 80), slot);

        // A range past the buffer copies nothing.
        recomp::fill_rdram(rdram, kBack + 0x200, 0x5A, 16);
        testing::internal::CaptureStderr();
        // Block 0x3FFF starts at byte 131064, so 8 of the 16 bytes would still fit into the
        // 131072-byte buffer. The whole call is refused. The write after it starts exactly at the
        // end, at 0x4000 * 8 = 131072.
        EXPECT_EQ(eeprom_call(osEepromLongRead_recomp, rdram, 0x3FFF, kBack + 0x200, 16), -1);
        EXPECT_EQ(eeprom_call(osEepromLongWrite_recomp, rdram, 0x4000, kData, 8), -1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("leave the 131072-byte save buffer"), std::string::npos);
        // The 0x5A filling is intact, so not even the 8 bytes within range were copied.
        EXPECT_EQ(test::read_bytes(rdram, kBack + 0x200, 16), std::vector<std::uint8_t>(16, 0x5A));
    });
}

// A durable writer that holds the first write until the test lets it go, so that the changes made
// meanwhile wait for the writer's next batches whatever the host's load (a game thread that paused
// for the quiet window in the middle of a burst would split it).
struct HeldWrite {
    // One mutex guards both flags and one condition variable serves both directions: the writer
    // announces held, the test answers with released.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
};
HeldWrite g_held_write;
bool holding_writer(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* reason) {
    {
        std::unique_lock lock(g_held_write.mutex);
        g_held_write.held = true;
        g_held_write.changed.notify_all();
        // Blocks the writer thread inside its first write. Since released stays true afterwards,
        // later writes pass straight through.
        g_held_write.changed.wait(lock, [] { return g_held_write.released; });
    }
    return platform::write_file_durably(path, bytes, reason);
}

TEST_F(SaveStorage, ABurstOfChangesIsFoldedIntoOneWritePer129Changes) {
    in_fresh_process([&] {
        // Installed before the save data is opened, so that the very first write already goes
        // through it.
        recomp::set_save_file_writer(holding_writer);
        recomp::open_save_data(rdram);
        test::stage_bytes(rdram, kData, {9, 8, 7, 6, 5, 4, 3, 2});
        ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
        {
            std::unique_lock lock(g_held_write.mutex);
            // The burst may start only when the writer is known to be inside the first write.
            // Otherwise some of the 200 changes could join that write and the count of 3 would not
            // hold.
            ASSERT_TRUE(g_held_write.changed.wait_for(lock, 10s, [] { return g_held_write.held; }));
        }
        for (int i = 0; i < 200; i++) {
            // The blocks repeat after 64, so these writes touch bytes 0 to 511 again and again.
            // Changes are counted per call, not per distinct block or value.
            ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, static_cast<std::uint32_t>(i % 64), kData), 0);
        }
        {
            std::lock_guard lock(g_held_write.mutex);
            g_held_write.released = true;
            g_held_write.changed.notify_all();
        }
        // The first change's write, then 129 changes and 71.
        ASSERT_TRUE(wait_for([] { return recomp::save_file_commit_count() >= 3; }));
        // The flush handshake returns once the writer has finished the batch in progress.
        ASSERT_TRUE(recomp::switch_save_file({}, "save.test"));
        // The wait above only proves at least 3 commits. After the handshake the number is final:
        // 1 for the first change and 2 for the 200 that waited, as 129 + 71. A fourth would mean
        // that the burst was split.
        EXPECT_EQ(recomp::save_file_commit_count(), 3u);
        EXPECT_EQ(test::read_file(save_path()), recomp::save_buffer_snapshot());
        EXPECT_TRUE(test::temporaries_of(save_path()).empty());
        recomp::set_save_file_writer(nullptr);
    });
}

TEST_F(SaveStorage, AChangeJustBeforeQuitReachesTheFile) {
    in_fresh_process([&] {
        recomp::open_save_data(rdram);
        test::stage_bytes(rdram, kData, {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8});
        ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
        // There is no wait for a commit before the quit. The change may still be pending, so
        // stop_save_writer must return only after it has been written.
        recomp::request_quit();
        recomp::stop_save_writer();
        EXPECT_FALSE(recomp::save_writer_running());
        std::vector<std::uint8_t> file = test::read_file(save_path());
        ASSERT_EQ(file.size(), 0x20000u);
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 8),
                  (std::vector<std::uint8_t>{0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8}));
    });
}

// A short save beside a good backup: the backup is loaded, the damaged file is kept aside, and
// the writes that follow keep the good backup until a good save can take its place.
TEST_F(SaveStorage, ADamagedSaveBesideAGoodBackupLoadsTheBackupAndNeverCostsIt) {
    in_fresh_process([&] {
        std::filesystem::create_directories(save_path().parent_path());
        // The marks in the first and the last byte show that the backup was loaded over its full
        // length.
        std::vector<std::uint8_t> good(0x20000, 0);
        good[0] = 0xBA;
        good[0x1FFFF] = 0xCC;
        test::write_file(bak_path(), good);
        test::write_file(save_path(), {1, 2, 3, 4, 5});
        recomp::open_save_data(rdram);
        // The load has to fill the buffer from the backup before the game can write, or the next
        // commit would save a buffer without the old progress.
        EXPECT_EQ(recomp::save_buffer_snapshot(), good);
        ASSERT_EQ(g_errors.size(), 1u);
        EXPECT_NE(g_errors[0].find(save_path().string() + "\nis damaged"), std::string::npos) << g_errors[0];
        EXPECT_EQ(test::read_file(save_path().string() + ".damaged"), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));

        // The first commit has no good save to rotate: the backup stays. The second keeps the first.
        test::stage_bytes(rdram, kData, {1, 1, 1, 1, 1, 1, 1, 1});
        // Changes bytes 0 to 7 and leaves the rest as loaded. The file written next therefore
        // starts with 1 and still ends with the backup's 0xCC.
        ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
        ASSERT_TRUE(wait_for([] { return recomp::save_file_commit_count() >= 1; }));
        EXPECT_EQ(test::read_file(bak_path()), good);
        std::vector<std::uint8_t> first = test::read_file(save_path());
        ASSERT_EQ(first.size(), 0x20000u);
        EXPECT_EQ(first[0], 1);
        EXPECT_EQ(first[0x1FFFF], 0xCC);
        test::stage_bytes(rdram, kData, {2, 2, 2, 2, 2, 2, 2, 2});
        ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
        ASSERT_TRUE(wait_for([] { return recomp::save_file_commit_count() >= 2; }));
        // The save of the first commit has the right size, so the second commit may move it into
        // the backup's place.
        EXPECT_EQ(test::read_file(bak_path()), first);
        EXPECT_EQ(test::read_file(save_path())[0], 2);
        // Still the one report from the load: the damaged file was already moved aside, so the
        // commits found nothing more to report.
        EXPECT_EQ(g_errors.size(), 1u);
    });
}

TEST_F(SaveStorage, AFailedWriteIsReportedAndLeavesTheSaveUntouched) {
    in_fresh_process([&] {
        std::filesystem::create_directories(save_path().parent_path());
        std::vector<std::uint8_t> good(0x20000, 0x77);
        // A save of the full size, so the load accepts it and the later write must try to keep it
        // as the backup.
        test::write_file(save_path(), good);
        recomp::open_save_data(rdram);
        // A folder with files in the backup's place: the good save cannot be kept, so nothing is written.
        std::filesystem::create_directories(save_path().string() + ".bak/inside");
        test::stage_bytes(rdram, kData, {3, 3, 3, 3, 3, 3, 3, 3});
        ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
        recomp::request_quit();
        recomp::stop_save_writer();
        // Checks that there is a report but not how many, since the writer can try again at the
        // quit and report the loss as well.
        ASSERT_FALSE(g_errors.empty());
        EXPECT_NE(g_errors[0].find("Failed to write to the save file."), std::string::npos);
        // The backup step comes before the replacement, so when it fails the save still holds its
        // old bytes.
        EXPECT_EQ(test::read_file(save_path()), good);
        EXPECT_EQ(recomp::save_file_commit_count(), 0u);
    });
}

// A full disk, imitated through the writer's seam: the next `g_full_disk_writes` durable writes
// fail as a full disk fails them; every other write reaches the disk.
std::atomic<int> g_full_disk_writes{0};
bool full_disk_writer(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* reason) {
    // Takes one failure from the counter, if any is left. A failed exchange reloads left, and the
    // loop ends either with a successful decrement, where left keeps the old positive value, or
    // with left at 0. With the counter at 1, the first call sees 1, stores 0 and fails; the next
    // sees 0 and writes to the disk. The counter is atomic because the test thread sets and polls
    // it while the writer thread uses it.
    int left = g_full_disk_writes.load();
    while (left > 0 && !g_full_disk_writes.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0) {
        *reason = "write " + path.string() + ".temp-00000000deadbeef: No space left on device";
        return false;
    }
    return platform::write_file_durably(path, bytes, reason);
}

// A save written while the disk is full stays pending and lands once there is room: at the quit
// (nothing changed since), after the retry delay (without a change), or with the next change. The
// box hears of each run of failures once, with the system's reason; the terminal of every failure
// and of the write that lands.
TEST_F(SaveStorage, ASaveThatCouldNotBeWrittenIsWrittenAgainUntilItLands) {
    enum class Lands { at_the_quit, after_the_delay, with_the_next_change };
    for (Lands lands : {Lands::at_the_quit, Lands::after_the_delay, Lands::with_the_next_change}) {
        SCOPED_TRACE(static_cast<int>(lands));
        // The three rounds share the fixture's folder, so the files of the round before have to
        // go.
        std::filesystem::remove_all(folder.path() / "saves");
        in_fresh_process([&] {
            std::filesystem::create_directories(save_path().parent_path());
            const std::vector<std::uint8_t> old_save(0x20000, 0x44);
            test::write_file(save_path(), old_save);
            recomp::set_save_file_writer(full_disk_writer);
            // The delay picks what causes the next attempt. With 0 ms the writer retries by
            // itself; with one hour no timed retry can come within the test, so just the quit or
            // the next change can land the save.
            recomp::set_save_retry_delay(lands == Lands::after_the_delay ? 0ms : 1h);
            recomp::open_save_data(rdram);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            // Three failures in a row are needed for the terminal message of attempt 3; the other
            // rounds need a single one.
            g_full_disk_writes = lands == Lands::after_the_delay ? 3 : 1;
            test::stage_bytes(rdram, kData, {5, 5, 5, 5, 5, 5, 5, 5});
            ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
            // At 0 the last failure has been handed out, so the next durable write reaches the
            // disk.
            ASSERT_TRUE(wait_for([] { return g_full_disk_writes.load() == 0; }));
            switch (lands) {
                case Lands::at_the_quit:
                    // No change and no timed retry has come since the failure, so the save is
                    // still pending until the quit below.
                    EXPECT_EQ(recomp::save_file_commit_count(), 0u);
                    recomp::request_quit();
                    recomp::stop_save_writer();
                    break;
                case Lands::after_the_delay:
                    EXPECT_TRUE(wait_for([] { return recomp::save_file_commit_count() == 1; }));
                    break;
                case Lands::with_the_next_change:
                    // Block 1 covers bytes 8 to 15, so byte 0 keeps the 5 of the change that
                    // failed. The check of that byte further down shows that the landing write
                    // carries both changes.
                    test::stage_bytes(rdram, kData, {6, 6, 6, 6, 6, 6, 6, 6});
                    ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 1, kData), 0);
                    EXPECT_TRUE(wait_for([] { return recomp::save_file_commit_count() == 1; }));
                    break;
            }
            const std::string out = testing::internal::GetCapturedStdout();
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(recomp::save_file_commit_count(), 1u);
            EXPECT_EQ(test::read_file(save_path()), recomp::save_buffer_snapshot());
            EXPECT_EQ(test::read_file(save_path())[0], 5);
            // The failed attempts did not touch the backup: it holds the save from before the
            // first of them, moved there by the one write that landed.
            EXPECT_EQ(test::read_file(bak_path()), old_save);
            const int failures = lands == Lands::after_the_delay ? 3 : 1;
            EXPECT_NE(out.find("was written after " + std::to_string(failures) + " failed attempt"), std::string::npos)
                << out;
            // Three failures in a row still give one box; the later ones go to the terminal only.
            // A new run of failures begins after a write has landed.
            ASSERT_EQ(g_errors.size(), 1u) << "one box for the run of failures";
            EXPECT_NE(g_errors[0].find("Failed to write to the save file."), std::string::npos) << g_errors[0];
            EXPECT_NE(g_errors[0].find("No space left on device"), std::string::npos) << g_errors[0];
            if (failures > 1) {
                EXPECT_NE(err.find("Writing the save file failed again (attempt 3): write "), std::string::npos) << err;
            }
            recomp::set_save_file_writer(nullptr);
        });
    }
}

// A save that never lands is written at every chance and then said to be lost, in the box too with
// its path and the reason, and the run has failed (the program ends with status 1); a later run of
// failures is shown in the box again.
TEST_F(SaveStorage, ASaveThatNeverLandsIsSaidToBeLostInTheBoxAndFailsTheRunAndEachRunOfFailuresIsShown) {
    in_fresh_process([&] {
        recomp::set_save_file_writer(full_disk_writer);
        // Rules out timed retries, so the attempts come from the changes and the quit alone.
        recomp::set_save_retry_delay(1h);
        recomp::open_save_data(rdram);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The first run of failures is one write long. The next change lands, which ends that run
        // and lets the following failure open a box again.
        g_full_disk_writes = 1;
        test::stage_bytes(rdram, kData, {7, 7, 7, 7, 7, 7, 7, 7});
        ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
        ASSERT_TRUE(wait_for([] { return g_full_disk_writes.load() == 0; }));
        ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
        ASSERT_TRUE(wait_for([] { return recomp::save_file_commit_count() == 1; }));
        // Far more failures than there will be attempts, so nothing lands from here on.
        g_full_disk_writes = 1000;
        // The bytes equal those already in the file, yet the call still counts as a change and
        // starts a write.
        ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
        // Makes sure that the attempt for this change has begun before the quit. The message below
        // counts 3 attempts, so the others were made during the quit.
        ASSERT_TRUE(wait_for([] { return g_full_disk_writes.load() < 1000; }));
        recomp::request_quit();
        recomp::stop_save_writer();
        // Taken just to end the capture; the text is not checked.
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(g_errors.size(), 3u) << "two runs of failures and the loss";
        const std::string& lost = g_errors[2];
        // A position of 0 means that the message begins with this text.
        EXPECT_EQ(lost.find("The save file\n" + save_path().string() + "\ncould not be written (3 attempts, the last: write "),
                  0u) << lost;
        EXPECT_NE(lost.find("No space left on device"), std::string::npos) << lost;
        EXPECT_NE(lost.find("the progress since the last save that was written is lost."), std::string::npos) << lost;
        EXPECT_NE(err.find(lost), std::string::npos) << "on the terminal too:\n" << err;
        EXPECT_TRUE(recomp::run_failed());
        // The one commit is the write that landed between the two runs of failures.
        EXPECT_EQ(recomp::save_file_commit_count(), 1u);
        recomp::set_save_file_writer(nullptr);
    });
}

// The saves folder as a listing: file name to bytes, a folder as nullopt.
using Bytes = std::vector<std::uint8_t>;
using Listing = std::map<std::string, std::optional<Bytes>>;

void create_listing(const std::filesystem::path& folder, const Listing& listing) {
    for (const auto& [name, bytes] : listing) {
        if (bytes) {
            test::write_file(folder / name, *bytes);
        } else {
            // The inner folder keeps the folder from being empty, so it cannot simply be replaced
            // by a rename or removed as an empty directory.
            std::filesystem::create_directories(folder / name / "inside");
        }
    }
}

// Looks at the top level alone and gives a folder as nullopt, so a listing read back can be
// compared directly with the one it was created from.
Listing read_listing(const std::filesystem::path& folder) {
    Listing listing;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        listing[name] = entry.is_directory() ? std::nullopt : std::optional<Bytes>(test::read_file(entry.path()));
    }
    return listing;
}

// The good saves have exactly the 512 bytes of a 4 kbit EEPROM and differ in content, so a test
// can tell which one was loaded. kLong is a single byte over, to show that the size must match
// exactly and not just be enough. kZeros is the buffer expected when nothing could be loaded.
const Bytes kGoodA(512, 0xA1);
const Bytes kGoodB(512, 0xB2);
const Bytes kShort{1, 2, 3, 4, 5};
const Bytes kLong(513, 0x0F);
const Bytes kZeros(512, 0);

// The load and write rules over a 512-byte save, without the writer thread.
class SaveFileRules : public ::testing::Test {
protected:
    void SetUp() override {
        g_errors.clear();
        // No save data is opened here, so loads and writes run on the test's own thread and their
        // results can be checked at once, without waiting.
        n64os::install_error_callbacks({capture_error});
        recomp::set_config_path(folder.path());
        recomp::set_current_save_type(recomp::SaveType::eeprom_4kbit);
        recomp::set_save_file_name({}, "slot");
    }
    // The callbacks are process-wide and these tests do not run in a child process, so they are
    // taken out again for the tests that follow.
    void TearDown() override { n64os::install_error_callbacks({}); }

    std::filesystem::path saves() const { return folder.path() / "saves"; }
    // A saves folder holding exactly the listing, and no reports yet.
    void start_with(const Listing& listing) {
        std::filesystem::remove_all(saves());
        std::filesystem::create_directories(saves());
        create_listing(saves(), listing);
        g_errors.clear();
    }
    // Expects the reports in this order and no others. An entry is appended to the saves folder's
    // path, so it can go on past the file name: "slot.bin\nis damaged" matches a report with the
    // full path, a line break and those words.
    void expect_reports(const std::vector<std::string>& expected) {
        ASSERT_EQ(g_errors.size(), expected.size()) << (g_errors.empty() ? "" : g_errors[0]);
        for (std::size_t i = 0; i < expected.size(); i++) {
            EXPECT_NE(g_errors[i].find((saves() / expected[i]).string()), std::string::npos) << g_errors[i];
        }
    }

    test::TempFolder folder;
};

TEST_F(SaveFileRules, OnlyAFileOfTheSaveSizeLoadsAndEveryDamagedFileIsKeptAside) {
    struct Case {
        const char* name;
        Listing before;
        Bytes loaded;
        std::vector<std::string> reports;  // what each report starts with, after the folder
        Listing after;
    };
    // Damage means a wrong size. The backup is examined even when the save is good, and a damaged
    // one is moved aside too. A folder in the save's place is reported but stays where it is, and
    // a taken ".damaged" name leads to "-2" so that the earlier copy survives.
    const Case cases[] = {
        {"no save yet", {}, kZeros, {}, {}},
        {"a good save wins over its backup",
         {{"slot.bin", kGoodA}, {"slot.bin.bak", kGoodB}}, kGoodA, {},
         {{"slot.bin", kGoodA}, {"slot.bin.bak", kGoodB}}},
        {"a short save", {{"slot.bin", kShort}}, kZeros,
         {"slot.bin\nis damaged: it holds 5 bytes, a save holds 512. It was kept as\n"},
         {{"slot.bin.damaged", kShort}}},
        {"an oversize save", {{"slot.bin", kLong}}, kZeros,
         {"slot.bin\nis damaged: it holds 513 bytes"}, {{"slot.bin.damaged", kLong}}},
        {"a short save beside a good backup",
         {{"slot.bin", kShort}, {"slot.bin.bak", kGoodB}}, kGoodB, {"slot.bin\nis damaged"},
         {{"slot.bin.damaged", kShort}, {"slot.bin.bak", kGoodB}}},
        {"a damaged backup and no save", {{"slot.bin.bak", kShort}}, kZeros, {"slot.bin.bak\nis damaged"},
         {{"slot.bin.bak.damaged", kShort}}},
        {"a damaged backup beside a good save", {{"slot.bin", kGoodA}, {"slot.bin.bak", kLong}}, kGoodA,
         {"slot.bin.bak\nis damaged: it holds 513 bytes, a save holds 512. It was kept as\n"},
         {{"slot.bin", kGoodA}, {"slot.bin.bak.damaged", kLong}}},
        {"a damaged save and a damaged backup",
         {{"slot.bin", kLong}, {"slot.bin.bak", kShort}}, kZeros,
         {"slot.bin\nis damaged", "slot.bin.bak\nis damaged"},
         {{"slot.bin.damaged", kLong}, {"slot.bin.bak.damaged", kShort}}},
        {"an earlier damaged copy is never replaced",
         {{"slot.bin", kShort}, {"slot.bin.damaged", kLong}}, kZeros, {"slot.bin\nis damaged"},
         {{"slot.bin.damaged", kLong}, {"slot.bin.damaged-2", kShort}}},
        {"a folder in the save's place, good backup",
         {{"slot.bin", std::nullopt}, {"slot.bin.bak", kGoodB}}, kGoodB, {"slot.bin\nis not a file"},
         {{"slot.bin", std::nullopt}, {"slot.bin.bak", kGoodB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_with(c.before);
        recomp::load_save_file();
        EXPECT_EQ(recomp::save_buffer_snapshot(), c.loaded);
        expect_reports(c.reports);
        // Comparing the complete folder also catches files left over or lost, not just wrong
        // contents.
        EXPECT_EQ(read_listing(saves()), c.after);
    }
}

// The load removes the stale temporary files that killed writes of the save and of its backup
// left, and nothing else.
TEST_F(SaveFileRules, TheLoadRemovesWhatKilledWritesOfTheSaveLeft) {
    // Near misses of the temporary name: no suffix, a suffix that is not hexadecimal, a longer
    // word, and another save's file. They are made stale as well, so it must be the name that
    // keeps them.
    const Listing kept = {{"slot.bin", kGoodA},
                          {"slot.bin.temp", kShort},
                          {"slot.bin.temp-xyz", kShort},
                          {"slot.bin.temporary", kShort},
                          {"other.bin.temp-0123456789abcdef", kShort}};
    Listing before = kept;
    // The removable pattern is the save's or the backup's name followed by ".temp-" and 16
    // hexadecimal digits.
    before["slot.bin.temp-0123456789abcdef"] = kLong;
    before["slot.bin.bak.temp-fedcba9876543210"] = kLong;
    start_with(before);
    for (const auto& [name, bytes] : before) test::make_stale(saves() / name);
    // Its name matches the pattern but it is not in the listing aged above, so its age alone keeps
    // it.
    test::write_file(saves() / "slot.bin.temp-00000000000000ff", kShort);  // written just now: a write may be under way

    recomp::load_save_file();
    EXPECT_EQ(recomp::save_buffer_snapshot(), kGoodA);
    Listing after = kept;
    after["slot.bin.temp-00000000000000ff"] = kShort;
    EXPECT_EQ(read_listing(saves()), after);
    // Removing the leftovers is not worth a box: no report is expected.
    expect_reports({});
}

TEST_F(SaveFileRules, TheBackupOnlyEverKeepsAGoodSave) {
    // Differs from both good saves, so the listing shows which image ended up as save and which as
    // backup.
    const Bytes fresh(512, 0x5E);
    struct Case {
        const char* name;
        Listing before;
        bool written;
        std::vector<std::string> reports;
        Listing after;
    };
    const Case cases[] = {
        {"the first save", {}, true, {}, {{"slot.bin", fresh}}},
        {"a good save becomes the backup",
         {{"slot.bin", kGoodA}, {"slot.bin.bak", kGoodB}}, true, {},
         {{"slot.bin", fresh}, {"slot.bin.bak", kGoodA}}},
        {"a save damaged since the load is kept aside, not rotated",
         {{"slot.bin", kShort}, {"slot.bin.bak", kGoodB}}, true, {"slot.bin\nis damaged"},
         {{"slot.bin", fresh}, {"slot.bin.bak", kGoodB}, {"slot.bin.damaged", kShort}}},
        {"a folder in the save's place fails and keeps the backup",
         {{"slot.bin", std::nullopt}, {"slot.bin.bak", kGoodB}}, false, {},
         {{"slot.bin", std::nullopt}, {"slot.bin.bak", kGoodB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_with(c.before);
        std::string reason;
        // A failure comes back through the result and the reason, which is empty exactly when the
        // write succeeded. That is why the folder case expects no report in the box.
        EXPECT_EQ(recomp::write_save_image(saves() / "slot.bin", fresh, reason), c.written) << reason;
        EXPECT_EQ(reason.empty(), c.written) << reason;
        expect_reports(c.reports);
        EXPECT_EQ(read_listing(saves()), c.after);
    }
}

// A save that is a link (into a synced folder) stays a link: the load reads the file it names and
// that file's backup, a damaged one is kept aside there, and each write replaces that file, with
// its backup beside it. Nothing but the link is in the saves folder.
TEST_F(SaveFileRules, ALinkedSaveIsWrittenToTheFileItNames) {
    const Bytes fresh(512, 0x5E);
    const std::filesystem::path synced = folder.path() / "synced";
    struct Case {
        const char* name;
        Listing before;  // the synced folder's
        Bytes loaded;
        const char* report;  // the start of the one report, after the synced folder; none when null
        Listing after;       // the synced folder's after the load and one write
    };
    const Case cases[] = {
        {"a good save", {{"slot.bin", kGoodA}, {"slot.bin.bak", kGoodB}}, kGoodA, nullptr,
         {{"slot.bin", fresh}, {"slot.bin.bak", kGoodA}}},
        {"a damaged save beside a good backup", {{"slot.bin", kShort}, {"slot.bin.bak", kGoodB}}, kGoodB,
         "slot.bin\nis damaged",
         {{"slot.bin", fresh}, {"slot.bin.bak", kGoodB}, {"slot.bin.damaged", kShort}}},
        {"no save there yet", {}, kZeros, nullptr, {{"slot.bin", fresh}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the saves folder and with it the link of the round before. Removing a link leaves
        // its target alone, so the synced folder has to be emptied separately.
        start_with({});
        std::filesystem::remove_all(synced);
        std::filesystem::create_directories(synced);
        create_listing(synced, c.before);
        // A relative target is resolved from the folder that holds the link, so ../synced/slot.bin
        // means the synced folder beside saves. In the last case the link names a file that does
        // not exist yet, and the write has to create it there.
        std::filesystem::create_symlink("../synced/slot.bin", saves() / "slot.bin");

        recomp::load_save_file();
        EXPECT_EQ(recomp::save_buffer_snapshot(), c.loaded);
        std::string reason;
        EXPECT_TRUE(recomp::write_save_image(saves() / "slot.bin", fresh, reason)) << reason;
        ASSERT_EQ(g_errors.size(), c.report != nullptr ? 1u : 0u);
        if (c.report != nullptr) {
            // The report names the resolved file and not the link. The expected path is made
            // canonical as well, in case the temporary folder is itself reached through a link.
            const std::string named = "The save file\n" + std::filesystem::weakly_canonical(synced).string() + "/";
            EXPECT_EQ(g_errors[0].rfind(named + c.report, 0), 0u) << g_errors[0];
        }
        EXPECT_EQ(read_listing(synced), c.after);
        // A rename onto the link's own name would have replaced the link with a plain file; the
        // unchanged target shows that the write went to the file behind it.
        EXPECT_EQ(std::filesystem::read_symlink(saves() / "slot.bin"), "../synced/slot.bin");
        std::vector<std::string> in_saves;
        for (const auto& entry : std::filesystem::directory_iterator(saves())) {
            in_saves.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(in_saves, std::vector<std::string>{"slot.bin"});
    }
}

TEST(SaveFiles, CommitKeepsTheOldFileAsBackupAndFailsWithoutATemporaryFile) {
    test::TempFolder folder;
    std::filesystem::path path = folder / "settings.json";
    test::write_file(path, {'o', 'l', 'd'});
    {
        // The inner scope closes the stream, so the text is flushed to the temporary file before
        // the commit reads or moves it.
        std::ofstream temp = recomp::open_temp_output_file(path);
        temp << "new";
    }
    EXPECT_TRUE(recomp::commit_temp_output_file(path));
    EXPECT_EQ(test::read_file(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(test::read_file(path.string() + ".bak"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(test::temporaries_of(path).empty());

    // The first commit used up the temporary file. A second one has nothing to commit and must
    // fail without touching the file or moving it into the backup.
    EXPECT_FALSE(recomp::commit_temp_output_file(path));
    EXPECT_EQ(test::read_file(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));

    // Both files exist now, with "old" in the backup, so reading "new" shows that the backup is
    // just the second choice.
    std::ifstream preferred = recomp::open_input_file_or_backup(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(preferred), {}), "new");
}

// The backup is written as the file is (a new file in place, durably, with the file's mode):
// a link planted under the backup's name is replaced, never written through.
TEST(SaveFiles, TheCommittedBackupIsAFileOfItsOwn) {
    test::TempFolder folder;
    std::filesystem::path path = folder / "mods.json";
    std::filesystem::path elsewhere = folder / "elsewhere.txt";
    test::write_file(path, {'o', 'l', 'd'});
    // A mode tighter than new files usually get, so a copy created with default permissions would
    // show below.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    test::write_file(elsewhere, {'k', 'e', 'p', 't'});
    std::filesystem::create_symlink(elsewhere, path.string() + ".bak");
    {
        std::ofstream temp = recomp::open_temp_output_file(path);
        temp << "new";
    }
    ASSERT_TRUE(recomp::commit_temp_output_file(path));
    const std::filesystem::path backup = path.string() + ".bak";
    EXPECT_FALSE(std::filesystem::is_symlink(backup));
    EXPECT_EQ(test::read_file(backup), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // Writing through the link would have put "old" into this file.
    EXPECT_EQ(test::read_file(elsewhere), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    struct stat status {};
    ASSERT_EQ(::stat(backup.c_str(), &status), 0);
    // The mask keeps the permission bits with set-id and sticky, and drops the file type that
    // st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777u, 0600u);
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777u, 0600u);
}

TEST(SaveFiles, SwitchingTheSaveFileAcceptsOnlyPlainNames) {
    test::TempFolder folder;
    recomp::set_config_path(folder.path());
    // A known starting name, so that a refused switch can be seen to leave the current path as it
    // was.
    recomp::set_save_file_name({}, "start");
    struct Case {
        const char* subfolder;
        const char* name;
    };
    // Refused are names that are empty, "." or "..", names with a slash or backslash, and
    // subfolders that are absolute, hold a backslash or contain "..". For example, a/../../b would
    // resolve to a place outside the saves folder.
    const Case refused[] = {{"", "../escape"}, {"", "a/b"},        {"/etc", "x"}, {"..", "x"},
                            {"a/../../b", "x"}, {"", ""},          {"", ".."},    {"", "."},
                            {"a\\b", "x"},      {"", "back\\slash"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.subfolder) + " | " + c.name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(recomp::switch_save_file(c.subfolder, c.name));
        // Ends the capture started in this round; without it the next round could not start its
        // own.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(recomp::current_save_path(), folder.path() / "saves" / "start.bin");
    }
    // With no writer running the switch answers at once.
    EXPECT_TRUE(recomp::switch_save_file("mods/one", "slot"));
    // A subfolder may have several levels, although a slash in the name is refused. The switch
    // also creates the folders, so a later write finds its place.
    EXPECT_EQ(recomp::current_save_path(), folder.path() / "saves" / "mods" / "one" / "slot.bin");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "saves" / "mods" / "one"));
}

}  // namespace save_storage_test
}  // namespace
