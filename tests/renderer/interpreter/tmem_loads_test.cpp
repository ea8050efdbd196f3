/*
 * Checks how texture loads are queued and then copied into TMEM, the RDP's 4096 bytes of texture
 * memory. A load command adds an operation to the frame's draw data, and the bytes move when
 * replay() hands the queued operations to the RDP. A copy test therefore fills the source, sets
 * the texture image and the tile, issues the load, replays, and compares TMEM with sourceByte. The
 * loops that try several cases clear both TMEM and the queue first, or the earlier loads would run
 * again.
 */
#include "rdp_fixture.hpp"

namespace test {
namespace {

using namespace Opal;

class TMEMLoads : public RDPTest {
protected:
    static constexpr std::uint32_t kTexture = 0x400000;

    // N64 byte k of the source is (k * 7 + k / 256) & 0xFF, so rows and words differ.
    static std::uint8_t sourceByte(std::uint32_t k) { return static_cast<std::uint8_t>(k * 7 + k / 256); }
    void fillSource(std::uint32_t bytes) {
        for (std::uint32_t k = 0; k < bytes; ++k) writeByte(kTexture + k, sourceByte(k));
    }
    // Replays every load the frame recorded, as the flush does.
    void replay() {
        for (const LoadOperation& op : frame().drawData.loadOperations) rdp.replayLoad(op);
    }
    // line and tmem count 64-bit words, so tmem 384 means byte 3072. siz 0 to 3 stands for 4, 8,
    // 16 and 32 bits a texel.
    void setTile(std::uint8_t tile, std::uint8_t fmt, std::uint8_t siz, std::uint16_t line, std::uint16_t tmem) {
        rdp.setTile(tile, fmt, siz, line, tmem, 0, 0, 0, 0, 0, 0, 0);
    }
};

TEST_F(TMEMLoads, BlockLoadWrapsAtTheEndOfTMEM) {
    fillSource(2048);
    rdp.setTextureImage(0, 2, 1, kTexture);
    setTile(7, 0, 2, 0, 384);
    // 1024 texels of 16 bits are 2048 bytes, but only 1024 bytes lie between byte 3072 and the end
    // of TMEM. The second half goes on at byte 0 and stops before byte 1024.
    rdp.loadBlock(7, 0, 0, 1023, 0);
    ASSERT_EQ(frame().drawData.loadOperations.size(), 1u);
    EXPECT_EQ(frame().drawData.loadOperations[0].type, LoadOperation::Block);
    EXPECT_TRUE(bitIsSet(state.changes, DrawCallChange::Texture));
    EXPECT_EQ(rdp.TMEM[3072], 0);  // nothing is copied before the replay
    replay();
    EXPECT_EQ(rdp.TMEM[3072], sourceByte(0));
    EXPECT_EQ(rdp.TMEM[4095], sourceByte(1023));
    // sourceByte(1024) is 4 and sourceByte(0) is 0, so a copy that restarted its source at the
    // wrap would fail here.
    EXPECT_EQ(rdp.TMEM[0], sourceByte(1024));
    EXPECT_EQ(rdp.TMEM[1023], sourceByte(2047));
    EXPECT_EQ(rdp.TMEM[1024], 0);
    // The history is indexed by the TMEM word where the load starts, not by the byte.
    EXPECT_EQ(rdp.loadHistory[384].type, LoadOperation::Block);
}

TEST_F(TMEMLoads, BlockLoadSwapsOddLinesByDxt) {
    fillSource(64);
    rdp.setTextureImage(0, 2, 1, kTexture);
    setTile(7, 0, 2, 0, 0);
    struct Case {
        std::uint16_t dxt;
        std::uint32_t word2Byte0;  // the source byte at TMEM byte 16
    };
    for (const Case c : {Case{0, 16}, Case{1024, 20}}) {  // 2 words per line: the second line swaps
        rdp.TMEM.fill(0);
        frame().drawData.loadOperations.clear();
        rdp.loadBlock(7, 0, 0, 15, c.dxt);
        replay();
        EXPECT_EQ(rdp.TMEM[0], sourceByte(0)) << c.dxt;
        EXPECT_EQ(rdp.TMEM[16], sourceByte(c.word2Byte0)) << c.dxt;
    }
}

TEST_F(TMEMLoads, IgnoredBlockLoadsKeepTheirCoordinates) {
    rdp.loadBlock(3, 100, 0, 50, 7);
    // The first call ends before it starts and this one spans 2049 texels, one more than a block
    // load takes, so neither is queued. The tile still receives the arguments, with dxt stored in
    // lrt.
    rdp.loadBlock(3, 0, 0, 2048, 7);
    EXPECT_TRUE(frame().drawData.loadOperations.empty());
    EXPECT_EQ(rdp.tiles[3].lrs, 2048);
    EXPECT_EQ(rdp.tiles[3].lrt, 7);
}

TEST_F(TMEMLoads, TileLoadKeepsOnlyTheLastRowsThatFit) {
    fillSource(64 * 512);
    rdp.setTextureImage(0, 2, 256, kTexture);
    setTile(7, 0, 2, 64, 0);
    // Tile coordinates are in quarter texels. 64 rows of 512 bytes are eight times the size of
    // TMEM, so only rows 56 to 63 can remain.
    rdp.loadTile(7, 0, 0, 255 * 4, 63 * 4);
    replay();
    // 56 rows are skipped (even: no swap); row 56 lands at byte 0, row 57 at 512 swapped.
    EXPECT_EQ(rdp.TMEM[0], sourceByte(56 * 512));
    EXPECT_EQ(rdp.TMEM[511], sourceByte(56 * 512 + 511));
    EXPECT_EQ(rdp.TMEM[512], sourceByte(57 * 512 + 4));
    // Row 63 is odd, so its last byte comes from the other half of the word: 511 - 4 = 507.
    EXPECT_EQ(rdp.TMEM[4095], sourceByte(63 * 512 + 511 - 4));
}

TEST_F(TMEMLoads, TLUTEntriesFillTheirWordFourTimes) {
    fillSource(512);
    rdp.setTextureImage(0, 2, 256, kTexture);
    setTile(7, 0, 0, 0, 256);
    // 256 entries of 2 bytes, each written four times, fill the 2048 bytes from word 256 to the
    // end. Byte 2047, just below, must stay untouched.
    rdp.loadTLUT(7, 0, 0, 255 * 4, 0);
    replay();
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(rdp.TMEM[2048 + 2 * k], sourceByte(0));
        EXPECT_EQ(rdp.TMEM[2048 + 2 * k + 1], sourceByte(1));
    }
    EXPECT_EQ(rdp.TMEM[4094], sourceByte(510));
    EXPECT_EQ(rdp.TMEM[4095], sourceByte(511));
    EXPECT_EQ(rdp.TMEM[2047], 0);
}

TEST_F(TMEMLoads, RGBA32SplitsRedGreenFromBlueAlpha) {
    fillSource(32);
    rdp.setTextureImage(0, 3, 8, kTexture);
    // The line is 2 words although a source row has 32 bytes, because each half of TMEM receives
    // only 16 of them.
    setTile(7, 0, 3, 2, 0);
    rdp.loadTile(7, 0, 0, 7 * 4, 0);
    replay();
    for (std::uint32_t texel = 0; texel < 8; ++texel) {
        EXPECT_EQ(rdp.TMEM[2 * texel], sourceByte(4 * texel)) << texel;
        EXPECT_EQ(rdp.TMEM[2 * texel + 1], sourceByte(4 * texel + 1)) << texel;
        EXPECT_EQ(rdp.TMEM[0x800 + 2 * texel], sourceByte(4 * texel + 2)) << texel;
        EXPECT_EQ(rdp.TMEM[0x800 + 2 * texel + 1], sourceByte(4 * texel + 3)) << texel;
    }
}

// Each load starts at the last word of TMEM (or of its half) and would read far past the end of
// RDRAM, which holds only 100 bytes of the source: twelve 8-byte words or fifty TLUT entries.
TEST_F(TMEMLoads, SourceRowsPastRDRAMAreClampedAndWritesStayInTMEM) {
    state.rdramSize = kTexture + 100;
    fillSource(100);
    struct Case {
        LoadOperation::Type type;
        std::uint8_t siz;
        std::uint16_t tmem;
        std::uint32_t lastWritten;  // TMEM byte of the last readable unit, holding sourceByte(lastSource)
        std::uint32_t lastSource;
        std::uint32_t firstUnwritten;
    };
    // Tile: word 0 lands at byte 4088 and word 1 at 0, so word 11 (source 88) lands at 80. TLUT:
    // entry 0 fills word 511, so entry 49 (source 98) fills word 48, byte 384. Block: a source
    // word gives 4 bytes to each half, starting at 2040 and wrapping at 2048, so word 11 lands at
    // 36.
    for (const Case c : {Case{LoadOperation::Tile, 2, 511, 80, 88, 88},
                         Case{LoadOperation::TLUT, 0, 511, 384, 98, 392},
                         Case{LoadOperation::Block, 3, 255, 36, 88, 40}}) {
        rdp.TMEM.fill(0);
        frame().drawData.loadOperations.clear();
        rdp.setTextureImage(0, c.type == LoadOperation::TLUT ? 2 : c.siz, 2048, kTexture);
        setTile(7, 0, c.siz, 0, c.tmem);
        if (c.type == LoadOperation::Tile) rdp.loadTile(7, 0, 0, 4095, 4095);
        if (c.type == LoadOperation::TLUT) rdp.loadTLUT(7, 0, 0, 4095, 4095);
        if (c.type == LoadOperation::Block) rdp.loadBlock(7, 0, 0, 2047, 2047);
        replay();
        EXPECT_EQ(rdp.TMEM[c.lastWritten], sourceByte(c.lastSource)) << c.type;
        EXPECT_EQ(rdp.TMEM[c.firstUnwritten], 0) << c.type;
        EXPECT_EQ(rdp.TMEM[c.tmem * 8u], sourceByte(0)) << c.type;
    }
}

TEST_F(TMEMLoads, RowsBelowTheirStartCopyNothing) {
    fillSource(64);
    rdp.setTextureImage(0, 2, 16, kTexture);
    setTile(7, 0, 2, 4, 0);
    // Here ult 40 is greater than lrt 0, and in the TLUT load uls 40 is greater than lrs 0.
    rdp.loadTile(7, 0, 40, 60, 0);
    rdp.loadTLUT(7, 40, 0, 0, 0);
    replay();
    EXPECT_EQ(rdp.TMEM, (std::array<std::uint8_t, RDP::kTMEMSize>{}));
}

TEST_F(TMEMLoads, DeveloperModeWarnsOfTLUTSizeMismatches) {
    rdp.setTextureImage(0, 1, 16, kTexture);
    setTile(7, 0, 0, 0, 256);
    rdp.loadTLUT(7, 0, 0, 60, 0);
    EXPECT_TRUE(frame().warnings.empty());  // not in developer mode
    user.developerMode = true;
    // The load above was recorded as operation 0, so this one is number 1 in both the message and
    // the index. The warning comes when the load is issued, as nothing is replayed here.
    rdp.loadTLUT(7, 0, 0, 60, 0);
    ASSERT_EQ(frame().warnings.size(), 1u);
    EXPECT_EQ(frame().warnings[0].message,
              "Load Operation #1: RDP::loadTLUT called with incorrect texture image siz 1. Loading TLUTs that don't "
              "use 16-bit formats might not work correctly.");
    EXPECT_EQ(frame().warnings[0].indices[0], 1u);
    setTile(7, 0, 1, 0, 256);
    // The image is still 8-bit and now the tile is too, so this one load adds two warnings.
    rdp.loadTLUT(7, 0, 0, 60, 0);
    EXPECT_EQ(frame().warnings.size(), 3u);
}

TEST_F(TMEMLoads, AReadOfTheDrawnColourImageClosesThePair) {
    rdp.setColorImage(0, 2, 320, 0x100000);
    rdp.drawFillRect(0, 0, 1276, 36);  // rows 0 to 9
    ASSERT_EQ(frame().framebufferPairCount, 1u);
    rdp.setTextureImage(0, 2, 320, 0x100000 + 640 * 20);  // below the drawn rows: no read
    setTile(7, 0, 2, 80, 0);
    rdp.loadTile(7, 0, 0, 319 * 4, 4);
    EXPECT_EQ(frame().closedPairCount, 0u);
    rdp.setTextureImage(0, 2, 320, 0x100000 + 640 * 8);
    // A row is 640 bytes, so this load reads rows 8 and 9, which the fill has drawn, while the
    // load above read rows 20 and 21. The pair has to end here for the texture to see the drawn
    // pixels.
    rdp.loadTile(7, 0, 0, 319 * 4, 4);
    EXPECT_EQ(frame().closedPairCount, 1u);
    EXPECT_EQ(frame().framebufferPairs[0].flushReason, kFlushSamplesColor);
    EXPECT_EQ(frame().drawData.loadOperations.size(), 2u);
    rdp.drawFillRect(0, 0, 40, 40);
    EXPECT_EQ(frame().framebufferPairCount, 2u);  // the same images in a new pair
    EXPECT_EQ(pair().colorAddress, 0x100000u);
}

}  // namespace
}  // namespace test
