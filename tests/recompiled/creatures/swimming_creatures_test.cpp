// The pulsing and the rocking swimmer, and the two small set-ups.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/creature_fixture.hpp"
#include "recompiled/creatures_records.hpp"

namespace {
namespace swimming_creatures_test {

using Calls = std::vector<std::string>;
// The expected call strings spell this slot out, as in "animation 40 0" and "sound 83 2 at 40", so
// changing it means changing them too.
constexpr std::uint32_t kSlot = 40;
constexpr double kPi = 3.14159265358979323846;

class PulsingSwimmerTest : public test::CreatureTest {
protected:
    // Round values make the expected numbers easy to follow: a placed sink of 4 times 0.5 gives
    // the limit -2, and a climb of 3 times the decay 0.5 gives 1.5. The four pi and 180 pairs lie
    // 16 bytes apart, one for each sine of the pulse. The character is parked 5000 away so that it
    // plays no part until a test moves it.
    PulsingSwimmerTest() {
        recomp::store_f64(rdram, game::kPulseSinkScale, 0.5);
        recomp::store_f32(rdram, game::kPulseDefaultSink, -0.25f);
        recomp::store_f64(rdram, game::kPulseFacingLimit, -1.0);
        for (std::uint32_t i = 0; i < 4; i++) {
            recomp::store_f64(rdram, game::kPulseRadians + 16 * i, kPi);
            recomp::store_f64(rdram, game::kPulseRadians + 16 * i + 8, 180.0);
        }
        recomp::store_f64(rdram, game::kPulseBodyScale, 0.1);
        recomp::store_f64(rdram, game::kPulsePartScale, 0.2);
        recomp::store_f64(rdram, game::kPulseHeadScale, 0.3);
        recomp::store_f64(rdram, game::kPulseClimbDecay, 0.5);
        recomp::store_f64(rdram, game::kPulseClimbEnd, 0.1);
        recomp::store_f64(rdram, game::kPulseSinkStep, 0.25);
        character(5000.0f, 0.0f, 0.0f);
    }
    // A view onto the slot's memory, built anew on each call, so it shows whatever the last frame
    // wrote there.
    game::PulsingSwimmerWords words() const { return game::PulsingSwimmerWords(rdram, object(kSlot).address()); }
    // A swimmer with draw entries from pool index 30, home box (0, 0, 0), radius 50, height 100.
    game::GameObject swimmer(float x, float y, float z) const {
        const auto o = creature(kSlot, game::address_of::func_80040BD8, x, y, z);
        o.set_first_entry(30);
        for (std::uint32_t i = 0; i < 3; i++) words().set_home(i, 0.0f);
        words().set_radius(50.0f);
        words().set_height(100.0f);
        return o;
    }
};

TEST_F(PulsingSwimmerTest, AnObjectWithoutAModelDoesNothingAtAll) {
    const auto o = swimmer(0.0f, 50.0f, 0.0f);
    // 0xFFFF marks an object without draw entries. The routine leaves before its set-up, so even
    // the state stays 0.
    o.set_first_entry(0xFFFF);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), o.colour(3), words().parts(0)), std::make_tuple(0, 0, 0u));
}

TEST_F(PulsingSwimmerTest, TheSetUpTakesThePlacedImpulseAndSinkingLimitAndThePulseFollowsThePhase) {
    const auto o = swimmer(0.0f, 50.0f, 0.0f);
    words().set_placed_impulse(3);
    words().set_placed_sink(4);
    // The draw of 400 comes out as phase 40, one full turn of 360 lower.
    fakes.randoms = {400};
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), o.colour(3), words().impulse(), words().sink_limit(), words().phase()),
              std::make_tuple(1, 100, 3.0f, -2.0f, 40.0f));
    EXPECT_EQ(std::make_tuple(words().climb(), words().countdown(), words().count_step()), std::make_tuple(0.0f, 200, -1));
    // The moving parts begin two entries after the object's first one: 30 + 2 = 32, up to 34 for
    // the third.
    EXPECT_EQ(std::make_tuple(words().parts(0), words().parts(2)), std::make_tuple(pool_record(32).address(), pool_record(34).address()));

    // This is the same slot again, so "o" and "defaults" name one object. State 0 makes the set-up
    // run a second time, now with zero placed words, which select the default impulse 2 and the
    // default sinking limit.
    const auto defaults = swimmer(0.0f, 50.0f, 0.0f);
    defaults.set_state(0);
    words().set_placed_impulse(0);
    words().set_placed_sink(0);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(words().impulse(), words().sink_limit()), std::make_tuple(2.0f, -0.25f));

    // Phase 87 + 3 = 90: s1 = s3 = 1, s2 = s4 = sin 120.
    words().set_phase(87.0f);
    run(kSlot);
    // sin 120 is about 0.866, so the third part is scaled by about 1.173 and turned by about 4.33
    // degrees, while the parts that follow s1 and s3 show their full swing.
    const float s2 = static_cast<float>(std::sin(120.0 * kPi / 180.0));
    EXPECT_NEAR(o.scale(0), 1.0f, 1e-6);
    EXPECT_NEAR(pool_record(32).part_scale(0), 1.3f, 1e-6);
    EXPECT_NEAR(pool_record(33).part_scale(0), 1.2f, 1e-6);
    EXPECT_NEAR(pool_record(33).part_scale(1), 1.2f, 1e-6);
    EXPECT_NEAR(pool_record(33).anim_rotation(1), 5.0f, 1e-6);
    EXPECT_NEAR(pool_record(34).part_scale(0), s2 * 0.2f + 1.0f, 1e-6);
    EXPECT_NEAR(pool_record(34).part_scale(1), s2 * 0.2f + 1.0f, 1e-6);
    EXPECT_NEAR(pool_record(34).anim_rotation(1), 5.0f * s2, 1e-5);
}

TEST_F(PulsingSwimmerTest, SinksToItsLimitRisesOnEachImpulseAndNeverMovesSidewaysAlone) {
    const auto o = swimmer(0.0f, 50.0f, 0.0f);
    words().set_placed_impulse(3);
    // No sink was placed, so this frame only sets up and takes the default limit.
    run(kSlot);  // the sinking limit: the default -0.25
    std::vector<float> climbs;
    for (int i = 0; i < 3; i++) {
        run(kSlot);
        climbs.push_back(words().climb());
    }
    // One sinking step of 0.25 from 0 already reaches the limit, and the later frames are held
    // there instead of sinking faster.
    EXPECT_EQ(climbs, (std::vector<float>{-0.25f, -0.25f, -0.25f}));
    // A count of 1 runs out in the next frame. That frame sets the climb to the full impulse 3,
    // not yet decayed, and restarts the count at 120 plus the draw: 120 + 5 = 125.
    words().set_countdown(1);
    fakes.randoms = {5};
    run(kSlot);
    EXPECT_EQ(std::make_tuple(words().climb(), words().countdown(), o.pos(0), o.pos(2)), std::make_tuple(3.0f, 125, 0.0f, 0.0f));
    run(kSlot);
    EXPECT_EQ(words().climb(), 1.5f);  // dies away by half a frame
}

TEST_F(PulsingSwimmerTest, TheHomeBoxHoldsOrGivesImpulsesAndKeepsItInsideTheRadius) {
    // The bits are 1 for outside the radius, 2 for above the box and 4 for below it. A reaction
    // comes only when its bit stands alone, so the sums 3 and 5 behave like 0. With no reaction
    // the climb 1 halves to 0.5 and the count goes from 50 to 49.
    struct Case {
        float x, y;
        std::int32_t bits;
        float z, climb;
        std::int32_t countdown, step;
    };
    // A character straight ahead, the creature rising: it swims 1 forward (+z) unless undone.
    const Case cases[] = {
        {0.0f, 50.0f, 0, 1.0f, 0.5f, 49, -1},    // inside: nothing
        {100.0f, 50.0f, 1, 0.0f, 0.5f, 49, -1},  // outside the radius only: the step undone
        {0.0f, 150.0f, 2, 1.0f, 0.0f, 120, 0},   // above only: impulses held
        {0.0f, -10.0f, 4, 1.0f, 3.0f, 0, -1},    // below only: an impulse now
        {100.0f, 150.0f, 3, 1.0f, 0.5f, 49, -1}, // outside and above: none of them
        {100.0f, -10.0f, 5, 1.0f, 0.5f, 49, -1},
    };
    // The cases share one slot, so each sets every word that its expectations depend on; otherwise
    // a held count step of 0 from the third case would stop the count in the fourth.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const auto o = swimmer(c.x, c.y, 0.0f);
        o.set_state(1);
        o.set_rotation(1, 0.0f);
        words().set_impulse(3.0f);
        words().set_sink_limit(-1.0f);
        words().set_climb(1.0f);
        words().set_countdown(50);
        words().set_count_step(-1);
        // Placed 150 ahead in z at the creature's own x and y, so that rotation 0 already faces it
        // and the forward step falls on z alone.
        character(c.x, c.y, 150.0f);
        run(kSlot);
        EXPECT_EQ(words().bounds(), c.bits);
        EXPECT_EQ(std::make_tuple(o.pos(2), words().climb(), words().countdown(), words().count_step()),
                  std::make_tuple(c.z, c.climb, c.countdown, c.step));
    }
}

// ---- the rocking swimmer --------------------------------------------------------------------

class RockingSwimmerTest : public test::CreatureTest {
protected:
    // With both the facing fraction and the brake at 0.5, a facing frame halves the angle that is
    // left and the thrust. The split height of 1000 keeps the ceiling push away from the low
    // swimmers here; a test that wants the push lowers it.
    RockingSwimmerTest() {
        recomp::store_f64(rdram, game::kRockThrustDecay, 0.5);
        recomp::store_f64(rdram, game::kRockThrustOffset, 0.5);
        recomp::store_f64(rdram, game::kRockFacingFraction, 0.5);
        recomp::store_f64(rdram, game::kRockFacingBrake, 0.5);
        for (const std::uint32_t factors : {game::kRockSwayRadians, game::kRockBobRadians}) {
            recomp::store_f64(rdram, factors, kPi);
            recomp::store_f64(rdram, factors + 8, 180.0);
        }
        recomp::store_f64(rdram, game::kRockSway, 0.0);  // rocking and bobbing off unless a test turns them on
        recomp::store_f64(rdram, game::kRockBob, 0.0);
        game::StageEnvironment::element(rdram, game::kStageEnvironments, 0).set_split_height(1000.0f);
        character(5000.0f, 0.0f, 0.0f);
    }
    game::RockingSwimmerWords words() const { return game::RockingSwimmerWords(rdram, object(kSlot).address()); }
    // A swimmer with home box (0, 0, 0), radius 1000, height 1000, cruising.
    game::GameObject swimmer(float x, float y, float z) const {
        // State 1 skips the set-up, so the home box is written by hand. The wide box and the turn
        // countdown of 1000 keep turns home and turns of its own out of tests that run for a few
        // frames.
        const auto o = creature(kSlot, game::address_of::func_80041808, x, y, z);
        for (std::uint32_t i = 0; i < 3; i++) words().set_home(i, 0.0f);
        words().set_radius(1000.0f);
        words().set_height(1000.0f);
        words().set_turn_countdown(1000);
        o.set_state(1);
        return o;
    }
};

TEST_F(RockingSwimmerTest, SetsUpThenCruisesRockingAndBobbingWithThePhase) {
    const auto o = swimmer(0.0f, 10.0f, 0.0f);
    o.set_state(0);
    fakes.randoms = {400, 1000};
    run(kSlot);
    // The set-up frame already advances the phase by 3: 400 less a full turn is 40, plus 3 is 43.
    EXPECT_EQ(std::make_tuple(o.state(), words().phase(), words().turn_countdown(), words().thrust()),
              std::make_tuple(1, 43.0f, 699, 0.0f));
    // Turned on only after the set-up frame, so that rotation and height still start from 0 and 10
    // and the figures below hold a single frame's rocking, at phase 43 + 3 = 46. The z of -0.5
    // also shows that the set-up frame did not move it, or it would be -1.
    recomp::store_f64(rdram, game::kRockSway, 2.0);
    recomp::store_f64(rdram, game::kRockBob, 1.0);
    run(kSlot);
    EXPECT_EQ(o.pos(2), -0.5f);  // thrust 0 less the offset, along the old heading
    EXPECT_NEAR(o.rotation(1), 2.0 * std::sin(46.0 * kPi / 180.0), 1e-5);
    EXPECT_NEAR(o.pos(1), 10.0 + std::cos(46.0 * kPi / 180.0), 1e-5);
}

TEST_F(RockingSwimmerTest, ATargetAtAboutItsHeightStartsTheFacingAndTheCeilingPushesItDown) {
    const auto o = swimmer(0.0f, 10.0f, 0.0f);
    character(0.0f, 60.0f, 200.0f);  // 50 above: ignored, but the search result is kept
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), words().target(), words().search_cooldown()), std::make_tuple(1, 0, 0));
    // 59 - 10 = 49 is just inside the height limit of 50, so the target is taken and the search
    // cooldown starts. At 50 the slot number was stored but state and cooldown stayed as they
    // were.
    character(0.0f, 59.0f, 200.0f);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), words().target(), words().search_cooldown()), std::make_tuple(2, 0, 499));

    game::StageEnvironment::element(rdram, game::kStageEnvironments, 0).set_split_height(100.0f);
    const auto high = swimmer(0.0f, 20.0f, 0.0f);  // 20 + 100 is above 100 + 16
    // The character still stands within 50 of this height and would start the facing again; a
    // running cooldown keeps the search off, so only the ceiling acts.
    words().set_search_cooldown(10);
    run(kSlot);
    EXPECT_EQ(high.pos(1), 19.0f);
    run(kSlot);
    EXPECT_EQ(high.pos(1), 18.0f);
    words().set_search_cooldown(10);
    // The limit itself is allowed: 16 + 100 equals 100 + 16 and there is no push. From 20 the
    // swimmer sinks by 1 a frame.
    high.set_pos(1, 16.0f);
    run(kSlot);
    EXPECT_EQ(high.pos(1), 16.0f);
}

TEST_F(RockingSwimmerTest, FacesTheTargetWaits50FramesAndLunges) {
    const auto o = swimmer(0.0f, 0.0f, 0.0f);
    character(100.0f, 0.0f, 100.0f);  // heading 45
    o.set_state(2);
    words().set_target(0);
    words().set_thrust(2.0f);
    EXPECT_EQ(frames_in_state(kSlot, 2), 5);  // 45, 22.5, 11.25, 5.625 off, then within 5
    // The frame that finds the angle within 5 still turns and brakes before the state changes.
    // Five halvings leave 45 / 32, about 1.41 degrees, and a thrust of 2 / 32.
    EXPECT_NEAR(o.rotation(1), 45.0f - 45.0f / 32.0f, 1e-4);
    EXPECT_EQ(words().thrust(), 2.0f / 32.0f);
    EXPECT_EQ(frames_in_state(kSlot, 3), 50);
    EXPECT_EQ(calls(), (Calls{"sound 83 2 at 40"}));
    // After the wait it is cruising again, now with a thrust of 3 and 10 thrust frames.
    EXPECT_EQ(std::make_tuple(o.state(), words().thrust(), words().thrust_frames(), words().urge()), std::make_tuple(1, 3.0f, 10, 0));
}

TEST_F(RockingSwimmerTest, AWallHitKeepsTheTestsXAndZAndStartsAnEasedTurnHome) {
    const auto o = swimmer(10.0f, 20.0f, 30.0f);
    words().set_search_cooldown(10);
    // From here the faked collision test reports a hit at the wall point. Its three coordinates
    // differ, so a mixed-up axis shows: y must stay 20 and not become 2.
    test::creature_hits = true;
    test::creature_wall[0] = 1.0f;
    test::creature_wall[1] = 2.0f;
    test::creature_wall[2] = 3.0f;
    fakes.randoms = {0, 1};  // the urge, then the divisor 1 + (1 mod 5)
    run(kSlot);
    EXPECT_EQ(std::make_tuple(test::creature_test_radius, test::creature_test_move[1]), std::make_tuple(30.0f, 0.0f));
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(1.0f, 20.0f, 3.0f));
    // Home lies at heading 198 from (10, 30): the folded turn -162, halved to -81; the tail then
    // turns 5% of it at once.
    EXPECT_EQ(words().turn_home(), -162.0f);
    // The 5% is 4.05 degrees, so 76.95 remain pending.
    EXPECT_NEAR(words().pending_turn(), -81.0f * 0.95f, 1e-4);
    EXPECT_NEAR(o.rotation(1), -81.0f * 0.05f, 1e-4);
}

TEST_F(RockingSwimmerTest, APendingTurnShrinksBy5PercentAFrameAndIsDroppedBelow10) {
    const auto o = swimmer(0.0f, 0.0f, 0.0f);
    o.set_state(7);  // a state without a step: only the tail runs
    words().set_pending_turn(40.0f);
    int frames = 0;
    // After 27 frames 40 * 0.95^27 is about 10.01 and still counts; the 28th brings it to about
    // 9.51 and clears it. That remainder is never turned, so the rotation ends near 30.49 instead
    // of 40. The limit of 100 frames ends the loop if the turn is never dropped.
    while (words().pending_turn() != 0.0f && frames < 100) {
        run(kSlot);
        frames++;
    }
    EXPECT_EQ(frames, 28);
    EXPECT_NEAR(o.rotation(1), 40.0f * (1.0f - std::pow(0.95f, 28.0f)), 1e-3);
}

TEST_F(RockingSwimmerTest, OnlyBeingOutsideTheRadiusAloneStartsATurnHome) {
    struct Case {
        float y;
        float pending;
    };
    // Home lies at heading 270 from (100, 0), folded to -90. The whole angle is expected, without
    // a first 5% taken off, because the tail checks the box after it has worked on the pending
    // turn. After a wall hit the turn is set before the tail and so shrinks in the same frame.
    const Case cases[] = {{10.0f, -90.0f}, {150.0f, 0.0f}, {-10.0f, 0.0f}};  // bits 1, 3, 5
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        const auto o = swimmer(100.0f, c.y, 0.0f);
        words().set_radius(50.0f);
        words().set_height(100.0f);
        // Cleared in each case because they share the slot: a turn left by the first would look
        // like one started by the second.
        words().set_pending_turn(0.0f);
        o.set_rotation(1, 0.0f);
        o.set_state(7);
        run(kSlot);
        EXPECT_EQ(words().pending_turn(), c.pending);
    }
}

// ---- the small set-ups ----------------------------------------------------------------------

class SmallSetupsTest : public test::CreatureTest {};

TEST_F(SmallSetupsTest, TheMotionSetUpTakesItsRangesOnceAndThenHandsEveryFrameToTheMotionRoutine) {
    recomp::store_f32(rdram, game::kMotionSetupRiseLimit, 1.5f);
    recomp::store_f32(rdram, game::kMotionSetupRiseStep, 0.25f);
    const auto o = creature(kSlot, game::address_of::func_80040AB8, 0.0f, 0.0f, 0.0f);
    const game::ObjectMover m(rdram, o.address());
    // Before the set-up these words hold the placed ranges, and the set-up copies them into the
    // wander box. Later the motion routine keeps its target in the same words, so a second copy
    // would turn a target into a range.
    m.set_point_b(0, 10.0f);
    m.set_point_b(1, 20.0f);
    m.set_point_b(2, 30.0f);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(m.wander_half_x(), m.wander_height(), m.wander_half_z()), std::make_tuple(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(std::make_tuple(m.speed(), m.max_rise(), m.rise_step(), m.turn_divisor(), m.arrival()),
              std::make_tuple(2.0f, 1.5f, 0.25f, 32.0f, 200.0f));
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_mode(), o.anim_bank()), std::make_tuple(1, 2, 43));
    EXPECT_EQ(calls(), (Calls{"animation 40 0"}));
    // If the set-up ran again, 99 would appear as the half width; the last check still finds 10.
    m.set_point_b(0, 99.0f);  // now the routine's target
    run(kSlot);
    run(kSlot);
    // Reading the calls empties the log, so these are the two later frames alone. The set-up frame
    // itself did not call the motion routine.
    EXPECT_EQ(calls(), (Calls{"motion 40", "motion 40"}));
    EXPECT_EQ(m.wander_half_x(), 10.0f);
}

TEST_F(SmallSetupsTest, TheIdleSetUpOnlyStartsItsAnimation) {
    const auto o = creature(kSlot, game::address_of::func_80041790, 5.0f, 6.0f, 7.0f);
    // Three frames but one animation call: the start belongs to state 0 and does not repeat.
    run_frames(kSlot, 3);
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_mode(), o.anim_bank()), std::make_tuple(1, 2, 32));
    EXPECT_EQ(calls(), (Calls{"animation 40 0"}));
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(5.0f, 6.0f, 7.0f));
}

}  // namespace swimming_creatures_test
}  // namespace
