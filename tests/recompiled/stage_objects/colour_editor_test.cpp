// The colour-settings editor and the two draw hooks of its group.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/stage_objects_records.hpp"

namespace {
namespace colour_editor_test {

// Steps the editor in slot 40 one frame at a time and checks its settings words, its selected item
// and the red draw hook. The fixture already runs the editor's first frame, so each test starts in
// state 1 with item 0 selected and the default settings stored. From there press sets the held
// actions and runs one more frame, while select and direct stores give a test another starting
// point. kCursor is the word that holds the draw list's write position, and kList is where that
// position starts.
constexpr std::uint32_t kCursor = 0x80300000, kList = 0x80300100;

class ColourEditorTest : public test::SceneTest {
protected:
    ColourEditorTest() {
        // Record 0 names object slot 3, whose alpha starts at 255, so the 50 found after the first
        // frame is seen to be written by the editor.
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(3);
        place(3, 0, 0.0f, 0.0f, 0.0f).set_colour(3, 255);
        editor = place(40, 400, 0.0f, 0.0f, 0.0f);
        editor.set_callback(game::address_of::func_8002A80C);
        run(40);
    }

    std::int32_t setting(std::uint32_t word) const { return recomp::load_s32(rdram, game::kColourSettings + word); }
    std::int32_t selected() const { return game::ColourEditorWords(rdram, editor.address()).selected(); }
    void select(std::int32_t item) const { game::ColourEditorWords(rdram, editor.address()).set_selected(item); }
    // One frame with the third character's actions held as given (each pressed this frame).
    void press(std::initializer_list<std::uint32_t> actions) {
        // All sixteen actions are cleared first, or one held by an earlier press would carry over
        // into this frame.
        for (std::uint32_t a = 0; a < 16; a++) input(2).set_hold(a, 0);
        for (const std::uint32_t a : actions) input(2).set_hold(a, 1);
        run(40);
    }

    game::GameObject editor = object(40);
};

TEST_F(ColourEditorTest, FirstFrameSetsTheSettingsTheHookAndTheCharactersAlpha) {
    EXPECT_EQ(editor.draw_hook(), game::address_of::func_8002B028);
    EXPECT_EQ(object(3).colour(3), 50);
    EXPECT_EQ(std::vector<std::int32_t>({setting(0x58), setting(0x4C), setting(0x50), setting(0x0C), setting(0x1C),
                                         setting(0x2C), setting(0x3C), setting(0x00), setting(0x44)}),
              std::vector<std::int32_t>({27, 4, 3, 255, 255, 255, 255, 0, 0}));
    EXPECT_EQ(std::make_tuple(editor.state(), selected()), std::make_tuple(1, 0));
}

TEST_F(ColourEditorTest, ChangesStepWithinTheirRanges) {
    struct Case {
        std::int32_t item;
        // Byte offset from kColourSettings of the word that the item changes.
        std::uint32_t word;
        std::int32_t before;
        std::initializer_list<std::uint32_t> actions;
        std::int32_t after;
    };
    // Action 0 raises and action 1 lowers. Item 3 steps by 1 (27 to 26), items 7 and 22 by 10 (255
    // to 245).
    const Case cases[] = {
        {2, 0x54, 21, {0}, 21},     // at its top
        {7, 0x20, 250, {0}, 255},   // 260 held to 255
        {7, 0x20, 5, {1}, 0},       // -5 held to 0
        {7, 0x20, 100, {0, 1}, 110},  // raise wins
        {3, 0x58, 27, {1}, 26},
        {22, 0x3C, 255, {1}, 245},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        select(c.item);
        recomp::store_s32(rdram, game::kColourSettings + c.word, c.before);
        press(c.actions);
        EXPECT_EQ(setting(c.word), c.after);
    }
}

TEST_F(ColourEditorTest, SelectionStaysWithinTheTwentyThreeItems) {
    // Action 2 moves one item on; thirty moves from item 0 would pass the end, so 22 shows that
    // the selection stops there.
    for (int i = 0; i < 30; i++) {
        press({2});
        press({});
    }
    EXPECT_EQ(selected(), 22);
    select(5);
    press({2, 3});
    EXPECT_EQ(selected(), 5);
    select(0);
    // From 0 the step back has no effect and the step on then gives 1. Taken in the other order, 0
    // + 1 - 1 would end at 0.
    press({2, 3});
    EXPECT_EQ(selected(), 1);
    select(1);
    press({3});
    press({3});
    EXPECT_EQ(selected(), 0);
}

TEST_F(ColourEditorTest, TheRedHookAppendsOneColourCommandWithinTheList) {
    recomp::store_u32(rdram, kCursor, kList);
    recomp::call<void>(rdram, &ctx, func_8002B000, 40, kCursor);
    // One command is two 32-bit words, so the write position moves on by 8.
    EXPECT_EQ(recomp::load_u32(rdram, kCursor), kList + 8);
    EXPECT_EQ(std::make_tuple(recomp::load_u32(rdram, kList), recomp::load_u32(rdram, kList + 4)),
              std::make_tuple(0xFA000000u, 0xFF0000FFu));

    // A cursor outside the game's memory writes nothing and stays.
    recomp::store_u32(rdram, kCursor, 0x9FFFFFFC);
    recomp::call<void>(rdram, &ctx, func_8002B000, 40, kCursor);
    EXPECT_EQ(recomp::load_u32(rdram, kCursor), 0x9FFFFFFCu);
}

}  // namespace colour_editor_test
}  // namespace
