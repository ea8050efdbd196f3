/*
 * Runs the boss's frame function on emulated memory and compares its state, its words and a log of
 * engine calls with what is expected. The fixture first writes the tuning numbers, then `brood`
 * puts the boss in one state, and a test changes a few words before it ticks. One table checks
 * single frames state by state; the longer tests follow the greeting, summon, charge, leap and
 * defeat. Reading the log empties it, so a bare `calls()` drops what came before the part under
 * test. The fakes and two globals stand in for the rest of the game and must be set before the
 * tick.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/bosses/brood_boss_fixture.hpp"

namespace {
namespace brood_boss_test {

using game::BroodBoss;
using game::GameObject;

// Adds the tuning numbers and a way to place the boss to the shared fixture. The members stay
// views onto `rdram`, so a handle made before a tick shows the new values after it.
class BroodBossFrameTest : public test::BroodBossTest {
protected:
    BroodBossFrameTest() {
        // The expectations further down are worked out from these numbers, so a change here moves
        // them too. With the far leap factor 0.05, for instance, a leap from 500 away must come
        // out at (500 - 140) * 0.05 = 18.
        const std::pair<std::uint32_t, double> doubles[] = {
            {game::kBroodChargeGain, 0.5},      {game::kBroodSkidDamping, 0.5},  {game::kBroodSkidStopLimit, 1.0},
            {game::kBroodHaltDamping, 0.9},     {game::kBroodLeapFarFactor, 0.05}, {game::kBroodLeapNearFactor, 0.02},
            {game::kBroodLeapStopLimit, 1.0},   {game::kBroodLeapFall, 0.3},     {game::kBroodLeapLandingDamping, 0.5}};
        for (const auto& [address, value] : doubles) {
            recomp::store_f64(rdram, address, value);
        }
        // This scale and the debris corner are four-byte floats, unlike the doubles above; storing
        // them as doubles would spill over the next word.
        recomp::store_f32(rdram, game::kBroodFireballScale, 0.5f);
        recomp::store_f32(rdram, game::kBroodDebrisCorner, -700.0f);
        // The corner is two floats in a row, x and then z. It is where a drop lands when its
        // random offsets come to nothing, hence (-700,995,-400) in the debris cases.
        recomp::store_f32(rdram, game::kBroodDebrisCorner + 4, -400.0f);
    }

    // The boss in a state, 500 from the character, its hit points as it keeps them.
    GameObject brood(std::int32_t state, float z = 500.0f) {
        // The boss stands on the z axis and the tests measure from a character at the origin, so
        // `z` is also the distance between the two.
        const auto o = object_with(kBoss, game::address_of::func_80056C20, state, 0.0f, 0.0f, z);
        o.set_hit_points(20);
        // The boss notices a hit by comparing its hit points with the number it last saw. Both
        // must start equal, or the first tick would go to the hit state 850 whatever state was
        // asked for.
        words().set_seen_hit_points(20);
        return o;
    }
    // Builds a fresh view on the boss's slot at each call and keeps nothing itself, so it can be
    // called before or after a tick.
    BroodBoss words() const { return BroodBoss(rdram, object(kBoss).address()); }

public:
    // Turns the boss to face the character as the game measures headings.
    void face_player() {
        // Asks the game's own heading function, which answers with a whole number, so the rotation
        // matches what the boss computes in its turn. Call it after the positions are set, since
        // the heading depends on them. It is public because the table's lambdas reach it from
        // outside the class.
        const auto h = recomp::call<std::int32_t>(rdram, &ctx, func_800253B0, kBoss, kPlayer);
        object(kBoss).set_rotation(1, recomp::s32_to_f32(h));
    }

protected:
};

// One row of the state table: the state to start in, a change made before the tick, and the state
// and spawns expected after that single frame.
struct Step {
    const char* name;
    std::int32_t state;
    // Runs after the boss has been placed with its defaults, so it only has to set what differs,
    // and it may override the position, hit points or countdown.
    std::function<void(BroodBossFrameTest&, const GameObject&, const BroodBoss&)> given;
    std::int32_t next;
    // The prefix may stop early: "spawn 5 410" leaves the position open, while "spawn 6 353
    // (0,40,500)" pins it down.
    std::vector<std::pair<std::string, std::size_t>> spawns;  // prefix, count
};

void none(BroodBossFrameTest&, const GameObject&, const BroodBoss&) {}
// The number is captured by value because the returned function runs later, in the loop. The boss
// counts down before it tests, so a row gives one more than the count it is about: 1 for "over",
// 81 for the egg at 80, 49 for the fireball at 48.
auto countdown(std::int32_t c) {
    return [c](BroodBossFrameTest&, const GameObject&, const BroodBoss& w) { w.set_countdown(c); };
}

// Checks the transitions one frame at a time, each row from a newly placed boss, so a wrong step
// shows up in its own row and not as a late failure in a long run.
TEST_F(BroodBossFrameTest, EachStateLeadsWhereItsConditionSays) {
    // Many rows come in pairs around a limit. At 500 from the character the boss stays in 101 and
    // at 499 it goes on; five eggs in use still allow another and six do not; a random number of
    // 70 drops no debris and 71 does. The ninth hit on record makes the next one the tenth, which
    // leads to 900 instead of 851.
    const std::vector<Step> steps = {
        {"set-up", 0, none, 100, {}},
        {"intro", 100, none, 101, {}},
        {"the character 500 away", 101, none, 101, {}},
        {"the character within 500", 101, [](auto&, auto& o, auto&) { o.set_pos(2, 499.0f); }, 102, {}},
        {"greeting start", 102, none, 103, {}},
        {"greeting open", 103, [](auto& t, auto&, auto&) { t.fakes.page_after = 1; }, 103, {}},
        {"greeting read", 103, none, 104, {}},
        {"greeting rest", 104, countdown(1), 50, {}},
        {"ready", 50, none, 51, {}},
        {"first choice waits", 51, none, 51, {}},
        {"choice: summon", 51, [](auto&, auto&, auto& w) { w.set_attack(1); }, 150, {}},
        {"choice: charge", 51, [](auto&, auto&, auto& w) { w.set_attack(2); }, 200, {}},
        {"choice out of range stays", 51, [](auto&, auto&, auto& w) { w.set_attack(7); }, 51, {}},
        {"summon start", 150, none, 151, {}},
        {"summon: facing", 151, [](auto& t, auto&, auto&) { t.face_player(); }, 152, {}},
        {"summon: turned 90 away", 151, [](auto& t, auto& o, auto&) { t.face_player(); o.set_rotation(1, o.rotation(1) + 90.0f); }, 151, {}},
        {"summon: an egg at 80", 152, countdown(81), 152, {{"spawn 2 128", 1}}},
        {"summon: six eggs stop the laying", 152,
         [](auto&, auto&, auto& w) { w.set_countdown(71); test::g_brood_eggs_in_use = 6; }, 152, {}},
        {"summon: five do not", 152,
         [](auto&, auto&, auto& w) { w.set_countdown(71); test::g_brood_eggs_in_use = 5; }, 152, {{"spawn 2 128", 1}}},
        {"summon: a spark at an odd count", 152, countdown(90), 152, {{"spawn 5 410", 1}}},
        {"summon: none at 20", 152, countdown(21), 152, {}},
        {"summon over", 152, countdown(1), 50, {}},
        {"charge start", 200, none, 201, {}},
        {"charge: facing within 5", 201, [](auto& t, auto&, auto&) { t.face_player(); }, 202, {}},
        {"charge: turned 10 away", 201, [](auto& t, auto& o, auto&) { t.face_player(); o.set_rotation(1, o.rotation(1) + 10.0f); }, 201, {}},
        {"run-up over", 202, countdown(1), 203, {}},
        {"charge: far from both", 203, [](auto&, auto&, auto& w) { w.set_charge_target(1, -2000.0f); }, 203, {}},
        {"charge: within 300 of the character", 203,
         [](auto&, auto& o, auto& w) { o.set_pos(2, 299.0f); w.set_charge_target(1, -2000.0f); }, 205, {}},
        {"charge: within 100 of the point", 203, [](auto&, auto&, auto& w) { w.set_charge_target(1, 550.0f); }, 205, {}},
        {"skid slowed", 204, [](auto&, auto& o, auto&) { o.set_velocity(0, 0.5f); o.set_velocity(2, 0.5f); }, 50, {}},
        {"skid still fast", 204, [](auto&, auto& o, auto&) { o.set_velocity(0, 4.0f); }, 204, {}},
        {"halt start", 205, none, 206, {}},
        {"halt: the fireball at 48", 206, countdown(49), 206, {{"spawn 5 353 (0,0,0)", 1}}},
        {"halt over", 206, countdown(1), 50, {}},
        {"leap start", 250, none, 251, {}},
        {"leap: facing", 251, [](auto& t, auto&, auto&) { t.face_player(); }, 252, {}},
        {"leap over and slow", 252, countdown(1), 50, {}},
        {"leap over but fast", 252, [](auto&, auto& o, auto& w) { w.set_countdown(1); o.set_velocity(2, 3.0f); }, 252, {}},
        {"hit", 850, none, 851, {{"spawn 6 353 (0,40,500)", 1}}},
        {"tenth hit", 850, [](auto&, auto&, auto& w) { w.set_hit_count(9); }, 900, {{"spawn 6 353 (0,40,500)", 1}}},
        {"the pod", 851, countdown(1), 852, {{"spawn 2 128 (0,0,500)", 1}}},
        {"nothing to leap at", 852, countdown(1), 50, {}},
        {"something of kind 4 near", 852, [](auto&, auto&, auto& w) { w.set_countdown(1); test::g_brood_leap_target = 7; }, 250, {}},
        {"defeat", 900, none, 901, {}},
        {"defeat pause", 901, countdown(1), 902, {}},
        {"closing start", 902, none, 903, {}},
        {"closing open", 903, [](auto& t, auto&, auto&) { t.fakes.page_after = 1; }, 903, {}},
        {"closing read", 903, none, 904, {}},
        {"burst", 904, countdown(1), 905, {{"spawn 6 457 (0,0,500)", 8}}},
        {"the glow at 150", 905, countdown(151), 905, {{"spawn 6 353 (0,70,500)", 1}}},
        {"darkening", 905, countdown(1), 906, {}},
        {"darkness over", 906, countdown(1), 907, {}},
        {"dissolving", 907, countdown(200), 907, {{"spawn 6 410", 1}, {"spawn 6 393", 1}}},
        {"dissolved", 907, countdown(1), 908, {{"spawn 1 412 (0,30,500)", 1}, {"spawn 6 410", 1}}},
        {"debris: no drop below 71", 908, [](auto& t, auto&, auto&) { t.fakes.randoms = {70}; }, 908, {}},
        {"debris: a drop from 71", 908, [](auto& t, auto&, auto&) { t.fakes.randoms = {71, 1514, 983}; }, 908,
         {{"spawn 6 410 (-700,995,-400)", 1}}},
        {"a hit during the greeting", 104, [](auto&, auto& o, auto& w) { w.set_countdown(50); o.set_hit_points(19); }, 850, {}},
        {"a hit during the defeat restarts it", 907,
         [](auto&, auto& o, auto& w) { w.set_countdown(200); w.set_hit_count(10); o.set_hit_points(0); }, 850,
         {{"spawn 6 410", 1}, {"spawn 6 393", 1}}},
        {"an unknown state does nothing", 777, none, 777, {}},
    };
    for (const Step& step : steps) {
        // Puts the row's name on a failure, since the expectations inside the loop are the same
        // lines for all rows.
        SCOPED_TRACE(step.name);
        // The rows change these fakes and globals, so they go back to their defaults before
        // `given` runs; otherwise one row's eggs or random numbers would decide the next. A page
        // count of 0 lets a message be read at once, and -1 means there is nothing to leap at.
        fakes.page_after = 0;
        fakes.randoms.clear();
        test::g_brood_eggs_in_use = 0;
        test::g_brood_leap_target = -1;
        // Placing comes first and the row's change second. The other way round, the defaults would
        // wipe out the change.
        const GameObject o = brood(step.state);
        step.given(*this, o, words());
        expect_frame(o, step.next, step.spawns);
        // Rows that set 19 or 0 hit points must also end at 20: the boss counts hits in its own
        // word, and the hit points only signal that one landed.
        EXPECT_EQ(o.hit_points(), 20);  // restored after any change
    }
}

// Follows one encounter from set-up to the attack cycle. Standing at 400, inside the 500 limit,
// lets state 101 pass without the character having to move.
TEST_F(BroodBossFrameTest, GreetingMarksTheStageHoldsTheCameraAndAlternatesTheAttacks) {
    // Starts with 0x4000 set so that the check for 0xC000 shows two things: set-up adds 0x8000,
    // and it keeps the bit that was there.
    progress_halfword(0x4000);
    player().set_flags(game::objects::kSuspended);
    const GameObject o = brood(0, 400.0f);
    tick();
    EXPECT_EQ(progress(), 0xC000);
    EXPECT_EQ(words().encounter(), 1);
    EXPECT_EQ(words().selection(), BroodBoss::kCalm);
    // Bit 0x10 is on from set-up through the greeting and must be off again by state 50, which is
    // checked below.
    EXPECT_NE(o.flags() & 0x10u, 0u);
    EXPECT_EQ(until_change().state, 101);
    // Empties the log so that the music call found next belongs to the step from 101 to 102.
    calls();
    EXPECT_EQ(until_change().state, 102);  // already within 500
    EXPECT_TRUE(has(calls(), "music 7 0"));
    EXPECT_EQ(words().camera_hold(), 1);
    EXPECT_EQ(camera().frozen(), 1);
    EXPECT_EQ(until_change().state, 103);
    EXPECT_EQ(until_change().state, 104);
    EXPECT_TRUE(has(calls(), "message 10 1 1"));
    EXPECT_EQ(player().flags() & game::objects::kSuspended, 0u);
    EXPECT_EQ(until_change().state, 50);
    EXPECT_EQ(o.flags() & 0x10u, 0u);
    EXPECT_EQ(until_change().state, 51);
    EXPECT_EQ(words().attack(), 1);  // the first choice waits a frame
    // Then the summon, the charge and the summon again, each time the cycle comes back to 51.
    std::vector<std::int32_t> attacks;
    for (int i = 0; i < 3; i++) {
        // Goes straight back to 51 instead of playing the attack through. What alternates is the
        // attack word, which outlives the state, so three visits are enough to see 1, 2 and 1
        // chosen.
        o.set_state(51);
        tick();
        attacks.push_back(o.state());
    }
    EXPECT_EQ(attacks, (std::vector<std::int32_t>{150, 200, 150}));
    // A character out of hit points takes the camera back.
    player().set_hit_points(0);
    // The boss is in the summon by now, so this shows that the camera is given back outside the
    // greeting states as well.
    tick();
    EXPECT_EQ(camera().frozen(), 0);
}

// Plays the whole summon from 107 to 0 and counts what it makes. With one failed spawn, 2 eggs and
// 35 sparks asked for leave 2 + 35 - 1 = 36 objects, so 36 installs and 36 sounds.
TEST_F(BroodBossFrameTest, SummonLaysTwoEggsAndSpitsThirtyFiveSparks) {
    const GameObject o = brood(152);
    words().set_countdown(107);
    words().set_hit_count(6);
    // The listed slots are handed out first and -1 stands for a failed spawn; later spawns get
    // real slots from 100 up.
    fakes.spawn_slots = {-1};  // the first spark's spawn fails: only that spark is skipped
    std::vector<std::string> made;
    // The limit equals the countdown, so a summon that lasts longer fails the state check below
    // instead of looping on.
    for (int i = 0; i < 107 && o.state() == 152; i++) {
        tick();
        const auto c = calls();
        // The log is emptied at each read, so the frames' calls are gathered here; appending them
        // counts nothing twice.
        made.insert(made.end(), c.begin(), c.end());
    }
    EXPECT_EQ(o.state(), 50);
    EXPECT_EQ(count(made, "spawn 2 128"), 2u);
    EXPECT_EQ(count(made, "spawn 5 410"), 35u);
    EXPECT_EQ(count(made, "install"), 36u);  // 2 eggs, 34 sparks
    EXPECT_EQ(count(made, "sound 16 2"), 36u);
    // The eggs go for the boss from its sixth hit and keep its slot and hits.
    const auto first_egg = std::find_if(made.begin(), made.end(), [](const std::string& s) { return s.rfind("spawn 2", 0) == 0; });
    ASSERT_NE(first_egg, made.end());
    // The first install after the egg's spawn is the egg's own, because an object is installed
    // right after it is spawned. Searching from the start would find a spark.
    const auto install = std::find_if(first_egg, made.end(), [](const std::string& s) { return s.rfind("install", 0) == 0; });
    ASSERT_NE(install, made.end());
    EXPECT_NE(install->find("0x800589B0"), std::string::npos);
    // Skips the eight characters of "install " and reads the slot up to the next space: "install
    // 100 0x8005A7D8" gives 100.
    const int egg_slot = std::stoi(install->substr(8));
    const game::BroodEgg egg(rdram, object(static_cast<std::uint32_t>(egg_slot)).address());
    EXPECT_EQ(egg.target(), 1);
    EXPECT_EQ(egg.laid_hits(), 6);
    EXPECT_EQ(egg.boss(), static_cast<std::int32_t>(kBoss));
    EXPECT_NE(object(static_cast<std::uint32_t>(egg_slot)).flags() & game::objects::kNeverCulled, 0u);
}

TEST_F(BroodBossFrameTest, TheFireballKeepsTheBossSlotAndTheGameDataScale) {
    const GameObject o = brood(206);
    words().set_countdown(49);
    tick();
    const auto made = calls();
    ASSERT_TRUE(has(made, "install 100 0x8005A7D8"));
    const GameObject ball = object(100);
    // Compares the whole flag word, so an extra bit fails as well as a missing one.
    EXPECT_EQ(ball.flags(), 0x40040u);
    EXPECT_EQ(game::BroodFireball(rdram, ball.address()).boss(), static_cast<std::int32_t>(kBoss));
    // The 0.5 comes from the number the constructor stored, both in the fireball's own word and in
    // the scale it is drawn with.
    EXPECT_FLOAT_EQ(game::BroodFireball(rdram, ball.address()).scale(), 0.5f);
    EXPECT_FLOAT_EQ(ball.scale(0), 0.5f);
    (void)o;
}

// Uses state 777, which has no step of its own, so whatever moves the boss here is the work done
// at the end of the frame.
TEST_F(BroodBossFrameTest, TheEndOfEveryFrameKeepsTheBossInTheArenaAndTurnsTheOrbitAngle) {
    // A position and what one frame must make of it. The two sides differ: -1001 goes back to
    // -900, while 1001 goes to 1000. Exactly -1000 and 1000 are inside and stay as they are.
    struct Case {
        float x, z, x_after, z_after;
    };
    // Below the low bound goes to the put-back value, above the high bound to the bound itself.
    for (const Case& c : {Case{-1001.0f, 0.0f, -900.0f, 0.0f}, Case{1001.0f, 0.0f, 1000.0f, 0.0f},
                          Case{0.0f, -1000.5f, 0.0f, -900.0f}, Case{0.0f, 1200.0f, 0.0f, 1000.0f},
                          Case{-1000.0f, 1000.0f, -1000.0f, 1000.0f}}) {
        const GameObject o = brood(777);
        o.set_pos(0, c.x);
        o.set_pos(2, c.z);
        tick();
        EXPECT_FLOAT_EQ(o.pos(0), c.x_after) << c.x << " " << c.z;
        EXPECT_FLOAT_EQ(o.pos(2), c.z_after) << c.x << " " << c.z;
    }
    brood(777);
    // One frame adds a degree, and 360.5 wraps round to 0.5.
    words().set_turning_angle(359.5f);
    tick();
    EXPECT_FLOAT_EQ(words().turning_angle(), 0.5f);
}

TEST_F(BroodBossFrameTest, ChargeRunsUpThenSpeedsUpToTwelveWithAStepSoundEveryTwentyFrames) {
    // Replaces the constructor's gain of 0.5. Over a run-up of 30 frames, 0.25 gives the 7.5
    // expected below.
    recomp::store_f64(rdram, game::kBroodChargeGain, 0.25);
    const GameObject o = brood(202, 900.0f);
    words().set_countdown(30);
    // The charge ends within 100 of this point or within 300 of the character. Starting from 900,
    // 40 frames at no more than 12 do not bring the boss near the point.
    words().set_charge_target(1, 5000.0f);  // far beyond the boss: the charge runs on
    calls();
    frames(30);
    EXPECT_EQ(o.state(), 203);
    EXPECT_FLOAT_EQ(words().charge_speed(), 7.5f);
    EXPECT_EQ(count(calls(), "sound 10 2"), 1u);
    EXPECT_FLOAT_EQ(o.velocity(1), -1.0f);
    frames(40);
    EXPECT_EQ(o.state(), 203);
    EXPECT_FLOAT_EQ(words().charge_speed(), 12.0f);  // 9 steps of 0.5, then no more
    EXPECT_EQ(count(calls(), "sound 10 2"), 2u);
    // Checks the length of the horizontal velocity, so the result does not depend on the heading;
    // the tolerance covers rounding in the sine and cosine.
    EXPECT_NEAR(std::hypot(o.velocity(0), o.velocity(2)), 12.0f, 1e-3f);
}

// Takes one distance on either side of the near and far rules: 500 gives 18 and 100 gives 100 *
// 0.02 = 2. The upward part, `leap_speed`, is 6 for both.
TEST_F(BroodBossFrameTest, LeapSpeedFollowsTheDistance) {
    for (const auto& [z, speed] : {std::pair{500.0f, (500.0f - 140.0f) * 0.05f}, std::pair{100.0f, 100.0f * 0.02f}}) {
        const GameObject o = brood(251, z);
        // State 251 leaps only once the boss faces the character; without this the tick would go
        // on turning and stay in 251.
        face_player();
        tick();
        ASSERT_EQ(o.state(), 252);
        const float h = std::hypot(o.velocity(0), o.velocity(2));
        EXPECT_NEAR(h, speed, 1e-4f) << z;
        EXPECT_FLOAT_EQ(words().leap_speed(), 6.0f);
    }
}

// Follows the defeat from the tenth hit to the debris, in order. Slots and log entries build on
// one another here, so a new spawn early on would shift the slot numbers checked later.
TEST_F(BroodBossFrameTest, DefeatRunsToTheDebrisRainAndLeavesTheFigure) {
    progress_halfword(0x8000);
    const GameObject o = brood(850);
    words().set_hit_count(9);
    words().set_camera_hold(1);
    // Gives the boss a child in slot 250 and a held camera, so that their release at the end can
    // be seen.
    o.set_child(250);
    place(250, 350, 0.0f, 0.0f, 500.0f);
    player().set_flags(game::objects::kSuspended);
    tick();
    EXPECT_EQ(o.state(), 900);
    EXPECT_EQ(words().hit_count(), 10);
    tick();
    EXPECT_EQ(progress(), 0xC000);
    EXPECT_EQ(state().callback_bits() & game::GameState::kUpdateOn, 0);
    EXPECT_EQ(until_change().state, 902);
    EXPECT_EQ(until_change().state, 903);
    calls();
    EXPECT_EQ(until_change().state, 904);
    EXPECT_TRUE(has(calls(), "message 10 4 1"));  // a first defeat
    EXPECT_EQ(player().flags() & game::objects::kSuspended, 0u);
    EXPECT_EQ(until_change().state, 905);
    auto made = calls();
    EXPECT_TRUE(has(made, "pitch 1 3"));
    EXPECT_TRUE(has(made, "sound 8 2"));
    EXPECT_EQ(count(made, "install"), 8u);
    // The rays sit in slots 101 to 108, as the object spawned by the hit took slot 100. Their
    // angles run on past a full turn, 0, 90, 180 and so on to 630, without being wrapped.
    for (std::uint32_t i = 0; i < 8; i++) {
        EXPECT_FLOAT_EQ(game::BroodRay(rdram, object(101 + i).address()).angle(), 90.0f * static_cast<float>(i));
        EXPECT_NE(object(101 + i).flags() & game::objects::kNeverCulled, 0u);
    }
    EXPECT_FLOAT_EQ(light_target(0), 127.0f);
    EXPECT_FLOAT_EQ(light_target(8), 127.0f);
    // State 905 starts its countdown at 250 and the glow comes at 150, hence 100 frames.
    frames(100);
    EXPECT_TRUE(has(calls(), "install 109 0x8005A5F4"));  // the glow, 100 frames in
    EXPECT_EQ(until_change().state, 906);
    EXPECT_TRUE(has(calls(), "light on 1 (255,127,63)"));
    EXPECT_FLOAT_EQ(light_level(0), 0.0f);
    EXPECT_FLOAT_EQ(light_level(8), 63.0f);
    EXPECT_FLOAT_EQ(light_target(0), 0.0f);
    EXPECT_FLOAT_EQ(light_target(8), 63.0f);
    // The three colour bytes joined by "or" are 0 only if each of them is 0.
    EXPECT_EQ(o.colour(0) | o.colour(1) | o.colour(2), 0);
    EXPECT_EQ(until_change().state, 907);
    EXPECT_TRUE(has(calls(), "fade music 255 0"));
    made.clear();
    std::vector<std::uint8_t> alphas;
    // Stops as soon as the state changes; the 300 is only a limit so that a boss that never
    // dissolves fails instead of hanging the test.
    for (int i = 0; i < 300 && o.state() == 907; i++) {
        tick();
        alphas.push_back(o.colour(3));
        const auto c = calls();
        made.insert(made.end(), c.begin(), c.end());
    }
    EXPECT_EQ(o.state(), 908);
    EXPECT_EQ(alphas.size(), 255u);
    // The alpha follows the countdown, which is lowered before it is used, so the first frame
    // shows 254 and 255 frames reach 0.
    EXPECT_EQ(alphas.front(), 254);
    EXPECT_EQ(count(made, "spawn 6 410"), 255u);  // smoke every frame
    EXPECT_EQ(count(made, "spawn 6 393"), 127u);  // sparkles while the countdown is 254 to 128
    EXPECT_EQ(count(made, "free 250"), 1u);       // the shadow child, once
    EXPECT_EQ(o.child(), -1);
    EXPECT_NE(o.flags() & game::objects::kHidden, 0u);
    EXPECT_TRUE(has(made, "light off 1"));
    EXPECT_EQ(count(made, "spawn 1 412"), 1u);
    // The smoke and sparkles are installed in the same frames, so the figure is picked out by the
    // address of its handler.
    const auto figure = std::find_if(made.begin(), made.end(), [](const std::string& s) {
        return s.rfind("install", 0) == 0 && s.find("0x8005AB14") != std::string::npos;
    });
    ASSERT_NE(figure, made.end());
    EXPECT_EQ(object(static_cast<std::uint32_t>(std::stoi(figure->substr(8)))).colour(3), 0);
    EXPECT_EQ(words().dissolved(), 1);
    EXPECT_EQ(words().camera_hold(), 0);
    EXPECT_EQ(camera().frozen(), 0);
    EXPECT_FLOAT_EQ(light_target(0), 255.0f);
    EXPECT_FLOAT_EQ(light_target(8), 255.0f);
    // The rain goes on for ever.
    fakes.randoms = {99, 0, 0, 2};
    // The 99 is above the limit of 71, so a piece drops, and the two zeros put it on the corner.
    // The state stays 908, which has no way on.
    tick();
    made = calls();
    EXPECT_TRUE(has(made, "spawn 6 410 (-700,995,-400)"));
    EXPECT_TRUE(has(made, "part"));
    EXPECT_EQ(o.state(), 908);
}

TEST_F(BroodBossFrameTest, ASecondDefeatShowsTheOtherMessage) {
    const GameObject o = brood(903);
    // With 3 encounters on record the closing message is number 5, where the defeat above gets
    // number 4.
    words().set_encounter(3);
    tick();
    EXPECT_TRUE(has(calls(), "message 10 5 1"));
    EXPECT_EQ(o.state(), 904);
}

// A shadow child word that names no slot is not freed (reported once); the boss still loses it.
TEST_F(BroodBossFrameTest, AShadowChildOutsideTheSlotsIsLeftAlone) {
    const GameObject o = brood(907);
    // Far from the end of the countdown, so losing the child is seen to belong to the dissolving
    // itself and not to its last frame.
    words().set_countdown(100);
    o.set_child(300);
    ::testing::internal::CaptureStderr();
    tick();
    // Ends the capture and returns its text; the report is recognised by the name of the boss's
    // frame function.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(has(calls(), "free"));
    EXPECT_EQ(o.child(), -1);
    EXPECT_NE(err.find("func_80056C20"), std::string::npos);
}

// A failed spawn must cost just the object itself. The state change, the light and the camera are
// checked with nothing installed at all.
TEST_F(BroodBossFrameTest, FailedSpawnsInTheDefeatSkipOnlyTheirObject) {
    const GameObject o = brood(907);
    // The last frame of the dissolving spawns both the figure and the smoke, so two failures cover
    // it.
    words().set_countdown(1);
    words().set_camera_hold(1);
    fakes.spawn_slots = {-1, -1};  // the figure and the smoke
    tick();
    const auto made = calls();
    EXPECT_EQ(o.state(), 908);
    EXPECT_FALSE(has(made, "install"));
    EXPECT_TRUE(has(made, "light off 1"));
    EXPECT_EQ(words().camera_hold(), 0);
    // The burst with every ray's spawn failing still dims the lights and goes on.
    const GameObject b = brood(904);
    words().set_countdown(1);
    // One failure for each of the eight rays.
    fakes.spawn_slots = {-1, -1, -1, -1, -1, -1, -1, -1};
    tick();
    EXPECT_EQ(b.state(), 905);
    EXPECT_FALSE(has(calls(), "install"));
    EXPECT_FLOAT_EQ(light_target(0), 127.0f);
}

}  // namespace brood_boss_test
}  // namespace
