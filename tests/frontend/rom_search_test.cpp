/*
 * Checks how the program looks for its ROM in a folder, how it explains the files it refused and
 * how it reads its arguments. The images are synthetic and the accepted digest is computed from
 * one of them, so no real ROM is needed. The search takes the candidates in path order, stops at
 * the first it accepts and lists those refused before it; the description functions turn that list
 * into text. Many texts are compared in full, so a reworded message has to be changed here too.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "app/app_callbacks.hpp"
#include "app/rom_search.hpp"
#include "recomp/game_registry.hpp"
#include "support/rom_files.hpp"

namespace {

namespace app = zentorik::app;

class RomSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // synthetic_rom(1) and synthetic_rom(2) give images of the same size with different
        // digests, so refusing the second one exercises the digest check alone.
        good = test::synthetic_rom(1);
        digest = recomp::rom_digest(good);
    }
    std::filesystem::path place(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        test::write_file(folder / name, bytes);
        return folder / name;
    }

    test::TempFolder folder;
    std::vector<std::uint8_t> good;
    std::uint64_t digest = 0;
};

TEST_F(RomSearch, TheFirstAcceptedFileInPathOrderWins) {
    place("b.z64", test::synthetic_rom(2));  // right size, wrong digest
    // Capital letters in the extension count as .z64. This file is made after b.z64, so the order
    // of creation cannot give the result; the path order does.
    std::filesystem::path a = place("a.Z64", good);
    place("c.z64", good);  // a second accepted copy sorts later
    EXPECT_EQ(app::find_supported_rom(folder.path(), digest), a);
}

TEST_F(RomSearch, OnlyZ64FilesOfExactlyEightMebibytesAreAccepted) {
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);  // its first 8 MiB still carry the right digest
    place("game.z64", longer);
    place("game.n64", good);
    place("game.z64.bak", good);
    place("game.v64", good);
    std::filesystem::create_directory(folder / "folder.z64");
    EXPECT_TRUE(app::find_supported_rom(folder.path(), digest).empty());
    EXPECT_FALSE(app::check_rom_file(folder / "game.z64", digest));
    // check_rom_file looks at size and digest and not at the name, so the .n64 copy passes here
    // although the search left it out.
    EXPECT_TRUE(app::check_rom_file(folder / "game.n64", digest));
    EXPECT_FALSE(app::check_rom_file(folder / "missing.z64", digest));
    EXPECT_TRUE(app::find_supported_rom(folder / "no-such-folder", digest).empty());
}

TEST_F(RomSearch, EveryRefusedCandidateIsListedWithItsReason) {
    place("a.z64", {1, 2, 3, 4, 5});
    std::filesystem::create_directory(folder / "c0.z64");
    // A link to nothing: the name is found in the folder, but opening follows the link and fails
    // with the system's text for a file that does not exist.
    std::filesystem::create_symlink(folder / "nowhere", folder / "c1.z64");
    std::vector<std::uint8_t> other = test::synthetic_rom(2);
    place("b.Z64", other);
    place("c.n64", {1});  // not a candidate
    std::vector<app::RomCandidate> rejected;
    EXPECT_TRUE(app::find_supported_rom(folder.path(), digest, &rejected).empty());
    // The list is in path order, a.z64, b.Z64, c0.z64, c1.z64, not in the order the files were
    // made, and the indexes below rely on it. An ASSERT, because a shorter list must not be
    // indexed.
    ASSERT_EQ(rejected.size(), 4u);
    EXPECT_EQ(rejected[0].result, app::RomCheck::wrong_size);
    EXPECT_EQ(app::describe_rejected_rom(rejected[0], digest),
              "Skipped a.z64: wrong size (5 bytes, the supported ROM has 8388608)");
    EXPECT_EQ(app::describe_rejected_rom(rejected[2], digest), "Skipped c0.z64: not a file");
    EXPECT_EQ(app::describe_rejected_rom(rejected[3], digest),
              "Skipped c1.z64: cannot be opened: No such file or directory");
    EXPECT_EQ(rejected[1].result, app::RomCheck::wrong_digest);
    // Enough for the text of about 100 characters; snprintf would cut a longer one and the
    // comparison would fail. %016llx pads a digest to 16 digits, and the casts are there because
    // std::uint64_t may be unsigned long.
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "Skipped b.Z64: digest does not match (XXH3 %016llx, the supported ROM has %016llx)",
                  static_cast<unsigned long long>(recomp::rom_digest(other)), static_cast<unsigned long long>(digest));
    EXPECT_EQ(app::describe_rejected_rom(rejected[1], digest), expected);

    // Candidates after the accepted one are not examined.
    place("0.z64", good);
    rejected.clear();
    EXPECT_EQ(app::find_supported_rom(folder.path(), digest, &rejected), folder / "0.z64");
    EXPECT_TRUE(rejected.empty());

    // Made by hand: the description comes from the record, with the system's reason in its last
    // field, so no such file has to exist.
    app::RomCandidate closed{folder / "gone.z64", app::RomCheck::cannot_open, 0, 0, "Permission denied"};
    EXPECT_EQ(app::describe_rejected_rom(closed, digest), "Skipped gone.z64: cannot be opened: Permission denied");
    app::RomCandidate short_read{folder / "cut.z64", app::RomCheck::unreadable, 0, 0, "the read ended early"};
    EXPECT_EQ(app::describe_rejected_rom(short_read, digest), "Skipped cut.z64: unreadable (the read ended early)");
    EXPECT_EQ(app::examine_rom_file(folder / "missing.z64", digest).result, app::RomCheck::cannot_open);
}

// A build without a ROM digest accepts no image and says so instead of a mismatch: with each image's digest and the commands that build the program
// for it, the run script's or the Windows cross-build's. A build with a digest asks for the ROM.
TEST_F(RomSearch, ABuildWithoutADigestSaysSoAndHowToBuildOneForTheRom) {
    place("a.z64", {1, 2, 3, 4, 5});
    place("b.z64", good);
    std::vector<app::RomCandidate> rejected;
    EXPECT_TRUE(app::find_supported_rom(folder.path(), app::kNoRomDigest, &rejected).empty());
    ASSERT_EQ(rejected.size(), 2u);
    char own[17];
    std::snprintf(own, sizeof own, "%016llx", static_cast<unsigned long long>(digest));
    EXPECT_EQ(app::describe_rejected_rom(rejected[1], app::kNoRomDigest),
              "Skipped b.z64: this build was made without a ROM digest (XXH3 " + std::string(own) + ")");
    // The result is the same as for a mismatch; the wording differs through the digest passed to
    // describe_rejected_rom.
    EXPECT_EQ(rejected[1].result, app::RomCheck::wrong_digest);

    // head stops before the punctuation, because the two kinds of build commands go on
    // differently: one with a colon, the other with the machine to build on.
    const std::string head = "Skipped a.z64: wrong size (5 bytes, the supported ROM has 8388608)\n"
                             "Skipped b.z64: this build was made without a ROM digest (XXH3 " + std::string(own) +
                             ")\nNo supported ROM found.\n\nThis build of Zento64 was made without a ROM digest, so it "
                             "accepts no ROM. Build it for yours, the original Japanese ROM of Zentorik: Hemlovane (a "
                             ".z64 file of 8 MiB), in Zento64's source folder";
    const std::string tail = "\nGame folder:\n" + folder.path().string();
    // b.z64 gets a command with its digest filled in; a.z64 gets none, as a file of the wrong size
    // cannot be the ROM.
    EXPECT_EQ(app::no_rom_message(folder.path(), app::kNoRomDigest, rejected, app::BuildCommands::run_script),
              head + ":\n\nxxhsum -H3 <your-rom>.z64\nZENTO_ROM_DIGEST=<those 16 hex digits> bash tools/run.sh\n\n"
                     "For b.z64:\nZENTO_ROM_DIGEST=" + own + " bash tools/run.sh\n" + tail);
    EXPECT_EQ(app::no_rom_message(folder.path(), app::kNoRomDigest, rejected, app::BuildCommands::windows_cross_build),
              head + ", on the Debian machine that builds it:\n\nxxhsum -H3 <your-rom>.z64\n"
                     "bash tools/windows-libraries.sh build-windows/windows-libraries\n"
                     "cmake --preset windows -DZENTO_ROM_DIGEST=<those 16 hex digits>\ncmake --build --preset windows\n"
                     "\nFor b.z64:\ncmake --preset windows -DZENTO_ROM_DIGEST=" + own + "\n" + tail);

    // No candidate at all: the commands without a digest filled in.
    EXPECT_EQ(app::no_rom_message(folder / "empty", app::kNoRomDigest, {}, app::BuildCommands::run_script)
                  .find("No supported ROM found.\n\nThis build of Zento64 was made without a ROM digest"),
              0u);
    // A build with a digest names the mismatch and asks for the ROM.
    EXPECT_EQ(app::no_rom_message(folder.path(), digest ^ 1, {}),
              "No supported ROM found.\n\nPlace the original Japanese ROM of Zentorik: Hemlovane (.z64) in the same "
              "folder as Zento64.\n\nThe filename can be anything. The file must match the supported original "
              "version.\n\nGame folder:\n" + folder.path().string());
}

TEST_F(RomSearch, TheConfigurationFolderIsTheRomsFolder) {
    std::filesystem::path rom = place("x.z64", good);
    EXPECT_EQ(app::config_folder_for_rom(rom), folder.path());
    // The last component is cut off and the rest kept. Path equality compares components, so the
    // doubled slash has no effect on the result.
    EXPECT_EQ(app::config_folder_for_rom("/games//zento/rom.z64"), std::filesystem::path("/games//zento"));
}

TEST(CommandLine, TheDeveloperSwitchAndHelpAreTakenAndAnythingElseIsRefusedByName) {
    // refused is a pointer and not a string so that null differs from an empty argument, which is
    // refused under its empty name.
    struct Case {
        std::vector<const char*> argv;
        bool developer;
        bool help;
        const char* refused;  // null: accepted
    };
    // Arguments match as whole words: a value after =, a dropped letter or a single dash before
    // help is refused. Switches before a refused one keep their effect, as in -h extra, where help
    // is true and extra is the error.
    const Case cases[] = {
        {{"zento64"}, false, false, nullptr},
        {{"zento64", "--opal-developer"}, true, false, nullptr},
        {{"zento64", "--opal-developer", "--opal-developer"}, true, false, nullptr},
        {{"zento64", "--help"}, false, true, nullptr},
        {{"zento64", "-h"}, false, true, nullptr},
        {{"zento64", "--opal-developer", "--help"}, true, true, nullptr},
        {{"zento64", "--opal-developer=1"}, false, false, "--opal-developer=1"},
        {{"zento64", "--opal-develope"}, false, false, "--opal-develope"},
        {{"zento64", "--help=1"}, false, false, "--help=1"},
        {{"zento64", "-help"}, false, false, "-help"},
        {{"zento64", "-h", "extra"}, false, true, "extra"},
        {{"zento64", ""}, false, false, ""},
    };
    const std::string list = "Zento64 takes these arguments:\n"
                             "  --opal-developer  makes the renderer's inspector available (F1)\n"
                             "  --help, -h        prints this list\n";
    EXPECT_EQ(app::argument_list(), list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        // The vector has no null after its last element, unlike main's argv, so the count passed
        // has to bound the reading.
        const app::CommandLine line = app::parse_command_line(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(line.developer_mode, c.developer);
        EXPECT_EQ(line.help, c.help);
        if (c.refused == nullptr) {
            EXPECT_EQ(line.error, "");
        } else {
            EXPECT_EQ(line.error, "Unknown argument: " + std::string(c.refused) + "\n" + list);
        }
    }
}

}  // namespace
