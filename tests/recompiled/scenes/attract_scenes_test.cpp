// The scenes of modes 110, 120, 130 and 140 of the attract sequence.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"

namespace {
namespace attract_scenes_test {

using Calls = std::vector<std::string>;
// Slot 40 lies below 100, where the fake spawns start handing out slots, so a spawned object does
// not land on the actor under test.
constexpr std::uint32_t kActor = 40;

// The scene functions read their tuning values from game memory, which is synthetic here. A scene
// run without these writes would meet whatever the bare memory holds, and the frame counts
// expected below would no longer follow.
class AttractScenesTest : public test::SceneTest {
protected:
    AttractScenesTest() {
        // The expectations below are worked out from these numbers, so a change here moves them
        // too: the run of mode 130 lasts (1000 - 900) / 10 = 10 frames, and its rocking angle
        // changes by 20 a frame.
        recomp::store_f64(rdram, game::kMode120RiseLimit, 10.0);
        recomp::store_f32(rdram, game::kMode130EyeZ, 1000.0f);
        recomp::store_f32(rdram, game::kMode130RockStep, 20.0f);
        recomp::store_f64(rdram, game::kMode130EyeZStep, 10.0);
        recomp::store_f64(rdram, game::kMode130TargetYStep, 1.0);
        recomp::store_f64(rdram, game::kMode130EyeYStep, 1.0);
        recomp::store_f64(rdram, game::kMode130EndMark, 900.0);
        // 975 falls between two eye positions, 980 and 970, so no frame lands on this mark
        // exactly.
        recomp::store_f64(rdram, game::kMode130SecondMark, 975.0);
        // Three doubles in a row, 8 bytes apart. 52.5 lies between whole positions, so a piece
        // moving by 1 a frame is still inside at 52 and past the end at 53.
        for (std::uint32_t i = 0; i < 3; i++) recomp::store_f64(rdram, game::kMode140ScatterEnds + 8 * i, 52.5);
    }
    game::GameObject scene(std::uint32_t callback) const { return actor(kActor, callback); }
};

// Each row places the actor afresh, runs its scene function once and checks the state it moved to
// and the mode it asked for.
TEST_F(AttractScenesTest, EachSceneMovesOnByItsStateAndTheFade) {
    struct Case {
        std::uint32_t scene;
        std::int32_t state;
        std::uint8_t fade;
        std::int32_t next;
        std::int16_t requested;  // 0: none
    };
    // Fade state 3 lets a waiting state go on, while 2 holds it. State 9999 makes the request and
    // moves to 7777, where nothing more is requested. The requests form a ring: 110 asks for 120,
    // then 130, 140 and back to 100.
    const Case cases[] = {
        {game::address_of::func_80032688, 0, 0, 100, 0},    {game::address_of::func_80032688, 100, 2, 100, 0},
        {game::address_of::func_80032688, 100, 3, 110, 0},  {game::address_of::func_80032688, 110, 0, 120, 0},
        {game::address_of::func_80032688, 9999, 0, 7777, 120}, {game::address_of::func_80032688, 7777, 0, 7777, 0},
        {game::address_of::func_80032F3C, 100, 3, 110, 0},  {game::address_of::func_80032F3C, 300, 2, 300, 0},
        {game::address_of::func_80032F3C, 300, 3, 9999, 0}, {game::address_of::func_80032F3C, 9999, 0, 7777, 130},
        {game::address_of::func_80033BD0, 110, 0, 120, 0},  {game::address_of::func_80033BD0, 300, 3, 9999, 0},
        {game::address_of::func_80033BD0, 9999, 0, 7777, 140}, {game::address_of::func_8003435C, 0, 0, 100, 0},
        {game::address_of::func_8003435C, 110, 0, 115, 0},  {game::address_of::func_8003435C, 500, 2, 500, 0},
        {game::address_of::func_8003435C, 500, 3, 9999, 0}, {game::address_of::func_8003435C, 9999, 0, 7777, 100},
        {game::address_of::func_8003435C, 1234, 0, 1234, 0},
    };
    for (const Case& c : cases) {
        const auto o = scene(c.scene);
        o.set_state(c.state);
        fade().set_state(c.fade);
        // Cleared for each row, as the request outlives a run: the 120 requested from state 9999
        // would otherwise still be there in the next row, which expects none.
        state().set_requested_mode(0);
        run(kActor);
        EXPECT_EQ(o.state(), c.next) << std::hex << c.scene << std::dec << " " << c.state;
        EXPECT_EQ(state().requested_mode(), c.requested) << std::hex << c.scene << std::dec << " " << c.state;
    }
}

// State 110 sets the scene up in one run, and the loop then counts the frames of state 120 until
// the scene leaves it.
TEST_F(AttractScenesTest, ModeOneTenBringsTheDrifterAtFourTwentyAndFadesOnTheSixHundredFirstFrame) {
    const auto o = scene(game::address_of::func_80032688);
    o.set_state(110);
    run(kActor);
    // Taking the notes also clears them, so they are kept in a local for the several checks that
    // follow.
    const Calls starts = calls();
    EXPECT_EQ(starts.front(), "spawn 6 401 (0,0,0)");
    EXPECT_EQ(starts[4], "spawn 1 376 (200,100,-110)");
    EXPECT_EQ(starts[8], "spawn 8 482 (0,0,0)");
    EXPECT_EQ(starts[9], "sound 232 5");
    // The ninth spawn, at index 8, got slot 108, as slots count up from 100. The next spawn, made
    // later in state 120, therefore lands in slot 109.
    const game::SkipObject skip(rdram, object(108).address());
    EXPECT_EQ(std::make_tuple(skip.skip_flags(), skip.channel_a(), skip.music_b(), skip.channel_b()),
              std::make_tuple(0x120Au, 5u, 0xFFFFFFFFu, 2u));
    int frame = 0;
    int drifter_frame = -1;
    // The bound of 1000 turns a scene that never leaves the state into a failed check instead of
    // an endless loop.
    while (o.state() == 120 && frame < 1000) {
        run(kActor);
        frame++;
        // The notes are drained after every frame, so a match belongs to the frame just run.
        for (const std::string& call : calls()) {
            if (call == "spawn 1 39 (0,38,0)") drifter_frame = frame;
        }
    }
    EXPECT_EQ(drifter_frame, 180);
    EXPECT_EQ(frame, 601);
    EXPECT_EQ(std::make_tuple(fade().direction(), fade().duration()), std::make_tuple(std::uint8_t{2}, 180u));
    EXPECT_EQ(object(109).callback(), 0u);  // no behaviour of its own
    // The spawn put it at z 0, and 420 moves of 0.5 bring it to 210. The tolerance allows for
    // float rounding.
    EXPECT_NEAR(object(109).pos(2), 420 * 0.5f, 1e-3f);
    // The test moves the fade by hand: writing 3 marks it as finished, which releases the state
    // that waits for it.
    fade().set_state(3);
    run(kActor);
    const Calls closing = calls();
    EXPECT_EQ(std::vector<std::string>(closing.end() - 2, closing.end()), (Calls{"stop channel 5", "stop channel 2"}));
    EXPECT_NE(game::PlayState(rdram, game::kPlayState).draw_skip() & 0x08, 0);
}

// The eye starts at 250, so 150 frames of one unit bring it to the 400 at which the flyer must
// appear.
TEST_F(AttractScenesTest, ModeOneTwentySpawnsTheFlyerWhereTheEyeIsExactlyFourHundred) {
    const auto o = scene(game::address_of::func_80032F3C);
    o.set_state(200);
    camera().set_eye(2, 250.0f);
    int frame = 0, flyer_frame = -1;
    while (o.state() == 200 && frame < 1000) {
        run(kActor);
        frame++;
        for (const std::string& call : calls()) {
            if (call == "spawn 1 43 (0,100,50)") flyer_frame = frame;
        }
    }
    EXPECT_EQ(flyer_frame, 150);
    EXPECT_EQ(frame, 550);
    EXPECT_EQ(o.state(), 250);
    EXPECT_EQ(std::make_tuple(fade().direction(), fade().duration()), std::make_tuple(std::uint8_t{2}, 180u));

    // The random sound needs 21 hits of 91 or more; the count carries across states.
    recomp::store_u32(rdram, game::kRandomState, 12345);
    o.set_state(120);
    o.set_vars(0, 1000);
    // Variable 1 holds the count of hits, so it has to start from zero.
    o.set_vars(1, 0);
    int sounds = 0;
    for (int i = 0; i < 2000; i++) {
        run(kActor);
        for (const std::string& call : calls()) sounds += call == "sound 220 5";
    }
    EXPECT_GT(sounds, 0);
    // At least one sound has played, yet the count is below 21, so it starts over after a sound
    // and does not keep growing.
    EXPECT_LT(o.vars(1), 21u);
}

// The fade is already finished, so the first run only leaves state 100. The spawns come in the
// second run, which ends in state 120.
TEST_F(AttractScenesTest, ModeOneThirtyRocksBetweenItsLimitsAndSpawnsTheTumblerOnce) {
    const auto o = scene(game::address_of::func_80033BD0);
    o.set_state(100);
    fade().set_state(3);
    run(kActor);
    run(kActor);  // spawns: the rocking model in slot 100
    EXPECT_EQ(calls()[1], "spawn 6 403 (0,0,0)");
    std::vector<float> steps;
    int spawned = 0;
    while (o.state() == 120) {
        run(kActor);
        // This is the signed step and not the angle, so a flip shows as a change of sign.
        steps.push_back(vars().rotation(1));
        for (const std::string& call : calls()) spawned += call == "spawn 1 47 (0,100,50)";
    }
    EXPECT_EQ(spawned, 1);
    EXPECT_EQ(steps.size(), 10u);  // 1000 down to 900 in steps of 10
    // z: 20, 40 (below 45), 60 (flips), 40, 20, 0, -20, -40, -60 (flips) ...
    EXPECT_EQ(steps[1], 20.0f);
    // Index 2 is the third frame, where the angle reaches 60, passes 45 and turns the step
    // negative. Index 8 is six frames later: 60 - 6 * 20 = -60, and the step turns positive again.
    EXPECT_EQ(steps[2], -20.0f);
    EXPECT_EQ(steps[8], 20.0f);
    EXPECT_EQ(o.state(), 250);
}

TEST_F(AttractScenesTest, ModeOneFortyCutsFlashOnTheirThirdFrameAndTheFlickerKeepsItsPattern) {
    const auto o = scene(game::address_of::func_8003435C);
    // The handle is a view onto game memory, so one taken here still shows the brightness written
    // by later runs.
    const auto light = game::GameLight::element(rdram, game::kLightRecords, 4);
    o.set_state(140);
    o.set_vars(0, 0);
    int frames = 0, flash = -1;
    while (o.state() == 140) {
        run(kActor);
        frames++;
        for (const std::string& call : calls()) {
            if (call == "sound 1 5") flash = frames;
        }
    }
    EXPECT_EQ(std::make_tuple(flash, frames, o.state()), std::make_tuple(3, 31, 160));
    EXPECT_EQ(camera().target(0), -56.0f);

    // The test jumps straight to the flicker, so the frame counter in variable 0 must be put back
    // to zero by hand.
    o.set_state(280);
    o.set_vars(0, 0);
    std::vector<int> lit;
    for (int count = 1; count <= 30; count++) {
        run(kActor);
        if (light.brightness() == 255.0f) lit.push_back(count);
    }
    // The light is full when the count modulo 10 is 0, 1 or 2. The first group has only two
    // entries because the count starts at 1, and the last only 30 because the state ends there.
    EXPECT_EQ(lit, (std::vector<int>{1, 2, 10, 11, 12, 20, 21, 22, 30}));
    run(kActor);
    EXPECT_EQ(o.state(), 500);
    EXPECT_EQ(calls().back(), "fade music 180 0");
}

TEST_F(AttractScenesTest, ModeOneFortyScattersItsGroupsAndAFailedGroupDoesNotStallIt) {
    const auto o = scene(game::address_of::func_8003435C);
    // Slot 30 is recorded as model 2 and holds a live object, which is the one state 400 frees
    // before it spawns the pieces.
    vars().set_models(2, 30);
    place(30, 39, 0.0f, 0.0f, 0.0f);
    o.set_state(400);
    o.set_vars(0, 0);
    run(kActor);
    EXPECT_EQ(calls(), (Calls{"free 30", "spawn 1 40 (-50,-30,50)", "spawn 1 41 (-50,-30,50)", "spawn 1 42 (-50,-30,50)", "sound 1 5"}));
    EXPECT_EQ(o.state(), 410);
    run(kActor);
    run(kActor);
    EXPECT_EQ(o.state(), 410);
    // Two runs after the spawn at (-50,-30,50) each piece has moved two units along its own axis:
    // z 50 to 52, x -50 to -48 and x -50 to -52.
    EXPECT_EQ(std::make_tuple(object(100).pos(2), object(101).pos(0), object(102).pos(0)), std::make_tuple(52.0f, -48.0f, -52.0f));
    run(kActor);  // 53 passes 52.5
    EXPECT_EQ(o.state(), 412);
    EXPECT_EQ(calls(), (Calls{"free 100", "free 101", "free 102"}));

    o.set_state(440);
    o.set_vars(0, 0);
    // All three spawns of the next group fail. No piece can then reach an end position, so the
    // wait in state 450 has to finish without one.
    fakes.spawn_slots = {-1, -1, -1};
    run(kActor);
    EXPECT_EQ(o.state(), 450);
    run(kActor);
    EXPECT_EQ(o.state(), 452);
}

}  // namespace attract_scenes_test
}  // namespace
