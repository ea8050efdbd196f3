/*
 * Drives a texture manager against a fake upload queue and a temporary folder, and checks what it
 * uploads and what it dumps. The fixture fills TMEM and RDRAM with fixed patterns, and the manager
 * hands its uploads to the recording queue, where tests count and inspect them. A dump also needs
 * a load history, from which the manager finds the RDRAM bytes behind a texture. Tests plant the
 * history, call startDump, upload, then read files whose names are built from the returned hash.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "opal/textures/texture_hash.hpp"
#include "opal/textures/texture_manager.hpp"
#include "pack_fixtures.hpp"

namespace {

using namespace pack_fixtures;
using Opal::LoadOperation;
using Opal::TileDescriptor;

// Keeps uploads in arrival order in place of a real cache, so a test can tell a new upload from a
// repeated one by the length of the list.
class RecordingQueue final : public Opal::TextureUploadQueue {
public:
    void queueUpload(Opal::TextureUpload upload) override { uploads.push_back(std::move(upload)); }
    // Evicts the planted hashes.
    bool evictUnused(std::uint64_t frame, std::vector<std::uint64_t>& evicted) override {
        evictedBefore = frame;
        // The planted list is copied, not consumed, so later calls report the same hashes again
        // until a test clears it.
        evicted = evictable;
        return !evicted.empty();
    }
    std::vector<Opal::TextureUpload> uploads;
    std::vector<std::uint64_t> evictable;
    std::uint64_t evictedBefore = 0;
};

// Looks at the folder's top level only. The set gives names a fixed order, since directory
// iteration has none, and lets a test compare the whole content at once.
std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

nlohmann::json readJson(const std::filesystem::path& path) {
    Bytes bytes = readFile(path);
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

// The manager is declared last because it is built from the queue. Members are destroyed in
// reverse order, so it also goes before the queue, the history and the folder it was given.
class TextureManagerTest : public ::testing::Test {
protected:
    TextureManagerTest() {
        for (std::size_t i = 0; i < tmem.size(); i++) tmem[i] = static_cast<std::uint8_t>(i * 5);
        for (std::size_t i = 0; i < rdram.size(); i++) rdram[i] = static_cast<std::uint8_t>(i * 3 + 1);
        // An 8-bit palette tile with a stride of 2 words, or 16 bytes, so the 16-texel rows used
        // below lie back to back.
        tile.fmt = 2;
        tile.siz = 1;
        tile.line = 2;
    }
    void startDump() { manager.setDumpSource({scratch.path(), rdram, &history}); }
    // Rebuilds the common file name of a dump: 16 hex digits padded with zeros, then the hash
    // version. 0x1234 gives "0000000000001234.v5".
    std::string stem(std::uint64_t hash) {
        char text[32];
        std::snprintf(text, sizeof(text), "%016llx.v5", static_cast<unsigned long long>(hash));
        return text;
    }

    std::array<std::uint8_t, 4096> tmem{};
    std::vector<std::uint8_t> rdram = std::vector<std::uint8_t>(0x1000);
    // One entry for each 8-byte word of TMEM: 4096 / 8 = 512. Tests store a load at the index of
    // the word it wrote to.
    std::vector<LoadOperation> history = std::vector<LoadOperation>(512);
    TileDescriptor tile;
    ScratchFolder scratch;
    RecordingQueue queue;
    Opal::TextureManager manager{queue};
};

TEST_F(TextureManagerTest, TheSameContentsUploadOnceUntilForgotten) {
    const std::uint64_t first = manager.uploadTMEM(tmem.data(), tile, 16, 4, 0, 7);
    TileDescriptor sameHashedFields = tile;
    sameHashedFields.cms = 2;  // not part of the hash
    EXPECT_EQ(manager.uploadTMEM(tmem.data(), sameHashedFields, 16, 4, 0, 8), first);
    ASSERT_EQ(queue.uploads.size(), 1u);
    const Opal::TextureUpload& upload = queue.uploads[0];
    EXPECT_EQ(upload.hash, Opal::hashTMEM(tmem.data(), tile, 16, 4, 0, 5));
    EXPECT_EQ(upload.creationFrame, 7u);
    EXPECT_EQ(upload.bytesTMEM.size(), 4096u);
    EXPECT_TRUE(upload.decodeTMEM);

    // Once forgotten, the same contents count as new and are queued a second time.
    manager.forgetTextures({first});
    manager.uploadTMEM(tmem.data(), tile, 16, 4, 0, 9);
    EXPECT_EQ(queue.uploads.size(), 2u);

    // Raw ranges and bare hashes go without decoding; a hash carries no bytes.
    const std::uint64_t raw = manager.uploadRawTMEM(tmem.data(), 2048, 256, 10);
    EXPECT_EQ(raw, Opal::hashTMEMRange(tmem.data(), 2048, 256));
    manager.uploadHash(0x1234, 32, 32, 11);
    ASSERT_EQ(queue.uploads.size(), 4u);
    EXPECT_FALSE(queue.uploads[2].decodeTMEM);
    EXPECT_EQ(queue.uploads[2].loadTile, TileDescriptor{});
    EXPECT_TRUE(queue.uploads[3].bytesTMEM.empty());
    EXPECT_EQ(queue.uploads[3].width, 32u);

    // What the cache evicts is forgotten too; what it keeps stays known.
    queue.evictable = {first};
    manager.evictUnused(12);
    EXPECT_EQ(queue.evictedBefore, 12u);
    manager.uploadTMEM(tmem.data(), tile, 16, 4, 0, 13);
    EXPECT_EQ(queue.uploads.size(), 5u);
    // With nothing planted the queue reports no eviction, so the hash stays known and the last
    // upload adds nothing to the 5.
    queue.evictable.clear();
    manager.evictUnused(14);
    manager.uploadTMEM(tmem.data(), tile, 16, 4, 0, 15);
    EXPECT_EQ(queue.uploads.size(), 5u);
}

TEST_F(TextureManagerTest, ADumpWritesEachTextureOnceWithItsLoadAndPalette) {
    // The texels came from a tile load of a CI8 image at 0x100, the palette from a TLUT load.
    LoadOperation texels;
    texels.type = LoadOperation::Tile;
    // The load starts at row 1 of an image 32 bytes wide, so its first byte is 0x100 + 32 = 0x120.
    // Four texture rows at that stride end at 0x120 + 4 * 32 = 0x1A0.
    texels.textureImage = {0x100, 2, 1, 32};
    texels.tile.siz = 1;
    texels.tile.ult = 4;   // row 1
    texels.tile.lrt = 12;  // row 3
    history[0] = texels;
    LoadOperation palette;
    palette.type = LoadOperation::TLUT;
    palette.textureImage = {0x800, 0, 2, 1};
    // Tile coordinates count quarter texels, so 255 << 2 is entry 255 and the load has 256
    // entries. At 8 bytes each they fill 0x800 to 0x1000, exactly up to the end of this RDRAM, so
    // nothing is clipped.
    palette.tile.lrs = 255 << 2;
    // Palettes sit in the upper half of TMEM, which begins at byte 2048, or word 256.
    history[2048 / 8] = palette;

    startDump();
    const std::uint64_t hash = manager.uploadTMEM(tmem.data(), tile, 16, 4, 0x8000, 1);
    const std::string s = stem(hash);
    // Comparing the full set also fails on an unexpected extra file.
    EXPECT_EQ(filesIn(scratch.path()), (std::set<std::string>{s + ".tmem", s + ".rice.rdram", s + ".rice.json",
                                                              s + ".rice.palette.rdram", s + ".rice.palette.json",
                                                              s + ".tile.json"}));
    EXPECT_EQ(readFile(scratch.path() / (s + ".tmem")), Bytes(tmem.begin(), tmem.end()));
    // From row 1 of a 32-byte-wide image at 0x120: 4 rows at its stride (more than the 3 rows loaded).
    EXPECT_EQ(readFile(scratch.path() / (s + ".rice.rdram")), Bytes(rdram.begin() + 0x120, rdram.begin() + 0x1A0));
    // 256 palette entries of 8 bytes.
    EXPECT_EQ(readFile(scratch.path() / (s + ".rice.palette.rdram")).size(), 256u * 8);
    const nlohmann::json tileJson = readJson(scratch.path() / (s + ".tile.json"));
    EXPECT_EQ(tileJson["tlut"], "RGBA16");
    EXPECT_EQ(tileJson["width"], 16);
    EXPECT_EQ(tileJson["tile"]["line"], 2);
    const nlohmann::json rice = readJson(scratch.path() / (s + ".rice.json"));
    EXPECT_EQ(rice["type"], "Tile");
    EXPECT_EQ(rice["texture"]["address"], 0x100);
    EXPECT_EQ(readJson(scratch.path() / (s + ".rice.palette.json"))["type"], "TLUT");

    // The second use writes nothing; forgetting the dumped textures, or starting a new dump,
    // writes it again.
    const auto clear = [&] {
        for (const auto& name : filesIn(scratch.path())) std::filesystem::remove(scratch.path() / name);
    };
    // The folder must be emptied before each further upload: files left from the last dump have
    // the same names and would hide whether anything was written.
    clear();
    manager.uploadTMEM(tmem.data(), tile, 16, 4, 0x8000, 2);
    EXPECT_TRUE(filesIn(scratch.path()).empty());
    manager.forgetDumpedTextures();
    manager.uploadTMEM(tmem.data(), tile, 16, 4, 0x8000, 3);
    EXPECT_EQ(filesIn(scratch.path()).size(), 6u);
    clear();
    startDump();
    manager.uploadTMEM(tmem.data(), tile, 16, 4, 0x8000, 4);
    EXPECT_EQ(filesIn(scratch.path()).size(), 6u);
}

TEST_F(TextureManagerTest, DumpedRangesAreClippedToRdramAndPaletteUploadsNeverDump) {
    LoadOperation block;
    block.type = LoadOperation::Block;
    block.textureImage = {0xFF0, 0, 2, 64};  // 16 bytes before the end of this RDRAM
    block.tile.siz = 2;
    // Texels 0 to 255 at 16 bits make 512 bytes, of which just the first 16 lie inside this RDRAM.
    block.tile.lrs = 255;
    history[0] = block;
    LoadOperation outside = block;
    outside.textureImage.address = 0x7FFFFFF0;  // nowhere in RDRAM
    history[65] = outside;

    startDump();
    const std::uint64_t hash = manager.uploadTMEM(tmem.data(), tile, 8, 8, 0, 1);
    const Bytes dumped = readFile(scratch.path() / (stem(hash) + ".rice.rdram"));
    EXPECT_EQ(dumped, Bytes(rdram.end() - 16, rdram.end()));

    TileDescriptor far = tile;
    // The TMEM address is not hashed and the fill pattern repeats every 256 bytes. Word 65 is byte
    // 520, 8 bytes into a repeat, so the contents and the hash differ from the first texture. Word
    // 64 would give the same hash, and the dump would be skipped as already written.
    far.tmem = 65;
    const std::uint64_t farHash = manager.uploadTMEM(tmem.data(), far, 8, 8, 0, 1);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / (stem(farHash) + ".rice.rdram")));
    // The load's description is still written when none of its bytes can be read.
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / (stem(farHash) + ".rice.json")));

    // The dump is still active here, so an unchanged file count shows that these two kinds of
    // upload bypass it.
    const std::size_t before = filesIn(scratch.path()).size();
    manager.uploadTMEMRange(tmem.data(), tile, 1, 2048, 256, 0, 0, 0);
    manager.uploadRawTMEM(tmem.data(), 0, 4096, 1);
    EXPECT_EQ(filesIn(scratch.path()).size(), before);
}

}  // namespace
