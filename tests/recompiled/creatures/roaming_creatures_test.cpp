// The creatures that move about: the swooping flyer's loops and swoop, the darting hunter, the
// pouncing hopper, the wandering leaper's two forms and the folding pouncer.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/creature_tables_fixture.hpp"

namespace {
namespace roaming_creatures_test {

using Calls = std::vector<std::string>;
// Part of the expected call texts too, such as "roam 40" and "sound 96 2 at 40"; the second
// creature in some tests uses slot 41 to stay apart from it.
constexpr std::uint32_t kCreature = 40;

// The behaviours read their tuning values from rdram, so tests store simple ones such as 0.5 to
// get speeds that can be compared exactly. The floor height and the blocked flag are globals of
// the fixture, which a test sets before the frames that depend on them.
class RoamingCreaturesTest : public test::creature_tables::CreatureTest {
protected:
    RoamingCreaturesTest() {
        // Two neighbouring doubles, 8 bytes apart: pi and 180, the pair that turns degrees into
        // radians.
        recomp::store_f64(rdram, game::kFlyerWingRadians, 3.14159265358979323846);
        recomp::store_f64(rdram, game::kFlyerWingRadians + 8, 180.0);
    }
};

TEST_F(RoamingCreaturesTest, TheFlyerSleepsLoopsAroundItsRoostAndFlapsItsWings) {
    const auto o = creature(kCreature, game::address_of::func_80047084, 0.0f, 100.0f, 0.0f);
    character().set_pos(0, 100.0f);  // exactly 100: asleep
    frames(kCreature, 3);
    EXPECT_EQ(std::make_tuple(o.state(), part(3).anim_rotation(1)), std::make_tuple(10, 0.0f));
    // Moves the character far out of reach, so that the object placed next must be what wakes the
    // flyer.
    character().set_pos(0, 5000.0f);
    set_kind(0, 0, 4);
    place(1, 1, 99.0f, 100.0f, 0.0f);  // another kind-0 object wakes it
    run(kCreature);
    EXPECT_EQ(o.state(), 1);
    EXPECT_NE(part(3).anim_rotation(1), 0.0f);  // the waking frame flaps
    // The two wings are parts 3 and 4, and they turn by opposite angles.
    EXPECT_FLOAT_EQ(part(4).anim_rotation(1), -part(3).anim_rotation(1));
    object(1).set_in_use(0);
    run(kCreature);  // nobody within 300: the loops
    EXPECT_EQ(o.state(), 2);
    std::vector<int> changes;
    for (int frame = 1; frame <= 400 && o.state() != 1; frame++) {
        // The state has to be read before the run, since a change is found by comparing the two
        // sides of one frame.
        const std::int32_t before = o.state();
        run(kCreature);
        // Notes the frames in which the state crosses between the group up to 3 and the group
        // above it, and the frame that returns to 1. Moves within a group are left out.
        if ((before <= 3) != (o.state() <= 3) || o.state() == 1) changes.push_back(frame);
    }
    // Five crossings come 61 frames apart, up to 5 x 61 = 305; the last stretch takes 62 frames
    // and ends in state 1 at 367. The cap of 400 leaves room for that and still ends a loop that
    // does not return.
    EXPECT_EQ(changes, (std::vector<int>{61, 122, 183, 244, 305, 367}));
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(2)), std::make_tuple(0.0f, 0.0f));  // back over the roost
}

TEST_F(RoamingCreaturesTest, TheFlyerSwoopsDownToTheCharactersHeightAndSettlesAboveItsRoost) {
    const auto o = creature(kCreature, game::address_of::func_80047084, 0.0f, 100.0f, 0.0f);
    run(kCreature);
    // Skips the sleep and starts from state 1, where a character within 300 brings on the swoop.
    o.set_state(1);
    character().set_pos(2, 200.0f);
    run(kCreature);
    EXPECT_EQ(o.state(), 6);
    calls();
    EXPECT_EQ(until_state_changes(kCreature), 20);  // the drop 0.5 x 20 x 21 / 2 passes 100
    EXPECT_EQ(calls(), Calls{"sound 96 2 at 40"});
    const game::SwoopingFlyerWords w(rdram, o.address());
    // The speed grows by 0.5 a frame, so 20 frames give 10. They also give a drop of 105, where 19
    // frames would give 95 and fall short of the character's height.
    EXPECT_EQ(w.reached_speed(), 10.0f);
    EXPECT_EQ(until_state_changes(kCreature), 20);
    // 100 - 105 = -5, and after 20 more frames the height is still the same, so this stretch is
    // flown level.
    EXPECT_NEAR(o.pos(1), -5.0f, 1e-3);
    EXPECT_EQ(until_state_changes(kCreature), 21);
    // The climb ends exactly 80 above the roost's height of 100, in state 1, ready for the next
    // loops or swoop.
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(1, 180.0f));
}

TEST_F(RoamingCreaturesTest, TheHunterRoamsBrakesAndDarts) {
    recomp::store_f64(rdram, game::kHunterBrake, 0.5);
    recomp::store_f64(rdram, game::kHunterDartBelow, 1.0);
    recomp::store_f64(rdram, game::kHunterDartBrake, 0.5);
    const auto o = creature(kCreature, game::address_of::func_800486B4, 0.0f, 0.0f, 0.0f);
    // The variable is a raw 32-bit word, so the float goes in as its bit pattern; the set-up's
    // result shows it again as the mover's half range of 30.
    o.set_vars(5, recomp::float_bits(30.0f));  // the wander range the spawner left in +0xB4
    character().set_pos(0, 300.0f);
    run(kCreature);
    const game::ObjectMover m(rdram, o.address());
    EXPECT_EQ(std::make_tuple(m.speed(), m.arrival(), m.wander_half_x(), o.anim_bank()), std::make_tuple(5.0f, 60.0f, 30.0f, 36));
    calls();
    run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), prefixed(calls(), "roam")), std::make_tuple(1, Calls{"roam 40"}));
    // At exactly 300 the hunter went roaming; 299 is the first whole distance that makes it brake.
    character().set_pos(0, 299.0f);
    run(kCreature);
    EXPECT_EQ(o.state(), 2);
    // Braking: positive x speed 4 halves to 2, 1, 0.5; a negative z speed always counts as below.
    o.set_velocity(0, 4.0f);
    o.set_velocity(2, -50.0f);
    // 1 is not below the limit of 1.0, so the third halving, to 0.5, is the one that ends the
    // braking.
    EXPECT_EQ(until_state_changes(kCreature), 3);
    run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), game::DartingHunterWords(rdram, o.address()).dart_counter()), std::make_tuple(4, 40));
    EXPECT_EQ(until_state_changes(kCreature), 40);
    EXPECT_EQ(o.state(), 1);
}

TEST_F(RoamingCreaturesTest, TheHopperPouncesAndTheLargeVariantKeepsItsSize) {
    // The floor at 0 is what ends the leap, since the landing is found by coming back down to it.
    test::creature_tables::g_floor = 0.0f;
    const auto o = creature(kCreature, game::address_of::func_80048970, 0.0f, 0.0f, 0.0f);
    // Must be written before the first run, which turns variant 1 into 10 hit points and scale 3.
    game::PouncingHopperWords(rdram, o.address()).set_variant(1);
    character().set_pos(2, 50.0f);
    run(kCreature);
    run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), o.hit_points(), o.scale(1), o.word08()), std::make_tuple(10, 10, 3.0f, 1086u));
    // The character stood at exactly 50 for two frames without effect, so the trigger needs a
    // distance below 50.
    character().set_pos(2, 49.0f);
    calls();
    run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), calls()), std::make_tuple(11, Calls{"sound 85 2 at 40"}));
    EXPECT_EQ(until_state_changes(kCreature), 40);
    EXPECT_EQ(std::make_tuple(o.state(), o.word08(), o.anim_id()), std::make_tuple(12, 0u, 0));
    run(kCreature);
    EXPECT_EQ(o.velocity(1), 2.0f);  // the first leap frame rises at 2.0
    EXPECT_EQ(o.pos(1), 2.0f);
    // From 2 the height goes 3.5, 4.5, 5, 5, 4.5, 3.5, 2 and 0, so the eighth frame touches the
    // floor.
    EXPECT_EQ(until_state_changes(kCreature), 8);  // 1.5, 1.0 ... -2.0 bring it back down to the floor
    EXPECT_EQ(std::make_tuple(o.state(), o.word08(), prefixed(calls(), "sound")),
              std::make_tuple(13, 1086u, Calls{"sound 23 2 at 40"}));
    EXPECT_EQ(until_state_changes(kCreature), 10);
    EXPECT_EQ(o.state(), 10);

    // Variant 2 keeps the 3 hit points it was given and its scale of 1, so the large values belong
    // to variant 1.
    const auto small = creature(41, game::address_of::func_80048970, 0.0f, 0.0f, 0.0f);
    small.set_hit_points(3);
    game::PouncingHopperWords(rdram, small.address()).set_variant(2);
    run(41);
    EXPECT_EQ(std::make_tuple(small.hit_points(), small.scale(0)), std::make_tuple(3, 1.0f));
}

TEST_F(RoamingCreaturesTest, TheSmallLeaperDropsPicksATargetRunsAndLeapsOutWhenBlockedBelowTheLevel) {
    test::creature_tables::g_floor = 0.0f;
    recomp::store_f64(rdram, game::kLeaperLowGain, 0.25);
    recomp::store_f64(rdram, game::kLeaperHighGain, 0.25);
    recomp::store_f64(rdram, game::kLeaperLowSink, 1.0);
    recomp::store_f64(rdram, game::kLeaperBlockedShare, 0.5);
    game::StageEnvironment::element(rdram, game::kStageEnvironments, 0).set_split_height(100.0f);  // the surface level
    const auto o = creature(kCreature, game::address_of::func_80048FB4, 50.0f, 0.0f, 0.0f);
    run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_bank()), std::make_tuple(50, 39));
    run(kCreature);
    EXPECT_EQ(until_state_changes(kCreature), 60);
    // The target is the creature's position plus a random number minus 200: x is 50 + 399 - 200 =
    // 249 and z is 0 + 0 - 200 = -200.
    fakes.randoms = {399, 0};
    run(kCreature);
    const game::WanderingLeaperWords w(rdram, o.address());
    EXPECT_EQ(std::make_tuple(o.state(), w.target_x(), w.target_z()), std::make_tuple(101, 249.0f, -200.0f));
    EXPECT_EQ(until_state_changes(kCreature), 60);
    EXPECT_EQ(o.state(), 102);
    // Blocked below the level: the leap with its sound.
    test::creature_tables::g_blocked = true;
    calls();
    run(kCreature);
    // The leap sets the vertical speed to 10 at once, in the same frame as the sound.
    EXPECT_EQ(std::make_tuple(w.vertical_speed(), prefixed(calls(), "sound")), std::make_tuple(10.0f, Calls{"sound 69 2 at 40"}));
    run(kCreature);  // rising fast: no new leap
    EXPECT_TRUE(prefixed(calls(), "sound").empty());
    EXPECT_LT(w.vertical_speed(), 10.0f);
    // Out of time: one frame of braking, then the rest.
    test::creature_tables::g_blocked = false;
    // With 1 left on the counter the next frame is the last of the run, which saves stepping
    // through all of it.
    w.set_counter(1);
    run(kCreature);
    EXPECT_EQ(o.state(), 103);
    run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), w.counter(), o.velocity(0)), std::make_tuple(150, 38, 0.0f));
    EXPECT_EQ(until_state_changes(kCreature), 38);
    EXPECT_EQ(o.state(), 50);
}

TEST_F(RoamingCreaturesTest, TheLargeLeaperPatrolsBetweenItsTwoPoints) {
    // A floor far below keeps the creature from landing while it patrols.
    test::creature_tables::g_floor = -1000.0f;
    // The second patrol point, as two floats 4 bytes apart; the first is the place where the
    // creature starts.
    recomp::store_f32(rdram, game::kLeaperPatrolPoint, 500.0f);
    recomp::store_f32(rdram, game::kLeaperPatrolPoint + 4, 0.0f);
    recomp::store_f64(rdram, game::kLeaperPatrolGain, 1.0);
    recomp::store_f64(rdram, game::kLeaperStopBelow, 0.5);
    recomp::store_f64(rdram, game::kLeaperPatrolBrake, 0.5);
    const auto o = creature(kCreature, game::address_of::func_80048FB4, 0.0f, 0.0f, 0.0f);
    const game::WanderingLeaperWords w(rdram, o.address());
    // The form has to be chosen before the first run, because the set-up gives form 1 its 600 hit
    // points and scale of 8.
    w.set_form(1);
    frames(kCreature, 3);
    EXPECT_EQ(std::make_tuple(o.state(), o.hit_points(), o.scale(2), w.patrol_target(0)), std::make_tuple(502, 600, 8.0f, 0.0f));
    EXPECT_EQ(until_state_changes(kCreature), 200);
    run(kCreature);  // the first point is where it stands
    EXPECT_EQ(std::make_tuple(o.state(), o.velocity(1)), std::make_tuple(504, -1.0f));
    while (o.state() == 504) run(kCreature);
    // Once the braking is over the leg switches to 1, but the target changes to 500 only after the
    // pause of 120 frames.
    EXPECT_EQ(std::make_tuple(o.state(), w.leg()), std::make_tuple(505, 1));
    EXPECT_EQ(until_state_changes(kCreature), 120);
    run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), w.patrol_target(0)), std::make_tuple(502, 500.0f));
}

TEST_F(RoamingCreaturesTest, ThePouncerUnfoldsTurnsJumpsLandsAndFoldsAgain) {
    // Without a floor to land on, the jump in state 12 would not end, and the loop that waits for
    // it has no cap.
    test::creature_tables::g_floor = 0.0f;
    const auto o = creature(kCreature, game::address_of::func_8004AF68, 0.0f, 0.0f, 0.0f);
    run(kCreature);
    // Folded means parts 3 and 4 at -90 degrees, with 0x53F in word08; the same values are
    // expected again after the landing and the rest.
    EXPECT_EQ(std::make_tuple(o.state(), o.word08(), part(3).anim_rotation(0), part(4).anim_rotation(0)),
              std::make_tuple(10, 0x53Fu, -90.0f, -90.0f));
    character().set_pos(2, 99.0f);
    calls();
    run(kCreature);
    // Part 3 is back at 0 in the very frame that notices the character, so the unfolding is one
    // step and not a gradual turn.
    EXPECT_EQ(std::make_tuple(o.state(), part(3).anim_rotation(0), calls()), std::make_tuple(11, 0.0f, Calls{"sound 85 2 at 40"}));
    EXPECT_EQ(until_state_changes(kCreature), 60);
    run(kCreature);
    // The first jump frame rises at 3 and tips part 2 to -60; the landing sets that part back to
    // 0.
    EXPECT_EQ(std::make_tuple(o.velocity(1), part(2).anim_rotation(0), o.word08()), std::make_tuple(3.0f, -60.0f, 1u));
    while (o.state() == 12) run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), part(2).anim_rotation(0), prefixed(calls(), "sound")),
              std::make_tuple(13, 0.0f, Calls{"sound 23 2 at 40"}));
    EXPECT_EQ(until_state_changes(kCreature), 60);
    EXPECT_EQ(std::make_tuple(o.state(), o.word08(), part(4).anim_rotation(0)), std::make_tuple(10, 0x53Fu, -90.0f));

    // Without a model nothing happens at all, not even the large variant's set-up.
    const auto bare = creature(41, game::address_of::func_8004AF68, 0.0f, 0.0f, 0.0f);
    bare.set_first_entry(game::GameObject::kNoEntries);
    // Variant 1 would show a set-up that ran after all, since both the scale and the state are
    // expected to stay as they were.
    game::FoldingPouncerWords(rdram, bare.address()).set_variant(1);
    frames(41, 3);
    EXPECT_EQ(std::make_tuple(bare.state(), bare.scale(0)), std::make_tuple(0, 1.0f));
}

}  // namespace roaming_creatures_test
}  // namespace
