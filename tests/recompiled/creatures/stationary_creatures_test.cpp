// The creatures that keep their place: the erupting mound's cycle, the phase timer and the idle
// figure, and the projectile thrower's turn, throw and rest.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/creature_tables_fixture.hpp"

namespace {
namespace stationary_creatures_test {

using Calls = std::vector<std::string>;
// Checks creatures that act by counting frames in place, so most expectations here are frame
// counts. A test puts a creature in this slot, lets the first run() set it up, and uses
// until_state_changes() to measure how long a state lasts. Words private to a behaviour are read
// through a view on the same address as the object. Logs are emptied before a step whose calls
// matter, so earlier sounds and spawns do not mix in.
constexpr std::uint32_t kCreature = 40;

class StationaryCreaturesTest : public test::creature_tables::CreatureTest {};

TEST_F(StationaryCreaturesTest, TheMoundRestsTremblesSquashesAndErupts) {
    // Seven different factors, so that one read from the wrong place in the table changes the
    // result.
    const double squash[7] = {1.1, 0.9, 1.2, 0.8, 1.3, 0.7, 1.4};
    for (std::uint32_t i = 0; i < 7; i++) recomp::store_f64(rdram, game::kMoundSquashFactors + 8 * i, squash[i]);
    recomp::store_f32(rdram, game::kMoundWobbleStart, 0.5f);
    recomp::store_f64(rdram, game::kMoundWobbleFade, 0.001);
    const auto o = creature(kCreature, game::address_of::func_80046238, 100.0f, 0.0f, 50.0f);
    // The set-up keeps this as the base scale; the later squashes and wobbles are multiples of 2,
    // not of each other.
    o.set_scale(0, 2.0f);
    run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), o.hit_points(), o.rotation(1), o.word08() & 1), std::make_tuple(1, 320, 0.0f, 1u));
    const game::EruptingMoundWords w(rdram, o.address());
    EXPECT_NEAR(w.sideways_x(), 1.0f, 1e-6);  // the unit step along yaw + 90
    // The rest lasts 200 frames and the trembling 90.
    EXPECT_EQ(until_state_changes(kCreature), 200);
    EXPECT_EQ(until_state_changes(kCreature), 90);
    EXPECT_EQ(o.state(), 3);
    EXPECT_NEAR(o.pos(0), 99.0f, 1e-5);  // the last tremble for the even 0: home - sideways
    run(kCreature);
    // The product is formed in double and then narrowed, as the expected value does, since 1.1 is
    // not exact in either type.
    EXPECT_FLOAT_EQ(o.scale(0), static_cast<float>(2.0 * 1.1));
    EXPECT_FLOAT_EQ(o.scale(1), static_cast<float>(2.0 * 0.9));
    frames(kCreature, 3);
    EXPECT_EQ(std::make_tuple(o.state(), o.scale(1)), std::make_tuple(7, 1.0f));  // the last squash halves the height
    calls();
    EXPECT_EQ(until_state_changes(kCreature), 8);
    EXPECT_EQ(calls(), Calls{"sound 92 2 at 40"});
    fakes.randoms = {81};  // the first spark goes to kind 6, the rest (0) to kind 5
    run(kCreature);
    const Calls first = calls();
    EXPECT_EQ(first, Calls{"spawn 6 387 (99,8,50)"});
    EXPECT_EQ(object(100).callback(), game::address_of::func_8002B8A8);
    // The wobble adds to the base on odd counts: 2 x 1.5 = 3. On even counts it takes away, which
    // is why the final scale lies below 2.
    EXPECT_FLOAT_EQ(o.scale(0), 2.0f * (0.5f + 1.0f));  // 119 is odd
    EXPECT_EQ(until_state_changes(kCreature), 119);
    // With the kind 6 spark of the first frame this makes 120 sparks, one for each frame of the
    // eruption.
    EXPECT_EQ(prefixed(calls(), "spawn 5 387").size(), 119u);
    // The place returns to 100, undoing the sideways step of 1 that the trembling had left.
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(0), w.counter()), std::make_tuple(1, 100.0f, 200));
    EXPECT_LT(o.scale(0), 2.0f);  // the wobble of the even 200 stays until the next eruption
}

TEST_F(StationaryCreaturesTest, ThePhaseTimerFlipsEvery102FramesAndTheFigureStartsItsLoop) {
    const auto timer = creature(kCreature, game::address_of::func_8004681C, 0.0f, 0.0f, 0.0f);
    const game::PhaseTimerWords w(rdram, timer.address());
    std::vector<std::int32_t> phases;
    // One set-up frame and three periods: the flips fall on frames 102, 204 and 306, and 306 is
    // the last one run. A period longer by a single frame would lose the final phase.
    for (int frame = 0; frame < 1 + 102 * 3; frame++) {
        run(kCreature);
        // Stores a phase only when it differs from the last, so the list shows the order of
        // changes: 0 occurs just at the start, then 1 and 2 alternate.
        if (phases.empty() || phases.back() != w.phase()) phases.push_back(w.phase());
        if (frame == 102) {
            EXPECT_EQ(w.phase(), 1);
        }
    }
    EXPECT_EQ(phases, (std::vector<std::int32_t>{0, 1, 2, 1}));
    // A state outside the table leaves both the state and the phase as they are.
    timer.set_state(3);
    run(kCreature);
    EXPECT_EQ(std::make_tuple(timer.state(), w.phase()), std::make_tuple(3, 1));

    const auto figure = creature(41, game::address_of::func_80048BE0, 0.0f, 0.0f, 0.0f);
    run(41);
    EXPECT_EQ(std::make_tuple(figure.state(), figure.anim_bank(), figure.anim_id(), figure.anim_mode()), std::make_tuple(1, 26, 3, 2));
    // A foreign animation number shows that only the set-up frame chooses the animation.
    figure.set_anim_id(7);
    run(41);
    EXPECT_EQ(figure.anim_id(), 7);
}

TEST_F(StationaryCreaturesTest, TheThrowerTurnsThrowsTheNextAnimationAndRests) {
    const auto o = creature(kCreature, game::address_of::func_80048CD4, 0.0f, 0.0f, 0.0f);
    const game::ProjectileThrowerWords w(rdram, o.address());
    character().set_pos(2, 100.0f);  // exactly 100: not yet
    run(kCreature);
    run(kCreature);
    EXPECT_EQ(std::make_tuple(o.state(), o.word08(), o.anim_id()), std::make_tuple(1, 1343u, 3));
    // The distance must be below 100, so this one unit starts the turn.
    character().set_pos(2, 99.0f);
    std::vector<std::int32_t> animations;
    // Three animations are used in rotation, so a fourth cycle is needed to see the return to 0.
    for (int cycle = 0; cycle < 4; cycle++) {
        SCOPED_TRACE(cycle);
        run(kCreature);
        EXPECT_EQ(o.state(), 2);
        EXPECT_EQ(until_state_changes(kCreature), 61);
        EXPECT_EQ(std::make_tuple(o.state(), o.word08()), std::make_tuple(3, 0u));
        animations.push_back(o.anim_id());
        calls();
        run(kCreature);
        EXPECT_TRUE(prefixed(calls(), "spawn").empty());
        run(kCreature);  // the second frame: counter 28
        const Calls thrown = prefixed(calls(), "spawn");
        ASSERT_EQ(thrown.size(), 1u);
        // The log holds the place at the moment of spawning; the thrower moves the shot forward
        // and up afterwards, as the positions below show.
        EXPECT_EQ(thrown[0], "spawn 5 321 (0,0,0)");
        // The slot handed out last is one below the next free one.
        const auto shot = object(static_cast<std::uint32_t>(fakes.next_slot - 1));
        EXPECT_EQ(shot.callback(), game::address_of::func_8004EAC4);
        EXPECT_NEAR(shot.pos(2), 40.0f, 1e-4);  // 40 ahead along yaw 0, 10 up
        EXPECT_NEAR(shot.pos(1), 10.0f, 1e-4);
        EXPECT_EQ(until_state_changes(kCreature), 29);
        EXPECT_EQ(prefixed(calls(), "sound"), Calls{"sound 23 2 at 40"});
        EXPECT_EQ(until_state_changes(kCreature), 60);
        EXPECT_EQ(o.state(), 1);
    }
    EXPECT_EQ(animations, (std::vector<std::int32_t>{0, 1, 2, 0}));
}

}  // namespace stationary_creatures_test
}  // namespace
