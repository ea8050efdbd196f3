/*
 * Checks how entries are read from a mod package, both from a zip archive and from a plain folder,
 * through the common ModFileHandle interface. The tests write a package into a temporary folder,
 * open it and compare the bytes and the found flag of each read. They also cover the entry name
 * rule, archives that cannot be opened and an entry whose data is damaged.
 */
#include <gtest/gtest.h>

#include "mod_test_files.hpp"
#include "recomp/mods/mod_files.hpp"

namespace {

using recomp::mods::LooseModFileHandle;
using recomp::mods::ModFileHandle;
using recomp::mods::ZipModFileHandle;

// An empty result alone does not tell an empty entry from a missing one; the found flag does.
std::string read_string(ModFileHandle& handle, const std::string& name, bool& found) {
    std::vector<std::uint8_t> bytes = handle.read_entry(name, found);
    return std::string(bytes.begin(), bytes.end());
}

TEST(EntryNames, OnlyNamesInsideThePackage) {
    // Two dots inside a name, as in "a..b", are harmless: only a whole path component equal to
    // ".." is refused.
    for (const char* name : {"mod.json", "dir/file.bin", "dir\\file.bin", "a..b", "./x"}) {
        EXPECT_TRUE(recomp::mods::is_safe_entry_name(name)) << name;
    }
    // Backslashes count as separators on every platform, and a colon is refused in later
    // components too, as "dir/c:" shows.
    for (const char* name : {"", "/etc/passwd", "\\x", "../x", "dir/../../x", "a\\..\\b", "C:x", "dir/c:", ".."}) {
        EXPECT_FALSE(recomp::mods::is_safe_entry_name(name)) << name;
    }
}

TEST(ZipPackage, ReadsStoredAndDeflatedEntriesByTheirExactName) {
    test::TempFolder folder;
    std::string big(100000, 'z');
    for (bool stored : {true, false}) {
        std::filesystem::path path = folder.path() / (stored ? "stored.zip" : "deflated.zip");
        ASSERT_TRUE(test::write_zip(path, {{"mod.json", "{}"}, {"dir/big.bin", big}, {"empty", ""}}, stored));
        std::string error;
        auto handle = ZipModFileHandle::open_file(path, error);
        ASSERT_NE(handle, nullptr) << error;
        bool found = false;
        EXPECT_EQ(read_string(*handle, "dir/big.bin", found), big);
        EXPECT_TRUE(found);
        EXPECT_EQ(read_string(*handle, "empty", found), "");
        EXPECT_TRUE(found);
        EXPECT_TRUE(handle->has_entry("mod.json"));
        // Zip names are matched exactly: neither letter case nor the kind of slash is adjusted.
        EXPECT_FALSE(handle->has_entry("Mod.json"));
        EXPECT_FALSE(handle->has_entry("dir\\big.bin"));
        // found is still true from the read before, so the false below must come from this call.
        read_string(*handle, "missing", found);
        EXPECT_FALSE(found);
    }
}

TEST(ZipPackage, OpensFromMemory) {
    test::TempFolder folder;
    ASSERT_TRUE(test::write_zip(folder.path() / "m.zip", {{"mod.json", "{\"a\": 1}"}}));
    std::vector<std::uint8_t> bytes = test::read_bytes(folder.path() / "m.zip");
    auto handle = ZipModFileHandle::open_memory(bytes.data(), bytes.size());
    ASSERT_NE(handle, nullptr);
    bool found = false;
    EXPECT_EQ(read_string(*handle, "mod.json", found), "{\"a\": 1}");
    // The record that ends a zip archive is at least 22 bytes long, so 21 bytes cannot hold one.
    EXPECT_EQ(ZipModFileHandle::open_memory(bytes.data(), 21), nullptr);
}

TEST(ZipPackage, DamagedArchivesAreErrorsNotCrashes) {
    test::TempFolder folder;
    std::string error;
    EXPECT_EQ(ZipModFileHandle::open_file(folder.path() / "none.zip", error), nullptr);
    EXPECT_EQ(error, "file");
    // Only the four-byte signature of the end record, with nothing after it.
    test::write_text(folder.path() / "tiny.zip", "PK\x05\x06");
    EXPECT_EQ(ZipModFileHandle::open_file(folder.path() / "tiny.zip", error), nullptr);
    EXPECT_EQ(error, "zip");
    test::write_text(folder.path() / "text.zip", std::string(200, 'x'));
    EXPECT_EQ(ZipModFileHandle::open_file(folder.path() / "text.zip", error), nullptr);
    EXPECT_EQ(error, "zip");

    // A deflated entry whose data is overwritten: the directory still opens, the entry does not read.
    std::string content(5000, 'q');
    // Pseudo-random bytes hardly compress. 5000 equal characters would deflate to a few bytes,
    // leaving nothing at offsets 100 to 399 to overwrite. The unsigned seed wraps around, and its
    // top byte is used.
    std::uint32_t seed = 1;
    for (char& c : content) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    ASSERT_TRUE(test::write_zip(folder.path() / "bad.zip", {{"data.bin", content}}));
    std::string zip = test::read_text(folder.path() / "bad.zip");
    // The entry's data follows its 38-byte local header; the last 76 bytes are the directory.
    ASSERT_GT(zip.size(), 1000u);
    for (std::size_t i = 100; i < 400; i++) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
    test::write_text(folder.path() / "bad.zip", zip);
    auto handle = ZipModFileHandle::open_file(folder.path() / "bad.zip", error);
    ASSERT_NE(handle, nullptr);
    // Starts as true so that the false below has to be written by the failed read.
    bool found = true;
    EXPECT_TRUE(handle->read_entry("data.bin", found).empty());
    EXPECT_FALSE(found);
}

TEST(FolderPackage, ReadsFilesInsideItsRootOnly) {
    test::TempFolder folder;
    std::filesystem::path root = folder.path() / "mod";
    test::write_folder(root, {{"mod.json", "{}"}, {"dir/a.bin", "abc"}});
    std::filesystem::create_directories(root / "folder_entry");
    // The file really exists, so the refusals below are not due to a missing file.
    test::write_text(folder.path() / "outside.txt", "secret");
    LooseModFileHandle handle(root);
    bool found = false;
    EXPECT_EQ(read_string(handle, "dir/a.bin", found), "abc");
    EXPECT_TRUE(found);
    // Unlike the zip handle, the folder handle takes a backslash as a separator.
    EXPECT_EQ(read_string(handle, "dir\\a.bin", found), "abc");
    EXPECT_TRUE(handle.has_entry("mod.json"));
    EXPECT_FALSE(handle.has_entry("folder_entry"));
    EXPECT_FALSE(handle.has_entry("../outside.txt"));
    EXPECT_EQ(read_string(handle, "../outside.txt", found), "");
    EXPECT_FALSE(found);
    // An absolute path to an existing file is refused as well.
    EXPECT_FALSE(handle.has_entry((folder.path() / "outside.txt").string()));
}

}  // namespace
