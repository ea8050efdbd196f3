// Uploads, temporary textures and framebuffer RAM transfers on lavapipe: RDRAM to a render
// target and back, byte for byte, with the byte order and window rules of RDRAM.
#include <cstring>
#include <random>

#include "frame_gpu_fixture.hpp"
#include "opal/buffer_uploader.hpp"
#include "opal/framebuffer.hpp"
#include "opal/render_target.hpp"
#include "opal/temporary_textures.hpp"

using namespace Opal;
using frame_test::FrameGpuTest;
using frame_test::TestRdram;

namespace {

class TransfersTest : public FrameGpuTest {
protected:
    // A framebuffer record drawn as a colour (usage 1) or depth (usage 2, fmt 5) image, dithering
    // off so that a round trip gives back the same bytes.
    Framebuffer& framebuffer(std::uint32_t address, std::uint8_t siz, std::uint8_t fmt, std::uint32_t width,
                             std::uint32_t height) {
        Framebuffer& f = manager.getOrCreate(address, siz, width, height);
        f.fmt = fmt;
        f.usage = fmt == 5 ? 2 : 1;
        f.trackedBytes = height * f.rowBytes();
        f.ditherPatternCounts = {0, 0, 0, 1};
        return f;
    }

    // RDRAM -> temporary texture -> render target -> RDRAM, recorded and run in one list.
    RenderTarget& roundTrip(Framebuffer& f, TestRdram& rdram, std::array<float, 2> scale) {
        auto target = std::make_unique<RenderTarget>(f.address, std::uint32_t(f.usage), rhi::MultisamplingDescription(),
                                                     false);
        target->resolutionScale = {scale[0], scale[1], 0.0f, 0.0f};
        const ScaledSize size = computeScaledSize(f.width, f.height, scale);
        begin();
        target->ensureSize(worker(), size.width, size.height);
        if (f.usage == 2) {
            target->clearDepth(worker());
        } else {
            target->clearColor(worker());
        }
        TemporaryTexture* ram = uploadRamToTemporary(f, worker(), pool, f.usage, f.fmt, rdram.window(), 0, f.height,
                                                     library());
        EXPECT_NE(ram, nullptr);
        if (ram != nullptr) target->drawTexture(worker(), *ram, f.width, f.height, 0, library());
        queueDownload(f, worker(), *target, f.width, 0, f.height, f.fmt, 0, library());
        submitAndWait();
        targets.push_back(std::move(target));
        return *targets.back();
    }

    FramebufferManager manager;
    TemporaryTexturePool pool;
    std::vector<std::unique_ptr<RenderTarget>> targets;
};

std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes) b = std::uint8_t(random());
    return bytes;
}

void stage(TestRdram& rdram, std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) rdram.at(address + std::uint32_t(i)) = bytes[i];
}

std::vector<std::uint8_t> read(TestRdram& rdram, std::uint32_t address, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = rdram.at(address + std::uint32_t(i));
    return bytes;
}

}  // namespace

TEST_F(TransfersTest, UploaderCopiesEqualTheCpuBytes) {
    BufferUploader uploader(device());
    uploader.wait();  // nothing submitted: returns at once
    std::vector<float> positions(300);
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = float(i) * 0.5f;
    std::vector<std::uint16_t> indices = {7, 8, 9};
    StagedBuffer positionBuffer, idleBuffer, indexBuffer;
    auto request = [](const void* source, std::uint64_t first, std::uint64_t end, std::uint64_t stride,
                      StagedBuffer& target, std::vector<std::uint32_t> views) {
        BufferUpload u;
        u.source = source;
        u.first = first;
        u.end = end;
        u.stride = stride;
        u.usageFlags = rhi::BufferFlag::FORMATTED | rhi::BufferFlag::STORAGE;
        u.viewFormats = std::move(views);
        u.target = &target;
        return u;
    };
    const auto r32f = static_cast<std::uint32_t>(rhi::PixelFormat::R32_FLOAT);
    const auto r16u = static_cast<std::uint32_t>(rhi::PixelFormat::R16_UINT);
    // Frame 1: a whole list, an inert request (null source) and a list whose first element is
    // past 0 on its first upload (fresh buffers take the whole list).
    begin();
    uploader.submit(worker(), {request(positions.data(), 0, 300, 4, positionBuffer, {r32f}),
                               request(nullptr, 0, 10, 4, idleBuffer, {}),
                               request(indices.data(), 2, 3, 2, indexBuffer, {r16u})});
    EXPECT_EQ(positionBuffer.capacity, 2048u);  // 1200 bytes, half again (1800), up to a multiple of 256
    EXPECT_EQ(positionBuffer.views.size(), 1u);
    ASSERT_NE(idleBuffer.deviceBuffer, nullptr);
    EXPECT_EQ(idleBuffer.capacity, 256u);
    recordUploads(uploader);
    auto positionsBack = readBack(positionBuffer.deviceBuffer.get(), 1200);
    auto indicesBack = readBack(indexBuffer.deviceBuffer.get(), 6);
    submitAfterUploads(uploader);
    EXPECT_EQ(frame_test::mapped<float>(*positionsBack, 300), positions);
    EXPECT_EQ(frame_test::mapped<std::uint16_t>(*indicesBack, 3), indices);

    // Frame 2: only the new elements of a list that fits, and a list that outgrew its buffers is
    // copied again from element 0.
    for (float& p : positions) p += 1000.0f;
    std::vector<std::uint16_t> grown(200);
    for (std::size_t i = 0; i < grown.size(); ++i) grown[i] = std::uint16_t(i * 3);
    begin();
    uploader.submit(worker(), {request(positions.data(), 250, 300, 4, positionBuffer, {r32f}),
                               request(grown.data(), 150, 200, 2, indexBuffer, {r16u})});
    EXPECT_EQ(indexBuffer.capacity, 768u);
    recordUploads(uploader);
    positionsBack = readBack(positionBuffer.deviceBuffer.get(), 1200);
    indicesBack = readBack(indexBuffer.deviceBuffer.get(), 400);
    submitAfterUploads(uploader);
    const std::vector<float> gotPositions = frame_test::mapped<float>(*positionsBack, 300);
    EXPECT_EQ(gotPositions[249], 249 * 0.5f);  // kept from frame 1
    EXPECT_EQ(gotPositions[250], positions[250]);
    EXPECT_EQ(gotPositions[299], positions[299]);
    EXPECT_EQ(frame_test::mapped<std::uint16_t>(*indicesBack, 200), grown);
}

TEST_F(TransfersTest, TemporaryTexturesAreReusedByKindAndRoundedSize) {
    TemporaryTexture& a = pool.get(worker(), 0, 320, 237, false);
    EXPECT_EQ(a.id, 1u);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 256);
    TemporaryTexture& b = pool.get(worker(), 0, 300, 240, false);  // same rounded size, a is in use
    EXPECT_EQ(b.id, 2u);
    TemporaryTexture& depth = pool.get(worker(), 1, 320, 256, false);  // never a colour texture
    EXPECT_EQ(depth.id, 3u);
    pool.releaseAll();
    EXPECT_EQ(pool.get(worker(), 0, 320, 250, false).id, 1u);
    EXPECT_EQ(pool.get(worker(), 0, 310, 256, false).id, 2u);
    EXPECT_EQ(pool.get(worker(), 0, 320, 256, false).id, 4u);  // ids are never reused
    pool.release(2);
    pool.release(99);  // unknown: nothing changes
    EXPECT_EQ(pool.get(worker(), 0, 320, 256, false).id, 2u);
    EXPECT_EQ(pool.find(3)->kind, 1);
    EXPECT_EQ(pool.find(42), nullptr);
}

TEST_F(TransfersTest, RamRoundTripsThroughRenderTargetsByteForByte) {
    struct Case {
        const char* name;
        std::uint8_t siz, fmt;
        std::uint16_t mask;  // bits a 16-bit word keeps (the depth delta bits are not stored)
    };
    const Case cases[] = {{"16-bit colour", 2, 0, 0xFFFF}, {"32-bit colour", 3, 0, 0xFFFF}, {"16-bit depth", 2, 5, 0xFFFC}};
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRdram rdram(0x10000);
        const std::uint32_t address = 0x2000, width = 24, height = 10;
        Framebuffer& f = framebuffer(address, c.siz, c.fmt, width, height);
        std::vector<std::uint8_t> pixels = randomBytes(height * f.rowBytes(), seed++);
        if (c.siz == 2) {
            for (std::size_t i = 1; i < pixels.size(); i += 2) pixels[i] &= std::uint8_t(c.mask);
        }
        stage(rdram, address, pixels);
        const std::vector<std::uint8_t> before = rdram.bytes;
        roundTrip(f, rdram, {1.0f, 1.0f});
        stage(rdram, address, std::vector<std::uint8_t>(pixels.size(), 0x5A));
        copyReadbackToRam(f, rdram.window(), width, 0, height);
        EXPECT_EQ(rdram.bytes, before);
    }
}

TEST_F(TransfersTest, ScaledTargetsHoldTheRamImageCentredAtTheSmallerScale) {
    TestRdram rdram(0x10000);
    const std::uint32_t width = 8, height = 4;
    Framebuffer& f = framebuffer(0x1000, 2, 0, width, height);
    stage(rdram, 0x1000, randomBytes(height * f.rowBytes(), 9));
    RenderTarget& native = roundTrip(f, rdram, {1.0f, 1.0f});
    copyReadbackToRam(f, rdram.window(), width, 0, height);
    RenderTarget& scaled = roundTrip(f, rdram, {3.0f, 2.0f});  // 24 x 8, the image 16 wide from x 4
    copyReadbackToRam(f, rdram.window(), width, 0, height);
    ASSERT_EQ(scaled.width, 24u);
    ASSERT_EQ(scaled.height, 8u);
    begin();
    auto nativeBack = readBack(native.texture.get(), width, height, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    auto scaledBack = readBack(scaled.texture.get(), 24, 8, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    submitAndWait();
    const auto n = frame_test::mapped<std::uint32_t>(*nativeBack, width * height);
    const auto s = frame_test::mapped<std::uint32_t>(*scaledBack, 24 * 8);
    const std::uint32_t opaqueBlack = 0xFF000000u;
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 24; ++x) {
            const bool inside = x >= 4 && x < 20;
            const std::uint32_t expected = inside ? n[(y / 2) * width + (x - 4) / 2] : opaqueBlack;
            EXPECT_EQ(s[y * 24 + x], expected) << x << "," << y;
        }
    }
}

TEST_F(TransfersTest, ReadBackWritesEachByteAtItsOwnAddress) {
    // A 16-bit framebuffer 3 pixels wide at an address off a word boundary: 6-byte rows.
    TestRdram rdram(0x10000);
    const std::uint32_t address = 0x1002;
    Framebuffer& f = framebuffer(address, 2, 0, 3, 2);
    const std::vector<std::uint8_t> pixels = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x13, 0x57, 0x9B, 0xDF};
    stage(rdram, address, pixels);
    const std::vector<std::uint8_t> before = rdram.bytes;
    roundTrip(f, rdram, {1.0f, 1.0f});
    stage(rdram, address, std::vector<std::uint8_t>(pixels.size(), 0));
    copyReadbackToRam(f, rdram.window(), 3, 0, 2);
    EXPECT_EQ(read(rdram, address, pixels.size()), pixels);
    EXPECT_EQ(rdram.bytes, before);  // the neighbouring bytes of the first and last words kept

    // A 2-byte span (rows read as 1 pixel wide: row 1 is bytes 2 and 3) lands on bytes 3 and 2
    // of its host word; the word's other two bytes keep their values.
    roundTrip(f, rdram, {1.0f, 1.0f});
    stage(rdram, address + 2, {0, 0});
    copyReadbackToRam(f, rdram.window(), 1, 1, 2);
    EXPECT_EQ(read(rdram, address + 2, 4), (std::vector<std::uint8_t>{pixels[2], pixels[3], pixels[4], pixels[5]}));
}

TEST_F(TransfersTest, TransfersStayInsideTheRdramWindow) {
    TestRdram rdram(0x2000);
    // 16 rows of 32 bytes from 0x1F00: the last 8 rows lie past the window.
    Framebuffer& f = framebuffer(0x1F00, 2, 0, 16, 16);
    const std::vector<std::uint8_t> inside = randomBytes(0x100, 4);
    stage(rdram, 0x1F00, inside);
    const std::vector<std::uint8_t> before = rdram.bytes;
    roundTrip(f, rdram, {1.0f, 1.0f});
    stage(rdram, 0x1F00, std::vector<std::uint8_t>(inside.size(), 0));
    copyReadbackToRam(f, rdram.window(), 16, 0, 16);
    EXPECT_EQ(rdram.bytes, before);  // the inside rows back, the guard bytes past the window untouched

    // A framebuffer wholly outside the window reads as zeros and writes nothing.
    Framebuffer& outside = framebuffer(0x8000, 2, 0, 8, 2);
    roundTrip(outside, rdram, {1.0f, 1.0f});
    copyReadbackToRam(outside, rdram.window(), 8, 0, 2);
    EXPECT_EQ(rdram.bytes, before);
}

TEST_F(TransfersTest, UploadsCountThePixelsThatDifferFromThePreviousOne) {
    TestRdram rdram(0x10000);
    Framebuffer& f = framebuffer(0x3000, 2, 0, 16, 8);
    stage(rdram, 0x3000, randomBytes(8 * 32, 3));
    begin();
    TemporaryTexture& t = pool.get(worker(), 0, 16, 8, false);
    EXPECT_EQ(uploadRowsToTexture(f, worker(), t, rdram.window(), 0, 8, 0, false, library()), 128u);  // no history
    rdram.at(0x3000) ^= 0xFF;
    rdram.at(0x3000 + 33) ^= 0x01;
    rdram.at(0x3000 + 254) ^= 0x80;
    EXPECT_EQ(uploadRowsToTexture(f, worker(), t, rdram.window(), 0, 8, 0, false, library()), 3u);
    EXPECT_EQ(uploadRowsToTexture(f, worker(), t, rdram.window(), 0, 8, 0, true, library()), 128u);  // forced
    storageOf(f).keepLatestUpload();
    EXPECT_EQ(storageOf(f).slotCount, 1u);
    EXPECT_EQ(uploadRowsToTexture(f, worker(), t, rdram.window(), 0, 8, 0, false, library()), 0u);  // same bytes
    EXPECT_EQ(uploadRowsToTexture(f, worker(), t, rdram.window(), 0, 0, 0, false, library()), 0u);  // empty
    submitAndWait();
}
