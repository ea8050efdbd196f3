#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/durable_file.hpp"
#include "support/rom_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DurableFile, WritesNewFilesAndReplacesOldOnesWithoutLeavingTheTemporaryFile) {
    test::TempFolder folder;
    std::filesystem::path path = folder / "settings.json";
    std::string reason = "untouched";
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{1, 2, 3}, &reason));
    EXPECT_EQ(test::read_file(path), (Bytes{1, 2, 3}));
    EXPECT_EQ(reason, "untouched");

    // A temporary file left by an earlier crash is simply overwritten.
    test::write_file(platform::temporary_path_for(path), Bytes(100, 0xEE));
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{9}));
    EXPECT_EQ(test::read_file(path), (Bytes{9}));
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{}));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_FALSE(std::filesystem::exists(platform::temporary_path_for(path)));
    EXPECT_EQ(platform::temporary_path_for(path), folder / "settings.json.temp");
}

TEST(DurableFile, AStreamedTemporaryFileReplacesThePath) {
    test::TempFolder folder;
    std::filesystem::path path = folder / "mods.json";
    test::write_file(path, Bytes{'o', 'l', 'd'});
    test::write_file(platform::temporary_path_for(path), Bytes{'n', 'e', 'w'});
    ASSERT_TRUE(platform::replace_file_durably(platform::temporary_path_for(path), path));
    EXPECT_EQ(test::read_file(path), (Bytes{'n', 'e', 'w'}));
    EXPECT_FALSE(std::filesystem::exists(platform::temporary_path_for(path)));
}

// Every failure names the step and the file, keeps the old file and leaves no temporary file.
TEST(DurableFile, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    test::TempFolder folder;
    std::filesystem::path kept = folder / "kept.bin";
    test::write_file(kept, Bytes{7, 7});

    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* reason_starts;
    };
    std::filesystem::create_directories(folder / "a-folder" / "inside");
    const Case cases[] = {
        {"missing folder", folder / "no-such-folder" / "save.bin", "create "},
        {"path is a non-empty folder", folder / "a-folder", "replace "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_FALSE(platform::write_file_durably(c.path, Bytes{1}, &reason));
        EXPECT_EQ(reason.rfind(c.reason_starts, 0), 0u) << reason;
        EXPECT_NE(reason.find(c.path.filename().string()), std::string::npos) << reason;
        EXPECT_FALSE(std::filesystem::is_regular_file(platform::temporary_path_for(c.path)));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a-folder" / "inside"));

    // A folder where the temporary file goes: nothing is written, and the folder is not removed.
    std::filesystem::create_directory(platform::temporary_path_for(kept));
    std::string reason;
    EXPECT_FALSE(platform::write_file_durably(kept, Bytes{1}, &reason));
    EXPECT_EQ(reason.rfind("create ", 0), 0u) << reason;
    EXPECT_TRUE(std::filesystem::is_directory(platform::temporary_path_for(kept)));
    EXPECT_EQ(test::read_file(kept), (Bytes{7, 7}));

    // Nothing to move over the path.
    EXPECT_FALSE(platform::replace_file_durably(folder / "missing.temp", kept, &reason));
    EXPECT_EQ(reason.rfind("flush ", 0), 0u) << reason;
    EXPECT_EQ(test::read_file(kept), (Bytes{7, 7}));
}

}  // namespace
