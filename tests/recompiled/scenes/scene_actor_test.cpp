// The scene actor's entry, the logo scene of mode 99 and the skip object it spawns.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/shared/missing_input.hpp"
#include "support/child_process.hpp"

namespace {
namespace scene_actor_test {

using Calls = std::vector<std::string>;
// The same slot is what the skip object tests store as the slot to free, which is why "free 40"
// appears in their notes.
constexpr std::uint32_t kActor = 40;

class SceneActorTest : public test::SceneTest {};

// One entry function serves all scenes: it swaps the actor's callback for the chosen scene
// function, which then runs from the next call on.
TEST_F(SceneActorTest, TheEntryInstallsTheSceneOfTheModeOrOfTheState) {
    struct Case {
        std::int16_t mode;
        std::int32_t state;
        std::uint32_t callback;
    };
    // With state 0 the mode picks the scene. A state other than 0 picks it instead: mode 110 with
    // state 300 installs the scene of mode 120, and mode 99 with state 500 that of mode 140. Modes
    // 105 and 141 and state 150 match nothing, so the entry stays installed.
    const Case cases[] = {
        {99, 0, game::address_of::func_800315E4},   {110, 0, game::address_of::func_80032688},
        {120, 0, game::address_of::func_80032F3C},  {130, 0, game::address_of::func_80033BD0},
        {140, 0, game::address_of::func_8003435C},  {100, 0, game::address_of::func_80035CE0},
        {105, 0, game::address_of::func_80031420},  {141, 0, game::address_of::func_80031420},
        {99, 100, game::address_of::func_800315E4}, {110, 300, game::address_of::func_80032F3C},
        {99, 500, game::address_of::func_8003435C}, {99, 150, game::address_of::func_80031420},
    };
    for (const Case& c : cases) {
        state().set_current_mode(c.mode);
        // Placed again for each row, because the previous row may have replaced the callback.
        const auto o = actor(kActor, game::address_of::func_80031420);
        o.set_state(c.state);
        run(kActor);
        EXPECT_EQ(o.callback(), c.callback) << c.mode << " " << c.state;
        // Installing a scene resets the state to 0, so the scene starts from its beginning.
        // Without a match the state is kept, as 150 is in the last row.
        EXPECT_EQ(o.state(), c.callback == game::address_of::func_80031420 ? c.state : 0) << c.mode << " " << c.state;
    }
    // Covers every row at once: choosing a scene spawns, frees and plays nothing by itself.
    EXPECT_TRUE(calls().empty());
}

TEST_F(SceneActorTest, StateSixHundredRequestsTheTitleAndReturnsToZero) {
    state().set_current_mode(99);
    const auto o = actor(kActor, game::address_of::func_80031420);
    o.set_state(600);
    run(kActor);
    // The state goes back to 0 in the same run as the request, while the callback stays at the
    // entry.
    EXPECT_EQ(std::make_tuple(state().leave_request(), state().leave_retraces(), state().requested_mode(), o.state()),
              std::make_tuple(1u, 20u, std::int16_t{100}, 0));
    EXPECT_EQ(calls(), Calls{"stop music 0"});
    EXPECT_EQ(o.callback(), game::address_of::func_80031420);
}

class LogoSceneTest : public test::SceneTest {
protected:
    // Initialised after the base fixture, whose memory it writes to, so each test starts with the
    // actor already in its slot.
    game::GameObject scene = actor(kActor, game::address_of::func_800315E4);
};

// Walks the scene through states 0, 1, 2, 4, 6 and 9999, with the test moving the fade by hand
// wherever a state waits for it.
TEST_F(LogoSceneTest, TheLogoRoadShowsTheImagesFadesAndAsksForModeOneHundredTen) {
    // A value other than 0, so that the alpha of 0 checked below proves a write.
    game::ImageElement(rdram, game::kLogoImageB).set_alpha(7);
    run(kActor);
    EXPECT_EQ(scene.state(), 1);
    EXPECT_EQ(game::GamePool(rdram, game::kImagePool).in_use(), 3);
    // The handle is an index into the pool's table of 4-byte element addresses, so this follows it
    // to the image it stands for.
    EXPECT_EQ(recomp::load_u32(rdram, game::kImagePoolElements + 4 * vars().image_handles(1)), game::kLogoImageB);
    EXPECT_EQ(game::ImageElement(rdram, game::kLogoImageB).alpha(), 0);
    EXPECT_EQ(std::make_tuple(fade().state(), fade().direction(), fade().duration(), fade().colour()),
              std::make_tuple(std::uint8_t{1}, std::uint8_t{2}, 1u, std::uint16_t{1}));

    // State 1 waits for the dark screen; state 2 for the fade in to end.
    fade().set_state(2);
    run(kActor);
    EXPECT_EQ(scene.state(), 1);
    fade().set_state(3);
    run(kActor);
    EXPECT_EQ(std::make_tuple(scene.state(), game::ImageElement(rdram, game::kLogoImageC).alpha(),
                              game::FrameFog(rdram, game::kFrameFog).clear_colour(), fade().direction(), fade().duration()),
              std::make_tuple(2, std::uint8_t{255}, std::uint16_t{0xFFFF}, std::uint8_t{1}, 60u));
    run(kActor);
    EXPECT_EQ(scene.state(), 2);
    fade().set_state(0);
    // Forces the next spawn into slot 150, so the skip object's words can be read at a known
    // address.
    fakes.spawn_slots = {150};
    run(kActor);
    EXPECT_EQ(calls(), Calls{"spawn 8 482 (0,0,0)"});
    const game::SkipObject skip(rdram, object(150).address());
    EXPECT_EQ(object(150).callback(), game::address_of::func_80028024);
    // A skip leads to mode 100, while the scene left to itself asks for 110. The freed slot is the
    // actor's own, so a press also ends the scene, and -1 means no destination stage.
    EXPECT_EQ(std::make_tuple(skip.action(), skip.next_mode(), skip.skip_flags(), skip.fade_length(), skip.freed_slot(),
                              skip.destination()),
              std::make_tuple(12, 100u, 0x1200u, 1u, kActor, -1));

    // The logo stays 181 frames of state 4.
    int frames = 0;
    // The count starts after the frame that entered state 4. The bound of 500 keeps a stuck scene
    // from looping for ever.
    while (scene.state() == 4 && frames < 500) {
        run(kActor);
        frames++;
    }
    EXPECT_EQ(frames, 181);
    EXPECT_EQ(std::make_tuple(fade().state(), fade().direction(), fade().duration()),
              std::make_tuple(std::uint8_t{1}, std::uint8_t{2}, 60u));
    run(kActor);
    EXPECT_EQ(scene.state(), 6);
    fade().set_state(3);
    run(kActor);
    // All three images taken in state 0 have been given back.
    EXPECT_EQ(game::GamePool(rdram, game::kImagePool).in_use(), 0);
    EXPECT_EQ(scene.state(), 9999);
    for (int i = 0; i < 2; i++) {  // the request repeats until the mode changes
        // Cleared on each pass, so the second pass sees a new request and not the one left by the
        // first.
        state().set_requested_mode(0);
        run(kActor);
        EXPECT_EQ(std::make_tuple(state().leave_request(), state().requested_mode()), std::make_tuple(1u, std::int16_t{110}));
    }
    EXPECT_EQ(calls(), (Calls{"stop music 0", "stop music 0"}));
}

// A failed spawn returns -1. Used as a slot number it would address memory outside the object
// table, so marked words on both sides of the table show whether anything was written there.
TEST_F(LogoSceneTest, AFailedSkipSpawnWritesNothingAndTheLogoGoesOn) {
    scene.set_state(2);
    fakes.spawn_slots = {-1};
    // Slot 255 is the last one, so its address plus one object size is the first byte after the
    // table.
    const auto before = object(255).address();
    recomp::store_u32(rdram, before + game::GameObject::kSize + 0xA0, 0x5A5A5A5A);  // just past the table
    recomp::store_u32(rdram, game::kGameObjects - 0x100 + 0xA0, 0x5A5A5A5A);       // just before it
    run(kActor);
    EXPECT_EQ(scene.state(), 4);
    EXPECT_EQ(recomp::load_u32(rdram, before + game::GameObject::kSize + 0xA0), 0x5A5A5A5Au);
    EXPECT_EQ(recomp::load_u32(rdram, game::kGameObjects - 0x100 + 0xA0), 0x5A5A5A5Au);
}

TEST_F(LogoSceneTest, TheViewerStepsThroughItsModelSetsAndLeavesOnTheSecondInput) {
    // The viewer also calls these camera functions on the same input. Empty ones keep the camera
    // still, so a press acts on the viewer's own steps alone.
    test::GameOverrides camera_input{{"func_80028874", [](std::uint8_t*, RegisterContext*) {}},
                                     {"func_800284A4", [](std::uint8_t*, RegisterContext*) {}},
                                     {"func_8002875C", [](std::uint8_t*, RegisterContext*) {}}};
    // The table has one 4-byte type per set. This value comes back in the note "spawn 6 400" once
    // set 1 is shown.
    recomp::store_u32(rdram, game::kViewerModelTypes + 4, 0x00000190);  // set 1's main type 400
    scene.set_state(10);
    run(kActor);
    const Calls set_up = calls();
    // An assertion and not an expectation, as the lines below index into the list.
    ASSERT_EQ(set_up.size(), 9u);
    EXPECT_EQ(set_up[0], "rom 0x33CB10 0x8020C820 0x17760");
    EXPECT_EQ(set_up[1], "spawn 6 401 (0,0,0)");
    EXPECT_EQ(set_up[5], "spawn 1 376 (190,100,-110)");
    EXPECT_EQ(object(106).scale(2), 1.5f);
    EXPECT_EQ(camera().eye(2), 200.0f);
    EXPECT_EQ(scene.state(), 20);

    // A hold count of 1 is a fresh press and 2 a key still held. Raising it to 2 after the run
    // stops the next run from taking the same press again.
    const auto press = [&](std::uint32_t character, std::uint32_t action) {
        input(character).set_hold(action, 1);
        run(kActor);
        input(character).set_hold(action, 2);
    };
    press(0, 4);  // set 1: the seven go, four kind-6 models come
    Calls one = calls();
    // The order matters here: the old models' slots are freed first, then the ROM data is read,
    // and the new models are spawned last.
    EXPECT_EQ(one[0], "free 100");
    EXPECT_EQ(one[7], "free 107");
    EXPECT_EQ(one[8], "rom 0x33CB10 0x8020C820 0x17760");
    EXPECT_EQ(one[9], "spawn 6 400 (0,0,0)");
    EXPECT_EQ(one.back(), "spawn 6 407 (0,0,100)");
    // The notes of all six steps pile up in one list, so the last entry checked below belongs to
    // set 7.
    for (int set = 2; set <= 7; set++) press(0, 4);
    EXPECT_EQ(vars().model_set(), 7);
    EXPECT_EQ(calls().back(), "spawn-bare 6 411 (0,0,0) rot (90,0,0)");
    EXPECT_EQ(vars().rotation(0), 90.0f);
    press(0, 4);  // wraps to set 0, the fourth model at x 200
    EXPECT_EQ(vars().model_set(), 0);
    // Coming back to set 0 is not the same as the first set-up, which put this model at x 190.
    EXPECT_EQ(calls()[6], "spawn 1 376 (200,100,-110)");

    game::GameLight::element(rdram, game::kLightRecords, 8).set_brightness(3.0f);
    press(1, 5);
    EXPECT_EQ(game::GameLight::element(rdram, game::kLightRecords, 8).brightness(), 0.0f);
    // Leaving takes two runs: the press only changes the state, and the next run makes the
    // request.
    press(1, 12);
    EXPECT_EQ(scene.state(), 1234);
    run(kActor);
    EXPECT_EQ(std::make_tuple(state().requested_mode(), scene.state()), std::make_tuple(std::int16_t{500}, 7777));
}

class SkipObjectTest : public test::SceneTest {
protected:
    static constexpr std::uint32_t kSkip = 150;
    // Declared before the words, which take their address from it, as members are initialised in
    // order of declaration.
    game::GameObject skip_object = place(kSkip, 482, 0.0f, 0.0f, 0.0f);
    game::SkipObject words{rdram, skip_object.address()};

    SkipObjectTest() {
        skip_object.set_callback(game::address_of::func_80028024);
        words.set_action(12);
        words.set_next_mode(100);
        // The two music numbers, 0 and 1, and the two channels, 5 and 2, all differ, so a note
        // tells which field was used.
        words.set_music_a(0);
        words.set_channel_a(5);
        words.set_fade_out(30);
        words.set_fade_length(1);
        words.set_freed_slot(kActor);
        words.set_destination(-1);
        words.set_music_b(1);
        words.set_channel_b(2);
        place(kActor, 484, 0.0f, 0.0f, 0.0f);
        // The skip object reads the input of the current character, so the presses below go to
        // character 2.
        game::PlayState(rdram, game::kPlayState).set_current_character(2);
    }
};

// Without the current character's input record no press comes: the skip waits, and the fault is
// reported. (In a child: the reports seen are process-wide.)
TEST_F(SkipObjectTest, WithoutTheCharactersInputTheSkipWaits) {
    test::expect_in_child_process([&] {
        // Takes away the pointer that the fixture set for character 2.
        game::PlayState(rdram, game::kPlayState).set_hold_counters(2, 0);
        ::testing::internal::CaptureStderr();
        run(kSkip);
        run(kSkip);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), test::missing_input_report(0, 2));
        EXPECT_EQ(skip_object.state(), 0);
        EXPECT_TRUE(calls().empty());
    });
}

TEST_F(SkipObjectTest, APressDoesWhatTheFlagsSayAndTheEndRequestsTheMode) {
    struct Case {
        std::uint32_t flags;
        Calls on_press;
        Calls after_fade;
    };
    // 0x1 stops music A and 0x4 music B, while 0x2 and 0x8 stop channels A and B. 0x10 and 0x40
    // fade music A and B out on the press and restore their volume after the fade. Where a stop
    // and a fade are both set, as in 0x11, only the stop is made, yet the volume still comes back.
    const Case cases[] = {
        {0x1203, {"stop music 0", "stop channel 5", "free 40"}, {}},
        {0x120A, {"stop channel 5", "stop channel 2", "free 40"}, {}},
        {0x0011, {"stop music 0"}, {"music volume 20000 0"}},  // stopped, yet its volume comes back
        {0x0050, {"fade music 30 0", "fade music 30 1"}, {"music volume 20000 0", "music volume 20000 1"}},
        {0x0044, {"stop music 1"}, {"music volume 20000 1"}},
    };
    for (const Case& c : cases) {
        // The same object serves all rows, so its state and the fade are set back first.
        skip_object.set_state(0);
        words.set_skip_flags(c.flags);
        fade().set_state(0);
        input(2).set_hold(12, 2);  // held from before: nothing
        run(kSkip);
        EXPECT_EQ(skip_object.state(), 0);
        input(2).set_hold(12, 1);
        run(kSkip);
        EXPECT_EQ(calls(), c.on_press) << c.flags;
        EXPECT_EQ(skip_object.state(), 10);
        // Only flag 0x1000 starts a screen fade. State 10 waits for fade state 3 in the rows
        // without it too.
        EXPECT_EQ(fade().state(), (c.flags & 0x1000) != 0 ? 1 : 0) << c.flags;
        run(kSkip);
        EXPECT_EQ(skip_object.state(), 10);
        fade().set_state(3);
        run(kSkip);
        EXPECT_EQ(calls(), c.after_fade) << c.flags;
        EXPECT_EQ(skip_object.state(), 20);
    }
}

TEST_F(SkipObjectTest, TheEndCalmsTheInputClosesTheMessageAndFreesItself) {
    words.set_skip_flags(0x1300);
    game::MessageWindow(rdram, game::kMessageWindow).set_state(3);
    // Two locks are set to show that the end releases lock 3 and leaves lock 6 alone.
    input(2).set_lock(3, 1);
    input(2).set_lock(6, 1);
    // A marker value: it must survive the first run, whose destination is -1, and be replaced by 4
    // in the second.
    game::PlayState(rdram, game::kPlayState).set_next_stage(9);
    recomp::store_u8(rdram, game::kConversationRunning, 1);
    skip_object.set_state(20);
    run(kSkip);
    EXPECT_EQ(input(2).hold(15), 10);
    EXPECT_EQ(std::make_tuple(input(2).lock(3), input(2).lock(6)), std::make_tuple(std::uint8_t{0}, std::uint8_t{1}));
    EXPECT_EQ(game::MessageWindow(rdram, game::kMessageWindow).state(), 0);
    EXPECT_EQ(recomp::load_u8(rdram, game::kConversationRunning), 0);
    EXPECT_EQ(std::make_tuple(state().leave_request(), state().leave_retraces(), state().requested_mode()),
              std::make_tuple(1u, 20u, std::int16_t{100}));
    EXPECT_EQ(game::PlayState(rdram, game::kPlayState).next_stage(), 9);  // -1: no destination
    EXPECT_EQ(calls(), Calls{"free 150"});

    words.set_destination(4);
    // The free is only recorded, so the slot keeps its contents and the object can be run a second
    // time.
    skip_object.set_state(20);
    run(kSkip);
    EXPECT_EQ(game::PlayState(rdram, game::kPlayState).next_stage(), 4);
}

}  // namespace scene_actor_test
}  // namespace
