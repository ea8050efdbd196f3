#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/start_settings.hpp"
#include "support/rom_files.hpp"
#include "support/text_files.hpp"

namespace {

TEST(StartSettings, AFirstStartWritesBothFilesAndASecondStartReadsThemBackUnchanged) {
    test::TempFolder folder;
    zentorik::app::start_settings(folder.path());
    const std::string pc = test::read_text(folder / "zentorik_pc_settings.json");
    const std::string input = test::read_text(folder / "zentorik_input_settings.json");
    EXPECT_NE(pc.find("\"version\": 14"), std::string::npos) << pc;
    EXPECT_NE(input.find("\"version\": 3"), std::string::npos) << input;

    zentorik::app::start_settings(folder.path());
    EXPECT_EQ(test::read_text(folder / "zentorik_pc_settings.json"), pc);
    EXPECT_EQ(test::read_text(folder / "zentorik_input_settings.json"), input);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) {
        entries++;
    }
    EXPECT_EQ(entries, 2u) << "no temporary or damaged file is left behind";
}

}  // namespace
