#include <algorithm>
#include <set>
#include <vector>

#include <xxhash.h>

#include "opal/gbi_handlers.hpp"
#include "rdp_fixture.hpp"

// The sprite families' background rectangles: strips in copy and one-cycle mode, the framebuffer
// fast path, and hostile records.
namespace test {
namespace {
namespace s2dex_backgrounds_test {

constexpr std::uint32_t kRecord = 0x210000;
constexpr std::uint32_t kImage = 0x300000;
constexpr std::uint32_t kCopyCycle = 2u << 20;

// A background record; sizes are given in whole texels and rows (the record keeps quarters).
struct Bg {
    std::uint16_t imageW = 64, imageH = 32, frameX = 0, frameY = 0, frameW = 64, frameH = 32;
    std::uint16_t imageX = 0, imageY = 0;
    std::uint8_t fmt = 0, siz = 2;
    std::uint16_t flip = 0;
    std::uint16_t scaleW = 1024, scaleH = 1024;  // tmemH and scaleH in the copy form
    std::uint32_t image = kImage;
    std::int32_t yorig = 0;
    std::uint16_t load = 0, pal = 0;
};

// The texture cache's answer: the planted hashes are replaced; every hash asked is kept.
struct PlantedReplacements : Opal::TextureReplacementLookup {
    bool hasReplacement(std::uint64_t hash) override {
        asked.push_back(hash);
        return planted.count(hash) != 0;
    }
    std::set<std::uint64_t> planted;
    std::vector<std::uint64_t> asked;
};

// The background hash of bytes [start, end) of RDRAM as stored, then the record's extras.
std::uint64_t backgroundHash(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end, const Bg& b) {
    XXH3_state_t* h = XXH3_createState();
    XXH3_64bits_reset(h);
    XXH3_64bits_update(h, rdram + start, end - start);
    const std::uint8_t siz = b.siz, fmt = b.fmt;
    XXH3_64bits_update(h, &siz, 1);
    XXH3_64bits_update(h, &fmt, 1);
    XXH3_64bits_update(h, &b.load, 2);
    XXH3_64bits_update(h, &b.pal, 2);
    const std::uint64_t digest = XXH3_64bits_digest(h);
    XXH3_freeState(h);
    return digest;
}

class S2DEXBackground : public RDPTest {
protected:
    S2DEXBackground() {
        rdp.setColorImage(0, 2, 320, 0x100000);
        rdp.setScissor(0, 0, 0, 1280, 960);
    }
    void stage(const Bg& b) {
        const std::uint16_t half[] = {b.imageX, std::uint16_t(b.imageW * 4), std::uint16_t(b.frameX * 4),
                                      std::uint16_t(b.frameW * 4), b.imageY, std::uint16_t(b.imageH * 4),
                                      std::uint16_t(b.frameY * 4), std::uint16_t(b.frameH * 4)};
        for (std::uint32_t i = 0; i < 8; ++i) writeHalf(kRecord + 2 * i, half[i]);
        writeWord(kRecord + 16, b.image);
        writeHalf(kRecord + 20, b.load);
        writeByte(kRecord + 22, b.fmt);
        writeByte(kRecord + 23, b.siz);
        writeHalf(kRecord + 24, b.pal);
        writeHalf(kRecord + 26, b.flip);
        writeHalf(kRecord + 28, b.scaleW);
        writeHalf(kRecord + 30, b.scaleH);
        writeWord(kRecord + 32, static_cast<std::uint32_t>(b.yorig));
    }
    void writeHalf(std::uint32_t address, std::uint16_t v) {
        writeByte(address, std::uint8_t(v >> 8));
        writeByte(address + 1, std::uint8_t(v));
    }
    void run(Opal::GBICommandHandler handler, const Bg& b, std::uint32_t record = kRecord) {
        stage(b);
        list(kList).raw(0x01000000, record);
        const Opal::GfxCommand* cursor = commandsAt(kList);
        handler(&state, &cursor);
        state.submitPendingDrawCall();
    }
    // The tile loads recorded so far.
    const std::vector<Opal::LoadOperation>& loads() { return frame().drawData.loadOperations; }
    std::size_t rects() {
        std::size_t count = 0;
        for (std::uint32_t p = 0; p < pair().projectionCount; ++p) count += projection(p).drawCallCount;
        return count;
    }
};

TEST_F(S2DEXBackground, CopyModeDrawsOneStripPerTmemHeight) {
    rdp.setOtherMode(kCopyCycle, 0);
    Bg b;
    b.scaleW = 8 * 4;  // tmemH: 8 rows a strip
    run(Opal::handleS2DEXBgRectCopy, b);
    ASSERT_EQ(loads().size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(loads()[i].ult, i * 32) << i;
        EXPECT_EQ(loads()[i].lrt, i * 32 + 28) << i;
        EXPECT_EQ(loads()[i].lrs, 252);
    }
    EXPECT_EQ(rects(), 4u);
}

TEST_F(S2DEXBackground, CopyModeStripHeights) {
    struct Case {
        std::uint8_t fmt;
        std::uint16_t tmemH;
        std::size_t strips;
    };
    // Colour-index images halve the strip height; a height of 0 has no strips.
    for (const Case& c : {Case{2, 64, 4}, Case{0, 64, 2}, Case{0, 0, 0}, Case{0, 128, 1}, Case{0, 130, 0}}) {
        frame().drawData.loadOperations.clear();
        Bg b;
        b.fmt = c.fmt;
        b.siz = 1;
        b.scaleW = c.tmemH;
        run(Opal::handleS2DEXBgRectCopy, b);
        EXPECT_EQ(loads().size(), c.strips) << int(c.fmt) << " " << c.tmemH;
    }
}

TEST_F(S2DEXBackground, FastPathDrawsAFramebufferImageAsOneRectangle) {
    rdp.setOtherMode(kCopyCycle, 0);
    emulator.copyWithGPU = true;
    rdp.setColorImage(0, 2, 64, kImage);
    rdp.setOtherMode(3u << 20, 0);
    rdp.drawFillRect(0, 0, 252, 124);
    rdp.setColorImage(0, 2, 320, 0x100000);
    rdp.drawFillRect(0, 0, 40, 40);  // closes the first pair: its framebuffer exists now
    ASSERT_NE(state.framebufferManager.findFramebuffer(kImage), nullptr);
    rdp.setOtherMode(kCopyCycle, 0);
    frame().drawData.loadOperations.clear();
    Bg b;
    b.scaleW = 8 * 4;
    enhancements.s2dexFramebufferFastPath = false;  // no lookup: the strips run
    run(Opal::handleS2DEXBgRectCopy, b);
    EXPECT_EQ(loads().size(), 4u);
    enhancements.s2dexFramebufferFastPath = true;
    const std::size_t before = state.pendingOperations.size();
    run(Opal::handleS2DEXBgRectCopy, b);
    EXPECT_GT(state.pendingOperations.size(), before);  // the one load became a tile copy
    EXPECT_EQ(loads().size(), 5u);
    EXPECT_EQ(loads()[4].lrt, 124);

    // The one-cycle form likewise: one load from the start of the image, one rectangle.
    const std::size_t rectsBefore = rects();
    frame().drawData.loadOperations.clear();
    run(Opal::handleS2DEXBgRect1Cyc, Bg{});
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(loads()[0].textureImage.address, kImage);
    EXPECT_EQ(rects(), rectsBefore + 1);
}

class S2DEXReplacement : public S2DEXBackground {
protected:
    S2DEXReplacement() {
        Opal::GraphicsStateSetup setup = state.shared();
        setup.textureReplacements = &replacements;
        state.setup(setup);
        enhancements.s2dexFramebufferFastPath = true;
        for (std::uint32_t i = 0; i < 0x2000; ++i) rdram[kImage + i] = std::uint8_t(i * 7 + 1);
    }
    PlantedReplacements replacements;
};

TEST_F(S2DEXReplacement, APlantedHashDrawsTheWholeImageUnderItsOverride) {
    rdp.setOtherMode(kCopyCycle, 0);
    Bg b;
    b.scaleW = 8 * 4;
    b.load = 0x1234;
    b.pal = 0x0305;
    // 64 x 32 texels of 16 bits: 32 rows of 128 bytes, then siz, fmt, imageLoad and imagePal.
    const std::uint64_t hash = backgroundHash(rdram, kImage, kImage + 32 * 128, b);
    run(Opal::handleS2DEXBgRectCopy, b);
    ASSERT_EQ(replacements.asked, std::vector<std::uint64_t>{hash});
    EXPECT_EQ(loads().size(), 4u);  // none planted: the strips run
    EXPECT_EQ(rects(), 4u);

    replacements.planted.insert(hash);
    frame().drawData.loadOperations.clear();
    run(Opal::handleS2DEXBgRectCopy, b);
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(loads()[0].lrt, 124);
    EXPECT_EQ(rects(), 5u);
    ASSERT_FALSE(frame().drawData.drawCallTiles.empty());
    EXPECT_EQ(frame().drawData.drawCallTiles.back().tmemHash, hash);
    ASSERT_FALSE(frame().tileOverrideRecords.empty());
    EXPECT_EQ(frame().tileOverrideRecords.back().tileOverride, hash);
    EXPECT_EQ(frame().tileOverrideRecords.back().callCount, 1u);
    EXPECT_EQ(rdp.tileOverrides[0], nullptr);  // cleared after the rectangle

    // Another palette is another texture.
    b.pal = 0x0306;
    frame().drawData.loadOperations.clear();
    run(Opal::handleS2DEXBgRectCopy, b);
    EXPECT_EQ(loads().size(), 4u);
}

TEST_F(S2DEXReplacement, OneCycleAsksForTheLoadedRowsAndDrawsOneRectangle) {
    run(Opal::handleS2DEXBgRect1Cyc, Bg{});
    ASSERT_EQ(replacements.asked.size(), 1u);
    EXPECT_EQ(loads().size(), 2u);
    replacements.planted.insert(replacements.asked[0]);
    frame().drawData.loadOperations.clear();
    const std::size_t before = rects();
    run(Opal::handleS2DEXBgRect1Cyc, Bg{});
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(loads()[0].textureImage.address, kImage);
    EXPECT_EQ(rects(), before + 1);
    ASSERT_FALSE(frame().tileOverrideRecords.empty());
    EXPECT_EQ(frame().tileOverrideRecords.back().tileOverride, replacements.asked[0]);
}

TEST_F(S2DEXReplacement, RowsPastRdramAreNotHashed) {
    rdp.setOtherMode(kCopyCycle, 0);
    Bg b;
    b.scaleW = 8 * 4;
    struct Case {
        std::uint32_t rdramEnd;
        std::uint32_t hashedEnd;
    };
    // RDRAM ending inside the image, and before it: what lies beyond the end is never read.
    for (const Case& c : {Case{kImage + 1000, kImage + 1000}, Case{kImage - 8, kImage}}) {
        state.rdramSize = c.rdramEnd;
        replacements.asked.clear();
        run(Opal::handleS2DEXBgRectCopy, b);
        ASSERT_EQ(replacements.asked.size(), 1u);
        EXPECT_EQ(replacements.asked[0], backgroundHash(rdram, kImage, c.hashedEnd, b)) << c.rdramEnd;
    }
}

struct ExpectedLoad {
    std::uint32_t offset;  // from the image
    std::uint16_t tmem;
    std::uint16_t rows;
};

void expectLoads(const std::vector<Opal::LoadOperation>& loads, const std::vector<ExpectedLoad>& expected) {
    ASSERT_EQ(loads.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(loads[i].textureImage.address, kImage + expected[i].offset) << i;
        EXPECT_EQ(loads[i].tile.tmem, expected[i].tmem) << i;
        EXPECT_EQ(loads[i].lrt, expected[i].rows * 4 - 1) << i;
        EXPECT_EQ(loads[i].tile.line, 17) << i;  // 16 words of texels and one for the fraction
    }
}

TEST_F(S2DEXBackground, OneCycleStripsFillTmemAndWrapAtTheImageBottom) {
    // 64 x 32 texels of 16 bits at scale 1: 128 bytes and 17 TMEM words a line, 30 lines a load. The
    // frame fit leaves 31 rows on screen.
    run(Opal::handleS2DEXBgRect1Cyc, Bg{});
    expectLoads(loads(), {{0, 0, 30}, {30 * 128, 0, 2}});
    EXPECT_EQ(rects(), 2u);

    // From row 16 on, the second load wraps: the image's first rows go behind its last ones.
    frame().drawData.loadOperations.clear();
    Bg b;
    b.imageY = 16 << 5;
    run(Opal::handleS2DEXBgRect1Cyc, b);
    expectLoads(loads(), {{16 * 128, 0, 14}, {0, 2 * 17, 16}, {30 * 128, 0, 2}});
}

TEST_F(S2DEXBackground, OneCycleZeroScalesActAsTheSmallest) {
    Bg b;
    b.scaleW = 0;
    b.scaleH = 0;
    run(Opal::handleS2DEXBgRect1Cyc, b);  // no division by zero; the scaled image covers the frame
    EXPECT_GE(rects(), 1u);
}

TEST_F(S2DEXBackground, OneCycleClipsToTheScissorAndFitsAFlippedFrame) {
    rdp.setScissor(0, 0, 0, 1280, 960);
    Bg b;
    b.frameW = 128;  // twice the image: the excess is cut off
    b.flip = 1;
    run(Opal::handleS2DEXBgRect1Cyc, b);
    ASSERT_GE(rects(), 1u);
    EXPECT_EQ(projection(0).drawCalls[0].rect.ulx, 260);  // moved right by the excess: 512 - 252
    frame().drawData.loadOperations.clear();
    rdp.setScissor(0, 400, 400, 800, 800);  // outside the frame: nothing
    const std::size_t before = rects();
    run(Opal::handleS2DEXBgRect1Cyc, Bg{});
    EXPECT_TRUE(loads().empty());
    EXPECT_EQ(rects(), before);
}

TEST_F(S2DEXBackground, HostileRecordsDrawNothingAndEnd) {
    struct Case {
        const char* what;
        Bg b;
        std::uint32_t record;
    };
    Bg badSize;
    badSize.siz = 9;
    Bg noWidth;
    noWidth.imageW = 0;
    Bg wideLine;  // a line wider than TMEM: no rows to load
    wideLine.imageW = 4000;
    wideLine.frameW = 4000;
    wideLine.siz = 2;
    Bg farOrigin;
    farOrigin.yorig = 0x7FFFFFF0;
    for (const Case& c : {Case{"outside memory", Bg{}, 0x0FFFFFF0u}, Case{"texel size", badSize, kRecord},
                          Case{"no width", noWidth, kRecord}, Case{"wide line", wideLine, kRecord}}) {
        frame().drawData.loadOperations.clear();
        run(Opal::handleS2DEXBgRect1Cyc, c.b, c.record);
        run(Opal::handleS2DEXBgRectCopy, c.b, c.record);
        EXPECT_EQ(loads().size(), 0u) << c.what;
    }
    run(Opal::handleS2DEXBgRect1Cyc, farOrigin);  // any origin ends with rows inside the image
    for (const Opal::LoadOperation& l : loads()) {
        EXPECT_GE(l.textureImage.address, kImage - 128);  // odd rows start a line early
        EXPECT_LT(l.textureImage.address, kImage + 32 * 128);
    }
}

}  // namespace s2dex_backgrounds_test
}  // namespace
}  // namespace test
