// The stage ends of the special forms: the stage-10 goal's steps and timing, its miss (151 frames
// to the music and layout, the sinking, a life taken or the game over) and the race's end with the
// next stage chosen by the actions held on the hand-over frame. Each hand-over waits for the fade
// and then for the audio to stop.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/player/form_fixture.hpp"

namespace {

using namespace test::forms;

// Shared by the tests of this file, so the fixture puts it back to 0. A non-zero value reports the
// audio as still running.
std::int32_t audio_busy = 0;
void audio_state(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, audio_busy); }

class EndingTest : public FormTest {
protected:
    const game::GameState g{rdram, game::kGameState};
    const game::PlayerPlayState play{rdram, game::kPlayState};
    const game::CameraState camera{rdram, game::kCameraState};
    const game::ScreenFade fade{rdram, game::kScreenFade};
    test::GameOverrides callees{FORM_RECORDED(func_8000B120), {"func_80006924", audio_state}};

    EndingTest() : FormTest(7) {
        fakes.install({test::Routine::kPlaySound, test::Routine::kPlayMusic, test::Routine::kSetMusicVolume});
        audio_busy = 0;
    }
    void run(RecompiledFunction* fn, int frames = 1) {
        for (int n = 0; n < frames; n++) recomp::call<void>(rdram, &ctx, fn, o.address());
    }
    // Counts calls from 1 and looks at the step after each, so a step reached by the first call
    // gives 1. The limit of 400 turns a step that never comes into a failed comparison with -1
    // instead of an endless loop.
    int frames_until_step(RecompiledFunction* fn, std::uint8_t step) {
        for (int n = 1; n <= 400; n++) {
            run(fn);
            if (w.sequence_step() == step) return n;
        }
        return -1;
    }
    // The hand-over waits for the fade, then for the audio; on the frame both are done it happens.
    void expect_hand_over_waits(RecompiledFunction* fn, std::uint8_t waiting_step) {
        // The audio is idle at this point, so only the fade can hold the first call back; the
        // second call has the fade done and the audio busy. Each wait is thus shown by itself. The
        // fade must not be finished on entry, and the caller checks what the third call did.
        run(fn);
        EXPECT_EQ(std::make_tuple(w.sequence_step(), g.leave_request()), std::make_tuple(waiting_step, 0u));
        fade.set_state(game::ScreenFade::kFinishedCovered);
        audio_busy = 1;
        run(fn);
        EXPECT_EQ(w.sequence_step(), waiting_step);
        audio_busy = 0;
        run(fn);
    }
};

// The steps run 0, 20, 10, 30, 40, so their numbers do not give their order. The fade starts after
// 1 + 20 + 120 = 141 calls, the last 120 of them counted by the sequence timer.
TEST_F(EndingTest, Stage10GoalSoundMusicFadeAndHandOver) {
    play.set_character_type(3);
    EXPECT_EQ(frames_until_step(func_800781E0, 20), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"sound 0 1"});
    EXPECT_EQ(frames_until_step(func_800781E0, 10), 20);
    EXPECT_EQ(std::make_tuple(calls().back(), camera.mode(), camera.locked(), w.sequence_timer()),
              std::make_tuple(std::string("music 23 0"), std::uint8_t{7}, std::uint8_t{1}, std::uint8_t{120}));
    EXPECT_EQ(frames_until_step(func_800781E0, 30), 120);
    EXPECT_EQ(std::make_tuple(fade.state(), fade.direction(), fade.duration(), fade.colour()),
              std::make_tuple(std::uint8_t{1}, std::uint8_t{2}, 60u, std::uint16_t{0xFFFF}));
    fade.set_state(game::ScreenFade::kRunning);
    expect_hand_over_waits(func_800781E0, 30);
    EXPECT_EQ(std::make_tuple(w.sequence_step(), g.leave_request(), play.stage_result(), g.callback_bits(), g.leave_retraces(), g.mode_step()),
              std::make_tuple(std::uint8_t{40}, 1u, std::uint8_t{2}, std::uint8_t{0x60}, 20u, std::uint8_t{1}));
    calls().clear();
    run(func_800781E0, 5);  // 40 is final
    EXPECT_TRUE(calls().empty());
}

TEST_F(EndingTest, Stage10MissSinksThenTakesALifeOrEndsTheGame) {
    o.set_pos(1, 1000.0f);
    run(func_8007835C);
    EXPECT_EQ(std::make_tuple(camera.mode(), o.anim_id(), calls(), w.sequence_step()),
              std::make_tuple(std::uint8_t{9}, std::int16_t{11}, std::vector<std::string>{"sound 0 1"}, std::uint8_t{1}));
    run(func_8007835C, 149);
    EXPECT_EQ(calls().size(), 1u);  // 150 frames in: nothing yet
    run(func_8007835C);              // frame 151: the music and the layout
    EXPECT_EQ(calls(), (std::vector<std::string>{"sound 0 1", "music volume 20000 0", "music 24 0", "func_8000B120"}));
    // The object sinks by 4 on every call, the first included, so 151 calls take it from 1000 to
    // 396.
    EXPECT_EQ(std::make_tuple(play.layout_duration(), play.layout_wait(), o.pos(1)), std::make_tuple(std::uint16_t{150}, std::uint8_t{6}, 1000.0f - 151 * 4.0f));

    play.set_lives(3);
    run(func_8007835C, 2);  // waiting for the layout, still sinking
    EXPECT_EQ(std::make_tuple(g.leave_request(), o.pos(1)), std::make_tuple(0u, 1000.0f - 153 * 4.0f));
    // The hand-over is held back as long as this wait is not 0; clearing it lets the very next
    // call leave the stage and take a life, 3 to 2.
    play.set_layout_wait(0);
    run(func_8007835C);
    EXPECT_EQ(std::make_tuple(g.leave_request(), g.callback_bits(), play.lives(), play.stage_result(), g.mode_step(), g.requested_mode()),
              std::make_tuple(1u, std::uint8_t{0x60}, std::uint16_t{2}, std::uint8_t{1}, std::uint8_t{1}, std::int16_t{0}));

    // With no life left the count has to stay at 0, since taking one from an unsigned 16-bit 0
    // would give 65535. The mode step is cleared because the hand-over above left it at 1; the 0
    // expected below shows that the game over does not set it.
    play.set_lives(0);
    g.set_mode_step(0);
    run(func_8007835C);
    EXPECT_EQ(std::make_tuple(g.requested_mode(), g.leave_retraces(), g.mode_step(), play.lives()),
              std::make_tuple(std::int16_t{999}, 30u, std::uint8_t{0}, std::uint16_t{0}));
}

TEST_F(EndingTest, RaceEndChoosesTheNextStageByTheHeldActions) {
    // Both actions held lead to stage 6, either one alone to stage 13. The counts 1, 2 and 5
    // differ because being held matters here, not for how long.
    for (const auto& [gas, brake, next] : std::vector<std::tuple<int, int, std::uint16_t>>{{1, 5, 6}, {1, 0, 13}, {0, 2, 13}}) {
        // The previous pass ends at step 10 with the leave request set. Without these resets the
        // next pass would not start from step 0, and the helper's check for no request would fail.
        w.set_sequence_step(0);
        fade.set_state(0);
        g.set_leave_request(0);
        hold(15, gas);
        hold(14, brake);
        EXPECT_EQ(frames_until_step(func_8007928C, 20), 1);
        EXPECT_EQ(std::make_tuple(camera.mode(), camera.collision()), std::make_tuple(std::uint8_t{10}, std::uint8_t{0}));
        EXPECT_EQ(frames_until_step(func_8007928C, 30), 30);
        EXPECT_EQ(fade.state(), 1);
        expect_hand_over_waits(func_8007928C, 30);
        const game::PlayState state(rdram, game::kPlayState);
        EXPECT_EQ(std::make_tuple(w.sequence_step(), g.leave_request(), play.stage_result(), state.next_stage(), g.leave_retraces()),
                  std::make_tuple(std::uint8_t{10}, 1u, std::uint8_t{0}, next, 20u))
            << gas << " " << brake;
    }
}

}  // namespace
