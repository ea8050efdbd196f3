// The stage-10 form: the dispatcher's mode table, damage from objects and walls with their
// cooldowns, steering, the rising band on the cone, the end at the top (goal or reward sequence,
// also with full slot ranges), the path follower and the reward camera's eye.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/player/form_fixture.hpp"

namespace {
namespace stage10_form_test {

using namespace test::forms;
using game::Stage10Form;

constexpr std::uint16_t kStage10Type = 7;
constexpr double kPi = 3.14159265358979323846;
// Address in game memory where the path test writes its points; the pointer at kStage10Paths is
// set to it.
constexpr std::uint32_t kPath = 0x80310000;

// What the fake path follower returns: 0 while the form is under way, 1 once it has arrived.
std::int32_t path_result = 0;
// Logs its own name by hand because, besides being recorded, it has to return a result that the
// dispatcher acts on.
void path_step(std::uint8_t*, RegisterContext* c) {
    calls().emplace_back("func_80078F78");
    recomp::set_result(c, path_result);
}

// The sweep: the surfaces it reports touched and their normal, and the displacement it was given.
std::uint8_t sweep_hits = 0;
// Globals shared by the tests. The constructor clears sweep_hits alone, so a test that sets hits
// has to set the normal it needs as well.
float wall_normal_x = 0.0f, wall_normal_z = 0.0f, swept_dy = 0.0f;
void sweep(std::uint8_t* rdram, RegisterContext* c) {
    const auto [record, stage, radius, x, y, z, dx, dy, dz] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float, float>(rdram, c);
    (void)stage, (void)radius, (void)x, (void)y, (void)z, (void)dx, (void)dz;
    // Of the nine arguments just the vertical displacement is kept, to check that the sweep is
    // given the real change in height. No position is written back, so the expected positions in
    // the motion test come from the circle formula.
    swept_dy = dy;
    const game::CollisionResult r(rdram, record);
    r.set_recorded(0);
    r.set_hits(sweep_hits);
    r.set_normal(0, wall_normal_x);
    r.set_normal(2, wall_normal_z);
}

// Fixture for a stage-10 form at full hit points. Constants go into game memory first, since the
// recompiled routines read them from there, and the sweep reports no contact until a test sets
// one.
class Stage10Test : public FormTest {
protected:
    const Stage10Form f{rdram, o.address()};
    const game::PlayerPlayState play{rdram, game::kPlayState};
    const game::CameraState camera{rdram, game::kCameraState};
    test::GameOverrides callees{{"func_80019058", sweep}};

    Stage10Test() : FormTest(kStage10Type) {
        fakes.install({test::Routine::kPlaySound});
        sweep_hits = 0;
        recomp::store_f64(rdram, game::kStage10Radians, kPi);
        recomp::store_f64(rdram, game::kStage10Radians + 8, 180.0);
        // The factors for turning and climbing: a stick at 30 and -20 gives 30 x 0.1 = 3 and -20 x
        // 0.05 = -1.
        recomp::store_f64(rdram, game::kStage10StickFactors, 0.1);
        recomp::store_f64(rdram, game::kStage10StickFactors + 8, 0.05);
        recomp::store_f32(rdram, game::kStage10KnockbackTurns, 3.0f);
        recomp::store_f32(rdram, game::kStage10KnockbackTurns + 4, -3.0f);
        recomp::store_f32(rdram, game::kStage10Cone, 0.0f);
        // With 0 before it, this slope makes the circle's radius y x 0.5 + 600.
        recomp::store_f32(rdram, game::kStage10Cone + 4, 0.5f);
        recomp::store_f32(rdram, game::kStage10TopHeight, 1000.0f);
        // A factor of 1 lets an object's contact damage of 25 take exactly 25 hit points.
        game::PlayerParams::element(rdram, game::kPlayerParams, kStage10Type).set_damage_factor(1.0f);
    }
    // The motion step takes the object's address, while the damage step and the dispatcher take
    // its slot.
    void motion() { recomp::call<void>(rdram, &ctx, func_800785CC, o.address()); }
    void damage() { recomp::call<void>(rdram, &ctx, func_80078064, kSlot); }
    void dispatch() { recomp::call<void>(rdram, &ctx, func_80077DF0, kSlot); }
};

// Two steps come before the mode's handlers and two after. In mode 15 the path follower runs just
// while no reward sequence has started, and modes 3, 13 and 16 add no handler at all.
TEST_F(Stage10Test, DispatcherRunsEachModesHandlers) {
    test::GameOverrides recorded{FORM_RECORDED(func_80073B80), FORM_RECORDED(func_80078064), FORM_RECORDED(func_800784C8),
                                 FORM_RECORDED(func_80074EE0), FORM_RECORDED(func_80075BD8), FORM_RECORDED(func_80078554),
                                 FORM_RECORDED(func_8007835C), FORM_RECORDED(func_800781E0), FORM_RECORDED(func_800785CC),
                                 FORM_RECORDED(func_80072FB0), {"func_80078F78", path_step}};
    using V = std::vector<std::string>;
    const struct {
        std::uint16_t mode;
        std::int16_t reward_started;
        V handlers;
    } cases[] = {
        {0, 0, {"func_800784C8", "func_80074EE0"}}, {7, 0, {"func_800784C8", "func_80075BD8"}},
        {8, 0, {"func_800784C8", "func_80075BD8"}}, {10, 0, {"func_80078554"}},
        {11, 0, {"func_8007835C"}},                 {12, 0, {"func_80078F78"}},
        {13, 0, {}},                                {15, 0, {"func_80078F78", "func_800781E0"}},
        {15, 1, {"func_800781E0"}},                 {3, 0, {}},
        {16, 0, {}},
    };
    for (const auto& c : cases) {
        o.set_player_mode(c.mode);
        f.set_reward_started(c.reward_started);
        // Starts at a value other than 0, so that a cleared rate can be told from a kept one.
        f.set_turn_rate(1.0f);
        calls().clear();
        dispatch();
        // The slices below step two entries in from both ends, which would be out of range on a
        // shorter log; the assertion ends the test first.
        ASSERT_GE(calls().size(), 4u) << "mode " << c.mode;
        EXPECT_EQ(V(calls().begin(), calls().begin() + 2), (V{"func_80073B80", "func_80078064"})) << "mode " << c.mode;
        EXPECT_EQ(V(calls().begin() + 2, calls().end() - 2), c.handlers) << "mode " << c.mode;
        EXPECT_EQ(V(calls().end() - 2, calls().end()), (V{"func_800785CC", "func_80072FB0"})) << "mode " << c.mode;
        // The rates are the path follower's in modes 12, 13 and 15 and kept there; cleared otherwise.
        const bool kept = c.mode == 12 || c.mode == 13 || c.mode == 15;
        EXPECT_EQ(f.turn_rate(), kept ? 1.0f : 0.0f) << "mode " << c.mode;
    }
    o.set_pos(1, 123.0f);
    dispatch();
    EXPECT_EQ(game::PlayState(rdram, game::kPlayState).player_pos(1), 123.0f);  // no height offset
}

// The reward is found by a chain of slots: the camera state names the rig in 60, whose first entry
// names the reward in 61. It lies along +x from the character, so the facing becomes 90.
TEST_F(Stage10Test, RewardApproachFacesTheRewardAndSignalsItsArrival) {
    test::GameOverrides more{{"func_80078F78", path_step}, FORM_RECORDED(func_80073B80), FORM_RECORDED(func_80078064),
                             FORM_RECORDED(func_800785CC), FORM_RECORDED(func_80072FB0)};
    const auto reward = place(61, 129, 100.0f, 0.0f, 0.0f);
    const auto rig = place(60, 450, 0.0f, 0.0f, 0.0f);
    game::RewardCamera(rdram, rig.address()).set_first(61);
    camera.set_reward_rig(60);
    o.set_player_mode(12);
    // Two degrees short of a full turn, so one frame is enough to level it to exactly 0 and the
    // next must leave it there.
    f.set_roll(358.0f);
    path_result = 0;
    dispatch();
    EXPECT_EQ(std::make_tuple(f.roll(), f.facing(), o.player_mode()), std::make_tuple(0.0f, 90.0f, std::uint16_t{12}));
    dispatch();
    EXPECT_EQ(f.roll(), 0.0f);  // levelled: no more turning
    // An arrival moves the form on to mode 13 and sets the signal on the reward object, in the
    // same frame.
    path_result = 1;
    dispatch();
    EXPECT_EQ(std::make_tuple(o.player_mode(), game::RewardObject(rdram, reward.address()).signals()),
              std::make_tuple(std::uint16_t{13}, game::RewardObject::kArrived));

    // Without a rig (its spawn found the kind full) the approach still ends, touching nothing.
    camera.set_reward_rig(0xFFFF);
    // The arrival above left mode 13, so the approach has to be started again; path_result is
    // still 1.
    o.set_player_mode(12);
    dispatch();
    EXPECT_EQ(o.player_mode(), 13);
}

// A hit of 25 leaves 75 of 100 points, sets mode 10 with knockback 3 and starts a cooldown of 70.
// The touch stays in place throughout, so only the cooldown and the mode decide whether a call
// takes points.
TEST_F(Stage10Test, DamageFromTouchingObjectsWithItsCooldown) {
    const auto enemy = place(30, 1, 0.0f, 0.0f, 0.0f);
    enemy.set_contact_damage(25);
    touch(kSlot, 5, 30);  // the second contact entry counts as well
    damage();
    EXPECT_EQ(std::make_tuple(o.hit_points(), o.player_mode(), o.anim_id(), f.knockback(), f.damage_cooldown()),
              std::make_tuple(75, std::uint16_t{10}, std::int16_t{10}, std::int16_t{3}, std::int16_t{70}));
    o.set_player_mode(0);
    // 69 calls bring the cooldown from 70 to 1 without a hit; the 70th brings it to 0 and takes
    // the next 25.
    for (int n = 0; n < 69; n++) damage();
    EXPECT_EQ(std::make_tuple(o.hit_points(), o.player_mode(), f.damage_cooldown()), std::make_tuple(75, std::uint16_t{0}, std::int16_t{1}));
    damage();  // the cooldown ends, and the touch counts in the same frame
    EXPECT_EQ(std::make_tuple(o.hit_points(), f.damage_cooldown()), std::make_tuple(50, std::int16_t{70}));

    f.set_damage_cooldown(0);
    // Fewer points than the damage: 20 less 25 is held at 0, and the form goes to mode 11 instead
    // of 10.
    o.set_hit_points(20);
    damage();
    EXPECT_EQ(std::make_tuple(o.hit_points(), o.player_mode()), std::make_tuple(0, std::uint16_t{11}));
    o.set_hit_points(20);
    damage();  // in the miss nothing is taken
    EXPECT_EQ(o.hit_points(), 20);
}

TEST_F(Stage10Test, SteeringByStickAndWhileHurt) {
    stick().set_corrected(0, 30);
    stick().set_corrected(1, -20);
    recomp::call<void>(rdram, &ctx, func_800784C8, o.address());
    // The stick values are already set, but without the deflected flag they are not used.
    EXPECT_EQ(std::make_tuple(f.turn_rate(), f.climb_rate()), std::make_tuple(0.0f, 0.0f));  // not deflected
    stick().set_deflected(1);
    recomp::call<void>(rdram, &ctx, func_800784C8, o.address());
    EXPECT_EQ(std::make_tuple(f.turn_rate(), f.climb_rate()), std::make_tuple(3.0f, -1.0f));

    // Knockback kinds 1 and 2 turn in opposite directions and come from walls; kind 3 comes from
    // objects and only sinks. Kind 0 leaves the rates alone.
    const struct {
        std::int16_t kind;
        float turn, climb;
    } hurt[] = {{1, 3.0f, -0.5f}, {2, -3.0f, -0.5f}, {3, 0.0f, -0.5f}, {0, 0.0f, 0.0f}};
    for (const auto& h : hurt) {
        f.set_turn_rate(0.0f);
        f.set_climb_rate(0.0f);
        f.set_knockback(h.kind);
        recomp::call<void>(rdram, &ctx, func_80078554, o.address());
        EXPECT_EQ(std::make_tuple(f.turn_rate(), f.climb_rate()), std::make_tuple(h.turn, h.climb)) << "kind " << h.kind;
    }
}

// One frame traced: the heading 350 + 20 wraps to 10, the offset 45 + 10 is held at 50, and the
// base rises by 1.5 to 101.5, so y is 151.5. The form faces the centre, at 10 + 180 = 190.
TEST_F(Stage10Test, MotionAroundTheConeInsideTheRisingBand) {
    f.set_circle_heading(350.0f);
    f.set_turn_rate(20.0f);
    f.set_height_offset(45.0f);
    f.set_climb_rate(10.0f);
    f.set_base_height(100.0f);
    o.set_pos(1, 140.0f);
    motion();
    // The radius follows the new height, not the old one: 151.5 x 0.5 + 600 = 675.75.
    const float y = 151.5f, r = y * 0.5f + 600.0f, h = static_cast<float>(10.0 * kPi / 180.0);
    EXPECT_EQ(std::make_tuple(f.circle_heading(), f.height_offset(), f.base_height(), o.pos(1), f.facing(), swept_dy),
              std::make_tuple(10.0f, 50.0f, 101.5f, y, 190.0f, y - 140.0f));
    EXPECT_FLOAT_EQ(o.pos(0), r * std::sin(h));
    EXPECT_FLOAT_EQ(o.pos(2), r * std::cos(h));
    // Far past the lower edge, to show that the band ends at -50 below its base as it does at 50
    // above.
    f.set_climb_rate(-200.0f);
    motion();
    EXPECT_EQ(f.height_offset(), -50.0f);

    for (const std::uint16_t mode : {11, 12, 13, 15}) {  // these modes stop the motion
        o.set_player_mode(mode);
        motion();
        // The base reached 103 after the two motions above; another 1.5 would show that a stopped
        // mode still rises.
        EXPECT_EQ(f.base_height(), 103.0f) << "mode " << mode;
    }
}

// A wall takes 20 points and sets a cooldown of 10, against 70 for an object. The side of the
// normal on which the heading lies picks the knockback: 100 against 90 gives kind 2, 80 gives kind
// 1.
TEST_F(Stage10Test, WallContactsHurtKnockBackAndEndInTheMiss) {
    sweep_hits = 1;
    wall_normal_x = 1.0f;  // the wall's normal at 90 degrees, the heading (100) beyond it
    f.set_circle_heading(100.0f);
    motion();
    EXPECT_EQ(std::make_tuple(o.hit_points(), o.player_mode(), f.knockback(), f.damage_cooldown()),
              std::make_tuple(80, std::uint16_t{10}, std::int16_t{2}, std::int16_t{10}));
    f.set_circle_heading(80.0f);
    f.set_damage_cooldown(0);
    motion();  // hurt already: no hit points, but a new direction and cooldown
    EXPECT_EQ(std::make_tuple(o.hit_points(), f.knockback(), f.damage_cooldown()), std::make_tuple(80, std::int16_t{1}, std::int16_t{10}));
    o.set_player_mode(0);
    // The cooldown of 10 from the last contact is still set here, yet the wall takes its points:
    // back in mode 0 the hit counts, and 15 less 20 is held at 0.
    o.set_hit_points(15);
    motion();
    EXPECT_EQ(std::make_tuple(o.hit_points(), o.player_mode()), std::make_tuple(0, std::uint16_t{11}));
}

// The progress words choose the ending. The bit in the low word leads to mode 15 without a reward;
// otherwise mode 12 starts the sequence, with reward 38 if 0x400 is set in the high word and 49 if
// not.
TEST_F(Stage10Test, TheTopEndsInTheGoalOrStartsTheRewardSequence) {
    fakes.install({test::Routine::kSpawn, test::Routine::kSpawnBare});
    const struct {
        std::uint32_t low, high;
        std::uint16_t mode, reward;
    } cases[] = {{0x00020000, 0x400, 15, 0}, {0, 0x400, 12, 38}, {0, 0, 12, 49}};
    for (const auto& c : cases) {
        fakes.spawned.clear();
        fakes.next_slot = 50;
        play.set_progress_low(c.low);
        play.set_progress_high(c.high);
        o.set_player_mode(0);
        f.set_base_height(1000.0f);
        // A leftover point, to show that the path is started again from point 0.
        f.set_path_point(3);
        motion();
        EXPECT_EQ(std::make_tuple(o.player_mode(), f.reward_started(), f.path(), f.path_point(), f.arrival_distance(), f.approach_divisor()),
                  std::make_tuple(c.mode, std::int16_t{c.reward != 0}, 0, 0, 5.0f, 60.0f));
        if (c.reward == 0) {
            EXPECT_TRUE(fakes.spawned.empty());
            // The goal spawns nothing, so there are no objects in slots 50 to 52 to look at.
            continue;
        }
        ASSERT_EQ(fakes.spawned.size(), 3u);
        EXPECT_EQ(std::make_tuple(fakes.spawned[0].kind, fakes.spawned[0].type, fakes.spawned[0].at.y, fakes.spawned[0].at.ry,
                                  fakes.spawned[2].at.y),
                  std::make_tuple(6u, 129u, 6623.0f, 30.0f, o.pos(1)));
        const game::RewardObject reward(rdram, object(50).address());
        // The spawn order fixes the slots: reward 50, eye 51, rig 52. The rig refers to the other
        // two, and the camera state keeps the rig's slot.
        const game::RewardCamera eye(rdram, object(51).address()), rig(rdram, object(52).address());
        EXPECT_EQ(std::make_tuple(object(50).callback(), reward.signals(), reward.reward()),
                  std::make_tuple(game::address_of::func_80039254, 4u, c.reward));
        EXPECT_EQ(std::make_tuple(object(51).callback(), eye.first(), eye.second(), eye.fraction()),
                  std::make_tuple(game::address_of::func_800790FC, 50u, 0u, 2.5f));
        EXPECT_EQ(std::make_tuple(object(52).callback(), rig.first(), rig.second(), camera.reward_rig(), camera.mode(), camera.collision()),
                  std::make_tuple(game::address_of::func_800064F0, 50u, 51u, std::uint16_t{52}, std::uint8_t{12}, std::uint8_t{0}));
    }

    // A full slot range gives -1 for every spawn: nothing is written through it.
    fakes.next_slot = -1;
    // The last case ended in mode 12, which stops the motion, so the top would not be reached
    // again without this.
    o.set_player_mode(0);
    f.set_base_height(1000.0f);
    motion();
    // The -1 is kept as 0xFFFF in the 16-bit field, the value that the reward approach takes as
    // having no rig.
    EXPECT_EQ(std::make_tuple(o.player_mode(), camera.reward_rig()), std::make_tuple(std::uint16_t{12}, std::uint16_t{0xFFFF}));
}

// A step covers the remaining distance divided by the divisor, so the first one moves 600 / 60 =
// 10. The steps shrink and the point itself is not hit; coming within the arrival distance of 5
// counts as reaching it.
TEST_F(Stage10Test, PathFollowerClosesAFraction) {
    recomp::store_u32(rdram, game::kStage10Paths, kPath);
    recomp::store_f32(rdram, kPath, 600.0f);  // point 0, then the end (0, 0, 0)
    f.set_arrival_distance(5.0f);
    f.set_approach_divisor(60.0f);
    const auto step = [&] { return recomp::call<std::int32_t>(rdram, &ctx, func_80078F78, o.address()); };
    std::int32_t v = step();
    EXPECT_EQ(std::make_tuple(v, o.pos(0), f.path_point()), std::make_tuple(0, 10.0f, 0));
    int frames = 1;
    // The limit of 1000 ends the loop if the follower never moves on to the next point.
    while (f.path_point() == 0 && frames < 1000) {
        v = step();
        frames++;
        if (f.path_point() == 1) {
            EXPECT_EQ(v, 1);  // the next point ends the path
        }
    }
    // 600 × (59/60)^n first falls below 5 at n = 285.
    EXPECT_EQ(frames, 285);
    EXPECT_LT(600.0f - o.pos(0), 5.0f);

    // A divisor of 0 moves all the way at once; a path past the table moves nothing.
    f.set_path_point(0);
    // A divisor of 0 is a case of its own, not a division: the whole 600 is covered in one step,
    // which also arrives.
    f.set_approach_divisor(0.0f);
    o.set_pos(0, 0.0f);
    v = step();
    EXPECT_EQ(std::make_tuple(v, o.pos(0)), std::make_tuple(1, 600.0f));
    f.set_path(7);
    o.set_pos(0, 0.0f);
    ::testing::internal::CaptureStderr();
    v = step();
    // The result is 0, as for a path still under way, so a caller does not take the bad index for
    // an arrival.
    EXPECT_EQ(std::make_tuple(v, o.pos(0)), std::make_tuple(0, 0.0f));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("path table"), std::string::npos);
}

TEST_F(Stage10Test, CameraEyeStandsOnTheLineFromTheRewardToTheCharacter) {
    place(61, 129, 10.0f, 0.0f, 0.0f);
    place(62, 7, 20.0f, 20.0f, 30.0f);
    const auto eye = place(63, 450, 0.0f, 0.0f, 0.0f);
    const game::RewardCamera e(rdram, eye.address());
    e.set_first(61);
    e.set_second(62);
    // The eye is the reward's position plus 2.5 times the way to the character: x is 10 + 2.5 x 10
    // = 35, y is 2.5 x 20 = 50 and z is 2.5 x 30 = 75. A fraction above 1 puts it beyond the
    // character, with both in line.
    e.set_fraction(2.5f);
    recomp::call<void>(rdram, &ctx, func_800790FC, 63);
    EXPECT_EQ(std::make_tuple(eye.pos(0), eye.pos(1), eye.pos(2)), std::make_tuple(35.0f, 50.0f, 75.0f));
}

}  // namespace stage10_form_test
}  // namespace
