// A texture pack of a few hundred replacement images (PNG and DDS, preloaded, streamed and
// stalled) loaded into the texture cache on lavapipe, from a folder and from a zip with stored,
// deflated and Zstandard entries: every game texture finds its own replacement by hash, and what
// stays resident keeps to the memory budget once the game stops using it. Validation messages fail
// the test.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "opal/textures/replacement_database.hpp"
#include "opal/textures/texture_cache.hpp"
#include "pack_fixtures.hpp"
#include "validated_gpu_test.hpp"

namespace {

using namespace pack_fixtures;

constexpr std::uint32_t kTextureCount = 300;

enum class PackKind { Folder, Zip };

// Image i: a PNG or a DDS whose size tells it apart from its neighbours.
struct PackImage {
    std::string path;
    std::uint64_t hash;
    std::uint32_t width, height;
    bool dds;
    const char* operation;
    Bytes bytes;
};

std::vector<PackImage> packImages() {
    static const char* const kOperations[] = {"preload", "stream", "stall"};
    std::vector<PackImage> images;
    for (std::uint32_t i = 0; i < kTextureCount; ++i) {
        PackImage image;
        image.path = "textures/t" + std::to_string(i);
        image.hash = 0x9E3779B97F4A7C15ull * (i + 1);
        image.width = 4 + 4 * (i % 4);
        image.height = 4 + 4 * ((i / 4) % 4);
        image.dds = i % 2 == 1;
        image.operation = kOperations[i % 3];
        if (image.dds) {
            DdsFixture fixture;
            fixture.width = image.width;
            fixture.height = image.height;
            image.bytes = makeDds(fixture);
        } else {
            image.bytes = makePng(image.width, image.height);
        }
        images.push_back(std::move(image));
    }
    return images;
}

std::string database(const std::vector<PackImage>& images) {
    std::string textures;
    for (const PackImage& image : images) {
        if (!textures.empty()) textures += ",";
        textures += R"({"path": ")" + image.path + R"(", "hashes": {"opal": ")" + Opal::hashToString(image.hash) +
                    R"("}, "operation": ")" + image.operation + R"("})";
    }
    return R"({"textures": [)" + textures + "]}";
}

class ReplacementPackGpuTest : public test::ValidatedGpuTest<::testing::TestWithParam<PackKind>> {
protected:
    // The pack as the parameter asks: a folder, or a zip whose root is its "pack" folder.
    Opal::ReplacementSource writePack(const std::vector<PackImage>& images) {
        const std::string db = database(images);
        if (GetParam() == PackKind::Folder) {
            const std::filesystem::path folder = scratch.path() / "pack";
            std::filesystem::create_directories(folder / "textures");
            writeFile(folder / "opal.json", bytesOf(db));
            for (const PackImage& image : images) {
                writeFile(folder / (image.path + (image.dds ? ".dds" : ".png")), image.bytes);
            }
            return {folder, ""};
        }
        static const ZipMethod kMethods[] = {zipStored, zipDeflate, zipZstd};
        std::vector<ZipFixtureEntry> entries{{"pack/opal.json", bytesOf(db), zipDeflate}};
        for (std::size_t i = 0; i < images.size(); ++i) {
            const PackImage& image = images[i];
            entries.push_back({"pack/" + image.path + (image.dds ? ".dds" : ".png"), image.bytes, kMethods[i % 3]});
        }
        const std::filesystem::path zip = scratch.path() / "pack.zip";
        writeFile(zip, makeZip(entries));
        return {zip, "pack"};
    }

    // The game's own texture of each hash, as TMEM bytes (no decoding pipeline: raw only).
    void uploadGameTextures(const std::vector<PackImage>& images, std::uint64_t frame) {
        for (const PackImage& image : images) {
            Opal::TextureUpload upload;
            upload.hash = image.hash;
            upload.creationFrame = frame;
            upload.width = 8;
            upload.height = 4;
            upload.loadTile.siz = 2;
            upload.loadTile.line = 2;
            upload.bytesTMEM.assign(4096, static_cast<std::uint8_t>(image.hash));
            cache->queueUpload(std::move(upload));
        }
        cache->waitForUploads();
    }
    // Streamed images delivered so far are attached by the next batch.
    void settle() {
        cache->waitForStreaming(false);
        Opal::TextureUpload upload;
        upload.hash = 0xFEED0000u + settles++;
        upload.width = 1;
        upload.height = 1;
        cache->queueUpload(std::move(upload));
        cache->waitForUploads();
    }
    std::array<std::uint64_t, 3> stats() {
        std::array<std::uint64_t, 3> s{};
        cache->getMemoryStats(s[0], s[1], s[2]);
        return s;
    }

    ScratchFolder scratch;
    std::unique_ptr<Opal::TextureCache> cache;
    int settles = 0;
};

TEST_P(ReplacementPackGpuTest, EveryTextureFindsItsReplacementAndResidencyKeepsToTheBudget) {
    const std::vector<PackImage> images = packImages();
    const Opal::ReplacementSource source = writePack(images);
    cache = std::make_unique<Opal::TextureCache>(*gpu->device, 2);
    constexpr std::uint64_t kBudget = 512 * 1024;
    cache->setReplacementMemoryBudget(kBudget);
    ASSERT_TRUE(cache->loadReplacementDirectory(source));
    for (const PackImage& image : images) EXPECT_TRUE(cache->hasReplacement(image.hash)) << image.path;

    uploadGameTextures(images, 1);
    settle();
    cache->incrementLock();
    std::uint32_t replaced = 0;
    for (const PackImage& image : images) {
        Opal::TextureUse use;
        ASSERT_TRUE(cache->useTexture(image.hash, 2, use)) << image.path;
        if (!use.replaced) continue;
        ++replaced;
        EXPECT_EQ(use.dimensions, (std::array<float, 3>{float(image.width), float(image.height), 1.0f}))
            << image.path;
    }
    cache->decrementLock();
    EXPECT_EQ(replaced, kTextureCount);
    // Every image is in use by its game texture: all of it stays, over the budget if need be.
    const std::array<std::uint64_t, 3> inUse = stats();
    EXPECT_EQ(inUse[0], inUse[1]);
    EXPECT_GT(inUse[1], kBudget);

    // Once the game's textures are evicted, the idle streamed and stalled images are trimmed to the
    // budget; the preloaded third stays for the pack's life.
    std::vector<std::uint64_t> evicted;
    ASSERT_TRUE(cache->evictUnused(10, evicted));
    EXPECT_GE(evicted.size(), kTextureCount);
    settle();
    const std::array<std::uint64_t, 3> idle = stats();
    EXPECT_GT(idle[0], 0u);         // the preloaded images
    EXPECT_LT(idle[0], inUse[0] / 2);
    EXPECT_GT(idle[1], idle[0]);    // some idle images stay ...
    EXPECT_LE(idle[1], kBudget);    // ... within the budget
    EXPECT_EQ(idle[2], kBudget);
    cache.reset();
}

INSTANTIATE_TEST_SUITE_P(FolderAndZip, ReplacementPackGpuTest, ::testing::Values(PackKind::Folder, PackKind::Zip),
                         [](const ::testing::TestParamInfo<PackKind>& info) {
                             return info.param == PackKind::Folder ? "Folder" : "Zip";
                         });

}  // namespace
