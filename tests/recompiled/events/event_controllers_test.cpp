// The event controllers of the three scripted scenes of play: their scripts of steps and
// conversations, the set-up, the trigger loop of the first scene and the hand-overs.
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/sections.hpp"
#include "recompiled/events_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"

namespace {
namespace event_controllers_test {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kController = 30;

// The fake step: returns non-zero until it has been called the number of times in g_step_calls.
inline std::int32_t g_step_frames = 1;
inline std::vector<std::int16_t> g_step_halfwords;
// Notes the halfword as it finds it, then advances it. With g_step_frames at 2 the first call
// reads 0 and returns 1, the second reads 1 and returns 0. The fake never clears the halfword, so
// a following step starts from 0 only if the controller resets it.
void fake_step(std::uint8_t* rdram, RegisterContext* c) {
    const game::EventSceneState scene(rdram, game::kEventScene);
    g_step_halfwords.push_back(scene.step());
    test::note("step a0 " + std::to_string(recomp::arg_u32(c, reg::a0)));
    scene.set_step(static_cast<std::int16_t>(scene.step() + 1));
    recomp::set_result(c, scene.step() < g_step_frames ? 1u : 0u);
}
inline float g_distance = 1000.0f;
// Answers with g_distance whatever the arguments, so a test moves the character by setting one
// number.
void fake_distance(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, g_distance); }

class EventControllerTest : public test::SceneTest {
protected:
    test::GameOverrides more{{"func_80024E0C", fake_distance}};

    // The globals and the function map outlive a fixture, so each test starts by resetting them.
    // Table entries 1 to 15 of all three scenes lead to fake_step through the mapped address;
    // entry 0 is left alone, as a 0 byte ends a script.
    EventControllerTest() {
        g_step_frames = 1;
        g_step_halfwords.clear();
        fakes.install({test::Routine::kConversationStep});
        g_distance = 1000.0f;
        recomp::reset_function_map();
        recomp::map_function_at_vram(static_cast<std::int32_t>(game::address_of::func_8006ED78), fake_step);
        for (std::uint32_t i = 1; i < 16; i++) {
            for (std::uint32_t table : {game::kFirstSceneStepTable, game::kSecondSceneStepTable, game::kThirdSceneStepTable}) {
                recomp::store_u32(rdram, table + 4 * i, game::address_of::func_8006ED78);
            }
        }
        for (std::uint32_t i = 0; i < 5; i++) {
            recomp::store_u32(rdram, game::kSecondSceneActorTypes + 4 * i, i);
            recomp::store_u32(rdram, game::kThirdSceneActorTypes + 4 * i, i);
        }
    }
    // Takes fake_step out of the shared map again, so later tests do not find it at that address.
    ~EventControllerTest() override { recomp::reset_function_map(); }
    // Goes through actor() with the callback and is not a plain getter, so a test calls it once
    // per controller and keeps the view.
    game::SceneController controller(std::uint32_t callback) const {
        return game::SceneController(rdram, actor(kController, callback).address());
    }
    // In a script 0 is the end, 255 opens a conversation, and a small number such as 3 picks a
    // step from the scene's table.
    void script(std::uint32_t steps, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); i++) recomp::store_u8(rdram, steps + static_cast<std::uint32_t>(i), bytes[i]);
    }
    game::PlayState test_play() const { return game::PlayState(rdram, game::kPlayState); }
    game::EventSceneState scene() const { return game::EventSceneState(rdram, game::kEventScene); }
};

TEST_F(EventControllerTest, AScriptOfOnlyItsEndFadesOutAndRequestsTheNextMode) {
    struct Case {
        std::uint32_t callback, steps;
        std::int16_t next;
        std::uint16_t colour_set;
        Calls freed;
    };
    // The first scene ends differently: it frees its own slot 30 along with two actors, and no
    // music stop is expected of it. The third scene is checked for all five actors.
    const Case cases[] = {
        {game::address_of::func_8006CEB8, game::kSecondSceneSteps, 153, 13, {"free 101", "free 102"}},
        {game::address_of::func_800701F0, game::kThirdSceneSteps, 500, 13,
         {"free 101", "free 102", "free 103", "free 104", "free 105"}},
        {game::address_of::func_8006E400, game::kFirstSceneSteps, 152, 15, {"free 101", "free 102", "free 30"}},
    };
    for (const Case& c : cases) {
        const auto self = controller(c.callback);
        script(c.steps, {0});
        self.set_state(200);
        for (std::uint32_t i = 0; i < 5; i++) scene().set_actors(i, static_cast<std::int16_t>(101 + i));
        run(kController);
        EXPECT_EQ(self.state(), 9999);
        EXPECT_EQ(calls(), (Calls{"fade music 180 0"}));
        EXPECT_EQ(std::make_tuple(fade().direction(), fade().duration(), fade().state()), std::make_tuple(std::uint8_t{2}, 60u, std::uint8_t{1}));
        run(kController);  // the fade is not over yet
        EXPECT_EQ(state().requested_mode(), 0);
        fade().set_state(3);
        run(kController);
        Calls expected = c.freed;
        if (c.callback != game::address_of::func_8006E400) expected.push_back("stop music 0");
        const Calls seen = calls();
        for (const std::string& call : expected) EXPECT_NE(std::find(seen.begin(), seen.end(), call), seen.end()) << call;
        EXPECT_EQ(state().requested_mode(), c.next);
        EXPECT_EQ(std::make_tuple(state().leave_request(), state().leave_retraces()), std::make_tuple(1u, 20u));
        EXPECT_EQ(test_play().next_stage(), c.colour_set);
        EXPECT_EQ(game::ScreenWindow(rdram, game::kScreenWindow).kind(), 5);
        // The three cases share one memory, so the request has to go back to 0 for the next case's
        // check that nothing is requested while the fade runs.
        fade().set_state(0);
        state().set_requested_mode(0);
    }
}

TEST_F(EventControllerTest, MessagesTakeConsecutiveEntriesAndStepsStartWithTheirHalfwordAtZero) {
    const auto self = controller(game::address_of::func_8006CEB8);
    script(game::kSecondSceneSteps, {255, 255, 3, 3, 0});
    self.set_state(200);
    // Two calls per step make the reset visible: without it the second step would begin at 2 and
    // finish at once, giving 0, 1, 2 instead of 0, 1, 0, 1.
    g_step_frames = 2;
    Calls all;
    // The bound of 12 ends the loop even if the script does not reach 9999. The log is gathered
    // frame by frame because calls() empties it.
    for (int frame = 0; frame < 12 && self.state() != 9999; frame++) {
        run(kController);
        for (const auto& c : calls()) all.push_back(c);
    }
    EXPECT_EQ(all, (Calls{"message 15 0 240", "message 15 1 240", "step a0 30", "step a0 30", "step a0 30",
                          "step a0 30", "fade music 180 0"}));
    EXPECT_EQ(g_step_halfwords, (std::vector<std::int16_t>{0, 1, 0, 1}));
    EXPECT_EQ(self.message(), 2);
}

TEST_F(EventControllerTest, AConversationStillRunningKeepsTheScriptWaiting) {
    const auto self = controller(game::address_of::func_800701F0);
    script(game::kThirdSceneSteps, {255, 0});
    self.set_state(200);
    // This frame reads the 255 and enters state 250 without sending anything, so the two messages
    // logged come from the two frames after it. The entry stays 0 until the conversation closes,
    // then moves to 1.
    run(kController);
    fakes.page_after = 1;
    run(kController);
    run(kController);
    EXPECT_EQ(self.state(), 250);
    EXPECT_EQ(calls(), (Calls{"message 90 0 240", "message 90 0 240"}));
    fakes.page_after = 0;
    run(kController);
    EXPECT_EQ(self.state(), 200);
    EXPECT_EQ(self.message(), 1);
}

TEST_F(EventControllerTest, TheThirdSceneEntersItsCameraCheckOnTheSecondControllersButton) {
    const auto self = controller(game::address_of::func_800701F0);
    script(game::kThirdSceneSteps, {0});
    self.set_state(200);
    // The button takes precedence over the script: the lone 0 would otherwise log the music fade
    // and lead to 9999.
    input(1).set_hold(14, 3);
    run(kController);
    EXPECT_EQ(self.state(), 110);
    EXPECT_TRUE(calls().empty());
}

TEST_F(EventControllerTest, TheFirstSceneOutsideItsModeTalksNearItsTriggerAndAgainOnlyAfterWalkingAway) {
    const auto self = game::FirstSceneController(rdram, actor(kController, game::address_of::func_8006E400).address());
    state().set_current_mode(500);
    run(kController);
    EXPECT_EQ(self.state(), 5);
    run(kController);
    EXPECT_EQ(calls(), (Calls{"spawn 1 47 (150,60,-410)"}));
    EXPECT_EQ(self.trigger(), 100);
    EXPECT_EQ(object(100).callback(), game::address_of::func_80030ADC);
    // Both limits are strict. 50 does not start the talk, 49 does; 100 keeps the scene in state
    // 20, 100.5 returns it to 10. The gap between the two keeps a character standing near the
    // trigger from setting it off over and over.
    g_distance = 50.0f;
    run(kController);
    EXPECT_EQ(self.state(), 10);
    g_distance = 49.0f;
    run(kController);
    fakes.page_after = 0;
    run(kController);
    EXPECT_EQ(calls(), (Calls{"message 18 0 1"}));
    EXPECT_EQ(self.state(), 20);
    g_distance = 100.0f;
    run(kController);
    EXPECT_EQ(self.state(), 20);
    g_distance = 100.5f;
    run(kController);
    EXPECT_EQ(self.state(), 10);
}

TEST_F(EventControllerTest, TheCommandListFlagHandsTheFirstSceneOverOnTheSameCall) {
    const auto self = game::FirstSceneController(rdram, actor(kController, game::address_of::func_8006E400).address());
    self.set_state(200);
    // One call does the whole hand-over on the same object. The state has to drop from 200 to 0,
    // as the command-list scene uses 200 for its wait and would otherwise begin in the middle.
    test_play().set_saved_values(0, 0x4000);
    run(kController);
    EXPECT_EQ(state().requested_mode(), 200);
    EXPECT_EQ(object(kController).callback(), game::address_of::func_80071A10);
    EXPECT_EQ(self.state(), 0);  // the command-list scene starts from its first state
}

TEST_F(EventControllerTest, TheSetUpDressesItsActorsAndSkipsWhatNoSpawnGave) {
    for (std::uint32_t t = 0; t < 5; t++) {
        recomp::store_u32(rdram, game::kTypePalettes + 4 * t, 0xA000 + t);
        game::PlayerParams::element(rdram, game::kPlayerParams, t).set_anim_bank(static_cast<std::int16_t>(40 + t));
    }
    const auto self = controller(game::address_of::func_8006CEB8);
    self.set_state(100);
    // A failed spawn must not shift the rest: actor 1 is missing, yet slot 103 is still actor 2
    // and gets palette word 0xA002. Each -1 is stored in its place, which marks the object as
    // absent.
    fakes.spawn_slots = {-1, 101, -1, 103, 104, 105, -1};  // character, actors 0-4, extra object
    run(kController);
    const Calls seen = calls();
    ASSERT_GE(seen.size(), 7u);
    EXPECT_EQ(seen[0], "spawn 8 482 (0,0,0)");
    EXPECT_EQ(seen[1], "spawn-bare 2 4 (0,52,-16)");
    EXPECT_EQ(seen[2], "spawn-bare 2 2 (35,1,45) rot (0,-60,0)");
    EXPECT_EQ(seen[6], "spawn-bare 6 410 (187,40,-187)");
    EXPECT_EQ(recomp::load_s32(rdram, game::kSecondSceneCharacter), -1);
    EXPECT_EQ(scene().actors(1), -1);
    EXPECT_EQ(scene().extra(), -1);
    EXPECT_EQ(object(101).texture_override(), 0xA000u);
    EXPECT_EQ(object(101).anim_bank(), 40);
    EXPECT_EQ(object(103).texture_override(), 0xA002u);
    EXPECT_EQ(object(101).callback(), game::address_of::func_8002D6BC);
    EXPECT_EQ(object(101).anim_mode(), 2);
    EXPECT_EQ(self.state(), 150);
    // A fade out of one frame darkens the screen at once. Fade state 3 together with a window kind
    // of 0 then lets the 60-frame fade in start.
    EXPECT_EQ(std::make_tuple(fade().colour(), fade().direction(), fade().duration()), std::make_tuple(std::uint16_t{1}, std::uint8_t{2}, 1u));
    // The fade in waits for the dark screen and the layout transition.
    run(kController);
    EXPECT_EQ(self.state(), 150);
    fade().set_state(3);
    game::ScreenWindow(rdram, game::kScreenWindow).set_kind(0);
    run(kController);
    EXPECT_EQ(self.state(), 200);
    EXPECT_EQ(std::make_tuple(fade().direction(), fade().duration()), std::make_tuple(std::uint8_t{1}, 60u));
}

TEST_F(EventControllerTest, TheSceneCharacterSkipsToPlay) {
    const auto self = controller(game::address_of::func_800701F0);
    self.set_state(100);
    run(kController);
    const game::SkipObject skip(rdram, object(100).address());
    EXPECT_EQ(recomp::load_s32(rdram, game::kThirdSceneCharacter), 100);
    EXPECT_EQ(object(100).callback(), game::address_of::func_80028024);
    // Mode 500 and destination 13 are the same values as at the end of this scene's script, so
    // skipping leads to the same place. The mask limits the check to the flags it names.
    EXPECT_EQ(std::make_tuple(skip.action(), skip.next_mode(), skip.skip_flags() & 0x1301u, skip.fade_out(), skip.freed_slot(),
                              skip.destination()),
              std::make_tuple(12, 500u, 0x1301u, 60u, kController, 13));
}

}  // namespace event_controllers_test
}  // namespace
