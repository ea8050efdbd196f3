#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "opal/textures/file_system.hpp"
#include "opal/textures/replacement_image.hpp"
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

struct DamagedEntry {
    const char* name;
    ZipFixtureEntry entry;
    bool listed;          // the entry is in the file system at all
    const char* message;  // what indexing says of it, when it is left out
};

class DamagedZipEntries : public ZipFileSystemTest, public ::testing::WithParamInterface<DamagedEntry> {};

// A damaged entry never reads as good: one whose sizes cannot be true is left out with a line
// naming it, one whose data does not decompress to its size and CRC-32 is listed and fails every
// read, leaving no bytes behind. A good entry beside it reads as ever.
TEST_P(DamagedZipEntries, NeverReadAsGood) {
    const DamagedEntry& c = GetParam();
    ZipFixtureEntry entry = c.entry;
    entry.name = "damaged.dds";
    testing::internal::CaptureStderr();
    auto zip = open({entry, {"good.dds", patternBytes(700), zipDeflate}});
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->exists("damaged.dds"), c.listed);
    if (c.message != nullptr) {
        EXPECT_THAT(messages, ::testing::StartsWith("Zip entry damaged.dds "));
        EXPECT_THAT(messages, ::testing::HasSubstr(c.message));
    } else {
        EXPECT_EQ(messages, "");
    }
    Bytes bytes = bytesOf("left over");
    EXPECT_FALSE(Opal::readWholeFile(*zip, "damaged.dds", bytes));
    EXPECT_TRUE(bytes.empty());
    Bytes buffer(std::max<std::uint64_t>(zip->getSize("damaged.dds"), 1));
    EXPECT_FALSE(zip->load("damaged.dds", buffer.data(), buffer.size()));
    EXPECT_TRUE(Opal::readWholeFile(*zip, "good.dds", bytes));
    EXPECT_EQ(bytes, patternBytes(700));
}

const Bytes kData = patternBytes(1000);

INSTANTIATE_TEST_SUITE_P(
    Archives, DamagedZipEntries,
    ::testing::Values(
        DamagedEntry{"stored_crc", {"", kData, zipStored, {}, {}, 0x12345678}, true, nullptr},
        DamagedEntry{"deflate_crc", {"", kData, zipDeflate, {}, {}, 0x12345678}, true, nullptr},
        DamagedEntry{"zstd_crc", {"", kData, zipZstd, {}, {}, 0x12345678}, true, nullptr},
        // Bytes that are not a stream of their method, declaring a size they could hold.
        DamagedEntry{"deflate_garbage", {"", kData, zipDeflate, 1000, {}, {}, patternBytes(300, 9)}, true, nullptr},
        DamagedEntry{"zstd_garbage", {"", kData, zipZstd, 1000, {}, {}, patternBytes(300, 9)}, true, nullptr},
        // The data cut short: its stream ends inside the archive's next record.
        DamagedEntry{"deflate_cut", {"", kData, zipDeflate, {}, 100}, true, nullptr},
        DamagedEntry{"zstd_cut", {"", kData, zipZstd, {}, 100}, true, nullptr},
        // Claims that their compressed bytes cannot produce (a bomb's declared size).
        DamagedEntry{"deflate_claims_2_gib", {"", kData, zipDeflate, 0x7FFFFFFF}, false,
                     "declares 2147483647 bytes, more than its"},
        DamagedEntry{"zstd_claims_2_gib", {"", kData, zipZstd, 0x7FFFFFFF}, false,
                     "declares 2147483647 bytes, more than its"},
        DamagedEntry{"stored_claims_more", {"", kData, zipStored, 1001}, false,
                     "is stored with 1000 bytes but declares 1001"},
        // 200000 compressed bytes could hold 6.5 GB, more than the largest file a pack may hold.
        DamagedEntry{"zip64_past_the_largest_image",
                     {"", kData, zipZstd, {}, {}, {}, patternBytes(200000), Opal::maxReplacementFileSize + 1},
                     false, "a file of its archive may hold; it is left out."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZipFileSystemTest, ArchivesThatCannotBeOpenedOrIndexedGiveNoFileSystem) {
    writeFile(archive, {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(Opal::FileSystemZip::create(archive, {}), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "an empty file is no archive; it opens";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Opal::FileSystemZip::create(scratch.path() / "missing.zip", {}), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CreateFileW for " + (scratch.path() / "missing.zip").string() + " failed with error 2.\n");

    Bytes damaged = makeZip({{"a.png", bytesOf("abc")}});
    damaged.resize(damaged.size() - 10);
    writeFile(archive, damaged);
    EXPECT_EQ(Opal::FileSystemZip::create(archive, {}), nullptr);
}

// A loaded pack whose archive is cut short, or written over in place by a shorter file (what cp
// over it does), fails the loads and reads it spoils, says so once, and the process goes on (a
// read of a mapping past the file's new end would end it with SIGBUS).
TEST_F(ZipFileSystemTest, AnArchiveChangedWhileLoadedFailsItsReadsAndSaysSoOnce) {
    const Bytes early = patternBytes(3000, 1), late = patternBytes(600000, 2);
    const Bytes database = bytesOf(R"({"version": 1})");
    const Bytes original = makeZip({{"early.dds", early, zipStored},
                                    {"opal.json", database, zipDeflate},
                                    {"late.dds", late, zipStored}});
    const Bytes shorter = makeZip({{"other.png", patternBytes(1000, 3), zipStored}});
    const Bytes sameSize = [&] {
        Bytes bytes = original;
        for (std::size_t i = 100; i < bytes.size() - 100; i++) bytes[i] ^= 0x5A;
        return bytes;
    }();
    struct Case {
        const char* name;
        std::function<void()> change;
        bool reported;  // a file of the same size may keep its time stamp: its reads fail on their CRC-32
    };
    const Case cases[] = {
        {"cut short", [&] { std::filesystem::resize_file(archive, original.size() / 2); }, true},
        {"written over by a shorter file", [&] { writeFile(archive, shorter); }, true},
        {"cut to nothing", [&] { std::filesystem::resize_file(archive, 0); }, true},
        {"written over by other bytes of its size", [&] { writeFile(archive, sameSize); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(archive, original);
        auto zip = Opal::FileSystemZip::create(archive, {});
        ASSERT_NE(zip, nullptr);
        bool ok = false;
        EXPECT_EQ(loadAll(*zip, "early.dds", ok), early);
        EXPECT_TRUE(ok);

        c.change();
        testing::internal::CaptureStderr();
        Bytes bytes(late.size());
        EXPECT_FALSE(zip->load("late.dds", bytes.data(), bytes.size()));
        EXPECT_FALSE(zip->read("late.dds", bytes));
        EXPECT_TRUE(bytes.empty());
        Bytes json;
        EXPECT_FALSE(zip->read("opal.json", json));
        if (c.reported) {
            EXPECT_FALSE(zip->load("early.dds", bytes.data(), early.size())) << "nothing of a changed archive reads";
        }
        const std::string messages = testing::internal::GetCapturedStderr();
        const std::string report = "The zip archive " + archive.string() + " changed on disk while it was open";
        if (c.reported) {
            EXPECT_EQ(messages.find(report), 0u) << messages;
            EXPECT_EQ(messages.find(report, 1), std::string::npos) << "said once: " << messages;
        }
        EXPECT_TRUE(zip->exists("late.dds"));  // the listing stays as it was read
    }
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
