// The water-level controller: its parts by height and level, the flag carrier and the summoning.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/set_piece_fixture.hpp"

namespace {
namespace water_level_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kController = 30;
// The puff is expected with the address 0x800FB820 + 256 x 30 = 0x800FD620, so the string follows
// the slot number if kController changes. Most frames in this file end with this call or have it
// near the end, and its absence is a result too.
const std::string kPuff = "puff " + test::hex(0x800FB820 + 256 * kController) + " 60 60";

// What the controller does depends on the character's height against the water level, on its own
// state and on the number of the active part. A test sets these three, runs a frame and compares
// the recorded calls in order. By default the character is 5000 away and 100 below the water,
// which stands at -200.
class WaterLevelTest : public test::SetPieceTest {
protected:
    WaterLevelTest() {
        recomp::store_f32(rdram, game::kWaterGateZ, 21.0f);
        recomp::store_f32(rdram, game::kWaterIdleSoundHeight, 50.0f);
        // The puff routine is replaced by a fake that just records its arguments, so the
        // controller can be tested without it.
        set_piece_callees.add("func_80068264", test::fake_puff);
        water(-200.0f);
        character_at(5000.0f, -300.0f, 0.0f);
    }
    void water(float level) const { recomp::store_f32(rdram, game::kWaterLevel, level); }
    game::WaterLevelController words() const { return game::WaterLevelController(rdram, object(kController).address()); }
    std::uint16_t carrier() const { return recomp::load_u16(rdram, game::kFlagCarrierSlot); }
    // A controller past its set-up in an area state, no summoning yet.
    game::GameObject running(std::int32_t state, std::uint16_t active) {
        const auto o = controller(kController, game::address_of::func_800678A0);
        o.set_state(state);
        words().set_summoning_step(0);
        words().set_summoned(-1);
        part(active);
        recomp::store_u16(rdram, game::kFlagCarrierSlot, 50);
        place(50, 129, 0.0f, 0.0f, 0.0f);
        return o;
    }
};

TEST_F(WaterLevelTest, TheSetUpPlacesTheGatesAndTheFlagCarrier) {
    controller(kController, game::address_of::func_800678A0);
    // Part 3 is made active beforehand, and the set-up has to put the number back to 0.
    part(3);
    EXPECT_EQ(frame_calls(kController),
              (Calls{"spawn 8 105 (-902,-299,-1320) rot (0,45,0)", "spawn 8 105 (-932,-298,21) rot (0,90,0)",
                     "spawn 8 129 (-1346,-39,-980) rot (0,90,0)", "rom 0x3A0350 0x8020C820 0x12FA0", kPuff}));
    // The spawns take slots 100 to 102 in the order of the list: two gates with 2 and 5 in their
    // first word, then the carrier, whose slot number is kept for its later removal.
    EXPECT_EQ(std::make_pair(object(100).vars(0), object(101).vars(0)), std::make_pair(2u, 5u));
    EXPECT_EQ(std::make_tuple(carrier(), object(102).placement_word(), recomp::load_u16(rdram, game::kActivePartNumber)),
              std::make_tuple(std::uint16_t{102}, std::int16_t{54}, std::uint16_t{0}));
    EXPECT_EQ(std::make_tuple(object(kController).state(), words().summoned()), std::make_tuple(1, -1));
}

TEST_F(WaterLevelTest, ThePartFollowsTheCrossingsBelowTheWaterAndHighAboveIt) {
    struct Case {
        std::int32_t state;
        std::uint16_t active;
        float cy;
        std::int32_t next;
        Calls changes;
    };
    // With the water W at -200 the upper bound is W + 300 = 100, and 100 itself counts as above
    // while 99 does not. At -250 the character is below the water, so state 1 becomes 2; coming
    // back takes a climb to 100, and this gap keeps the parts from flickering at the surface. An
    // active part of 0 means there is no group to free. State 5 ignores the crossing, and 99 frees
    // the part once on its way to 100.
    const Case cases[] = {
        {1, 0, -250.0f, 2, {"list 0x801E41EC"}},
        {1, 2, -250.0f, 2, {"free group 2", "list 0x801E41EC"}},
        {1, 2, -150.0f, 1, {}},  // between W and W + 300: no change
        {2, 1, -150.0f, 2, {}},
        {2, 1, 100.0f, 1, {"free group 1", "list 0x801E43EC"}},
        {11, 4, -250.0f, 12, {"free group 4", "list 0x801E44D0"}},
        {11, 4, 0.0f, 11, {}},
        {12, 3, 100.0f, 11, {"free group 3", "list 0x801E45FC"}},
        {12, 3, 99.0f, 12, {}},
        {5, 3, 100.0f, 5, {}},
        {99, 3, 100.0f, 100, {"free group 3"}},
        {99, 0, 100.0f, 100, {}},
        {100, 3, 100.0f, 100, {}},
    };
    for (const Case& c : cases) {
        running(c.state, c.active);
        character_at(5000.0f, c.cy, 0.0f);
        Calls expected = c.changes;
        // The puff follows the part change in each of these frames, even where no change is made.
        expected.push_back(kPuff);
        EXPECT_EQ(frame_calls(kController), expected) << c.state << " " << c.cy;
        EXPECT_EQ(object(kController).state(), c.next) << c.state << " " << c.cy;
    }
    running(1, 0);
    character_at(5000.0f, -250.0f, 0.0f);
    run(kController);
    EXPECT_EQ(recomp::load_u16(rdram, game::kActivePartNumber), 1);
}

TEST_F(WaterLevelTest, TheRisenWaterRemovesTheCarrierOnceAndPlacesTheSecondAboveLevel109) {
    running(2, 1);
    // At -90 the water is high enough to move state 2 to 10, the start of the second pair of
    // states, 11 and 12.
    water(-90.0f);
    run(kController);
    EXPECT_EQ(std::make_pair(object(kController).state(), words().idle_frames()), std::make_pair(10, 61));
    // -95 is 5 below the water. The carrier is freed on this frame, and 0xFFFF in its slot word
    // records that there is none, so it is not freed again.
    character_at(5000.0f, -95.0f, 0.0f);  // below the water: state 11
    EXPECT_EQ(frame_calls(kController), (Calls{"free 50", kPuff}));
    EXPECT_EQ(std::make_pair(object(kController).state(), carrier()), std::make_pair(11, std::uint16_t{0xFFFF}));
    // Exactly 109 is enough for the second carrier. The character is still below the water, so the
    // same frame also changes from state 11 to the part of state 12.
    water(109.0f);
    // A failed spawn leaves 0xFFFF in the slot word, and that is what makes the next frame try
    // again. Once a slot is stored, the spawning stops.
    fakes.spawn_slots = {-1};
    EXPECT_EQ(frame_calls(kController), (Calls{"free group 1", "list 0x801E44D0", "spawn 8 129 (-1412,151,-1000) rot (0,90,0)", kPuff}));
    EXPECT_EQ(carrier(), 0xFFFF);  // tried again on the next frame
    EXPECT_EQ(frame_calls(kController), (Calls{"spawn 8 129 (-1412,151,-1000) rot (0,90,0)", kPuff}));
    EXPECT_EQ(object(carrier()).placement_word(), 54);
    EXPECT_EQ(frame_calls(kController), Calls{kPuff});
}

TEST_F(WaterLevelTest, TheIdleSoundPlaysEverySixteenthFrameNearAndHighEnough) {
    running(100, 0);
    water(150.0f);
    character_at(1000.0f, 60.0f, 0.0f);
    // The count is raised before it is tested: 15 becomes 16 and sounds, the following 17 does
    // not.
    words().set_idle_frames(15);
    EXPECT_EQ(frame_calls(kController), (Calls{kPuff, "sound 14 3 at 30"}));
    EXPECT_EQ(frame_calls(kController), Calls{kPuff});
    words().set_idle_frames(0xFFFF);  // wraps to 0, a multiple of 16
    EXPECT_EQ(frame_calls(kController), (Calls{kPuff, "sound 14 3 at 30"}));
    EXPECT_EQ(words().idle_frames(), 0);
    // Each pass breaks one condition: at y 50 the distance of 1000 would do, but the height has to
    // be above 50; at y 60 the height would do, but 1200 is too far.
    for (const float y : {50.0f, 60.0f}) {
        words().set_idle_frames(15);
        character_at(y == 50.0f ? 1000.0f : 1200.0f, y, 0.0f);  // at the height bound, or 1200 away
        EXPECT_EQ(frame_calls(kController), Calls{kPuff});
    }
}

TEST_F(WaterLevelTest, TheSummoningTakesTheCharacterLightsUpAndSummonsAfter160Frames) {
    running(12, 4);
    water(150.0f);
    character_at(200.0f, 100.0f, 0.0f);
    // The first frame asks the character to stop and moves to state 99, and no puff is made. The
    // request is repeated on each frame until the fake answers 1.
    EXPECT_EQ(frame_calls(kController), (Calls{"stop character"}));
    EXPECT_EQ(object(kController).state(), 99);
    EXPECT_EQ(frame_calls(kController), (Calls{"free group 4", "stop character"}));  // freed every frame meanwhile
    // The stop is granted on this frame, and the same frame starts the puff, the music and the
    // lights and sets the timer to 160.
    fakes.stop_answer = 1;
    EXPECT_EQ(frame_calls(kController), (Calls{"free group 4", "stop character", kPuff, "music 32 0"}));
    EXPECT_EQ(std::make_tuple(light(1).kind(), light(1).pos(1), light(1).colour(1), light(1).target_brightness(), light(1).fade_step()),
              std::make_tuple(std::uint16_t{3}, -10.0f, 160.0f, 255.0f, 3.0f));
    EXPECT_EQ(std::make_tuple(light(0).target_brightness(), light(8).target_brightness()), std::make_tuple(64.0f, 64.0f));
    EXPECT_EQ(std::make_pair(words().summoning_step(), words().summoning_timer()), std::make_pair(2, 160));

    // 0xFFFF ends the list and 0 does not. Three entries come before the end, so records 0 to 2
    // are cleared by position, whatever the values are, and record 3 keeps the 9 written below.
    const std::uint16_t marks[] = {5, 0, 7, 0xFFFF};
    for (std::uint32_t i = 0; i < 4; i++) {
        recomp::store_u16(rdram, game::kRisingWaterMarks + 2 * i, marks[i]);
        game::RisingWaterRecord::element(rdram, game::kRisingWaterRecords, i).set_mark(9);
    }
    EXPECT_EQ(frame_calls(kController), (Calls{"free group 4", kPuff}));  // the last free of the parts
    // The frame above was the first of the 160 and these are the next 158; the one after them
    // brings the timer to 0 and summons.
    for (int i = 0; i < 158; i++) EXPECT_EQ(frame_calls(kController), Calls{kPuff});
    // A slot number far from the earlier ones makes it plain that summoned() holds the slot of
    // this spawn.
    fakes.next_slot = 120;
    EXPECT_EQ(frame_calls(kController), (Calls{kPuff, "spawn 2 444 (0,0,0)"}));
    EXPECT_EQ(std::make_tuple(words().summoning_step(), words().summoning_timer(), words().summoned(), object(120).rotation(1)),
              std::make_tuple(3, 300, 120, 90.0f));
    EXPECT_EQ(std::make_tuple(light(2).kind(), light(2).colour(2), light(2).target_brightness(), light(1).target_brightness()),
              std::make_tuple(std::uint16_t{2}, 255.0f, 255.0f, 0.0f));
    for (std::uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(game::RisingWaterRecord::element(rdram, game::kRisingWaterRecords, i).mark(), i < 3 ? 0 : 9) << i;
    }
    int sounds = 0;
    // The timer runs from 299 down to 0. The sound plays while bit 2 is set, four frames in eight,
    // and on each of the last 20 frames: 140 of the 280 frames down to 20, plus 20, makes 160.
    for (int timer = 299; timer >= 0; timer--) {
        const Calls c = frame_calls(kController);
        const bool sound = timer < 20 || (timer & 4) != 0;
        sounds += sound ? 1 : 0;
        EXPECT_EQ(c, sound ? (Calls{"sound 11 3 at 30", kPuff}) : Calls{kPuff}) << timer;
        // Light 1 has been fading since the summoning and is put out when the timer reaches 44; at
        // 45 it still has its kind 3.
        if (timer == 44 || timer == 45) {
            EXPECT_EQ(light(1).kind(), timer == 44 ? 0 : 3) << timer;
        }
    }
    EXPECT_EQ(words().summoning_step(), 4);
    // In step 4 the controller makes no calls at all, and even the puff has ended.
    EXPECT_TRUE(frame_calls(kController).empty());
    EXPECT_GT(sounds, 150);
}

}  // namespace water_level_test
}  // namespace
