// The emerging attackers' states: hidden until near, the burst of fragments, the riser's drop
// (which clears only the hidden flag) and attack, the appearer's fade-in, fall and fade-out.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/creature_tables_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
// The creature sits in slot 40 while the fakes hand out new slots from 100 upward, so object(100)
// is the first fragment and never the creature itself.
constexpr std::uint32_t kAttacker = 40;

// Each test steps the creature with run(), frames() or until_state_changes(), then reads state
// back through views over the simulated memory. calls() returns the log and empties it, so a bare
// calls() discards the earlier frames before the ones under test.
class EmergingAttackersTest : public test::creature_tables::CreatureTest {
protected:
    // The retreat step is a double in simulated memory rather than a constant, so it has to be
    // stored before a creature runs.
    EmergingAttackersTest() { recomp::store_f64(rdram, game::kAttackerRetreatStep, 0.125); }
    game::EmergingAttackerWords words() const { return game::EmergingAttackerWords(rdram, object(kAttacker).address()); }
};

// Walks the riser through its whole cycle from state 50 back to 50. Each check relies on the
// state, counter and position left by the one before, so a step can't be moved or dropped alone.
TEST_F(EmergingAttackersTest, TheRiserWakesBurstsDropsAttacksRetreatsAndRests) {
    const auto o = creature(kAttacker, game::address_of::func_80045B18, 0.0f, 0.0f, 0.0f);
    test::creature_tables::g_floor = 0.0f;
    character().set_pos(0, 400.0f);  // exactly the wake distance: not yet
    run(kAttacker);
    run(kAttacker);
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_bank(), o.flags()), std::make_tuple(50, 44, 0x10u));
    character().set_pos(0, 399.0f);
    run(kAttacker);
    // Waking lifts the riser 50 above where it was placed, and the later drop starts from that
    // height.
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(100, 50.0f));
    calls();

    run(kAttacker);  // the burst: 16 fragments, random words 0 give offsets (-40, 0, -40)
    const Calls burst = prefixed(calls(), "spawn-bare");
    ASSERT_EQ(burst.size(), 16u);
    EXPECT_EQ(burst[0], "spawn-bare 6 387 (-40,50,-40)");
    EXPECT_EQ(object(100).callback(), game::address_of::func_8002C2D0);
    EXPECT_FLOAT_EQ(object(100).scale(0), 0.4f);
    EXPECT_EQ(std::make_tuple(o.state(), int{o.colour(3)}, words().counter()), std::make_tuple(101, 255, 57));

    // The turn's end clears only the hidden flag; the drop's landing clears the released flag.
    o.set_flags(0x10 | 0x40 | 0x1000 | 0x80000);
    // The counter of 57 left by the burst is what this wait uses up, one a frame.
    EXPECT_EQ(until_state_changes(kAttacker), 57);
    EXPECT_EQ(std::make_tuple(o.state(), o.flags()), std::make_tuple(102, 0x40u | 0x1000u | 0x80000u));
    // The fall speeds up by 0.5 a frame: 13 frames cover 45.5 of the 50 units, and the 14th passes
    // the floor at 0.
    EXPECT_EQ(until_state_changes(kAttacker), 14);  // -0.5, -1.0 ... : 52.5 down after 14 frames
    EXPECT_EQ(std::make_tuple(o.state(), o.flags(), o.anim_id(), words().counter()), std::make_tuple(103, 0x1040u, 3, 25));
    EXPECT_EQ(until_state_changes(kAttacker), 25);
    EXPECT_EQ(until_state_changes(kAttacker), 89);
    EXPECT_EQ(o.state(), 150);
    run(kAttacker);
    EXPECT_EQ(std::make_tuple(o.state(), words().counter(), o.anim_id()), std::make_tuple(151, 81, 5));
    calls();
    // The counter starts at 81, so 65 frames bring it to 16 with nothing launched; the shot
    // belongs to the frame that makes it 15.
    frames(kAttacker, 65);
    EXPECT_TRUE(prefixed(calls(), "spawn").empty());
    run(kAttacker);  // the 66th frame: counter 15
    // next_slot is the slot the next spawn would get, so one less is the shot just made.
    const std::int32_t shot = fakes.next_slot - 1;
    const Calls launched = calls();
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0].substr(0, 33), "spawn-bare 5 387 (0,0,0) rot (0,8");  // turned toward the character
    EXPECT_EQ(launched[1], "sound 72 2 at 40");
    EXPECT_EQ(object(static_cast<std::uint32_t>(shot)).callback(), game::address_of::func_8004E6A8);
    EXPECT_NEAR(object(static_cast<std::uint32_t>(shot)).pos(1), o.pos(1) + 30.0f, 1e-4);
    EXPECT_EQ(until_state_changes(kAttacker), 15);
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_id()), std::make_tuple(200, 4));

    // The fade stops at 1, since another step of 2 would take the 8-bit alpha below 0.
    EXPECT_EQ(until_state_changes(kAttacker), 127);  // alpha 255 down by 2 to 1
    EXPECT_EQ(std::make_tuple(o.state(), words().counter(), o.flags() & 0x10u), std::make_tuple(201, 300, 0x10u));
    EXPECT_EQ(until_state_changes(kAttacker), 300);
    EXPECT_EQ(o.state(), 50);
}

TEST_F(EmergingAttackersTest, TheAppearerWakesBesideTheCharacterAndFadesOutWhenItNeverLands) {
    const auto o = creature(kAttacker, game::address_of::func_800468C4, 0.0f, 0.0f, 0.0f);
    character().set_pos(0, 100.0f);
    character().set_pos(2, 50.0f);
    run(kAttacker);
    fakes.randoms = {199, 0};
    run(kAttacker);
    EXPECT_EQ(o.state(), 100);
    // The queued random words place it around the character, each less 200: x is 100 + 199 - 200 =
    // 99 and z is 50 + 0 - 200 = -150.
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(99.0f, 50.0f, -150.0f));
    run(kAttacker);
    EXPECT_EQ(std::make_tuple(o.state(), int{o.colour(3)}), std::make_tuple(101, 0));  // no alpha from the burst
    EXPECT_EQ(until_state_changes(kAttacker), 127);                                       // 0 up by 2 to 254
    EXPECT_EQ(std::make_tuple(o.state(), int{o.colour(3)}, o.flags() & 0x10u, words().counter()), std::make_tuple(102, 255, 0u, 40));
    // With no landing, the counter of 40 ends the fall and leads to 104, the fade-out, instead of
    // 103.
    EXPECT_EQ(until_state_changes(kAttacker), 40);  // the floor is far below
    EXPECT_EQ(o.state(), 104);
    EXPECT_EQ(until_state_changes(kAttacker), 127);
    EXPECT_EQ(o.state(), 50);
}

TEST_F(EmergingAttackersTest, TheAppearerLandsAttacksWithAHomingSparkAndFadesWhereItStands) {
    const auto o = creature(kAttacker, game::address_of::func_800468C4, 0.0f, 0.0f, 0.0f);
    test::creature_tables::g_floor = 0.0f;
    // Starting in the fall skips the wake and fade-in, so the counter those states would have left
    // is set by hand.
    o.set_state(102);
    words().set_counter(40);
    run(kAttacker);
    EXPECT_EQ(o.state(), 103);
    run(kAttacker);
    run(kAttacker);
    EXPECT_EQ(std::make_tuple(o.state(), words().counter(), o.anim_id()), std::make_tuple(151, 34, 2));
    calls();
    // The counter goes from 34 to 10 here with a single spawn; the remaining 10 frames end the
    // attack.
    frames(kAttacker, 24);
    const Calls spawned = prefixed(calls(), "spawn");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], "spawn-bare 5 410 (0,0,0)");
    const auto spark = object(static_cast<std::uint32_t>(fakes.next_slot - 1));
    EXPECT_EQ(std::make_tuple(spark.callback(), spark.scale(0)), std::make_tuple(game::address_of::func_800617D8, 3.0f));
    frames(kAttacker, 10);
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_id()), std::make_tuple(200, 1));
    // The skipped fade-in never set the alpha, so the fade-out needs its start value given: 85
    // steps of 3 use up 255.
    o.set_colour(3, 255);
    EXPECT_EQ(until_state_changes(kAttacker), 85);  // 255 down by 3 to 0
    EXPECT_EQ(o.state(), 50);
    o.set_state(201);  // no such state for the appearer
    run(kAttacker);
    EXPECT_EQ(o.state(), 201);
}

}  // namespace
