// The screen background: which panels the camera's heading and elevation select, and the tile
// emitter's texture loads and clipped rectangles, read back through the decoder.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "support/display_list_decoder.hpp"

namespace {
namespace background_panels_test {

// kCursor is the address of a word that holds the write position, not the position itself. The
// drawing code advances that word, and the list is decoded from kList up to it.
constexpr std::uint32_t kList = 0x80300000, kCursor = 0x802FFFF0;

// One captured call of the tile emitter. The entry, row and column are read from v0, s0 and s1,
// which are not argument registers, so the test also pins down what the caller leaves in them.
struct EmitterCall {
    std::uint32_t image, first_row, palette, entry, row, column;
    float x, y;
    // Lets whole vectors of calls be compared. The floats must match exactly, which works here
    // because the expected positions are whole numbers.
    bool operator==(const EmitterCall&) const = default;
};
// Global because the override is a plain function with no place for captured state. It outlives a
// test, hence the clearing in the constructor.
std::vector<EmitterCall> g_calls;
void record_emitter(std::uint8_t* rdram, RegisterContext* c) {
    // Stack arguments start at 0x10 with the fifth, so 0x24 is the tenth, 0x30 and 0x34 the
    // thirteenth and fourteenth, and 0x40 the seventeenth. The direct emitter call in the second
    // test lists them in the same order.
    g_calls.push_back({recomp::arg_u32(c, reg::a1), recomp::stack_word(rdram, c, 0x24), recomp::stack_word(rdram, c, 0x40),
                       recomp::arg_u32(c, reg::v0), recomp::arg_u32(c, reg::s0), recomp::arg_u32(c, reg::s1),
                       recomp::stack_f32(rdram, c, 0x30), recomp::stack_f32(rdram, c, 0x34)});
}

class BackgroundPanelsTest : public test::ObjectTest {
protected:
    BackgroundPanelsTest() {
        g_calls.clear();
        recomp::store_u32(rdram, kCursor, kList);
        // Gives each of the 12 panels its own image and palette address, so an address identifies
        // its panel: panel 6 has image 0x80706000 and palette 0x80710600.
        for (std::uint32_t p = 0; p < 12; p++) {
            game::BackgroundPanel::element(rdram, game::kBackgroundPanels, p).set_image(0x80700000 + 0x1000 * p);
            game::BackgroundPanel::element(rdram, game::kBackgroundPanels, p).set_palette(0x80710000 + 0x100 * p);
        }
        recomp::store_f64(rdram, game::kBackgroundAngleScale, 1.0);
        recomp::store_f32(rdram, game::kBackgroundPixelsX, 4.0f);
        recomp::store_f32(rdram, game::kBackgroundPixelsY, 4.0f);
        game::CameraState(rdram, game::kCameraState).set_eye(2, 100.0f);  // heading and elevation 0
    }
    std::vector<std::string> lines() const { return test::decode_display_list(rdram, kList, recomp::load_u32(rdram, kCursor)); }
};

TEST_F(BackgroundPanelsTest, TheCameraSelectsTheTwoByTwoPanelsThatCoverTheScreen) {
    test::GameOverrides emitter{{"func_8008010C", record_emitter}};
    // Set -1 means no background: neither a list command nor an emitter call may appear.
    recomp::store_s32(rdram, game::kBackgroundSet, -1);
    recomp::call<void>(rdram, &ctx, func_80080B48, kCursor);
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(g_calls.empty());

    recomp::store_s32(rdram, game::kBackgroundSet, 3);
    recomp::store_f64(rdram, game::kBackgroundPitchOffset, 100.0);    // elevation 100: row 1 first
    recomp::store_f64(rdram, game::kBackgroundHeadingOffset, 200.0);  // heading 200: column 2 first
    recomp::call<void>(rdram, &ctx, func_80080B48, kCursor);
    // The replaced emitter writes nothing, so this one command comes from the selecting routine
    // itself.
    EXPECT_EQ(lines(), std::vector<std::string>{"DL 0x800B6840"});
    // An entry takes 8 bytes and a row has four columns, hence 32 bytes a row. Row 1, column 2 is
    // entry 6, at offset 48.
    const auto panel = [](std::uint32_t row, std::uint32_t column) { return game::kBackgroundPanels + row * 32 + column * 8; };
    const auto image = [](std::uint32_t row, std::uint32_t column) { return 0x80700000 + 0x1000 * (4 * row + column); };
    const auto palette = [](std::uint32_t row, std::uint32_t column) { return 0x80710000 + 0x100 * (4 * row + column); };
    // Both rows of a column are emitted before the next column. Neighbours lie 320 pixels apart in
    // x and 240 in y, and the call is made even for the row that starts at y 320.
    const std::vector<EmitterCall> expected{
        {image(1, 2), 1, palette(1, 2), panel(1, 2), 0, 0, -40.0f, 80.0f},
        {image(2, 2), 1, palette(2, 2), panel(2, 2), 1, 0, -40.0f, 320.0f},
        {image(1, 3), 1, palette(1, 3), panel(1, 3), 0, 1, 280.0f, 80.0f},
        {image(2, 3), 1, palette(2, 3), panel(2, 3), 1, 1, 280.0f, 320.0f},
    };
    EXPECT_EQ(g_calls, expected);

    // An elevation below 90 starts at row 0, whose first texel row is drawn except for set 0.
    recomp::store_f64(rdram, game::kBackgroundPitchOffset, 10.0);
    for (const std::int32_t set : {3, 0}) {
        // Drops the calls of the previous pass, as the recorder only appends.
        g_calls.clear();
        recomp::store_s32(rdram, game::kBackgroundSet, set);
        recomp::call<void>(rdram, &ctx, func_80080B48, kCursor);
        // Stops the test here if calls are missing, since the lines below index into the vector.
        ASSERT_EQ(g_calls.size(), 4u);
        EXPECT_EQ(g_calls[0].entry, panel(0, 2));
        EXPECT_EQ(g_calls[0].first_row, set != 0 ? 0u : 1u) << set;
        EXPECT_EQ(g_calls[1].first_row, 1u);
    }
}

// Draws an image 88 texels wide in tiles of 32 by 32 at four pixels a texel, from (-40,80) on a
// screen of 320 by 240. Tiles run left to right, then strip by strip downwards.
TEST_F(BackgroundPanelsTest, TheEmitterLoadsEachTileWithItsBorderAndClipsItsRectangleToTheScreen) {
    recomp::call<void>(rdram, &ctx, func_8008010C, kCursor, 0x80700000u, 2u, 1u, 88, 60, 32, 32, 1, 1, 320, 240, -40.0f,
                       80.0f, 4.0f, 4.0f, 0x80710000u, 0u);
    const std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 6u * 17u);  // two strips of three tiles: palette (7), load (7), rectangle (3)
    // The tile covers 32 texels plus one on either side, so 0 to 33 is loaded. Its 34 bytes a row
    // round up to five 8-byte words, which gives line=5. The texture start is in 1/32 texel:
    // 0x0150 is 10.5, the usual 0.5 plus the 10 texels hidden by 40 pixels. The step 0x0100 is in
    // 1/1024, a quarter texel a pixel.
    const std::vector<std::string> first_tile{
        "SETTIMG rgba 16b w=1 0x80710000",
        "TILESYNC",
        "SETTILE rgba 4b line=0 tmem=256 tile=7 palette=0 cmt=0 maskt=0 shiftt=0 cms=0 masks=0 shifts=0",
        "LOADSYNC",
        "LOADTLUT tile=7 count=256",
        "PIPESYNC",
        "SETOTHERMODE_H shift=14 len=2 0x00008000",
        "SETTIMG ci 8b w=88 0x80700000",
        "SETTILE ci 8b line=5 tmem=0 tile=7 palette=0 cmt=2 maskt=0 shiftt=0 cms=2 masks=0 shifts=0",
        "LOADSYNC",
        "LOADTILE tile=7 (0,0)-(33,33)",
        "PIPESYNC",
        "SETTILE ci 8b line=5 tmem=0 tile=0 palette=0 cmt=2 maskt=0 shiftt=0 cms=2 masks=0 shifts=0",
        "SETTILESIZE tile=0 (0,0)-(33,33)",
        "TEXRECT tile=0 (0,80)-(88,208)",  // starts left of the screen: drawn from 0 ...
        "RDPHALF_1 0x01500010",           // ... with its texture start advanced by the hidden part
        "RDPHALF_2 0x01000100",
    };
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 17), first_tile);
    // The second tile begins one texel before its own column 33, so neighbouring tiles overlap by
    // their borders.
    EXPECT_EQ(l[17 + 10], "LOADTILE tile=7 (32,0)-(65,33)");
    EXPECT_EQ(l[2 * 17 + 14], "TEXRECT tile=0 (216,80)-(320,208)");  // cut at x 320
    EXPECT_EQ(l[5 * 17 + 14], "TEXRECT tile=0 (216,208)-(320,240)");  // and at y 240
    // 0x0410 is 32.5 in 1/32 texel: 32 rows below the 0.5 of the first strip.
    EXPECT_EQ(l[3 * 17 + 15], "RDPHALF_1 0x01500410");  // the second strip: t from row 33

    // Rewinds the list so that the next decode sees nothing of the six tiles.
    recomp::store_u32(rdram, kCursor, kList);
    ::testing::internal::CaptureStderr();
    // A tile width of 0 must produce no commands at all. Standard error is captured around the
    // call and its text is not checked.
    recomp::call<void>(rdram, &ctx, func_8008010C, kCursor, 0x80700000u, 2u, 1u, 88, 60, 0, 32, 1, 1, 320, 240, 0.0f, 0.0f,
                       4.0f, 4.0f, 0x80710000u, 0u);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(lines().empty());
}

}  // namespace background_panels_test
}  // namespace
