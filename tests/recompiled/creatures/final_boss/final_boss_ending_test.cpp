/*
 * Plays the final boss's defeat and the ending, from state 900 to 920, and checks the scene each
 * state leaves. The boss object works as the director: its countdown and speed words time the
 * states, and it spawns sparks, keepsakes, gems and the orb, moves the camera, and asks for
 * messages, music and fades. Fades, message pages and the stopping of the character are answered
 * by the test, so a state waiting for one stays put until the test changes the answer. The two
 * long tests are single sequences in which each block starts from what the last one left. Slots
 * remembered for the gems and the orb are used much later to signal them, so a failed spawn must
 * be remembered as well.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_fixture.hpp"

namespace {
namespace final_boss_ending_test {

using game::FinalBoss;
using game::GameObject;
using game::ScreenFade;

constexpr float kPi = 3.14159265358979323846f;

class FinalBossDefeatAndEnding : public test::FinalBossTest {
protected:
    // Looks at one bit of the callback word, so other bits set there don't matter.
    bool updates_on() const { return (state().callback_bits() & game::GameState::kUpdateOn) != 0; }
    void eye(float x, float y, float z) const {
        camera().set_eye(0, x);
        camera().set_eye(1, y);
        camera().set_eye(2, z);
    }
    // Reads the word at offset 0xDC of an object, which the boss sets to 1 to tell the orb or a
    // gem to go.
    std::uint32_t signal_of(std::uint32_t slot) const { return recomp::load_u32(rdram, object(slot).address() + 0xDC); }
};

TEST_F(FinalBossDefeatAndEnding, TheDefeatRunsFromTheVictoryToTheRebuiltScene) {
    const GameObject o = fresh(900, 0);
    // 200 is the start of a later check: the ring's 300 frames take 1 off every second frame,
    // which leaves 50.
    o.set_colour(3, 200);
    set_progress(0x8000);
    state().set_callback_bits(game::GameState::kUpdateOn);
    tick();
    // The victory adds 0x4000 to the progress word and keeps the 0x8000 already there.
    EXPECT_EQ(progress(), 0xC000);
    EXPECT_NE(o.flags() & 0x10u, 0u);
    EXPECT_FALSE(updates_on());
    EXPECT_EQ(o.state(), 901);

    EXPECT_EQ(until_change().frames, 420u);
    auto made = calls();
    EXPECT_TRUE(has(made, "sound 29 3"));
    EXPECT_TRUE(has(made, "animation 20 0"));

    // The burst: a spark in each frame whose countdown is above 10, and in the last frame.
    o.set_anim_mode(2);
    // Used in order by the first spark: angle 90, height 0x1FF cut to 255, then the light's red,
    // green and blue.
    fakes.randoms = {90, 0x1FF, 10, 1, 1};
    EXPECT_EQ(until_change().frames, 30u);
    made = calls();
    // The countdown runs from 29 to 11 in 19 of the frames, and the last frame makes 20.
    EXPECT_EQ(count(made, "spawn 6 394"), 20u);
    EXPECT_EQ(first(made, "light on").rfind("light on 1 at", 0), 0u);
    EXPECT_NE(first(made, "light on").find(" (10,1,1)"), std::string::npos);
    EXPECT_TRUE(has(made, "install 100 0x80060440"));
    const GameObject spark = object(100);
    EXPECT_NEAR(spark.pos(0), 100.0f, 1e-3f);
    // -49 - 49 + 255 = 157.
    EXPECT_NEAR(spark.pos(1), 157.0f, 1e-3f);  // the boss's height counted twice, plus 255
    EXPECT_EQ(spark.colour(3), 127);
    EXPECT_EQ(spark.scale(0), 2.0f);
    EXPECT_EQ(game::EndingDrop(rdram, spark.address()).boss_countdown(), 29);
    EXPECT_TRUE(has(made, "fade music 125 0"));
    EXPECT_TRUE(has(made, "light off 1"));
    EXPECT_EQ(o.anim_mode(), 0);
    EXPECT_EQ(o.state(), 903);
    EXPECT_EQ(words().countdown(), 300);

    // The ring: two sparks a frame for 300 frames, the boss fading every second frame.
    EXPECT_EQ(until_change().frames, 300u);
    made = calls();
    EXPECT_EQ(count(made, "spawn-bare 6 394"), 600u);
    // The sound comes when the countdown is a multiple of 32: from 288 down to 32 that is nine
    // times.
    EXPECT_EQ(count(made, "sound 172 2"), 9u);
    EXPECT_EQ(o.colour(3), 50);
    // The radius follows the countdown but stops at 100, so 200 gives 100 and 99 gives 99.
    EXPECT_EQ(words().ring_radius(), 100.0f);  // the countdown is 200 again
    EXPECT_TRUE(has(made, "sound 34 3"));
    EXPECT_TRUE(has(made, "light off 2"));

    // 200 frames, then the pose is asked for every frame until the character can be posed.
    fakes.stop_answer = 0;
    // The 200th frame is the first to ask for the pose, and the three after it ask again, which
    // makes four.
    frames(203);
    EXPECT_EQ(o.state(), 904);
    EXPECT_EQ(count(calls(), "stop character"), 4u);
    fakes.stop_answer = 1;
    tick();
    EXPECT_EQ(o.state(), 905);
    const game::MessageWindow window(rdram, game::kMessageWindow);
    EXPECT_EQ(window.y(), 183);

    fakes.page_after = 1;
    frames(2);
    fakes.page_after = 0;
    // Switched back on by hand, so the check below shows that the end of the message switches
    // updates off.
    state().set_callback_bits(game::GameState::kUpdateOn);
    tick();
    made = calls();
    EXPECT_EQ(count(made, "message 0 5 1"), 3u);
    EXPECT_FALSE(updates_on());
    EXPECT_NE(player().flags() & 0x4000u, 0u);
    EXPECT_EQ(window.marker_period(), 5);
    EXPECT_EQ(o.state(), 906);

    EXPECT_EQ(until_change().frames, 60u);
    EXPECT_EQ(fade().colour(), 1);
    EXPECT_EQ(fade().direction(), ScreenFade::kTowardsCovered);
    EXPECT_EQ(fade().duration(), 20u);
    EXPECT_EQ(fade().state(), ScreenFade::kStartRequested);
    EXPECT_EQ(o.state(), 907);

    // The test moves the fade along itself. The boss must wait through kRunning and rebuild the
    // scene only at kFinishedCovered, while the screen hides the change.
    fade().set_state(ScreenFade::kRunning);
    frames(5);
    EXPECT_EQ(o.state(), 907);
    fade().set_state(ScreenFade::kFinishedCovered);
    tick();
    EXPECT_EQ(o.state(), 908);
    EXPECT_EQ(light(0).target_brightness(), 180.0f);
    // Brightness is set along with its target, so the rebuilt scene is lit at once instead of
    // fading up.
    EXPECT_EQ(light(0).brightness(), 180.0f);
    EXPECT_EQ(light(8).brightness(), 180.0f);
    EXPECT_EQ(o.rotation(1), 180.0f);
    EXPECT_EQ(o.pos(0), 0.0f);
    EXPECT_EQ(o.pos(1), -49.0f);
    EXPECT_EQ(o.pos(2), 250.0f);
    EXPECT_EQ(player().pos(2), -250.0f);
    EXPECT_EQ(player().pos(1), -49.0f);
    EXPECT_EQ(camera().eye(2), 50.0f);
    EXPECT_EQ(camera().target(2), 250.0f);
    EXPECT_EQ(camera().target(1), 30.0f);
    EXPECT_EQ(camera().frozen(), 1);
    EXPECT_EQ(words().countdown(), 90);
    EXPECT_EQ(words().camera_mode(), 6);
    EXPECT_EQ(words().speed(), 10.0f);
    EXPECT_EQ(fade().state(), ScreenFade::kStartRequested);
    EXPECT_EQ(fade().direction(), ScreenFade::kTowardsClear);
}

TEST_F(FinalBossDefeatAndEnding, TheRingsSparksCircleTheBossAtSixteenAnglesAndItsRadiusDrawsIn) {
    const GameObject o = fresh(903);
    words().set_countdown(100);
    // The first three words colour the first spark's light and the next three the second's.
    fakes.randoms = {1, 2, 3, 4, 5, 6};
    tick();
    auto made = calls();
    EXPECT_EQ(words().ring_radius(), 99.0f);
    EXPECT_EQ(o.colour(3), 255);  // 0 less 1, in 8 bits (the countdown 99 is odd)
    const std::vector<std::string> lights = {"light on 1 at", "light on 2 at"};
    // The angle step is the countdown modulo 16: 99 gives 3, or 67.5 degrees. The second spark is
    // 8 steps on, at 247.5, straight across the ring.
    const float angles[2] = {3 * 22.5f, 11 * 22.5f};
    const char* colours[2] = {"(1,2,3)", "(4,5,6)"};
    std::size_t found = 0;
    for (const auto& call : made) {
        if (call.rfind("light on", 0) == 0) {
            EXPECT_EQ(call.rfind(lights[found], 0), 0u) << call;
            EXPECT_NE(call.find(colours[found]), std::string::npos) << call;
            found++;
        }
    }
    EXPECT_EQ(found, 2u);
    for (std::uint32_t i = 0; i < 2; i++) {
        const GameObject spark = object(100 + i);
        // For the first spark this is x about 91.5 and z about 337.9.
        EXPECT_NEAR(spark.pos(0), std::sin(angles[i] * kPi / 180.0f) * 99.0f, 1e-3f);
        EXPECT_NEAR(spark.pos(2), 300.0f + std::cos(angles[i] * kPi / 180.0f) * 99.0f, 1e-3f);
        EXPECT_EQ(spark.pos(1), -49.0f);
        EXPECT_EQ(spark.colour(3), i == 0 ? 127 : 255);
        EXPECT_EQ(spark.scale(0), 1.0f);
        EXPECT_EQ(game::EndingRise(rdram, spark.address()).life(), 99);
        EXPECT_TRUE(has(made, "install " + std::to_string(100 + i) + " 0x8006051C"));
    }
    EXPECT_FALSE(has(made, "sound 172"));
    // One tick makes it 96, a multiple of 32, so the sound is due; 99 wasn't.
    words().set_countdown(97);
    tick();
    EXPECT_TRUE(has(calls(), "sound 172 2"));
    EXPECT_EQ(o.colour(3), 255);  // 96 is even
    // A full table skips the sparks and their lights.
    fakes.spawn_slots = {-1, -1};
    tick();
    made = calls();
    EXPECT_FALSE(has(made, "light on"));
    EXPECT_FALSE(has(made, "install"));
}

TEST_F(FinalBossDefeatAndEnding, TheEndingRunsFromTheKeepsakesToTheNextGameMode) {
    const GameObject o = fresh(908);
    o.set_pos(2, 250.0f);
    o.set_colour(3, 10);
    // The countdown, the speed and the camera are set to what the rebuild at the end of the defeat
    // leaves, so the ending can be tested without playing the defeat first.
    words().set_countdown(90);
    words().set_speed(10.0f);
    eye(0.0f, 30.0f, 50.0f);
    camera().set_frozen(1);

    // The keepsakes, with sparkle triples at the three points.
    EXPECT_EQ(until_change().frames, 90u);
    auto made = calls();
    EXPECT_EQ(count(made, "spawn 6 352"), 42u);
    EXPECT_TRUE(has(made, "spawn-bare 8 39 (-250,50,500)"));
    EXPECT_TRUE(has(made, "music volume 20000 0"));
    EXPECT_TRUE(has(made, "music 35 0"));
    EXPECT_TRUE(has(made, "install 100 0x80064608"));
    EXPECT_NEAR(camera().eye(1), 50.0f, 1e-4f);  // the keepsake's eye, and the last tiny drift
    EXPECT_NEAR(camera().eye(2), 600.0f, 1e-4f);
    EXPECT_EQ(camera().target(2), 250.0f);
    for (const auto& [keepsake, eye_x] : {std::pair{"spawn-bare 8 43 (250,50,500)", 350.0f}, std::pair{"spawn-bare 8 47 (0,50,0)", 0.0f}}) {
        EXPECT_EQ(until_change().frames, 60u);
        made = calls();
        // 45 spawns are 15 triples in 60 frames; the first stretch gave 14.
        EXPECT_EQ(count(made, "spawn 6 352"), 45u);  // also in the frame the countdown is 60 again
        EXPECT_TRUE(has(made, keepsake));
        EXPECT_EQ(camera().eye(0), eye_x);
    }
    EXPECT_EQ(until_change().frames, 60u);
    EXPECT_EQ(count(calls(), "spawn 6 352"), 45u);
    EXPECT_EQ(o.state(), 912);

    // The gems once the drift has slowed below the threshold.
    EXPECT_EQ(until_change().frames, 5u);
    made = calls();
    EXPECT_TRUE(has(made, "sound 98 2"));
    const char* gems[3] = {"spawn-bare 6 417 (-250,-49,500)", "spawn-bare 6 417 (0,-49,0)", "spawn-bare 6 417 (250,-49,500)"};
    const std::uint8_t colours[3][3] = {{40, 255, 40}, {255, 40, 40}, {40, 40, 255}};
    const float scales[3] = {0.02f, 0.03f, 0.01f};
    for (std::uint32_t i = 0; i < 3; i++) {
        EXPECT_TRUE(has(made, gems[i]));
        // The boss keeps each gem's slot in its words, because it has to signal the gems several
        // states later.
        const auto slot = static_cast<std::uint32_t>(words().gem_slots(i));
        const GameObject gem = object(slot);
        EXPECT_EQ(gem.type(), 417);
        EXPECT_EQ(gem.colour(0), colours[i][0]);
        EXPECT_EQ(gem.colour(1), colours[i][1]);
        EXPECT_EQ(gem.colour(2), colours[i][2]);
        EXPECT_EQ(gem.colour(3), 0);
        EXPECT_EQ(gem.scale(1), scales[i]);
        EXPECT_EQ(game::GemMarker(rdram, gem.address()).colour_choice(), static_cast<std::int32_t>(i));
        EXPECT_TRUE(has(made, "install " + std::to_string(slot) + " 0x80064730"));
    }

    // The orb, 60 frames later.
    EXPECT_EQ(until_change().frames, 60u);
    made = calls();
    EXPECT_TRUE(has(made, "spawn-bare 8 354 (0,50,250)"));
    const auto orb = static_cast<std::uint32_t>(words().orb_slot());
    EXPECT_EQ(object(orb).type(), 354);
    EXPECT_TRUE(has(made, "install " + std::to_string(orb) + " 0x80064998"));
    EXPECT_EQ(object(orb).scale(0), 0.01f);
    EXPECT_EQ(words().sparkle_count(), 1);
    EXPECT_EQ(words().countdown(), 220);

    // The bolts: their jitter rises to 25, holds and falls to 5.
    std::vector<std::int32_t> jitter;
    for (std::uint32_t i = 0; i < 220; i++) {
        // Entry i is taken at countdown 219 - i, so entry 98 belongs to 121 and entry 159 to 60.
        tick();
        jitter.push_back(words().sparkle_count());
    }
    made = calls();
    // Three bolts in each of the 220 frames.
    EXPECT_EQ(count(made, "bolt"), 660u);
    // Each bolt runs from a keepsake's point to the orb and takes the hue of the gem below: green
    // at x -250, blue at 250, red at 0.
    EXPECT_EQ(first(made, "bolt"), "bolt (-250,50,500) to (0,50,250) 1 0x00FF00FF 0x80FF80FF 0xFFFFFFFF");
    EXPECT_TRUE(has(made, "bolt (250,50,500) to (0,50,250) 1 0x0000FFFF 0x8080FFFF 0xFFFFFFFF"));
    EXPECT_TRUE(has(made, "bolt (0,50,0) to (0,50,250) 1 0xFF0000FF 0xFF8080FF 0xFFFFFFFF"));
    EXPECT_EQ(count(made, "sound 30 2"), 13u);
    EXPECT_EQ(jitter[98], 25);   // countdown 121
    EXPECT_EQ(jitter[99], 25);   // holds from 120
    EXPECT_EQ(jitter[159], 25);  // countdown 60
    EXPECT_EQ(jitter[160], 24);  // falls from 59
    EXPECT_EQ(jitter[179], 5);
    EXPECT_EQ(jitter[219], 5);
    EXPECT_EQ(o.state(), 915);
    EXPECT_EQ(camera().eye(0), 50.0f);
    EXPECT_EQ(camera().eye(1), -10.0f);

    // The closing message; the eye x steps while it is above -50.
    fakes.page_after = 1;
    frames(2);
    // Two frames, one unit each, from 50.
    EXPECT_EQ(camera().eye(0), 48.0f);
    fakes.page_after = 0;
    state().set_callback_bits(game::GameState::kUpdateOn);
    tick();
    made = calls();
    EXPECT_TRUE(has(made, "fade music 255 0"));
    EXPECT_FALSE(updates_on());
    EXPECT_NE(player().flags() & 0x4000u, 0u);
    EXPECT_EQ(o.state(), 916);
    EXPECT_EQ(camera().eye(0), 29.0f);
    EXPECT_EQ(camera().eye(1), 100.0f);
    EXPECT_EQ(camera().eye(2), -300.0f);

    // The fade and the two flashes; then the orb is told to go.
    light(0).set_fade_step(9.0f);
    EXPECT_EQ(until_change().frames, 10u);
    made = calls();
    EXPECT_EQ(count(made, "sound 29 2"), 1u);
    EXPECT_EQ(o.colour(3), 255);
    // The first flash replaces the 9 stored just before with 3.
    EXPECT_EQ(light(0).fade_step(), 3.0f);
    EXPECT_EQ(light(8).fade_step(), 3.0f);
    EXPECT_EQ(light(0).brightness(), 0.0f);
    EXPECT_TRUE(has(made, "light on 1 at (0,50,250) (255,255,255)"));
    EXPECT_EQ(light(1).fade_step(), 4.0f);
    EXPECT_EQ(camera().eye(0), 24.0f);
    // Stored again because the second flash is expected to leave it, which only shows if the value
    // isn't already 3.
    light(0).set_fade_step(9.0f);
    EXPECT_EQ(until_change().frames, 126u);
    made = calls();
    EXPECT_EQ(count(made, "sound 29 2"), 1u);
    EXPECT_EQ(light(0).fade_step(), 9.0f);  // the second flash leaves the fade steps
    EXPECT_TRUE(has(made, "sound 34 2"));
    EXPECT_TRUE(has(made, "light off 1"));
    EXPECT_EQ(signal_of(orb), 1u);
    EXPECT_EQ(o.state(), 918);

    // The gems are told to go 30 frames after the orb, not together with it.
    EXPECT_EQ(until_change().frames, 30u);
    for (std::uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(signal_of(static_cast<std::uint32_t>(words().gem_slots(i))), 1u);
    }
    EXPECT_EQ(camera().eye(0), -2.0f);
    EXPECT_EQ(camera().eye(1), 10.0f);

    EXPECT_EQ(until_change().frames, 300u);
    EXPECT_EQ(fade().colour(), 0xFFFF);
    EXPECT_EQ(fade().duration(), 180u);
    EXPECT_EQ(fade().state(), ScreenFade::kStartRequested);
    EXPECT_EQ(camera().eye(1), 160.0f);
    EXPECT_EQ(camera().eye(2), -800.0f);

    fade().set_state(ScreenFade::kRunning);
    frames(4);
    // The camera still rises while the fade runs: four frames at 0.25 take 160 to 161.
    EXPECT_EQ(camera().eye(1), 161.0f);
    // The last frame: the next mode, and no tail (the hold byte and the hit points as they were).
    fade().set_state(ScreenFade::kFinishedCovered);
    // A marker no state here uses, so finding it unchanged shows that the last tick skipped the
    // usual end-of-frame stores.
    camera().set_frozen(7);
    o.set_hit_points(1);
    calls();
    tick();
    EXPECT_TRUE(has(calls(), "free 20"));
    EXPECT_EQ(o.in_use(), 0);
    EXPECT_EQ(o.state(), 920);
    EXPECT_EQ(camera().frozen(), 7);
    EXPECT_EQ(state().requested_mode(), 200);
    EXPECT_EQ(state().leave_request(), 1u);
    EXPECT_EQ(state().leave_retraces(), 20u);
    const game::PlayState play(rdram, game::kPlayState);
    EXPECT_EQ(play.play_kind(), 0);
    EXPECT_EQ(play.next_stage(), 16);
}

TEST_F(FinalBossDefeatAndEnding, AnOrbOrGemThatWasNeverMadeIsNeverSignalled) {
    // The spawns fail; the boss's words held 0 (a fresh slot's word, and the character's slot).
    const GameObject o = fresh(912);
    words().set_speed(0.5f);
    // Only the middle gem gets a slot, so one tick covers both a made gem and two failed ones.
    fakes.spawn_slots = {-1, 101, -1};
    tick();
    // The failure is stored as -1. If the word kept its old 0, the later signal would go to slot
    // 0, which is the character's.
    EXPECT_EQ(words().gem_slots(0), -1);
    EXPECT_EQ(words().gem_slots(1), 101);
    EXPECT_EQ(words().gem_slots(2), -1);
    o.set_state(913);
    // With 1 left, the next tick ends the state, so there's no need to run its full length.
    words().set_countdown(1);
    fakes.spawn_slots = {-1};
    calls();
    tick();
    EXPECT_EQ(words().orb_slot(), -1);
    EXPECT_FALSE(has(calls(), "install"));

    o.set_state(917);
    o.set_colour(3, 7);
    words().set_countdown(1);
    tick();
    EXPECT_EQ(o.state(), 918);
    EXPECT_EQ(signal_of(kPlayer), 0u);
    words().set_countdown(1);
    tick();
    EXPECT_EQ(o.state(), 919);
    // The gem that does exist is still signalled although its neighbours are missing.
    EXPECT_EQ(signal_of(101), 1u);
    EXPECT_EQ(signal_of(kPlayer), 0u);

    // A damaged word naming no slot is reported, and nothing is stored.
    o.set_state(918);
    words().set_countdown(1);
    // Unlike -1, 300 isn't the mark of a failed spawn but a number past the object table, so it
    // tests the range check itself.
    words().set_gem_slots(0, 300);
    ::testing::internal::CaptureStderr();
    tick();
    ::testing::internal::GetCapturedStderr();
    // The state still moves on, so a bad slot can't hold up the ending.
    EXPECT_EQ(o.state(), 919);
    EXPECT_EQ(signal_of(kPlayer), 0u);
}

}  // namespace final_boss_ending_test
}  // namespace
