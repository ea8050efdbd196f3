/*
 * Runs the recompiled message window and portrait loader on emulated RDRAM and checks the window
 * record, the framebuffer and the requested reads afterwards. A test stages a page of bytes with
 * open() and then calls step() once per retrace: the first step lays the page out into cells, and
 * later ones draw it, reveal it or animate its end marker. Functions below the one under test are
 * replaced by recorders that append to global vectors, which the fixtures empty on construction. A
 * derived fixture adds a localization policy that can swap the page, the font and the glyph
 * advance during layout.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/localization_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/heap.hpp"
#include "recomp/sections.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace message_window_test {

using Bytes = std::vector<std::uint8_t>;
using game::MessageWindow;

constexpr std::uint32_t kAtlas = 0x80400000;
constexpr std::uint32_t kColours = 0x8040A000;
constexpr std::uint32_t kPage = 0x80410000;
constexpr std::uint32_t kFramebuffer = 0x80200000;
// 320 pixels of two bytes each, so the pixel (x, y) lies at y * 640 + 2 * x.
constexpr std::uint32_t kRowBytes = 640;

// The source colours: entry 0 empty (0x0000), entry 1 the text colour, 4 to 7 marked.
constexpr std::uint16_t kTextColour = 0x1235;
const std::vector<std::uint16_t> kSourceColours{0x0000, kTextColour, 0x2223, 0x3335, 0x4447, 0x5559, 0x666B, 0x777D};
// Differs from every source colour, so a pixel that still holds it was not written by a blit.
constexpr std::uint16_t kBackground = 0xBEEF;

// Glyph codes of the test atlas: glyph c has colour index 1 in every pixel but its top-left one
// (index 0), except glyph 0, which is empty, and glyph kIndexTwo, drawn in index 2.
constexpr std::uint8_t kIndexTwo = 0x52;

// The override is a plain function without captures, so what it records has to live in a global.
std::vector<std::uint32_t> g_portraits;
// Stands in for func_8001392C and keeps only its first argument, the portrait number. No portrait
// is loaded in the window tests, and an empty vector means that none was requested.
void record_portrait(std::uint8_t*, RegisterContext* ctx) { g_portraits.push_back(recomp::arg_u32(ctx, reg::a0)); }

// Members are initialised before the constructor body runs, so the context, the override and the
// window view are ready for the reset() that ends it. The window view is const, yet its setters
// write through to RDRAM, where the recompiled functions read the same record.
class MessageWindowTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    test::GameOverrides overrides{{"func_8001392C", record_portrait}};
    const MessageWindow window{rdram, game::kMessageWindow};

    MessageWindowTest() {
        // The glyph-run blit reaches the cell blits by address, as the game does.
        recomp::map_function_at_vram(static_cast<std::int32_t>(MessageWindow::kOpaqueBlit), func_800120F8);
        recomp::map_function_at_vram(static_cast<std::int32_t>(MessageWindow::kTransparentBlit), func_800121E0);
        g_portraits.clear();
        for (std::uint32_t code = 1; code < 256; code++) {
            // The atlas is 192 bytes wide, one byte per pixel, with 16 glyphs of 12 pixels to a
            // row; a row of glyphs takes 12 * 192 = 2304 bytes. Glyph 0x52 is row 5, column 2, so
            // it starts at 5 * 2304 + 2 * 12 = 11544.
            const std::uint32_t glyph = kAtlas + (code >> 4) * 2304 + (code & 15) * 12;
            for (std::uint32_t y = 0; y < 12; y++) {
                for (std::uint32_t x = 0; x < 12; x++) {
                    recomp::store_u8(rdram, glyph + y * 192 + x, (x | y) == 0 ? 0 : (code == kIndexTwo ? 2 : 1));
                }
            }
        }
        for (std::uint32_t i = 0; i < kSourceColours.size(); i++) recomp::store_u16(rdram, kColours + 2 * i, kSourceColours[i]);
        for (std::uint32_t p = 0; p < 320 * 240; p++) recomp::store_u16(rdram, kFramebuffer + 2 * p, kBackground);
        // Comes last because the reset copies the eight source colours into the game's colour
        // table; staged any later, they would not reach it.
        reset();
    }

    // The window reset as the play mode does it, but at x 10, y 20.
    void reset(std::uint32_t y = 20, std::uint32_t blit = 0, std::uint32_t line_spacing = 2, std::uint32_t glyph_spacing = 2,
               std::uint32_t speed = 0) {
        // The default speed of 0 makes the next layout end in kShownAtOnce, while any speed used
        // here above 0 leads to kRevealing. A reset also clears the marker glyph and the
        // conversation flags, so tests set those after it.
        recomp::call(rdram, &ctx, func_80012C24, game::kMessageWindow.address, kAtlas, kColours, 10u, y, blit, line_spacing,
                     glyph_spacing, speed);
    }
    // Only requests the page: the layout itself happens in the next step(). The first byte of a
    // page is the portrait number, 254 ends a line and 255 ends the page; the bytes between are
    // glyph codes or colour codes.
    void open(const Bytes& page) {
        test::stage_bytes(rdram, kPage, page);
        window.set_text(kPage);
        window.set_state(MessageWindow::kPageRequested);
    }
    // One retrace. After open(), a page needs one step for its layout and at least one more before
    // any pixel changes.
    void step() { recomp::call(rdram, &ctx, func_80012B80, game::kMessageWindow.address, kFramebuffer); }
    std::uint16_t pixel(std::uint32_t x, std::uint32_t y) const {
        return recomp::load_u16(rdram, kFramebuffer + y * kRowBytes + 2 * x);
    }
    // Whether a glyph's second pixel (1, 0) stands at (x, y) of the framebuffer in this colour.
    bool glyph_at(std::uint32_t x, std::uint32_t y, std::uint16_t colour = kTextColour) const {
        // Checks near both ends of the cell, so that a glyph cut short or shifted does not pass.
        // The corner (0, 0) is left out because it has index 0 and depends on the blit mode.
        return pixel(x + 1, y) == colour && pixel(x + 11, y + 11) == colour;
    }
};

TEST_F(MessageWindowTest, ResetSetsTheLayoutAndClosesTheWindow) {
    // Leaves stale values behind first, so that the zeros expected below prove that the reset
    // clears these fields and not that they were zero already.
    window.set_state(MessageWindow::kComplete);
    window.set_conversation_flags(0x21);
    window.set_line_lengths(19, 5);
    window.set_marker_glyph(11);
    recomp::store_u8(rdram, game::kTextColourDepth, 3);
    // Several arguments carry bits above the part that is kept: 0x10043 has to come out as 0x43,
    // 0x101 as 1 and 0x108 as 8.
    recomp::call(rdram, &ctx, func_80012C24, game::kMessageWindow.address, kAtlas, kColours, 0x10043u, 0x100B7u, 0x101u, 4u, 1u,
                 0x108u);
    EXPECT_EQ(window.state(), MessageWindow::kClosed);
    EXPECT_EQ(window.atlas(), kAtlas);
    EXPECT_EQ(window.source_colours(), kColours);
    EXPECT_EQ(window.x(), 0x43);
    EXPECT_EQ(window.y(), 0xB7);
    EXPECT_EQ(window.blit_mode(), 1);
    EXPECT_EQ(window.line_spacing(), 4);
    EXPECT_EQ(window.glyph_spacing(), 1);
    EXPECT_EQ(window.default_speed(), 8);
    EXPECT_EQ(window.speed(), 8);
    EXPECT_EQ(window.glyph_width(), 12);
    EXPECT_EQ(window.glyph_height(), 12);
    EXPECT_EQ(window.conversation_flags(), 0);
    EXPECT_EQ(window.line_lengths(19), 0);
    EXPECT_EQ(window.marker_glyph(), 0);
    EXPECT_EQ(recomp::load_u8(rdram, game::kTextColourDepth), 0);
    EXPECT_EQ(recomp::load_u16(rdram, game::kCurrentTextColour), kTextColour);
    for (std::uint32_t i = 0; i < 8; i++) EXPECT_EQ(recomp::load_u16(rdram, game::kTextColourTable + 2 * i), kSourceColours[i]);
}

TEST_F(MessageWindowTest, APageShownAtOnceIsDrawnLineByLineWithItsEndMarkerInTheSameRetrace) {
    window.set_marker_glyph(11);
    window.set_marker_frames(4);
    window.set_marker_period(5);
    // Portrait 7, a line of two glyphs, a line of one, then the end. The 0x99 after the 255 must
    // not be laid out, hence a cell count of 3.
    open({7, 0x21, 0x22, 254, 0x23, 255, 0x99});
    step();  // the text step
    EXPECT_EQ(g_portraits, std::vector<std::uint32_t>{7});
    EXPECT_EQ(window.portrait(), 7);
    EXPECT_EQ(window.state(), MessageWindow::kShownAtOnce);
    EXPECT_EQ(window.cell_count(), 3);
    EXPECT_EQ(window.revealed(), 3);
    EXPECT_EQ(pixel(11, 21), kBackground);  // laying out draws nothing

    step();
    EXPECT_EQ(window.state(), MessageWindow::kComplete);
    EXPECT_TRUE(glyph_at(10, 20));
    EXPECT_TRUE(glyph_at(24, 20));  // advance 12 + glyph spacing 2
    EXPECT_TRUE(glyph_at(10, 34));  // line 2: 12 + line spacing 2 rows down
    EXPECT_EQ(pixel(10, 20), 0x0000);  // opaque: the empty pixel is written
    EXPECT_EQ(pixel(38 + 1, 20), kBackground);
    // The end marker stands right of the last glyph of the last line, in its first frame.
    EXPECT_EQ(window.marker_position(), kFramebuffer + 34 * kRowBytes + (10 + 14) * 2);
    EXPECT_EQ(window.marker_tick(), 1);
    EXPECT_EQ(window.marker_frame(), 0);
    EXPECT_TRUE(glyph_at(24, 34));
}

TEST_F(MessageWindowTest, TheTypewriterRevealsOneGlyphPerSpeedRetracesAndSkipsBlanksAtOnce) {
    reset(20, 0, 2, 2, 3);
    open({0, 0x21, 0, 0, 0x22, 255});
    step();
    ASSERT_EQ(window.state(), MessageWindow::kRevealing);
    // At speed 3 a glyph appears on every third display step. The third step reveals 0x21 and runs
    // straight on through the two blanks, giving 3; 0x22 has to wait for the sixth, giving 4.
    const std::vector<std::uint16_t> revealed_after{0, 0, 3, 3, 3, 4};
    for (std::uint32_t retrace = 0; retrace < revealed_after.size(); retrace++) {
        step();
        EXPECT_EQ(window.revealed(), revealed_after[retrace]) << "display step " << retrace + 1;
    }
    EXPECT_EQ(window.state(), MessageWindow::kComplete);
    EXPECT_TRUE(glyph_at(10 + 3 * 14, 20));
}

TEST_F(MessageWindowTest, UnderAConversationTheTextStepKeepsTheSpeedItWasGiven) {
    reset(20, 0, 2, 2, 5);
    window.set_conversation_flags(MessageWindow::kShowsCompanion);
    // Has to follow the reset, which sets the speed to the default of 5. At speed 1 the two glyphs
    // are out after two display steps; at 5 the page would still be revealing.
    window.set_speed(1);
    open({0, 0x21, 0x22, 255});
    step();
    EXPECT_EQ(window.speed(), 1);  // the default speed 5 is not copied under a conversation
    step();
    step();
    EXPECT_EQ(window.state(), MessageWindow::kComplete);
}

TEST_F(MessageWindowTest, PagesWithoutGlyphsCompleteInTheirFirstDisplayStep) {
    // Speed 0 takes the page through kShownAtOnce and speed 4 through kRevealing, so both ways to
    // kComplete are tried with nothing to reveal.
    for (std::uint32_t speed : {0u, 4u}) {
        reset(20, 0, 2, 2, speed);
        open({0, 254, 255});
        step();
        step();
        EXPECT_EQ(window.state(), MessageWindow::kComplete) << "speed " << speed;
        EXPECT_EQ(window.revealed(), 0) << "speed " << speed;
        // The marker stays at the window's origin: the line break in the page does not move it to
        // a second line.
        EXPECT_EQ(window.marker_position(), kFramebuffer + 20 * kRowBytes + 10 * 2) << "speed " << speed;
    }
}

TEST_F(MessageWindowTest, APageBelowRow228IsRefused) {
    // A glyph is 12 rows high, so a line at 228 ends exactly at row 240, the bottom of the
    // framebuffer, and one at 229 would pass it.
    for (const auto& [y, state] : {std::pair{228u, MessageWindow::kShownAtOnce}, std::pair{229u, MessageWindow::kClosed}}) {
        reset(y);
        open({3, 0x21, 255});
        step();
        EXPECT_EQ(window.state(), state) << "y " << y;
    }
    // Two pages were opened but only one portrait was asked for: the refused page closes the
    // window before its portrait is requested.
    EXPECT_EQ(g_portraits, std::vector<std::uint32_t>{3});
}

TEST_F(MessageWindowTest, ALineIsDrawnWholeWhenExactlyItsGlyphsRemainAndTheNextOneNotAtAll) {
    open({0, 0x21, 0x22, 254, 0x23, 255});
    step();
    // Puts the window by hand in the middle of a reveal. The speed of 100 keeps this single step
    // from revealing another glyph, so the count stays at 2, exactly the length of the first line.
    window.set_state(MessageWindow::kRevealing);
    window.set_speed(100);
    window.set_revealed(2);
    step();
    EXPECT_TRUE(glyph_at(10, 20));
    EXPECT_TRUE(glyph_at(24, 20));
    EXPECT_EQ(pixel(11, 34), kBackground);
    EXPECT_EQ(window.state(), MessageWindow::kRevealing);
}

TEST_F(MessageWindowTest, TheTransparentBlitKeepsTheFramebufferUnderEmptyPixels) {
    // The transparent mode has to go first. The framebuffer is not refilled between the two
    // rounds, and the opaque blit writes 0x0000 into the corner that the transparent one is
    // expected to leave alone.
    for (const auto& [blit, corner] : {std::pair{1u, kBackground}, std::pair{0u, std::uint16_t{0}}}) {
        reset(20, blit);
        open({0, 0x21, 255});
        step();
        step();
        EXPECT_EQ(pixel(10, 20), corner) << "blit mode " << blit;
        EXPECT_EQ(pixel(11, 20), kTextColour) << "blit mode " << blit;
    }
}

TEST_F(MessageWindowTest, AColourSpanColoursTheGlyphsInsideItAndRestoresTheColoursAfter) {
    // The colour codes 248 and 247, and the digit after 248, take no cell: the five glyphs still
    // stand 14 pixels apart, at x 10, 24, 38, 52 and 66.
    open({0, 0x21, 248, '1', 0x22, 248, '9', 0x23, 247, 247, 0x24, kIndexTwo, 255});
    step();
    step();
    EXPECT_TRUE(glyph_at(10, 20));
    EXPECT_TRUE(glyph_at(24, 20, 0xF801));
    EXPECT_TRUE(glyph_at(38, 20, 0xF801));  // a digit beyond "7" keeps the colours
    EXPECT_TRUE(glyph_at(52, 20));
    // This glyph reads colour entry 2, not the text colour, and comes after the span, so it shows
    // that the entry holds its source value there.
    EXPECT_TRUE(glyph_at(66, 20, kSourceColours[2]));
    EXPECT_EQ(recomp::load_u8(rdram, game::kTextColourDepth), 0);
    EXPECT_EQ(recomp::load_u16(rdram, game::kCurrentTextColour), kTextColour);
}

TEST_F(MessageWindowTest, TheColourStackStaysInsideItsSixteenEntries) {
    // The second argument selects the direction: 1 opens a span with the digit's colour, 0 closes
    // one. Eighteen of each go two past both ends, and the depth has to stop at 16 and at 0.
    for (int i = 0; i < 18; i++) recomp::call(rdram, &ctx, func_80011EC0, std::uint32_t{'5'}, 1u);
    EXPECT_EQ(recomp::load_u8(rdram, game::kTextColourDepth), 16);
    EXPECT_EQ(recomp::load_u16(rdram, game::kCurrentTextColour), 0xF83F);
    for (int i = 0; i < 18; i++) recomp::call(rdram, &ctx, func_80011EC0, 0u, 0u);
    EXPECT_EQ(recomp::load_u8(rdram, game::kTextColourDepth), 0);
    EXPECT_EQ(recomp::load_u16(rdram, game::kCurrentTextColour), kTextColour);
    for (std::uint32_t i = 0; i < 8; i++) EXPECT_EQ(recomp::load_u16(rdram, game::kTextColourTable + 2 * i), kSourceColours[i]);
}

TEST_F(MessageWindowTest, APageLongerThanTheWindowEndsAtItsLastCellAndLine) {
    const std::uint32_t after = game::kMessageWindow + MessageWindow::kSize;
    // A guard word directly behind the window record, which a cell or line written past the end
    // would change.
    recomp::store_u32(rdram, after, 0x5A5A5A5A);
    window.set_conversation_flags(MessageWindow::kPoolReady);
    // One portrait byte and 120 glyphs on a single line. The layout has to stop by itself at cell
    // 80, so that line's length is 80 as well.
    Bytes glyphs(1 + 120, 0x21);
    glyphs[0] = 0;
    open(glyphs);  // no terminator
    step();
    EXPECT_EQ(window.cell_count(), 80);
    EXPECT_EQ(window.line_lengths(0), 80);
    EXPECT_EQ(window.conversation_flags(), MessageWindow::kPoolReady);

    Bytes lines{0};
    // 25 lines of one glyph against room for 20: the last five are dropped, leaving 20 cells and
    // 20 lengths of 1.
    for (int i = 0; i < 25; i++) lines.insert(lines.end(), {0x21, 254});
    open(lines);
    step();
    EXPECT_EQ(window.cell_count(), 20);
    for (std::uint32_t line = 0; line < 20; line++) EXPECT_EQ(window.line_lengths(line), 1) << line;
    EXPECT_EQ(recomp::load_u16(rdram, window.line_lengths_address(0) + 20), 0);  // the byte after the lengths
    EXPECT_EQ(recomp::load_u32(rdram, after), 0x5A5A5A5Au);
}

TEST_F(MessageWindowTest, TheEndMarkerCyclesItsFramesEveryPeriod) {
    window.set_marker_glyph(11);
    window.set_marker_frames(4);
    window.set_marker_period(5);
    open({0, 0x21, 255});
    step();
    std::vector<int> frames;
    for (int retrace = 0; retrace < 21; retrace++) {
        step();
        frames.push_back(window.marker_frame());
    }
    // The first display step already leaves the tick at 1, so frame 0 shows for four steps and the
    // later frames for five each. The change at step 20 wraps from frame 3 back to 0.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0, 0}));
    // The marker cells hold glyphs 11 to 14 as laid out; the drawn frame stands at the marker's place.
    EXPECT_EQ(window.marker_cells(3).pixels(1), kTextColour);
    EXPECT_TRUE(glyph_at(24, 20));
}

TEST_F(MessageWindowTest, BadStatesAndZeroPeriodsEndTheProcess) {
    // This style runs the test again in a fresh child process for each EXPECT_EXIT. The exit
    // happens in the child, so the parent goes on to the next case with the state set so far.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    window.set_state(5);
    EXPECT_EXIT(step(), ::testing::ExitedWithCode(1), "");
    window.set_state(MessageWindow::kRevealing);
    window.set_speed(0);
    EXPECT_EXIT(step(), ::testing::ExitedWithCode(1), "");
    window.set_state(MessageWindow::kComplete);
    // The marker glyph must be nonzero for this case: other tests reach kComplete with glyph 0 and
    // no period set, and they carry on.
    window.set_marker_glyph(11);
    window.set_marker_frames(4);
    EXPECT_EXIT(step(), ::testing::ExitedWithCode(1), "");
}

TEST_F(MessageWindowTest, IdleAndClosedWindowsDrawNothing) {
    for (std::int16_t state : {MessageWindow::kIdle, MessageWindow::kClosed}) {
        window.set_state(state);
        // Gives the window one revealed cell, so that only its state keeps it from drawing.
        window.set_line_lengths(0, 1);
        window.set_cell_count(1);
        window.set_revealed(1);
        step();
        EXPECT_EQ(window.state(), state);
        EXPECT_EQ(pixel(11, 20), kBackground);
    }
}

// ---- the translations' two points of entry --------------------------------------------------

namespace loc = zentorik::localization;
// The policy hands out a pointer to this object, so it has to outlive the calls into the game
// code; the fixture fills it anew for each test.
loc::DialogueTexts g_texts;
constexpr std::uint8_t kLocalizedGlyph = 0x30;

class TranslatedMessageTest : public MessageWindowTest {
protected:
    // The base fixture has already reset the window with the game's atlas and spacing. Whatever
    // placing the heap prints is captured and dropped. The policy goes in last, once the texts it
    // points to are filled.
    TranslatedMessageTest() {
        testing::internal::CaptureStdout();
        recomp::place_recomp_heap(rdram, 0x81000000);
        testing::internal::GetCapturedStdout();
        loc::reset(rdram);
        g_texts = {};
        // Pairs a whole game page, portrait byte and terminator included, with its translation.
        // The translation has three glyphs against the original's two, so the cell count tells
        // which page was laid out.
        g_texts.dialogue = {{{4, 0x21, 0x22, 0xFF}, {4, kLocalizedGlyph, kLocalizedGlyph, kLocalizedGlyph, 0xFF}}};
        g_texts.glyph_advance = 9;
        g_texts.font_path = "/fonts/test.json";
        // The localized font draws its glyph in index 2 over the copy of the game's atlas.
        g_texts.draw_atlas = [](std::uint8_t* memory, std::uint32_t atlas) {
            // Same addressing as the game's atlas: glyph 0x30 is row 3, column 0, at offset 3 *
            // 2304 = 6912. All its pixels get index 2, the corner included.
            const std::uint32_t glyph = atlas + (kLocalizedGlyph >> 4) * 2304 + (kLocalizedGlyph & 15) * 12;
            for (std::uint32_t y = 0; y < 12; y++)
                for (std::uint32_t x = 0; x < 12; x++) recomp::store_u8(memory, glyph + y * 192 + x, 2);
            return true;
        };
        loc::install_localization_policy({.current_texts = [] { return static_cast<const loc::DialogueTexts*>(&g_texts); },
                                           .selection_serial = [] { return 0u; }});
    }
    // Installs an empty policy, so that the following tests do not run with this fixture's texts.
    ~TranslatedMessageTest() override {
        loc::reset(rdram);
        loc::install_localization_policy({});
    }
};

TEST_F(TranslatedMessageTest, AKnownPageIsLaidOutFromItsTranslationInTheLocalizedFontAndAdvance) {
    open({4, 0x21, 0x22, 0xFF});
    step();
    EXPECT_NE(window.text(), kPage);
    EXPECT_NE(window.atlas(), kAtlas);
    EXPECT_EQ(window.cell_count(), 3);
    EXPECT_EQ(g_portraits, std::vector<std::uint32_t>{4});
    step();
    // The advance of 9 is less than the 12 pixel cell, so neighbours overlap by 3 pixels. They
    // share one colour, so the check still holds for each glyph.
    for (std::uint32_t i = 0; i < 3; i++) EXPECT_TRUE(glyph_at(10 + 9 * i, 20, kSourceColours[2])) << "glyph " << i;
    EXPECT_EQ(window.marker_position(), kFramebuffer + 20 * kRowBytes + (10 + 3 * 9) * 2);

    // The next page of the game's own text gets the game's font back, and its advance.
    open({0, 0x21, 0x22, 0xFF});
    step();
    EXPECT_EQ(window.text(), kPage);
    EXPECT_EQ(window.atlas(), kAtlas);
    step();
    EXPECT_TRUE(glyph_at(24, 20));
}

TEST_F(TranslatedMessageTest, AnUnknownPageKeepsTheGamesTextFontAndAdvance) {
    // Differs from the known page in one glyph only, so matching the portrait or the start of the
    // page is not enough.
    open({4, 0x21, 0x23, 0xFF});
    step();
    step();
    EXPECT_EQ(window.text(), kPage);
    EXPECT_EQ(window.atlas(), kAtlas);
    EXPECT_TRUE(glyph_at(24, 20));
}

// ---- portraits ------------------------------------------------------------------------------

std::vector<std::pair<std::uint32_t, std::uint32_t>> g_rom_reads;  // (ROM address, destination)
// Replaces the ROM read with a note of its source and destination. Nothing is copied, so these
// tests check addresses and flags, not image data.
void record_rom_read(std::uint8_t*, RegisterContext* ctx) {
    g_rom_reads.emplace_back(recomp::arg_u32(ctx, reg::a0), recomp::arg_u32(ctx, reg::a1));
}

// Here func_8001392C, which the window tests replace, runs for real, and only the ROM read beneath
// it is replaced.
class PortraitTest : public RdramTest {
protected:
    static constexpr std::uint32_t kCompanion = 0x80420000;
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    test::GameOverrides overrides{{"func_800111F0", record_rom_read}};
    const game::ImageElement portrait{rdram, game::kPortraitElement};
    const game::ImageElement companion{rdram, kCompanion};

    PortraitTest() {
        g_rom_reads.clear();
        // The game finds the companion through a pointer at this address, so the pointer has to be
        // in place before the first load.
        recomp::store_u32(rdram, game::kCompanionElement, kCompanion);
    }
    void load(std::uint32_t n) { recomp::call(rdram, &ctx, func_8001392C, n); }
};

TEST_F(PortraitTest, EachGroupReadsItsImageAndPaletteFromItsOwnPlace) {
    const struct {
        // Images lie 2016 bytes apart, counted from the first number of a group: portrait 109 is
        // 109 - 10 = 99 images in, and 255 is 255 - 210 = 45 images in.
        std::uint32_t n, image, palette;
    } cases[] = {{10, 0x3DF820, 0x3FA940},
                 {109, 0x3DF820 + 99 * 2016, 0x3FA940},
                 {110, 0x3F5A80, 0x3FAD40},
                 {160, 0x3F9980 + 0 * 2016, 0x3FAF40},
                 {209, 0x3F9980 + 49 * 2016, 0x3FAF40},
                 {255, 0x3F42E0 + 45 * 2016, 0x3FAB40}};
    for (const auto& c : cases) {
        g_rom_reads.clear();
        load(c.n);
        EXPECT_EQ(g_rom_reads, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                   {c.image, game::kPortraitImage}, {c.palette, game::kPortraitPalette}}))
            << "portrait " << c.n;
        EXPECT_EQ(recomp::load_u8(rdram, game::kLoadedPortrait), c.n);
    }
    EXPECT_EQ(portrait.palette(), game::kPortraitPalette);
}

TEST_F(PortraitTest, TheSamePortraitIsReadOnceAndZeroHidesItWithTheCompanionOnlyUnderItsFlag) {
    load(0x123);  // the low byte: 0x23
    load(0x23);
    // Two reads are one portrait, its image and its palette. The second call names the portrait
    // already loaded and adds none.
    EXPECT_EQ(g_rom_reads.size(), 2u);
    EXPECT_EQ(portrait.visible(), 1);
    EXPECT_EQ(companion.visible(), 0);

    const MessageWindow window(rdram, game::kMessageWindow);
    window.set_conversation_flags(MessageWindow::kShowsCompanion);
    // The portrait is already loaded, so nothing is read, but the visibility is still updated: the
    // flag set just before now shows the companion.
    load(0x23);
    EXPECT_EQ(companion.visible(), 1);
    load(0);
    EXPECT_EQ(portrait.visible(), 0);
    EXPECT_EQ(companion.visible(), 0);
    EXPECT_EQ(g_rom_reads.size(), 2u);
}

}  // namespace message_window_test
}  // namespace

namespace {
namespace message_window_test {

// A full page (20 lines of 4 glyphs, then a longer last line) at each position a game mode puts
// the window: no pixel outside the framebuffer changes, and every glyph that fits is drawn.
TEST_F(MessageWindowTest, AFullPageIsClippedToTheFramebufferAtEveryWindowPosition) {
    struct Position {
        std::uint32_t x, y, blit, line_spacing, glyph_spacing;
    };
    const Position positions[] = {{75, 183, 0, 2, 2}, {30, 183, 0, 2, 2}, {43, 96, 1, 4, 1}, {300, 20, 0, 2, 2}};
    // 8192 bytes are a little more than 12 framebuffer rows of 640 bytes, so a glyph starting just
    // below the last row would still land in the guard.
    constexpr std::uint32_t kGuardBytes = 0x2000;
    for (const Position& p : positions) {
        const std::string at = std::to_string(p.x) + "," + std::to_string(p.y);
        for (std::uint32_t b = 0; b < kGuardBytes; b++) recomp::store_u8(rdram, kFramebuffer + 320 * 240 * 2 + b, 0x5A);
        recomp::call(rdram, &ctx, func_80012C24, game::kMessageWindow.address, kAtlas, kColours, p.x, p.y, p.blit, p.line_spacing,
                     p.glyph_spacing, 0u);
        // Set after the reset, which clears the marker glyph. The period has to be nonzero once
        // there is a marker glyph, or the step ends the process.
        window.set_marker_glyph(11);
        window.set_marker_frames(1);
        window.set_marker_period(1);
        Bytes page{0};
        for (std::uint32_t line = 0; line < 20; line++) {
            // 19 lines of 4 glyphs make 76, and the 24 of the last line bring the page to 100,
            // more than the 80 cells the window holds.
            for (std::uint32_t g = 0; g < (line == 19 ? 24u : 4u); g++) page.push_back(0x21);
            page.push_back(line == 19 ? 255 : 254);
        }
        open(page);
        step();
        step();
        step();
        EXPECT_EQ(window.state(), MessageWindow::kComplete) << at;
        for (std::uint32_t b = 0; b < kGuardBytes; b++) {
            ASSERT_EQ(recomp::load_u8(rdram, kFramebuffer + 320 * 240 * 2 + b), 0x5A) << at << " byte " << b;
        }
        // The first line's glyphs are drawn up to the right edge.
        const std::uint32_t advance = 12 + p.glyph_spacing;
        // Only glyphs that fit are expected. At x 300 the first ends at 312 and is checked; the
        // second would end at 314 + 12 = 326, so the loop stops there.
        for (std::uint32_t g = 0; g < 4 && p.x + g * advance + 12 <= 320; g++) {
            EXPECT_TRUE(glyph_at(p.x + g * advance, p.y)) << at << " glyph " << g;
        }
        if (p.x + 12 <= 320) {
            // A glyph that would pass the right edge leaves the start of the next rows alone.
            EXPECT_EQ(pixel(1, p.y), kBackground) << at;
        }
        // The constructor fills the framebuffer only once per test, so the background is restored
        // here for the next position.
        for (std::uint32_t px = 0; px < 320 * 240; px++) recomp::store_u16(rdram, kFramebuffer + 2 * px, kBackground);
    }
}

}  // namespace message_window_test
}  // namespace
