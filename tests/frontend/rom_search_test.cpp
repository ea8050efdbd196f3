#include <gtest/gtest.h>

#include "app/app_callbacks.hpp"
#include "app/rom_search.hpp"
#include "recomp/game_registry.hpp"
#include "support/rom_files.hpp"

namespace {

namespace app = zentorik::app;

class RomSearch : public ::testing::Test {
protected:
    void SetUp() override {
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
    EXPECT_TRUE(app::check_rom_file(folder / "game.n64", digest));
    EXPECT_FALSE(app::check_rom_file(folder / "missing.z64", digest));
    EXPECT_TRUE(app::find_supported_rom(folder / "no-such-folder", digest).empty());
}

TEST_F(RomSearch, TheConfigurationFolderIsTheRomsFolder) {
    std::filesystem::path rom = place("x.z64", good);
    EXPECT_EQ(app::config_folder_for_rom(rom), folder.path());
    EXPECT_EQ(app::config_folder_for_rom("/games//zento/rom.z64"), std::filesystem::path("/games//zento"));
}

TEST(DeveloperFlag, OnlyTheExactSwitchAfterTheProgramNameCounts) {
    struct Case {
        std::vector<const char*> argv;
        bool expected;
    };
    const Case cases[] = {
        {{"zento64"}, false},
        {{"zento64", "--opal-developer"}, true},
        {{"zento64", "--opal-developer=1"}, false},
        {{"zento64", "--opal-develope"}, false},
        {{"zento64", "other", "--verbose", "--opal-developer"}, true},
        {{"--opal-developer"}, false},  // the program name itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        EXPECT_EQ(app::developer_mode_requested(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
    }
}

}  // namespace
