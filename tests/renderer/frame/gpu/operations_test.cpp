// Framebuffer operations on lavapipe: a tile of a framebuffer copied into a framebuffer texture,
// and that texture reinterpreted with smaller pixels.
#include <random>

#include "frame_gpu_fixture.hpp"
#include "opal/framebuffer.hpp"
#include "opal/framebuffer_operations.hpp"
#include "opal/render_target.hpp"
#include "opal/temporary_textures.hpp"

using namespace Opal;
using frame_test::FrameGpuTest;
using frame_test::TestRdram;

namespace {

// A framebuffer manager with the pools, targets and operation recorder its owner keeps.
class OperationsTest : public FrameGpuTest {
protected:
    // A framebuffer record drawn as a colour image.
    Framebuffer& colourFramebuffer(std::uint32_t address, std::uint8_t siz, std::uint32_t width, std::uint32_t height) {
        // The reference is to the manager's own record, so a test can change trackedBytes
        // afterwards and the manager sees it. Tests also hold two such references at once, so
        // adding a record must not move an earlier one.
        Framebuffer& f = manager.getOrCreate(address, siz, width, height);
        f.fmt = 0;
        f.usage = 1;
        return f;
    }

    // 64 KiB, enough for each framebuffer address used below. Bytes that a test doesn't write keep
    // the fill value 0xEE.
    TestRdram rdram{0x10000};
    FramebufferManager manager;
    TemporaryTexturePool pool;
    RenderTargetManager targets;
    FramebufferOperations operations;
    RamSnapshot snapshot;
};

}  // namespace

// Random RAM is drawn into the render target, a tile of the target is copied to a texture, and
// that copy is reinterpreted. All three are read back from one submission and compared with each
// other, so the test needs no CPU decoder for the 16-bit pixels.
TEST_F(OperationsTest, TileCopiesAndReinterpretationsSampleTheRenderTarget) {
    const std::uint32_t address = 0x4000, width = 32, height = 16;
    Framebuffer& f = colourFramebuffer(address, 2, width, height);
    // The fixed seed repeats the same pixels on each run. Random content makes a copy from a
    // shifted position show up as a mismatch.
    std::mt19937 random(11);
    for (std::uint32_t i = 0; i < width * height * 2; ++i) rdram.at(address + i) = std::uint8_t(random());

    // The framebuffer's render target holds its RAM.
    RenderTarget& colour = targets.get({address, width, 2, 1});
    begin();
    // The target gets its full size before the operations run; otherwise they would have to grow
    // it and the list of grown targets would not stay empty.
    colour.ensureSize(worker(), width, height);
    colour.clearColor(worker());
    TemporaryTexture* ram = uploadRamToTemporary(f, worker(), pool, 1, 0, rdram.window(), 0, height, library());
    ASSERT_NE(ram, nullptr);
    colour.drawTexture(worker(), *ram, width, height, 0, library());

    FramebufferTile tile;
    // A row is 32 pixels of 2 bytes, 64 bytes. The start offset 4 * 64 + 16 is row 4, byte 16,
    // which is pixel 8; the end offset 12 * 64 is the start of row 12, eight rows further down.
    ASSERT_TRUE(f.rangeOfAddress(address + 4 * 64 + 16, address + 12 * 64, 16, 8, tile));  // (8, 4) to (24, 12)
    const std::uint64_t copyId = manager.getTextureId(16, 8);
    // Each 16-bit pixel gives two 8-bit pixels, so the 16 wide tile needs a 32 wide texture of the
    // same height.
    const std::uint64_t reinterpretId = manager.getTextureId(32, 8);
    const std::uint64_t lostId = manager.getTextureId(16, 8);
    FramebufferTile lostTile = tile;
    lostTile.address = 0x9000;  // no framebuffer there
    // This operation has a valid texture id but no source. Its entry must stay in the manager,
    // marked invalid and without a texture, while the other operations still take effect.
    FramebufferOperation lost = makeFramebufferCopyOperation(lostId, lostTile);
    lost.address = 0x9000;
    // The order matters: the reinterpretation names copyId as its source, and the operation before
    // it produces that texture in the same list.
    const std::vector<FramebufferOperation> ops = {
        makeFramebufferCopyOperation(copyId, tile),
        makeFramebufferReinterpretOperation(copyId, 2, 0, reinterpretId, 1, 4, true, false, {0, 0}, {-1, -1}, 0, 0),
        lost,
    };
    std::vector<RenderTarget*> grown;
    operations.applyOperationsAndRecord(manager, worker(), pool, snapshot, library(), nullptr, ops, {1.0f, 1.0f},
                                        targets, grown, 0, false);
    EXPECT_TRUE(grown.empty());  // the target already had the framebuffer's size
    const FramebufferTexture& copy = manager.textures.at(copyId);
    const FramebufferTexture& reinterpreted = manager.textures.at(reinterpretId);
    EXPECT_TRUE(manager.textures.at(lostId).invalid);
    EXPECT_EQ(manager.textures.at(lostId).texture, nullptr);
    EXPECT_EQ(copy.x, 8u);
    EXPECT_EQ(copy.y, 4u);
    EXPECT_EQ(copy.width, 16u);
    EXPECT_EQ(copy.height, 8u);
    EXPECT_EQ(reinterpreted.width, 32u);  // 16-bit to 8-bit pixels: twice as wide
    EXPECT_EQ(reinterpreted.height, 8u);
    // Two reinterpreted pixels share one source pixel, so horizontal sampling advances by half a
    // texel per pixel.
    EXPECT_FLOAT_EQ(reinterpreted.sampleScale, 0.5f);
    EXPECT_EQ(reinterpreted.ditherOffset, copy.ditherOffset);
    EXPECT_TRUE(reinterpreted.ulScaleS);
    ASSERT_NE(copy.texture, nullptr);
    ASSERT_NE(reinterpreted.texture, nullptr);

    auto targetBack = readBack(colour.texture.get(), width, height, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    // The tile textures are read back as 32 x 32 although the tiles cover only 16 x 8 and 32 x 8
    // of them. Rows are therefore 32 texels apart in the mapped data, and texels outside the tiles
    // are not compared.
    auto copyBack = readBack(copy.texture.get(), 32, 32, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    auto reinterpretedBack = readBack(reinterpreted.texture.get(), 32, 32, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    submitAndWait();
    const auto t = frame_test::mapped<std::uint32_t>(*targetBack, width * height);
    const auto c = frame_test::mapped<std::uint32_t>(*copyBack, 32 * 32);
    const auto r = frame_test::mapped<std::uint32_t>(*reinterpretedBack, 32 * 32);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            // The tile's origin (8, 4) is added on the target's side: copy texel (3, 2) must equal
            // target texel (11, 6), index 6 * 32 + 11 = 203.
            EXPECT_EQ(c[y * 32 + x], t[(y + 4) * width + x + 8]) << "copy " << x << "," << y;
        }
        for (std::uint32_t x = 0; x < 32; ++x) {
            // Neighbouring pairs repeat one source texel: x = 4 and x = 5 both read copy texel 2.
            EXPECT_EQ(r[y * 32 + x], c[y * 32 + x / 2]) << "reinterpretation " << x << "," << y;
        }
    }
}

// Covers both sides of the drop limit, then draws the surviving framebuffer's changes into its
// target and compares them with RAM. A last upload shows the effect of forbidding drops.
TEST_F(OperationsTest, ReuploadsDropRewrittenFramebuffersAndDrawTheOthersChanges) {
    // 32-bit framebuffers of 16 x 8 pixels: a first upload reports all 128 pixels, 512 bytes.
    Framebuffer& kept = colourFramebuffer(0x1000, 3, 16, 8);
    // The two sizes sit on either side of the limit. The 512 reported bytes are below 513, so this
    // framebuffer is kept; for the other they equal the quarter, and equality already drops it.
    kept.trackedBytes = 2052;  // a quarter is 513 bytes
    Framebuffer& rewritten = colourFramebuffer(0x2000, 3, 16, 8);
    rewritten.trackedBytes = 2048;  // a quarter is 512 bytes
    // The factor 7 is odd, so the byte pattern repeats only after 256 bytes, and a misplaced row
    // or channel is noticed.
    for (std::uint32_t i = 0; i < 512; ++i) rdram.at(0x1000 + i) = std::uint8_t(i * 7);

    RenderTarget& target = targets.get({0x1000, 16, 3, 1});
    begin();
    target.ensureSize(worker(), 16, 8);
    // The clear gives the target known content, so the pattern found later must come from the
    // recorded operation.
    target.clearColor(worker());
    std::vector<FramebufferOperation> ops;
    std::vector<std::uint32_t> dropped;
    operations.uploadFramebuffers(manager, worker(), {&kept, &rewritten}, pool, rdram.window(), true, ops, dropped,
                                  library());
    EXPECT_EQ(dropped, std::vector<std::uint32_t>{0x2000});
    // Only the kept framebuffer yields an operation; the dropped one is reported by address alone.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, 1u);
    EXPECT_EQ(ops[0].address, 0x1000u);
    EXPECT_EQ(kept.cpuChangedBytes, 512u);

    std::vector<RenderTarget*> grown;
    operations.applyOperationsAndRecord(manager, worker(), pool, snapshot, library(), nullptr, ops, {1.0f, 1.0f},
                                        targets, grown, 0, false);
    auto back = readBack(target.texture.get(), 16, 8, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    submitAndWait();
    // RGBA 32-bit pixels are the RGBA8 texels byte for byte.
    const auto texels = frame_test::mapped<std::uint8_t>(*back, 512);
    for (std::uint32_t i = 0; i < 512; ++i) EXPECT_EQ(texels[i], std::uint8_t(i * 7)) << i;

    // Without allowDrop every framebuffer gets its operation.
    dropped.clear();
    begin();
    operations.uploadFramebuffers(manager, worker(), {&rewritten}, pool, rdram.window(), false, ops, dropped,
                                  library());
    submitAndWait();
    EXPECT_TRUE(dropped.empty());
    // The list still held the first call's operation on entry, so the size of 1 means that
    // operations don't pile up from call to call.
    EXPECT_EQ(ops.size(), 1u);
}

// The colour target has no texture when the copy runs, so its content has to come from the
// snapshot. The live RAM is overwritten in between to tell the two sources apart.
TEST_F(OperationsTest, ACopyFromAGrownTargetLoadsItFromTheRamSnapshot) {
    const std::uint32_t address = 0x6000, width = 16, height = 8;
    Framebuffer& f = colourFramebuffer(address, 3, width, height);
    // Only the first 4 rows are tracked, so the snapshot is shorter than the framebuffer: the rows
    // past it load as zero, never from past the snapshot's bytes.
    f.trackedBytes = width * 4 * 4;
    for (std::uint32_t i = 0; i < width * height * 4; ++i) rdram.at(address + i) = std::uint8_t(i * 13 + 1);
    // The snapshot is taken after trackedBytes is set and before RAM is overwritten. It covers 16
    // * 4 * 4 = 256 of the framebuffer's 512 bytes.
    manager.snapshotRegions(snapshot, rdram.window(), 0);
    for (std::uint32_t i = 0; i < width * height * 4; ++i) rdram.at(address + i) = 0xFF;  // RAM moved on since

    FramebufferTile tile;
    // The tile spans all 512 bytes, so its lower half asks for rows that the snapshot doesn't
    // hold.
    ASSERT_TRUE(f.rangeOfAddress(address, address + width * height * 4, 0, 0, tile));
    const std::uint64_t id = manager.getTextureId(width, height);
    std::vector<RenderTarget*> grown;
    begin();
    operations.applyOperationsAndRecord(manager, worker(), pool, snapshot, library(), nullptr,
                                        {makeFramebufferCopyOperation(id, tile)}, {1.0f, 1.0f}, targets, grown, 0,
                                        false);
    ASSERT_EQ(grown.size(), 1u);  // the colour target had no texture yet
    const FramebufferTexture& copy = manager.textures.at(id);
    ASSERT_NE(copy.texture, nullptr);
    auto back = readBack(copy.texture.get(), 32, 32, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    submitAndWait();
    const auto texels = frame_test::mapped<std::uint8_t>(*back, 32 * 32 * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t b = 0; b < width * 4; ++b) {
            // For y = 3, b = 63 the RAM index is 255 and the value 255 * 13 + 1 = 3316, which is
            // 244 as a byte. From y = 4 on, zero is expected. The 128 in the check is the row size
            // of the 32 wide texture in bytes.
            const std::uint8_t expected = y < 4 ? std::uint8_t((y * width * 4 + b) * 13 + 1) : 0;
            EXPECT_EQ(texels[y * 128 + b], expected) << y << "," << b;
        }
    }
}
