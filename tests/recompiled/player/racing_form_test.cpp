// The stage-6 racing form: the dispatcher and the race handler's order, the speed rules (gas,
// brake, ceiling, coasting, the start lock and the finish), the lagging velocity, skids, the
// trail's intervals, the squash, the motion on the ground and in the air with wall bumps and the
// landing, and the two puffs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/player/form_fixture.hpp"

namespace {
namespace racing_form_test {

using namespace test::forms;
using game::RacingForm;

constexpr std::uint16_t kRacingType = 8;
constexpr double kPi = 3.14159265358979323846;
// Button numbers passed to hold() together with a frame count; the speed cases pass a count of 0
// for a button that is not pressed.
constexpr std::uint32_t kGas = 15, kBrake = 14;

float engine_pitch = 0.0f;
// Under the MIPS calling convention the first float argument arrives in f12, so this fake keeps
// the pitch that the race handler passes to func_8000903C.
void engine(std::uint8_t*, RegisterContext* c) { engine_pitch = c->f[12].fl; }
std::uint32_t part_frame = 0;
// r[6] is a2, the third integer argument, which is the only one the puff test looks at.
void set_part_frame(std::uint8_t*, RegisterContext* c) { part_frame = static_cast<std::uint32_t>(c->r[6]); }
// Adding 360 before fmod brings a negative angle into 0 to 360: -90 becomes 270, and 450 becomes
// 90. An input below -360 would still come out negative.
void wrap_degrees(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, std::fmod(c->f[12].fl + 360.0f, 360.0f)); }

// The two stage tests: the push-out moves by the displacement and reports walls; the probe
// reports ground and what it crossed.
struct StageAnswers {
    // The ground answer is shared by both fakes, while walls is reported by the push-out alone and
    // crossed by the probe alone. A test can therefore tell a wall met by the move from one found
    // by the sweep afterwards.
    std::uint8_t walls = 0, ground = 0, crossed = 0;
    float pushed[3] = {};
} stage;
void push_out(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, s, radius, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, c);
    (void)s, (void)radius;
    const game::CollisionResult r(rdram, record);
    // Kept before anything else is computed, so that a test can check the displacement the form
    // asked for and not just where it ended up.
    stage.pushed[0] = dx, stage.pushed[1] = dy, stage.pushed[2] = dz;
    r.set_recorded(stage.ground);
    r.set_hits(stage.walls);
    // The full displacement is applied even when walls are reported. A bump therefore shows in the
    // speeds and sounds of a test, not in a shortened move.
    r.set_position(0, x + dx);
    r.set_position(1, y + dy);
    r.set_position(2, z + dz);
}
void probe(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record] = recomp::args<std::uint32_t>(rdram, c);
    const game::CollisionResult r(rdram, record);
    r.set_recorded(stage.ground);
    r.set_hits(stage.crossed);
    // The ground test expects this 7 back as play.surface(), and 0xFFFF as play.platform() once
    // the form has left the ground.
    r.set_origin_placement(7);
    r.set_last_placement(0xFFFF);
}

// Fixture for a racing form standing on flat ground. The recompiled routines read their constants
// from game memory, so the constructor has to write them before a routine runs; the expected
// numbers in the tests are worked out from these values.
class RacingTest : public FormTest {
protected:
    const RacingForm r{rdram, o.address()};
    const game::PlayerPlayState play{rdram, game::kPlayState};
    test::GameOverrides callees{{"func_8000903C", engine}, {"func_800180F0", push_out}, {"func_80019F78", probe},
                                {"func_800242F0", set_part_frame}};

    RacingTest() : FormTest(kRacingType) {
        fakes.install({test::Routine::kPlaySound, test::Routine::kSpawn});
        // stage is a global that outlives a test, so it is cleared here; otherwise a wall or
        // ground answer from an earlier test would steer the next one.
        stage = {};
        // Constants stored as doubles. An entry at "+ 8" is the second double of a pair, eight
        // bytes after the first.
        const struct {
            std::uint32_t address;
            double value;
        } doubles[] = {
            {game::kRacingSinRadians, kPi}, {game::kRacingSinRadians + 8, 180.0}, {game::kRacingCosRadians, kPi},
            {game::kRacingCosRadians + 8, 180.0}, {game::kTrailRadians, kPi}, {game::kTrailRadians + 8, 180.0},
            {game::kGasFactors, 1.5}, {game::kGasFactors + 8, 1.1}, {game::kBrakeFactor, 0.5}, {game::kCoastFactor, 0.9},
            {game::kStopThreshold, 0.1}, {game::kFinishFriction, 0.8}, {game::kRacingGravityFactor, 1.0},
            {game::kRacingTurnSpeed, 5.0}, {game::kSquashFactor, 0.1}, {game::kTrailThresholds, 0.6},
            {game::kTrailThresholds + 8, 0.3}, {game::kGroundBumpFactors, 0.5}, {game::kGroundBumpFactors + 8, 0.25},
            {game::kAirBumpFactors, 0.6}, {game::kAirBumpFactors + 8, 0.3}, {game::kTrailPuffRise, 2.0},
            {game::kTrailPuffGrowth, 1.5}, {game::kSkidPuffGrowth, 2.0},
        };
        for (const auto& d : doubles) recomp::store_f64(rdram, d.address, d.value);
        // The four puff scales differ on purpose: a test that reads 0.4 or 0.5 knows whether a
        // type 400 puff came from a skid or from a landing.
        recomp::store_f32(rdram, game::kTrailLeftScale, 0.2f);
        recomp::store_f32(rdram, game::kTrailRightScale, 0.3f);
        recomp::store_f32(rdram, game::kSkidPuffScale, 0.4f);
        recomp::store_f32(rdram, game::kLandingPuffScale, 0.5f);
        // With a gravity factor of 1.0 this gives the gravity step of 4.0 that the ground test
        // expects after walking off an edge.
        recomp::store_f32(rdram, game::kGravity, 4.0f);
        recomp::store_s16(rdram, game::kSkidSound, 0x42);
        recomp::store_s16(rdram, game::kWallBumpSound, 0x44);
        // Low enough to be reached in one frame of gas: 18 x 1.1 = 19.8 is cut to 19.
        r.set_ceiling(19.0f);
        w.set_grounded(1);
        record().set_normal(1, 1.0f);
    }
    // The steps take the object's address, unlike the dispatcher and the puff callbacks, which
    // take a slot number.
    void run(RecompiledFunction* fn) { recomp::call<void>(rdram, &ctx, fn, o.address()); }
    // Counts the log entries that begin with "sound ", starting at index from. With the default of
    // 0 the count runs from the last calls().clear(), so a test that counts twice without clearing
    // gets a running total.
    int sounds(std::size_t from = 0) const {
        return static_cast<int>(std::count_if(calls().begin() + static_cast<std::ptrdiff_t>(from), calls().end(),
                                              [](const std::string& c) { return c.rfind("sound ", 0) == 0; }));
    }
};

// The handlers are replaced by recorders that log their names, which leaves the dispatcher's own
// order as the thing compared. Mode 11 has no handler here, so just the two steps before and the
// two after remain.
TEST_F(RacingTest, DispatcherRunsTheModeHandlerInsideItsChain) {
    test::GameOverrides recorded{FORM_RECORDED(func_80073B80), FORM_RECORDED(func_80077164), FORM_RECORDED(func_8007B0D4),
                                 FORM_RECORDED(func_8007928C), FORM_RECORDED(func_8007B4C4), FORM_RECORDED(func_80072FB0)};
    using V = std::vector<std::string>;
    const V before = {"func_80073B80", "func_80077164"}, after = {"func_8007B4C4", "func_80072FB0"};
    for (const auto& [mode, handler] : std::vector<std::pair<std::uint16_t, V>>{{0, {"func_8007B0D4"}}, {15, {"func_8007928C"}}, {11, {}}}) {
        o.set_player_mode(mode);
        calls().clear();
        recomp::call<void>(rdram, &ctx, func_80079180, kSlot);
        V expected = before;
        expected.insert(expected.end(), handler.begin(), handler.end());
        expected.insert(expected.end(), after.begin(), after.end());
        EXPECT_EQ(calls(), expected) << "mode " << mode;
    }
    // With the steps replaced, what changes now is the dispatcher's own work: height 10 at scale
    // 0.5 is published as 50, which is 40 above the object, and the displacement is cleared for
    // the next frame.
    o.set_pos(1, 10.0f);
    o.set_scale(1, 0.5f);
    w.set_displacement(0, 3.0f);
    recomp::call<void>(rdram, &ctx, func_80079180, kSlot);
    EXPECT_EQ(std::make_tuple(game::PlayState(rdram, game::kPlayState).player_pos(1), w.displacement(0)), std::make_tuple(50.0f, 0.0f));
}

TEST_F(RacingTest, RaceHandlerTurnsAtSpeedThenRunsItsStepsAndTheEngine) {
    using V = std::vector<std::string>;
    test::GameOverrides steps{FORM_RECORDED(func_8007E570), FORM_RECORDED(func_8007B324), FORM_RECORDED(func_8007B228),
                              FORM_RECORDED(func_8007AF30), FORM_RECORDED(func_8007AC28), FORM_RECORDED(func_8007B1CC)};
    // The stick is deflected in both rounds, so speed alone decides whether the form turns. The
    // limit is 5.0 and a speed of exactly 5.0 does not turn, so the comparison is strict.
    stick().set_deflected(1);
    for (const auto& [speed, turns] : std::vector<std::pair<float, bool>>{{5.0f, false}, {24.0f, true}}) {
        r.set_speed(speed);
        calls().clear();
        run(func_8007B0D4);
        V expected = {"func_8007B324", "func_8007B228", "func_8007AF30", "func_8007AC28", "func_8007B1CC"};
        // Turning goes in front of the speed step, so the later velocity step already sees the new
        // heading.
        if (turns) expected.insert(expected.begin(), "func_8007E570");
        EXPECT_EQ(calls(), expected) << "speed " << speed;
        // The pitch rises linearly with speed: 5 gives 5 x 1.5 / 24 + 0.5 = 0.8125, and 24 gives
        // 2.0.
        EXPECT_FLOAT_EQ(engine_pitch, static_cast<float>(speed * 1.5 / 24.0 + 0.5));
    }
}

// Each row runs one frame from a given speed. Gas from 0 yields 3, which a factor alone could not.
// The two gas factors show at 10 and 12: gas with brake makes 10 x 1.5 x 0.5 = 7.5, while 12
// already takes 1.1. Coasting from 0.1 gives 0.09, under the stop threshold of 0.1, and ends at 0.
// In the air and after the finish the gas is ignored, leaving 10 x 0.9 = 9 and 10 x 0.8 = 8.
TEST_F(RacingTest, SpeedFromGasBrakeFrictionAndTheStartLock) {
    const struct {
        const char* what;
        float v;
        std::int16_t grounded;
        bool gas, brake;
        std::uint16_t control;
        float expected;
    } cases[] = {
        {"gas from standstill", 0.0f, 1, true, false, 0, 3.0f},
        {"gas from 12", 12.0f, 1, true, false, 0, static_cast<float>(12.0 * 1.1)},
        {"gas and brake", 10.0f, 1, true, true, 0, 7.5f},
        {"gas at the ceiling", 18.0f, 1, true, false, 0, 19.0f},
        {"brake", 4.0f, 1, false, true, 0, 2.0f},
        {"coasting", 10.0f, 1, false, false, 0, 9.0f},
        {"coasting to a stop", 0.1f, 1, false, false, 0, 0.0f},
        {"gas in the air", 10.0f, 0, true, false, 0, 9.0f},
        {"locked before the start", 0.0f, 1, true, false, RacingForm::kSpeedLocked, 0.0f},
        {"finished", 10.0f, 1, true, false, RacingForm::kFinished, 8.0f},
    };
    for (const auto& c : cases) {
        r.set_speed(c.v);
        w.set_grounded(c.grounded);
        hold(kGas, c.gas ? 3 : 0);
        hold(kBrake, c.brake ? 1 : 0);
        r.set_control(c.control);
        // Reset for each row, because an airborne row leaves -2 behind, which would otherwise add
        // to the next one.
        o.set_velocity(1, 0.0f);
        w.set_gravity_step(2.0f);
        run(func_8007B324);
        EXPECT_EQ(r.speed(), c.expected) << c.what;
        EXPECT_EQ(o.velocity(1), c.grounded == 1 ? 0.0f : -2.0f) << c.what;  // the fall only in the air
    }
}

// Per frame the velocity closes 1/35 of its distance to speed times facing. From 0 towards 35 it
// becomes 1, then 1 + 34/35, which is the (35 + 34) / 35 checked at the end. The vertical velocity
// passes into the displacement without lag.
TEST_F(RacingTest, VelocityFollowsTheFacingWithALag) {
    w.set_heading(90.0f);
    r.set_speed(35.0f);
    o.set_velocity(1, -3.0f);
    run(func_8007B228);
    EXPECT_FLOAT_EQ(w.speed_x(), 1.0f);
    // The cosine of 90 degrees is not exactly 0 in floating point, hence the tolerance.
    EXPECT_NEAR(w.speed_z(), 0.0f, 1e-5);
    EXPECT_EQ(std::make_tuple(w.displacement(0), w.displacement(1)), std::make_tuple(w.speed_x(), -3.0f));
    run(func_8007B228);
    EXPECT_FLOAT_EQ(w.speed_x(), (35.0f + 34.0f) / 35.0f);
}

TEST_F(RacingTest, SkidsMakeAPuffEveryFifthFrame) {
    w.set_displacement(0, 1.0f);  // moving along x, facing along z: 90 degrees apart
    r.set_speed(10.0f);
    for (int n = 0; n < 4; n++) run(func_8007AF30);
    EXPECT_EQ(std::make_tuple(r.skid_frames(), fakes.spawned.size(), sounds()), std::make_tuple(std::int16_t{4}, std::size_t{0}, 0));
    run(func_8007AF30);
    ASSERT_EQ(fakes.spawned.size(), 1u);
    EXPECT_EQ(std::make_tuple(r.skid_frames(), sounds(), fakes.spawned[0].type, fakes.spawned[0].at.y),
              std::make_tuple(std::int16_t{0}, 1, 400u, 5.0f));
    // The first spawn lands in slot 50, so the puff's fields can be read from there.
    const game::GameObject puff = object(50);
    EXPECT_EQ(std::make_tuple(puff.callback(), game::FormEffect(rdram, puff.address()).life(), puff.scale(2)),
              std::make_tuple(game::address_of::func_8007AB6C, 15, 0.4f));
    // Three skidding frames first bring the count to 3; without them it would be 0 already and the
    // reset could not be seen.
    for (int n = 0; n < 3; n++) run(func_8007AF30);
    r.set_speed(2.5f);  // one slow frame resets the count
    run(func_8007AF30);
    EXPECT_EQ(r.skid_frames(), 0);
}

TEST_F(RacingTest, TrailIntervalsShortenWithSpeedAndEachMakesTwoPuffs) {
    test::GameOverrides wrap{{"func_8000ADE0", wrap_degrees}};
    const struct {
        float speed, interval;
        std::int32_t life;
    } cases[] = {{24.0f * 0.7f, 4.0f, 15}, {24.0f * 0.5f, 5.0f, 20}, {0.0f, 7.0f, 25}};
    for (const auto& c : cases) {
        fakes.spawned.clear();
        // Puts the next pair back into slots 50 and 51, where the checks below look for it.
        fakes.next_slot = 50;
        r.set_speed(c.speed);
        // A wait of 0 makes the first call spawn at once and load the new interval.
        r.set_trail_wait(0.0f);
        o.set_pos(0, 100.0f);
        run(func_8007AC28);
        EXPECT_EQ(r.trail_wait(), c.interval);
        ASSERT_EQ(fakes.spawned.size(), 2u);
        // Facing +z: both puffs 50 behind it and 10 to either side, 20 up.
        EXPECT_EQ(std::make_tuple(fakes.spawned[0].type, fakes.spawned[0].at.y, object(50).colour(3),
                                  game::FormEffect(rdram, object(51).address()).life()),
                  std::make_tuple(394u, 20.0f, std::uint8_t{128}, c.life));
        EXPECT_NEAR(fakes.spawned[0].at.x, 110.0f, 1e-3);
        EXPECT_NEAR(fakes.spawned[1].at.x, 90.0f, 1e-3);
        EXPECT_NEAR(fakes.spawned[0].at.z, -50.0f, 1e-3);
        EXPECT_EQ(std::make_tuple(object(50).scale(0), object(51).scale(0), object(51).callback()),
                  std::make_tuple(0.2f, 0.3f, game::address_of::func_8007AAC0));
        int frames = 0;
        // Counts the calls up to the next pair. An interval of 4 takes four calls to run down and
        // the fifth spawns, hence interval + 1. The limit of 20 ends the loop if no pair comes.
        do {
            run(func_8007AC28);
            frames++;
        } while (fakes.spawned.size() == 2 && frames < 20);
        EXPECT_EQ(frames, static_cast<int>(c.interval) + 1) << "speed " << c.speed;
    }
}

// The countdown drops first and the scale is set from what is left: 3 becomes 2 and the scale is 2
// x (1 + 2 x 0.1) = 2.4. At 0 it is exactly the base scale of 2.
TEST_F(RacingTest, SquashCountsDownToTheBaseScale) {
    r.set_base_scale(2.0f);
    r.set_squash(3);
    run(func_8007B1CC);
    EXPECT_FLOAT_EQ(o.scale(1), 2.4f);
    run(func_8007B1CC);
    run(func_8007B1CC);
    EXPECT_EQ(std::make_tuple(r.squash(), o.scale(0), o.scale(2)), std::make_tuple(std::int16_t{0}, 2.0f, 2.0f));
    o.set_scale(0, 5.0f);
    run(func_8007B1CC);
    EXPECT_EQ(o.scale(0), 5.0f);  // nothing while the countdown is 0
}

// On the ground the vertical displacement of 7 is not used: the height stays 0 and the push-out is
// given 0 for y.
TEST_F(RacingTest, GroundMotionBumpsWallsAndWalksOff) {
    w.set_displacement(0, 3.0f);
    w.set_displacement(1, 7.0f);
    w.set_displacement(2, 4.0f);
    r.set_speed(10.0f);
    w.set_speed_x(2.0f);
    stage.walls = 1;
    stage.ground = 1;
    run(func_8007B4C4);
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2), play.surface()), std::make_tuple(3.0f, 0.0f, 4.0f, std::uint16_t{7}));
    // The contact counted as ground: no bump.
    EXPECT_EQ(std::make_tuple(r.speed(), sounds()), std::make_tuple(10.0f, 0));
    // The same contact without ground is a wall: the speed falls to 10 x 0.25 = 2.5 and the
    // lagging velocity to 2 x 0.5 = 1. The probe finds no ground either, so the form becomes
    // airborne in the same frame.
    stage.ground = 0;
    run(func_8007B4C4);
    EXPECT_EQ(std::make_tuple(r.speed(), w.speed_x(), sounds(), w.grounded(), w.gravity_step(), play.platform()),
              std::make_tuple(2.5f, 1.0f, 1, std::int16_t{0}, 4.0f, std::uint16_t{0xFFFF}));

    // The debug flag doubles the horizontal move.
    recomp::store_u16(rdram, game::kDebugSwitch, 0x0001);
    // The previous run left the form airborne, and the ground motion is what is under test here.
    w.set_grounded(1);
    run(func_8007B4C4);
    EXPECT_EQ(std::make_tuple(stage.pushed[0], stage.pushed[1], stage.pushed[2]), std::make_tuple(6.0f, 0.0f, 8.0f));
}

// A landing turns medium 2 into 0 except in mode 15, and clears the airborne frames just when the
// medium is 1. The rows cover these three outcomes.
TEST_F(RacingTest, LandingAndWallBumpsInTheAir) {
    w.set_grounded(0);
    w.set_displacement(1, -5.0f);
    o.set_pos(1, 100.0f);
    const struct {
        std::int16_t medium;
        std::uint16_t mode;
        std::int16_t medium_after, airborne_after;
    } cases[] = {{2, 0, 0, 9}, {1, 0, 1, 0}, {2, 15, 2, 9}};
    for (const auto& c : cases) {
        fakes.spawned.clear();
        fakes.next_slot = 50;
        // The landing of the previous row set this to 1, so the form has to be lifted off again.
        w.set_grounded(0);
        w.set_medium(c.medium);
        w.set_airborne_frames(9);
        o.set_player_mode(c.mode);
        stage.ground = 1;
        calls().clear();
        run(func_8007B4C4);
        ASSERT_EQ(fakes.spawned.size(), 1u);
        EXPECT_EQ(std::make_tuple(w.grounded(), o.velocity(1), fakes.spawned[0].type, object(50).scale(0), sounds()),
                  std::make_tuple(std::int16_t{1}, 0.0f, 400u, 0.5f, 1));
        EXPECT_EQ(std::make_tuple(w.medium(), w.airborne_frames()), std::make_tuple(c.medium_after, c.airborne_after)) << c.medium;
    }

    w.set_grounded(0);
    stage.ground = 0;
    stage.crossed = 1;  // the sweep against tunnelling crossed a wall
    r.set_speed(10.0f);
    // The air has its own bump factors: the speed becomes 10 x 0.3 = 3 and this velocity 1 x 0.6 =
    // 0.6.
    w.set_speed_z(1.0f);
    run(func_8007B4C4);
    EXPECT_EQ(std::make_tuple(w.grounded(), r.speed(), w.speed_z(), play.platform()),
              std::make_tuple(std::int16_t{0}, 3.0f, 0.6f, std::uint16_t{0xFFFF}));
}

// A trail puff loses 5 of alpha, rises by 2 and grows by 1.5 per frame, and is freed on the call
// that brings its life to 0. A skid puff loses 10 and doubles in size.
TEST_F(RacingTest, PuffsFadeGrowAndEndWithTheirLife) {
    fakes.install({test::Routine::kFreeObject});
    const auto trail = place(60, 394, 0.0f, 10.0f, 0.0f);
    trail.set_colour(3, 128);
    trail.set_scale(0, 2.0f);
    game::FormEffect(rdram, trail.address()).set_life(2);
    recomp::call<void>(rdram, &ctx, func_8007AAC0, 60);
    EXPECT_EQ(std::make_tuple(trail.colour(3), trail.pos(1), trail.scale(1), game::FormEffect(rdram, trail.address()).life(), calls().size()),
              std::make_tuple(std::uint8_t{123}, 12.0f, 3.0f, 1, std::size_t{0}));
    recomp::call<void>(rdram, &ctx, func_8007AAC0, 60);
    EXPECT_EQ(calls(), std::vector<std::string>{"free 60"});

    const auto skid = place(61, 400, 0.0f, 0.0f, 0.0f);
    // The channel is one byte and is not held at 0: 5 less 10 wraps round to 251.
    skid.set_colour(3, 5);
    skid.set_scale(0, 1.0f);
    game::FormEffect(rdram, skid.address()).set_life(15);
    recomp::call<void>(rdram, &ctx, func_8007AB6C, 61);
    EXPECT_EQ(std::make_tuple(skid.colour(3), skid.scale(2), part_frame), std::make_tuple(std::uint8_t{251}, 2.0f, 53u));
    skid.set_state(1);  // only in state 0
    recomp::call<void>(rdram, &ctx, func_8007AB6C, 61);
    // The first call took the life from 15 to 14; the second, in state 1, left it there.
    EXPECT_EQ(game::FormEffect(rdram, skid.address()).life(), 14);
}

}  // namespace racing_form_test
}  // namespace
