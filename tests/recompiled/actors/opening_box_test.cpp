// The opening box: its push, fall and opening condition, the camera rig, the rising item and its
// message, and the box whose item is already collected.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors/pickup_fixture.hpp"

namespace {
namespace opening_box_test {

using Calls = std::vector<std::string>;
using test::pickups::g_pickup_floor;
constexpr float kPi = 3.14159265f;
constexpr std::uint16_t kItem = 70;  // its progress bit is 3

// The box sits in slot 40. Opening it spawns the camera rig and later the item, which land in
// slots 100 and 101, so the tests use those numbers directly. The states seen on the way are 3
// while falling, 5 when landed and closed, 10 while the lid opens, 15 once the item is out or was
// already gone, and 99 at the end.
class OpeningBoxTest : public test::pickups::PickupTest {
protected:
    OpeningBoxTest() {
        for (const std::uint32_t factors : {game::kBoxPushRadians, game::kBoxApproachRadians, game::kBoxEyeRadians}) {
            recomp::store_f64(rdram, factors, 3.14159265358979323846);
            recomp::store_f64(rdram, factors + 8, 180.0);
        }
        // The item climbs this much a frame: 2 over 60 frames is the 120 expected of its rise.
        recomp::store_f64(rdram, game::kBoxItemRise, 2.0);
        recomp::store_f64(rdram, game::kBoxShrinkFactor, 0.5);
        recomp::store_u8(rdram, game::kProgressFlagBits + (kItem - 20), 3);
        set_progress_bit(kItem, 3);
        // A landed box rests one above the floor, hence the height of 51 throughout.
        g_pickup_floor = 50.0f;
        // A mode other than the 12 used during the opening, so that the tests can tell it was
        // saved and brought back.
        camera().set_mode(3);
        play().set_reveal_speed(7);
    }
    // The box starts 50 above the floor in state 0, so each call begins a new life in the same
    // slot. In the options, 0x1 makes the box shrink away after the spawn and 0x2 makes it open
    // without a character.
    game::GameObject box(std::uint16_t item, std::uint32_t options = 0) const {
        const auto o = place(40, 400, 0.0f, 100.0f, 0.0f);
        o.set_callback(game::address_of::func_80039254);
        o.set_state(0);
        o.set_first_entry(10);
        o.set_placement_word(static_cast<std::int16_t>(item));
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        game::OpeningBoxWords(rdram, o.address()).set_options(options);
        return o;
    }
    // The lid is the third record of the box, whose entries start at 10. It is at 90 degrees when
    // closed and 0 when open.
    float lid() const { return pool_record(12).anim_rotation(0); }
    // Runs the box until it has landed; the frames it fell.
    int land() {
        // The body must run before the test, because a new box is in state 0, not 3, and a plain
        // while loop would end at once. The count therefore includes the set-up frame.
        int frames = 0;
        do {
            run(40);
            frames++;
        } while (object(40).state() == 3 && frames < 100);
        return frames;
    }
    // Puts the character level with the landed box. A heading of 180 at a positive z looks back at
    // the box.
    void stand(float x, float z, float heading) const {
        const auto h = character();
        h.set_pos(0, x);
        h.set_pos(1, 51.0f);
        h.set_pos(2, z);
        h.set_rotation(1, heading);
    }
    game::CameraRigWords rig(std::uint32_t slot) const { return game::CameraRigWords(rdram, object(slot).address()); }
    // Opens a box of the item with the character in front of it, up to the item's spawn.
    void open(std::uint16_t item, std::uint32_t options) {
        object(101).set_scale(0, 2.0f);  // the item's scale when spawned (the rig takes slot 100)
        box(item, options);
        land();
        stand(0.0f, 36.0f, 180.0f);
        // One frame starts the opening and 45 more turn the lid from 90 to 0 at 2 degrees each.
        for (int k = 0; k < 46; k++) run(40);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_EQ(object(40).state(), 15);
    }
};

// With bit 3 already set, the first frame opens the lid and replaces the item with -1. After
// landing, the box goes from 15 to 99 even with a character well placed to open it, and the
// landing is the only sound.
TEST_F(OpeningBoxTest, BoxWhoseItemIsCollectedStartsOpenAndEmptyAndNeverOpens) {
    play().set_progress_low(1u << 3);
    const auto o = box(kItem);
    run(40);
    EXPECT_EQ(std::make_tuple(lid(), o.placement_word()), std::make_tuple(0.0f, std::int16_t{-1}));
    land();
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(15, 51.0f));
    stand(0.0f, 36.0f, 180.0f);
    for (int k = 0; k < 5; k++) run(40);
    EXPECT_EQ(o.state(), 99);
    EXPECT_EQ(fakes.notes, (Calls{"sound 7 0"}));
}

// Type 10 is below 20, where the progress table begins, so no bit can mark it as collected.
TEST_F(OpeningBoxTest, TypeWithoutProgressBitStartsClosedAndHoldsItsItem) {
    const auto o = box(10);
    land();
    EXPECT_EQ(std::make_tuple(lid(), o.placement_word(), o.state()), std::make_tuple(90.0f, std::int16_t{10}, 5));
}

TEST_F(OpeningBoxTest, LandingIsHeardOnlyAfterMoreThanTenFramesOfFalling) {
    for (const auto& [floor, frames, heard] : {std::tuple{99.0f, 3, false}, std::tuple{50.0f, 15, true}}) {
        SCOPED_TRACE(floor);
        fakes.notes.clear();
        g_pickup_floor = floor;
        box(kItem);
        EXPECT_EQ(land(), frames);
        EXPECT_EQ(object(40).pos(1), floor + 1.0f);
        EXPECT_EQ(fakes.notes, heard ? Calls{"sound 7 0"} : Calls{});
    }
}

// Distance is measured from a point 8 in front of the box on the -z side, so z = 12 is 20 away.
// The push is 31 less the distance, here 11, directed away from that point. At 30 there is none,
// although the formula would still give 1.
TEST_F(OpeningBoxTest, PushesACloseCharacterAwayUnlessItIsStopped) {
    struct Case {
        float x, z;
        std::uint32_t flags;
        float push_x, push_z;
    };
    const float d = std::sqrt(288.0f);
    const Case cases[] = {
        {0.0f, 12.0f, 0, 0.0f, 11.0f},                                                          // 20 from the point in front
        {12.0f, 4.0f, 0, (31.0f - d) * std::sin(kPi / 4), (31.0f - d) * std::cos(kPi / 4)},     // at 45 degrees
        {0.0f, 22.0f, 0, 0.0f, 0.0f},                                                           // 30: no push
        {0.0f, 12.0f, 0x4000, 0.0f, 0.0f},                                                      // stopped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x + c.z);
        box(kItem);
        land();
        stand(c.x, c.z, 0.0f);
        character().set_flags(c.flags);
        const game::PlayerObject p(rdram, character().address());
        // The character is shared by all cases, so a push left from the one before would be taken
        // for this one's.
        p.set_displacement(0, 0.0f);
        p.set_displacement(2, 0.0f);
        run(40);
        EXPECT_NEAR(p.displacement(0), c.push_x, 1e-4);
        EXPECT_NEAR(p.displacement(2), c.push_z, 1e-4);
    }
}

// Three limits are tested on both sides: under 45 from the point at z = -8, facing within 25
// degrees, and standing within 25 degrees of straight ahead. The character is asked to stop only
// when all three hold, and a refusal leaves the box closed in state 5.
TEST_F(OpeningBoxTest, OpensOnlyForACloseCharacterFacingItThatCanBeStopped) {
    struct Case {
        float x, z, heading;
        std::int32_t stop_answer;
        bool asked, opens;
    };
    // The two places to the side are about 43.9 and 44.7 away, both within reach, so only the
    // angle, atan(18 / 40) or atan(20 / 40), tells them apart.
    const Case cases[] = {
        {0.0f, 36.0f, 180.0f, 1, true, true},    // 44 away, straight in front, facing the box
        {0.0f, 37.0f, 180.0f, 1, false, false},  // 45 away
        {0.0f, 36.0f, 204.0f, 1, true, true},    // facing 24 degrees off
        {0.0f, 36.0f, 205.0f, 1, false, false},  // 25 degrees off
        {18.0f, 32.0f, 180.0f, 1, true, true},   // 24 degrees to the side
        {20.0f, 32.0f, 180.0f, 1, false, false}, // 27 degrees to the side
        {0.0f, 36.0f, 180.0f, 0, true, false},   // the character cannot be stopped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.z) + " " + std::to_string(c.heading));
        const auto o = box(kItem);
        land();
        fakes.notes.clear();
        fakes.stop_answer = c.stop_answer;
        stand(c.x, c.z, c.heading);
        run(40);
        EXPECT_EQ(o.state(), c.opens ? 10 : 5);
        // The emptiness check must come first, since notes[0] on an empty vector is undefined.
        EXPECT_EQ(!fakes.notes.empty() && fakes.notes[0] == "stop character", c.asked);
    }
}

TEST_F(OpeningBoxTest, OpeningTurnsTheCameraOntoTheBoxAndTheItemRisesWhenTheLidIsOpen) {
    box(kItem);
    land();
    stand(0.0f, 36.0f, 180.0f);
    fakes.notes.clear();
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"stop character", "spawn-bare 8 450 (0,51,0)", "sound 85 2"}));
    // The old mode 3 is kept as the previous mode, and the rig's slot is stored in the camera so
    // that the item can undo both later.
    EXPECT_EQ(std::make_tuple(camera().locked(), camera().collision(), camera().previous_mode(), camera().mode(), camera().reward_rig()),
              std::make_tuple(1, 0, 3, 12, 100));
    EXPECT_EQ(std::make_tuple(object(100).callback(), rig(100).target_slot(), rig(100).eye_slot()),
              std::make_tuple(game::address_of::func_800064F0, 40, 40));
    // The eye stands 110 out at 45 degrees and 25 up, relative to the box.
    EXPECT_NEAR(rig(100).eye_offset(0), 110.0f * std::sin(kPi / 4), 1e-3);
    EXPECT_EQ(rig(100).eye_offset(1), 25.0f);
    EXPECT_NEAR(rig(100).eye_offset(2), 110.0f * std::cos(kPi / 4), 1e-3);
    fakes.notes.clear();
    object(101).set_scale(0, 2.0f);
    for (int k = 0; k < 44; k++) run(40);
    // After 44 frames the lid has turned 88 of its 90 degrees and nothing has been spawned yet.
    EXPECT_EQ(std::make_tuple(lid(), fakes.notes.empty()), std::make_tuple(2.0f, true));
    run(40);
    EXPECT_EQ(std::make_tuple(lid(), object(40).state()), std::make_tuple(0.0f, 15));
    EXPECT_EQ(fakes.notes, (Calls{"spawn-bare 1 70 (0,51,0)"}));
    const auto item = object(101);
    // The item's own scale is saved as its full scale and then set to 0, ready to grow. The rig
    // now looks at the item instead of the box.
    EXPECT_EQ(std::make_tuple(item.callback(), item.scale(0), game::BoxItemWords(rdram, item.address()).full_scale(), rig(100).target_slot()),
              std::make_tuple(game::address_of::func_800385C0, 0.0f, 2.0f, 101));
    run(40);
    EXPECT_EQ(object(40).state(), 99);
}

// No character is placed or stopped here. The box passes through state 8 for a frame before it
// opens, and the eye offset depends on the stage.
TEST_F(OpeningBoxTest, BoxThatOpensByItselfLooksFromTheFixedOffset) {
    for (const auto& [stage, height, back] : {std::tuple{3, 50.0f, -120.0f}, std::tuple{10, 300.0f, -300.0f}}) {
        SCOPED_TRACE(stage);
        play().set_stage(static_cast<std::uint8_t>(stage));
        const auto o = box(kItem, 0x2);
        land();
        fakes.notes.clear();
        object(100).set_vars(5, 0);
        run(40);
        EXPECT_EQ(o.state(), 8);
        run(40);
        EXPECT_EQ(o.state(), 10);
        EXPECT_EQ(fakes.notes, (Calls{"spawn-bare 8 450 (0,51,0)", "sound 85 2"}));
        EXPECT_EQ(std::make_tuple(rig(100).eye_offset(0), rig(100).eye_offset(1), rig(100).eye_offset(2)),
                  std::make_tuple(0.0f, height, back));
        // Makes the second pass spawn its rig in slot 100 again, where the checks look for it.
        fakes.next_slot = 100;
    }
}

// The scale halves every frame. Powers of two this small still fit a float exactly, so 59 halvings
// can be compared with the computed power.
TEST_F(OpeningBoxTest, BoxThatShrinksAwayStartsTheFrameAfterTheSpawnAndIsFreedOnTheSixtieth) {
    open(kItem, 0x1);
    fakes.notes.clear();
    for (int k = 1; k <= 59; k++) run(40);
    EXPECT_FLOAT_EQ(object(40).scale(0), std::pow(0.5f, 59));
    EXPECT_TRUE(fakes.notes.empty());
    run(40);
    EXPECT_EQ(fakes.notes, (Calls{"free 40"}));
}

TEST_F(OpeningBoxTest, ItemRisesGrantsItsFlagShowsItsMessageAndGivesTheCameraBack) {
    open(kItem, 0x4);
    const auto item = object(101);
    const game::GameState state(rdram, game::kGameState);
    state.set_callback_bits(0x21);
    // Marks the character as stopped, so that its release at the end can be seen.
    character().set_flags(0x4000);
    fakes.notes.clear();
    run(101);
    EXPECT_EQ(fakes.notes, (Calls{"sound 159 0"}));
    std::vector<float> scales;
    for (int k = 0; k < 60; k++) {
        run(101);
        scales.push_back(item.scale(0));
    }
    // The frame before the loop only played the sound; growth starts here, by a sixtieth of the
    // full scale a frame.
    EXPECT_FLOAT_EQ(scales[0], 2.0f / 60.0f);
    EXPECT_FLOAT_EQ(scales[59], 2.0f);
    // The heading gains 1 degree in all 61 frames and 17 more in each of the 60 rising ones: 1,081
    // degrees, which wraps to 1.
    EXPECT_EQ(std::make_tuple(item.state(), item.pos(1), item.rotation(1)), std::make_tuple(10, 51.0f + 120.0f, std::fmod(61.0f + 60 * 17.0f, 360.0f)));
    fakes.notes.clear();
    fakes.pages = {2, 0};
    run(101);
    EXPECT_EQ(fakes.notes, (Calls{"open set 30 174", "compose 3 1 1", "parts 3"}));
    // The flag is granted when the message opens, not when it closes, and bit 0 of the callback
    // bits stays clear in between.
    EXPECT_EQ(std::make_tuple(play().progress_low(), state.callback_bits()), std::make_tuple(1u << 3, std::uint8_t{0x20}));
    const game::MessageWindow window(rdram, game::kMessageWindow);
    EXPECT_EQ(std::make_tuple(window.x(), window.y()), std::make_tuple(32, 176));
    fakes.notes.clear();
    run(101);
    // The first page answer, 2, keeps the message open, so the camera must still be in the
    // opening's mode.
    EXPECT_EQ(camera().mode(), 12);
    run(101);
    EXPECT_EQ(fakes.notes, (Calls{"message 19 0 0", "message 19 0 0", "close set", "free 100", "reset character"}));
    // Closing restores the mode saved at the opening, unlocks the camera and turns its collision
    // back on. The rig has been freed in the same frame.
    EXPECT_EQ(std::make_tuple(camera().mode(), camera().locked(), camera().collision()), std::make_tuple(3, 0, 1));
    EXPECT_EQ(std::make_tuple(window.x(), window.y(), window.default_speed(), window.marker_glyph()), std::make_tuple(75, 183, 7, 11));
    EXPECT_EQ(std::make_tuple(item.callback(), item.flags() & 0x1000u, character().flags(), state.callback_bits()),
              std::make_tuple(game::address_of::func_80039000, 0x1000u, 0u, std::uint8_t{0x21}));
    EXPECT_EQ(game::DroppedPickupWords(rdram, item.address()).collector(), 0);  // it flies toward slot 0
}

TEST_F(OpeningBoxTest, LaterProgressBitsComposeTheCountMessageOfTheirRange) {
    struct Case {
        std::uint8_t bit;
        std::string compose, message;
    };
    // The second number of the compose call follows the bit's range: 1 for bit 5, 2 for 32 and 3
    // for 45. The message call changes from 0 to 1 for the two higher bits.
    for (const Case& c : {Case{5, "compose 5 1 6", "message 19 0 0"}, Case{32, "compose 32 2 6", "message 19 1 0"},
                          Case{45, "compose 45 3 6", "message 19 1 0"}}) {
        SCOPED_TRACE(int{c.bit});
        const auto item = place(101, kItem, 0.0f, 0.0f, 0.0f);
        item.set_callback(game::address_of::func_800385C0);
        set_progress_bit(kItem, c.bit);
        // State 10 is where the rise ends, so the first run goes straight to granting and
        // composing.
        item.set_state(10);
        fakes.notes.clear();
        // A page answer other than 0 keeps the message open, so no closing calls join the expected
        // notes.
        fakes.pages = {1};
        run(101);
        run(101);
        EXPECT_EQ(fakes.notes, (Calls{"open set 30 174", c.compose, c.message}));
    }
}

// Item 28 also spawns type 29, which lands in slot 102. The item stores that slot and copies its
// own heading, height and scale to the companion every frame.
TEST_F(OpeningBoxTest, PairedItemBringsACompanionThatFollowsItUntilBothFlyOff) {
    open(28, 0);
    EXPECT_EQ(fakes.notes.back(), "spawn-bare 1 29 (0,51,0)");
    const auto item = object(101), companion = object(102);
    EXPECT_EQ(std::make_tuple(game::BoxItemWords(rdram, item.address()).companion(), companion.scale(0)), std::make_tuple(102, 0.0f));
    for (int k = 0; k < 10; k++) run(101);
    EXPECT_EQ(std::make_tuple(companion.rotation(1), companion.pos(1), companion.scale(2)),
              std::make_tuple(item.rotation(1), item.pos(1), item.scale(0)));
    // The 7 is a marker: the companion's callback is replaced but its state must be left alone.
    // Setting the item to 15 skips the rise and the message and goes straight to the flight.
    companion.set_state(7);
    item.set_state(15);
    run(101);
    EXPECT_EQ(std::make_tuple(companion.callback(), companion.state()), std::make_tuple(game::address_of::func_80039000, 7));
}

}  // namespace opening_box_test
}  // namespace
