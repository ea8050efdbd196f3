// The proximity-triggered creature, the fading swooper and the drifting creature: the creatures
// that react to the current character.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "port_hooks/cheat_hooks.hpp"
#include "recompiled/creatures/creature_fixture.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/scenes_records.hpp"

namespace {

using Calls = std::vector<std::string>;
// The slot number also stands literally in the expected call texts, such as "sound 85 2 at 40" and
// "free 40", so changing it means changing those strings too.
constexpr std::uint32_t kSlot = 40;

// Counts the calls that start with the text.
int count(const Calls& calls, const std::string& start) {
    int n = 0;
    // With a search position of 0, rfind can match just at the very start, so a call that holds
    // the text further on is not counted.
    for (const auto& c : calls) n += c.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

// The tests follow the states 10 (waiting), 11 (turning to the character), 12 (acting) and 13
// (resting), then 10 again. The character starts 500 away, too far to set anything off, so a test
// that wants a reaction has to change that first.
class ProximityCreatureTest : public test::CreatureTest {
protected:
    ProximityCreatureTest() { character(500.0f, 0.0f, 0.0f); }
    game::ProximityCreatureWords words() const { return game::ProximityCreatureWords(rdram, object(kSlot).address()); }
    // Scale 1 and 4 hit points are in place before the first run, so a test can tell what the
    // set-up changed from what it left.
    game::GameObject watcher() const {
        const auto o = creature(kSlot, game::address_of::func_800407FC, 0.0f, 0.0f, 0.0f);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        o.set_hit_points(4);
        return o;
    }
};

TEST_F(ProximityCreatureTest, CallsTurnsActsWithOneFlashAndRests) {
    const auto o = watcher();
    o.set_rotation(1, 20.0f);
    // Makes the fake spawner put the flash in slot 110, where it is read back below.
    fakes.spawn_slots = {110};
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_bank(), words().timer(), o.scale(0), o.hit_points()),
              std::make_tuple(10, 41, 10, 1.0f, 4));
    // Reading the calls also empties the record, so an expectation covers just what happened since
    // the previous read.
    EXPECT_EQ(calls(), (Calls{"animation 40 2"}));
    run_frames(kSlot, 5);
    EXPECT_EQ(o.state(), 10);  // the character is 500 away
    character(0.0f, 0.0f, 99.0f);
    run(kSlot);
    EXPECT_EQ(calls(), (Calls{"sound 85 2 at 40"}));
    EXPECT_EQ(frames_in_state(kSlot, 11), 60);
    // A turning frame leaves 23/24 of the angle, so after 60 frames 20 degrees has shrunk to about
    // 1.56 rather than to 0.
    EXPECT_NEAR(o.rotation(1), 20.0f * std::pow(23.0f / 24.0f, 60.0f), 1e-3);  // toward heading 0 by 1/24
    EXPECT_EQ(calls(), (Calls{"animation 40 0"}));

    // Read once the turning is over, because both the angle and the place of the flash follow from
    // this yaw.
    const float yaw = o.rotation(1);
    // The action lasts 34 quiet frames, the flash frame and 5 more, 40 in all. The empty record
    // shows that the flash does not come early.
    run_frames(kSlot, 34);
    EXPECT_TRUE(calls().empty());
    run(kSlot);  // the 35th frame of the action: the flash
    EXPECT_EQ(calls(), (Calls{"spawn 5 321 (0,0,0) rot (0," + test::number(yaw + 50.0f) + ",0)"}));
    const auto flash = object(110);
    EXPECT_EQ(flash.callback(), game::address_of::func_8004EAC4);
    // The spawn call is given the creature's own position; the flash ends up 20 out along its
    // heading and 10 up. With a yaw near 1.56, x is 20 x sin(51.56 degrees), about 15.7.
    EXPECT_NEAR(flash.pos(0), 20.0f * std::sin((yaw + 50.0f) * 3.14159265f / 180.0f), 1e-3);
    EXPECT_EQ(flash.pos(1), 10.0f);
    EXPECT_EQ(frames_in_state(kSlot, 12), 5);
    EXPECT_EQ(calls(), (Calls{"sound 23 2 at 40", "animation 40 2"}));
    EXPECT_EQ(frames_in_state(kSlot, 13), 60);
    EXPECT_EQ(o.state(), 10);
    run(kSlot);
    EXPECT_EQ(o.state(), 11);  // still near: alerted again
}

TEST_F(ProximityCreatureTest, TheLargeVariantIsThreeTimesTheSizeWithTenHitPointsThroughTheHealthFilter) {
    for (const std::int32_t variant : {1, 2, 0}) {
        SCOPED_TRACE(variant);
        const auto o = watcher();
        // The three rounds share one slot, so the state goes back to 0 to make the next run the
        // set-up, and the variant must be written before that run.
        o.set_state(0);
        words().set_variant(variant);
        run(kSlot);
        // Variant 2 is tried as well to show that the set-up looks for the value 1, not for
        // anything other than 0.
        const bool large = variant == 1;
        EXPECT_EQ(std::make_tuple(o.scale(0), o.scale(1), o.scale(2), o.hit_points()),
                  large ? std::make_tuple(3.0f, 3.0f, 3.0f, 10) : std::make_tuple(1.0f, 1.0f, 1.0f, 4));
    }
}

TEST_F(ProximityCreatureTest, AFreeCharacterSlotCountsAsDistance0AndAFailedFlashSpawnChangesNothing) {
    const auto o = watcher();
    // The position 500 away is still in the freed slot, so reaching state 11 in the second frame
    // shows that it was not used for the distance.
    object(0).set_in_use(0);
    run_frames(kSlot, 2);
    EXPECT_EQ(o.state(), 11);
    o.set_state(12);
    // With 6 left on the timer the next frame is the flash frame, which is followed by the last 5
    // frames of the action.
    words().set_timer(6);
    // A slot of -1 stands for a failed spawn. The attempt is still recorded, and the creature
    // carries on in state 12.
    fakes.spawn_slots = {-1};
    calls();
    run(kSlot);
    EXPECT_EQ(calls(), (Calls{"spawn 5 321 (0,0,0) rot (0,50,0)"}));
    EXPECT_EQ(o.state(), 12);
}

// ---- the fading swooper ---------------------------------------------------------------------

class FadingSwooperTest : public test::CreatureTest {
protected:
    // Simple factors keep the expected numbers exact: the climb limit 1.5 and step 0.25 double to
    // 3 and 0.5, and damping halves a speed. The character is straight ahead along z and 100 up,
    // which gives the homing a height to climb to.
    FadingSwooperTest() {
        recomp::store_f64(rdram, game::kSwooperClimbScale, 2.0);
        recomp::store_f64(rdram, game::kSwooperGlideDamping, 0.5);
        character(0.0f, 100.0f, 1000.0f);
    }
    game::SwooperWords words() const { return game::SwooperWords(rdram, object(kSlot).address()); }
    game::GameObject swooper() const {
        const auto o = creature(kSlot, game::address_of::func_80042040, 0.0f, 0.0f, 0.0f);
        o.set_first_entry(20);  // entries 20.. of the draw pool
        words().set_speed(3.0f);
        words().set_climb_limit(1.5f);
        words().set_climb_step(0.25f);
        return o;
    }
};

TEST_F(FadingSwooperTest, FadesInGlidesTurnsHomesFadesOutAndFreesItselfSpinningPart2) {
    const auto o = swooper();
    words().set_delay(3);
    // First entry 20 plus part 2 is record 22. Starting at 345 makes the first step of 30 cross
    // 360.
    pool_record(22).set_anim_rotation(2, 345.0f);
    run(kSlot);  // the set-up installs the behaviour and runs it
    EXPECT_EQ(std::make_tuple(o.callback(), o.state(), words().delay(), o.flags() & 0x2000, o.colour(3)),
              std::make_tuple(game::address_of::func_800420A4, 0, 2, 0x2000u, 0));
    EXPECT_EQ(pool_record(22).anim_rotation(2), 15.0f);  // 345 + 30, wrapped
    EXPECT_EQ(frames_in_state(kSlot, 0), 2);
    // Scaling again on each of the three delay frames would have given a limit of 1.5 x 2 x 2 x 2
    // = 12.
    EXPECT_EQ(std::make_tuple(words().climb_limit(), words().climb_step()), std::make_tuple(3.0f, 0.5f));  // scaled once

    std::vector<int> opacity;
    while (o.state() == 1) {
        run(kSlot);
        opacity.push_back(o.colour(3));
    }
    EXPECT_EQ(opacity.size(), 32u);
    // Opacity rises by 8 a frame: 31 x 8 = 248, and the 32nd step would make 256, so it is held at
    // 255.
    EXPECT_EQ(std::make_tuple(opacity[0], opacity[30], opacity[31]), std::make_tuple(8, 248, 255));

    // The glide: the placed timer 0 lasts one frame, straight on at the speed without climbing.
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), words().timer(), o.pos(2), o.pos(1)), std::make_tuple(3, 120, 3.0f, 0.0f));
    // 120 frames of turning and damping in x and z; y and the vertical speed stay.
    o.set_velocity(1, 0.75f);
    run(kSlot);
    // The z speed is halved from 3 to 1.5 before the move, which takes z from 3 to 4.5.
    EXPECT_EQ(std::make_tuple(o.velocity(2), o.pos(2), o.pos(1), o.velocity(1)), std::make_tuple(1.5f, 4.5f, 0.0f, 0.75f));
    EXPECT_EQ(frames_in_state(kSlot, 3), 119);
    EXPECT_EQ(frames_in_state(kSlot, 4), 300);
    EXPECT_NEAR(o.pos(1), 100.0f, 20.0f);  // homed in on the character's height, climbing at most 3
    EXPECT_LE(std::fabs(o.velocity(1)), 3.0f);

    int frames = 0;
    // The cap of 100 frames lets the test fail on the count instead of hanging if the object is
    // not freed.
    while (o.in_use() == 1 && frames < 100) {
        run(kSlot);
        frames++;
    }
    EXPECT_EQ(frames, 32);  // 255 - 32 x 8 = -1
    EXPECT_EQ(count(calls(), "free 40"), 1);
    EXPECT_EQ(o.colour(3), 7);  // the last frame's opacity, not written after the free
}

TEST_F(FadingSwooperTest, TheSetUpLeavesAMarkedObjectAlone) {
    const auto o = swooper();
    // The mark has to be there before the first run, since an unmarked object has its callback
    // replaced in that run.
    words().set_setup_mark(1);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.callback(), o.flags()), std::make_tuple(game::address_of::func_80042040, 0u));
}

// ---- the drifting creature ------------------------------------------------------------------

class DriftingCreatureTest : public test::CreatureTest {
protected:
    DriftingCreatureTest() {
        recomp::store_f64(rdram, game::kDriftBobUp, 0.25);
        recomp::store_f64(rdram, game::kDriftBobDown, 0.5);
        recomp::store_f64(rdram, game::kDriftBackingDecay, 1.0);
        character(0.0f, 0.0f, 1000.0f);
    }
    game::DriftingCreatureWords words() const { return game::DriftingCreatureWords(rdram, object(kSlot).address()); }
    game::GameObject drifter() const { return creature(kSlot, game::address_of::func_80041268, 0.0f, 0.0f, 0.0f); }
};

TEST_F(DriftingCreatureTest, DriftsOnHeadingsOfTheRandomNumberAnd360AndBobs) {
    const auto o = drifter();
    fakes.randoms = {0xFFFF};
    run_frames(kSlot, 2);
    EXPECT_EQ(std::make_tuple(o.state(), o.anim_bank(), words().timer(), words().heading()), std::make_tuple(2, 31, 100, 360.0f));
    // The heading is a bitwise AND with 360, not a remainder: 0x97 is 151 and shares no bit with
    // 360, so it gives 0, while 0x128 is 296 and passes unchanged.
    for (const std::uint32_t r : {0x0001u, 0x0008u, 0x0128u, 0x0097u}) {
        fakes.randoms = {r, 0};
        // A timer of 1 runs out in the next frame, which then draws a heading from the first
        // random number and a timer from the second.
        words().set_timer(1);
        run(kSlot);
        EXPECT_EQ(words().heading(), static_cast<float>(r & 360));
        EXPECT_EQ(words().timer(), 100);  // (0 + 100) AND 127
    }
    // Bobbing: up by 0.25 a frame past 1, then down by 0.5 past -1, through the collision mover.
    o.set_state(2);
    words().set_speed(0.0f);
    std::vector<std::int32_t> states;
    for (int i = 0; i < 10; i++) {
        run(kSlot);
        states.push_back(o.state());
    }
    // From 0 the speed goes 0.25, 0.5, 0.75, 1.0, and 1.25 is the first value past 1, so frame 5
    // ends in state 3. Then 0.75, 0.25, -0.25, -0.75 and -1.25 bring state 2 back in frame 10.
    EXPECT_EQ(states, (std::vector<std::int32_t>{2, 2, 2, 2, 3, 3, 3, 3, 3, 2}));
    // One move for each of the 4 heading frames and the 10 bobbing frames; the two starting frames
    // add none.
    EXPECT_EQ(count(calls(), "collision move"), 14);
}

TEST_F(DriftingCreatureTest, TheCharacterWithin300BringsTheCallTheTurnAndTheRetreatWithSixteenPuffs) {
    const auto o = drifter();
    run_frames(kSlot, 2);
    calls();
    character(0.0f, 0.0f, 299.0f);
    run(kSlot);
    EXPECT_EQ(o.state(), 10);
    run(kSlot);
    EXPECT_EQ(frames_in_state(kSlot, 11), 30);
    auto seen = calls();
    EXPECT_EQ(count(seen, "sound 81 2 at 40"), 1);
    EXPECT_EQ(frames_in_state(kSlot, 12), 32);
    seen = calls();
    // 16 puffs over the 32 frames of state 12 come to one for every two frames.
    EXPECT_EQ(count(seen, "spawn 6 387"), 16);
    const auto puff = object(100);
    EXPECT_EQ(std::make_tuple(puff.callback(), puff.flags() & 0x1000, puff.scale(0)),
              std::make_tuple(game::address_of::func_8002C3AC, 0x1000u, 0.2f));
    EXPECT_NEAR(puff.pos(1), o.pos(1) + 5.0f, 1e-4);

    // Backing away at 5 while the character stays within 300 (5 - 1 after the step), decaying
    // once it is gone; back to drifting after 500 frames.
    character(o.pos(0), o.pos(1), o.pos(2) + 100.0f);
    run(kSlot);
    EXPECT_EQ(words().speed(), 4.0f);
    character(0.0f, 0.0f, 2000.0f);
    run_frames(kSlot, 3);
    EXPECT_EQ(words().speed(), 1.0f);
    // The frame at speed 4, the three decaying frames and these 496 make up the 500.
    EXPECT_EQ(frames_in_state(kSlot, 13), 496);
    // The speed reads 0 when drifting resumes; a decay of 1 a frame with no stop would have gone
    // far below that.
    EXPECT_EQ(std::make_tuple(o.state(), words().speed()), std::make_tuple(1, 0.0f));
}

TEST_F(DriftingCreatureTest, ABobUpwardIsNotInterruptedUntilItReturnsToState2) {
    const auto o = drifter();
    run_frames(kSlot, 2);
    o.set_state(3);
    words().set_speed(0.0f);
    character(0.0f, 0.0f, 100.0f);
    // The speed goes to -0.5 and then -1.0, which is not yet past -1, so the near character is
    // still ignored.
    run_frames(kSlot, 2);
    EXPECT_EQ(o.state(), 3);
    run(kSlot);  // 0 - 0.5 x 3 is below -1: back to 2, and the check follows the step
    EXPECT_EQ(o.state(), 10);
}

}  // namespace
