// The player's stick, ground motion, jumps, water entry, swimming and flight, and its collision
// step over a small synthetic stage: standing, walking off a ledge, landing after falls of
// different lengths.
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/world/stage_geometry.hpp"
#include "recompiled/world_records.hpp"
#include "support/game_fakes.hpp"

namespace {
namespace player_motion_test {

using game::PlayerObject;
using game::PlayerPlayState;
using Calls = std::vector<std::string>;

// The slot, the type, the stage and the character, which is 1, all differ, so a routine that
// indexes a table by the wrong one of them misses the values staged here.
constexpr std::uint32_t kInput = 0x80530000, kSlot = 2, kType = 3, kStage = 4;
constexpr double kPi = 3.14159265358979323846;


// A player of character 1 with its tuning values staged by hand. Each test sets the stick, the
// counters and the object's state, then runs single routines of the player frame instead of a
// whole frame.
class PlayerMotionTest : public test::ObjectTest {
protected:
    const PlayerPlayState play{rdram, game::kPlayState};
    const game::GameObject o = place(kSlot, kType, 0.0f, 0.0f, 0.0f);
    const PlayerObject w{rdram, o.address()};
    const game::PlayerInput input{rdram, kInput};
    test::GameFakes fakes{test::Routine::kPlaySound, test::Routine::kSpawnBare, test::Routine::kSpawn};

    PlayerMotionTest() {
        fakes.next_slot = 50;
        w.set_character(1);
        // The record points back to the object that names character 1 above. Both directions are
        // set, so a routine can start from either.
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).set_object_slot(kSlot);
        game::PlayState(rdram, game::kPlayState).set_hold_counters(1, input.hold_address(0));
        // Character 0 gets counters of its own, apart from character 1's, so a press made for
        // character 1 can't be read through character 0.
        game::PlayState(rdram, game::kPlayState).set_hold_counters(0, kInput + 0x200 + game::PlayerInput::kHold);
        for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, 1.0f);
        // Each pair holds pi and 180, the two constants for turning degrees into radians. They
        // live in game memory, so the test has to supply them.
        for (const std::uint32_t pair : {game::kStickSinRadians, game::kStickCosRadians}) {
            recomp::store_f64(rdram, pair, kPi);
            recomp::store_f64(rdram, pair + 8, 180.0);
        }
        recomp::store_f32(rdram, game::kGravity, 4.0f);
        // Far below the player, so no test is in water until it raises the level itself.
        recomp::store_f32(rdram, game::kWaterLevel, -1000.0f);
        // Three different factors tell the cases apart: with the stick deflected on the ground the
        // speed is kept whole, and in the air it is halved.
        recomp::store_f32(rdram, game::kAirFriction, 0.5f);
        recomp::store_f32(rdram, game::kStillFriction, 0.25f);
        recomp::store_f32(rdram, game::kDeflectedFriction, 1.0f);
        game::PlayerParams::element(rdram, game::kPlayerParams, kType).set_walk_speed(128);
        game::PlayerParams::element(rdram, game::kPlayerParams, kType).set_jump_speed(200);
        // The three sounds have different numbers, so a noted line tells which table it came from.
        recomp::store_s16(rdram, game::kJumpSounds + 2 * kType, 44);
        recomp::store_s16(rdram, game::kLandingSound, 55);
        recomp::store_s16(rdram, game::kHurtSounds + 2 * kType, 66);
        game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, kType).set_scale(1.0f);
        o.set_first_entry(0);
        pool_record(1).set_contact_size(0, 10.0f);
        play.set_stage(kStage);
    }
    game::StickBlock stick() const {
        return game::StickBlock(rdram, game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).stick_address());
    }
    // Runs the stick step on the given raw values. The block keeps its contents between calls,
    // which the count of unchanged frames depends on.
    void read_stick(std::int16_t x, std::int16_t y) {
        input.set_stick_x(x);
        input.set_stick_y(y);
        recomp::call<void>(rdram, &ctx, func_80073B80, input.hold_address(0), stick().address());
    }
    void run(RecompiledFunction* fn) { recomp::call<void>(rdram, &ctx, fn, o.address()); }
    // The counter is how long the action has been held: 1 is a fresh press, 0 a release.
    void press(std::uint32_t action, std::int32_t counter) const { input.set_hold(action, counter); }
    game::CollisionResult record() const {
        return game::CollisionResult(rdram, game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).collision_address());
    }
};

TEST_F(PlayerMotionTest, TheStickBlock) {
    read_stick(3, 3);
    // The length of (3, 3) is about 4.24 and is cut to 4, which is still too little to count as
    // deflected; 7 in the next reading is enough.
    EXPECT_EQ(std::make_tuple(stick().deflected(), stick().magnitude()), std::make_tuple(std::int16_t{0}, std::int16_t{4}));
    read_stick(7, 0);
    EXPECT_EQ(stick().deflected(), 1);
    read_stick(80, 80);  // 45 degrees: no diagonal correction, and the magnitude stops at 80
    // The raw length would be about 113. The count is 0 because the stick has just moved here from
    // (7, 0).
    EXPECT_EQ(std::make_tuple(stick().corrected(0), stick().magnitude(), stick().unchanged_frames()),
              std::make_tuple(std::int16_t{80}, std::int16_t{80}, std::int16_t{0}));
    read_stick(80, 80);
    EXPECT_EQ(stick().unchanged_frames(), 1);
    // At 0x3FFF the count stays put, so a stick held still for long can't make it wrap.
    stick().set_unchanged_frames(0x3FFF);
    read_stick(80, 80);
    EXPECT_EQ(stick().unchanged_frames(), 0x3FFF);
}

TEST_F(PlayerMotionTest, AccelerationFrictionAndTheTurn) {
    stick().set_deflected(1);
    stick().set_magnitude(40);
    play.set_stick_direction(90.0f);  // along +x
    w.set_grounded(1);
    run(func_8007E370);
    // A full stick share on the ground: magnitude 40 along +x gives a speed of 40, and the
    // friction of 1 leaves it so.
    EXPECT_NEAR(w.speed_x(), 40.0f, 1e-4);
    w.set_speed_x(0.0f);
    w.set_grounded(0);
    o.set_player_mode(10);
    run(func_8007E370);
    // 40 * 0.375 * 0.5 = 7.5. The speed was cleared first so that nothing of the 40 remains.
    EXPECT_NEAR(w.speed_x(), 40.0f * 0.375f * 0.5f, 1e-4);  // airborne and hurt, then the air's friction

    // The turn ends exactly on the stick's direction instead of passing it.
    w.set_heading(85.0f);
    recomp::call<void>(rdram, &ctx, func_8007E570, o.address(), 1.0f);
    EXPECT_EQ(w.heading(), 90.0f);
    w.set_heading(350.0f);
    // From 350 to 10 the short way is 20 degrees through 0, so the heading must grow to 352.5 and
    // not shrink.
    play.set_stick_direction(10.0f);
    recomp::call<void>(rdram, &ctx, func_8007E570, o.address(), 0.25f);  // 2.5 degrees the short way
    EXPECT_EQ(w.heading(), 352.5f);
}

TEST_F(PlayerMotionTest, WalkingJumpingAndFalling) {
    w.set_grounded(1);
    w.set_speed_x(128.0f);
    run(func_8007DB14);
    EXPECT_EQ(std::make_tuple(w.displacement(0), o.velocity(0)), std::make_tuple(2.0f, 2.0f));
    press(13, 5);  // crouching slows the walk
    run(func_8007DB14);
    // Nothing clears the displacement between the calls, so it adds up: 2.0 from the upright step
    // and 0.5, a quarter of it, from the crouched one.
    EXPECT_EQ(w.displacement(0), 2.5f);
    press(13, 0);

    press(15, 1);
    run(func_8007D310);
    // The jump leaves the ground in mode 6 with 16 frames of hold, and takes its gravity step from
    // the staged gravity of 4.
    EXPECT_EQ(std::make_tuple(w.grounded(), o.player_mode(), o.velocity(1), w.jump_hold(), w.gravity_step()),
              std::make_tuple(std::int16_t{0}, std::uint16_t{6}, 22.0f, std::int16_t{16}, 4.0f));
    EXPECT_EQ(fakes.noted("sound "), (Calls{"sound 44 1"}));
    // Holding the jump keeps the rise; letting go ends the hold and gravity starts.
    run(func_8007DB14);
    EXPECT_EQ(std::make_tuple(w.jump_hold(), o.velocity(1), w.airborne_frames()), std::make_tuple(std::int16_t{15}, 22.0f, std::int16_t{1}));
    press(15, 0);
    run(func_8007DB14);
    // Once the button is let go, gravity acts in the same frame: 22 - 4 = 18.
    EXPECT_EQ(std::make_tuple(w.jump_hold(), o.velocity(1)), std::make_tuple(std::int16_t{0}, 18.0f));

    // With flight time left the jump becomes a flight.
    w.set_grounded(1);
    w.set_flight_time(100);
    press(15, 2);
    run(func_8007D310);
    EXPECT_EQ(std::make_tuple(o.player_mode(), w.medium(), o.velocity(1)), std::make_tuple(std::uint16_t{16}, std::int16_t{2}, 10.0f));
}

TEST_F(PlayerMotionTest, LocomotionModesAndTheWater) {
    stick().set_deflected(1);
    stick().set_magnitude(60);
    run(func_80073174);
    // Magnitude 60 gives mode 2 and magnitude 20, below, gives mode 1.
    EXPECT_EQ(std::make_tuple(o.player_mode(), o.anim_id()), std::make_tuple(std::uint16_t{2}, std::int16_t{2}));
    stick().set_magnitude(20);
    run(func_80073174);
    EXPECT_EQ(o.player_mode(), 1);

    // The player stands at height 0, so a level of 10 puts it under water without moving it.
    recomp::store_f32(rdram, game::kWaterLevel, 10.0f);
    recomp::store_s16(rdram, game::kSplashSound, 77);
    run(func_80073174);
    EXPECT_EQ(std::make_tuple(o.player_mode(), w.medium()), std::make_tuple(std::uint16_t{12}, std::int16_t{1}));
    EXPECT_EQ(std::make_tuple(fakes.noted("sound "), fakes.spawned.size(), fakes.spawned.at(0).type),
              std::make_tuple(Calls{"sound 77 0"}, std::size_t{1}, 408u));
    EXPECT_EQ(PlayerObject(rdram, object(50).address()).lifetime(), 180);
    // Leaving and entering again within the cooldown: the sound, no splash.
    o.set_pos(1, 20.0f);
    w.set_grounded(1);
    run(func_80073174);
    EXPECT_EQ(std::make_tuple(w.medium(), w.grounded()), std::make_tuple(std::int16_t{0}, std::int16_t{0}));
    o.set_pos(1, 0.0f);
    run(func_80073174);
    // The counts run over both entries: two sounds but still one splash.
    EXPECT_EQ(std::make_tuple(fakes.noted("sound ").size(), fakes.spawned.size()), std::make_tuple(std::size_t{2}, std::size_t{1}));
}

TEST_F(PlayerMotionTest, SwimStrokesAndTheClimbLimit) {
    press(15, 1);
    run(func_8007DFF4);
    EXPECT_EQ(std::make_tuple(o.player_mode(), o.velocity(1), w.jump_hold()), std::make_tuple(std::uint16_t{13}, 7.0f, std::int16_t{16}));
    // Clearing the velocity makes a second stroke visible, as it would set the 7 again. The
    // button's counter is still 1, so only the unspent hold prevents it.
    o.set_velocity(1, 0.0f);
    run(func_8007DFF4);  // the hold is not spent: no second stroke
    EXPECT_EQ(o.velocity(1), 0.0f);

    recomp::store_f64(rdram, game::kClimbLimitDivisor, 600.0);
    recomp::store_f64(rdram, game::kClimbLimitBase, 0.0);
    recomp::store_f64(rdram, game::kClimbStep, 1.0);
    w.set_flight_time(300);  // half the flight left: the climb stops at 5
    // The limit is checked before the step is added: 4.5 is below 5 and climbs to 5.5, and the
    // second call then adds nothing.
    o.set_velocity(1, 4.5f);
    run(func_8007DD6C);
    run(func_8007DD6C);
    EXPECT_EQ(o.velocity(1), 5.5f);
    // More flight time raises the limit above 5.5, so the climb goes on by one step.
    w.set_flight_time(900);
    run(func_8007DD6C);
    EXPECT_EQ(o.velocity(1), 6.5f);
}

// Puts the same player on a flat floor at height 0. It rests with its position 1 above the floor,
// which is why the landings below must also end at 1.
class PlayerCollisionTest : public PlayerMotionTest {
protected:
    test::StageGeometry stage{rdram, kStage};
    PlayerCollisionTest() {
        stage.add({0, 0, 0}, test::StageGeometry::floor(0, 200));
        o.set_pos(1, 1.0f);
        w.set_grounded(1);
        record().set_normal(1, 1.0f);
        // No grace and no earlier contact are left over, so a step beyond the edge is seen as
        // leaving the ground in that very frame.
        recomp::store_u16(rdram, game::kGroundGrace, 0);
        recomp::store_u16(rdram, game::kPreviousContact, 0);
    }
    // Lands in a single call: from height 5 a displacement of -10 would end at -5, so the floor at
    // 0 is crossed. The count of airborne frames is written directly and not built up by falling.
    void land_after(std::int16_t frames) {
        w.set_grounded(0);
        o.set_player_mode(6);
        w.set_airborne_frames(frames);
        o.set_pos(0, 20.0f);
        o.set_pos(1, 5.0f);
        o.set_pos(2, -30.0f);
        w.set_displacement(1, -10.0f);
        run(func_8007D434);
    }
};

TEST_F(PlayerCollisionTest, StandingWalkingAndWalkingOff) {
    w.set_displacement(0, 5.0f);
    w.set_displacement(1, -3.0f);  // discarded on a flat floor
    run(func_8007D434);
    // The sideways 5 is applied in full and the height stays at 1. platform() is 0 for the one
    // piece of floor, and 0xFFFF once the player stands on none.
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), w.grounded(), play.platform()),
              std::make_tuple(5.0f, 1.0f, std::int16_t{1}, std::uint16_t{0}));
    o.set_pos(0, 250.0f);  // beyond the floor's edge
    run(func_8007D434);
    EXPECT_EQ(std::make_tuple(w.grounded(), o.velocity(1), play.platform()),
              std::make_tuple(std::int16_t{0}, 2.0f, std::uint16_t{0xFFFF}));
}

TEST_F(PlayerCollisionTest, LandingsByTheLengthOfTheFall) {
    o.set_hit_points(200);
    struct Case {
        std::int16_t frames;
        std::uint16_t mode;
        std::size_t sounds;
        // The hit points carry over from case to case: 28 frames are silent, 29 make the sound, 44
        // also lead to mode 9, 90 cost 10 (200 to 190) and 200 cost 100 (190 to 90). The order of
        // the cases therefore matters.
        std::int32_t hit_points;
    } cases[] = {{28, 0, 0, 200}, {29, 0, 1, 200}, {44, 9, 1, 200}, {90, 9, 1, 190}, {200, 9, 1, 90}};
    for (const Case& c : cases) {
        // Cleared for each case, so the number of sounds is that of one landing.
        fakes.notes.clear();
        land_after(c.frames);
        EXPECT_EQ(std::make_tuple(w.grounded(), o.player_mode(), fakes.noted("sound ").size(), o.hit_points(), w.airborne_frames()),
                  std::make_tuple(std::int16_t{1}, c.mode, c.sounds, c.hit_points, std::int16_t{0}))
            << c.frames;
        EXPECT_NEAR(o.pos(1), 1.0f, 1e-4) << c.frames;
    }
    fakes.notes.clear();
    o.set_hit_points(200);
    o.set_player_mode(15);
    w.set_grounded(0);
    // Longer than the 90 frames that cost hit points above, so unchanged hit points and an
    // unchanged count show that the landing's effects were skipped.
    w.set_airborne_frames(120);
    o.set_pos(1, 5.0f);
    run(func_8007D434);  // the goal sequence lands without any of it
    EXPECT_EQ(std::make_tuple(o.player_mode(), w.airborne_frames(), o.hit_points()), std::make_tuple(std::uint16_t{15}, std::int16_t{120}, 200));
}

}  // namespace player_motion_test
}  // namespace
