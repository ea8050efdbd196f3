// The race host (variants, the start countdown, the finish and the record) and the item gallery
// (set-up, pages, the cursor, a choice and the page arrows).
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/stage_controller_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kHost = 30;
// Image elements lie in a block of their own, 0x40 bytes apart, and are reached through the pool
// that the fixture fills.
constexpr std::uint32_t kElements = 0x80520000, kElementStride = 0x40;

// Stands in for opening a prompt: logs the set asked for and hands out handles 0 to 3. These must
// match the pool's four entries, as the host goes through them to its pictures.
void fake_prompt_open(std::uint8_t* rdram, RegisterContext* c) {
    test::note("prompt " + std::to_string(recomp::arg_u32(c, reg::a0)));
    for (std::uint32_t k = 0; k < 4; k++) recomp::store_u16(rdram, game::kPromptSetHandles + 2 * k, static_cast<std::uint16_t>(k));
}
void fake_prompt_close(std::uint8_t*, RegisterContext* c) { test::named(c, "prompt closed"); }
// The message number is the third argument, and the only one that the finish test needs.
void fake_result_message(std::uint8_t*, RegisterContext* c) {
    test::note("result message " + std::to_string(recomp::arg_u32(c, reg::a2)));
}
void fake_backdrop(std::uint8_t*, RegisterContext* c) {
    test::note("backdrop " + std::to_string(recomp::arg_u32(c, reg::a0)));
}

// Adds replacements for the prompt, message and backdrop calls to the shared fixture, and sets up
// an image pool and a finish line. The race tests enter the host at a chosen state, so that each
// phase can be checked without playing through the earlier ones.
class RaceAndGalleryTest : public test::StageControllerTest {
protected:
    // Held as a member, so the replacements last exactly as long as the test that uses them.
    test::GameOverrides more{{"func_80089AC0", fake_prompt_open}, {"func_80089C90", fake_prompt_close},
                             {"func_8007A96C", fake_result_message}, {"func_80028D80", test::fake_nothing},
                             {"func_80089130", fake_backdrop}};

    // Builds a pool in which handle i leads to element i, so element(k) in a test is the picture
    // behind prompt handle k. With all four the same size, 16 by 8, the placed corners are easy to
    // work out.
    RaceAndGalleryTest() {
        const game::GamePool pool(rdram, game::kImagePool);
        pool.set_handles(game::kImagePoolHandles);
        pool.set_elements(game::kImagePoolElements);
        pool.set_capacity(4);
        for (std::uint32_t i = 0; i < 4; i++) {
            recomp::store_u8(rdram, game::kImagePoolHandles + i, static_cast<std::uint8_t>(i));
            recomp::store_u32(rdram, game::kImagePoolElements + 4 * i, kElements + kElementStride * i);
            element(i).set_width(16);
            element(i).set_height(8);
        }
        // The race runs towards negative z: a racer has finished once its z is below this line.
        recomp::store_f32(rdram, game::kFinishLine, -1000.0f);
    }
    game::ImageElement element(std::uint32_t k) const { return game::ImageElement(rdram, kElements + kElementStride * k); }
    game::RaceHost race() const { return game::RaceHost(rdram, object(kHost).address()); }
    game::PlayerInput pad() const { return input(0); }
};

TEST_F(RaceAndGalleryTest, TheRaceVariantComesFromTheFirstSetProgressBit) {
    struct Case {
        std::uint64_t mask;
        std::int32_t base, level, prize, markers, next_state;
    };
    // The order of the checks decides, not the order of the bits: 38 and 25 both win over 13,
    // although 13 is lower. Base -1 is the run without a rival; it has no prize and goes on to
    // state 2 in place of 3.
    const Case cases[] = {
        {0, 0, 0, 34, 0, 3},
        {1ull << 13, 4, 3, 45, 7, 3},
        {(1ull << 13) | (1ull << 38), 8, 6, 61, 15, 3},
        {(1ull << 25) | (1ull << 13), -1, 0, -1, 15, 2},
    };
    for (const Case& c : cases) {
        actor(kHost, game::address_of::func_800796A0).set_state(0);
        game::PlayState(rdram, game::kPlayState).set_progress(c.mask);
        run(kHost);
        const game::RaceHost w = race();
        EXPECT_EQ(std::make_tuple(w.message_base(), w.rival_level(), w.prize(), w.markers(), object(kHost).state()),
                  std::make_tuple(c.base, c.level, c.prize, c.markers, c.next_state))
            << std::hex << c.mask;
        // The local variable hides the method of the same name, so this-> is required. Reading the
        // log also empties it, which keeps the cases from adding up.
        const Calls calls = this->calls();
        EXPECT_EQ(matching(calls, "spawn 1 56").size(), static_cast<std::size_t>(c.markers));
        EXPECT_EQ(matching(calls, "spawn 2 109").size(), c.base == -1 ? 0u : 1u);
    }
}

TEST_F(RaceAndGalleryTest, TheStartCountdownShowsFourPicturesAndStartsTheRace) {
    const auto host = actor(kHost, game::address_of::func_800796A0);
    // State 5 is where the prompt is opened, so the variant and the spawns are passed over.
    host.set_state(5);
    const game::RacingCharacter racer(rdram, character().address());
    racer.set_control_bits(game::RacingCharacter::kStopped);  // held until the start
    run(kHost);
    EXPECT_EQ(calls(), Calls{"prompt 1"});
    // Right and bottom follow from the element's size: 128 + 16 = 144 and 105 + 8 = 113.
    EXPECT_EQ(std::make_tuple(element(3).x(), element(3).y(), element(3).right(), element(3).bottom()),
              std::make_tuple(128, 105, 144, 113));
    // The stage's callback bit 0 is off while the countdown runs and is back on at the end of it.
    EXPECT_EQ(state().callback_bits() & 1, 0);
    run(kHost);  // state 10: the count is 1, the countdown begins next frame
    EXPECT_EQ(element(0).visible(), 0);
    std::vector<std::tuple<int, std::string>> events;
    // Four pictures of 60 frames each, so the events fall on frames 1, 61, 121 and 181.
    for (int frame = 1; frame <= 240; frame++) {
        run(kHost);
        for (const auto& c : calls()) events.emplace_back(frame, c);
        if (frame == 30) {
            // The count stood at 1 before the loop, so after 30 frames it is 31 and the first
            // picture's alpha is 248 - 225 = 23.
            EXPECT_EQ(std::make_tuple(element(0).alpha(), element(0).visible()), std::make_tuple(8 * 31 - 225, 1));
        }
    }
    const std::vector<std::tuple<int, std::string>> expected = {
        {1, "sound 189 0"}, {61, "sound 189 0"}, {121, "sound 189 0"}, {181, "sound 188 0"}, {181, "music 10 0"}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(std::make_tuple(element(0).visible(), element(2).visible(), element(3).visible()), std::make_tuple(0, 0, 0));
    EXPECT_EQ(state().callback_bits() & 1, 1);  // resumed 30 frames after the start picture
    EXPECT_EQ(racer.control_bits(), 0);
    // The race begins with the start sound on frame 181, and 240 - 181 = 59 frames have been
    // counted since.
    EXPECT_EQ(race().race_time(), 59u);
}

TEST_F(RaceAndGalleryTest, TheFinishDecidesTheWinnerAndKeepsOnlyABetterRecord) {
    struct Case {
        std::int32_t base;
        bool rival_crossed;
        std::uint32_t time, record;
        std::string sound, message;
        std::int32_t result;
        std::uint32_t record_after;
    };
    // The frame adds 1 to the time before comparing, so 99 is stored as 100, and 199 only equals
    // the record of 200 and leaves it alone. Against a rival the sound tells who won, and a lost
    // race can still set a record, as the second case shows. Without a rival the sound tells
    // whether the record fell. Result 2 is a win and 1 a loss.
    const Case cases[] = {
        {4, false, 99, 200, "sound 160 0", "result message 49", 2, 100},
        {4, true, 99, 200, "sound 161 0", "result message 49", 1, 100},
        {-1, false, 199, 200, "sound 161 0", "result message 48", 2, 200},  // equal: no record
        {-1, false, 49, 200, "sound 162 0", "result message 49", 2, 50},
    };
    for (const Case& c : cases) {
        const auto host = actor(kHost, game::address_of::func_800796A0);
        host.set_state(20);
        const game::RaceHost w = race();
        w.set_message_base(c.base);
        w.set_result(0);
        w.set_display(0);
        w.set_race_time(c.time);
        w.set_rival_slot(40);
        // The rival is judged by its z alone: -2000 is past the line at -1000, while 0 is not.
        place(40, 109, 0.0f, 0.0f, c.rival_crossed ? -2000.0f : 0.0f);
        game::PlayState(rdram, game::kPlayState).set_saved_word(c.record);
        character().set_pos(2, -1500.0f);
        run(kHost);
        const Calls calls = matching_prefix("");
        // The order differs too: a run without a rival plays its sound before the message, a race
        // after it.
        EXPECT_EQ(calls, c.base == -1 ? (Calls{c.sound, c.message}) : (Calls{c.message, c.sound})) << c.time;
        EXPECT_EQ(std::make_tuple(w.result(), game::PlayState(rdram, game::kPlayState).saved_word(), w.display(), host.state()),
                  std::make_tuple(c.result, c.record_after, 6, 99))
            << c.time;
    }
    // The digits of a capped time.
    recomp::call<void>(rdram, &ctx, func_8007957C, 594000u, game::kRunDigits.address);
    std::string digits;
    // The digits are stored as the numbers 0 to 9 and not as characters, hence the added '0'.
    for (std::uint32_t i = 0; i < 6; i++) digits += static_cast<char>('0' + recomp::load_u8(rdram, game::kRunDigits + i));
    EXPECT_EQ(digits, "990000");
}

TEST_F(RaceAndGalleryTest, ALostRaceSetsTheReactionInsteadOfThePrize) {
    const auto host = actor(kHost, game::address_of::func_800796A0);
    host.set_state(40);
    race().set_message_base(4);
    // A prize is present, so the absence of a spawn at the end comes from the lost result and not
    // from an empty prize.
    race().set_prize(45);
    race().set_result(1);
    run(kHost);
    EXPECT_EQ(calls(), Calls{"message 8 7 241"});
    EXPECT_EQ(host.state(), 50);
    run(kHost);
    EXPECT_EQ(std::make_tuple(character().player_mode(), host.state()), std::make_tuple(15, 99));
    // The first frame's log was compared in full above, so this completes the check that neither
    // frame spawns anything.
    EXPECT_TRUE(matching_prefix("spawn").empty());
}

// Gives the 32 records the items 200 to 231. Four go on a page: page p, cell c shows item 200 + 4
// * p + c, and an item counts as collected when the flag of its own number is set. With eight
// pages the last is page 7.
class GalleryTest : public RaceAndGalleryTest {
protected:
    GalleryTest() {
        for (std::uint32_t i = 0; i < 32; i++) {
            game::GalleryRecord::element(rdram, game::kGalleryRecords, i).set_item(static_cast<std::uint16_t>(200 + i));
        }
        test::g_set_flags = {200, 202, 203, 204, 228, 229, 230, 231};  // page 0 without cell 1, page 1 cell 0, page 7
        // Counter 14 is the button that backs out, so it must not read as held when a test starts.
        pad().set_hold(14, 0);
    }
    game::GalleryState gallery() const { return game::GalleryState(rdram, game::kGalleryState); }
    // A count of 1 is a button on its first frame down. Counter 15 chooses and 14 backs out.
    void press(std::uint32_t counter) { pad().set_hold(counter, 1); }
    // Clears the previous stick values along with the current ones, so that no movement is left
    // over for the next step.
    void release_all() {
        for (std::uint32_t k = 0; k < 16; k++) pad().set_hold(k, 0);
        pad().set_stick_x(0);
        pad().set_stick_y(0);
        pad().set_prev_stick_x(0);
        pad().set_prev_stick_y(0);
    }
    // Setting the previous value to 0 makes this a fresh push, so two calls in a row move the
    // cursor twice.
    void stick_x(std::int16_t x) {
        pad().set_prev_stick_x(0);
        pad().set_stick_x(x);
    }
};

TEST_F(GalleryTest, SetUpBuildsTheFirstPageWithAnEmptyCellForAnUncollectedItem) {
    const auto host = actor(kHost, game::address_of::func_8007CE34);
    run(kHost);
    const Calls calls = this->calls();
    EXPECT_EQ(calls[0], "rom 0x329DA0 0x8020C820 0x12D70");
    EXPECT_EQ(calls[1], "backdrop 1");
    const game::GalleryHost h(rdram, host.address());
    // Item 201 has no flag, so its cell holds -1 where the others hold an object slot.
    EXPECT_EQ(std::make_tuple(h.items(0) >= 0, h.items(1), h.items(2) >= 0, h.items(3) >= 0), std::make_tuple(true, -1, true, true));
    EXPECT_EQ(matching(calls, "spawn 9 82").size(), 2u);
    EXPECT_EQ(matching(calls, "spawn 9 79").size(), 4u);
    EXPECT_EQ(object(h.items(0)).callback(), game::address_of::func_8007BB80);
    EXPECT_EQ(recomp::load_u16(rdram, game::kGalleryHighlights), 0x0451);
    EXPECT_EQ(recomp::load_u16(rdram, game::kGalleryHighlights + 32), 0x0209);
    EXPECT_EQ(std::make_tuple(host.state(), fade().state(), fade().duration()), std::make_tuple(1, 1, 15u));
    run(kHost);
    EXPECT_EQ(host.state(), 1);  // the fade runs
    // The fade is not run by this test, so it is ended by hand; the host waits for that before it
    // accepts input in state 2.
    fade().set_state(0);
    run(kHost);
    EXPECT_EQ(host.state(), 2);
}

TEST_F(GalleryTest, TheCursorStopsAtTheEndsAndAPageChangeBlocksInputForTwentyFrames) {
    actor(kHost, game::address_of::func_8007CE34);
    run(kHost);
    fade().set_state(0);
    run(kHost);
    // Empties the log of the set-up, so that later checks see the cursor's sounds alone.
    calls();
    stick_x(-60);  // left of column 0 on page 0: nothing
    run(kHost);
    EXPECT_TRUE(matching_prefix("sound").empty());
    EXPECT_EQ(std::make_tuple(gallery().page(), gallery().column()), std::make_tuple(0, 0));
    // Column 0 to column 1 stays on the page. The second push finds no further column and turns to
    // page 1, column 0.
    stick_x(60);
    run(kHost);
    EXPECT_EQ(matching_prefix("sound"), Calls{"sound 38 0"});
    stick_x(60);
    run(kHost);
    EXPECT_EQ(std::make_tuple(gallery().page(), gallery().column(), gallery().input_delay()), std::make_tuple(1, 0, 20));
    const Calls rebuilt = calls();
    // The old page's objects must go before the new ones take their place, and they go as one
    // group.
    EXPECT_EQ(matching(rebuilt, "free group 300").size(), 1u);
    // The stick still reads as pushed all this time; the delay of 20 is what keeps the cursor from
    // moving on to further pages.
    for (int frame = 0; frame < 20; frame++) run(kHost);
    EXPECT_EQ(gallery().page(), 1);  // held off
    // Choosing the empty cell 1 of page 1 does nothing.
    release_all();
    // Cell 1 of page 1 is item 200 + 4 + 1 = 205, which has no flag. The delay has run out, so the
    // press is refused for the empty cell itself.
    gallery().set_column(1);
    press(15);
    run(kHost);
    EXPECT_TRUE(matching_prefix("sound").empty());
    EXPECT_EQ(gallery().mode(), 0);
    // Page 7, column 1, right: stays.
    gallery().set_page(7);
    release_all();
    stick_x(60);
    run(kHost);
    EXPECT_EQ(std::make_tuple(gallery().page(), gallery().column()), std::make_tuple(7, 1));
    EXPECT_TRUE(matching_prefix("sound").empty());
}

TEST_F(GalleryTest, ChoosingAnItemOpensTheViewerAndBackingOutReturnsToBrowsing) {
    const auto host = actor(kHost, game::address_of::func_8007CE34);
    run(kHost);
    fade().set_state(0);
    run(kHost);
    const game::GalleryHost h(rdram, host.address());
    const auto chosen = object(h.items(0));
    // An item grows for its first frames and then drops its callback. The growth is finished
    // first, so that the item is at rest when it is chosen.
    for (int frame = 0; frame < 20; frame++) run(h.items(0));
    EXPECT_EQ(chosen.callback(), 0u);  // grown in
    calls();
    // The record's own sound is played after the general one for choosing, so it gets a number
    // that is easy to recognise.
    game::GalleryRecord::element(rdram, game::kGalleryRecords, 0).set_sound(77);
    press(15);
    run(kHost);
    EXPECT_EQ(matching_prefix("sound"), (Calls{"sound 0 0", "sound 77 2"}));
    EXPECT_EQ(gallery().mode(), 1);
    // Nine objects fill slots 100 to 108, so the viewer is the next one. Item 201 takes no slot;
    // collecting it in the fixture would move this number.
    const std::uint32_t viewer = 109;  // after three items, two arrows and four frames
    ASSERT_EQ(object(viewer).callback(), game::address_of::func_8007C1BC);
    // Without this the press that opened the viewer would still be down while the viewer runs.
    release_all();
    for (int frame = 0; frame < 21; frame++) run(viewer);
    EXPECT_EQ(object(viewer).state(), 2);
    EXPECT_EQ(game::MessageWindow(rdram, game::kMessageWindow).state(), 2);
    press(14);
    run(viewer);
    // Browsing is back at once, but with a delay of 10 frames, while the viewer is still closing
    // in state 3.
    EXPECT_EQ(std::make_tuple(gallery().mode(), gallery().input_delay(), object(viewer).state()), std::make_tuple(0, 10, 3));
    release_all();
    for (int frame = 0; frame < 10; frame++) run(viewer);
    EXPECT_EQ(object(viewer).in_use(), 0);
}

TEST_F(GalleryTest, TheArrowsHideAtTheEndsOfThePages) {
    // Both arrows run the same callback and differ here only in the sign of x, which tells the
    // left one from the right.
    const auto left = place(40, 82, -380.0f, 0.0f, -900.0f);
    const auto right = place(41, 82, 380.0f, 0.0f, -900.0f);
    left.set_callback(game::address_of::func_8007BC44);
    right.set_callback(game::address_of::func_8007BC44);
    recomp::store_f64(rdram, game::kArrowBobPi, 3.14159265358979323846);
    recomp::store_f64(rdram, game::kArrowBobHalfTurn, 180.0);
    // Flag 0x8 hides an arrow. Page 3 follows page 0, so it also shows that the left arrow's flag
    // is cleared again once there is a page to go back to.
    const std::tuple<std::int16_t, std::uint32_t, std::uint32_t> cases[] = {{0, 0x8, 0}, {3, 0, 0}, {7, 0, 0x8}};
    for (const auto& [page, left_hidden, right_hidden] : cases) {
        gallery().set_page(page);
        run(40);
        run(41);
        EXPECT_EQ(std::make_tuple(left.flags() & 0x8u, right.flags() & 0x8u), std::make_tuple(left_hidden, right_hidden)) << page;
    }
}

}  // namespace
