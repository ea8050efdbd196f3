#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "n64os/callbacks.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/rdram.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/save_storage.hpp"
#include "support/rom_files.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kData = 0x80300000u;
constexpr std::uint32_t kBack = 0x80310000u;

std::vector<std::string> g_errors;
void capture_error(const char* text) { g_errors.emplace_back(text); }

std::int32_t eeprom_call(RecompiledFunction* fn, std::uint8_t* rdram, std::uint32_t block, std::uint32_t addr,
                         std::uint32_t count = 0) {
    RegisterContext ctx = test::context_with_stack(0x80700000u);
    return recomp::call<std::int32_t>(rdram, &ctx, fn, 0u, block, addr, count);
}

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
// data runs in a fresh process (ctest runs each test on its own) and ends with quit.
class SaveStorage : public RdramTest {
protected:
    void SetUp() override {
        if (recomp::quit_requested() || recomp::save_writer_running()) {
            GTEST_SKIP() << "needs a fresh process";
        }
        g_errors.clear();
        n64os::install_error_callbacks({capture_error});
        recomp::set_config_path(folder.path());
        recomp::launch_registered_game("save.test", "");
        recomp::set_current_save_type(recomp::SaveType::all_kinds);
    }
    void TearDown() override {
        recomp::request_quit();
        recomp::stop_save_writer();
    }

    std::filesystem::path save_path() const { return folder.path() / "saves" / "save.test.bin"; }

    test::TempFolder folder;
};

TEST_F(SaveStorage, EepromCallsMoveBytesInTheConsoleOrderAndCheckTheirRange) {
    recomp::open_save_data(rdram);
    EXPECT_EQ(recomp::current_save_path(), save_path());

    RegisterContext ctx;
    osEepromProbe_recomp(rdram, &ctx);
    EXPECT_EQ(recomp::arg_s32(&ctx, reg::v0), 2);

    test::stage_bytes(rdram, kData, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 3, kData), 0);
    std::vector<std::uint8_t> slot(80);
    for (std::size_t i = 0; i < slot.size(); i++) slot[i] = static_cast<std::uint8_t>(0xA0 + i);
    test::stage_bytes(rdram, kData + 0x100, slot);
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
    EXPECT_EQ(eeprom_call(osEepromLongRead_recomp, rdram, 0x3FFF, kBack + 0x200, 16), -1);
    EXPECT_EQ(eeprom_call(osEepromLongWrite_recomp, rdram, 0x4000, kData, 8), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("leave the 131072-byte save buffer"), std::string::npos);
    EXPECT_EQ(test::read_bytes(rdram, kBack + 0x200, 16), std::vector<std::uint8_t>(16, 0x5A));
}

TEST_F(SaveStorage, ABurstOfChangesIsFoldedIntoOneWritePer129Changes) {
    recomp::open_save_data(rdram);
    test::stage_bytes(rdram, kData, {9, 8, 7, 6, 5, 4, 3, 2});
    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, static_cast<std::uint32_t>(i % 64), kData), 0);
    }
    ASSERT_TRUE(wait_for([] { return recomp::save_file_commit_count() >= 2; }));
    // The flush handshake returns once the writer has finished the batch in progress.
    ASSERT_TRUE(recomp::switch_save_file({}, "save.test"));
    EXPECT_EQ(recomp::save_file_commit_count(), 2u);
    EXPECT_EQ(test::read_file(save_path()), recomp::save_buffer_snapshot());
    EXPECT_FALSE(std::filesystem::exists(save_path().string() + ".temp"));
}

TEST_F(SaveStorage, AChangeJustBeforeQuitReachesTheFile) {
    recomp::open_save_data(rdram);
    test::stage_bytes(rdram, kData, {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8});
    ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
    recomp::request_quit();
    recomp::stop_save_writer();
    EXPECT_FALSE(recomp::save_writer_running());
    std::vector<std::uint8_t> file = test::read_file(save_path());
    ASSERT_EQ(file.size(), 0x20000u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 8),
              (std::vector<std::uint8_t>{0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8}));
}

TEST_F(SaveStorage, TheBackupIsLoadedWhenTheSaveCannotBeOpenedAndKeptOnEveryCommit) {
    std::filesystem::create_directories(save_path().parent_path());
    test::write_file(save_path().string() + ".bak", {0xBA, 0xCC, 0x00, 0x01});
    recomp::open_save_data(rdram);
    std::vector<std::uint8_t> buffer = recomp::save_buffer_snapshot();
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 5),
              (std::vector<std::uint8_t>{0xBA, 0xCC, 0x00, 0x01, 0x00}));

    // Two commits: the second keeps the first file as the backup.
    test::stage_bytes(rdram, kData, {1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
    ASSERT_TRUE(wait_for([] { return recomp::save_file_commit_count() >= 1; }));
    std::vector<std::uint8_t> first = test::read_file(save_path());
    test::stage_bytes(rdram, kData, {2, 2, 2, 2, 2, 2, 2, 2});
    ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
    ASSERT_TRUE(wait_for([] { return recomp::save_file_commit_count() >= 2; }));
    EXPECT_EQ(test::read_file(save_path().string() + ".bak"), first);
    EXPECT_EQ(test::read_file(save_path())[0], 2);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(SaveStorage, AFailedWriteIsReportedAndLeavesTheSaveUntouched) {
    std::filesystem::create_directories(save_path().parent_path());
    std::vector<std::uint8_t> good(0x20000, 0x77);
    test::write_file(save_path(), good);
    recomp::open_save_data(rdram);
    // A folder in the temporary file's place: the temporary file cannot be written.
    std::filesystem::create_directory(save_path().string() + ".temp");
    test::stage_bytes(rdram, kData, {3, 3, 3, 3, 3, 3, 3, 3});
    ASSERT_EQ(eeprom_call(osEepromWrite_recomp, rdram, 0, kData), 0);
    recomp::request_quit();
    recomp::stop_save_writer();
    ASSERT_FALSE(g_errors.empty());
    EXPECT_NE(g_errors[0].find("Failed to write to the save file."), std::string::npos);
    EXPECT_EQ(test::read_file(save_path()), good);
    EXPECT_EQ(recomp::save_file_commit_count(), 0u);
}

TEST(SaveFiles, CommitKeepsTheOldFileAsBackupAndFailsWithoutATemporaryFile) {
    test::TempFolder folder;
    std::filesystem::path path = folder / "settings.json";
    test::write_file(path, {'o', 'l', 'd'});
    {
        std::ofstream temp = recomp::open_temp_output_file(path);
        temp << "new";
    }
    EXPECT_TRUE(recomp::commit_temp_output_file(path));
    EXPECT_EQ(test::read_file(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(test::read_file(path.string() + ".bak"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".temp"));

    EXPECT_FALSE(recomp::commit_temp_output_file(path));
    EXPECT_EQ(test::read_file(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));

    std::ifstream preferred = recomp::open_input_file_or_backup(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(preferred), {}), "new");
}

TEST(SaveFiles, SwitchingTheSaveFileAcceptsOnlyPlainNames) {
    test::TempFolder folder;
    recomp::set_config_path(folder.path());
    recomp::set_save_file_name({}, "start");
    struct Case {
        const char* subfolder;
        const char* name;
    };
    const Case refused[] = {{"", "../escape"}, {"", "a/b"},        {"/etc", "x"}, {"..", "x"},
                            {"a/../../b", "x"}, {"", ""},          {"", ".."},    {"", "."},
                            {"a\\b", "x"},      {"", "back\\slash"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.subfolder) + " | " + c.name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(recomp::switch_save_file(c.subfolder, c.name));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(recomp::current_save_path(), folder.path() / "saves" / "start.bin");
    }
    // With no writer running the switch answers at once.
    EXPECT_TRUE(recomp::switch_save_file("mods/one", "slot"));
    EXPECT_EQ(recomp::current_save_path(), folder.path() / "saves" / "mods" / "one" / "slot.bin");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "saves" / "mods" / "one"));
}

}  // namespace
