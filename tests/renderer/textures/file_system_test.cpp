#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "opal/textures/file_system.hpp"
#include "pack_fixtures.hpp"

namespace {

using namespace pack_fixtures;
using ::testing::UnorderedElementsAre;

std::set<std::string> listed(Opal::FileSystem& fileSystem) {
    std::set<std::string> paths;
    for (auto it = fileSystem.begin(), end = fileSystem.end(); !(it == end); ++it) paths.insert(*it);
    return paths;
}

Bytes loadAll(Opal::FileSystem& fileSystem, const std::string& path, bool& ok) {
    Bytes bytes(fileSystem.getSize(path));
    ok = fileSystem.load(path, bytes.data(), bytes.size());
    return bytes;
}

class ZipFileSystemTest : public ::testing::Test {
protected:
    std::unique_ptr<Opal::FileSystemZip> open(const std::vector<ZipFixtureEntry>& entries, const std::string& base = {}) {
        writeFile(archive, makeZip(entries));
        return Opal::FileSystemZip::create(archive, base);
    }
    ScratchFolder scratch;
    std::filesystem::path archive = scratch.path() / "pack.zip";
};

TEST_F(ZipFileSystemTest, LoadsStoredDeflatedAndZstandardEntries) {
    Bytes texture = patternBytes(5000);
    auto zip = open({{"stored.dds", texture, zipStored},
                     {"deflated.dds", texture, zipDeflate},
                     {"zstd.dds", texture, zipZstd},
                     {"empty.png", {}, zipDeflate}});
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(listed(*zip), (std::set<std::string>{"stored.dds", "deflated.dds", "zstd.dds", "empty.png"}));
    for (const char* name : {"stored.dds", "deflated.dds", "zstd.dds"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(zip->exists(name));
        EXPECT_EQ(zip->getSize(name), texture.size());
        bool ok = false;
        EXPECT_EQ(loadAll(*zip, name, ok), texture);
        EXPECT_TRUE(ok);
        EXPECT_EQ(zip->makeCanonical(name), name);
    }
    bool ok = false;
    EXPECT_TRUE(loadAll(*zip, "empty.png", ok).empty());
    EXPECT_TRUE(ok);
}

TEST_F(ZipFileSystemTest, BasePathBackslashesAndUnsupportedMethodsShapeTheListing) {
    Bytes data = bytesOf("texels");
    auto zip = open({{"textures/a.png", data},
                     {"pack2/textures/b.png", data},
                     {"pack2\\textures\\c.png", data},
                     {"pack2/lzma.png", data, zipLzma},
                     {"pack2/folder/", {}}},
                    "pack2");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(listed(*zip), (std::set<std::string>{"textures/b.png", "textures/c.png"}));
    EXPECT_FALSE(zip->exists("lzma.png"));
    EXPECT_EQ(zip->getSize("lzma.png"), 0u);
    Bytes buffer(16);
    EXPECT_FALSE(zip->load("lzma.png", buffer.data(), buffer.size()));
    EXPECT_FALSE(zip->exists("textures/a.png"));
}

TEST_F(ZipFileSystemTest, ADestinationOneByteShortIsRefusedAndLeftUnwritten) {
    auto zip = open({{"a.dds", patternBytes(300), zipDeflate}});
    ASSERT_NE(zip, nullptr);
    Bytes buffer(299, 0xCD);
    EXPECT_FALSE(zip->load("a.dds", buffer.data(), buffer.size()));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xCD; }));
    EXPECT_FALSE(zip->load("missing.dds", buffer.data(), buffer.size()));
}

// Entries whose declared sizes do not match their data never load as if they did.
TEST_F(ZipFileSystemTest, EntriesWhoseSizesLieAreRefused) {
    Bytes data = patternBytes(1000);
    auto zip = open({{"stored-mismatch.dds", data, zipStored, 900},
                     {"deflate-longer.dds", data, zipDeflate, 900},
                     {"deflate-shorter.dds", data, zipDeflate, 1100},
                     {"zstd-longer.dds", data, zipZstd, 900},
                     {"zstd-shorter.dds", data, zipZstd, 1100},
                     {"huge-compressed.dds", data, zipDeflate, std::nullopt, 0x7FFFFFFF}});
    ASSERT_NE(zip, nullptr);
    EXPECT_FALSE(zip->exists("stored-mismatch.dds"));
    EXPECT_FALSE(zip->exists("huge-compressed.dds"));
    for (const char* name : {"deflate-longer.dds", "deflate-shorter.dds", "zstd-longer.dds", "zstd-shorter.dds"}) {
        SCOPED_TRACE(name);
        Bytes buffer(2000);
        EXPECT_FALSE(zip->load(name, buffer.data(), zip->getSize(name)));
    }
}

TEST_F(ZipFileSystemTest, ArchivesThatCannotBeMappedOrIndexedGiveNoFileSystem) {
    writeFile(archive, {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(Opal::FileSystemZip::create(archive, {}), nullptr);
    EXPECT_EQ(Opal::FileSystemZip::create(scratch.path() / "missing.zip", {}), nullptr);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_THAT(messages, ::testing::HasSubstr("CreateFileMappingW failed with error"));
    EXPECT_THAT(messages, ::testing::HasSubstr("CreateFileW for"));

    Bytes damaged = makeZip({{"a.png", bytesOf("abc")}});
    damaged.resize(damaged.size() - 10);
    writeFile(archive, damaged);
    EXPECT_EQ(Opal::FileSystemZip::create(archive, {}), nullptr);
}

class DirectoryFileSystemTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
};

TEST_F(DirectoryFileSystemTest, ListsFilesOfSubfoldersButNotTheFolders) {
    writeFile(scratch.path() / "a.png", bytesOf("a"));
    writeFile(scratch.path() / "sub" / "deeper" / "b.dds", bytesOf("bb"));
    std::filesystem::create_directories(scratch.path() / "empty");
    Opal::FileSystemDirectory folder(scratch.path());
    EXPECT_EQ(listed(folder), (std::set<std::string>{"a.png", "sub/deeper/b.dds"}));
    EXPECT_EQ(folder.makeCanonical("sub/./deeper/b.dds"), "sub/deeper/b.dds");
    EXPECT_EQ(folder.makeCanonical("sub/missing.dds"), "");
}

TEST_F(DirectoryFileSystemTest, SizesExistenceAndLoads) {
    writeFile(scratch.path() / "a.png", bytesOf("abcd"));
    Opal::FileSystemDirectory folder(scratch.path());
    EXPECT_FALSE(folder.exists(""));
    EXPECT_TRUE(folder.exists("a.png"));
    EXPECT_EQ(folder.getSize("missing.png"), 0u);
    EXPECT_EQ(folder.getSize("a.png"), 4u);
    bool ok = false;
    EXPECT_EQ(loadAll(folder, "a.png", ok), bytesOf("abcd"));
    EXPECT_TRUE(ok);
    // A file shorter than the read fails instead of leaving the buffer's tail unwritten.
    Bytes buffer(8);
    EXPECT_FALSE(folder.load("a.png", buffer.data(), buffer.size()));
    EXPECT_FALSE(folder.load("missing.png", buffer.data(), buffer.size()));
}

}  // namespace
