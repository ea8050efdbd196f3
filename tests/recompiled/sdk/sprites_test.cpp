// The sprite library: batch set-up and finish, mode tracking, filled rectangles with clipping, the
// layout of bitmap pieces, and the bitmap drawer's texture loads and rectangles, all as the exact
// command words they append.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using Commands = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using game::SpriteBitmap;
using game::SpriteRecord;

constexpr std::uint32_t kPointer = 0x80100000, kList = 0x80101000, kSprite = 0x80102000, kPieces = 0x80102100,
                        kSpriteBuffer = 0x80110000;
constexpr std::uint32_t kTexelsA = 0x80200000, kTexelsB = 0x80210000;

// Reads two words per 8-byte command. The end address is exclusive, so equal addresses give an
// empty list.
Commands read_commands(const std::uint8_t* rdram, std::uint32_t from, std::uint32_t to) {
    Commands out;
    for (std::uint32_t at = from; at < to; at += 8) {
        out.emplace_back(recomp::load_u32(rdram, at), recomp::load_u32(rdram, at + 4));
    }
    return out;
}

// What the drawing routine passed to the bitmap drawer, read as the drawer reads it.
struct PieceArgs {
    std::int32_t x0, y0, x1, y1, sstart, tstart;
    std::uint32_t piece;
    std::int32_t sstep, tstep;
    bool operator==(const PieceArgs&) const = default;
};
std::vector<PieceArgs> g_pieces;
// Takes its values from the registers and stack slots in which BitmapDrawerTest::drawer places
// them for the real routine; both must change together. The results go to a global because a plain
// function cannot carry a reference to the test.
void record_piece(std::uint8_t* rdram, RegisterContext* ctx) {
    g_pieces.push_back({recomp::arg_s32(ctx, reg::a0), recomp::arg_s32(ctx, reg::a1), recomp::arg_s32(ctx, reg::a3),
                        recomp::arg_s32(ctx, reg::t3), recomp::arg_s32(ctx, reg::t0), recomp::arg_s32(ctx, reg::t4),
                        recomp::arg_u32(ctx, reg::t2), static_cast<std::int32_t>(recomp::stack_word(rdram, ctx, 0x24)),
                        static_cast<std::int32_t>(recomp::stack_word(rdram, ctx, 0x28))});
}

class SpriteTest : public RdramTest {
protected:
    // The members ctx and sprite are already initialised when this body runs. The three rounding
    // constants differ so that the layout test can tell which of them was applied. The pointer
    // word must hold the list address before func_800949C0 is called, since that call appends its
    // commands there and moves the word past them.
    SpriteTest() {
        recomp::store_f32(rdram, game::kSpriteRoundingFirst, 0.0f);
        recomp::store_f32(rdram, game::kSpriteRoundingPieces, 0.25f);
        recomp::store_f32(rdram, game::kSpriteRoundingAfterDraw, 0.5f);
        recomp::store_u32(rdram, kPointer, kList);
        recomp::call(rdram, &ctx, func_800949C0, kPointer);
        sprite.set_list_buffer(kSpriteBuffer);
        sprite.set_alpha(255);
        g_pieces.clear();
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    const SpriteRecord sprite{rdram, kSprite};

    // Draws the sprite from a fresh list buffer; the commands up to its end of list.
    Commands draw() {
        // A next list of 0 makes the routine start at the sprite's own list buffer, which the
        // check of the returned address confirms. Afterwards the field points just past the
        // end-of-list command and so bounds the read. Without the reset, a second draw in the same
        // test would not be a fresh list.
        sprite.set_next_list(0);
        const auto start = recomp::call<std::uint32_t>(rdram, &ctx, func_80093C54, kSprite);
        EXPECT_EQ(start, kSpriteBuffer);
        EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
        return read_commands(rdram, start, sprite.next_list());
    }
    // Sets only the widths and the texel address. The s, t and plane fields keep what RDRAM holds,
    // so a test that needs them sets them on the returned record.
    SpriteBitmap piece(std::uint32_t i, std::int16_t width, std::uint32_t texels) {
        const SpriteBitmap p = SpriteBitmap::element(rdram, kPieces, i);
        p.set_width(width);
        p.set_image_width(width);
        p.set_texels(texels);
        return p;
    }
};

TEST_F(SpriteTest, InitialiserAndFinisherAppendTheirCommands) {
    const Commands setup = {{0xE7000000, 0},          {0xBA001402, 0},          {0xBB000001, 0x80008000},
                            {0xB9000002, 0},          {0xBA001301, 0},          {0xBA000C02, 0x00002000},
                            {0xBA000903, 0x00000C00}, {0xBA001102, 0},          {0xBA001001, 0},
                            {0xBA000E02, 0},          {0xB900031D, 0x0F0A7008}};
    // No call is made first: these commands were appended by the fixture's constructor.
    EXPECT_EQ(read_commands(rdram, kList, recomp::load_u32(rdram, kPointer)), setup);
    const game::SpriteScissor box(rdram, game::kSpriteScissor);
    EXPECT_EQ(std::make_tuple(box.left(), box.top(), box.right(), box.bottom()), std::make_tuple(0, 0, 320, 240));

    for (const std::uint16_t mode : {0, 3}) {
        // Moves the list back to its start, so the second pass overwrites the first and the
        // comparison sees one finish sequence only.
        recomp::store_u32(rdram, kPointer, kList);
        recomp::store_u16(rdram, game::kSpriteModeWord, mode);
        recomp::call(rdram, &ctx, func_800924D0, kPointer);
        Commands finish = {{0xBB000000, 0x80008000}, {0xFCFFFFFF, 0xFFFE793C}};
        // A non-zero mode word adds two commands that put modes back, placed before the end of the
        // list; with 0 there is nothing to undo.
        if (mode != 0) {
            finish.insert(finish.end(), {{0xB900031D, 0x0F0A4000}, {0xB9000002, 0}});
        }
        finish.emplace_back(0xB8000000, 0);
        EXPECT_EQ(read_commands(rdram, kList, recomp::load_u32(rdram, kPointer)), finish) << mode;
    }
}

TEST_F(SpriteTest, AHiddenSpriteEmitsNothingAndKeepsTheLibraryState) {
    // Recognisable values go into the mode word, the loaded-texels word and the list buffer, so
    // that any write by the routine shows.
    recomp::store_u16(rdram, game::kSpriteModeWord, 0x81);
    recomp::store_u32(rdram, game::kSpriteLoadedTexels, kTexelsA);
    sprite.set_attributes(SpriteRecord::kHidden | SpriteRecord::kTranslucent);
    recomp::store_u32(rdram, kSpriteBuffer, 0xDEADBEEF);
    // Called directly and not through draw(), which expects the list buffer's address; a hidden
    // sprite returns 0.
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80093C54, kSprite), 0u);
    EXPECT_EQ(recomp::load_u32(rdram, kSpriteBuffer), 0xDEADBEEFu);
    EXPECT_EQ(recomp::load_u16(rdram, game::kSpriteModeWord), 0x81);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSpriteLoadedTexels), kTexelsA);
    EXPECT_EQ(sprite.next_list(), 0u);
}

TEST_F(SpriteTest, AFilledRectangleIsClippedToTheScissorBox) {
    sprite.set_x(-10);
    sprite.set_y(5);
    sprite.set_width(20);
    sprite.set_height(10);
    sprite.set_red(0xFF);
    sprite.set_green(0x80);
    sprite.set_blue(0x44);
    sprite.set_attributes(SpriteRecord::kTranslucent | SpriteRecord::kHalfTexel | SpriteRecord::kDepthSent);
    sprite.set_depth(-2);
    // The fill colour has 5 bits each of red, green and blue and 1 of alpha: 0xFF gives 31 << 11 =
    // 0xF800, 0x80 gives 16 << 6 = 0x400, and 0x44 gives 8 << 1 = 0x10. The fill command carries
    // the 16-bit result twice.
    const std::uint32_t c = 0xF800 | 0x400 | 0x10 | 1;
    // The rectangle covers x from -10 to 9 and y from 5 to 14, both ends included; the left edge
    // is clipped to 0. The lower right corner is in the first word and the upper left in the
    // second, in quarter pixels, so 9 << 14 is x = 9 at bit 12. The depth of -2 appears as 0xFFFE.
    const Commands expected = {{0xB900031D, 0x00504240}, {0xBA000C02, 0x00003000}, {0xEE000000, 0xFFFE0000},
                               {0xFA000000, 0xFF8044FF}, {0xFC11FE23, 0xFFFFF3F9}, {0xBB000000, 0x80008000},
                               {0xBA001402, 0x00300000}, {0xF7000000, (c << 16) | c},
                               {0xF6000000 | (9 << 14) | (14 << 2), (0 << 14) | (5 << 2)},
                               {0xBA001402, 0},          {0xBB000001, 0x80008000}, {0xB8000000, 0}};
    EXPECT_EQ(draw(), expected);
    // The mode word remembers the attributes just drawn; the next draw compares against it and
    // leaves out modes that have not changed.
    EXPECT_EQ(recomp::load_u16(rdram, game::kSpriteModeWord), sprite.attributes());

    // The same attributes again: no mode commands. Wholly right of the box: no rectangle.
    sprite.set_x(330);
    // The new alpha shows twice: as the last byte of the colour command, and in a combine command
    // that differs from the one for 255. Depth, colour and combine are sent even when no rectangle
    // follows.
    sprite.set_alpha(0x80);
    const Commands outside = {{0xEE000000, 0xFFFE0000}, {0xFA000000, 0xFF804480}, {0xFC119623, 0xFF2FFFFF},
                              {0xB8000000, 0}};
    EXPECT_EQ(draw(), outside);
}

TEST_F(SpriteTest, ExternalModesForceEveryTrackedModeOnTheNextSprite) {
    // Beyond the right edge of the 320-wide box, so no rectangle commands mix with the modes under
    // test.
    sprite.set_x(400);
    sprite.set_attributes(SpriteRecord::kExternalModes | SpriteRecord::kTranslucent);
    EXPECT_EQ(draw().size(), 3u);  // colour, combine, end: none of the library's modes
    sprite.set_attributes(SpriteRecord::kAlphaTest);
    // The first and last of these modes carry the values the initialiser already sent. They are
    // sent again because the sprite before it left modes to the caller, and the tracked state no
    // longer describes the hardware. Colour, combine and the end of the list come after the four
    // compared here.
    const Commands second = draw();
    const Commands modes = {{0xB900031D, 0x0F0A7008}, {0xF9000000, 0xFFFFFF01}, {0xB9000002, 1},
                            {0xBA000C02, 0x00002000}};
    EXPECT_EQ(Commands(second.begin(), second.begin() + 4), modes);
}

TEST_F(SpriteTest, APaletteSpriteLoadsAndReleasesItsPalette) {
    sprite.set_x(400);
    sprite.set_texel_format(SpriteRecord::kFormatColourIndexed);
    sprite.set_palette(0x80300000);
    sprite.set_palette_slot(4);
    sprite.set_palette_entries(16);
    // The palette is loaded even though the sprite lies outside the box. The 16 entries are
    // encoded as 15, one less than the count, and slot 4 shows as 0x104 in the 0xF5 command. The
    // 0xBA000E02 mode is set to 0x8000 before the load and back to 0 at the end, so it does not
    // carry over to the next sprite.
    const Commands expected = {{0xFA000000, 0x000000FF}, {0xFC11FE23, 0xFFFFF3F9}, {0xBA000E02, 0x00008000},
                               {0xFD100000, 0x80300000}, {0xE8000000, 0},          {0xF5000104, 0x07000000},
                               {0xE6000000, 0},          {0xF0000000, 0x07000000 | (15 << 14)},
                               {0xE7000000, 0},          {0xE6000000, 0},          {0xBA000E02, 0},
                               {0xB8000000, 0}};
    EXPECT_EQ(draw(), expected);
}

TEST_F(SpriteTest, PiecesAreLaidOutInRowsWithTheRoundingOffsets) {
    // The recorder replaces the bitmap drawer, so the coordinates are seen before the drawer clips
    // them.
    const test::GameOverrides overrides{{"func_80092584", record_piece}};
    sprite.set_x(10);
    sprite.set_y(5);
    sprite.set_width(20);
    sprite.set_row_height(16);
    sprite.set_expand_x(3);
    sprite.set_expand_y(2);
    sprite.set_attributes(SpriteRecord::kScaled);
    sprite.set_scale_x(1.25f);
    sprite.set_scale_y(1.25f);
    sprite.set_pieces(kPieces);
    sprite.set_piece_count(5);
    // Two pieces of width 10 fill the sprite's width of 20, so piece 1 uses up the first row
    // although it has no texels, and piece 2 opens the second row. Piece 3 has width 0 and stops
    // the walk before piece 4, whatever the piece count says.
    piece(0, 10, kTexelsA);
    piece(1, 10, 0);  // takes its place, draws nothing
    piece(2, 10, kTexelsB);
    piece(3, 0, kTexelsA);  // ends the list
    piece(4, 10, kTexelsA);
    struct Case {
        std::int16_t height;
        std::vector<PieceArgs> pieces;
    };
    // The first right edge is 10 + 10 × 1.25 + 0 = 22.5, cut to 22. The next drawn piece gets the
    // after-draw offset, 22.5 + 0.5 = 23. The step is 1024 / 1.25 = 819.2, cut to 819. Two rows of
    // 16 fit a height of 40 but not one of 30.
    const Case cases[] = {
        {40, {{10, 5, 22, 25, 0, 0, SpriteBitmap(rdram, kPieces).address(), 819, 819},
              {10, 27, 23, 47, 0, 0, SpriteBitmap::element(rdram, kPieces, 2).address(), 819, 819}}},
        {30, {{10, 5, 22, 25, 0, 0, kPieces, 819, 819}}},  // the second row would pass the height
    };
    for (const Case& c : cases) {
        g_pieces.clear();
        sprite.set_height(c.height);
        draw();
        EXPECT_EQ(g_pieces, c.pieces) << c.height;
    }
    // Doubling the scale halves the step, 1024 / 2 = 512, because 1024 stands for one texel per
    // pixel.
    sprite.set_scale_x(2.0f);
    sprite.set_scale_y(2.0f);
    g_pieces.clear();
    draw();
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_FALSE(g_pieces.empty());
    EXPECT_EQ(std::make_pair(g_pieces[0].sstep, g_pieces[0].tstep), std::make_pair(512, 512));
    sprite.set_attributes(0);  // unscaled: one texel per pixel
    g_pieces.clear();
    draw();
    ASSERT_FALSE(g_pieces.empty());
    EXPECT_EQ(std::make_pair(g_pieces[0].sstep, g_pieces[0].tstep), std::make_pair(1024, 1024));
}

class BitmapDrawerTest : public SpriteTest {
protected:
    // The base constructor has already appended its set-up commands, so the list is moved back to
    // its start. A loaded-texels word of 0 matches no piece and forces the first draw to load.
    // Load height 4 and 16-bit texels are the defaults that the tests below count with.
    BitmapDrawerTest() {
        recomp::store_u32(rdram, kPointer, kList);
        recomp::store_u32(rdram, game::kSpriteLoadedTexels, 0);
        sprite.set_load_height(4);
        sprite.set_texel_size(2);
    }
    // Builds by hand the call the drawing routine makes, with arguments in temporaries and fixed
    // stack slots that an ordinary call would not fill. The pointer word is read before and after,
    // so only the commands of this call are returned, even when earlier ones precede them in the
    // list.
    Commands drawer(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t piece_addr,
                    std::int32_t sstep = 1024, std::int32_t tstep = 1024, std::int32_t s_offset = 0) {
        const std::uint32_t from = recomp::load_u32(rdram, kPointer);
        recomp::Frame frame(&ctx, 0x30);
        recomp::store_u32(rdram, frame.at(0x00), kPointer);
        recomp::store_u32(rdram, frame.at(0x04), kSprite);
        recomp::store_s32(rdram, frame.at(0x24), sstep);
        recomp::store_s32(rdram, frame.at(0x28), tstep);
        for (const auto& [r, v] : {std::pair{reg::a0, x0}, {reg::a1, y0}, {reg::a3, x1}, {reg::t3, y1},
                                   {reg::t0, s_offset}, {reg::t4, 0}}) {
            // The 64-bit registers hold 32-bit values sign-extended, which matters for negative
            // coordinates and for addresses from 0x80000000 up.
            ctx.r[r] = recomp::sign_extend(v);
        }
        ctx.r[reg::t2] = recomp::sign_extend(piece_addr);
        recomp::call<void>(rdram, &ctx, func_80092584);
        // The routine itself stores the piece address in this slot of its caller's frame.
        EXPECT_EQ(recomp::load_u32(rdram, frame.at(0x08)), piece_addr);
        return read_commands(rdram, from, recomp::load_u32(rdram, kPointer));
    }
};

TEST_F(BitmapDrawerTest, LoadsSixteenBitTexelsOnceAndDrawsTheRectangle) {
    const SpriteBitmap p = piece(0, 32, kTexelsA);
    // A load of 32 × 4 = 128 texels is encoded as 127. A row is 64 bytes or 8 words, which gives
    // the line length 8 and the row step 2048 / 8 = 256. Tile size and rectangle are in quarter
    // units: 31 and 3 become 124 and 12, and the corner (41, 25) becomes (164, 100).
    const Commands first = {{0xFD100000, kTexelsA},  {0xF5100000, 0x07080200}, {0xE6000000, 0},
                            {0xF3000000, 0x07000000 | (127 << 12) | 256},
                            {0xE7000000, 0},         {0xF5100000 | (8 << 9), 0x00080200},
                            {0xF2000000, (124 << 12) | 12},
                            {0xE4000000 | (164 << 12) | 100, (40 << 12) | 20},
                            {0xB4000000, 0},         {0xB3000000, (1024u << 16) | 1024},
                            {0xE7000000, 0}};
    EXPECT_EQ(drawer(10, 5, 41, 25, p.address()), first);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSpriteLoadedTexels), kTexelsA);
    EXPECT_EQ(drawer(10, 5, 41, 25, p.address()).size(), 4u);  // the same texels: no second load
}

TEST_F(BitmapDrawerTest, ClipsAgainstTheScissorBox) {
    const SpriteBitmap p = piece(0, 32, kTexelsA);
    p.set_s(2);
    p.set_t(1);
    EXPECT_TRUE(drawer(-40, 5, -1, 25, p.address()).empty());  // wholly left: nothing, nothing loaded
    EXPECT_EQ(recomp::load_u32(rdram, game::kSpriteLoadedTexels), 0u);
    // Marks the texels as loaded, so that only the four rectangle commands come back and can be
    // indexed directly.
    recomp::store_u32(rdram, game::kSpriteLoadedTexels, kTexelsA);
    // The right and bottom edges are cut to 320 and 240, or 1280 and 960 in quarter pixels.
    // Cutting 3 columns on the left advances S by 3 × 32 = 96; cutting 2 rows at half a texel each
    // advances T by 32. Without this the visible part would show the wrong texels.
    const Commands cut = drawer(-3, -2, 400, 300, p.address(), 1024, 512, 7);
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0], std::make_pair(0xE4000000 | (1280u << 12) | 960u, 0u));
    EXPECT_EQ(cut[1].second, ((7u + 64 + 96) << 16) | (32 + 32));  // S = t0 + 32 s + 96, T = 32 t + 32
    // Copy mode moves four pixels per cycle, so the horizontal step is four times as large while
    // the vertical one stays.
    sprite.set_attributes(SpriteRecord::kCopyMode);
    EXPECT_EQ(drawer(0, 0, 10, 10, p.address())[2].second, (4096u << 16) | 1024);  // copy mode: dsdx × 4
}

TEST_F(BitmapDrawerTest, LoadBlockCountsAndLineSteps) {
    struct Case {
        std::uint8_t size;
        std::int16_t width;
        std::int16_t height;
        std::uint16_t attributes;
        std::uint32_t load_block, tile;
    };
    // Sizes 0 to 3 mean 4, 8, 16 and 32 bits per texel. For 8-bit texels, 16 × 4 bytes are 32
    // units of 16 bits, stored as 31, and a row of 2 words gives the step 2048 / 2 = 1024.
    // Pre-interleaved texels use a step of 0. A 32-bit row of 4 words steps by 512, yet its tile
    // line is 2, since such texels are split over two halves of texture memory.
    const Case cases[] = {
        {2, 64, 64, 0, 0x07000000 | (0x7FF << 12) | 128, 0xF5100000 | (16 << 9)},   // 4096 units clamp to 0x7FF
        {2, 32, 4, SpriteRecord::kPreInterleaved, 0x07000000 | (127 << 12), 0xF5100000 | (8 << 9)},
        {0, 8, 4, 0, 0x07000000 | (7 << 12) | 0x800, 0xF5000000 | (1 << 9)},  // 0 words per row count as 1
        {1, 16, 4, 0, 0x07000000 | (31 << 12) | 1024, 0xF5080000 | (2 << 9)},
        {3, 8, 4, 0, 0x07000000 | (31 << 12) | 512, 0xF5180000 | (2 << 9)},
    };
    for (const Case& c : cases) {
        // Every case uses the same texel address, so without this reset only the first would emit
        // load commands.
        recomp::store_u32(rdram, game::kSpriteLoadedTexels, 0);
        sprite.set_texel_size(c.size);
        sprite.set_load_height(c.height);
        sprite.set_attributes(c.attributes);
        const Commands out = drawer(0, 0, 10, 10, piece(0, c.width, kTexelsA).address());
        ASSERT_EQ(out.size(), 11u);
        EXPECT_EQ(out[3].second, c.load_block) << int{c.size} << " " << c.width;
        EXPECT_EQ(out[5].first, c.tile) << int{c.size} << " " << c.width;
    }
    sprite.set_texel_size(5);  // no load commands, but the texels count as loaded
    recomp::store_u32(rdram, game::kSpriteLoadedTexels, 0);
    EXPECT_EQ(drawer(0, 0, 10, 10, piece(0, 8, kTexelsB).address()).size(), 4u);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSpriteLoadedTexels), kTexelsB);
}

TEST_F(BitmapDrawerTest, ASplitYuvPlaneLoadsItsRowsFromTheBottomUp) {
    sprite.set_texel_format(SpriteRecord::kFormatYuv);
    const SpriteBitmap p = piece(0, 16, kTexelsA);
    p.set_plane(1);
    const Commands out = drawer(0, 0, 10, 10, p.address());
    // Five commands load the first block, three groups of five load the plane's parts, two set up
    // the tile and four draw the rectangle. The indices below rely on this layout.
    ASSERT_EQ(out.size(), 5u + 3 * 5 + 2 + 4);
    EXPECT_EQ(out[0], std::make_pair(0xFD880000u, kTexelsA));
    EXPECT_EQ(out[1], std::make_pair(0xF5880100u, 0x07080200u));
    EXPECT_EQ(out[3].second, 0x07000000u | (63 << 12) | 1024);
    // A row takes 16 bytes, so this is the third row. The second group starts one row lower in
    // memory than the first, and the third returns to it. Lengths are encoded less one.
    const std::uint32_t base = kTexelsA + 32;
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {{base, 4}, {base - 16, 0}, {base, 0}};
    const std::uint32_t lengths[] = {32, 48, 16};
    for (std::uint32_t k = 0; k < 3; k++) {
        EXPECT_EQ(out[5 + 5 * k], std::make_pair(0xFD880000u, rows[k].first)) << k;
        EXPECT_EQ(out[6 + 5 * k].first, 0xF5880000u | rows[k].second) << k;
        EXPECT_EQ(out[8 + 5 * k].second, 0x07000000u | ((lengths[k] - 1) << 12) | 1024) << k;
    }
    EXPECT_EQ(out[20], std::make_pair(0xF5300000u | (2 << 9), 0x00080200u));
}

TEST_F(SpriteTest, SettersStoreTheirArguments) {
    // The setter takes left, right, top, bottom, so both horizontal limits come before the
    // vertical ones.
    recomp::call(rdram, &ctx, func_80094AEC, 8, 300, 16, 200);
    const game::SpriteScissor box(rdram, game::kSpriteScissor);
    EXPECT_EQ(std::make_tuple(box.left(), box.right(), box.top(), box.bottom()), std::make_tuple(8, 300, 16, 200));
    // Positions are kept in 16 bits: 0x12345 loses its upper part and reads back as 0x2345, while
    // -7 keeps its sign.
    recomp::call(rdram, &ctx, func_80094B10, kSprite, 0x12345, -7);
    EXPECT_EQ(sprite.x(), 0x2345);
    EXPECT_EQ(sprite.y(), -7);
}

}  // namespace
