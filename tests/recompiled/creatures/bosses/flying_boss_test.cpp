/*
 * The tests run the flying boss's behaviour, func_80052250, on synthetic memory and check its
 * state, its spawns and the flags it shares with the scene. One table covers single frames: fresh
 * clears and primes the boss's slot, a row's given step adjusts it, and expect_frame compares the
 * result. The other tests follow longer stretches, from the intro to both ways the defeat can end.
 * The words views and the GameObject handles all refer to the same slot, so a write through one is
 * seen by the others. Taking the recorded calls empties them, so tests do that just before the
 * part they want to count.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/bosses/sky_arena_fixture.hpp"

namespace {
namespace flying_boss_test {

using game::FlyingBoss;
using game::GameObject;

class FlyingBossTest : public test::SkyArenaTest {
protected:
    // Some rows of the step table sit right at these numbers. The braked rise, for example, starts
    // at a speed of 1.0, the same as the rise speed limit here, so a changed constant can alter
    // which state follows.
    FlyingBossTest() {
        const std::pair<std::uint32_t, double> doubles[] = {
            {game::kFlyingRiseSpeedLimit, 1.0},    {game::kFlyingRiseBraking, 0.9},       {game::kFlyingClimbLimit, 0.5},
            {game::kFlyingClimbDamping, 0.5},      {game::kFlyingSwoopAcceleration, 0.2}, {game::kFlyingSwoopDamping, 0.9},
            {game::kFlyingBrakeLimit, 0.5},        {game::kFlyingBrakeHorizontal, 0.5},   {game::kFlyingBrakeVertical, 0.5},
            {game::kFlyingGlideDamping, 0.9},      {game::kFlyingFollowClimb, 0.2},       {game::kFlyingFollowDamping, 0.5},
            {game::kFlyingFollowLimit, 0.1},       {game::kFlyingFollowDeceleration, 0.3}, {game::kFlyingRecoilFactor, 0.9},
            {game::kFlyingChargeLift, 0.1},        {game::kFlyingChargeBrakeLimit, 0.5},  {game::kFlyingChargeBrake, 0.5},
            {game::kFlyingDescentLimit, 0.5},      {game::kFlyingDescentDamping, 0.5},    {game::kFlyingStaggerFactor, 0.9},
            {game::kFlyingDefeatClimbLimit, 0.5},  {game::kFlyingDefeatClimbFactor, 0.9}};
        for (const auto& [address, value] : doubles) {
            recomp::store_f64(rdram, address, value);
        }
    }

    // The boss in a state with its words cleared, 500 away from the character, fighting.
    GameObject fresh(std::int32_t state) {
        // Every row of the table reuses this slot, so speeds, timers and velocities left by the
        // row before would otherwise decide the next one.
        for (std::uint32_t offset = 0; offset < game::GameObject::kSize; offset += 4) {
            recomp::store_u32(rdram, game::kGameObjects + kBoss * game::GameObject::kSize + offset, 0);
        }
        // This has to follow the clearing, which would wipe the state and the behaviour again. The
        // hit points copied below are also read after it.
        const auto o = boss(game::address_of::func_80052250, state);
        const FlyingBoss w(rdram, o.address());
        // With fighting at 0 the choice in state 51 is the intro. With 1 it goes by the height
        // above the character.
        w.set_fighting(1);
        // Equal values mean that no hit is pending. A row causes one by changing either side, as
        // the recoil row does by setting the hit points to 19.
        w.set_seen_hit_points(o.hit_points());
        w.set_hum_timer(5);
        return o;
    }
    // A new view is made on each call, but they all read and write the boss's slot.
    FlyingBoss words() const { return FlyingBoss(rdram, object(kBoss).address()); }
};

// One state's frame: the condition the test sets up, the state that follows and what it spawns.
struct Step {
    const char* name;
    std::int32_t state;
    // It runs after fresh, so it has the last word on the slot. The const references do not
    // prevent changes, because the setters write to memory behind the handles.
    std::function<void(FlyingBossTest&, const GameObject&, const FlyingBoss&)> given;
    std::int32_t next;
    std::vector<std::pair<std::string, std::size_t>> spawns;  // prefix, count
};

// For rows where the state left by fresh is already the whole condition.
void none(FlyingBossTest&, const GameObject&, const FlyingBoss&) {}

TEST_F(FlyingBossTest, EachStateLeadsWhereItsConditionSays) {
    // The attack paths can be read from the rows. 150, 151 and 152 lead to 400 when the character
    // is close, otherwise to 200 or 250. 200 goes through 201 and 202, with 203 as a detour, to
    // the spinners in 350 and 351. 400 and 401 go on to 250, and 250 to 252 lead to the lunge in
    // 300 and 301. The descent is 500 to 502. Each path ends in 50.
    const std::vector<Step> steps = {
        {"set-up", 0, none, 50, {}},
        {"ready, and the end of the frame starts a cycle", 50, none, 150, {}},
        {"first choice is the intro", 51, [](auto&, auto&, auto& w) { w.set_fighting(0); }, 100, {}},
        {"high above the character", 51, [](auto&, auto& o, auto&) { o.set_pos(1, 301.0f); }, 500, {}},
        {"not high above", 51, [](auto&, auto& o, auto&) { o.set_pos(1, 300.0f); }, 150, {}},
        {"intro", 100, none, 101, {}},
        {"rise braked below the limit", 101, [](auto&, auto&, auto& w) { w.set_frames(1); w.set_speed(1.0f); }, 600, {}},
        {"rise in the dust band", 101,
         [](auto&, auto& o, auto& w) { w.set_frames(10); w.set_speed(5.0f); w.set_target_height(o.pos(1) + 50.0f); }, 101,
         {{"spawn 6 387", 5}}},
        {"intro rest", 102, [](auto&, auto&, auto& w) { w.set_frames(1); }, 50, {}},
        {"recoil", 450, none, 451, {{"spawn 6 353 (0,30,500)", 1}}},
        {"recoil drift", 451, [](auto&, auto&, auto& w) { w.set_frames(1); }, 452, {}},
        {"charge", 452, [](auto&, auto&, auto& w) { w.set_frames(1); }, 453, {}},
        {"charge braked", 453, none, 50, {}},
        {"charge still fast", 453, [](auto&, auto& o, auto&) { o.set_velocity(0, 3.0f); }, 453, {}},
        {"greeting", 600, none, 601, {}},
        {"greeting open", 601, [](auto& t, auto&, auto&) { t.fakes.page_after = 1; }, 601, {}},
        {"greeting read", 601, none, 102, {}},
        {"hover", 150, none, 151, {}},
        {"hover climb settled", 151, [](auto&, auto& o, auto& w) { w.set_target_height(o.pos(1) - 10.0f); }, 152, {}},
        {"close to the character", 152, [](auto&, auto& o, auto&) { o.set_pos(2, 149.0f); }, 400, {}},
        {"exactly 150 away is not close", 152, [](auto& t, auto& o, auto& w) {
             // The row before uses 149 and gets state 400, so the limit of 150 itself belongs to
             // the far side.
             o.set_pos(2, 150.0f);
             w.set_home_height(0.0f);
             // At 101 above the home height the follow is chosen. The next row leaves the
             // character at 0 and gets the swoop in state 200.
             t.player().set_pos(1, 101.0f);
         }, 250, {}},
        {"far, the character low", 152, none, 200, {}},
        {"swoop start", 200, none, 201, {}},
        {"swoop past the character, bit 6 clear", 201,
         [](auto& t, auto& o, auto&) { o.set_rotation(1, 180.0f); o.set_pos(2, -500.0f); t.fakes.randoms = {0x3B}; }, 202, {}},
        {"swoop past the character, bit 6 set", 201,
         [](auto& t, auto& o, auto&) { o.set_rotation(1, 180.0f); o.set_pos(2, -500.0f); t.fakes.randoms = {0x40}; }, 203, {}},
        {"swoop toward the character", 201, [](auto&, auto& o, auto&) { o.set_pos(2, -500.0f); o.set_rotation(1, 0.0f); }, 201, {}},
        {"brake", 202, none, 350, {}},
        {"glide", 203, [](auto&, auto&, auto& w) { w.set_frames(1); }, 202, {}},
        {"follow start", 250, none, 251, {}},
        {"follow ran out", 251, [](auto&, auto&, auto& w) { w.set_frames(1); }, 50, {}},
        {"follow close and slowed", 251, [](auto&, auto&, auto& w) { w.set_frames(100); w.set_speed(-1.5f); w.set_target_height(-1.0f); }, 252, {}},
        {"follow end", 252, none, 300, {}},
        {"lunge start", 300, none, 301, {}},
        {"lunge over", 301, [](auto&, auto&, auto& w) { w.set_frames(1); }, 50, {}},
        {"spinners start", 350, none, 351, {}},
        {"spinners released", 351, [](auto&, auto&, auto& w) { w.set_frames(9); }, 351, {{"spawn 5 321", 2}}},
        {"spinners over", 351, [](auto&, auto&, auto& w) { w.set_frames(1); }, 50, {}},
        {"shots start", 400, none, 401, {}},
        {"shots released", 401, [](auto&, auto&, auto& w) { w.set_frames(9); }, 401, {{"spawn 5 321", 4}}},
        {"shots over", 401, [](auto&, auto&, auto& w) { w.set_frames(1); }, 250, {}},
        {"descent start", 500, none, 501, {}},
        {"descended", 501, [](auto&, auto& o, auto&) { o.set_pos(1, 299.0f); }, 502, {}},
        {"settled", 502, none, 50, {}},
        {"a hit in any state recoils", 600, [](auto&, auto& o, auto&) { o.set_hit_points(19); }, 450, {}},
        {"a hit to zero starts the defeat", 102, [](auto&, auto& o, auto&) { o.set_hit_points(0); }, 900, {}},
        {"a hit during the defeat restarts it", 905, [](auto&, auto& o, auto& w) { o.set_hit_points(0); w.set_seen_hit_points(1); w.set_frames(50); }, 900, {{"spawn 6 387", 1}}},
        {"an unknown state does nothing", 777, none, 777, {}},
    };
    for (const Step& step : steps) {
        // The row's name is added to any failure, since all rows share the same expectation below.
        SCOPED_TRACE(step.name);
        // Messages count as over by default, so state 601 moves on to 102. The row with the open
        // greeting sets 1 after this.
        fakes.page_after = 0;
        // The swoop rows queue one number each, and a leftover would steer a later row. 0x3B has
        // bit 6 clear and leads to 202, while 0x40 has it set and leads to 203.
        fakes.randoms.clear();
        // One row lifts the character to 101, which would change the height comparisons of the
        // rows after it. At 0, a boss at 301 descends and one at 300 does not.
        player().set_pos(1, 0.0f);
        const GameObject o = fresh(step.state);
        step.given(*this, o, words());
        expect_frame(o, step.next, step.spawns);
    }
}

TEST_F(FlyingBossTest, IntroRisesGreetsOpensTheGatesAndStartsTheFirstCycle) {
    progress_halfword(0x4000);
    // fresh is not used here because it marks the boss as already fighting, which would skip the
    // intro.
    const GameObject o = boss(game::address_of::func_80052250, 0);
    // Six area states, 32 to 37, start flagged so that their clearing after the greeting can be
    // seen.
    for (std::uint32_t i = 32; i < 38; i++) {
        game::AreaState::element(rdram, game::kAreaStates, i).set_flags(1);
    }
    EXPECT_EQ(until_change().state, 50);
    // Set-up adds bit 0x8000 to the 0x4000 stored above.
    EXPECT_EQ(progress(), 0xC000);
    EXPECT_EQ(words().greeting(), 1);
    EXPECT_EQ(until_change().state, 100);  // 51, and the end of the same frame chooses the intro
    EXPECT_EQ(until_change().state, 101);
    EXPECT_FLOAT_EQ(words().home_height(), 200.0f);
    // The notes of the set-up are dropped here, so rise holds those of the climb alone.
    calls();
    EXPECT_EQ(until_change().state, 600);
    const auto rise = calls();
    EXPECT_GT(count(rise, "spawn 6 387"), 0u);
    // A frame in the dust band spawns five puffs at once, so a remainder would mean a partly made
    // group.
    EXPECT_EQ(count(rise, "spawn 6 387") % 5, 0u);
    // The greeting stays open while this is 1, so the boss must still be in 601 after three
    // frames.
    fakes.page_after = 1;
    frames(3);
    EXPECT_EQ(o.state(), 601);
    EXPECT_TRUE(has(calls(), "message 11 1 1"));
    fakes.page_after = 0;
    EXPECT_EQ(until_change().state, 102);
    for (std::uint32_t i = 32; i < 38; i++) {
        EXPECT_EQ(game::AreaState::element(rdram, game::kAreaStates, i).flags(), 0) << i;
    }
    EXPECT_EQ(game::CameraState(rdram, game::kCameraState).frozen(), 0);
    EXPECT_EQ(until_change().state, 50);
    EXPECT_EQ(words().hum_on(), 1);
    EXPECT_EQ(until_change().state, 150);  // 51, then the first attack cycle in the same frame
}

TEST_F(FlyingBossTest, TheHumPlaysEvery32FramesWhileOn) {
    // State 777 is not one the boss knows, so it does nothing there and the hum can be watched on
    // its own.
    const GameObject o = fresh(777);
    words().set_hum_on(1);
    words().set_hum_timer(30);
    // 96 is three times 32, so three sounds are due wherever in its period the timer starts.
    frames(96);
    EXPECT_EQ(count(calls(), "sound 22 3 at 20"), 3u);
    words().set_hum_on(0);
    frames(64);
    EXPECT_EQ(count(calls(), "sound 22 3 at 20"), 0u);
    (void)o;
}

TEST_F(FlyingBossTest, DefeatCrashesShowsTheClosingMessageAndBursts) {
    const GameObject o = fresh(102);
    words().set_home_height(200.0f);
    o.set_pos(1, 300.0f);
    o.set_hit_points(0);
    // One frame is enough: the hit points are below the seen value and at 0, so the boss goes to
    // 900 without the recoil.
    run(kBoss);
    ASSERT_EQ(o.state(), 900);
    EXPECT_EQ(o.hit_points(), 0);
    EXPECT_EQ(until_change().state, 901);
    EXPECT_EQ(progress() & 0x4000, 0x4000);
    // Bit 0 goes off at the start of the defeat and is checked again after the burst, when it must
    // be back on.
    EXPECT_EQ(game::GameState(rdram, game::kGameState).callback_bits() & 1, 0);
    EXPECT_NE(o.flags() & 0x10, 0u);
    EXPECT_EQ(until_change().state, 902);
    EXPECT_EQ(until_change().state, 903);
    EXPECT_EQ(until_change().state, 904);
    // The fall has no fixed length. Without a contact the boss stays in 904, which these five
    // frames confirm.
    frames(5);
    EXPECT_EQ(o.state(), 904);
    // From here the faked collision reports a contact, which turns the fall into the crash of
    // state 905.
    test::g_sky_arena_contact = true;
    calls();
    EXPECT_EQ(until_change().state, 905);
    const auto crash = calls();
    EXPECT_TRUE(has(crash, "spawn 6 353"));
    EXPECT_TRUE(has(crash, "install 100 0x8004F0B0"));
    EXPECT_EQ(object(100).flags(), 0x20000u);
    fakes.randoms = std::deque<std::uint32_t>(600, 1);  // odd: the later puffs show frame 2
    EXPECT_EQ(until_change().state, 1000);
    const auto debris = calls();
    EXPECT_EQ(count(debris, "spawn 6 387"), 200u);
    // There are 99 part notes against 200 puffs, so part of the cloud keeps its first look even
    // though every queued number is odd.
    EXPECT_EQ(count(debris, "part "), 99u);
    // This is set before state 1001 is reached, so the closing message is held open for the ten
    // frames below.
    fakes.page_after = 1;
    EXPECT_EQ(until_change().state, 1001);
    frames(10);
    EXPECT_TRUE(has(calls(), "message 11 4 1"));
    fakes.page_after = 0;
    EXPECT_EQ(until_change().state, 906);
    calls();
    // The sound falls within these 119 frames. The burst comes in the single frame after them, the
    // 120th, and its notes are taken separately.
    frames(119);
    EXPECT_TRUE(has(calls(), "sound 219 3"));
    run(kBoss);
    const auto burst = calls();
    // The boss frees its own slot in the burst, so from here the slot is checked for being unused
    // instead of for a state.
    EXPECT_EQ(object(kBoss).in_use(), 0);
    EXPECT_TRUE(has(burst, "spawn 1 21"));
    EXPECT_TRUE(has(burst, "spawn 1 48"));
    EXPECT_EQ(count(burst, "spawn 6 393"), 32u);
    EXPECT_TRUE(has(burst, "free 20"));
    EXPECT_EQ(game::GameState(rdram, game::kGameState).callback_bits() & 1, 1);
}

TEST_F(FlyingBossTest, FallingFarBelowHomeLeavesTheRewardAtTheFixedPlaceAndVanishes) {
    // With 48 listed here the second spawn is 66. In the defeat test above, which lists nothing,
    // it is 48.
    test::g_sky_arena_achieved = {48};
    const GameObject o = fresh(904);
    words().set_home_height(200.0f);
    // The boss starts 790 below its home height with a downward velocity of 20. No contact is set
    // up, so this is the other way out of state 904.
    o.set_pos(1, -590.0f);
    o.set_velocity(1, -20.0f);
    EXPECT_EQ(until_change().state, 1100);
    const auto fell = calls();
    EXPECT_TRUE(has(fell, "spawn 1 21 (1808,401,836)"));
    // The second reward appears 70 above the first, at 471 instead of 401, and neither depends on
    // where the boss fell.
    EXPECT_TRUE(has(fell, "spawn 1 66 (1808,471,836)"));
    EXPECT_EQ(until_change().state, 1101);
    fakes.page_after = 0;
    // The message is already over, so this one frame both shows it and frees the boss.
    run(kBoss);
    EXPECT_TRUE(has(calls(), "message 11 6 1"));
    EXPECT_EQ(object(kBoss).in_use(), 0);
}

TEST_F(FlyingBossTest, SpinnersHoldTheHomeHeightAndShotsFanOut) {
    const GameObject o = fresh(351);
    words().set_home_height(100.0f);
    // At 9 the attack releases its objects within the next frame, as in the table's rows for
    // spinners and shots.
    words().set_frames(9);
    run(kBoss);
    for (std::uint32_t s : {100u, 101u}) {
        EXPECT_EQ(object(s).callback(), game::address_of::func_80054070);
        // The height held is 40 above the home height of 100.
        EXPECT_FLOAT_EQ(game::SparkSpinner(rdram, object(s).address()).hold_height(), 140.0f);
    }
    // This resets the boss's slot but not the count of spawned slots. The spinners took 100 and
    // 101, so the four shots get 102 to 105.
    fresh(401);
    words().set_frames(9);
    calls();
    run(kBoss);
    // The notes are kept in a variable because both checks below need them and a second call would
    // find none.
    const auto made = calls();
    EXPECT_TRUE(has(made, "spawn 5 321 (0,0,0) rot (0,-90,0)"));
    EXPECT_TRUE(has(made, "spawn 5 321 (0,0,0) rot (0,90,0)"));
    // Shots 0 and 3 stand at the same place around the boss.
    EXPECT_NEAR(object(102).pos(0), object(105).pos(0), 1e-3);
    // The places are computed in floating point, so they are compared with a small tolerance.
    EXPECT_NEAR(object(102).pos(2), object(105).pos(2), 1e-3);
    (void)o;
}

}  // namespace flying_boss_test
}  // namespace
