// Sprite layers (tiles, tile lists, numbers, the drawing through the sprite library) and the HUD
// panels built on them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/sdk_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/display_list_decoder.hpp"

namespace {
namespace hud_and_sprite_layers_test {

using game::HudPanel;
using game::SpriteGrid;
using game::SpriteLayer;

// The tile marks fill 0x2000 bytes, from kTiles up to kDigits, and kList lies inside that span at
// tile 0x100. Tests that stage a list therefore keep to tile numbers below 0x100.
constexpr std::uint32_t kLayer = 0x80500000, kGrid = 0x80500040, kSprite = 0x80500080, kSlots = 0x80501000,
                        kTiles = 0x80502000, kList = 0x80503000, kDigits = 0x80504000;
constexpr std::uint32_t kCursor = 0x80510000, kFrameList = 0x80520000;

// Sets up a grid of four columns on a 64 by 32 layer. Each tile's first word carries a mark, so a
// test can tell from a slot's first word which tile the routines put there.
class SpriteLayersTest : public test::ObjectTest {
protected:
    const SpriteLayer layer{rdram, kLayer};
    const SpriteGrid grid{rdram, kGrid};

    SpriteLayersTest() {
        grid.set_columns(4);
        grid.set_layer(kLayer);
        grid.set_tiles(kTiles);
        layer.set_sprite(kSprite);
        layer.set_tile_slots(kSlots);
        layer.set_width(64);
        layer.set_height(32);
        game::SpriteRecord(rdram, kSprite).set_row_height(16);
        // The marks start at 0x1000 so that tile 0 differs from empty memory: a slot that still
        // holds zero decodes in slot() to 0xFFFFF000, not to tile 0.
        for (std::uint32_t t = 0; t < 0x200; t++) recomp::store_u32(rdram, kTiles + 16 * t, 0x1000 + t);  // tile t's mark
    }
    std::uint32_t slot(std::uint32_t s) const { return recomp::load_u32(rdram, kSlots + 16 * s) - 0x1000; }
};

TEST_F(SpriteLayersTest, TileListsWrapAtTheColumnsAndNumbersShowFiveDigits) {
    // Twelve slots get tile 7, and slot 11 is the last of them. The 7s also serve as the
    // background that shows which slots the tile list below leaves alone.
    recomp::call<void>(rdram, &ctx, func_80080F4C, kGrid, 0u, 12u, 7u);
    EXPECT_EQ(slot(11), 7u);
    // Big-endian halfwords: tiles 1 to 5, 0xFFFE for a new row, tile 6, 0xFFFF for the end, then a
    // 9 that must not be written. From column 2, tiles 1 and 2 take slots 2 and 3, tiles 3 to 5
    // take slots 4 to 6, and tile 6 starts the third row at slot 8. Slots 7 and 9 keep the
    // background.
    test::stage_bytes(rdram, kList, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0xFF, 0xFE, 0, 6, 0xFF, 0xFF, 0, 9});
    recomp::call<void>(rdram, &ctx, func_80080FCC, kGrid, kList, 2u, 0u);
    const std::vector<std::uint32_t> slots{slot(2), slot(3), slot(4), slot(5), slot(6), slot(7), slot(8), slot(9)};
    EXPECT_EQ(slots, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 7, 6, 7}));  // past column 3 and after 0xFFFE: next row

    // The divisors 10000, 1000, 100, 10 and 1 as big-endian halfwords, one for each of the five
    // places. The routine reads them from the game's data, so they have to be staged before it
    // runs.
    test::stage_bytes(rdram, game::kNumberDivisors, {0x27, 0x10, 0x03, 0xE8, 0x00, 0x64, 0x00, 0x0A, 0x00, 0x01});
    // Digit d is shown by tile 100 + d, so a tile 0 in the results can only be a blank place and
    // not the digit zero.
    for (std::uint32_t d = 0; d < 10; d++) recomp::store_u16(rdram, kDigits + 2 * d, static_cast<std::uint16_t>(100 + d));
    struct Case {
        std::uint32_t value;
        std::vector<std::uint32_t> tiles;
    };
    // Leading zeros are blank, but the last place shows its digit even for 0. Only the low half of
    // the value counts, so 0x10005 shows 5, and that half is unsigned: 40000 would be negative as
    // a signed halfword.
    const Case cases[] = {{42, {0, 0, 0, 104, 102}}, {0, {0, 0, 0, 0, 100}}, {12345, {101, 102, 103, 104, 105}},
                          {0x10005, {0, 0, 0, 0, 105}}, {40000, {104, 100, 100, 100, 100}}};
    for (const Case& c : cases) {
        recomp::call<void>(rdram, &ctx, func_800810EC, kGrid, kDigits, 0u, 0u, c.value);
        EXPECT_EQ((std::vector<std::uint32_t>{slot(0), slot(1), slot(2), slot(3), slot(4)}), c.tiles) << c.value;
    }
}

// The digit table is game data: one outside the game's memory (0 on data without it) gives tile 0
// for every digit, once reported, where it would be read out of the console's memory.
TEST_F(SpriteLayersTest, ADigitTableOutsideTheGamesMemoryWritesTileZero) {
    test::stage_bytes(rdram, game::kNumberDivisors, {0x27, 0x10, 0x03, 0xE8, 0x00, 0x64, 0x00, 0x0A, 0x00, 0x01});
    // Puts tile 9 in the five places first, so the zeros expected below prove that the number
    // routine wrote them.
    recomp::call<void>(rdram, &ctx, func_80080F4C, kGrid, 0u, 5u, 9u);
    ::testing::internal::CaptureStderr();
    // The second table starts two bytes below 0x80800000. Only its entry for digit 0 lies under
    // that address; the digits 1 to 5 of 12345 index to 0x80800002 - 2 and beyond.
    for (const std::uint32_t table : {0u, 0x807FFFFEu}) {
        recomp::call<void>(rdram, &ctx, func_800810EC, kGrid, table, 0u, 0u, 12345u);
        EXPECT_EQ((std::vector<std::uint32_t>{slot(0), slot(1), slot(2), slot(3), slot(4)}),
                  (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
    }
    // The capture spans both tables, so a report from either call satisfies this.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("a digit's tile lies outside the game's memory"), std::string::npos);
}

TEST_F(SpriteLayersTest, TheLayerIsPlacedByItsAnchorAndDrawnThroughTheSpriteLibrary) {
    // Stands in for the library's draw routine and returns a fixed list address, which makes the
    // command that calls the sprite's list predictable.
    test::GameOverrides sprite{{"func_80093C54", [](std::uint8_t*, RegisterContext* c) { recomp::set_result(c, 0x80777000u); }}};
    // The bitmap record is laid over the first tile slot, because the sprite's pieces are the
    // layer's slots themselves; the check of pieces() against kSlots below relies on this.
    game::SpriteBitmap(rdram, kSlots).set_width(16);
    game::SpriteBitmap(rdram, kSlots).set_height(8);
    layer.set_screen_x(100);
    layer.set_screen_y(50);
    layer.set_anchor_x(8);
    layer.set_anchor_y(8);
    layer.set_list_buffer(0x80530000);
    layer.set_attributes(0x12);
    const game::SpriteRecord record(rdram, kSprite);
    // The anchor is scaled before it is taken from the screen position: 100 - 8 = 92 and 50 - 8 =
    // 42 at scale 1, 100 - 16 = 84 and 50 - 16 = 34 at scale 2.
    for (const float scale : {1.0f, 2.0f}) {
        layer.set_scale_x(scale);
        layer.set_scale_y(scale);
        // The draw routine moves the cursor word forward, so it is set back before each draw.
        // Without this the decoding below would start at kFrameList but run over the commands of
        // both passes.
        recomp::store_u32(rdram, kCursor, kFrameList);
        recomp::call<void>(rdram, &ctx, func_80080F10, kCursor, kGrid);
        EXPECT_EQ(std::make_pair(record.x(), record.y()),
                  scale == 1.0f ? std::make_pair(std::int16_t{92}, std::int16_t{42}) : std::make_pair(std::int16_t{84}, std::int16_t{34}));
    }
    // Sixteen pieces agree with bitmaps of 16 by 8 on a 64 by 32 layer, four across and four down.
    // The list length follows from the count: 12 for each piece plus 24.
    EXPECT_EQ(std::make_tuple(record.piece_count(), record.list_length(), record.pieces(), record.next_list(), record.attributes()),
              std::make_tuple(std::int16_t{16}, std::int16_t{16 * 12 + 24}, kSlots, 0x80530000u, std::uint16_t{0x12}));
    const std::vector<std::string> lines = test::decode_display_list(rdram, kFrameList, recomp::load_u32(rdram, kCursor));
    // The library's eleven set-up commands, the sprite's list, and its closing commands without their end.
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(lines[11], "DL 0x80777000");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ENDDL"), 0);
    // The cursor is left on the closing ENDDL, not after it. The next commands written at the
    // cursor replace it, so the frame's list carries on past this sprite.
    EXPECT_EQ(test::describe_command(recomp::load_u32(rdram, recomp::load_u32(rdram, kCursor)), 0), "ENDDL");

    // The scale is still 2 from the loop's last pass, which is why the shift is measured from 84
    // and not from 92.
    layer.set_gap_x(3);  // three gaps across four tiles: half of 12 to the left
    recomp::store_u32(rdram, kCursor, kFrameList);
    recomp::call<void>(rdram, &ctx, func_80080F10, kCursor, kGrid);
    EXPECT_EQ(record.x(), 84 - 6);
}

// The HUD with the layer functions recorded.
std::vector<std::string> g_hud;
// Eight upper-case digits with leading zeros, so the recorded lines can be compared as plain
// strings.
std::string address_name(std::uint32_t address) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", address);
    return buf;
}
// Records the grid, the number of places and the tile; the second argument is left out of the
// line.
void hud_fill(std::uint8_t*, RegisterContext* c) {
    g_hud.push_back("fill " + address_name(recomp::arg_u32(c, reg::a0)) + " " + std::to_string(recomp::arg_u32(c, reg::a2)) +
                    " " + std::to_string(recomp::arg_u32(c, reg::a3)));
}
// The grid in the first argument is not recorded, so a list line is tied to its panel only by the
// fill and draw lines around it.
void hud_list(std::uint8_t*, RegisterContext* c) {
    g_hud.push_back("list " + address_name(recomp::arg_u32(c, reg::a1)) + " at " + std::to_string(recomp::arg_u32(c, reg::a2)) +
                    "," + std::to_string(recomp::arg_u32(c, reg::a3)));
}
// The value is the fifth argument, so it comes from the stack, at 0x10 above the room kept for the
// four register arguments.
void hud_number(std::uint8_t* rdram, RegisterContext* c) {
    g_hud.push_back("number " + std::to_string(recomp::stack_word(rdram, c, 0x10)) + " at " +
                    std::to_string(recomp::arg_u32(c, reg::a2)) + "," + std::to_string(recomp::arg_u32(c, reg::a3)));
}
// Follows the grid to its layer and reads the list buffer at the moment of the call, so the line
// shows the buffer that was chosen before the draw.
void hud_draw(std::uint8_t* rdram, RegisterContext* c) {
    const SpriteGrid grid(rdram, recomp::arg_u32(c, reg::a1));
    g_hud.push_back("draw " + address_name(grid.address()) + " buffer " +
                    address_name(SpriteLayer(rdram, grid.layer()).list_buffer()));
}

// Runs the HUD routines with the four layer functions replaced by recorders. The tests compare
// g_hud, the calls in their order, and no tile is written.
class HudTest : public test::ObjectTest {
protected:
    test::GameOverrides layers{{"func_80080F4C", hud_fill}, {"func_80080FCC", hud_list}, {"func_800810EC", hud_number},
                               {"func_80080F10", hud_draw}};
    const game::PlayState play{rdram, game::kPlayState};

    HudTest() {
        // g_hud is shared by the whole file, so the lines of an earlier test have to go first.
        g_hud.clear();
        for (std::uint32_t p = 0; p < 5; p++) {
            const HudPanel panel = HudPanel::element(rdram, game::kHudPanels, p);
            // hud_draw reaches the list buffer through this link.
            panel.grid().set_layer(panel.layer().address());
        }
        // Each list word names a list at 0x80600000 + 0x10 x its index; the blank list's first tile is 77.
        for (std::uint32_t w = 0; w < 32; w++) recomp::store_u32(rdram, 0x800B6558 + 4 * w, 0x80600000 + 0x10 * w);
        // This store and the next go through addresses held in the list words, so the loop above
        // must have filled them first.
        recomp::store_u16(rdram, recomp::load_u32(rdram, game::kHudBlankList), 77);
        recomp::store_u16(rdram, recomp::load_u32(rdram, game::kHudHealthIcons + 20), 66);  // the empty icon
        // Character 0 is tied to object 3, the object whose hit points health() sets.
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(3);
        place(3, 1, 0.0f, 0.0f, 0.0f);
        play.set_draw_skip(0x40 | 0x80);  // panels 2 and 3 off unless a test says otherwise
    }
    static std::string grid(std::uint32_t panel) { return address_name(game::kHudPanels + 0x34 * panel + 0x28); }
    // The reverse of the constructor's loop: word 0x800B6570 has index 6 and so names the list at
    // 0x80600060.
    static std::string list(std::uint32_t word_address) { return address_name(0x80600000 + 0x10 * ((word_address - 0x800B6558) / 4)); }
    std::vector<std::string> health(std::int32_t points) {
        object(3).set_hit_points(points);
        g_hud.clear();
        recomp::call<void>(rdram, &ctx, func_8007FE6C);
        return g_hud;
    }
};

TEST_F(HudTest, HitPointsShowAFullIconForEvery50BegunAndTheLastOneByItsTenths) {
    // Each update first fills the five places with the empty icon, tile 66, so places without an
    // icon of their own need no further call.
    const std::string full = list(0x800B6558), empty_fill = "fill " + grid(0) + " 5 66";
    const auto icon = [&](std::uint32_t word, std::uint32_t column) { return "list " + list(word) + " at " + std::to_string(column) + ",0"; };
    EXPECT_EQ(health(250), (std::vector<std::string>{empty_fill, icon(0x800B6558, 0), icon(0x800B6558, 1), icon(0x800B6558, 2),
                                                     icon(0x800B6558, 3), icon(0x800B6558, 4)}));
    // 130 has begun its third 50, so three full icons are placed. Column 2 is then written again
    // with the icon two words on, for the 30 points left of that 50. The partial icon must come
    // second, or the full one would cover it.
    EXPECT_EQ(health(130), (std::vector<std::string>{empty_fill, icon(0x800B6558, 0), icon(0x800B6558, 1), icon(0x800B6558, 2),
                                                     icon(0x800B6560, 2)}));
    // A single point already begins a 50: the full icon is placed at column 0 and replaced by the
    // icon four words on, the last one before the empty icon.
    EXPECT_EQ(health(1), (std::vector<std::string>{empty_fill, icon(0x800B6558, 0), icon(0x800B6568, 0)}));
    EXPECT_EQ(health(0), std::vector<std::string>{empty_fill});
    EXPECT_EQ(health(300).size(), 6u);  // shown as 250, kept as it is
    EXPECT_EQ(object(3).hit_points(), 300);
    // A negative count is stored back as 0, while one above 250 is limited only for the display.
    EXPECT_EQ(health(-5), std::vector<std::string>{empty_fill});
    EXPECT_EQ(object(3).hit_points(), 0);
}

TEST_F(HudTest, CountersPlaceTheirMarkBeforeTheFirstDigitAndTheCameraPictureFollowsItsNotice) {
    play.set_draw_skip(0x20 | 0x80);  // only panel 2 of the counters
    struct Case {
        std::uint16_t value;
        std::uint32_t column;
    };
    // The number is right-aligned in columns 0 to 4 and the mark goes just left of its first
    // digit: 9 stands in column 4, so the mark is at 3; 999 begins in column 2, so the mark is at
    // 1.
    for (const Case c : {Case{9, 3}, Case{10, 2}, Case{999, 1}}) {
        play.set_items(c.value);
        g_hud.clear();
        recomp::call<void>(rdram, &ctx, func_8007F958, kCursor);
        const std::vector<std::string> counter(g_hud.begin() + 1, g_hud.begin() + 5);
        EXPECT_EQ(counter, (std::vector<std::string>{"fill " + grid(1) + " 5 77", "number " + std::to_string(c.value) + " at 0,0",
                                                     "list " + list(0x800B6570) + " at " + std::to_string(c.column) + ",0",
                                                     "draw " + grid(1) + " buffer " + address_name(0x801D2800)}))
            << c.value;
    }
    play.set_draw_skip(0x20 | 0x40 | 0x80);
    // The notice is counted down before it is tested: 1 becomes 0 and draws nothing, 2 becomes 1
    // and still adds the three calls of panel 4.
    for (const std::int32_t notice : {1, 2}) {
        recomp::store_s32(rdram, game::kCameraNoticeFrames, notice);
        g_hud.clear();
        recomp::call<void>(rdram, &ctx, func_8007F958, kCursor);
        EXPECT_EQ(recomp::load_s32(rdram, game::kCameraNoticeFrames), notice - 1);
        EXPECT_EQ(g_hud.size(), notice == 1 ? 3u : 6u) << notice;  // the three blank fills, then panel 4
    }
    // With a mode and a frame index other than 0, the picture's list and the buffer are both
    // chosen by a nonzero index; the buffer then lies 672 bytes past 0x801D3320.
    game::CameraState(rdram, game::kCameraState).set_mode(1);
    game::GameLoopContext(rdram, game::kGameLoopContext).set_frame_index(1);
    recomp::store_s32(rdram, game::kCameraNoticeFrames, 5);
    g_hud.clear();
    recomp::call<void>(rdram, &ctx, func_8007F958, kCursor);
    EXPECT_EQ(g_hud[4], "list " + list(0x800B6580) + " at 0,0");
    EXPECT_EQ(g_hud[5], "draw " + grid(3) + " buffer " + address_name(0x801D3320 + 672));
}

// The blank tile's and the empty icon's words are game data: one outside the game's memory gives
// tile 0 (reported once) where it would be read out of the console's memory.
TEST_F(HudTest, ATileListWordOutsideTheGamesMemoryGivesTileZero) {
    recomp::store_u32(rdram, game::kHudBlankList, 0);
    play.set_draw_skip(0x20 | 0x40 | 0x80);
    ::testing::internal::CaptureStderr();
    recomp::call<void>(rdram, &ctx, func_8007F958, kCursor);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("a tile list's word names a place outside the game's memory"),
              std::string::npos);
    EXPECT_EQ(g_hud, (std::vector<std::string>{"fill " + grid(0) + " 5 0", "fill " + grid(1) + " 5 0", "fill " + grid(2) + " 5 0"}));
    // The word of the empty icon is handled in the same way: the five places get tile 0 where they
    // would have had 66.
    recomp::store_u32(rdram, game::kHudHealthIcons + 20, 0x90000000);
    EXPECT_EQ(health(0), std::vector<std::string>{"fill " + grid(0) + " 5 0"});
}

TEST_F(HudTest, TheMainSwitchHidesPanels1To4ButNotTheExtraCounter) {
    // Reduces the main panels to one line, so the test sees only whether they were called.
    test::GameOverrides main_panels{{"func_8007F958", [](std::uint8_t*, RegisterContext*) { g_hud.push_back("panels"); }}};
    const game::PlayerInput second(rdram, game::PlayerInput::element(rdram, game::kPlayerInputs, 2).address());
    play.set_hold_counters(2, second.hold_address(0));
    second.set_hold(13, 4);
    recomp::store_u16(rdram, game::kDebugSwitch, 0x08);
    recomp::store_u16(rdram, game::kHudCounter, 321);
    play.set_draw_skip(0x01);
    recomp::call<void>(rdram, &ctx, func_8007FD00, kCursor);
    // 321 takes columns 2 to 4, which puts the mark at column 1, as with the other counters.
    EXPECT_EQ(g_hud, (std::vector<std::string>{"fill " + grid(4) + " 40 77", "number 321 at 0,7",
                                               "list " + list(0x800B65BC) + " at 1,7",
                                               "draw " + grid(4) + " buffer " + address_name(0x801D3AE0)}));
    g_hud.clear();
    // The held button and the counter stay as staged; clearing the debug switch is enough to
    // remove the extra counter, and clearing the skip bit brings the main panels back.
    play.set_draw_skip(0);
    recomp::store_u16(rdram, game::kDebugSwitch, 0);
    recomp::call<void>(rdram, &ctx, func_8007FD00, kCursor);
    EXPECT_EQ(g_hud, std::vector<std::string>{"panels"});
}

}  // namespace hud_and_sprite_layers_test
}  // namespace
