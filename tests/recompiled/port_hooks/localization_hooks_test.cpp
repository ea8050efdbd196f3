/*
 * Checks the hooks that swap the game's message bytes for translated ones, kept in an area
 * allocated from the recomp heap together with a redrawn glyph atlas. Finished messages go through
 * restore_text_pointer_hook, which edits a message record in place. Composed messages go through
 * begin_dialogue_hook, the substitute hooks and end_dialogue_hook, and then reach the same record
 * hook. The area, the cached atlas and the redirected buffer pointers outlive a single call, so
 * the fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include "port_hooks/localization_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/heap.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace localization_hooks_test {

namespace loc = zentorik::localization;
using Bytes = std::vector<std::uint8_t>;

// The front-end's side, as the tests set it.
loc::DialogueTexts g_texts;
bool g_translated = false;  // false: the game's own language
// Not reset between tests: what counts is that the value changes, which tells the hooks that
// another language was selected.
std::uint32_t g_serial = 0;
// Counts atlas draws, which separates a reused atlas from one that was built again.
int g_draws = 0;

// The staged addresses lie below 0x81000000, where the fixture places the heap, so the allocated
// area does not overlap them.
constexpr std::uint32_t kRecord = 0x80300000;
constexpr std::uint32_t kText = 0x80310000;
constexpr std::uint32_t kGameAtlas = 0x80320000;
constexpr std::uint32_t kBufferA = 0x80340000;
constexpr std::uint32_t kBufferB = 0x80340400;
constexpr std::uint32_t kBufferC = 0x80340800;

// One language with a dialogue, an item description, two item names and a notification; a
// message record at kRecord showing kText with the game's atlas, and the composers' buffers.
class LocalizationHooks : public RdramTest {
protected:
    LocalizationHooks() {
        // Keeps whatever placing the heap prints out of the test output.
        testing::internal::CaptureStdout();
        recomp::place_recomp_heap(rdram, 0x81000000);
        testing::internal::GetCapturedStdout();
        // Forgets any area from an earlier heap, so the next hook that needs one allocates it from
        // the heap just placed.
        loc::reset(rdram);
        g_translated = true;
        g_draws = 0;
        g_texts = {};
        // Each entry pairs the source bytes with their translation. Dialogues, descriptions and
        // notifications end in 0xFF, item names in 0xFE.
        g_texts.dialogue = {{{0x0A, 0x11, 0x12, 0xFF}, {0x0A, 0x60, 0x61, 0xFF}}};
        g_texts.item_descriptions = {{{0x41, 0xFF}, {0x62, 0x63, 0xFF}}};
        g_texts.item_names = {{{0x21, 0x22, 0xFE}, {0x64, 0xFE}}, {{0x23, 0xFE}, {0x65, 0x66, 0xFE}}};
        g_texts.item_notifications = {{{0x31, 0xFF}, {0x67, 0xFF}}};
        g_texts.items_complete = true;
        g_texts.glyph_advance = 9;
        // Indexed by digit, 0 to 9; -1 says that the font has no glyph for the 9.
        g_texts.digit_glyphs = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, -1};
        g_texts.font_path = "/fonts/en.json";
        g_texts.draw_atlas = [](std::uint8_t* memory, std::uint32_t atlas) {
            g_draws++;
            // Changes a single byte, so the rest of the localized atlas still shows whether the
            // game's atlas was copied first.
            recomp::store_u8(memory, atlas, 0xAB);
            return true;
        };
        // A null result stands for the game's own language and turns substitution off.
        loc::install_localization_policy({.current_texts = []() -> const loc::DialogueTexts* { return g_translated ? &g_texts : nullptr; },
                                           .selection_serial = [] { return g_serial; }});
        record.set_text(kText);
        record.set_atlas(kGameAtlas);
        // Each byte holds the low 8 bits of its offset, so a copied atlas can be checked at its
        // start and at its end.
        for (std::uint32_t i = 0; i < loc::kAtlasSize; i++) {
            recomp::store_u8(rdram, kGameAtlas + i, static_cast<std::uint8_t>(i));
        }
        test::stage_words(rdram, game::kComposedTextBuffers, {kBufferA, kBufferB, kBufferC});
    }
    ~LocalizationHooks() override {
        // Runs while RDRAM still exists, because the reset may have to write the game's buffer
        // pointers back into it.
        loc::reset(rdram);
        loc::install_localization_policy({});
    }
    std::uint32_t area() const { return loc::dialogue_area(); }
    Bytes at(std::uint32_t address, std::size_t size) const { return test::read_bytes(rdram, address, size); }
    std::uint32_t buffer_pointer(std::uint32_t i) const {
        return recomp::load_u32(rdram, game::kComposedTextBuffers + 4 * i);
    }

    // A view of the record in RDRAM: const covers the view, while its setters still change memory.
    const game::MessageWindow record{rdram, kRecord};
};

TEST_F(LocalizationHooks, TheGamesOwnLanguageKeepsEveryMessageAndOnlyZeroesComposedMessages) {
    g_translated = false;
    test::stage_bytes(rdram, kText, {0x0A, 0x11, 0x12, 0xFF});
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(record.text(), kText);
    EXPECT_EQ(record.atlas(), kGameAtlas);
    EXPECT_EQ(loc::active_message_marker_hook(rdram, kRecord), 0u) << "the game keeps its advance of 12";

    test::stage_bytes(rdram, kBufferA, {0x05, 0x21, 0xFF});
    test::stage_bytes(rdram, kBufferB, {0xFF});
    loc::begin_dialogue_hook(rdram);
    EXPECT_EQ(loc::substitute_message_hook(rdram, kText, 1, 0), kText);
    EXPECT_EQ(loc::substitute_choice_hook(rdram, kText, 0), kText);
    EXPECT_EQ(loc::map_box_value_hook(3), 3u);
    // Ending a composition zeroes the first byte of a message that has content, here 0x05, and
    // leaves a buffer that begins with 0xFF alone. This happens without any translation too.
    loc::end_dialogue_hook(rdram);
    EXPECT_EQ(at(kBufferA, 1), Bytes{0x00});
    EXPECT_EQ(at(kBufferB, 1), Bytes{0xFF}) << "an empty message stays empty";
    EXPECT_EQ(buffer_pointer(0), kBufferA);
    EXPECT_EQ(area(), 0u) << "no area is taken";
}

TEST_F(LocalizationHooks, AKnownDialogueIsReplacedAndShownWithTheLocalizedAtlas) {
    test::stage_bytes(rdram, kText, {0x0A, 0x11, 0x12, 0xFF});
    loc::restore_text_pointer_hook(rdram, kRecord);
    // The area is allocated on demand, here by the first message that has a translation.
    ASSERT_NE(area(), 0u);
    EXPECT_EQ(record.text(), area());
    EXPECT_EQ(at(area(), 4), (Bytes{0x0A, 0x60, 0x61, 0xFF}));
    EXPECT_EQ(record.atlas(), area() + loc::kLocalizedAtlas);
    EXPECT_EQ(at(area() + loc::kLocalizedAtlas, 4), (Bytes{0xAB, 0x01, 0x02, 0x03})) << "the game's atlas, drawn over";
    EXPECT_EQ(at(area() + loc::kLocalizedAtlas + loc::kAtlasSize - 1, 1), Bytes{0xFF});
    EXPECT_EQ(loc::active_message_marker_hook(rdram, kRecord), 9u);

    // The next message with the same atlas reuses it; the record is first put back on the game's atlas.
    record.set_text(kText);
    // The record still points at the localized atlas at this point. Treating that as a new game
    // atlas would copy an atlas already drawn over and raise g_draws to 2.
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(g_draws, 1);
    record.set_atlas(kGameAtlas + 0x10000);  // another game atlas: built again
    record.set_text(kText);
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(g_draws, 2);

    // Almost the source: the game's text stays, on the game's atlas.
    test::stage_bytes(rdram, kText, {0x0A, 0x11, 0x12, 0xFE});
    record.set_text(kText);
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(record.text(), kText);
    // The hook must remember which game atlas the localized one was built from, since the record
    // itself no longer says so.
    EXPECT_EQ(record.atlas(), kGameAtlas + 0x10000);
    EXPECT_EQ(loc::active_message_marker_hook(rdram, kRecord), 0u);
}

TEST_F(LocalizationHooks, AnItemDescriptionIsMatchedAfterItsFirstByteAndKeepsIt) {
    test::stage_bytes(rdram, kText, {0x07, 0x41, 0xFF});
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(record.text(), area());
    // 0x07 is not part of the stored description; it is carried over in front of the translated
    // bytes.
    EXPECT_EQ(at(area(), 4), (Bytes{0x07, 0x62, 0x63, 0xFF}));
}

TEST_F(LocalizationHooks, TextsThatCannotBeShownLeaveTheGamesText) {
    test::stage_bytes(rdram, kText, {0x07, 0x41, 0xFF});
    // The limit covers the kept first byte as well: 1 + 1,024 is one too many, while 1 + 1,023
    // fits exactly.
    g_texts.item_descriptions[0].translated = Bytes(1024, 0x62);  // 1,025 bytes with the prefix
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(record.text(), kText);
    EXPECT_EQ(record.atlas(), kGameAtlas);
    g_texts.item_descriptions[0].translated = Bytes(1023, 0x62);
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(record.text(), area()) << "1,024 bytes fit";

    // An atlas whose start lies in RDRAM but whose end does not is never copied.
    record.set_text(kText);
    // Puts the atlas's last byte at 0xA0000000, the first address past RDRAM, so checking the
    // start address alone would let it through.
    record.set_atlas(0xA0000000 - loc::kAtlasSize + 1);
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(record.text(), kText);
    record.set_atlas(kGameAtlas);
    g_texts.draw_atlas = [](std::uint8_t*, std::uint32_t) { return false; };
    // The atlas built above would otherwise be reused and the failing draw would not be called; a
    // different font path makes it stale.
    g_texts.font_path = "/fonts/other.json";
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(record.text(), kText) << "an atlas that fails to draw keeps the game's text";
    EXPECT_EQ(record.atlas(), kGameAtlas);
    // Passes by not crashing; the address lies 16 bytes below the start of RDRAM.
    loc::restore_text_pointer_hook(rdram, 0x7FFFFFF0);  // a record outside RDRAM is ignored
}

TEST_F(LocalizationHooks, ADialogueAreaThatCannotBeAllocatedIsReportedOnceAndTheGamesTextStays) {
    testing::internal::CaptureStdout();
    // Leaves 0x4000 bytes between the heap's start and the end of RDRAM.
    recomp::place_recomp_heap(rdram, 0xA0000000 - 0x4000);  // too little room for the area
    testing::internal::GetCapturedStdout();
    test::stage_bytes(rdram, kText, {0x0A, 0x11, 0x12, 0xFF});
    testing::internal::CaptureStderr();
    loc::restore_text_pointer_hook(rdram, kRecord);
    loc::restore_text_pointer_hook(rdram, kRecord);
    // The hook ran twice, and the exact comparison fails if the message appears a second time.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to allocate dialogue localization memory\n");
    EXPECT_EQ(record.text(), kText);
    EXPECT_EQ(record.atlas(), kGameAtlas);
    EXPECT_EQ(area(), 0u);
}

TEST_F(LocalizationHooks, ComposerPiecesAreFoundAfterPaddingWithTheirPrefixes) {
    // Staging starts one byte early, so 0x09 sits just before the text pointer. Mode 0 matches at
    // the pointer, mode 1 keeps the first byte there as a prefix, and mode 2 takes the byte before
    // the pointer as the prefix. List 1 searches the item names and list 2 the notifications; the
    // last four rows show that a wrong list, an unknown mode or an unexpected prefix leaves the
    // text alone.
    const struct {
        Bytes staged;  // at kText - 1
        std::uint32_t list, mode;
        Bytes written;  // empty: not substituted
    } cases[] = {
        {{0x09, 0x21, 0x22, 0xFE}, 1, 0, {0x64, 0xFE}},
        {{0x09, 0x05, 0x21, 0x22, 0xFE}, 1, 1, {0x05, 0x64, 0xFE}},
        {{0x09, 0x21, 0x22, 0xFE}, 1, 2, {0x09, 0x64, 0xFE}},
        {{0x09, 0x31, 0xFF}, 2, 0, {0x67, 0xFF}},
        {{0x09, 0x31, 0xFF}, 1, 0, {}},
        {{0x09, 0x31, 0xFF}, 3, 0, {}},
        {{0x09, 0x31, 0xFF}, 2, 3, {}},
        {{0x09, 0x05, 0x31, 0xFF}, 2, 0, {}},
    };
    for (const auto& c : cases) {
        // Starts each case with a new area, so the bytes checked cannot be left over from the case
        // before.
        loc::reset(rdram);
        test::stage_bytes(rdram, kText - 1, c.staged);
        const std::uint32_t used = loc::substitute_message_hook(rdram, kText, c.list, c.mode);
        if (c.written.empty()) {
            EXPECT_EQ(used, kText) << c.list << "/" << c.mode;
        } else {
            EXPECT_EQ(used, area());
            EXPECT_EQ(at(area(), c.written.size()), c.written) << c.list << "/" << c.mode;
        }
    }
    // Up to 16 zero bytes are skipped ahead of a piece; with 17 the search gives up and the game's
    // pointer comes back.
    for (const std::size_t zeros : {16u, 17u}) {
        Bytes padded(zeros, 0x00);
        padded.insert(padded.end(), {0x31, 0xFF});
        test::stage_bytes(rdram, kText, padded);
        EXPECT_EQ(loc::substitute_message_hook(rdram, kText, 2, 0) == kText, zeros == 17) << zeros << " zero bytes";
    }
    g_texts.items_complete = false;
    test::stage_bytes(rdram, kText, {0x31, 0xFF});
    EXPECT_EQ(loc::substitute_message_hook(rdram, kText, 2, 0), kText) << "items incomplete";
}

TEST_F(LocalizationHooks, ChoicesAndDigitCodes) {
    EXPECT_EQ(loc::map_box_value_hook(3), 3u) << "no piece translated yet";
    const std::uint32_t used = loc::substitute_choice_hook(rdram, kText, 1);
    EXPECT_EQ(used, area());
    // Choice 1 selects the second item name, written behind a 0x00 byte. Index 2 is past the two
    // names and leaves the text as it was.
    EXPECT_EQ(at(area(), 4), (Bytes{0x00, 0x65, 0x66, 0xFE}));
    EXPECT_EQ(loc::substitute_choice_hook(rdram, kText, 2), kText);
    // A code is the digit plus one: 1 gives digit_glyphs[0], 0x30, and 9 gives digit_glyphs[8],
    // 0x38. Code 10 means the digit 9, whose glyph is -1, so it stays 10; 0 and 11 are no digits
    // and pass through.
    const std::pair<std::uint32_t, std::uint32_t> digits[] = {{0, 0}, {1, 0x30}, {9, 0x38}, {10, 10}, {11, 11}};
    for (const auto& [code, byte] : digits) {
        EXPECT_EQ(loc::map_box_value_hook(code), byte) << code;
    }
    g_serial++;  // another language chosen: the composition is forgotten
    EXPECT_EQ(loc::map_box_value_hook(1), 1u);
}

TEST_F(LocalizationHooks, AComposedMessageStaysRedirectedUntilTheTextStepTookIt) {
    // The area has to exist beforehand, because beginning a dialogue redirects the buffers only
    // when there is one.
    ASSERT_NE(loc::ensure_dialogue_area(rdram), 0u);
    const std::uint32_t a = area() + loc::kComposedBufferA;
    const std::uint32_t b = area() + loc::kComposedBufferB;
    loc::begin_dialogue_hook(rdram);
    EXPECT_EQ(buffer_pointer(0), a);
    EXPECT_EQ(buffer_pointer(1), b);
    // The area has two composed buffers for three game pointers, so the first and the third share
    // buffer A.
    EXPECT_EQ(buffer_pointer(2), a);
    EXPECT_EQ(at(a, 1), Bytes{0xFF});
    test::stage_bytes(rdram, kText, {0x21, 0x22, 0xFE});
    // Only the side effect matters: it marks the composition as containing translated text.
    loc::substitute_message_hook(rdram, kText, 1, 0);
    test::stage_bytes(rdram, a, {0x05, 0x64, 0xFF});  // what the composer built
    test::stage_bytes(rdram, b, {0x06, 0x64, 0xFF});
    loc::end_dialogue_hook(rdram);
    EXPECT_EQ(at(a, 1), Bytes{0x00});
    // The game reads these buffers after composing has ended, so the pointers have to stay on the
    // area until both messages are taken.
    EXPECT_EQ(buffer_pointer(0), a) << "still redirected";

    record.set_text(a);
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(record.text(), a) << "already translated";
    EXPECT_EQ(record.atlas(), area() + loc::kLocalizedAtlas);
    EXPECT_EQ(buffer_pointer(0), a);
    record.set_text(b);
    // Taking buffer A alone was not enough; B is the last one outstanding, and taking it releases
    // all three pointers.
    loc::restore_text_pointer_hook(rdram, kRecord);
    EXPECT_EQ(buffer_pointer(0), kBufferA) << "both taken: the game's pointers are back";
    EXPECT_EQ(buffer_pointer(1), kBufferB);
    EXPECT_EQ(buffer_pointer(2), kBufferC);

    // An empty composition puts them back at its end.
    loc::begin_dialogue_hook(rdram);
    EXPECT_EQ(buffer_pointer(0), a);
    // Nothing was composed, so no text step would come to release the pointers, and the end hook
    // has to do it.
    loc::end_dialogue_hook(rdram);
    EXPECT_EQ(buffer_pointer(0), kBufferA);
}

TEST_F(LocalizationHooks, TheResetPutsThePointersBackAndForgetsTheArea) {
    ASSERT_NE(loc::ensure_dialogue_area(rdram), 0u);
    loc::begin_dialogue_hook(rdram);
    // Proves that the redirection took place, so the checks after the reset cannot pass trivially.
    ASSERT_NE(buffer_pointer(0), kBufferA);
    loc::reset(rdram);
    EXPECT_EQ(buffer_pointer(0), kBufferA);
    EXPECT_EQ(buffer_pointer(2), kBufferC);
    EXPECT_EQ(area(), 0u);
    loc::begin_dialogue_hook(rdram);
    EXPECT_EQ(buffer_pointer(0), kBufferA) << "no area yet: no redirection";
}

}  // namespace localization_hooks_test
}  // namespace
