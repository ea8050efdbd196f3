// The guard chamber's controller: set-up, the guards' approach, removal and wake.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/stages/set_piece_fixture.hpp"

namespace {
namespace guard_chamber_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kChamber = 30;

// The controller walks through approach steps: 0 while waiting, 1 when the guard is due, 2 with
// the guards placed and 3 once they are awake. The tests drive it with the character's distance,
// the surface underfoot, the spawn results and the guard's wake signal.
class GuardChamberTest : public test::SetPieceTest {
protected:
    GuardChamberTest() {
        // The six depths differ so that each logged spawn shows which entry it read: 11 for the
        // trigger, 12 for the gate, 13 for the guard and 14 to 16 for the companions.
        const float z[6] = {11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f};
        for (std::uint32_t i = 0; i < 6; i++) recomp::store_f32(rdram, game::kGuardTriggerZ + 4 * i, z[i]);
        // The character starts far outside the 500 units, so the approach begins when a test asks
        // for it.
        character_at(5000.0f, 0.0f, 0.0f);
    }
    game::GuardChamber words() const { return game::GuardChamber(rdram, object(kChamber).address()); }
    // A running controller with the character within 500 units.
    void approached() {
        controller(kChamber, game::address_of::func_80068890).set_state(1);
        words().set_approach_step(0);
        character_at(400.0f, 0.0f, 0.0f);
    }
    static Calls guard_spawns() {
        // The guard comes first and its three companions after it. When the guard's spawn fails
        // the companions are not tried, so that frame logs the first entry alone.
        return {"spawn 2 445 (3319,451,13) rot (0,270,0)", "spawn 2 128 (3319,451,14) rot (0,270,0)",
                "spawn 2 128 (3314,451,15) rot (0,270,0)", "spawn 2 128 (3065,451,16) rot (0,270,0)"};
    }
};

TEST_F(GuardChamberTest, TheSetUpPlacesTheTriggerAndGateAndForgetsTheFirstFramesApproach) {
    controller(kChamber, game::address_of::func_80068890);
    character_at(100.0f, 0.0f, 0.0f);
    EXPECT_EQ(frame_calls(kChamber), (Calls{"spawn-bare 8 457 (1978,450,11)", "spawn 8 105 (-75,-330,12)",
                                            "rom 0x3B32F0 0x8020C820 0xD260"}));
    EXPECT_EQ(object(100).callback(), game::address_of::func_80068680);
    EXPECT_EQ(object(101).vars(0), 3u);
    // The character was near during the set-up, yet the step ends at 0, so the approach has to be
    // noticed again on a later frame.
    EXPECT_EQ(std::make_pair(object(kChamber).state(), words().approach_step()), std::make_pair(1, 0));
}

TEST_F(GuardChamberTest, TheGuardsComeOnTheApproachAndWakeAtTheSignal) {
    approached();
    fakes.spawn_slots = {-1};
    EXPECT_EQ(frame_calls(kChamber), Calls{guard_spawns()[0]});  // no guard yet: tried again
    EXPECT_EQ(words().approach_step(), 1);
    fakes.spawn_slots = {100, 101, -1, 102};
    EXPECT_EQ(frame_calls(kChamber), guard_spawns());
    EXPECT_EQ(words().approach_step(), 2);
    // A companion that could not be spawned is kept as -1 in its own place, and the others are not
    // moved up.
    EXPECT_EQ(std::make_tuple(words().guard(), words().companions(0), words().companions(1), words().companions(2)),
              std::make_tuple(100, 101, -1, 102));
    EXPECT_EQ(game::SummonedObject(rdram, object(100).address()).controller(), static_cast<std::int32_t>(kChamber));
    // The companions hold bit 0x10 until the wake, which clears it and gives them a new callback.
    EXPECT_EQ(object(101).flags() & 0x10u, 0x10u);
    character_at(9000.0f, 0.0f, 0.0f);  // the distance no longer matters
    EXPECT_TRUE(frame_calls(kChamber).empty());
    game::SummonedObject(rdram, object(100).address()).set_wake_signal(1);
    run(kChamber);
    EXPECT_EQ(words().approach_step(), 3);
    for (const std::uint32_t companion : {101u, 102u}) {
        EXPECT_EQ(object(companion).flags() & 0x10u, 0u);
        EXPECT_EQ(object(companion).callback(), game::address_of::func_8005848C);
    }
    surface(14);
    EXPECT_TRUE(frame_calls(kChamber).empty());  // woken: the surface no longer matters
}

TEST_F(GuardChamberTest, SteppingOntoSurfaceFourteenOrFifteenRemovesThemAndTheApproachStartsOver) {
    approached();
    surface(15);  // before the guards exist: nothing to remove
    fakes.spawn_slots = {100, 101, -1, 102};
    EXPECT_EQ(frame_calls(kChamber), guard_spawns());
    // The companions go before the guard, and the -1 entry is skipped.
    EXPECT_EQ(frame_calls(kChamber), (Calls{"free 101", "free 102", "free 100"}));
    EXPECT_EQ(words().approach_step(), 0);
    surface(0);
    // The prepared slots are used up, so all four spawns succeed this time. That is why the next
    // removal logs four calls instead of three.
    EXPECT_EQ(frame_calls(kChamber), guard_spawns());  // the character is still near: afresh

    // Removal and wake in one frame: the freed guard's signal still reads 1.
    surface(14);
    game::SummonedObject(rdram, object(words().guard()).address()).set_wake_signal(1);
    EXPECT_EQ(frame_calls(kChamber).size(), 4u);
    // The wake is handled after the removal in the same frame, so the step ends at 3 and not at 0.
    EXPECT_EQ(words().approach_step(), 3);
}

}  // namespace guard_chamber_test
}  // namespace
