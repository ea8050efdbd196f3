// Durable files on Win32: a new file and a replaced one hold exactly the new bytes, no temporary
// file is left, a streamed temporary file replaces the path, a copy keeps the source, a failure
// names the step and the file and keeps the old file, and a damaged file set aside never lands on
// an earlier one. The next write of a path removes its stale temporary files, and only those. A
// link names the file it leads to.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/durable_file.hpp"
#include "support/scratch_folder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Folder : test::ScratchFolder {
    Folder() : ScratchFolder("zento64-durable-win32") {}
};

Bytes read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(DurableFileWin32, TheNextWriteRemovesOnlyThePathsStaleTemporaryFiles) {
    Folder folder;
    const std::filesystem::path path = folder / "save.bin";
    const auto stale = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"save.bin.temp-0123456789abcdef", "save.bin.temp-xyz", "other.bin.temp-0123456789abcdef"}) {
        write(folder / name, Bytes{7});
        std::filesystem::last_write_time(folder / name, stale);
    }
    write(folder / "save.bin.temp-00000000000000ff", Bytes{8});  // fresh: a write may be under way
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{1}));
    EXPECT_FALSE(std::filesystem::exists(folder / "save.bin.temp-0123456789abcdef"));
    EXPECT_TRUE(std::filesystem::exists(folder / "save.bin.temp-xyz"));
    EXPECT_TRUE(std::filesystem::exists(folder / "other.bin.temp-0123456789abcdef"));
    EXPECT_TRUE(std::filesystem::exists(folder / "save.bin.temp-00000000000000ff"));
    EXPECT_EQ(folder.entries(), 4u);
}

TEST(DurableFileWin32, WritesReplacesCopiesAndLeavesNoTemporaryFile) {
    Folder folder;
    const std::filesystem::path path = folder / "settings.json";
    std::string reason = "untouched";
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{1, 2, 3}, &reason));
    EXPECT_EQ(read(path), (Bytes{1, 2, 3}));
    EXPECT_EQ(reason, "untouched");
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{9}));
    EXPECT_EQ(read(path), (Bytes{9}));
    EXPECT_EQ(folder.entries(), 1u);

    write(platform::temporary_path_for(path), Bytes{'n', 'e', 'w'});
    ASSERT_TRUE(platform::replace_file_durably(platform::temporary_path_for(path), path));
    EXPECT_EQ(read(path), (Bytes{'n', 'e', 'w'}));
    EXPECT_FALSE(std::filesystem::exists(platform::temporary_path_for(path)));

    ASSERT_TRUE(platform::copy_file_durably(path, folder / "backup.json"));
    EXPECT_EQ(read(folder / "backup.json"), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(read(path), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(folder.entries(), 2u);
}

TEST(DurableFileWin32, AFailureNamesTheStepAndTheFileAndKeepsTheOldFile) {
    Folder folder;
    std::string reason;
    EXPECT_FALSE(platform::write_file_durably(folder / "missing" / "save.bin", Bytes{1}, &reason));
    EXPECT_EQ(reason.rfind("create ", 0), 0u) << reason;
    EXPECT_NE(reason.find("save.bin"), std::string::npos) << reason;

    // A folder in the path's place: the move is refused and the folder stays.
    std::filesystem::create_directories(folder / "a-folder" / "inside");
    EXPECT_FALSE(platform::write_file_durably(folder / "a-folder", Bytes{1}, &reason));
    EXPECT_EQ(reason.rfind("replace ", 0), 0u) << reason;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a-folder" / "inside"));
    EXPECT_EQ(folder.entries(), 1u);

    EXPECT_FALSE(platform::copy_file_durably(folder / "no-such-file", folder / "copy", &reason));
    EXPECT_EQ(reason.rfind("read ", 0), 0u) << reason;
    EXPECT_FALSE(std::filesystem::exists(folder / "copy"));
}

TEST(DurableFileWin32, ADamagedFileGoesAsideBesideTheEarlierOnes) {
    Folder folder;
    const std::filesystem::path path = folder / "save.bin";
    write(path, Bytes{1});
    EXPECT_EQ(platform::set_damaged_file_aside(path), folder / "save.bin.damaged");
    write(path, Bytes{2});
    std::filesystem::create_directories(folder / "save.bin.damaged-2");
    EXPECT_EQ(platform::set_damaged_file_aside(path), folder / "save.bin.damaged-3");
    EXPECT_EQ(platform::set_damaged_file_aside(path), std::filesystem::path());
    EXPECT_EQ(read(folder / "save.bin.damaged"), (Bytes{1}));
    EXPECT_EQ(read(folder / "save.bin.damaged-3"), (Bytes{2}));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "save.bin.damaged-2"));
    EXPECT_EQ(folder.entries(), 3u);
}

// A file reached through a link is written where it lies, and the link goes on naming it; a file
// reached directly, or none, names itself. Wine cannot make a Windows link, but a Unix link is seen
// by the Win32 calls as the file it names: the ctest's set-up makes one
// (linked_file_folder.cmake) and names its folder, as a Unix path, in ZENTO_LINKED_FILE_FOLDER.
TEST(DurableFileWin32, TheWriteTargetOfALinkIsTheFileItNames) {
    Folder folder;
    write(folder / "save.bin", Bytes{1});
    const std::filesystem::path plain = platform::write_target_of(folder / "save.bin");
    ASSERT_TRUE(platform::write_file_durably(plain, Bytes{2}));
    EXPECT_EQ(read(folder / "save.bin"), (Bytes{2}));
    EXPECT_EQ(folder.entries(), 1u);
    EXPECT_EQ(platform::write_target_of(folder / "missing.bin"), folder / "missing.bin");

    const char* linked = std::getenv("ZENTO_LINKED_FILE_FOLDER");
    if (linked == nullptr) GTEST_SKIP() << "ZENTO_LINKED_FILE_FOLDER names no folder with a link";
    std::string unix_folder = linked;
    for (char& c : unix_folder) c = c == '/' ? '\\' : c;
    const std::filesystem::path link_folder = "Z:" + unix_folder;
    const std::filesystem::path target = platform::write_target_of(link_folder / "save.bin");
    EXPECT_EQ(target.wstring(), (link_folder / "synced" / "save.bin").wstring());
    ASSERT_TRUE(platform::write_file_durably(target, Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(read(link_folder / "synced" / "save.bin"), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(read(link_folder / "save.bin"), (Bytes{'n', 'e', 'w'}));
}

}  // namespace
