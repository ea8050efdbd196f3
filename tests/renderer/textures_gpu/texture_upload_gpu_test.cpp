// The texture cache's upload batches on lavapipe: the textures it creates hold exactly the bytes
// it was given or decoded. Validation messages fail the test.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "opal/shader_library.hpp"
#include "opal/textures/replacement_database.hpp"
#include "opal/textures/texture_cache.hpp"
#include "opal/textures/texture_hash.hpp"
#include "pack_fixtures.hpp"
#include "validated_gpu_test.hpp"

namespace {

using namespace pack_fixtures;

class TextureUploadGpuTest : public test::ValidatedGpuTest<> {
protected:
    // The bytes of one level of a texture, rows packed at rowBytes (copied at a 256-byte pitch).
    Bytes readBack(rhi::RenderTexture& texture, rhi::PixelFormat format, std::uint32_t mip, std::uint32_t width,
                   std::uint32_t height, std::uint32_t texelBytes) {
        const std::uint32_t rowBytes = width * texelBytes;
        // Rounds the row size up to the next multiple of 256: 8 texels of 4 bytes are 32 bytes and
        // take a pitch of 256, while a row of 4096 bytes is already a multiple and keeps its size.
        const std::uint32_t pitch = (rowBytes + 255) / 256 * 256;
        auto buffer = gpu->device->create_buffer(rhi::BufferDescription::ReadbackBuffer(std::uint64_t{pitch} * height));
        gpu->list->begin();
        const rhi::TextureBarrier toSource{&texture, rhi::TextureLayout::COPY_SOURCE};
        gpu->list->barriers(rhi::BarrierStage::COPY, nullptr, 0, &toSource, 1);
        // The footprint takes its row length in texels, not bytes: a 256-byte pitch of 4-byte
        // texels is passed as 64.
        gpu->list->copy_texture_region(
            rhi::TextureCopyLocation::PlacedFootprint(buffer.get(), format, width, height, 1, pitch / texelBytes, 0),
            rhi::TextureCopyLocation::Subresource(&texture, mip));
        // The same command list returns the texture to SHADER_READ, so a readback does not leave
        // it in the copy layout.
        const rhi::TextureBarrier toRead{&texture, rhi::TextureLayout::SHADER_READ};
        gpu->list->barriers(rhi::BarrierStage::GRAPHICS_AND_COMPUTE, nullptr, 0, &toRead, 1);
        // The copy has to finish on the GPU before the buffer is mapped, or the loop below would
        // read bytes not yet written.
        gpu->submit_and_wait();
        Bytes out;
        const auto* mapped = static_cast<const std::uint8_t*>(buffer->map());
        for (std::uint32_t row = 0; row < height; row++) {
            // Keeps only the texel bytes of each row and drops the padding, so the result compares
            // directly with tightly packed data.
            out.insert(out.end(), mapped + std::size_t{row} * pitch, mapped + std::size_t{row} * pitch + rowBytes);
        }
        buffer->unmap();
        return out;
    }

    ScratchFolder scratch;
};

TEST_F(TextureUploadGpuTest, ABatchUploadsTmemBytesAndDecodedReplacementImages) {
    std::array<std::uint8_t, 4096> tmem{};
    // The cast keeps the low byte, so index 20 gives 261 and stores 5. As 13 is odd, the values
    // repeat only after 256 bytes, which makes shifted data show up in the comparison.
    for (std::size_t i = 0; i < tmem.size(); i++) tmem[i] = static_cast<std::uint8_t>(i * 13 + 1);
    Opal::TileDescriptor tile;
    tile.siz = 2;
    tile.line = 2;
    const std::uint64_t pngHash = Opal::hashTMEM(tmem.data(), tile, 8, 4, 0, 5);
    // This key is not computed from any bytes. It only has to be the same in the pack entry and in
    // the upload.
    const std::uint64_t ddsHash = 0xDD5;

    // A pack whose images are decoded on the upload thread: a PNG and an RGBA8 DDS with two levels.
    const std::filesystem::path folder = scratch.path() / "pack";
    std::filesystem::create_directories(folder);
    // The paths carry no extension: "a" stands for a.png and "b" for b.dds, both written below.
    writeFile(folder / "opal.json",
              bytesOf(R"({"textures": [{"path": "a", "hashes": {"opal": ")" + Opal::hashToString(pngHash) +
                      R"("}, "operation": "stall"}, {"path": "b", "hashes": {"opal": ")" + Opal::hashToString(ddsHash) +
                      R"("}, "operation": "stall"}]})"));
    writeFile(folder / "a.png", makePng(16, 8));
    DdsFixture fixture;
    fixture.width = 8;
    fixture.height = 8;
    fixture.mips = 2;
    const Bytes dds = makeDds(fixture);
    writeFile(folder / "b.dds", dds);

    Opal::TextureCache cache(*gpu->device, 1);
    ASSERT_TRUE(cache.loadReplacementDirectory({folder, ""}));
    Opal::TextureUpload upload;
    upload.hash = pngHash;
    upload.width = 8;
    upload.height = 4;
    upload.loadTile = tile;
    upload.bytesTMEM.assign(tmem.begin(), tmem.end());
    upload.decodeTMEM = true;
    cache.queueUpload(upload);
    // The second upload keeps the same TMEM bytes, size and tile, so the hash alone selects the
    // other replacement image.
    upload.hash = ddsHash;
    cache.queueUpload(upload);
    // Decoding and uploading run on another thread, so the lookups below need this wait first.
    cache.waitForUploads();

    // The lock count stays raised while slots and raw texture pointers are in use, and drops only
    // after the last readback.
    cache.incrementLock();
    Opal::TextureUse png, ddsUse;
    ASSERT_TRUE(cache.useTexture(pngHash, 1, png));
    ASSERT_TRUE(cache.useTexture(ddsHash, 1, ddsUse));
    ASSERT_TRUE(png.replaced);
    ASSERT_TRUE(ddsUse.replaced);
    const Opal::Texture* raw = cache.getTexture(png.slot);
    // The raw TMEM copy is read as one row of 4096 one-byte texels, whatever the size of the tile.
    EXPECT_EQ(readBack(*raw->tmem, rhi::PixelFormat::R8_UINT, 0, 4096, 1, 1), Bytes(tmem.begin(), tmem.end()));

    const Opal::Texture* pngImage = nullptr;
    const Opal::Texture* ddsImage = nullptr;
    cache.readTextureMap([&](const Opal::TextureMap& map) {
        pngImage = map.replacements[png.slot];
        ddsImage = map.replacements[ddsUse.slot];
    });
    Bytes expectedPng;
    for (std::uint32_t y = 0; y < 8; y++) {
        for (std::uint32_t x = 0; x < 16; x++) {
            // The texel at x = 5, y = 3 is 5, 3, 8, 255. The image is 16 x 8 although the tile is
            // 8 x 4, so the replacement keeps its own size.
            expectedPng.insert(expectedPng.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                                   static_cast<std::uint8_t>(x + y), 255});
        }
    }
    EXPECT_EQ(readBack(*pngImage->texture, rhi::PixelFormat::R8G8B8A8_UNORM, 0, 16, 8, 4), expectedPng);

    // Level 1 of the DDS: the 4 x 4 texels after level 0's 8 x 8 in the file.
    const std::size_t level1 = 148 + 8 * 8 * 4;
    EXPECT_EQ(readBack(*ddsImage->texture, rhi::PixelFormat::R8G8B8A8_UNORM, 1, 4, 4, 4),
              Bytes(dds.begin() + level1, dds.begin() + level1 + 4 * 4 * 4));
    cache.decrementLock();
}

TEST_F(TextureUploadGpuTest, DecodedTmemTexturesHoldTheTexelsOfTheirTile) {
    // Declared before the cache, and so destroyed after it, because the cache is given raw
    // pointers to the library's pipeline and layout.
    Opal::ShaderLibrary library(false, false);
    library.setupCommon(*gpu->renderInterface, *gpu->device);
    ASSERT_NE(library.textureDecodePipeline, nullptr);
    Opal::TextureCache cache(*gpu->device, 1, {library.textureDecodePipeline.get(), library.textureDecodeLayout.get()});

    // An 8 x 2 I8 texture at TMEM word 4: odd rows have the two words of each 8-byte group swapped.
    std::array<std::uint8_t, 4096> tmem{};
    for (std::size_t i = 0; i < tmem.size(); i++) tmem[i] = static_cast<std::uint8_t>(i * 29 + 7);
    Opal::TextureUpload upload;
    upload.hash = 1;
    upload.width = 8;
    upload.height = 2;
    upload.loadTile.fmt = 4;
    upload.loadTile.siz = 1;
    // Eight one-byte texels fill exactly one 8-byte TMEM word, so a row is one word long.
    upload.loadTile.line = 1;
    upload.loadTile.tmem = 4;
    upload.bytesTMEM.assign(tmem.begin(), tmem.end());
    upload.decodeTMEM = true;
    cache.queueUpload(upload);
    cache.waitForUploads();

    cache.incrementLock();
    Opal::TextureUse use;
    ASSERT_TRUE(cache.useTexture(1, 1, use));
    const Opal::Texture* texture = cache.getTexture(use.slot);
    ASSERT_NE(texture->texture, nullptr);
    Bytes expected;
    for (std::uint32_t y = 0; y < 2; y++) {
        for (std::uint32_t x = 0; x < 8; x++) {
            // In row 1 the XOR exchanges the two 4-byte halves: x = 0 to 3 reads bytes 4 to 7, and
            // x = 5 reads byte 1.
            const std::uint32_t k = y == 0 ? x : 4 * ((x / 4) ^ 1) + (x & 3);
            // Word 4 starts at byte 32. For x = 5, y = 1 the index is 32 + 8 + 1 = 41, whose
            // stored value is 172.
            const std::uint8_t i = tmem[32 + 8 * y + k];
            // An intensity texel decodes to the same value in all four channels, alpha included.
            expected.insert(expected.end(), {i, i, i, i});
        }
    }
    EXPECT_EQ(readBack(*texture->texture, rhi::PixelFormat::R8G8B8A8_UNORM, 0, 8, 2, 4), expected);
    cache.decrementLock();
}

// Releases the shared devices in the global teardown, which GoogleTest runs after the last test,
// when no fixture still uses its device pointer.
class SharedDevices : public ::testing::Environment {
public:
    void TearDown() override { test::release_shared_gpu_devices(); }
};

}  // namespace

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv, new SharedDevices()); }
