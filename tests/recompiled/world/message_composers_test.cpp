/*
 * Checks the routines that put item and time messages together from source texts, and the digit
 * routines beside them. Source texts are read from their byte 1; 254 ends a line and 255 ends a
 * text, and a composed page starts with a 0 byte. In the game's own language the pages are written
 * to the buffers named by kComposedTextBuffers, while with a translation they are built in the
 * port's dialogue area and the pointers are moved there. The fixture switches between the two
 * through g_translated and g_texts, which the installed policy reads at each call.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/localization_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/heap.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace message_composers_test {

namespace loc = zentorik::localization;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPage1 = 0x80300000;
constexpr std::uint32_t kPage2 = 0x80300800;
constexpr std::uint32_t kPage3 = 0x80300C00;
constexpr std::uint32_t kTexts = 0x80310000;  // the source texts, 0x1000 apart
constexpr std::uint32_t kTimes = 0x80320000;

// The answer of the replaced func_80039110, which stands for the number of progress flags set.
std::uint32_t g_flags_set = 0;
void count_flags(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, g_flags_set); }

loc::DialogueTexts g_texts;
// While this is false the policy returns no texts, which means the game's own language.
bool g_translated = false;

class MessageComposerTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    test::GameOverrides overrides{{"func_80039110", count_flags}};

    // The localization state lives outside the test's memory, so it is reset here and again in the
    // destructor. The captured output only keeps the heap's messages out of the test log.
    MessageComposerTest() {
        testing::internal::CaptureStdout();
        recomp::place_recomp_heap(rdram, 0x81000000);
        testing::internal::GetCapturedStdout();
        loc::reset(rdram);
        g_translated = false;
        g_texts = {};
        loc::install_localization_policy(
            {.current_texts = []() -> const loc::DialogueTexts* { return g_translated ? &g_texts : nullptr; },
             .selection_serial = [] { return 0u; }});
        test::stage_words(rdram, game::kComposedTextBuffers, {kPage1, kPage2, kPage3});
    }
    ~MessageComposerTest() override {
        loc::reset(rdram);
        // Takes the policy away again, so that later tests in the same program do not read this
        // file's g_texts.
        loc::install_localization_policy({});
    }

    // Source text n at kTexts + 0x1000 n, named by entry index of the table.
    void text(std::uint32_t table, std::uint32_t index, std::uint32_t n, const Bytes& bytes) const {
        recomp::store_u32(rdram, table + 4 * index, kTexts + 0x1000 * n);
        test::stage_bytes(rdram, kTexts + 0x1000 * n, bytes);
    }
    Bytes at(std::uint32_t address, std::size_t size) const { return test::read_bytes(rdram, address, size); }
    std::uint32_t page_pointer(std::uint32_t i) const { return recomp::load_u32(rdram, game::kComposedTextBuffers + 4 * i); }

    // The item message's three texts: name 2, notice 1 and count text k.
    void stage_item_texts(std::uint32_t k) const {
        // The name is copied up to its first 254, while the notice passes over an inner 254 and
        // ends at 255. The 0x77 after each end would show up in the page if a copy ran on.
        text(game::kComposedNameTexts, 2, 0, {5, 0x21, 0x22, 254, 0x77});
        text(game::kComposedNoticeTexts, 1, 1, {9, 0x31, 254, 0x32, 255, 0x77});
        text(game::kComposedCountTexts, k, 2, {6, 0x41, 0x42, 255, 0x77});
    }
};

TEST_F(MessageComposerTest, TheItemMessageJoinsItsTextsAndClearsThePortraitBytes) {
    stage_item_texts(3);
    // Only the low half of the name's index counts: 0x10002 selects name 2.
    recomp::call(rdram, &ctx, func_800778C0, 0x10002u, 1u, 3u);
    // The leading 5 and 9 of the sources are dropped, and the page gets a single 0 in front. The
    // name's 254 stays as the line break before the notice.
    EXPECT_EQ(at(kPage1, 10), (Bytes{0, 0x21, 0x22, 254, 0x31, 254, 0x32, 255, 0, 0}));
    EXPECT_EQ(at(kPage2, 5), (Bytes{0, 0x41, 0x42, 255, 0}));
    EXPECT_EQ(page_pointer(0), kPage1);  // the game's own language leaves the pointers
}

// Count text 6 is the one that gets the number; text 3 in the test above is copied without one. A
// digit d is written as byte d + 1, so 7 becomes 8, 12 becomes 2, 3, and 0 is still shown as 1.
TEST_F(MessageComposerTest, TheCountTextGetsTheNumberOfProgressFlagsInOneOrTwoDigits) {
    const struct {
        std::uint32_t flags;
        Bytes page;
    } cases[] = {{7, {0, 8, 0x41, 0x42, 255}}, {12, {0, 2, 3, 0x41, 0x42, 255}}, {0, {0, 1, 0x41, 0x42, 255}},
                 {32, {0, 4, 3, 0x41, 0x42, 255}}};
    for (const auto& c : cases) {
        stage_item_texts(6);
        g_flags_set = c.flags;
        recomp::call(rdram, &ctx, func_800778C0, 2u, 1u, 6u);
        EXPECT_EQ(at(kPage2, c.page.size()), c.page) << c.flags << " flags";
    }
}

TEST_F(MessageComposerTest, TheTimeMessageWritesBothTimesWithSeparatorsAndTheSecondInItsColour) {
    recomp::store_u32(rdram, game::kTimeMessageTexts, kTexts);
    recomp::store_u32(rdram, game::kTimeMessageTexts + 4, kTexts + 0x100);
    test::stage_bytes(rdram, kTexts, {3, 0x21, 254, 0x77});
    test::stage_bytes(rdram, kTexts + 0x100, {8, 0x22, 254, 0x77});
    test::stage_bytes(rdram, kTimes, {0, 1, 2, 3, 4, 5});
    test::stage_bytes(rdram, kTimes + 8, {9, 8, 7, 6, 5, 4});
    // Only the low byte of the third argument is used, as the colour character after 248; 247 ends
    // the colour.
    recomp::call(rdram, &ctx, func_8007A96C, kTimes, kTimes + 8, std::uint32_t{0x100 | '4'});
    // Each time is six digits, written as digit + 1, with 188 after the second and 189 after the
    // fourth. The 9 that opens the second time therefore appears as 10.
    EXPECT_EQ(at(kPage1, 25), (Bytes{0,   0x21, 254, 1,  2,  188, 3, 4, 189, 5, 6,   254, 0x22,
                                     254, 248,  '4', 10, 9, 188,   8, 7, 189, 6, 5, 247}));
    EXPECT_EQ(at(kPage1 + 25, 2), (Bytes{255, 0}));
}

TEST_F(MessageComposerTest, ComposedPagesEndAtTheirBufferSize) {
    // Without a 254 the name copy has only the page's size to stop it.
    text(game::kComposedNameTexts, 0, 0, Bytes(0x580, 0x21));  // no line end
    text(game::kComposedNoticeTexts, 0, 1, {0, 255});
    text(game::kComposedCountTexts, 0, 2, {0, 255});
    // The first word after the page's 0x400 bytes, there to show any write beyond them.
    recomp::store_u32(rdram, kPage1 + 0x400, 0x5A5A5A5A);
    recomp::call(rdram, &ctx, func_800778C0, 0u, 0u, 0u);
    // The last of the 0x400 bytes is kept for the 255, so a page that is cut short is still ended.
    EXPECT_EQ(at(kPage1 + 0x3FE, 2), (Bytes{0x21, 255}));
    EXPECT_EQ(recomp::load_u32(rdram, kPage1 + 0x400), 0x5A5A5A5Au);
}

// A source text that runs to the end of the game's memory without its terminator still leaves
// both pages ended.
TEST_F(MessageComposerTest, APageWhoseSourceRunsOutOfMemoryIsStillEnded) {
    constexpr std::uint32_t kLastBytes = 0x9FFFFFFC;  // the last word of the game's memory
    text(game::kComposedNameTexts, 0, 0, {0, 0x21, 254});
    // The notice starts one byte early so that its byte 1 is 0x31. The count text starts at the
    // word itself, so its byte 1 is 0x32 and only three characters are left before the memory
    // ends.
    recomp::store_u32(rdram, game::kComposedNoticeTexts, kLastBytes - 1);  // read from its byte 1
    test::stage_bytes(rdram, kLastBytes, {0x31, 0x32, 0x33, 0x34});
    recomp::store_u32(rdram, game::kComposedCountTexts, kLastBytes);
    // Filled with 0x77 so that the byte after the closing 255 shows that nothing more was written.
    test::stage_bytes(rdram, kPage1, Bytes(16, 0x77));
    test::stage_bytes(rdram, kPage2, Bytes(16, 0x77));
    recomp::call(rdram, &ctx, func_800778C0, 0u, 0u, 0u);
    EXPECT_EQ(at(kPage1, 9), (Bytes{0, 0x21, 254, 0x31, 0x32, 0x33, 0x34, 255, 0x77}));
    EXPECT_EQ(at(kPage2, 6), (Bytes{0, 0x32, 0x33, 0x34, 255, 0x77}));
}

// With a translation: the pages are built in the port's buffers, the pieces substituted and the
// digits in the language's font.
TEST_F(MessageComposerTest, ATranslatedItemMessageIsBuiltInThePortsBuffersWithItsDigitsMapped) {
    g_translated = true;
    // Each entry pairs the game's own text, without its leading byte, with the translation. The
    // bytes have to match the staged source texts exactly for the replacement to be found.
    g_texts.item_names = {{{0x21, 0x22, 254}, {0x61, 254}}};
    g_texts.item_notifications = {{{0x31, 254, 0x32, 255}, {0x62, 255}}, {{0x41, 0x42, 255}, {0x63, 0x64, 255}}};
    g_texts.items_complete = true;
    // The translation's font has its own digits, here digit d at 0x70 + d. They replace the digit
    // + 1 bytes, so the count of 12 appears as 0x71, 0x72.
    g_texts.digit_glyphs = {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79};
    // The area has to exist before its address is taken, and the composed buffers are at fixed
    // offsets in it.
    ASSERT_NE(loc::ensure_dialogue_area(rdram), 0u);
    const std::uint32_t area = loc::dialogue_area();
    stage_item_texts(6);
    g_flags_set = 12;
    recomp::call(rdram, &ctx, func_800778C0, 2u, 1u, 6u);

    EXPECT_EQ(page_pointer(0), area + loc::kComposedBufferA);  // until the text step takes the pages
    EXPECT_EQ(at(area + loc::kComposedBufferA, 5), (Bytes{0, 0x61, 254, 0x62, 255}));
    EXPECT_EQ(at(area + loc::kComposedBufferB, 6), (Bytes{0, 0x71, 0x72, 0x63, 0x64, 255}));
    EXPECT_EQ(at(kPage1, 1), (Bytes{0}));  // the game's buffers are not written
}

TEST_F(MessageComposerTest, ATranslatedTimeMessageTakesTheChoicesAndMapsEveryDigit) {
    g_translated = true;
    g_texts.item_names = {{{0x21, 254}, {0x61, 254}}, {{0x22, 254}, {0x62, 0x63, 254}}};
    g_texts.items_complete = true;
    // A digit with -1 has no glyph in the language's font and keeps the game's byte: 9 is written
    // as 10.
    g_texts.digit_glyphs = {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, -1};
    ASSERT_NE(loc::ensure_dialogue_area(rdram), 0u);
    const std::uint32_t area = loc::dialogue_area();
    recomp::store_u32(rdram, game::kTimeMessageTexts, kTexts);
    recomp::store_u32(rdram, game::kTimeMessageTexts + 4, kTexts + 0x100);
    test::stage_bytes(rdram, kTexts, {3, 0x21, 254});
    test::stage_bytes(rdram, kTexts + 0x100, {8, 0x22, 254});
    test::stage_bytes(rdram, kTimes, {0, 1, 2, 3, 4, 9});
    test::stage_bytes(rdram, kTimes + 8, {9, 9, 9, 9, 9, 9});
    recomp::call(rdram, &ctx, func_8007A96C, kTimes, kTimes + 8, std::uint32_t{'2'});
    // The separators 188 and 189 and the colour bytes are the same as in the game's own language;
    // only the texts and the digits change. Here a 0 also stands before the second text.
    EXPECT_EQ(at(area + loc::kComposedBufferA, 28),
              (Bytes{0, 0x61, 254, 0x70, 0x71, 188, 0x72, 0x73, 189, 0x74, 10, 254, 0, 0x62, 0x63,
                     254, 248, '2', 10, 10, 188, 10, 10, 189, 10, 10, 247, 255}));
}

// The time is counted in hundredths of a second: 12345 is 2 minutes, 3 seconds and 45 hundredths.
// 594000 is exactly 99 minutes and the largest time shown; anything above, read as unsigned,
// becomes all nines. Four-digit values use the low half only and stop at 9999. The digits are
// plain 0 to 9 here, without the 1 that the composers add.
TEST(DigitRoutines, TimesAndFourDigitValuesBecomeDigitBytes) {
    TestRdram memory;
    std::uint8_t* rdram = memory.base();
    RegisterContext ctx = test::context_with_stack(0x80700000);
    constexpr std::uint32_t kOut = 0x80300000;
    const struct {
        std::uint32_t time;
        Bytes digits;
    } times[] = {{594000, {9, 9, 0, 0, 0, 0}}, {594001, {9, 9, 9, 9, 9, 9}}, {12345, {0, 2, 0, 3, 4, 5}},
                 {0, {0, 0, 0, 0, 0, 0}},       {0xFFFFFFFF, {9, 9, 9, 9, 9, 9}}};
    for (const auto& c : times) {
        recomp::call(rdram, &ctx, func_8007957C, c.time, kOut);
        EXPECT_EQ(test::read_bytes(rdram, kOut, 6), c.digits) << c.time;
    }
    const struct {
        std::uint32_t value;
        Bytes digits;
    } values[] = {{9999, {9, 9, 9, 9}}, {10000, {9, 9, 9, 9}}, {42, {0, 0, 4, 2}}, {0x1002A, {0, 0, 4, 2}}};
    for (const auto& c : values) {
        recomp::call(rdram, &ctx, func_800793F4, c.value, kOut);
        EXPECT_EQ(test::read_bytes(rdram, kOut, 4), c.digits) << c.value;
    }
}

TEST(DigitRoutines, TheColumnCopyTakesOneWordOfEachRow) {
    TestRdram memory;
    std::uint8_t* rdram = memory.base();
    RegisterContext ctx = test::context_with_stack(0x80700000);
    constexpr std::uint32_t kTable = 0x80300000, kOut = 0x80310000;
    for (std::uint32_t row = 0; row < 8; row++)
        for (std::uint32_t column = 0; column < 10; column++)
            recomp::store_u32(rdram, kTable + 40 * row + 4 * column, 100 * row + column);
    // Only the low half of the column counts, so 0x10003 is column 3. Source rows are 40 bytes
    // apart, ten words, and the copied words 16 bytes apart; the zero check shows that the word
    // after each one is left alone.
    recomp::call(rdram, &ctx, func_80079538, kTable, kOut, 0x10003u);
    for (std::uint32_t row = 0; row < 8; row++) {
        EXPECT_EQ(recomp::load_u32(rdram, kOut + 16 * row), 100 * row + 3) << row;
        EXPECT_EQ(recomp::load_u32(rdram, kOut + 16 * row + 4), 0u) << row;
    }
}

}  // namespace message_composers_test
}  // namespace
