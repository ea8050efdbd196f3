// 2-D image drawing: one image's loads and rectangle, the pools' drawing order and tiles, and the
// fade overlay, read back through the display-list decoder.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/display_list_decoder.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::ImageElement;
using Lines = std::vector<std::string>;

namespace {

// Drawing routines get the address of a word that holds the write position; they append commands
// there and move the word on. The fixture keeps that word at kCursor and decodes what lies between
// kList and its current value.
class ImageTest : public RdramTest {
protected:
    // The list starts 16 bytes after the cursor word, so growing commands never overwrite it.
    static constexpr std::uint32_t kCursor = 0x80600000, kList = 0x80600010;
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    ImageTest() { recomp::store_u32(rdram, kCursor, kList); }
    // Rewinding is enough to start over: old commands stay in memory, but decoding stops at the
    // cursor.
    void reset() { recomp::store_u32(rdram, kCursor, kList); }
    Lines emitted() const { return test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor)); }
    std::vector<test::DisplayListCommand> words() const {
        return test::read_display_list(rdram, kList, recomp::load_u32(rdram, kCursor));
    }
    // Draws one image with fixed texel and palette addresses. In load, 0x10 asks for the palette
    // and 0x01 for the texels. The fixed 1 and 2 after y leave no trace in the rectangles expected
    // below, which follow from x, y, w and h. Of the fixed 0x180 the low byte, 128, arrives as the
    // primitive colour's alpha.
    void image(std::uint32_t setup, std::uint32_t format, std::uint32_t w, std::uint32_t h, std::uint32_t x,
               std::uint32_t y, std::uint32_t flip, std::uint32_t load) {
        reset();
        recomp::call(rdram, &ctx, func_800144D4, kCursor, setup, 0x80400000u, 0x80410000u, format, w, h, x, y, 1u, 2u,
                     0x180u, flip, load);
    }
};

TEST_F(ImageTest, Rgba16ImageWithItsTexelLoad) {
    image(0x80420000, 0, 64, 64, 16, 12, 0, 0x11);  // the palette bit means nothing for RGBA
    // A nonzero setup address is called first as a display list. 64 x 64 is 4096 texels, but the
    // block load is capped at lrs 2047. A row takes 128 bytes, or 16 words of 64 bits, hence
    // line=16 and dxt = 2048 / 16 = 128.
    EXPECT_EQ(emitted(), (Lines{"DL 0x80420000", "SETPRIMCOLOR 255 255 255 128",
                                "SETOTHERMODE_H shift=14 len=2 0x00000000", "SETTIMG rgba 16b w=1 0x80400000",
                                "SETTILE rgba 16b line=0 tmem=0 tile=7 palette=0 cmt=2 maskt=0 shiftt=0 cms=2 masks=0 shifts=0",
                                "LOADSYNC", "LOADBLOCK tile=7 uls=0 ult=0 lrs=2047 dxt=128", "PIPESYNC",
                                "SETTILE rgba 16b line=16 tmem=0 tile=0 palette=0 cmt=2 maskt=0 shiftt=0 cms=2 masks=0 shifts=0",
                                "SETTILESIZE tile=0 (0,0)-(63,63)", "TEXRECT tile=0 (16,12)-(80,76)",
                                "RDPHALF_1 0x00000000", "RDPHALF_2 0x04000400"}));
    // The raw words are checked beside the decoded text, so a decoder mistake cannot hide a wrong
    // encoding. In 0x077FF080 the fields are tile 7, lrs 0x7FF and dxt 0x080.
    EXPECT_EQ(words()[4].w0, 0xF5100000u);
    EXPECT_EQ(words()[4].w1, 0x07080200u);
    EXPECT_EQ(words()[6].w1, 0x077FF080u);
}

TEST_F(ImageTest, IndexedImagesLoadPaletteAndTexelsByTheirFlags) {
    image(0, ImageElement::kIndexed4, 32, 32, 0, 0, 0, 0x11);
    // With setup 0 there is no leading DL. The 32 x 32 texels at 4 bits make 512 bytes, loaded as
    // 256 units of 16 bits (lrs 255). A row is 2 words of 64 bits, so dxt is 2048 / 2 = 1024. The
    // 16 palette entries go to TMEM word 256, the upper half, clear of the texels.
    const Lines ci4{"SETPRIMCOLOR 255 255 255 128", "SETTIMG rgba 16b w=1 0x80410000", "TILESYNC",
                    "SETTILE rgba 4b line=0 tmem=256 tile=7 palette=0 cmt=0 maskt=0 shiftt=0 cms=0 masks=0 shifts=0",
                    "LOADSYNC", "LOADTLUT tile=7 count=16", "PIPESYNC", "SETOTHERMODE_H shift=14 len=2 0x00008000",
                    "SETTIMG ci 16b w=1 0x80400000",
                    "SETTILE ci 16b line=0 tmem=0 tile=7 palette=0 cmt=2 maskt=0 shiftt=0 cms=2 masks=0 shifts=0",
                    "LOADSYNC", "LOADBLOCK tile=7 uls=0 ult=0 lrs=255 dxt=1024", "PIPESYNC",
                    "SETTILE ci 4b line=2 tmem=0 tile=0 palette=0 cmt=2 maskt=0 shiftt=0 cms=2 masks=0 shifts=0",
                    "SETTILESIZE tile=0 (0,0)-(31,31)", "TEXRECT tile=0 (0,0)-(32,32)", "RDPHALF_1 0x00000000",
                    "RDPHALF_2 0x04000400"};
    EXPECT_EQ(emitted(), ci4);
    EXPECT_EQ(words()[3].w0, 0xF5000100u);
    // The count is stored less one: 15 << 14 is 0x3C000, below tile 7 in the top byte.
    EXPECT_EQ(words()[5].w1, 0x0703C000u);

    image(0, ImageElement::kIndexed8, 24, 10, 0, 0, 0, 0x10);  // palette only, 256 entries
    EXPECT_EQ(emitted()[5], "LOADTLUT tile=7 count=256");
    // These are the 18 commands of the full case less the seven that load texels and set up the
    // drawing tile.
    EXPECT_EQ(emitted().size(), 11u);

    image(0, ImageElement::kIndexed8, 24, 10, 0, 0, 0, 0x01);  // texels only: no palette mode either
    // The fixed index also proves that no palette commands came before, as they would have moved
    // this one further back.
    EXPECT_EQ(emitted()[6], "SETTILE ci 8b line=3 tmem=0 tile=0 palette=0 cmt=2 maskt=0 shiftt=0 cms=2 masks=0 shifts=0");
    // 24 x 10 bytes are 120 units of 16 bits, so lrs is 119. A row is 3 words, and 2048 / 3 is
    // rounded up to 683.
    EXPECT_EQ(emitted()[4], "LOADBLOCK tile=7 uls=0 ult=0 lrs=119 dxt=683");  // t = 120, w8 = 3

    // With neither load bit set, just the colour and the rectangle are emitted, so the draw relies
    // on a texture loaded earlier.
    image(0, ImageElement::kIndexed8, 24, 10, 0, 0, 0, 0);
    EXPECT_EQ(emitted(), (Lines{"SETPRIMCOLOR 255 255 255 128", "TEXRECT tile=0 (0,0)-(24,10)", "RDPHALF_1 0x00000000",
                                "RDPHALF_2 0x04000400"}));
}

TEST_F(ImageTest, FlipBytesChooseTheTextureStartAndSteps) {
    // The start packs s in the upper half and t in the lower, with 5 fraction bits: the last
    // column, 31, is 31 << 21 and the last row, 15, is 15 << 5. Steps have 10 fraction bits, so
    // 0x0400 is +1 and 0xFC00 is -1. A mirrored axis starts at its last texel and steps back.
    // Values 2 and 3 act alike, as do 1 and 5.
    struct Case {
        std::uint32_t flip, start, steps;
    } cases[] = {{0, 0, 0x04000400},
                 {1, 31u << 21, 0xFC000400},
                 {2, 15u << 5, 0x0400FC00},
                 {3, 15u << 5, 0x0400FC00},
                 {4, (31u << 21) | (15u << 5), 0xFC00FC00},
                 {5, 31u << 21, 0xFC000400}};
    for (const Case& c : cases) {
        image(0, 0, 32, 16, 300, 200, c.flip, 0);
        ASSERT_EQ(words().size(), 4u);
        EXPECT_EQ(words()[2].w1, c.start) << "flip " << c.flip;
        EXPECT_EQ(words()[3].w1, c.steps) << "flip " << c.flip;
        // Rectangle corners are in quarter pixels: 300 + 32 = 332 gives 1328, and 200 + 16 = 216
        // gives 864.
        EXPECT_EQ(words()[1].w0, 0xE4000000u | (1328u << 12) | 864u);  // lower right (332, 216) in quarters
    }
}

std::vector<std::string> g_drawn;
// Stands in for the single-image routine and notes what the pool passes down. The low byte of the
// texel address serves as the element's name; the setup address is reduced to zero or nonzero.
void log_image(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [cursor, setup, texels, palette, format, w, h, x, y, v1, v2] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                     std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    (void)cursor, (void)palette, (void)format, (void)w, (void)h;
    g_drawn.push_back(std::to_string(texels & 0xFF) + " setup=" + std::to_string(setup != 0) + " at " +
                      std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(v1) + "," + std::to_string(v2));
}

// Sets up an empty pool for each test. Handles are taken in the order of the add() calls, which is
// what decides between equal sort keys.
class ImagePoolTest : public ImageTest {
protected:
    const game::GamePool pool{rdram, game::kImagePool};
    ImagePoolTest() {
        g_drawn.clear();
        recomp::call(rdram, &ctx, func_800151B4, game::kImagePool.address, game::kImagePoolElements.address, game::kImagePoolHandles.address, 88u);
    }
    // Takes a handle for a new visible element with texel tag tag, sort key key.
    ImageElement add(std::uint8_t tag, std::uint8_t key) {
        // Elements lie 0x40 bytes apart by tag, so different tags never share a record. The tag
        // also goes into the texel address, where the fake reads it back.
        const std::uint32_t addr = 0x80500000 + 0x40 * tag;
        recomp::call(rdram, &ctx, func_80015200, game::kImagePool.address, addr);
        const ImageElement e(rdram, addr);
        e.set_texels(0x80400000 + tag);
        e.set_sort_key(key);
        e.set_visible(1);
        e.set_width(10);
        e.set_height(20);
        e.set_x(5);
        e.set_y(7);
        e.set_right(100);
        e.set_bottom(200);
        return e;
    }
};

TEST_F(ImagePoolTest, AnEmptyOrInvisiblePoolDrawsNothing) {
    recomp::call(rdram, &ctx, func_80014ECC, kCursor, game::kImagePool.address);
    EXPECT_TRUE(emitted().empty());
    // The element has a handle but is hidden, so it must be skipped rather than drawn empty.
    add(1, 0).set_visible(0);
    recomp::call(rdram, &ctx, func_80014ECC, kCursor, game::kImagePool.address);
    EXPECT_TRUE(emitted().empty());
}

TEST_F(ImagePoolTest, ImagesAreDrawnBySortKeyEqualKeysInHandleOrder) {
    test::GameOverrides fake{{"func_800144D4", log_image}};
    // Keys 5, 1, 5, 0 and 1 sort to 2, 5, 1, 3. Element 4 has the lowest key and would come first
    // if it were not hidden. Element 3 carries a nonzero setup address, yet it arrives as 0
    // because it equals the pool's own word.
    add(1, 5);
    add(2, 1).set_setup_list(0x80430000);
    add(3, 5).set_setup_list(pool.skipped_setup_list());  // the pool's own word: no set-up call
    add(4, 0).set_visible(0);
    add(5, 1);
    recomp::call(rdram, &ctx, func_80014ECC, kCursor, game::kImagePool.address);
    EXPECT_EQ(g_drawn, (Lines{"2 setup=1 at 5,7 100,200", "5 setup=0 at 5,7 100,200", "1 setup=0 at 5,7 100,200",
                              "3 setup=0 at 5,7 100,200"}));
}

// A pool given an element whose word leads outside the console's memory (0, as a picture the
// game's data does not hold leaves it) draws the others in their order, that one not at all, and
// says so once.
TEST_F(ImagePoolTest, AnElementOutsideMemoryIsReportedAndNotDrawn) {
    test::GameOverrides fake{{"func_800144D4", log_image}};
    add(1, 5);
    recomp::call(rdram, &ctx, func_80015200, game::kImagePool.address, 0u);
    // The record starts inside the 8 MB of memory but has just 4 bytes left, so checking its first
    // address alone would not catch it.
    recomp::call(rdram, &ctx, func_80015200, game::kImagePool.address, 0x80800000u - 4);  // runs past the end
    add(2, 1);
    ::testing::internal::CaptureStderr();
    recomp::call(rdram, &ctx, func_80014ECC, kCursor, game::kImagePool.address);
    // A second pass over the same pool shows that the report is not repeated from frame to frame.
    recomp::call(rdram, &ctx, func_80014ECC, kCursor, game::kImagePool.address);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_drawn, (Lines{"2 setup=0 at 5,7 100,200", "1 setup=0 at 5,7 100,200", "2 setup=0 at 5,7 100,200",
                              "1 setup=0 at 5,7 100,200"}));
    EXPECT_NE(err.find("outside memory; not drawn"), std::string::npos) << err;
    // The first line break is also the last character, so two bad elements over two passes gave a
    // single line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "reported more than once: " << err;
}

TEST_F(ImagePoolTest, ATiledElementDrawsItsGridOfRowsAndColumns) {
    test::GameOverrides fake{{"func_800144D4", log_image}};
    const ImageElement e = add(9, 0);
    // The 0x10 bit in the flip byte selects tiling. Columns advance by the width of 10 (x = 5, 15,
    // 25) inside rows that advance by the height of 20 (y = 7, 27).
    e.set_flip(0x10);
    e.set_columns(3);
    e.set_rows(2);
    recomp::call(rdram, &ctx, func_80014ECC, kCursor, game::kImagePool.address);
    // The first number of the last pair is x plus the width. The second is 200 + 20 = 220 in the
    // first row, from the element's bottom, and 27 + 20 = 47 in the next.
    EXPECT_EQ(g_drawn, (Lines{"9 setup=0 at 5,7 15,220", "9 setup=0 at 15,7 25,220", "9 setup=0 at 25,7 35,220",
                              "9 setup=0 at 5,27 15,47", "9 setup=0 at 15,27 25,47", "9 setup=0 at 25,27 35,47"}));
    g_drawn.clear();
    // A row count of 0 draws nothing at all, rather than falling back to one row.
    e.set_rows(0);
    recomp::call(rdram, &ctx, func_80014ECC, kCursor, game::kImagePool.address);
    EXPECT_TRUE(g_drawn.empty());
}

TEST_F(ImageTest, FadeOverlayByState) {
    const game::ScreenFade fade(rdram, game::kScreenFade);
    fade.set_display_list(0x801BAAA0);
    fade.set_alpha(0x80);
    // The mode 0x00552048 needs state 3, kind 20 and direction 2 together. Each of the last two
    // rows and the kind 50 row changes one of these and gets 0x005041C8. State 0 draws nothing
    // whatever the other two say here.
    struct Case {
        std::uint8_t state, kind, direction;
        const char* mode;  // "" = nothing drawn
    } cases[] = {{0, 20, 2, ""},
                 {3, 50, 2, "SETOTHERMODE_L shift=3 len=29 0x005041C8"},
                 {3, 20, 2, "SETOTHERMODE_L shift=3 len=29 0x00552048"},
                 {3, 20, 1, "SETOTHERMODE_L shift=3 len=29 0x005041C8"},
                 {2, 20, 2, "SETOTHERMODE_L shift=3 len=29 0x005041C8"}};
    for (const Case& c : cases) {
        // The drawing moves the cursor on, so without this a case would also see the commands of
        // those before it.
        reset();
        fade.set_state(c.state);
        fade.set_kind(c.kind);
        fade.set_direction(c.direction);
        recomp::call(rdram, &ctx, func_80014358, kCursor, game::kScreenFade.address);
        const Lines expected = std::string(c.mode).empty()
                                   ? Lines{}
                                   : Lines{"PIPESYNC", "SETPRIMCOLOR 255 255 255 128", c.mode, "DL 0x801BAAA0"};
        EXPECT_EQ(emitted(), expected) << "state " << int{c.state} << " kind " << int{c.kind};
    }
}

}  // namespace
