// The player frame: the dispatchers' chain and mode handlers, the debug controls, the publication
// of the position; the miss sequence of each kind to its end (a life taken or the game over) and
// the goal sequence through the fade and the audio's stop.
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/player/form_fixture.hpp"
#include "recompiled/player_records.hpp"

namespace {
namespace player_frame_test {

using game::PlayerObject;

using test::forms::calls;
using test::forms::record;
// Pairs a callee's name with a recorder that notes this name, so one entry in an override list
// both keeps the callee from running and leaves its name in calls().
#define RECORDED(name) FORM_RECORDED(name)

constexpr std::uint32_t kSlot = 0, kType = 2, kCounters = 0x80300000;
// Answers 0 for func_80006924, which the goal sequence asks before it leaves step 30. The goal
// test swaps in an answer of 1 to hold it there.
void nothing_playing(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, 0); }

// A player of slot 0 whose every callee is recorded, not run.
class DispatcherTest : public test::ObjectTest {
protected:
    // Three different coordinates, so a published position with swapped axes can't pass. This
    // member must stay above w, which takes its address while the fixture is being built.
    const game::GameObject o = place(kSlot, kType, 10.0f, 20.0f, 30.0f);
    const PlayerObject w{rdram, o.address()};
    test::GameFakes fakes;
    // One list serves both dispatchers, so a callee that only one of them uses still shows up if
    // the other calls it. The recorders write no game memory, so every state change seen after a
    // call was made by the dispatcher itself.
    test::GameOverrides recorded{
        RECORDED(func_80073B80), RECORDED(func_80073F28), RECORDED(func_8007E370), RECORDED(func_80074594),
        RECORDED(func_800762B0), RECORDED(func_80073E80), RECORDED(func_80072EC0), RECORDED(func_80077164),
        RECORDED(func_80073174), RECORDED(func_8007D310), RECORDED(func_8007DB14), RECORDED(func_80074EE0),
        RECORDED(func_80075BD8), RECORDED(func_8006CEB0), RECORDED(func_80073440), RECORDED(func_8007DFF4),
        RECORDED(func_8007E0C8), RECORDED(func_80074FF8), RECORDED(func_80075E0C), RECORDED(func_800738F4),
        RECORDED(func_8007DD6C), RECORDED(func_8007DE64), RECORDED(func_800750EC), RECORDED(func_80075D0C),
        RECORDED(func_80073094), RECORDED(func_8007D434), RECORDED(func_80072FB0), RECORDED(func_800770FC)};

    DispatcherTest() {
        // The debug controls read the hold counters through this pointer, and the debug test
        // writes its action 8 at the same base.
        game::PlayState(rdram, game::kPlayState).set_hold_counters(0, kCounters);
        o.set_scale(1, 0.5f);
        o.set_hit_points(100);
    }
    // The mode handlers a dispatcher ran: the calls between the chain and the collision.
    std::vector<std::string> handlers(RecompiledFunction* dispatcher, std::uint16_t mode) {
        // Sets the mode anew on each call, because one object serves all cases, and clears the
        // notes so that only this run is searched.
        o.set_player_mode(mode);
        calls().clear();
        recomp::call<void>(rdram, &ctx, dispatcher, kSlot);
        // func_80073174 is the last call before the mode handlers and func_80073094 the first
        // after them, so the names strictly between the two are the handlers.
        const auto first = std::find(calls().begin(), calls().end(), "func_80073174");
        const auto last = std::find(calls().begin(), calls().end(), "func_80073094");
        // Without the first marker the list is returned empty, because first + 1 would step past
        // the end.
        return first == calls().end() ? std::vector<std::string>{} : std::vector<std::string>(first + 1, last);
    }
};

// Runs each mode through both dispatchers and compares the handlers by name and order, so swapping
// two handlers fails as much as leaving one out.
TEST_F(DispatcherTest, ModeHandlersOfBothDispatchers) {
    using V = std::vector<std::string>;
    const struct {
        std::uint16_t mode;
        // a belongs to func_80072A60 and b to func_8007461C. They agree in modes 0, 11, 15 and 23.
        // In mode 7 only a ends with func_8006CEB0, in mode 10 only b does, and in the remaining
        // modes b is empty.
        V a, b;
    } cases[] = {
        {0, {"func_8007D310", "func_8007DB14", "func_80074EE0"}, {"func_8007D310", "func_8007DB14", "func_80074EE0"}},
        {3, {"func_8007D310", "func_8007DB14", "func_80074EE0"}, {}},
        {4, {"func_80075BD8", "func_8006CEB0"}, {}},
        {7, {"func_8007DB14", "func_80075BD8", "func_8006CEB0"}, {"func_8007DB14", "func_80075BD8"}},
        {10, {"func_8007DB14"}, {"func_8007DB14", "func_8006CEB0"}},
        {11, {"func_80073440"}, {"func_80073440"}},
        {12, {"func_8007DFF4", "func_8007E0C8", "func_80074FF8"}, {}},
        {14, {"func_80075E0C"}, {}},
        {15, {"func_800738F4"}, {"func_800738F4"}},
        {16, {"func_8007DD6C", "func_8007DE64", "func_800750EC"}, {}},
        {18, {"func_80075D0C"}, {}},
        {21, {"func_8007E0C8"}, {}},
        {22, {"func_8007DE64"}, {}},
        {23, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handlers(func_80072A60, c.mode), c.a) << "mode " << c.mode;
        EXPECT_EQ(handlers(func_8007461C, c.mode), c.b) << "mode " << c.mode;
    }
    // Water ends the stage-2 form's hit points.
    o.set_hit_points(100);
    // The loop above has already taken mode 21 through this dispatcher, so the hit points were put
    // back to 100 first and the 0 can come only from this call.
    handlers(func_8007461C, 21);
    EXPECT_EQ(o.hit_points(), 0);
}

TEST_F(DispatcherTest, ChainCollisionAndPublication) {
    o.set_player_mode(23);  // no handler, but the whole chain
    // The collision is only recorded here, so nothing moves the object by these displacements: its
    // position stays at 10, 20, 30, and what becomes of the three values is the dispatcher's own
    // work.
    w.set_displacement(0, 3.0f);
    w.set_displacement(1, 4.0f);
    w.set_displacement(2, 5.0f);
    recomp::store_u8(rdram, game::kSplashCooldown, 2);
    recomp::call<void>(rdram, &ctx, func_80072A60, kSlot);
    const std::vector<std::string> chain = {"func_80073B80", "func_80073F28", "func_8007E370", "func_80074594",
                                            "func_800762B0", "func_80073E80", "func_80072EC0", "func_80077164",
                                            "func_80073174", "func_80073094", "func_8007D434", "func_80072FB0"};
    // Compares the whole list, so an extra callee, a mode handler included, fails as well as a
    // missing or misplaced one.
    EXPECT_EQ(calls(), chain);
    const game::PlayState play(rdram, game::kPlayState);
    // x and z are published as they are, while y comes out 40 above the object's own 20.
    EXPECT_EQ(std::make_tuple(play.player_pos(0), play.player_pos(1), play.player_pos(2)), std::make_tuple(10.0f, 60.0f, 30.0f));
    // The frame's displacement is kept as the velocity, 3 along x and 5 along z, and x and y are
    // then cleared so that the next frame starts from nothing.
    EXPECT_EQ(std::make_tuple(o.velocity(0), o.velocity(2), w.displacement(0), w.displacement(1)),
              std::make_tuple(3.0f, 5.0f, 0.0f, 0.0f));
    // One frame takes one from the cooldown: 2 becomes 1.
    EXPECT_EQ(recomp::load_u8(rdram, game::kSplashCooldown), 1);
    EXPECT_EQ(o.anim_speed(), 80);

    // Dispatcher B keeps no velocity and counts no splash cooldown.
    w.set_displacement(0, 7.0f);
    // The velocity must still be the 3 of the call before, not the new 7, although the
    // displacement is cleared here too. The cooldown stays at 1.
    recomp::call<void>(rdram, &ctx, func_8007461C, kSlot);
    EXPECT_EQ(std::make_tuple(o.velocity(0), w.displacement(0), recomp::load_u8(rdram, game::kSplashCooldown)),
              std::make_tuple(3.0f, 0.0f, std::uint8_t{1}));
}

TEST_F(DispatcherTest, DebugControlsAndOneShot) {
    o.set_player_mode(1);
    // A counter of 1 is a fresh press. The mode must stay 1 after the call, so the press alone
    // does nothing.
    recomp::store_s32(rdram, kCounters + 4 * 8, 1);  // the debug miss, without the debug flag
    recomp::call<void>(rdram, &ctx, func_80072A60, kSlot);
    EXPECT_EQ(o.player_mode(), 1);

    // Sets bits 0 and 2. The call leaves a value of 1, so bit 2 is used up by a single frame while
    // bit 0 stays on. The counter of action 8 is still 1 from above, so the miss now starts as
    // well.
    recomp::store_u16(rdram, game::kDebugSwitch, 0x0005);
    game::PlayState(rdram, game::kPlayState).set_lives(4);
    recomp::call<void>(rdram, &ctx, func_80072A60, kSlot);
    // The miss shows as mode 11 with kind 3 and sequence 3. In the same frame the lives drop from
    // 4 to 0 and the hit points from 100 to 1.
    EXPECT_EQ(std::make_tuple(o.player_mode(), w.miss_kind(), w.anim_sequence(), game::PlayState(rdram, game::kPlayState).lives(),
                              o.hit_points(), recomp::load_u16(rdram, game::kDebugSwitch)),
              std::make_tuple(std::uint16_t{11}, std::uint8_t{3}, std::uint8_t{3}, std::uint16_t{0}, 1, std::uint16_t{1}));
}

// Kept at namespace scope because an override is a plain function without an object to hold what
// it saw.
std::uint32_t detail_offset = 0;
// Replaces func_8002439C and keeps its second argument, which the MIPS calling convention passes
// in register 5.
void frame_offset(std::uint8_t*, RegisterContext* c) { detail_offset = c->r[5]; }

class FrameStepTest : public test::ObjectTest {
protected:
    const game::GameObject o = place(kSlot, kType, 10.0f, 20.0f, 30.0f);
    const PlayerObject w{rdram, o.address()};
    // Only the spawn routine is faked at construction. With next_slot at 40 the first ripple lands
    // in slot 40, where the test looks for it.
    test::GameFakes fakes{test::Routine::kSpawn};
    test::GameOverrides more{{"func_8002439C", frame_offset}, {"func_80076B64", record<"func_80076B64">}};
    FrameStepTest() { fakes.next_slot = 40; }
};

TEST_F(FrameStepTest, RipplesAndTheLevelOfDetail) {
    recomp::store_f32(rdram, game::kWaterLevel, 30.0f);  // within 16 of the player's 20
    const game::GameScheduler scheduler(rdram, game::kGameScheduler);
    // The water is already close enough, so the retrace count alone decides: 9 gives no ripple and
    // 16, a multiple of 8, gives one.
    scheduler.set_retrace_count(9);
    recomp::call<void>(rdram, &ctx, func_80073094, o.address());
    EXPECT_TRUE(fakes.spawned.empty());  // not on a multiple of 8
    scheduler.set_retrace_count(16);
    recomp::call<void>(rdram, &ctx, func_80073094, o.address());
    ASSERT_EQ(fakes.spawned.size(), 1u);
    // The ripple's height of 46 is 16 above the water level of 30. Its scale and callback are read
    // back from slot 40.
    EXPECT_EQ(std::make_tuple(fakes.spawned[0].type, fakes.spawned[0].at.y, object(40).scale(1), object(40).callback()),
              std::make_tuple(358u, 46.0f, 0.25f, game::address_of::func_8002FCE8));
    fakes.notes.clear();  // the ripple's spawn

    // The table has two bytes for each type, and the second is the one for the far detail: for
    // type 2 it lies at offset 5.
    recomp::store_u8(rdram, game::kDetailFrameOffsets + 2 * kType + 1, 7);
    // The threshold is taken from the port's own function and not written as 300, so the test
    // follows the scaling.
    const float far = zentorik::draw_distance::scale_character_lod(300.0f);  // the port's scaled distance
    o.set_camera_distance(far - 1.0f);
    recomp::call<void>(rdram, &ctx, func_80073E80, kSlot);
    EXPECT_TRUE(calls().empty());  // near, as it was
    // Exactly at the threshold the player already counts as far; one unit nearer, as above, it
    // does not.
    o.set_camera_distance(far);
    game::PlayState(rdram, game::kPlayState).set_stage(3);
    recomp::call<void>(rdram, &ctx, func_80073E80, kSlot);
    // The change of detail sets the flag, hands on the table's 7 and calls func_80076B64 once. The
    // near call before it made no such call, since nothing had changed.
    EXPECT_EQ(std::make_tuple(w.far_detail(), detail_offset, calls()), std::make_tuple(std::uint8_t{1}, 7u, std::vector<std::string>{"func_80076B64"}));
}

// The sequences over real game code, with the audio and layout calls recorded.
class SequenceTest : public test::ObjectTest {
protected:
    const game::GameObject o = place(kSlot, kType, 0.0f, 0.0f, 0.0f);
    const PlayerObject w{rdram, o.address()};
    const game::GameState g{rdram, game::kGameState};
    const game::PlayerPlayState play{rdram, game::kPlayState};
    test::GameFakes fakes{test::Routine::kPlaySound, test::Routine::kPlayMusic, test::Routine::kSetMusicVolume};
    // func_8000B120 is only noted, so nothing in these tests ends the layout's wait, and the test
    // has to clear it by hand.
    test::GameOverrides callees{RECORDED(func_8000B120), {"func_80006924", nothing_playing}};

    SequenceTest() {
        // Each type has two timers side by side, the first for step 10 and the second for step 20.
        // Small values keep the frame counts below short enough to follow by hand.
        recomp::store_u8(rdram, game::kMissTimers + 2 * kType, 3);
        recomp::store_u8(rdram, game::kMissTimers + 2 * kType + 1, 3);
        recomp::store_u8(rdram, game::kGoalTimers + 2 * kType, 2);
        recomp::store_u8(rdram, game::kGoalTimers + 2 * kType + 1, 2);
        o.set_scale(1, 1.0f);
    }
    // Sets only the mode and the kind. The sequence step stays where the last call left it, so a
    // test that starts another miss on the same object must see to it that the step is 0.
    void miss(std::uint8_t kind) {
        o.set_player_mode(11);
        w.set_miss_kind(kind);
    }
    // Returns how many calls it took to reach the step, counting the call that reached it. The
    // limit of 400 turns a sequence that gets stuck into a result of -1 and not an endless loop.
    int frames_until_step(RecompiledFunction* fn, std::uint8_t step) {
        for (int n = 1; n <= 400; n++) {
            recomp::call<void>(rdram, &ctx, fn, o.address());
            if (w.sequence_step() == step) {
                return n;
            }
        }
        return -1;
    }
};

TEST_F(SequenceTest, MissOnLandTakesALifeOrEndsTheGame) {
    miss(3);
    w.set_grounded(1);
    // On the ground a miss passes step 0 in its first frame. In the air it would stay there and
    // fall, as the next test shows.
    EXPECT_EQ(frames_until_step(func_80073440, 10), 1);
    EXPECT_EQ(std::make_tuple(o.anim_id(), game::CameraState(rdram, game::kCameraState).mode()), std::make_tuple(std::int16_t{11}, std::uint8_t{11}));
    EXPECT_EQ(frames_until_step(func_80073440, 20), 3);  // timer T0 = 3, then the miss sound
    // Step 20's timer (T1 = 3) counts from the frame step 10 ends; then the music and the layout.
    EXPECT_EQ(frames_until_step(func_80073440, 30), 2);
    // The list covers all frames so far and fixes the order: the miss sound as step 20 begins,
    // then the volume, the music and the layout as step 30 begins.
    EXPECT_EQ(calls(), (std::vector<std::string>{"sound 0 1", "music volume 20000 0", "music 24 0", "func_8000B120"}));
    EXPECT_EQ(std::make_tuple(play.layout_wait(), play.layout_duration()), std::make_tuple(std::uint8_t{6}, std::uint16_t{100}));

    // Step 30 waits for the layout.
    play.set_lives(2);
    // The wait is still 6, so this frame must not ask to leave.
    recomp::call<void>(rdram, &ctx, func_80073440, o.address());
    EXPECT_EQ(g.leave_request(), 0u);
    play.set_layout_wait(0);
    recomp::call<void>(rdram, &ctx, func_80073440, o.address());
    // With the wait cleared, one frame takes a life, 2 becoming 1, and asks to leave with stage
    // result 1.
    EXPECT_EQ(std::make_tuple(g.leave_request(), g.callback_bits(), play.lives(), play.stage_result(), g.mode_step()),
              std::make_tuple(1u, std::uint8_t{0x60}, std::uint16_t{1}, std::uint8_t{1}, std::uint8_t{1}));

    // Runs the sequence once more with no life left: now mode 999 is requested, with 30 retraces
    // before leaving.
    play.set_lives(0);
    recomp::call<void>(rdram, &ctx, func_80073440, o.address());
    EXPECT_EQ(std::make_tuple(g.requested_mode(), g.leave_retraces()), std::make_tuple(std::int16_t{999}, 30u));
}

TEST_F(SequenceTest, MissKindsInWaterFallenOutAndInTheAir) {
    miss(2);  // fallen out: straight to step 20 with its own sound, and falling
    o.set_velocity(1, 0.0f);
    w.set_gravity_step(4.0f);
    recomp::call<void>(rdram, &ctx, func_80073440, o.address());
    // The first frame already falls: velocity 0 less the gravity step of 4 is -4, and the
    // displacement is the same.
    EXPECT_EQ(std::make_tuple(w.sequence_step(), game::CameraState(rdram, game::kCameraState).mode(), o.velocity(1), w.displacement(1)),
              std::make_tuple(std::uint8_t{20}, std::uint8_t{9}, -4.0f, -4.0f));

    miss(0);  // kind 0: nothing at all
    // The fall-out miss left the step at 20, so it is set back to make the 0 below meaningful.
    w.set_sequence_step(0);
    recomp::call<void>(rdram, &ctx, func_80073440, o.address());
    EXPECT_EQ(w.sequence_step(), 0);

    miss(3);  // on land but still in the air: it falls in step 0
    w.set_grounded(0);
    recomp::call<void>(rdram, &ctx, func_80073440, o.address());
    // -8 is the -4 left by the fall-out miss less one more gravity step of 4. It also shows that
    // the kind 0 frame in between did not fall.
    EXPECT_EQ(std::make_tuple(w.sequence_step(), o.velocity(1)), std::make_tuple(std::uint8_t{0}, -8.0f));

    miss(1);  // in water: the drowning pose and a slow sink
    recomp::store_f32(rdram, game::kMissSinkStep, 0.5f);
    recomp::store_f64(rdram, game::kMissSinkDamping, 0.5);
    // Clears what the falls above left behind, a gravity step of 4 and a velocity of -8, so the
    // results come from one sinking frame alone: the gravity step goes from 0 to 0.5 and the
    // velocity from 2 to 1.
    w.set_gravity_step(0.0f);
    o.set_velocity(1, 2.0f);
    w.set_displacement(1, 0.0f);
    recomp::call<void>(rdram, &ctx, func_80073440, o.address());
    EXPECT_EQ(std::make_tuple(o.anim_id(), w.sequence_step(), w.gravity_step(), w.displacement(1), o.velocity(1)),
              std::make_tuple(std::int16_t{17}, std::uint8_t{10}, 0.5f, 1.5f, 1.0f));
}

TEST_F(SequenceTest, GoalWaitsForTheFadeAndTheAudio) {
    o.set_player_mode(15);
    w.set_grounded(1);
    EXPECT_EQ(frames_until_step(func_800738F4, 10), 1);
    EXPECT_EQ(std::make_tuple(o.anim_id(), w.anim_sequence()), std::make_tuple(std::int16_t{23}, std::uint8_t{4}));
    // With both goal timers at 2 it takes four calls from step 10 to step 30.
    EXPECT_EQ(frames_until_step(func_800738F4, 30), 4);
    const game::ScreenFade fade(rdram, game::kScreenFade);
    // Step 30 holds for 120 frames, by the end of which the fade has been started with a duration
    // of 60.
    for (int n = 0; n < 120; n++) recomp::call<void>(rdram, &ctx, func_800738F4, o.address());
    EXPECT_EQ(std::make_tuple(fade.state(), fade.duration(), fade.colour()), std::make_tuple(std::uint8_t{1}, 60u, std::uint16_t{0xFFFF}));
    recomp::call<void>(rdram, &ctx, func_800738F4, o.address());
    EXPECT_EQ(w.sequence_step(), 30);  // the fade has not finished

    // Nothing in this test advances the fade, so its finished state is written by hand.
    fade.set_state(game::ScreenFade::kFinishedCovered);
    // Laid over the fixture's own override of the same callee, this answer of 1 keeps the sequence
    // waiting although the fade is done.
    test::GameOverrides busy{{"func_80006924", [](std::uint8_t*, RegisterContext* c) { recomp::set_result(c, 1); }}};
    recomp::call<void>(rdram, &ctx, func_800738F4, o.address());
    EXPECT_EQ(w.sequence_step(), 30);  // audio still playing
    busy.add("func_80006924", nothing_playing);
    recomp::call<void>(rdram, &ctx, func_800738F4, o.address());
    // Stage result 2 tells the goal from a miss, which leaves 1.
    EXPECT_EQ(std::make_tuple(w.sequence_step(), play.stage_result(), g.leave_retraces(), g.leave_request()),
              std::make_tuple(std::uint8_t{40}, std::uint8_t{2}, 20u, 1u));
}

}  // namespace player_frame_test
}  // namespace
