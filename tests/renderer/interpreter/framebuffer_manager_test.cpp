/*
 * Checks how the framebuffer manager records drawn images and finds them again when their memory
 * is read as texture data. The first five tests drive a fresh manager directly, and some keep the
 * returned references to watch later calls change the same entry. The fixture test goes through
 * the RDP instead: a fill registers the framebuffer, a load from it queues a copy, and a textured
 * rectangle must then sample that copy.
 */
#include <gtest/gtest.h>

#include "opal/framebuffer_manager.hpp"
#include "rdp_fixture.hpp"

namespace test {
namespace {

using namespace Opal;

constexpr std::uint32_t kA = 0x100000;

TEST(FramebufferManagerTest, GetOrCreateKeepsTheTallerUseUntilTheShapeChanges) {
    FramebufferManager m;
    m.getOrCreate(kA, 2, 320, 100);
    Framebuffer& f = m.getOrCreate(kA, 2, 320, 80);
    EXPECT_EQ(f.height, 100u);
    EXPECT_EQ(f.usedHeight, 100u);
    EXPECT_FALSE(f.widthChanged);
    f.loadedRows = 50;
    // A new width changes the row size, here to 256 pixels of 2 bytes or 512 bytes, so the rows
    // counted as loaded no longer apply and the height restarts at 80.
    m.getOrCreate(kA, 2, 256, 80);
    EXPECT_TRUE(f.widthChanged);
    EXPECT_EQ(f.height, 80u);
    EXPECT_EQ(f.loadedRows, 0u);
    EXPECT_EQ(f.addressEnd, kA + 80 * 512);
}

TEST(FramebufferManagerTest, MostRecentOverlappingIsTheLastStamped) {
    FramebufferManager m;
    Framebuffer& first = m.getOrCreate(kA, 2, 320, 240);
    Framebuffer& second = m.getOrCreate(kA + 640, 2, 320, 240);
    // Stamped in reverse order of creation, so picking the newest entry would fail. The bytes
    // looked up below lie in row 2 of the first image and row 1 of the second.
    second.lastUseTag = m.nextTag();
    first.lastUseTag = m.nextTag();
    EXPECT_EQ(m.findMostRecentOverlapping(kA + 1280, kA + 1290), &first);
    EXPECT_EQ(m.findMostRecentOverlapping(kA + 0x100000, kA + 0x100010), nullptr);
    m.markOverlapping(first, first.address, first.addressEnd);
    EXPECT_TRUE(second.overlapped);
    EXPECT_FALSE(first.overlapped);
}

TEST(FramebufferManagerTest, RangeOfAddressFindsRectanglesOfWholePixels) {
    FramebufferManager m;
    Framebuffer& f = m.getOrCreate(kA, 2, 320, 240);
    FramebufferTile tile;
    ASSERT_TRUE(f.rangeOfAddress(kA + 640, kA + 1920, 0, 0, tile));
    EXPECT_EQ((std::array<std::uint32_t, 4>{tile.left, tile.top, tile.right, tile.bottom}),
              (std::array<std::uint32_t, 4>{0, 1, 320, 3}));
    EXPECT_FALSE(f.rangeOfAddress(kA + 1, kA + 1920, 0, 0, tile));  // not pixel-aligned
    // The start lies 620 bytes before the image; one 640-byte row forward gives offset 20, which
    // is pixel 10 of row 0.
    ASSERT_TRUE(f.rangeOfAddress(kA - 640 + 20, kA + 1300, 16, 2, tile));  // moved forward by whole rows
    EXPECT_EQ(tile.top, 0u);
    EXPECT_EQ(tile.left, 10u);
    EXPECT_EQ(tile.lineWidth, 16u);
}

TEST(FramebufferManagerTest, TextureIdsAreReusedAcrossFramesOnly) {
    FramebufferManager m;
    const std::uint64_t first = m.getTextureId(128, 64);
    m.resetFrame();
    EXPECT_EQ(m.getTextureId(100, 50), first);
    EXPECT_NE(m.getTextureId(100, 50), first);
}

TEST(FramebufferManagerTest, OverlappingTilesMatchOrReinterpretByPixelSize) {
    FramebufferManager m;
    std::vector<TileRegion*> regions;
    m.addTileRegions(kA, 0, 64, 0x1FF, false, true, &regions);
    ASSERT_EQ(regions.size(), 1u);
    regions[0]->tile = {kA, 2, 0, {0, 0}, 0, 0, 32, 4, 32, 0};
    regions[0]->textureId = 7;
    OverlappingTile depth = m.findOverlappingTile(0, 32, 32, 2, 5, false, 0);
    EXPECT_EQ(depth.textureId, 7u);
    EXPECT_FALSE(depth.reinterpret);
    // The 32 stored pixels of 2 bytes are read here as 64 pixels of 1 byte, hence the doubled
    // width.
    OverlappingTile bytes = m.findOverlappingTile(0, 32, 64, 1, 0, false, 0);
    EXPECT_EQ(bytes.width, 64u);
    EXPECT_TRUE(bytes.reinterpret);
    EXPECT_EQ(m.findOverlappingTile(0, 128, 32, 2, 0, false, 0).textureId, 0u);  // larger than the region
    EXPECT_TRUE(m.findOverlappingTile(0, 128, 32, 2, 0, false, 0).overlap);
    // The release touches only 8 of the region's 64 words, yet the whole region must go, since its
    // copy no longer matches all of them.
    m.releaseTileRegions(500, 20, 0x1FF);  // wraps to words 0 to 7
    EXPECT_TRUE(m.tileRegions.empty());
}

// A texture load from the drawn colour image becomes a framebuffer copy that the next draw samples.
class FramebufferLoads : public RDPTest {};

TEST_F(FramebufferLoads, ALoadFromADrawnFramebufferBecomesATileCopy) {
    emulator.copyWithGPU = true;
    rdp.setColorImage(0, 2, 320, kA);
    rdp.drawFillRect(0, 0, 1276, 36);  // rows 0 to 9
    rdp.setColorImage(0, 2, 320, 0x200000);
    rdp.drawFillRect(0, 0, 40, 40);  // closes the first pair: its framebuffer exists now
    ASSERT_NE(state.framebufferManager.findFramebuffer(kA), nullptr);
    rdp.setTextureImage(0, 2, 320, kA);
    rdp.setTile(0, 0, 2, 80, 0, 0, 0, 0, 0, 0, 0, 0);
    // Load coordinates are quarter texels with inclusive ends: 4 is row 1, so two rows are loaded
    // and the exclusive bottom is 2.
    rdp.loadTile(0, 0, 0, 319 * 4, 4);
    ASSERT_EQ(state.pendingOperations.size(), 1u);
    EXPECT_EQ(state.pendingOperations[0].kind, 2u);
    EXPECT_EQ(state.pendingOperations[0].tile.bottom, 2u);
    const std::uint64_t id = state.pendingOperations[0].textureId;
    EXPECT_TRUE(rdp.isTileInFramebuffer(0, 0, 0, 319 * 4, 4));
    EXPECT_FALSE(rdp.isTileInFramebuffer(0, 0, 40, 319 * 4, 44));  // rows below what was drawn
    // The left edge, 8 / 4 = 2, lies beyond the right edge at 1, so the rectangle is empty.
    EXPECT_FALSE(rdp.isTileInFramebuffer(0, 8, 0, 4, 4));
    rdp.loadTile(0, 0, 0, 319 * 4, 4);  // the same rectangle again: no second copy
    EXPECT_EQ(state.pendingOperations.size(), 1u);

    rdp.setCombine(0xFC000000ull | (1u << 5));  // TEXEL0 in the second cycle: one tile
    rdp.setTileSize(0, 0, 0, 319 * 4, 4);
    rdp.drawTexRect(0, 0, 64, 64, 0, 0, 0, 1024, 1024, false);
    state.submitPendingDrawCall();
    const DrawCallTile& tile = frame().drawData.drawCallTiles.at(0);
    EXPECT_TRUE(tile.usesTileCopy);
    // For a copied tile tmemHash carries the copy's texture id, which ties this draw to the load
    // above.
    EXPECT_EQ(tile.tmemHash, id);
    EXPECT_EQ(tile.tileCopyWidth, 320);
}

}  // namespace
}  // namespace test
