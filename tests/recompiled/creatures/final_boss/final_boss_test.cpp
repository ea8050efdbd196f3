/*
 * Drives the boss's state machine frame by frame against faked engine calls and checks the states,
 * memory words and recorded calls that result. A frame runs the current state's work and then a
 * shared tail, which advances the attack pattern, turns a charge into the evasion, notices lost
 * hit points, keeps the boss inside the arena and steers the camera. State 777 has no work of its
 * own, so tests of the tail use it. Object, word and camera handles all view one emulated memory,
 * and reading the call record also empties it.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_fixture.hpp"
#include "recompiled/player_records.hpp"

namespace {
namespace final_boss_test {

using game::FinalBoss;
using game::GameObject;

// The helpers are public because the conditions of the table are free lambdas that reach them
// through a FinalBossStates reference.
class FinalBossStates : public test::FinalBossTest {
public:
    // Spawn answers are used up in order and -1 means no free slot, so up to three spawns fail
    // before the fake hands out slots again.
    void full_table() { fakes.spawn_slots = {-1, -1, -1}; }
    void fade_done() const { fade().set_state(game::ScreenFade::kFinishedCovered); }
    // Axis 1 is the height; the arena floor lies at -49, so 0 puts the character in the air.
    void player_at(float y) const { player().set_pos(1, y); }
};

using Given = std::function<void(FinalBossStates&, const GameObject&, const FinalBoss&)>;

// One state's frame: the condition the test sets up, the state that follows and what it spawns.
struct Step {
    const char* name;
    std::int32_t state;
    // Runs after the boss has been set up for the state, so whatever it writes overrides the
    // defaults of that setup.
    Given given;
    std::int32_t next;
    std::vector<std::pair<std::string, std::size_t>> spawns;  // prefix, count
};

// For states whose outcome needs nothing beyond the defaults the loop restores before each row.
void none(FinalBossStates&, const GameObject&, const FinalBoss&) {}
// A countdown of 1 runs out in the very frame under test, while a larger one keeps the state
// waiting: 101 with 5 stays 101, with 1 it becomes 102. The number is captured by value because
// the lambda outlives this call.
Given countdown(std::int32_t n) {
    return [n](FinalBossStates&, const GameObject&, const FinalBoss& w) { w.set_countdown(n); };
}
// A nonzero answer keeps the message on screen, so a state that waits for the reader stays put;
// the loop's default of 0 means it has been read.
Given message_open = [](FinalBossStates& t, const GameObject&, const FinalBoss&) { t.fakes.page_after = 1; };

// Takes the rows as independent single frames, so a broken transition shows up under its own name
// instead of upsetting the states after it.
TEST_F(FinalBossStates, EachStateLeadsWhereItsConditionSays) {
    // The expected state is the one left after the tail, which can overrule the state's own
    // choice: 201 with 150 hit points ends in 850. Rows that lower the hit points for another
    // reason therefore set the seen value to match. With both at 149, the end of the stagger leads
    // to 800 in the first phase, but to 50 once the pattern step is 105.
    const std::vector<Step> steps = {
        // The start and the encounter.
        {"start", 0, none, 100, {{"spawn 2 354", 1}}},
        {"to ready", 50, none, 51, {}},
        {"ready with no step of the pattern", 51, none, 51, {}},
        {"ready on step 1: the side attack", 51, [](auto&, auto&, auto& w) { w.set_pattern_step(1); w.set_pattern_repeats(2); }, 150, {}},
        {"opening", 100, none, 101, {}},
        {"sweep", 101, countdown(5), 101, {}},
        {"sweep over", 101, countdown(1), 102, {}},
        {"opening message open", 102, message_open, 102, {}},
        {"opening message read", 102, none, 50, {}},
        {"mid-fight, character above the floor", 800,
         [](auto& t, auto&, auto&) { t.player_at(0.0f); t.fakes.page_after = 1; }, 800, {}},
        {"mid-fight, character on the floor", 800, message_open, 801, {}},
        {"mid-fight message read at once", 800, [](auto& t, auto&, auto&) { t.player_at(0.0f); }, 50, {}},
        {"mid-fight message open", 801, message_open, 801, {}},
        {"mid-fight message read", 801, none, 50, {}},
        {"stagger", 850, none, 851, {}},
        {"stagger waits", 851, countdown(2), 851, {}},
        {"stagger over", 851, countdown(1), 50, {}},
        {"stagger over below 150 in the first phase", 851,
         [](auto&, auto& o, auto& w) { w.set_countdown(1); o.set_hit_points(149); w.set_seen_hit_points(149); }, 800, {}},
        {"stagger over below 150 in the second phase", 851,
         [](auto&, auto& o, auto& w) { w.set_countdown(1); o.set_hit_points(149); w.set_seen_hit_points(149); w.set_pattern_step(105); }, 50, {}},
        {"stagger over without hit points", 851,
         [](auto&, auto& o, auto& w) { w.set_countdown(1); o.set_hit_points(0); w.set_seen_hit_points(0); }, 900, {}},
        // The attacks with parts.
        {"side attack", 150, none, 151, {}},
        {"side attack releases its part", 151, countdown(81), 151, {{"spawn 6 354", 1}}},
        {"side attack over", 151, countdown(1), 50, {}},
        {"front attack", 200, none, 201, {}},
        {"front attack releases its part", 201, countdown(120), 201, {{"spawn 5 354", 1}}},
        {"front attack over", 201, countdown(1), 50, {}},
        // The evasion, the dive, the charge and the lunge.
        {"evasion", 250, none, 251, {}},
        {"evasion shot", 251, countdown(120), 251, {{"spawn-bare 6 415", 1}}},
        {"evasion over", 251, countdown(1), 300, {}},
        {"dive", 300, none, 301, {}},
        {"dive's flash", 301, none, 302, {{"spawn-bare 6 411", 1}}},
        {"dive's flash, table full", 301, [](auto& t, auto&, auto&) { t.full_table(); }, 301, {{"spawn-bare 6 411", 1}}},
        {"shaking", 302, countdown(5), 302, {{"spawn-bare 6 486", 1}}},
        {"shaking over", 302, countdown(1), 303, {{"spawn-bare 6 486", 1}}},
        {"sinking over: the jump", 303, countdown(1), 304, {{"spawn-bare 6 411", 1}, {"spawn-bare 6 486", 1}}},
        {"underground over", 304, countdown(1), 305, {{"spawn-bare 6 486", 1}}},
        {"rising over", 305, countdown(1), 306, {{"spawn-bare 6 486", 1}}},
        {"rest over", 306, countdown(1), 50, {}},
        {"charge", 350, none, 351, {}},
        {"charge's run over", 351, countdown(1), 352, {}},
        {"charge held over", 352, countdown(1), 353, {}},
        {"charge's brake over", 353, countdown(1), 50, {}},
        {"charge meets a kind-4 object", 352, [](auto&, auto&, auto& w) { w.set_countdown(30); test::g_final_boss_nearest = 7; }, 250, {}},
        {"lunge", 400, none, 401, {}},
        {"lunge over", 401, countdown(1), 402, {}},
        {"lunge brakes", 402, [](auto&, auto& o, auto&) { o.set_velocity(0, 8.0f); o.set_velocity(2, 1.0f); }, 402, {}},
        {"lunge braked", 402, [](auto&, auto& o, auto&) { o.set_velocity(0, 5.0f); o.set_velocity(2, 5.0f); }, 50, {}},
        // The defeat.
        {"defeat", 900, none, 901, {}},
        {"stillness over", 901, countdown(1), 902, {}},
        {"burst", 902, countdown(20), 902, {{"spawn 6 394", 1}}},
        {"burst over", 902, countdown(1), 903, {{"spawn 6 394", 1}}},
        {"ring over", 903, countdown(1), 904, {{"spawn-bare 6 394", 2}}},
        {"pose", 904, countdown(1), 905, {}},
        {"pose not yet", 904, [](auto& t, auto&, auto& w) { w.set_countdown(1); t.fakes.stop_answer = 0; }, 904, {}},
        {"closing message open", 905, message_open, 905, {}},
        {"closing message read", 905, none, 906, {}},
        {"wait over", 906, countdown(1), 907, {}},
        {"fade running", 907, none, 907, {}},
        {"fade over: the rebuild", 907, [](auto& t, auto&, auto&) { t.fade_done(); }, 908, {}},
        // The ending.
        {"first keepsake", 908, countdown(1), 909, {{"spawn-bare 8 39 (-250,50,500)", 1}}},
        {"second keepsake", 909, countdown(1), 910, {{"spawn-bare 8 43 (250,50,500)", 1}, {"spawn 6 352", 3}}},
        {"third keepsake", 910, countdown(1), 911, {{"spawn-bare 8 47 (0,50,0)", 1}, {"spawn 6 352", 3}}},
        {"keepsakes shown", 911, countdown(1), 912, {{"spawn 6 352", 3}}},
        {"camera drifting", 912, [](auto&, auto&, auto& w) { w.set_speed(5.0f); }, 912, {}},
        {"gems", 912, [](auto&, auto&, auto& w) { w.set_speed(0.5f); }, 913, {{"spawn-bare 6 417", 3}}},
        {"orb", 913, countdown(1), 914, {{"spawn-bare 8 354 (0,50,250)", 1}}},
        {"bursts over", 914, countdown(1), 915, {}},
        {"last message open", 915, message_open, 915, {}},
        {"last message read", 915, none, 916, {}},
        {"fading", 916, [](auto&, auto& o, auto&) { o.set_colour(3, 5); }, 916, {}},
        {"faded: first flash", 916, [](auto&, auto& o, auto&) { o.set_colour(3, 1); }, 917, {}},
        {"second flash", 917, [](auto&, auto& o, auto& w) { o.set_colour(3, 7); w.set_countdown(2); }, 917, {}},
        {"flashes over", 917, [](auto&, auto& o, auto& w) { o.set_colour(3, 7); w.set_countdown(1); }, 918, {}},
        {"gems told to go", 918, countdown(1), 919, {}},
        {"last pan over", 919, countdown(1), 920, {}},
        {"last fade running", 920, none, 920, {}},
        // The tail.
        {"a hit during an attack", 201, [](auto&, auto& o, auto&) { o.set_hit_points(150); }, 850, {}},
        {"a hit during the ending", 914, [](auto&, auto& o, auto& w) { o.set_hit_points(0); w.set_countdown(100); }, 850, {}},
        {"an unknown state does nothing", 777, none, 777, {}},
        {"a state inside the ranges without work", 125, none, 125, {}},
    };
    // All rows share one fixture, so the fakes and globals a row may change are put back first;
    // otherwise its result would depend on the row before it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        fakes.page_after = 0;
        // State 904 leaves only when this answer is nonzero; the row "pose not yet" sets it to 0
        // and stays although its countdown has run out.
        fakes.stop_answer = 1;
        // No object of the searched kind is near, without which the charge rows would all end in
        // the evasion, 250.
        test::g_final_boss_nearest = -1;
        // The row with the full table queues three failures but spawns once, so two would be left
        // to fail the spawns of the next rows.
        fakes.spawn_slots.clear();
        fade().set_state(game::ScreenFade::kRunning);
        player_at(-49.0f);
        const GameObject o = fresh(step.state);
        // Comes after the reset and the fresh boss and before the frame; any earlier and the setup
        // could overwrite the condition.
        step.given(*this, o, words());
        expect_frame(o, step.next, step.spawns);
    }
}

// The state, attack variant and side after each frame in which the boss stood ready (-1: not
// looked at).
using Pick = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// Follows both phases through one full round and two frames more. The first round takes 9 frames
// and the second 22; the closing pair, 51 and then the side attack with variant 0, shows that the
// pattern begins again.
TEST_F(FinalBossStates, ThePatternsRunTheirAttacksInOrderAndStartAgain) {
    // The opening 51 is the frame in which the first step merely sets two repeats and moves on.
    // Step 1 then attacks twice, with side 1 and side 0, before step 2 starts the charge, 350.
    const std::vector<Pick> first = {
        {51, -1, -1},  {150, 0, 1}, {150, 0, 0}, {350, -1, -1}, {150, 1, 1}, {150, 1, 0},
        {200, 2, -1},  {400, -1, -1}, {200, 4, -1}, {51, -1, -1}, {150, 0, 1}};
    const std::vector<Pick> second = {
        {51, -1, -1},  {150, 0, 1}, {150, 0, 0}, {400, -1, -1}, {200, 0, -1}, {200, 0, -1}, {400, -1, -1},
        {200, 1, -1},  {150, 1, 1}, {150, 1, 0}, {400, -1, -1}, {150, 2, 1}, {150, 2, 0}, {350, -1, -1},
        {200, 3, -1},  {400, -1, -1}, {200, 4, -1}, {200, 4, -1}, {200, 5, -1}, {200, 5, -1}, {200, 5, -1},
        {200, 5, -1},  {51, -1, -1}, {150, 0, 1}};
    // Steps 0 and 100 are the entries of the two phases; which list is followed depends on the
    // pattern step alone.
    for (const auto& [phase, picks] : {std::pair{0, first}, std::pair{100, second}}) {
        SCOPED_TRACE(phase);
        const GameObject o = fresh(51);
        words().set_pattern_step(phase);
        // A value the first step has to replace: with 4 left standing, the side attack would come
        // more than twice.
        words().set_pattern_repeats(4);
        for (std::size_t i = 0; i < picks.size(); i++) {
            // Puts the boss back to ready instead of playing the chosen attack to its end, since
            // the later steps choose only in state 51.
            o.set_state(51);
            tick();
            const auto& [state, variant, side] = picks[i];
            EXPECT_EQ(o.state(), state) << i;
            if (variant != -1) {
                EXPECT_EQ(words().attack_variant(), variant) << i;
            }
            // The side is compared only after a side attack, state 150.
            if (side != -1) {
                EXPECT_EQ(words().side(), side) << i;
            }
        }
    }
}

// Covers the step numbers that must not act and the states in which a valid step must hold back.
TEST_F(FinalBossStates, TheStepsOfThePatternActOnlyWhereTheySay) {
    // Steps outside the two phases leave the boss standing ready for good.
    for (const std::int32_t step : {7, 99, 114, -1}) {
        // 7, 99 and 114 lie just past or before a phase and -1 below both. None is corrected back
        // into a phase, so the boss would wait without end if the step were ever set to one of
        // them.
        const GameObject o = fresh(51);
        words().set_pattern_step(step);
        frames(3);
        EXPECT_EQ(o.state(), 51) << step;
        EXPECT_EQ(words().pattern_step(), step);
    }
    // The first step of each phase acts in any state; the others only while the boss stands ready.
    for (const auto& [step, next] : {std::pair{0, 1}, std::pair{100, 101}}) {
        // State 777 does no work, which leaves the tail as the only thing that can move the step.
        const GameObject o = fresh(777);
        words().set_pattern_step(step);
        tick();
        EXPECT_EQ(words().pattern_step(), next);
        EXPECT_EQ(words().pattern_repeats(), 2);
        EXPECT_EQ(o.state(), 777);
    }
    // With a single repeat left, a step that acted here would change the count or the step number,
    // besides the state.
    const GameObject o = fresh(777);
    words().set_pattern_step(1);
    words().set_pattern_repeats(1);
    tick();
    EXPECT_EQ(words().pattern_step(), 1);
    EXPECT_EQ(words().pattern_repeats(), 1);
    EXPECT_EQ(o.state(), 777);
}

// Fixes an order inside the tail: the pattern chooses first and the search for a nearby object
// comes after it, so a charge can be replaced before it has run a single frame.
TEST_F(FinalBossStates, TheTailTurnsAChargeIntoTheEvasionAtOnce) {
    // Also in the frame in which the pattern starts the charge.
    const GameObject o = fresh(51);
    // Step 2 turns ready into the charge, 350; the search then finds slot 30 and the same frame
    // ends in 250.
    words().set_pattern_step(2);
    test::g_final_boss_nearest = 30;
    tick();
    EXPECT_EQ(o.state(), 250);
    EXPECT_TRUE(has(calls(), "nearest 4 within 300"));
    // Only states 350 to 399 look.
    for (const std::int32_t state : {353, 399}) {
        fresh(state);
        // Long enough that 353 does not end by itself, which would lead to 50 before the tail
        // looks.
        words().set_countdown(30);
        tick();
        EXPECT_EQ(object(kBoss).state(), 250) << state;
    }
    // The neighbours on both sides of the range. The nearest object is still set to 30, so a
    // search made by mistake would show as 250.
    for (const std::int32_t state : {306, 400}) {
        fresh(state);
        words().set_countdown(30);
        // Empties the record, so a search noted in an earlier frame cannot be taken for one made
        // in this frame.
        calls();
        tick();
        EXPECT_FALSE(has(calls(), "nearest")) << state;
        EXPECT_NE(object(kBoss).state(), 250) << state;
    }
}

// A hit is a drop below the hit points last seen. The tail stores the new value as it starts the
// stagger, so one loss of hit points staggers the boss once.
TEST_F(FinalBossStates, TheTailCountsHitsOnceAndKeepsTheBossInsideTheArena) {
    const GameObject o = fresh(777);
    o.set_hit_points(150);
    tick();
    EXPECT_EQ(o.state(), 850);
    EXPECT_EQ(words().seen_hit_points(), 150);
    // Leaves the stagger by hand with the hit points still at 150; a second 850 would mean that
    // the seen value had not been brought up to date.
    o.set_state(777);
    tick();
    EXPECT_EQ(o.state(), 777);

    struct Place {
        float x, z, want_x, want_z;
    };
    // The limits are 420 on axis 0 and 740 on axis 2, to both sides of the centre: (500, 800)
    // comes back as (420, 740), while (419, -739) lies inside and stays as it is.
    for (const Place& p : {Place{500.0f, 800.0f, 420.0f, 740.0f}, Place{-600.0f, -1000.0f, -420.0f, -740.0f},
                           Place{419.0f, -739.0f, 419.0f, -739.0f}}) {
        o.set_pos(0, p.x);
        o.set_pos(2, p.z);
        tick();
        EXPECT_EQ(o.pos(0), p.want_x);
        EXPECT_EQ(o.pos(2), p.want_z);
    }
}

// Camera mode, the camera before the frame, then the camera after it and the hold byte.
struct CameraCase {
    const char* name;
    std::int32_t mode;
    // Three eye coordinates followed by three target coordinates; the expected values use the same
    // order.
    std::array<float, 6> before;
    std::array<float, 6> after;
    std::uint8_t hold;
    bool follows;
};

// Separates what a mode does to the camera's position from whether it holds the camera and whether
// it calls the follow routine.
TEST_F(FinalBossStates, TheCameraModesHoldFollowOrEaseTheCamera) {
    // Mode 4 starts from zero with an ease of 0.5, so its row shows half of the full view: eye (0,
    // -40, -140) and target (0, 120, 600) give (0, -20, -70) and (0, 60, 300). The follow routine
    // is only recorded, which is why mode 1 leaves the six numbers unchanged.
    const std::vector<CameraCase> cases = {
        {"free", 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 0, false},
        {"follow", 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 1, true},
        {"the arena's view, halfway", 4, {0, 0, 0, 0, 0, 0}, {0, -20, -70, 0, 60, 300}, 1, false},
        {"follow with the target low", 5, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 11, 6}, 1, true},
        {"placed", 6, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 1, false},
        {"another mode", 9, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 7, false},
    };
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(777);
        words().set_camera_mode(c.mode);
        // Used by mode 5, which sets the target's height to 11: the floor at -49 plus these 60.
        scene_camera().set_target_height(60.0f);
        // A value none of the working modes writes. Mode 0 must turn it into 0 and the holding
        // modes into 1, while the unknown mode 9 must leave the 7 alone.
        camera().set_frozen(7);
        for (std::uint32_t i = 0; i < 3; i++) {
            camera().set_eye(i, c.before[i]);
            camera().set_target(i, c.before[3 + i]);
        }
        calls();
        tick();
        for (std::uint32_t i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(camera().eye(i), c.after[i]) << i;
            EXPECT_FLOAT_EQ(camera().target(i), c.after[3 + i]) << i;
        }
        EXPECT_EQ(camera().frozen(), c.hold);
        EXPECT_EQ(has(calls(), "follow 0 20"), c.follows);
        if (c.mode == 4) {
            EXPECT_EQ(words().camera_ease(), 0.5f);  // the ease of the game's data
        }
    }
}

// Mode 2 lasts one frame: it stores the current eye and target and passes on to mode 3, which
// moves the camera by the ease's share of the remaining distance.
TEST_F(FinalBossStates, ModeTwoTakesTheCameraAsItsGoalAndModeThreeEasesBackToIt) {
    fresh(777);
    words().set_camera_mode(2);
    words().set_camera_ease(0.5f);
    const float start[6] = {10, 20, 30, 40, 50, 60};
    for (std::uint32_t i = 0; i < 3; i++) {
        camera().set_eye(i, start[i]);
        camera().set_target(i, start[3 + i]);
    }
    tick();
    EXPECT_EQ(words().camera_mode(), 3);
    // Moves the camera away after the goal was stored. If mode 3 read its goal from the camera, it
    // would stay at zero; instead the first eye coordinate goes 0, 5, 7.5 toward 10.
    for (std::uint32_t i = 0; i < 3; i++) {
        camera().set_eye(i, 0.0f);
        camera().set_target(i, 0.0f);
    }
    frames(2);  // the goal survives from frame to frame: 0 -> half -> three quarters
    for (std::uint32_t i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(camera().eye(i), start[i] * 0.75f);
        EXPECT_FLOAT_EQ(camera().target(i), start[3 + i] * 0.75f);
    }
    EXPECT_EQ(camera().frozen(), 1);
}

// Mode 1 normally holds the camera. Zero hit points of the character override that for as long as
// they last, without changing the mode, so the hold returns with the first hit point.
TEST_F(FinalBossStates, TheCameraIsLetGoWhileTheCharacterHasNoHitPoints) {
    fresh(777);
    words().set_camera_mode(1);
    player().set_hit_points(0);
    tick();
    EXPECT_EQ(camera().frozen(), 0);
    player().set_hit_points(1);
    tick();
    EXPECT_EQ(camera().frozen(), 1);
}

// One frame of state 0 with its tail, checked as a whole, since later states rely on these values
// without setting them again.
TEST_F(FinalBossStates, TheStartSetsUpTheBossItsCompanionAndTheStage) {
    const GameObject o = fresh(0);
    player().set_pos(0, 300.0f);
    player().set_pos(2, 300.0f);
    // The start adds 0x8000 and keeps what was there, giving 0xC000. The 0x4000 already present
    // selects opening message 1 instead of 0.
    set_progress(0x4000);
    tick();
    // Taken once and kept, because a second read would find the record empty.
    const auto made = calls();
    const FinalBoss w = words();
    EXPECT_EQ(o.hit_points(), 300);
    // Must equal the hit points from the first frame on, or the tail could take the difference for
    // a hit.
    EXPECT_EQ(w.seen_hit_points(), 300);
    EXPECT_EQ(w.opening_message(), 1);
    EXPECT_EQ(progress(), 0xC000);
    EXPECT_TRUE(has(made, "channel 2 0.5"));
    EXPECT_TRUE(has(made, "channel 3 0.5"));
    // The companion: placed 50 in front of the boss's place before the boss moves to its start.
    EXPECT_EQ(w.companion_slot(), 100);
    const GameObject companion = object(100);
    EXPECT_TRUE(has(made, "install 100 0x80063D00"));
    // The companion carries the boss's slot number, 20, the same slot the recorded animation call
    // names.
    EXPECT_EQ(game::BossPartOrders(rdram, companion.address()).boss(), 20);
    EXPECT_EQ(companion.hit_points(), 100);
    EXPECT_EQ(companion.word08(), 0x101u);
    EXPECT_NE(companion.flags() & 0x40000u, 0u);
    EXPECT_EQ(companion.scale(0), 0.3f);
    EXPECT_TRUE(has(made, "part frame 100 0 65535"));
    EXPECT_NEAR(companion.pos(0), 0.0f, 1e-3f);
    EXPECT_NEAR(companion.pos(1), 41.0f, 1e-3f);
    EXPECT_NEAR(companion.pos(2), 350.0f, 1e-3f);
    // The boss at the first jump point, still, with the character suspended.
    EXPECT_EQ(o.pos(0), 100.0f);
    EXPECT_EQ(o.pos(1), -49.0f);
    EXPECT_EQ(o.pos(2), 600.0f);
    EXPECT_EQ(o.velocity(0), 0.0f);
    // The character stays suspended through the whole opening; the flag is cleared when the
    // opening message has been read.
    EXPECT_NE(player().flags() & 0x4000u, 0u);
    EXPECT_EQ(o.anim_mode(), 2);
    EXPECT_EQ(o.anim_bank(), 13);
    EXPECT_EQ(o.word08(), 0x53Fu);
    EXPECT_TRUE(has(made, "animation 20 0"));
    // The pattern's first step already acted in the tail of this frame.
    EXPECT_EQ(w.pattern_step(), 1);
    EXPECT_EQ(w.pattern_repeats(), 2);
    EXPECT_EQ(w.jump_point(), 0);
    // The camera's follow block and the scene's lights.
    EXPECT_EQ(scene_camera().desired_heading(), 270.0f);
    EXPECT_EQ(scene_camera().follow_heading(), 270.0f);
    EXPECT_EQ(scene_camera().eye_height(), 50.0f);
    EXPECT_EQ(scene_camera().target_height(), 60.0f);
    EXPECT_EQ(light(0).target_brightness(), 140.0f);
    EXPECT_EQ(light(8).target_brightness(), 100.0f);
}

// A missing companion must not stop the fight: the slot is stored as -1, nothing is installed or
// posed for it, and the boss still goes on to state 100.
TEST_F(FinalBossStates, AFreshStageGivesMessageZeroAndAFullTableNoCompanion) {
    const GameObject o = fresh(0);
    set_progress(0);
    fakes.spawn_slots = {-1};
    tick();
    EXPECT_EQ(words().opening_message(), 0);
    EXPECT_EQ(progress(), 0x8000);
    EXPECT_EQ(words().companion_slot(), -1);
    const auto made = calls();
    EXPECT_FALSE(has(made, "install"));
    EXPECT_FALSE(has(made, "part frame"));
    EXPECT_EQ(o.state(), 100);
}

TEST_F(FinalBossStates, TheOpeningSweepsShowsItsMessageAndHandsOverToTheFight) {
    const GameObject o = fresh(100);
    // Chosen here only to be found again as the middle number of the recorded message call.
    words().set_opening_message(2);
    camera().set_eye(0, 0.0f);
    camera().set_target(0, 0.0f);
    // Set beforehand so that its clearing at the end of the opening can be seen.
    player().set_flags(0x4000);
    tick();
    EXPECT_EQ(game::PlayerObject(rdram, player().address()).grounded(), 1);
    EXPECT_EQ(words().camera_mode(), 4);
    EXPECT_EQ(words().countdown(), 120);
    EXPECT_FLOAT_EQ(camera().eye(0), -50.0f);  // -100, then halfway back toward 0 in the tail
    EXPECT_FLOAT_EQ(camera().target(0), 50.0f);
    // The countdown set in state 100 is spent entirely in 101, one per frame, so 120 means exactly
    // 120 frames.
    EXPECT_EQ(until_change().frames, 120u);
    EXPECT_EQ(o.state(), 102);
    const game::MessageWindow window(rdram, game::kMessageWindow);
    EXPECT_EQ(window.y(), 183);
    EXPECT_EQ(window.x(), 75);
    fakes.page_after = 1;
    calls();
    // The message is asked for again in each frame it stays open, hence three calls for three
    // frames.
    frames(3);
    EXPECT_EQ(count(calls(), "message 0 2 1"), 3u);
    fakes.page_after = 0;
    tick();
    const auto made = calls();
    EXPECT_EQ(o.state(), 50);
    EXPECT_TRUE(has(made, "sound 167 3"));
    EXPECT_EQ(player().flags() & 0x4000u, 0u);
    EXPECT_EQ(words().camera_mode(), 1);
    EXPECT_EQ(words().camera_ease(), 0.125f);
    EXPECT_EQ(window.marker_period(), 5);
    EXPECT_EQ(window.marker_glyph(), 11);
}

// State 800 waits for the character to reach the floor and 801 for the reader. Only after both
// does the pattern enter its second phase, which in turn keeps the stagger from leading here
// again.
TEST_F(FinalBossStates, TheMidFightMessageTurnsThePatternToTheSecondPhaseOnce) {
    const GameObject o = fresh(800);
    player().set_pos(1, 0.0f);
    fakes.page_after = 1;
    const game::MessageWindow window(rdram, game::kMessageWindow);
    // Differs from the 75 the state writes, so the checks can tell in which frame the window is
    // placed.
    window.set_x(0);
    frames(3);
    auto made = calls();
    EXPECT_EQ(count(made, "message 0 4 1"), 3u);  // asked for from the first frame on
    EXPECT_FALSE(has(made, "animation 20 0"));
    EXPECT_EQ(window.x(), 0);
    EXPECT_EQ(o.state(), 800);
    // Landing, with the message still open, is what starts the animation, places the window and
    // leads to 801.
    player().set_pos(1, -49.0f);
    tick();
    made = calls();
    EXPECT_TRUE(has(made, "animation 20 0"));
    EXPECT_EQ(window.x(), 75);
    EXPECT_EQ(o.state(), 801);
    fakes.page_after = 0;
    tick();
    made = calls();
    EXPECT_TRUE(has(made, "music 16 0"));
    EXPECT_TRUE(has(made, "sound 167 3"));
    EXPECT_EQ(words().pattern_step(), 101);  // step 100, which the tail at once moved on
    EXPECT_EQ(o.state(), 50);
    // A later stagger below 150 no longer leads to the message.
    o.set_state(851);
    // The conditions that led to 800 in the first phase, hit points below 150 at the end of a
    // stagger, now end in 50 because the step is already past 100. The seen value is lowered as
    // well, so the tail does not count a new hit.
    words().set_countdown(1);
    o.set_hit_points(120);
    words().set_seen_hit_points(120);
    tick();
    EXPECT_EQ(o.state(), 50);
}

}  // namespace final_boss_test
}  // namespace
