// The platforms and levels tied to the stage's progress bits, the one-shot slide, the fade starter,
// the stepping riser and the wandering set-up.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/stage_objects_records.hpp"

namespace {
namespace stage_flag_platforms_test {

using Calls = std::vector<std::string>;

constexpr std::uint32_t kStage = 3;
constexpr std::uint32_t kStageRecord = 0x80410000;

// A test puts an object in a slot, gives it a callback and steps it with run, one call for each
// frame. The helpers read and write the game's memory at the moment of the call, so their results
// are current after every step.
class StageFlagObjectsTest : public test::SceneTest {
protected:
    // The note keeps the argument because it decides the meaning: osViSetBlank(0) shows the
    // picture again, while osViSetBlank(1) blacks it out.
    test::GameOverrides blank{{"osViSetBlank_recomp", [](std::uint8_t*, RegisterContext* c) {
                                   test::note("blank " + std::to_string(recomp::arg_u32(c, reg::a0)));
                               }}};

    // The objects reach their stage record through a table of 4-byte pointers, so the entry for
    // stage 3 lies at offset 12 and must be filled before the first run. The height of 100 puts
    // the floating platform's resting place at 120. The angle factors are stored as well, since
    // the object code takes them from the game's memory.
    StageFlagObjectsTest() {
        game::PlayState(rdram, game::kPlayState).set_stage(kStage);
        recomp::store_u32(rdram, game::kStageAreaTables + 4 * kStage, kStageRecord);
        game::StagePlatform(rdram, kStageRecord).set_height(100.0f);
        recomp::store_f64(rdram, game::kPlatformBobFactor, 3.14159265358979323846 / 180.0);
        recomp::store_f64(rdram, game::kSlideCosFactors, 3.14159265358979323846);
        recomp::store_f64(rdram, game::kSlideCosFactors + 8, 180.0);
    }

    // Progress is one 16-bit word for each stage, so the word of stage 3 is at offset 6.
    std::uint16_t stage_bits() const { return recomp::load_u16(rdram, game::kStageProgressBits + 2 * kStage); }
    void set_stage_bits(std::uint16_t bits) const { recomp::store_u16(rdram, game::kStageProgressBits + 2 * kStage, bits); }
    std::uint16_t word(std::uint32_t address) const { return recomp::load_u16(rdram, address); }
    void set_word(std::uint32_t address, std::uint16_t v) const { recomp::store_u16(rdram, address, v); }
    float level() const { return recomp::load_f32(rdram, game::kWaterLevel); }
    // The level is kept twice, as the global water level and as the height in the stage's
    // environment record, and a level that moves must leave both equal.
    float stage_copy() const { return game::StageRecord::element(rdram, game::kStageEnvironments, kStage).height(); }
    // The state is not set here, so a test that reuses a slot has to put it back to 0 itself.
    game::GameObject with(std::uint32_t slot, std::uint32_t callback) const {
        const auto o = place(slot, 200, 0.0f, 0.0f, 0.0f);
        o.set_callback(callback);
        return o;
    }
};

TEST_F(StageFlagObjectsTest, FloatingPlatformBobsWhileItsSwitchIsOnAndSinksOnceItIsCleared) {
    const auto o = with(30, game::address_of::func_800290D0);
    set_word(game::kPlatformSwitch, 0x01);
    // Two frames bring the platform to state 2 and place its base 20 above the stage height: 100 +
    // 20 = 120.
    run(30);
    run(30);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1), recomp::load_f32(rdram, game::kPlatformBase)), std::make_tuple(2, 120.0f, 120.0f));
    run(30);  // counter 0: no dip yet
    EXPECT_EQ(o.pos(1), 120.0f);
    // These frames use the counts 1 to 180. Count 180 stands for 90 degrees, where the sine is 1
    // and the dip is the full 10 units, so y is 110.
    for (int i = 1; i <= 180; i++) {
        run(30);
    }
    EXPECT_NEAR(o.pos(1), 120.0f - 10.0f * std::sin(90.0 * 3.14159265358979323846 / 180.0), 1e-4);
    for (int i = 181; i <= 360; i++) {
        run(30);
    }
    EXPECT_EQ(recomp::load_s32(rdram, game::kPlatformBobCounter), 0);  // 360 became 0 on the 361st frame
    EXPECT_EQ(o.state(), 2);
    EXPECT_EQ(stage_bits(), 0);

    // The frame that finds the switch off changes the state and leaves the base alone. The two
    // frames after it lower the base by one unit each, from 120 to 118. The stage bit is set by
    // then, and it is this bit that makes a later visit start by sinking.
    set_word(game::kPlatformSwitch, 0);
    run(30);
    EXPECT_EQ(o.state(), 3);
    const float before = o.pos(1);
    run(30);
    run(30);
    EXPECT_EQ(stage_bits() & 0x01, 0x01);
    EXPECT_EQ(recomp::load_f32(rdram, game::kPlatformBase), 118.0f);
    EXPECT_LE(o.pos(1), before);

    set_word(game::kPlatformSwitch, 0x01);  // switched on again while sinking: back on top, bobbing
    run(30);
    run(30);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(2, 120.0f));
}

TEST_F(StageFlagObjectsTest, FloatingPlatformOnAStageWhereItSankSinksFromTheStart) {
    const auto o = with(30, game::address_of::func_800290D0);
    set_stage_bits(0x01);
    set_word(game::kPlatformSwitch, 0x01);
    // The base and y start 10 apart and end 10 apart, at 49 and 59, so sinking lowers each of them
    // by one and does not compute y from the base. One unit in three frames means that just the
    // last frame sinks; the first two change state.
    recomp::store_f32(rdram, game::kPlatformBase, 50.0f);
    o.set_pos(1, 60.0f);
    std::vector<std::int32_t> states;
    for (int i = 0; i < 3; i++) {
        run(30);
        states.push_back(o.state());
    }
    EXPECT_EQ(states, (std::vector<std::int32_t>{4, 3, 3}));
    // The stage bit outweighs a switch that is on: the object clears the switch, which would
    // otherwise send the sinking platform back to the top.
    EXPECT_EQ(word(game::kPlatformSwitch), 0);
    EXPECT_EQ(std::make_tuple(recomp::load_f32(rdram, game::kPlatformBase), o.pos(1)), std::make_tuple(49.0f, 59.0f));
}

TEST_F(StageFlagObjectsTest, FloatingPlatformOnAStageWithoutARecordStaysWhereItIs) {
    const auto o = with(30, game::address_of::func_800290D0);
    // Console memory is addressed from 0x80000000 here, so this value cannot be a stage record.
    // The platform reports that and keeps state 1 and its y, since its base height depends on the
    // record.
    recomp::store_u32(rdram, game::kStageAreaTables + 4 * kStage, 0x12345678);
    o.set_pos(1, 7.0f);
    ::testing::internal::CaptureStderr();
    run(30);
    run(30);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no stage record"), std::string::npos);
    EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(1, 7.0f));
}

TEST_F(StageFlagObjectsTest, RisingLevelsFollowTheirStageBitsAndStopSwitches) {
    struct Case {
        std::uint32_t callback;
        std::uint32_t stop_switch;
        std::uint16_t stage_bits;
        std::uint16_t stop;
        int frames;
        float level, y;
        std::uint16_t switch_after, bits_after;
    };
    // Wherever the level is written, y ends 16 above it, as with 500 and 516 or 11 and 27. The
    // first of the five frames is set-up, so the slow level gains 4 * 0.25 = 1 and the fast one 4
    // * 0.5 = 2.
    const Case cases[] = {
        // slow level: a stage that saw it rise starts at 500; the stop switch holds it there
        {game::address_of::func_800292FC, game::kSlowLevelSwitch, 0x01, 0x01, 5, 500.0f, 516.0f, 0x01, 0x01},
        // slow level rising: a quarter a frame from state 2 on, marking the stage
        {game::address_of::func_800292FC, game::kSlowLevelSwitch, 0x00, 0x00, 5, 10.0f + 4 * 0.25f, 27.0f, 0x00, 0x01},
        // fast level: half a unit a frame and no mark
        {game::address_of::func_800294B8, game::kFastLevelSwitch, 0x00, 0x00, 5, 10.0f + 4 * 0.5f, 28.0f, 0x00, 0x00},
        // fast level on a stage with bit 0x08: its stop switch is cleared twice, then it rises
        {game::address_of::func_800294B8, game::kFastLevelSwitch, 0x08, 0x01, 5, 10.0f + 3 * 0.5f, 27.5f, 0x00, 0x08},
        // fast level stopped: stays
        {game::address_of::func_800294B8, game::kFastLevelSwitch, 0x00, 0x01, 5, 10.0f, 0.0f, 0x01, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.callback << " bits " << c.stage_bits << " stop " << c.stop);
        const auto o = with(31, c.callback);
        // All rows use slot 31, so the state goes back to 0 to make each callback run its set-up
        // again.
        o.set_state(0);
        recomp::store_f32(rdram, game::kWaterLevel, 10.0f);
        set_stage_bits(c.stage_bits);
        set_word(c.stop_switch, c.stop);
        for (int i = 0; i < c.frames; i++) {
            run(31);
        }
        EXPECT_EQ(std::make_tuple(level(), o.pos(1), word(c.stop_switch), stage_bits()),
                  std::make_tuple(c.level, c.y, c.switch_after, c.bits_after));
        // A stopped level leaves the stage record alone, and the record may still hold the 11.5 of
        // the row before, so the copy is compared only when the level has moved.
        if (c.level != 10.0f) {
            EXPECT_EQ(stage_copy(), c.level);
        }
    }
}

TEST_F(StageFlagObjectsTest, SlideMovesAlongItsHeadingToItsEndAndStartsOverWhenItsStartIsCleared) {
    const auto o = with(32, game::address_of::func_80027A44);
    const game::SlideWords w(rdram, o.address());
    // With speed 4 and an end at 10, z goes 4, 8, 12. The slide ends on the first frame at or past
    // its end and keeps the overshoot, so it rests at 12 and not at 10. The starting frame already
    // moves.
    w.set_speed(4);
    w.set_end_z(10);
    run(32);
    EXPECT_EQ(std::make_tuple(o.state(), w.started(), w.done(), o.velocity(2), o.pos(2)), std::make_tuple(1, 1, 0, 4.0f, 4.0f));
    run(32);
    EXPECT_EQ(o.state(), 1);
    run(32);
    EXPECT_EQ(std::make_tuple(o.state(), w.done(), o.pos(2)), std::make_tuple(2, 1, 12.0f));
    run(32);
    EXPECT_EQ(o.pos(2), 12.0f);  // done: it stays
    // The heading is read again on a restart: the cosine of 180 degrees is -1, which turns the
    // speed of 4 into -4. Clearing the started word is enough, as the object itself resets its
    // done word and state.
    o.set_rotation(1, 180.0f);  // another object restarts it facing -z
    w.set_started(0);
    run(32);
    EXPECT_NEAR(o.velocity(2), -4.0f, 1e-5);
    EXPECT_EQ(std::make_tuple(o.state(), w.started(), w.done()), std::make_tuple(1, 1, 0));
}

TEST_F(StageFlagObjectsTest, FadeStarterWaitsForAFinishedFadeThenEndsTheBlankingAndFreesItself) {
    const auto o = with(33, game::address_of::func_80028A28);
    for (int i = 0; i < 3; i++) {
        run(33);  // no fade ran: it waits
    }
    EXPECT_EQ(o.state(), 0);
    // Once the fade has finished, two frames pass with no call made. The third requests the new
    // fade of 60 frames, and by the fourth the blanking is off and then the slot is freed, in that
    // order.
    fade().set_state(game::ScreenFade::kFinishedCovered);
    run(33);
    run(33);
    EXPECT_EQ(o.state(), 1);
    EXPECT_TRUE(fakes.notes.empty());
    run(33);
    EXPECT_EQ(std::make_tuple(o.state(), fade().state(), fade().direction(), fade().duration()),
              std::make_tuple(10, game::ScreenFade::kStartRequested, game::ScreenFade::kTowardsClear, 60u));
    run(33);
    EXPECT_EQ(fakes.notes, (Calls{"blank 0", "free 33"}));
}

TEST_F(StageFlagObjectsTest, SteppingRiserAddsTheStepperPositionEveryFrame) {
    const auto o = with(34, game::address_of::func_80028AFC);
    o.set_pos(1, 0.0f);
    run(34);
    const game::RiserStepper r(rdram, game::kRiserStepper);
    EXPECT_EQ(std::make_tuple(o.state(), r.period(), r.countdown(), r.position(), r.direction()), std::make_tuple(10, 16, 16, 98, 1));
    // The set-up frame adds nothing, so the sum starts at 0. Each later frame adds the position as
    // it stands at the end of that frame, which is why it is read after run. Sixty steps of at
    // least 98 give 5880 or more, far above 122, so assigning the position would not pass for
    // adding it.
    float y = 0.0f;
    std::int16_t low = 98, high = 98;
    for (int i = 0; i < 60; i++) {
        run(34);
        y += static_cast<float>(r.position());
        low = std::min(low, r.position());
        high = std::max(high, r.position());
    }
    EXPECT_EQ(o.pos(1), y);  // kept as the game does it: the position is added, not set
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(std::int16_t{98}, std::int16_t{122}));
}

TEST_F(StageFlagObjectsTest, WanderingSetUpFillsTheMotionWordsAndThenRunsTheMotion) {
    std::vector<std::int32_t> moved;
    // The override is a plain function and its lambda can capture nothing, but it may name a
    // static. The pointer is set again on each entry because the vector it refers to lives only as
    // long as the test body.
    static std::vector<std::int32_t>* s_moved = nullptr;
    s_moved = &moved;
    test::GameOverrides motion{{"func_80021B90", [](std::uint8_t*, RegisterContext* c) {
                                    s_moved->push_back(static_cast<std::int32_t>(recomp::arg_u32(c, reg::a0)));
                                }}};
    recomp::store_f32(rdram, game::kWanderRiseLimits, 2.5f);
    recomp::store_f32(rdram, game::kWanderRiseLimits + 4, 0.125f);
    const auto o = with(35, game::address_of::func_80028C00);
    // A rotation other than 0 shows that the set-up clears it. The first frame fills the motion
    // words without calling the motion routine; the second calls it with the object's slot number.
    o.set_rotation(0, 33.0f);
    run(35);
    const game::ObjectMover m(rdram, o.address());
    EXPECT_EQ(std::make_tuple(m.mode(), m.step(), m.point_a(0), m.point_a(1), m.point_a(2), m.point_b(1), m.point_b(2)),
              std::make_tuple(0u, 0, 10.0f, 80.0f, 40.0f, 70.0f, 10.0f));
    EXPECT_EQ(std::make_tuple(m.speed(), m.max_rise(), m.rise_step(), m.turn_divisor(), m.arrival()),
              std::make_tuple(1.0f, 2.5f, 0.125f, 100.0f, 50.0f));
    EXPECT_EQ(std::make_tuple(o.rotation(0), o.flags() & 0x2000u, o.state()), std::make_tuple(0.0f, 0x2000u, 1));
    EXPECT_TRUE(moved.empty());
    run(35);
    EXPECT_EQ(moved, (std::vector<std::int32_t>{35}));
}

}  // namespace stage_flag_platforms_test
}  // namespace
