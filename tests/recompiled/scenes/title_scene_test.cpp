// The title scene of mode 100 and the press-to-start handler beside it.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kActor = 40;

// Fixture that installs the title scene as the callback of one actor and steps it frame by frame.
// The scene is a state machine that also waits on the shared mode step and the fade state, which a
// test sets by hand in place of the handler and the fade.
class TitleSceneTest : public test::SceneTest {
protected:
    game::GameObject scene = actor(kActor, game::address_of::func_80035CE0);

    TitleSceneTest() {
        // Timers 0 to 2 are in use, so the scene has to pick number 3, the first free one.
        for (std::uint32_t i = 0; i < 16; i++) game::RetraceTimer::element(rdram, game::kRetraceTimers, i).set_free(i >= 3);
        // The red and green targets of the colour ramp. Over 30 steps they give increments of 4
        // and 6.
        recomp::store_f64(rdram, game::kTitleRampRed, 120.0);
        recomp::store_f64(rdram, game::kTitleRampGreen, 180.0);
        recomp::store_f32(rdram, game::kTitleFigureZ, 900.0f);
        recomp::store_f32(rdram, game::kTitleFigureZ + 4, 950.0f);
    }
    // The limit turns a state that never ends into a failed check rather than a test that hangs.
    void run_until_state_changes(int most = 1000) {
        const std::int32_t from = scene.state();
        for (int i = 0; i < most && scene.state() == from; i++) run(kActor);
    }
    game::FrameFog fog() const { return game::FrameFog(rdram, game::kFrameFog); }
};

TEST_F(TitleSceneTest, TheOpeningWaitsForThePressThenTheFigureRampAndBackdropFollow) {
    run(kActor);  // 0 -> 5
    run(kActor);  // start-up
    EXPECT_EQ(scene.state(), 10);
    EXPECT_EQ(state().title_timer(), 3);
    const auto timer = game::RetraceTimer::element(rdram, game::kRetraceTimers, 3);
    EXPECT_EQ(std::make_tuple(timer.kind(), timer.step(), timer.period()), std::make_tuple(std::uint8_t{2}, std::int8_t{1}, 60u));
    EXPECT_EQ(vars().title_figure(), -1);
    // Reading the call list also empties it, so each check covers only the runs since the one
    // before.
    EXPECT_EQ(calls(), (Calls{"music volume 20000 0", "channel mix 30 0", "sound 184 0"}));
    EXPECT_FLOAT_EQ(state().ramp_increment(0), 4.0f);
    EXPECT_FLOAT_EQ(state().ramp_increment(2), 8.0f);

    run_until_state_changes();  // 201 frames of countdown
    EXPECT_EQ(scene.state(), 20);
    EXPECT_EQ(calls(), (Calls{"spawn 6 362 (0,80,0) rot (0,180,0)", "music 17 0"}));
    // Successful spawns take slots 100, 101 and 102 in turn, so the three opening figures can be
    // addressed by number.
    EXPECT_EQ(object(100).default_render_mode(), 30);
    EXPECT_NE(object(100).flags() & 0x4u, 0u);
    run_until_state_changes();
    EXPECT_EQ(calls(), Calls{"spawn 6 363 (0,20,1000) rot (0,180,0)"});
    run_until_state_changes();
    EXPECT_EQ(scene.state(), 50);
    EXPECT_EQ(calls(), Calls{"spawn 6 361 (-20,-10,-100)"});
    EXPECT_EQ(std::make_tuple(vars().title_figure(), vars().figure_copy()), std::make_tuple(std::int16_t{102}, std::int16_t{102}));

    run(kActor);  // no press yet: nothing
    EXPECT_TRUE(calls().empty());
    // The press alone is not enough. The scene holds the figure until the fade reports state 3, so
    // that the swap happens out of sight, and state 2 must still do nothing.
    state().set_mode_step(1);
    fade().set_state(2);
    run(kActor);
    EXPECT_TRUE(calls().empty());
    fade().set_state(3);
    run(kActor);  // the figure comes back standing, with the spinning behaviour
    EXPECT_EQ(calls(), (Calls{"free 102", "spawn 6 361 (0,-35,0) rot (0,180,0)"}));
    // The new figure is in slot 103, as slots are handed out upward even after 102 was freed.
    EXPECT_EQ(object(103).callback(), game::address_of::func_8003732C);
    EXPECT_EQ(vars().press_phase(), 3);
    // Thirty steps of 4, 6 and 8 end exactly on 120, 180 and 240. The lowest bit of the clear
    // colour is its alpha and has to stay set on the way.
    for (int step = 1; step <= 30; step++) {
        run(kActor);
        EXPECT_EQ(fog().clear_colour() & 1, 1) << step;
    }
    EXPECT_EQ(std::make_tuple(state().ramp_colour(0), state().ramp_colour(1), state().ramp_colour(2)),
              std::make_tuple(std::uint8_t{120}, std::uint8_t{180}, std::uint8_t{240}));
    // Packing to 5-5-5-1 keeps the top five bits of each channel: 15, 22 and 30, which with the
    // alpha bit make 0x7DBD.
    EXPECT_EQ(fog().clear_colour(), ((120 << 8) & 0xF800) | ((180 << 3) & 0x07C0) | ((240 >> 2) & 0x3E) | 1);
    run(kActor);
    EXPECT_EQ(vars().press_phase(), 4);
    // Both words get a neighbouring bit besides the one to be cleared. 0x0A has to become 0x02 and
    // 0x03 has to become 0x01, which shows that the scene clears single bits and not whole words.
    game::PlayState(rdram, game::kPlayState).set_draw_skip(0x0A);
    state().set_frame_clear_bits(0x03);
    run(kActor);
    EXPECT_EQ(calls(), Calls{"background 0"});
    EXPECT_EQ(std::make_tuple(scene.state(), fade().direction(), fade().duration()), std::make_tuple(60, std::uint8_t{1}, 20u));
    EXPECT_EQ(std::make_tuple(game::PlayState(rdram, game::kPlayState).draw_skip(), state().frame_clear_bits()),
              std::make_tuple(std::uint16_t{0x02}, std::uint8_t{0x01}));

    run(kActor);  // the backdrop
    const Calls backdrop = calls();
    // An assertion, as the lines below index into the list and must not run when it is shorter.
    ASSERT_EQ(backdrop.size(), 36u + 5u + 10u + 6u + 2u);
    EXPECT_EQ(backdrop[0], "spawn 6 364 (-600,-100,800)");
    // From (-600, 800) to (400, -200) in steps of 200 is six columns by six rows, the 36 floor
    // tiles.
    EXPECT_EQ(backdrop[35], "spawn 6 364 (400,-100,-200)");
    EXPECT_EQ(backdrop[37], "spawn 1 375 (-250,50,900) rot (0,180,0)");
    EXPECT_EQ(game::CameraProjection(rdram, game::kCameraProjection).far(), 1000.0f);
    EXPECT_EQ(object(vars().fading_streamers(9)).callback(), game::address_of::func_80027B50);
    EXPECT_EQ(object(vars().streamers(0)).scale(1), 1.5f);
    EXPECT_EQ(object(vars().swimmer()).callback(), game::address_of::func_800376D4);
    EXPECT_EQ(object(vars().flyer()).callback(), game::address_of::func_800379EC);
    const auto tile = object(vars().tiles(7));
    EXPECT_EQ(std::make_tuple(tile.vars(1), tile.vars(2), tile.vars(3)), std::make_tuple(1000u, 1u, 0u));
    EXPECT_EQ(scene.state(), 70);

    // Only tile 7 is marked through word 0, though both tiles stand at the same z. The mark and
    // not the position sends a tile back to -200, the z of the farthest row.
    tile.set_vars(0, 1);
    tile.set_pos(2, 55.0f);
    object(vars().tiles(8)).set_pos(2, 55.0f);
    run(kActor);
    EXPECT_EQ(std::make_tuple(tile.pos(2), object(vars().tiles(8)).pos(2)), std::make_tuple(-200.0f, 55.0f));
    // The same bit is what the press handler needs before it accepts a second press.
    EXPECT_NE(state().title_bits() & 0x02, 0);
    state().set_mode_step(4);
    run(kActor);
    EXPECT_EQ(scene.state(), 80);
}

TEST_F(TitleSceneTest, AnEarlyPressSkipsTheFirstFigureAndFailedSpawnsWriteNothing) {
    // Starts in the middle of the opening, with the press already made. The scene goes straight to
    // state 50 and requests a one-frame fade.
    scene.set_state(30);
    state().set_mode_step(1);
    run(kActor);
    EXPECT_EQ(std::make_tuple(scene.state(), vars().press_phase(), fade().duration(), fade().direction()),
              std::make_tuple(50, std::uint16_t{1}, 1u, std::uint8_t{2}));
    EXPECT_TRUE(calls().empty());
    vars().set_title_figure(-1);
    fade().set_state(3);
    fakes.spawn_slots = {-1};
    run(kActor);  // the respawn fails: nothing is installed, the ramp goes on
    // The free call is made even for figure -1, so that routine is handed the number unchanged.
    // The respawn that follows finds no slot.
    EXPECT_EQ(calls(), (Calls{"free -1", "spawn 6 361 (0,-35,0) rot (0,180,0)"}));
    EXPECT_EQ(vars().press_phase(), 3);

    scene.set_state(60);
    // More failures than the 59 spawns of the backdrop, so every one of them fails and the scene
    // still has to reach state 70.
    fakes.spawn_slots.assign(100, -1);
    run(kActor);
    EXPECT_EQ(scene.state(), 70);
    run(kActor);  // recycling skips the missing tiles
}

// Fixture for the press-to-start handler alone, without the title scene. The mode step leads
// through press, prompt, fade and exit, and the timer the handler watches is the one named in the
// title state, here number 5.
class PressToStartTest : public test::SceneTest {
protected:
    PressToStartTest() {
        recomp::store_f64(rdram, game::kPromptPulseRange, 255.0);
        state().set_title_timer(5);
    }
    void run_handler() { recomp::call<void>(rdram, &ctx, func_8008191C, 0u); }
    game::RetraceTimer timer() const { return game::RetraceTimer::element(rdram, game::kRetraceTimers, 5); }
    std::uint8_t prompt_alpha() const { return game::ImageElement(rdram, game::kPromptImage).alpha(); }
};

TEST_F(PressToStartTest, APressOpensThePromptAndTheSecondPressGoesToTheMenu) {
    // The hold value counts frames: 3 means that the button was already down, 1 that it went down
    // this frame. Only 1 counts as a press.
    input(0).set_hold(12, 3);  // held from before
    run_handler();
    EXPECT_EQ(state().mode_step(), 0);
    input(0).set_hold(12, 1);
    run_handler();
    EXPECT_EQ(calls(), Calls{"sound 173 0"});
    EXPECT_EQ(std::make_tuple(state().mode_step(), fade().state(), fade().duration()), std::make_tuple(std::uint8_t{1}, std::uint8_t{1}, 30u));
    run_handler();
    EXPECT_EQ(state().mode_step(), 2);
    EXPECT_EQ(game::GamePool(rdram, game::kImagePool).in_use(), 2);
    // The pulse covers its range of 255 in 60 frames, which is 4.25 a frame.
    EXPECT_FLOAT_EQ(recomp::load_f32(rdram, game::kPromptPulseStep), 4.25f);

    // Pressed again before the timer reaches 56 while the title has not opened the second press: ignored.
    timer().set_value(10);
    run_handler();
    EXPECT_EQ(state().mode_step(), 2);
    EXPECT_TRUE(calls().empty());
    state().set_title_bits(0x02);
    run_handler();
    EXPECT_EQ(calls(), Calls{"sound 173 0"});
    EXPECT_EQ(std::make_tuple(state().mode_step(), fade().duration(), fade().colour()), std::make_tuple(std::uint8_t{3}, 60u, std::uint16_t{1}));
    EXPECT_EQ(timer().free(), 1);
    // Step 3 waits for the fade to finish. A further run must not advance it or play the sound
    // again.
    run_handler();
    EXPECT_EQ(state().mode_step(), 3);
    fade().set_state(3);
    run_handler();
    EXPECT_EQ(game::GamePool(rdram, game::kImagePool).in_use(), 0);
    EXPECT_NE(game::PlayState(rdram, game::kPlayState).draw_skip() & 0x08, 0);
    run_handler();
    // With no time-out recorded, the way out leads to mode 300.
    EXPECT_EQ(std::make_tuple(state().requested_mode(), state().leave_retraces(), state().mode_step()),
              std::make_tuple(std::int16_t{300}, 30u, std::uint8_t{5}));
    EXPECT_TRUE(calls().empty());
}

TEST_F(PressToStartTest, TheTimerSendsTheTitleBackToTheAttractSequence) {
    state().set_mode_step(2);
    // 56 is the first timer value that counts as a time-out; no button is touched in this test.
    timer().set_value(56);
    run_handler();
    EXPECT_EQ(calls(), Calls{"fade music 120 0"});
    EXPECT_EQ(std::make_tuple(recomp::load_u16(rdram, game::kPressTimedOut), fade().duration()), std::make_tuple(std::uint16_t{1}, 180u));
    // Skips the fade and goes to the last step. The time-out flag set above is still in memory and
    // makes the handler choose mode 99 and stop the music.
    state().set_mode_step(4);
    run_handler();
    EXPECT_EQ(state().requested_mode(), 99);
    EXPECT_EQ(calls(), Calls{"stop music 0"});
}

TEST_F(PressToStartTest, ThePulseRisesSnapsAndFalls) {
    state().set_pulse_counter(0);
    state().set_pulse_rising(1);
    state().set_pulse_half_period(60);
    recomp::store_f32(rdram, game::kPromptPulseStep, 4.25f);
    recomp::store_f32(rdram, game::kPromptPulseLevel, 0.0f);
    std::vector<int> alphas;
    // One full cycle: 60 rising frames and one snap, then 60 falling frames and one snap, 122 in
    // all.
    for (int frame = 0; frame < 122; frame++) {
        recomp::call<void>(rdram, &ctx, func_800817D0, 0u);
        alphas.push_back(prompt_alpha());
    }
    // The level is 4.25 and the alpha drops the fraction. In the same way 255 - 4.25 = 250.75
    // shows as 250 on the first falling frame.
    EXPECT_EQ(alphas[0], 4);
    EXPECT_EQ(alphas[59], 255);                 // 60 x 4.25
    EXPECT_EQ(alphas[60], 255);                 // the snap frame keeps the alpha
    EXPECT_EQ(alphas[61], 250);                 // falling from 255
    EXPECT_EQ(recomp::load_f32(rdram, game::kPromptPulseLevel), 0.0f);  // snapped at the end
    EXPECT_EQ(state().pulse_rising(), 1);
}

}  // namespace
