/*
 * Checks the runtime's bookkeeping about games: parsing version texts, registering games, sizing
 * save buffers, and tracking the run status and quit request. The parsing and save type checks are
 * tables of inputs and expected answers. The registry tests use ids of their own, because
 * registrations stay for the life of the process. The status tests need a process in which nothing
 * was started or quit, so they run their scenarios in child processes.
 */
#include <gtest/gtest.h>

#include "recomp/game_registry.hpp"
#include "recomp/runtime_state.hpp"
#include "support/child_process.hpp"

namespace {

using recomp::ProjectVersion;

struct VersionCase {
    const char* text;
    bool ok;
    // Read only when ok is true; the refused cases leave it empty.
    ProjectVersion expected;
};

class ParseProjectVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ParseProjectVersion, ParsesOrLeavesTheRecordUnchanged) {
    const VersionCase& c = GetParam();
    // The sentinel values expose a partial write: "1.2." has two good numbers before it fails, yet
    // all four fields must still hold what they held here.
    ProjectVersion out{9, 9, 9, "untouched"};
    EXPECT_EQ(recomp::parse_project_version(c.text, out), c.ok) << c.text;
    ProjectVersion want = c.ok ? c.expected : ProjectVersion{9, 9, 9, "untouched"};
    EXPECT_EQ(out.major, want.major) << c.text;
    EXPECT_EQ(out.minor, want.minor) << c.text;
    EXPECT_EQ(out.patch, want.patch) << c.text;
    EXPECT_EQ(out.suffix, want.suffix) << c.text;
}

// A component can be at most 65535, so 70000 is refused. Text after the third number is accepted
// when it starts with "-" or "+", and that sign stays in the suffix. Signs before a number, empty
// components and a fourth component are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseProjectVersion,
    ::testing::Values(VersionCase{"1.2.3", true, {1, 2, 3, ""}}, VersionCase{"1.2.3-beta", true, {1, 2, 3, "-beta"}},
                      VersionCase{"1.2.3+7", true, {1, 2, 3, "+7"}},
                      VersionCase{"65535.0.65535", true, {65535, 0, 65535, ""}}, VersionCase{"1.2", false, {}},
                      VersionCase{"1.2.3x", false, {}}, VersionCase{"1..3", false, {}},
                      VersionCase{"70000.0.0", false, {}}, VersionCase{"+1.2.3", false, {}},
                      VersionCase{"1.2.", false, {}}, VersionCase{"1.-2.3", false, {}},
                      VersionCase{"1.2.3.4", false, {}}, VersionCase{"", false, {}}));

TEST(GameRegistry, TheFirstRegistrationOfAnIdStays) {
    recomp::GameRegistration first;
    first.game_id = "registry.first.wins";
    first.display_name = "First";
    first.rom_digest = 1;
    recomp::GameRegistration second = first;
    second.display_name = "Second";
    second.rom_digest = 2;

    EXPECT_TRUE(recomp::register_game(first));
    // Registering a known id again also returns true although its data is dropped, so the result
    // does not tell a caller whose registration is in force.
    EXPECT_TRUE(recomp::register_game(second));
    auto found = recomp::find_registration("registry.first.wins");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->display_name, "First");
    EXPECT_EQ(found->rom_digest, 1u);
    EXPECT_FALSE(recomp::find_registration("registry.never.registered").has_value());
}

TEST(GameRegistryDeathTest, AnEmptyDisplayNameEndsTheProcess) {
    recomp::GameRegistration nameless;
    nameless.game_id = "registry.nameless";
    // The call ends the process with status 1, so GoogleTest runs it in a child and matches the
    // message against its stderr.
    EXPECT_EXIT(recomp::register_game(nameless), ::testing::ExitedWithCode(1), "Game display name was not set.");
}

TEST(SaveTypes, BufferSizesAndEepromAnswers) {
    using recomp::SaveType;
    struct Row {
        SaveType type;
        std::size_t bytes;
        bool eeprom;
        std::int32_t probe;
    };
    // Sizes are in bytes: 4 kbit is 4096 / 8 = 512. The all_kinds type gets the largest buffer and
    // answers the probe like the 16 kbit EEPROM. A value outside the enum behaves like none.
    const Row rows[] = {
        {SaveType::none, 0, false, 0},          {SaveType::eeprom_4kbit, 512, true, 1},
        {SaveType::eeprom_16kbit, 2048, true, 2}, {SaveType::sram, 0x8000, false, 0},
        {SaveType::flash, 0x20000, false, 0},   {SaveType::all_kinds, 0x20000, true, 2},
        {static_cast<SaveType>(17), 0, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.type));
        EXPECT_EQ(recomp::save_buffer_size(r.type), r.bytes);
        EXPECT_EQ(recomp::eeprom_allowed(r.type), r.eeprom);
        EXPECT_EQ(recomp::eeprom_probe_answer(r.type), r.probe);
    }
}

// The status and quit flag are process-wide and never reset: each scenario runs in a child process
// of its own, which starts with neither.
template <typename Scenario>
void in_fresh_process(Scenario scenario) {
    test::expect_in_child_process([&] {
        // Confirms the clean start that the scenario relies on; a failed assertion returns from
        // this lambda before the scenario runs.
        ASSERT_FALSE(recomp::quit_requested());
        ASSERT_EQ(recomp::game_status(), recomp::GameStatus::none);
        scenario();
    });
}

TEST(GameStatus, QuitBeforeAnyStartMovesTheStatusToQuitBeforeStart) {
    in_fresh_process([] {
        recomp::request_quit();
        EXPECT_TRUE(recomp::quit_requested());
        EXPECT_EQ(recomp::game_status(), recomp::GameStatus::quit_before_start);
        // With no running game the id is an empty optional, and reading it throws instead of
        // returning an empty string.
        EXPECT_THROW(recomp::running_game_id(), std::bad_optional_access);
        // A start request racing the quit is ignored.
        recomp::launch_registered_game("late.game", "");
        EXPECT_EQ(recomp::game_status(), recomp::GameStatus::quit_before_start);
        EXPECT_FALSE(recomp::game_started());
    });
}

TEST(GameStatus, QuitWhileRunningKeepsTheStatus) {
    in_fresh_process([] {
        recomp::launch_registered_game("running.game", "mode");
        EXPECT_TRUE(recomp::game_started());
        EXPECT_EQ(recomp::running_game_id(), "running.game");
        EXPECT_EQ(recomp::running_game_mode_id(), "mode");
        recomp::request_quit();
        // The quit flag and the status are separate: the status still says running after the quit,
        // while the game id can no longer be read.
        EXPECT_EQ(recomp::game_status(), recomp::GameStatus::running);
        EXPECT_TRUE(recomp::quit_requested());
        EXPECT_THROW(recomp::running_game_id(), std::bad_optional_access);
    });
}

}  // namespace
