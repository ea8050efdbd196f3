/*
 * Drives Opal::TextureCache as a whole, from queued uploads through hashing, pack lookup and
 * streaming to eviction and byte counts. Most tests write a pack to a scratch folder, load it,
 * queue a texture whose hash the pack lists, wait for the upload batch and then inspect the slot
 * that useTexture() returns. Streamed images are registered during upload batches, so such tests
 * call settle() before they check the final state. Expected sizes follow from 4 bytes per texel
 * with the rows of full images padded to 256 bytes.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "opal/textures/replacement_database.hpp"
#include "opal/textures/texture_cache.hpp"
#include "opal/textures/texture_hash.hpp"
#include "pack_fixtures.hpp"
#include "support/recording_render_device.hpp"

namespace {

using namespace pack_fixtures;
using Opal::TextureUse;

// The cache on the recording GPU back end: uploads, replacements and their residency, without a
// GPU. The upload and stream threads run for real.
class TextureCacheTest : public ::testing::Test {
protected:
    TextureCacheTest() {
        // A fixed, varied pattern that wraps at 256, for example index 23 gives 258 and is stored
        // as 2. It is the same in every test, so hashes computed from it are repeatable.
        for (std::size_t i = 0; i < tmem.size(); i++) tmem[i] = static_cast<std::uint8_t>(i * 11 + 5);
        tile.fmt = 0;
        tile.siz = 2;
        tile.line = 2;
    }

    // Only queues the request: callers wait with waitForUploads() before they look for the result.
    // The size is always 8x4, which the hash calls and the expected scales in the tests depend on.
    void upload(std::uint64_t hash, std::uint64_t frame = 0, bool withBytes = true, bool decode = false) {
        Opal::TextureUpload request;
        request.hash = hash;
        request.creationFrame = frame;
        request.width = 8;
        request.height = 4;
        request.loadTile = tile;
        if (withBytes) request.bytesTMEM.assign(tmem.begin(), tmem.end());
        request.decodeTMEM = decode;
        cache->queueUpload(std::move(request));
    }
    // Uploads a texture of the TMEM contents, decoded, under its newest hash.
    std::uint64_t uploadTMEM(std::uint64_t frame = 0) {
        // Tile, size and version must equal those the tests pass when they write pack entries.
        // Otherwise the uploaded hash would not match any entry.
        const std::uint64_t hash = Opal::hashTMEM(tmem.data(), tile, 8, 4, 0, 5);
        upload(hash, frame, true, true);
        cache->waitForUploads();
        return hash;
    }
    // One more batch: every stream result delivered before it is registered by its end.
    void settle() {
        cache->waitForStreaming(false);
        // The counter gives each extra upload a hash of its own, so it is new to the cache each
        // time and does not meet an earlier one.
        upload(0xFEEDu + settles++);
        cache->waitForUploads();
    }
    std::filesystem::path pack(const std::string& name, const std::string& textures, std::uint32_t hashVersion = 5,
                               const Bytes& lowMips = {}) {
        std::filesystem::path folder = scratch.path() / name;
        std::filesystem::create_directories(folder);
        writeFile(folder / "opal.json",
                  bytesOf(R"({"configuration": {"hashVersion": )" + std::to_string(hashVersion) +
                          R"(}, "textures": [)" + textures + "]}"));
        if (!lowMips.empty()) writeFile(folder / "opal-low-mip-cache.bin", lowMips);
        return folder;
    }
    // Builds one element of the textures array. Callers put the commas between elements
    // themselves.
    static std::string entry(const std::string& path, std::uint64_t hash, const char* operation) {
        return R"({"path": ")" + path + R"(", "hashes": {"opal": ")" + Opal::hashToString(hash) +
               R"("}, "operation": ")" + operation + R"("})";
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // failure the caller gets a default TextureUse and the hash is printed in hex.
    TextureUse use(std::uint64_t hash, std::uint64_t frame = 1) {
        TextureUse result;
        EXPECT_TRUE(cache->useTexture(hash, frame, result)) << std::hex << hash;
        return result;
    }
    std::array<std::uint64_t, 3> stats() {
        std::array<std::uint64_t, 3> s{};
        cache->getMemoryStats(s[0], s[1], s[2]);
        return s;
    }

    std::array<std::uint8_t, 4096> tmem{};
    Opal::TileDescriptor tile;
    ScratchFolder scratch;
    test::RecordingRenderDevice device;
    // Declared after the device and the scratch folder, so it is destroyed before both. The
    // pointer also lets a test replace the cache with one built differently.
    std::unique_ptr<Opal::TextureCache> cache = std::make_unique<Opal::TextureCache>(device, 2);
    int settles = 0;
};

TEST_F(TextureCacheTest, UploadsReachTheTableWithTheirRawTextures) {
    upload(1, 3);
    upload(2, 3, false);
    cache->waitForUploads();
    const TextureUse first = use(1);
    const Opal::Texture* texture = cache->getTexture(first.slot);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, rhi::PixelFormat::R8_UINT);  // not decoded
    EXPECT_EQ(texture->bytesTMEM, Bytes(tmem.begin(), tmem.end()));
    EXPECT_EQ(static_cast<test::RecordingTexture&>(*texture->tmem).desc.width, 4096u);
    EXPECT_EQ(first.dimensions, (std::array<float, 3>{8, 4, 1}));
    // What the raster shader samples of raw TMEM: the bytes as one row of 1024 RGBA8 texels.
    ASSERT_NE(texture->texture, nullptr);
    const rhi::TextureDescription& raw = static_cast<test::RecordingTexture&>(*texture->texture).desc;
    EXPECT_EQ(raw.format, rhi::PixelFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(raw.width, 1024u);
    EXPECT_EQ(raw.height, 1u);

    // A request without bytes gets a one-texel TMEM texture that receives no copy, and nothing to sample.
    const Opal::Texture* empty = cache->getTexture(use(2).slot);
    EXPECT_EQ(static_cast<test::RecordingTexture&>(*empty->tmem).desc.width, 1u);
    EXPECT_EQ(empty->texture, nullptr);
    // Both copies belong to hash 1: one fills its TMEM texture, the other the row of 1024 texels,
    // which is the same 4096 bytes at 4 bytes each.
    EXPECT_EQ(device.count("commandList.copy_texture_region"), 2u);
    EXPECT_EQ(cache->getTexture(99), nullptr);
}

TEST_F(TextureCacheTest, DecodingRunsOneDispatchPerTextureInEightByEightGroups) {
    auto layout = device.create_pipeline_layout({});
    auto pipeline = device.create_compute_pipeline({});
    // Destroys the old cache before building the next, so the two never work on the same device
    // together.
    cache.reset();
    cache = std::make_unique<Opal::TextureCache>(device, 1, Opal::TextureDecodePipeline{pipeline.get(), layout.get()});
    const std::uint64_t hash = uploadTMEM();
    const Opal::Texture* texture = cache->getTexture(use(hash).slot);
    EXPECT_EQ(texture->format, rhi::PixelFormat::R8G8B8A8_UNORM);
    ASSERT_NE(texture->texture, nullptr);
    // An 8x4 texture needs 8 / 8 = 1 group across and 4 / 8 rounded up to 1 group down.
    EXPECT_EQ(device.count("commandList.dispatch 1 1 1"), 1u);
    EXPECT_EQ(device.count("commandList.set_compute_push_constants 32"), 1u);
}

TEST_F(TextureCacheTest, EvictedTexturesAreDeletedOnlyWhenTheLastLockHolderLeaves) {
    upload(1);
    cache->waitForUploads();
    cache->incrementLock();
    cache->incrementLock();
    std::vector<std::uint64_t> evicted;
    // The texture dates from frame 0 and was never used, so it is old enough to be evicted at
    // frame 8. Its hash leaves the table now, while the texture itself waits for the locks.
    EXPECT_TRUE(cache->evictUnused(8, evicted));
    EXPECT_EQ(evicted, std::vector<std::uint64_t>{1});
    auto waiting = [&] {
        std::size_t n = 0;
        cache->readTextureMap([&](const Opal::TextureMap& map) { n = map.evictedTextures.size(); });
        return n;
    };
    cache->decrementLock();
    // One of the two locks is still held, so the evicted texture has to stay alive. Only the
    // second decrement brings the count to zero and empties the list.
    EXPECT_EQ(waiting(), 1u);
    cache->decrementLock();
    EXPECT_EQ(waiting(), 0u);
    TextureUse none;
    EXPECT_FALSE(cache->useTexture(1, 9, none));
}

TEST_F(TextureCacheTest, AStalledReplacementIsDecodedOnceAndAttached) {
    const std::uint64_t hash = Opal::hashTMEM(tmem.data(), tile, 8, 4, 0, 5);
    // Two hashes point to the same path, which sets up the check that the image is loaded and
    // counted once.
    auto folder = pack("stall", entry("a", hash, "stall") + "," + entry("a", 77, "stall"));
    writeFile(folder / "a.png", makePng(32, 8));
    ASSERT_TRUE(cache->loadReplacementDirectory({folder, ""}));
    EXPECT_TRUE(cache->hasReplacement(hash));
    EXPECT_FALSE(cache->hasReplacement(hash + 1));

    uploadTMEM();
    upload(77);
    cache->waitForUploads();
    const TextureUse used = use(hash);
    EXPECT_TRUE(used.replaced);
    // Scale is the replacement size over the original: 32 / 8 = 4 across and 8 / 4 = 2 down.
    EXPECT_EQ(used.scale, (std::array<float, 2>{4, 2}));
    EXPECT_EQ(used.dimensions, (std::array<float, 3>{32, 8, 1}));
    // Both textures share the one image: 8 rows at a 256-byte pitch.
    EXPECT_TRUE(use(77).replaced);
    // A row of 32 texels is 128 bytes, padded to 256, and 8 rows make 2048. Loading the image once
    // per hash would give 4096.
    EXPECT_EQ(stats(), (std::array<std::uint64_t, 3>{2048, 2048, 0}));

    cache->clearReplacements();
    // The texture stays usable after clearing and falls back to its own content.
    EXPECT_FALSE(use(hash).replaced);
    EXPECT_EQ(stats(), (std::array<std::uint64_t, 3>{0, 0, 0}));
}

TEST_F(TextureCacheTest, AStreamedReplacementShowsItsLowMipUntilTheImageArrives) {
    const std::uint64_t hash = Opal::hashTMEM(tmem.data(), tile, 8, 4, 0, 5);
    Bytes lowMips;
    appendLowMip(lowMips, rgbaLowMip("a.png", 2, 2, 1));
    auto folder = pack("stream", entry("a", hash, "stream"), 5, lowMips);
    writeFile(folder / "a.png", makePng(16, 16));
    cache->waitForStreaming(false);
    ASSERT_TRUE(cache->loadReplacementDirectory({folder, ""}));
    // The low mip is resident as soon as the pack is loaded, before any texture asks for it: 2 * 2
    // texels of 4 bytes, without row padding.
    EXPECT_EQ(stats(), (std::array<std::uint64_t, 3>{16, 16, 0}));

    // The stream thread may deliver at any time after the first batch; until it has, the slot shows
    // the low-mip texture without holding a reference on it.
    uploadTMEM();
    TextureUse first = use(hash);
    // Checks only that something is shown, since the size depends on whether the full image has
    // already arrived.
    ASSERT_TRUE(first.replaced);
    settle();
    const TextureUse full = use(hash);
    EXPECT_EQ(full.dimensions, (std::array<float, 3>{16, 16, 1}));
    cache->readTextureMap([&](const Opal::TextureMap& map) { EXPECT_TRUE(map.holdsReference[full.slot]); });
    // A row of 16 texels is 64 bytes, padded to 256, so 16 rows add 4096. The 16 bytes of the low
    // mip remain counted after the full image has taken over.
    EXPECT_EQ(stats(), (std::array<std::uint64_t, 3>{16 + 16 * 256, 16 + 16 * 256, 0}));
}

TEST_F(TextureCacheTest, OlderPacksFindDecodedTexturesByTheirOwnHashVersionAndLaterPacksWin) {
    // The same TMEM bytes hashed under two versions. The upload carries only the version 5 hash,
    // so finding the old pack's entry means the cache has to compute the version 2 hash from the
    // bytes itself.
    const std::uint64_t v2 = Opal::hashTMEM(tmem.data(), tile, 8, 4, 0, 2);
    const std::uint64_t v5 = Opal::hashTMEM(tmem.data(), tile, 8, 4, 0, 5);
    auto old = pack("old", entry("old", v2, "stall"), 2);
    auto recent = pack("recent", entry("recent", v5, "stall"));
    writeFile(old / "old.png", makePng(8, 8));
    writeFile(recent / "recent.png", makePng(16, 16));

    ASSERT_TRUE(cache->loadReplacementDirectory({old, ""}));
    uploadTMEM();
    EXPECT_EQ(use(v5).dimensions, (std::array<float, 3>{8, 8, 1}));

    // Loading both re-checks the cached texture: the later pack's image wins.
    ASSERT_TRUE(cache->loadReplacements({{old, ""}, {recent, ""}}));
    settle();
    EXPECT_EQ(use(v5).dimensions, (std::array<float, 3>{16, 16, 1}));
}

TEST_F(TextureCacheTest, OverTheBudgetAnImageNoSlotUsesIsFreedAndStreamsAgainOnItsNextUse) {
    const std::uint64_t hash = Opal::hashTMEM(tmem.data(), tile, 8, 4, 0, 5);
    auto folder = pack("budget", entry("a", hash, "stream"));
    writeFile(folder / "a.png", makePng(4, 4));
    // With a budget of zero any image is over the limit, so only its use by a slot can keep it in
    // memory.
    cache->setReplacementMemoryBudget(0);
    ASSERT_TRUE(cache->loadReplacementDirectory({folder, ""}));
    uploadTMEM(0);
    settle();
    EXPECT_TRUE(use(hash, 0).replaced);
    // Four rows of 16 bytes, each padded to 256, make 1024.
    EXPECT_EQ(stats(), (std::array<std::uint64_t, 3>{1024, 1024, 0}));  // in use: kept over budget

    std::vector<std::uint64_t> evicted;
    // Removes the last texture that uses the image. After one more batch both byte counts are back
    // at zero.
    ASSERT_TRUE(cache->evictUnused(20, evicted));
    settle();
    EXPECT_EQ(stats(), (std::array<std::uint64_t, 3>{0, 0, 0}));

    // The evicted path is requested from the stream threads again.
    uploadTMEM(21);
    settle();
    EXPECT_TRUE(use(hash, 21).replaced);
    EXPECT_EQ(stats(), (std::array<std::uint64_t, 3>{1024, 1024, 0}));
}

// Loads and clears racing uploads: the upload thread never works on packs being replaced (the
// thread-sanitizer run checks the accesses).
TEST_F(TextureCacheTest, LoadsAndClearsWaitForTheRunningBatch) {
    const std::uint64_t hash = Opal::hashTMEM(tmem.data(), tile, 8, 4, 0, 5);
    Bytes lowMips;
    appendLowMip(lowMips, rgbaLowMip("s.png", 2, 2, 1));
    auto folder = pack("race", entry("a", hash, "stall") + "," + entry("s", 5, "stream"), 5, lowMips);
    writeFile(folder / "a.png", makePng(4, 4));
    writeFile(folder / "s.png", makePng(4, 4));
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 20; i++) {
            EXPECT_TRUE(cache->loadReplacementDirectory({folder, ""}));
            // Clears after even rounds only. The last round is 19, so the pack is still loaded
            // when the loop ends, which the final check relies on.
            if (i % 2 == 0) cache->clearReplacements();
        }
        done = true;
    });
    std::uint64_t frame = 0;
    while (!done) {
        upload(5, frame);
        upload(hash, frame, true, true);
        cache->waitForUploads();
        std::vector<std::uint64_t> evicted;
        // Moving 9 frames ahead makes the textures just uploaded old enough to evict, so the next
        // round uploads both hashes anew and looks them up in the packs again.
        cache->evictUnused(frame += 9, evicted);
        // With no other lock held, taking and releasing one deletes the evicted textures, which
        // adds deletion to what races with the loads.
        cache->incrementLock();
        cache->decrementLock();
    }
    loader.join();
    // Runs after the loader has finished, so that results still under way are registered before
    // the last upload is checked.
    settle();
    uploadTMEM(frame + 20);
    EXPECT_TRUE(use(hash, frame + 20).replaced);
}

}  // namespace
