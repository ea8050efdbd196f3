/*
 * Drives the arena boss one frame at a time over synthetic memory and compares the state, the
 * object's fields and the recorded calls with what each step should leave. A table first checks
 * single transitions, each from a freshly cleared boss; longer tests then follow the attack cycle,
 * the throw, the fall and the defeat through many frames. The companions and the coloured
 * fragments have a plain fixture of their own at the end. Recorded calls pile up until calls()
 * takes them, so a bare calls() before a step throws away what earlier frames left. The stage
 * contact flag is a global that holds its value until a test changes it.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/bosses/sky_arena_fixture.hpp"

namespace {

using game::ArenaBoss;
using game::ArenaThrow;
using game::GameObject;

class ArenaBossTest : public test::SkyArenaTest {
protected:
    // The defeat test counts the "fragment" lines this fake leaves in the record.
    // ArenaCompanionTest has no such override, because it calls func_8005691C itself.
    test::GameOverrides fragments{{"func_8005691C", test::sky_arena_fragment}};

    // The boss reads these limits from memory, so expected values below depend on them. With the
    // bounce limit at 0.5, a landing at speed 0.5 stops (106 to 107) while one at 1.0 bounces on.
    // The four put-back depths share the value 1000, which comes back in the sums of the falling
    // test.
    ArenaBossTest() {
        recomp::store_f32(rdram, game::kArenaFirstFallLimit, -5000.0f);
        recomp::store_f64(rdram, game::kArenaWalkAcceleration, 0.1);
        recomp::store_f64(rdram, game::kArenaBounceStopLimit, 0.5);
        recomp::store_f64(rdram, game::kArenaLandingDamping, 0.5);
        recomp::store_f32(rdram, game::kArenaFarRunSpeed, 6.0f);
        recomp::store_f64(rdram, game::kArenaGlideDamping, 0.5);
        for (const std::uint32_t z : {game::kArenaBossPutBackZ, game::kArenaPlayerPutBackZ, game::kArenaEyePutBackZ,
                                      game::kArenaTargetPutBackZ}) {
            recomp::store_f32(rdram, z, 1000.0f);
        }
    }

    // The boss in a state with its words cleared, 500 away from the character.
    GameObject fresh(std::int32_t state) {
        // The whole slot is zeroed first so that words left by an earlier table row cannot steer
        // the next one. This has to come before boss() and the setters, which fill in what must
        // not be zero.
        for (std::uint32_t offset = 0; offset < game::GameObject::kSize; offset += 4) {
            recomp::store_u32(rdram, game::kGameObjects + kBoss * game::GameObject::kSize + offset, 0);
        }
        const auto o = boss(game::address_of::func_80054670, state);
        const ArenaBoss w(rdram, o.address());
        // A difference between the seen and the current hit points counts as a hit: the row "a hit
        // recoils" lowers only the current ones to 19 and lands in 350. Starting them equal keeps
        // the other rows free of a recoil.
        w.set_seen_hit_points(o.hit_points());
        w.set_hum_timer(ArenaBoss::kHumOff);
        w.set_fall_limit(-5000.0f);
        // A companion word holds a slot number, so a cleared 0 would name the character's slot and
        // the defeat could free it. -1 stands for no companion.
        w.set_companions(0, -1);
        w.set_companions(1, -1);
        return o;
    }
    ArenaBoss words() const { return ArenaBoss(rdram, object(kBoss).address()); }

public:
    // Writes the first of the boss's seven contact entries; -1 there means no contact. It is
    // public because the table's lambdas get a plain ArenaBossTest&, through which a derived test
    // class may not use protected members.
    void touch(std::int16_t other) const { recomp::store_s16(rdram, game::kContactLists + 14 * kBoss, other); }
    ArenaThrow throw_words() const { return ArenaThrow(rdram, object(kBoss).address()); }
};

// One table row: `given` adjusts the boss after fresh() has cleared it, one frame runs, and `next`
// is the state expected then. An empty `spawns` demands that the frame spawns nothing, so a row
// whose frame does spawn has to list it.
struct Step {
    const char* name;
    std::int32_t state;
    std::function<void(ArenaBossTest&, const GameObject&, const ArenaBoss&)> given;
    std::int32_t next;
    std::vector<std::pair<std::string, std::size_t>> spawns;  // prefix, count
};

void none(ArenaBossTest&, const GameObject&, const ArenaBoss&) {}
// The counter runs down by one a frame, so 1 makes the coming frame the last of its state, as in
// "fade-in over", where 101 leads to 102.
void counter_at(const ArenaBoss& w, std::int32_t n) { w.set_frames(n); }

TEST_F(ArenaBossTest, EachStateLeadsWhereItsConditionSays) {
    // Counters are set one above the value of interest, since the frame takes one off before
    // testing: "fire" starts at 45 to shoot at 44. The flight word works likewise, 60 becoming 61
    // on the way out and 1 becoming 0 on the way back. Attacks end in 50, but a frame that begins
    // in 50 goes through 51 and ends in 150, so 51 is not seen as a result.
    const std::vector<Step> steps = {
        {"set-up", 0, none, 100, {}},
        {"ready, and the end of the frame starts the cycle", 50, none, 150, {}},
        {"cycle 0: shots with 257", 51, none, 150, {}},
        {"cycle 2: flashes", 51, [](auto&, auto&, auto& w) { w.set_cycle_step(2); }, 200, {}},
        {"cycle 3: run", 51, [](auto&, auto&, auto& w) { w.set_cycle_step(3); }, 250, {}},
        {"cycle 4: throw", 51, [](auto&, auto&, auto& w) { w.set_cycle_step(4); }, 300, {}},
        {"fade-in start", 100, none, 101, {}},
        {"fade-in over", 101, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 102, {}},
        {"companions", 102, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 1000, {{"spawn 5 394", 2}}},
        {"greeting", 1000, none, 1001, {}},
        {"greeting open", 1001, [](auto& t, auto&, auto&) { t.fakes.page_after = 1; }, 1001, {}},
        {"greeting read", 1001, none, 103, {}},
        {"stand up", 103, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 104, {}},
        {"walk start", 104, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 105, {}},
        {"walk on the ground", 105, [](auto&, auto&, auto&) { test::g_sky_arena_contact = true; }, 105, {}},
        {"walk off the ledge", 105, none, 106, {}},
        {"drop in the air", 106, none, 106, {}},
        {"bounce to a stop", 106, [](auto&, auto& o, auto&) { test::g_sky_arena_contact = true; o.set_velocity(0, 0.5f); }, 107, {}},
        {"bounce on", 106, [](auto&, auto& o, auto&) { test::g_sky_arena_contact = true; o.set_velocity(0, 1.0f); }, 106, {}},
        {"landed", 107, none, 108, {}},
        {"character far", 108, none, 108, {}},
        {"character near", 108, [](auto&, auto& o, auto&) { o.set_pos(2, 299.0f); }, 1050, {}},
        {"second greeting", 1050, none, 1051, {}},
        {"second greeting read", 1051, none, 50, {}},
        {"recoil", 350, none, 351, {{"spawn 6 353 (0,30,500)", 1}}},
        {"recoil over", 351, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 50, {}},
        {"shots", 150, none, 151, {}},
        {"aim", 151, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 152, {}},
        {"fire", 152, [](auto&, auto&, auto& w) { counter_at(w, 45); w.set_shots_left(1); w.set_shot_attack(1); }, 152,
         {{"spawn 5 321", 1}}},
        {"last shot over", 152, [](auto&, auto&, auto& w) { counter_at(w, 1); w.set_shots_left(1); }, 50, {}},
        {"flashes", 200, none, 201, {{"spawn 6 353", 20}}},
        {"flashes wait", 201, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 202, {}},
        {"chase", 202, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 203, {}},
        {"fading chase", 203, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 204, {}},
        {"landing not yet solid", 204, [](auto&, auto& o, auto&) { test::g_sky_arena_contact = true; o.set_colour(3, 100); }, 204, {}},
        {"landing solid on the ground", 204, [](auto&, auto& o, auto&) { test::g_sky_arena_contact = true; o.set_colour(3, 254); }, 50, {}},
        {"run start", 250, none, 251, {}},
        {"run touches an object", 251,
         [](auto& t, auto&, auto& w) { counter_at(w, 100); t.touch(7); }, 252, {}},
        {"run on", 251, [](auto&, auto&, auto& w) { counter_at(w, 100); }, 251, {}},
        {"run end", 252, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 50, {}},
        {"throw start", 300, none, 301, {}},
        {"take-up waits", 301, [](auto&, auto&, auto& w) { counter_at(w, 30); }, 301, {}},
        {"take-up", 301, [](auto& t, auto&, auto& w) { counter_at(w, 11); t.throw_words().set_weapon(-1); }, 301, {{"spawn 5 300", 1}}},
        {"weapon hits the stage", 302, [](auto& t, auto&, auto&) { t.throw_words().set_weapon(90); test::g_sky_arena_contact = true; }, 303, {}},
        {"weapon flew 61 frames", 302, [](auto& t, auto&, auto&) { t.throw_words().set_weapon(90); t.throw_words().set_flight(60); }, 303, {}},
        {"weapon back", 303, [](auto& t, auto&, auto&) { t.throw_words().set_weapon(90); t.throw_words().set_flight(1); }, 304, {}},
        {"throw end", 304, [](auto&, auto&, auto& w) { counter_at(w, 1); }, 50, {}},
        {"a hit recoils", 108, [](auto&, auto& o, auto&) { o.set_hit_points(19); }, 350, {}},
        {"a hit to zero starts the defeat", 1001, [](auto&, auto& o, auto&) { o.set_hit_points(0); }, 900, {}},
        {"an unknown state does nothing", 777, none, 777, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The fakes and the contact entry outlive a row: without these resets the touch of "run
        // touches an object" or a stage contact would carry over into the rows after it.
        fakes.page_after = 0;
        test::g_sky_arena_contact = false;
        recomp::store_s16(rdram, game::kContactLists + 14 * kBoss, -1);
        // Slot 90 is the weapon for the rows that call set_weapon(90). It is placed anew for each
        // row, since the weapon's return may free it.
        place(90, 300, 0.0f, 0.0f, 0.0f);
        const GameObject o = fresh(step.state);
        // Has to follow fresh(), which would wipe whatever the row sets.
        step.given(*this, o, words());
        expect_frame(o, step.next, step.spawns);
    }
}

TEST_F(ArenaBossTest, TheCycleRunsShotsShotsFlashesRunThrowThenShotsAgain) {
    const GameObject o = fresh(51);
    const std::int32_t expected[] = {150, 150, 200, 250, 300, 150, 200};
    for (std::size_t i = 0; i < std::size(expected); i++) {
        // Only the state is put back, so the cycle step carries over from pass to pass. The
        // opening pair of 150s comes once: after 300 a single 150 leads on to 200.
        o.set_state(51);
        tick();
        EXPECT_EQ(o.state(), expected[i]) << i;
        if (i == 0) {
            EXPECT_EQ(words().selection(), 257);
        }
    }
}

TEST_F(ArenaBossTest, TheShotCountGrowsWithTheAttacksBegun) {
    // The count is one plus the tens of attacks begun, held at five: 9 gives 1, 10 gives 2, 39
    // gives 4, and both 40 and 9000 give 5. The pairs sit on both sides of the steps to catch an
    // error of one.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1}, {9, 1}, {10, 2}, {29, 3}, {39, 4}, {40, 5}, {9000, 5}};
    for (const auto& [begun, shots] : cases) {
        fresh(150);
        words().set_attacks_begun(begun);
        tick();
        EXPECT_EQ(words().shots_left(), shots) << begun;
    }
    // Three shots fire one after another, each at the counter's 44.
    fresh(152);
    // 73 lies above 44, so the first shot is still ahead. The counter then has to pass 44 once for
    // each of the three shots before the state falls back to 50.
    words().set_frames(73);
    words().set_shots_left(3);
    words().set_shot_attack(1);
    calls();
    EXPECT_EQ(until_change(400).state, 50);
    EXPECT_EQ(count(calls(), "spawn 5 321"), 3u);
}

TEST_F(ArenaBossTest, CompanionsKeepTheirSlotsAndAFailedSpawnKeepsMinusOne) {
    const GameObject o = fresh(102);
    words().set_frames(1);
    // The first spawn fails and the second gets slot 40. The failure must leave -1 at index 0
    // without shifting the second companion, which keeps the light and extra speed of index 1.
    fakes.spawn_slots = {-1, 40};
    tick();
    EXPECT_EQ(words().companions(0), -1);
    EXPECT_EQ(words().companions(1), 40);
    const game::LightCompanion c(rdram, object(40).address());
    EXPECT_EQ(c.light(), 2);
    EXPECT_EQ(c.boss(), 20);
    EXPECT_FLOAT_EQ(c.extra_speed(), 1.0f);
    EXPECT_EQ(object(40).callback(), game::address_of::func_800567A0);
    // The defeat frees the companion it made, and never slot 0 (the character).
    o.set_hit_points(0);
    // State 777 does nothing of its own, so the move to 900 can only come from the zero hit
    // points. The companions are freed one frame later, hence the second tick.
    o.set_state(777);
    tick();
    ASSERT_EQ(o.state(), 900);
    calls();
    tick();
    const auto freed = calls();
    EXPECT_TRUE(has(freed, "free 40"));
    EXPECT_FALSE(has(freed, "free 0"));
    EXPECT_FALSE(has(freed, "free -1"));
}

TEST_F(ArenaBossTest, ADefeatBeforeTheCompanionsFreesNone) {
    // Uses boss() instead of fresh(), which would write the -1 companions itself. Here the boss's
    // own set-up frame has to mark them as absent, or the defeat would take slot 0 for a
    // companion.
    const GameObject o = boss(game::address_of::func_80054670, 0);
    tick();  // set-up
    o.set_hit_points(0);
    tick();
    ASSERT_EQ(o.state(), 900);
    calls();
    tick();
    EXPECT_FALSE(has(calls(), "free"));
    EXPECT_EQ(object(kPlayer).in_use(), 1);
}

TEST_F(ArenaBossTest, AThrowWhoseWeaponNeverCameEndsAsTheRecallDoes) {
    const GameObject o = fresh(300);
    // Twenty failures outlast the twelve tries, one a frame, so no try can succeed.
    fakes.spawn_slots = std::vector<std::int32_t>(20, -1);
    EXPECT_EQ(until_change().state, 301);
    calls();
    EXPECT_EQ(until_change().state, 302);
    EXPECT_EQ(count(calls(), "spawn 5 300"), 12u);  // counter 11 down to 0
    EXPECT_EQ(throw_words().weapon(), -1);
    // With the weapon word still -1, state 302 goes straight to 304 and skips the return flight of
    // 303. There is no object to free or to trail.
    tick();
    const auto ended = calls();
    EXPECT_EQ(o.state(), 304);
    EXPECT_EQ(words().frames(), 59);
    EXPECT_FALSE(has(ended, "free"));
    EXPECT_FALSE(has(ended, "trail"));
    EXPECT_EQ(until_change().state, 50);
}

TEST_F(ArenaBossTest, TheWeaponLeavesTheModelFliesHitsTheStageAndComesBack) {
    const GameObject o = fresh(300);
    o.set_rotation(1, 90.0f);
    EXPECT_EQ(until_change().state, 301);
    // The next frame brings the counter to 11, the first value at which the weapon is taken up, so
    // the recorded calls of that one frame can be checked alone.
    frames(37);  // the counter reaches 12
    calls();
    tick();
    const auto taken = calls();
    ASSERT_EQ(throw_words().weapon(), 100);
    EXPECT_TRUE(has(taken, "spawn 5 300"));
    EXPECT_TRUE(has(taken, "part 20 14 65535"));
    EXPECT_TRUE(has(taken, "trail"));
    // Only the boss's slot is run in this test, so the weapon's flight and return are the work of
    // the boss's frames; its own callback is 0.
    const GameObject weapon = object(100);
    EXPECT_EQ(weapon.callback(), 0u);
    EXPECT_EQ(weapon.flags(), 0x420u);
    EXPECT_FLOAT_EQ(weapon.rotation(0), 270.0f);
    EXPECT_FLOAT_EQ(weapon.rotation(1), o.rotation(1));
    frames(20);
    EXPECT_EQ(o.state(), 302);
    test::g_sky_arena_contact = true;
    tick();
    EXPECT_EQ(o.state(), 303);
    EXPECT_EQ(count(calls(), "puff"), 30u);
    test::g_sky_arena_contact = false;
    const std::int32_t flown = throw_words().flight();
    // 22 matches the take-up frame, the 20 after it and the one that hit the stage. The way back
    // counts this down, so the weapon needs as many frames to return: 21 leave the state at 303
    // and the 22nd frees it and restores the model's part.
    EXPECT_EQ(flown, 22);
    frames(static_cast<std::uint32_t>(flown) - 1);
    EXPECT_EQ(o.state(), 303);
    tick();
    EXPECT_EQ(o.state(), 304);
    const auto back = calls();
    EXPECT_TRUE(has(back, "free 100"));
    EXPECT_TRUE(has(back, "restore part 20 14"));
}

TEST_F(ArenaBossTest, FallingBelowTheFloorPutsTheBossAndTheCharacterBack) {
    const GameObject o = fresh(777);
    words().set_fall_limit(0.0f);
    o.set_pos(1, -1.0f);
    player().set_pos(1, -1.0f);
    // Eight numbers are drawn in a fixed order, x then z for the boss, the character, the camera's
    // eye and its target. Each x is the number plus 24 less 250 and each z the number plus 1000
    // less 250, so the boss lands at (-216, 700, 770). A changed drawing order shows up as swapped
    // coordinates.
    fakes.randoms = {10, 20, 30, 40, 50, 60, 70, 80};
    tick();
    EXPECT_FLOAT_EQ(o.pos(0), 10.0f + 24.0f - 250.0f);
    EXPECT_FLOAT_EQ(o.pos(1), 700.0f);
    EXPECT_FLOAT_EQ(o.pos(2), 20.0f + 1000.0f - 250.0f);
    EXPECT_FLOAT_EQ(player().pos(0), 30.0f + 24.0f - 250.0f);
    EXPECT_FLOAT_EQ(player().pos(2), 40.0f + 1000.0f - 250.0f);
    const game::CameraState camera(rdram, game::kCameraState);
    EXPECT_FLOAT_EQ(camera.eye(0), 50.0f + 24.0f - 250.0f);
    EXPECT_FLOAT_EQ(camera.target(2), 80.0f + 1000.0f - 250.0f);
}

TEST_F(ArenaBossTest, DefeatRunsThroughTheMessageAndExplosionsToTheReward) {
    const GameObject o = fresh(108);
    o.set_hit_points(0);
    tick();
    ASSERT_EQ(o.state(), 900);
    EXPECT_EQ(until_change().state, 901);
    EXPECT_EQ(progress() & 0x4000, 0x4000);
    EXPECT_NE(o.flags() & 0x10, 0u);
    // An answer of 0 holds the boss in 901 for as long as it lasts; the sequence goes on only once
    // it is 1.
    fakes.stop_answer = 0;
    frames(5);
    EXPECT_EQ(o.state(), 901);
    fakes.stop_answer = 1;
    calls();
    EXPECT_EQ(until_change().state, 902);
    EXPECT_TRUE(has(calls(), "camera place 10 70"));
    EXPECT_EQ(until_change().state, 903);
    // Keeps the message page open so that 903 cannot end during these frames; setting it back to 0
    // lets the state go on to 904.
    fakes.page_after = 1;
    frames(4);
    EXPECT_TRUE(has(calls(), "message 9 8 1"));
    fakes.page_after = 0;
    EXPECT_EQ(until_change().state, 904);
    EXPECT_TRUE(has(calls(), "camera place 200 600"));
    EXPECT_NE(player().flags() & 0x4000, 0u);
    EXPECT_EQ(until_change().state, 905);
    calls();
    EXPECT_EQ(until_change().state, 906);
    const auto explosions = calls();
    // Channel 0 every 8 frames of the 500; channel 1 below 380, channel 2 below 260.
    EXPECT_EQ(count(explosions, "fragment 0"), 62u);
    // At one in 8 frames, 500, 380 and 260 frames give 62.5, 47.5 and 32.5. These come out as 62,
    // 47 and 33, so the channels do not round alike: the counts also fix the frames on which each
    // one fires.
    EXPECT_EQ(count(explosions, "fragment 1"), 47u);
    EXPECT_EQ(count(explosions, "fragment 2"), 33u);
    EXPECT_EQ(count(explosions, "spawn 6 393"), 25u);
    // State 907, then the light keeper installed in the freed slot sets its state to 0.
    EXPECT_EQ(until_change().state, 0);
    EXPECT_EQ(o.in_use(), 0);
    EXPECT_EQ(o.callback(), game::address_of::func_8002D7AC);
    const auto end = calls();
    EXPECT_EQ(count(end, "spawn 6 353"), 2u);
    EXPECT_TRUE(has(end, "free 20"));
    EXPECT_TRUE(has(end, "install 20 0x8002D7AC"));
    EXPECT_TRUE(has(end, "light on 1 (50,80,180)"));
    EXPECT_TRUE(has(end, "spawn 1 46"));
    // The flag was raised on the character by the time 904 began and has to be down again here, or
    // it would outlast the fight.
    EXPECT_EQ(player().flags() & 0x4000, 0u);
    EXPECT_EQ(game::GameState(rdram, game::kGameState).callback_bits() & 1, 1);
}

// ---- the companions ----------------------------------------------------------------------------------

class ArenaCompanionTest : public test::SkyArenaTest {};

TEST_F(ArenaCompanionTest, TheCompanionChasesTheBossWithinItsLimitAndCarriesItsLight) {
    boss(game::address_of::func_80054670, 777, 0.0f, 500.0f, 0.0f);
    // The speed limit is 5 plus the companion's extra speed. The boss is 500 above and the
    // companion starts at speed 30, far over either limit, so one frame shows the cut to 5 or 6.
    // Starting from height 0, its new height equals that speed, and light 2 must be at the same
    // height.
    for (const auto& [extra, limit] : {std::pair{0.0f, 5.0f}, std::pair{1.0f, 6.0f}}) {
        const GameObject c = place(40, 394, 0.0f, 0.0f, 0.0f);
        c.set_callback(game::address_of::func_800567A0);
        c.set_velocity(1, 30.0f);
        const game::LightCompanion w(rdram, c.address());
        w.set_boss(kBoss);
        w.set_light(2);
        w.set_extra_speed(extra);
        run(40);
        EXPECT_FLOAT_EQ(c.velocity(1), limit);
        EXPECT_FLOAT_EQ(c.pos(1), limit);
        EXPECT_FLOAT_EQ(game::GameLight::element(rdram, game::kLightRecords, 2).pos(1), limit);
        EXPECT_TRUE(has(calls(), "puff"));
    }
}

TEST_F(ArenaCompanionTest, FragmentsLightTheirChannelWhereTheyHeadAndAFailedSpawnSwitchesItOff) {
    const GameObject b = boss(game::address_of::func_80054670, 905);
    const std::uint32_t address = b.address();
    for (std::uint32_t channel = 0; channel < 3; channel++) {
        // The four numbers must be used up exactly, which the check for an empty list confirms.
        // The channel picks the light, the colour and a heading 120 degrees further round: channel
        // 1 gives light 2, green and 140.
        fakes.randoms = {25, 0, 25, 63};
        calls();
        recomp::call<void>(rdram, &ctx, game_function_named("func_8005691C"), address, channel);
        const auto made = calls();
        const std::string colour[] = {"(254,0,0)", "(0,254,0)", "(0,0,254)"};
        EXPECT_TRUE(has(made, "light on " + std::to_string(channel + 1) + " " + colour[channel])) << channel;
        const GameObject f = object(100 + channel);
        EXPECT_FLOAT_EQ(f.rotation(1), 20.0f + 120.0f * channel);
        EXPECT_EQ(f.callback(), game::address_of::func_8002CC70);
        EXPECT_TRUE(fakes.randoms.empty());
    }
    // A failed spawn has to switch off the channel's light, 2 for channel 1, and leave before
    // drawing: numbers used up here would shift those that later draws get.
    fakes.spawn_slots = {-1};
    fakes.randoms = {1, 2, 3, 4};
    recomp::call<void>(rdram, &ctx, game_function_named("func_8005691C"), address, 1u);
    EXPECT_TRUE(has(calls(), "light off 2"));
    EXPECT_EQ(fakes.randoms.size(), 4u);  // no random numbers drawn
}

}  // namespace
