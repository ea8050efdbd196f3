// The save point of a stage: its rectangle and progress flag, the dialog's images and cursor,
// the progress written into the save slot, the save, the close and the re-arming.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menus/menu_screen.hpp"
#include "recompiled/events_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {
namespace save_point_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kPoint = 40, kCharacter = 3;
// Scratch addresses in RDRAM for the image records, their palettes and the dialog text. At the
// spacings used below, 0x2000 bytes hold 170 records of 0x30 and 0x1000 bytes hold 128 palettes of
// 0x20, so a larger pool would run one area into the next.
constexpr std::uint32_t kRecords = 0x80440000, kPalettes = 0x80442000, kPage = 0x80443000;

// The answer of fake_distance. It outlives a single test, so the constructor resets it to 0.
inline float g_distance = 0.0f;
void fake_distance(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, g_distance); }
void fake_enter_saving(std::uint8_t*, RegisterContext*) { test::note("enter saving"); }
void fake_leave_saving(std::uint8_t*, RegisterContext*) { test::note("leave saving"); }
void fake_save_thread(std::uint8_t*, RegisterContext*) { test::note("save thread"); }
// Answers every request for a pool image with -1, the answer of a full pool.
void fake_full_take(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, -1); }
// Logs the second argument, so a test can count which pool entries were given back.
void fake_release(std::uint8_t*, RegisterContext* c) {
    test::note("release " + std::to_string(recomp::arg_s32(c, reg::a1)));
}

class SavePointTest : public test::SceneTest {
protected:
    test::GameOverrides more{{"func_80024E0C", fake_distance},
                             {"func_80002C70", fake_enter_saving}, {"func_80002D08", fake_leave_saving},
                             {"func_80002BF4", fake_save_thread},  {"func_80015258", fake_release}};

    // Sets up a point that is ready to open: the character stands at (0, 250), in the middle of
    // the rectangle from x -100 to 100 and z 200 to 300, and the progress flag 0x80000 is set. A
    // test that needs the point closed has to take one of these away.
    SavePointTest() {
        fakes.install({test::Routine::kStopCharacter});
        g_distance = 0.0f;
        recomp::store_f64(rdram, game::kSavePointLeftX, -100.0);
        recomp::store_f64(rdram, game::kSavePointRightX, 100.0);
        recomp::store_f64(rdram, game::kSavePointNearZ, 200.0);
        recomp::store_f64(rdram, game::kSavePointFarZ, 300.0);
        recomp::store_u32(rdram, game::kSavePointPage, kPage);
        // Each record gets its own width and palette, so a test can tell which record an image
        // came from: width 10 means record 0, width 11 record 1.
        for (std::uint32_t i = 0; i < game::kPooledElementRecords.count(); i++) {
            const std::uint32_t at = kRecords + 0x30 * i;
            game::ImageElement(rdram, at).set_width(static_cast<std::uint16_t>(10 + i));
            game::ImageElement(rdram, at).set_height(8);
            game::ImageElement(rdram, at).set_palette(kPalettes + 0x20 * i);
            recomp::store_u32(rdram, game::kPooledElementRecords + 4 * i, at);
        }
        play().set_current_character(0);
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(kCharacter);
        place(kCharacter, 1, 0.0f, 0.0f, 250.0f);
        actor(kPoint, game::address_of::func_8006EFC0);
        play().set_progress_low(0x80000);
        recomp::store_u8(rdram, game::kSaveSlotByte, 2);
    }
    game::PlayState play() const { return game::PlayState(rdram, game::kPlayState); }
    game::GameObject point() const { return object(kPoint); }
    game::MessageWindow window() const { return game::MessageWindow(rdram, game::kMessageWindow); }
    // The point keeps the pool handles of its five images in vars(1) to vars(5). They are filled
    // in when state 1 runs, so call this only after that.
    game::ImageElement image(std::uint32_t i) const {
        return game::menus::pooled(rdram, game::kImagePool, point().vars(1 + i)).value();
    }
    void press(std::uint32_t action) { input(0).set_hold(action, 1); }
};

// The rectangle's edges count as outside: x 100 and z 200 keep the point closed, while (-99.5,
// 299.5) opens it. The first case meets every condition; the others that stay closed each break
// exactly one.
TEST_F(SavePointTest, ItOpensOnlyWithItsFlagStrictlyInsideItsRectangleAndWhenTheCharacterStops) {
    struct Case {
        std::uint32_t flags;
        float x, z;
        std::int32_t stop;
        std::int32_t state;
    };
    const Case cases[] = {
        {0x80000, 0.0f, 250.0f, 1, 1},  {0x00000, 0.0f, 250.0f, 1, 0}, {0x80000, 100.0f, 250.0f, 1, 0},
        {0x80000, -99.5f, 299.5f, 1, 1}, {0x80000, 0.0f, 200.0f, 1, 0}, {0x80000, 0.0f, 250.0f, 0, 0},
    };
    for (const Case& c : cases) {
        // Opening changes the state and clears callback bit 0x01, so both are put back before each
        // case; otherwise one case would decide the next.
        point().set_state(0);
        state().set_callback_bits(0x01);
        play().set_progress_low(c.flags);
        object(kCharacter).set_pos(0, c.x);
        object(kCharacter).set_pos(2, c.z);
        fakes.stop_answer = c.stop;
        run(kPoint);
        EXPECT_EQ(point().state(), c.state) << c.x << " " << c.z;
        EXPECT_EQ(state().callback_bits() & 0x01, c.state == 1 ? 0 : 1);
    }
}

// Follows the point through its states: 1 sets up the dialog, 4 waits for the page, 6 takes the
// answer, 7 counts down to the save, 8 waits for the write, 10 closes, and 52 waits for the
// character to leave before returning to 0. Each part relies on the state the one before left
// behind.
TEST_F(SavePointTest, ConfirmingWritesTheProgressSavesAndClosesWithTheButtonHeld) {
    point().set_state(1);
    run(kPoint);
    EXPECT_EQ(point().state(), 4);
    EXPECT_EQ(std::make_tuple(window().x(), window().y(), window().text(), window().state()),
              std::make_tuple(std::uint16_t{103}, std::uint16_t{70}, kPage, std::int16_t{2}));
    EXPECT_EQ(std::make_tuple(image(0).x(), image(0).y(), image(0).right(), image(0).alpha(), image(0).visible()),
              std::make_tuple(std::uint16_t{128}, std::uint16_t{98}, std::uint16_t{138}, std::uint8_t{255}, std::uint8_t{0}));
    // Record 1 was given width 11, and the dialog leaves it at 33, three times that.
    EXPECT_EQ(std::make_tuple(image(1).x(), image(1).width()), std::make_tuple(std::uint16_t{132}, std::uint16_t{33}));
    EXPECT_EQ(std::make_tuple(image(4).y(), image(4).sort_key(), image(4).visible()),
              std::make_tuple(std::uint16_t{128}, std::uint8_t{10}, std::uint8_t{1}));
    EXPECT_EQ(recomp::load_u16(rdram, kPalettes + 0x20 * 1), 13);  // the frame's palette (record 1)
    run(kPoint);
    EXPECT_EQ(point().state(), 4);  // the page is still being revealed
    // Only the point runs here, so the test itself sets the window state that tells the point the
    // page is complete.
    window().set_state(1);
    run(kPoint);
    EXPECT_EQ(point().state(), 6);
    EXPECT_EQ(image(0).visible(), 1);
    run(kPoint);  // the cursor bobs
    EXPECT_EQ(image(1).y(), image(0).y() + 4);

    play().set_progress_index(3);
    play().set_lives(1);
    play().set_items(7);
    play().set_progress_high(0x12345678);
    play().set_saved_values(0, 0x4000);
    play().set_saved_values(5, 9);
    // Reading the log also empties it, so the next check sees only what the confirmation causes.
    calls();
    press(15);
    press(14);  // confirm wins
    run(kPoint);
    const game::SaveSlot slot = game::SaveSlot::element(rdram, game::kSaveSlots, 2);
    // Not every field is a plain copy: progress index 3 is stored as 4 and 1 life as 2, while the
    // items, the high progress word and the two saved values arrive unchanged.
    EXPECT_EQ(std::make_tuple(slot.started_progress(), slot.health(), slot.lives(), slot.items(), slot.progress_high()),
              std::make_tuple(std::uint8_t{4}, std::uint16_t{25}, std::uint16_t{2}, std::uint16_t{7}, 0x12345678u));
    EXPECT_EQ(std::make_tuple(slot.saved_values(0), slot.saved_values(5)), std::make_tuple(std::uint16_t{0x4000}, std::uint16_t{9}));
    EXPECT_EQ(calls(), (Calls{"sound 173 0", "enter saving"}));
    int frames = 0;
    while (point().state() == 7) {
        run(kPoint);
        frames++;
    }
    EXPECT_EQ(frames, 9);
    EXPECT_EQ(calls(), (Calls{"save thread"}));
    // While the busy word is set the point stays in state 8; the first run that finds it 0 moves
    // on to the close.
    recomp::store_u32(rdram, game::kSaveBusy, 1);
    run(kPoint);
    EXPECT_EQ(point().state(), 8);
    recomp::store_u32(rdram, game::kSaveBusy, 0);
    run(kPoint);
    EXPECT_EQ(point().state(), 10);
    // The character flag, the callback bit and the reveal speed get values the close has to change
    // or pass on, so the checks below can't hold by accident.
    object(kCharacter).set_flags(0x4000);
    state().set_callback_bits(0);
    play().set_reveal_speed(10);
    run(kPoint);
    // The log reaches back to the runs in state 8, which is where "leave saving" comes from;
    // closing from state 10 alone logs no such entry.
    const Calls closing = calls();
    EXPECT_EQ(closing.front(), "leave saving");
    EXPECT_EQ(closing.size(), 6u);  // the five images released
    // The confirm button's hold was 1, a fresh press. The close overwrites it with 77, so the
    // press that answered the dialog no longer reads as new.
    EXPECT_EQ(input(0).hold(15), 77);
    EXPECT_EQ(object(kCharacter).flags() & 0x4000u, 0u);
    EXPECT_EQ(state().callback_bits() & 0x01, 1);
    EXPECT_EQ(std::make_tuple(window().x(), window().y(), window().default_speed()),
              std::make_tuple(std::uint16_t{75}, std::uint16_t{183}, std::uint8_t{10}));
    EXPECT_EQ(point().state(), 52);

    g_distance = 150.0f;  // standing near does not re-arm
    run(kPoint);
    EXPECT_EQ(point().state(), 52);
    // The distance must be greater than 150, not equal to it, before the point can open again.
    g_distance = 150.5f;
    run(kPoint);
    EXPECT_EQ(point().state(), 0);
}

// Cancelling goes from state 6 straight to 10 without passing 7 and 8, so the slot's health stays
// 0 where a save would have written 25.
TEST_F(SavePointTest, CancellingClosesWithoutSaving) {
    point().set_state(6);
    press(14);
    run(kPoint);
    EXPECT_EQ(point().state(), 10);
    EXPECT_EQ(calls(), (Calls{"sound 38 0"}));
    EXPECT_EQ(game::SaveSlot::element(rdram, game::kSaveSlots, 2).health(), 0);
}

// The slot byte is 2 and the message says 3, because the console counts slots from 1. A failed
// write still moves on to the close, so the player isn't kept in the dialog.
TEST_F(SavePointTest, AFailedWriteIsReportedOnTheConsole) {
    point().set_state(8);
    recomp::store_s32(rdram, game::kSaveStatus, -1);
    testing::internal::CaptureStderr();
    run(kPoint);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[WARN] Save slot 3 could not be saved: the write failed.\n");
    EXPECT_EQ(point().state(), 10);
}

TEST_F(SavePointTest, AFullImagePoolLeavesTheImagesOutAndWritesNothingThroughItsAnswer) {
    // Local to this test, so the failing pool lasts only until the test ends.
    test::GameOverrides full{{"func_80015200", fake_full_take}};
    point().set_state(1);
    run(kPoint);
    EXPECT_EQ(point().state(), 4);
    EXPECT_EQ(point().vars(1), 0xFFFFFFFFu);
    window().set_state(1);
    // The first of these two runs goes from state 4 to 6 and the second works in state 6, so both
    // pass through the image code with handles of -1.
    run(kPoint);
    run(kPoint);
    point().set_state(10);
    calls();
    run(kPoint);
    EXPECT_EQ(calls(), (Calls{}));  // nothing to release
    EXPECT_EQ(point().state(), 52);
}

}  // namespace save_point_test
}  // namespace
