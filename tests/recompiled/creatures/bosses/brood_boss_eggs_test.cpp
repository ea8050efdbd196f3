/*
 * Follows an egg of the brood boss from set-up through flight, bounces and settling to the blob
 * that hatches in the same slot, then the blob's hops, aim and jump and its orbit around the boss.
 * The three stages are three callbacks on one object in slot 30, handed on by an install, and they
 * share one set of egg words. Tests enter a stage directly by giving egg() a callback and a state
 * and then filling in the words that the earlier stage would have left. Results are read from
 * those words and from the recorded sounds, spawns and frees.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/bosses/brood_boss_fixture.hpp"

namespace {

using game::BroodEgg;
using game::GameObject;

class BroodEggTest : public test::BroodBossTest {
protected:
    static constexpr std::uint32_t kEgg = 30;

    BroodEggTest() {
        // The pitch constants all differ, so the printed pitch tells which event was heard. At the
        // laid hit count of 1 used in these tests it is 1 less the constant: a burst egg with 0.03
        // is heard as 0.97, a settling one with 0.02 as 0.98.
        const std::pair<std::uint32_t, double> doubles[] = {
            {game::kEggClimbFactor, 0.1},     {game::kEggScaleFactor, 0.5},      {game::kEggScaleBase, 1.0},
            {game::kEggMotionPerHit, 1.0},    {game::kEggMotionBase, 1.0},       {game::kEggThrowFactor, 0.1},
            {game::kEggGrowth, 0.1},          {game::kEggBouncePitch, 0.01},     {game::kEggSettlePitch, 0.02},
            {game::kEggBurstPitch, 0.03},     {game::kEggBounceHorizontal, 0.5}, {game::kEggBounceVertical, 0.5},
            {game::kBlobSetUpPitch, 0.04},    {game::kBlobJumpFactor, 0.1},      {game::kBlobJumpPitch, 0.05},
            {game::kBlobBossBurstPitch, 0.06}, {game::kBlobBossFlightPitch, 0.07}, {game::kBlobPlayerBurstPitch, 0.08},
            {game::kOrbitBurstPitch, 0.09},   {game::kOrbitFragmentSpread, 0.1}, {game::kOrbitFragmentClimb, 0.2}};
        for (const auto& [address, value] : doubles) {
            recomp::store_f64(rdram, address, value);
        }
        recomp::store_f32(rdram, game::kEggStartScale, 0.5f);
        recomp::store_f32(rdram, game::kBlobDefaultScale, 0.8f);
        for (std::uint32_t i = 0; i < 7; i++) {
            recomp::store_s16(rdram, game::kContactLists + 14 * kEgg + 2 * i, -1);
        }
    }

    // object_with clears the slot first, so the words are written after it, and a test's own
    // values must come after egg(). The default hit count of 1 and motion of 1.0 keep the expected
    // numbers simple.
    GameObject egg(std::uint32_t callback, std::int32_t state, float y = 0.0f) const {
        const auto o = object_with(kEgg, callback, state, 0.0f, y, 100.0f);
        words().set_laid_hits(1);
        words().set_motion(1.0f);
        words().set_boss(static_cast<std::int32_t>(kBoss));
        return o;
    }
    // A fresh view over the same slot at each call; what is set through one is read through the
    // next, because the words live in RDRAM.
    BroodEgg words() const { return BroodEgg(rdram, object(kEgg).address()); }
    GameObject brood_at(float x, float z, std::int32_t hits = 0) const {
        const auto o = object_with(kBoss, game::address_of::func_80056C20, 777, x, 0.0f, z);
        game::BroodBoss(rdram, o.address()).set_hit_count(hits);
        return o;
    }
};

TEST_F(BroodEggTest, SetUpScalesALaterEggUpAndSlowsIt) {
    struct Case {
        std::int32_t hits;
        float full, motion;
    };
    // With 3 hits the full scale is 0.5 x (3 x 0.5 + 1.0) = 1.25 and the motion 1 / (3 x 1.0 +
    // 1.0) = 0.25. An egg with no hits keeps the start scale 0.5 as its full scale, but is stored
    // as 1 hit and gets the motion of one: 1 / (1 + 1) = 0.5.
    for (const Case& c : {Case{0, 0.5f, 0.5f}, Case{3, 1.25f, 0.25f}}) {
        const GameObject o = egg(game::address_of::func_800589B0, 0);
        words().set_laid_hits(c.hits);
        fakes.randoms = {45, 10, 56};
        step(kEgg);
        EXPECT_EQ(o.state(), 1) << c.hits;
        EXPECT_EQ(words().laid_hits(), c.hits == 0 ? 1 : c.hits);
        EXPECT_FLOAT_EQ(words().scale(), 0.5f);
        EXPECT_FLOAT_EQ(words().full_scale(), c.full);
        EXPECT_FLOAT_EQ(words().motion(), c.motion);
        // In flight the countdown holds the landings left; once the egg has settled, the same word
        // holds the frames until it hatches.
        EXPECT_EQ(words().countdown(), 2);
        EXPECT_FLOAT_EQ(o.rotation(1), 0.0f);  // 45 mod 90 - 45
        EXPECT_FLOAT_EQ(o.pos(1), 1.0f);       // thrown up at 10 x 0.1 and moved once
        EXPECT_NEAR(std::hypot(o.velocity(0), o.velocity(2)), c.motion * 60.0f * 0.1f, 1e-5f);
        EXPECT_TRUE(has(calls(), "part 30 2 182"));
    }
}

// Where the egg meets the floor after one frame of flight: bursts above 452, bounces once, settles.
TEST_F(BroodEggTest, FlightBouncesSettlesOrBursts) {
    struct Case {
        const char* name;
        bool contact;
        float y;  // before the frame; the frame falls 1.0 (motion 0.5 x gravity 4 x 0.5)
        std::int32_t bounces_left;
        std::int32_t state;
        std::vector<std::string> heard;
    };
    // The height after the fall decides. 454 falls to 453, above 452, and the egg bursts however
    // many landings are left; 453 falls to exactly 452 and bounces. Low landings use up the
    // countdown: 2 left bounces, 1 left settles. A burst leaves the state at 1, since the egg is
    // simply freed.
    const std::vector<Case> cases = {
        {"in the air", false, 1000.0f, 2, 1, {}},
        {"landing above 452", true, 454.0f, 2, 1, {"pitch 0.97 3", "sound 53 3", "spray", "free 30"}},
        {"the second landing above 452", true, 454.0f, 1, 1, {"pitch 0.97 3", "sound 53 3", "spray", "free 30"}},
        {"landing at exactly 452 bounces", true, 453.0f, 2, 1, {"pitch 0.99 3", "sound 7 3"}},
        {"the second landing settles", true, 100.0f, 1, 2, {"pitch 0.98 3", "sound 7 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::g_sky_arena_contact = c.contact;
        const GameObject o = egg(game::address_of::func_800589B0, 1, c.y);
        words().set_motion(0.5f);
        words().set_countdown(c.bounces_left);
        o.set_velocity(0, 4.0f);
        calls();
        step(kEgg);
        EXPECT_EQ(o.state(), c.state);
        EXPECT_EQ(calls(), c.heard);
        // Two calls in state 1 occur only for the bounce: a burst records four, and settling moves
        // on to state 2.
        if (c.heard.size() == 2 && c.state == 1) {  // the bounce
            EXPECT_FLOAT_EQ(o.velocity(0), 2.0f);
            // The fall of 1.0 is turned upwards and halved by the vertical bounce factor, as the
            // sideways 4.0 is halved to 2.0.
            EXPECT_FLOAT_EQ(o.velocity(1), 0.5f);
            EXPECT_EQ(words().countdown(), 1);
        }
        if (c.state == 2) {
            EXPECT_EQ(words().countdown(), 60);
        }
    }
}

TEST_F(BroodEggTest, GrowsToItsFullScaleAndHatchesSixtyFramesAfterSettling) {
    // High up and with no contact, so five frames of growth pass without a landing.
    const GameObject o = egg(game::address_of::func_800589B0, 1, 1000.0f);
    words().set_scale(0.5f);
    words().set_full_scale(0.7f);
    step(kEgg, 5);
    EXPECT_NEAR(words().scale(), 0.7f, 1e-5f);  // two steps of 0.1, then no more
    o.set_state(2);
    words().set_countdown(60);
    // One frame short of the countdown, to pin the hatching to exactly the 60th frame.
    step(kEgg, 59);
    EXPECT_FALSE(has(calls(), "install"));
    step(kEgg);
    // Hatching puts the blob's callback on the egg's own slot; no new object is spawned for it.
    EXPECT_TRUE(has(calls(), "install 30 0x8005848C"));
}

TEST_F(BroodEggTest, BlobSetUpGivesABlobWithoutHitsTheDefaults) {
    const GameObject o = egg(game::address_of::func_8005848C, 0);
    // 0 hits selects the defaults: the hit count becomes 1, and both scales take the stored 0.8.
    words().set_laid_hits(0);
    step(kEgg);
    EXPECT_EQ(o.state(), 1);
    EXPECT_EQ(words().laid_hits(), 1);
    EXPECT_FLOAT_EQ(words().scale(), 0.8f);
    EXPECT_FLOAT_EQ(words().full_scale(), 0.8f);
    EXPECT_FLOAT_EQ(words().motion(), 1.0f);
    EXPECT_FLOAT_EQ(words().vertical_speed(), 4.0f);
    EXPECT_EQ(calls(), (std::vector<std::string>{"part 30 2 183", "pitch 0.96 3"}));
}

TEST_F(BroodEggTest, BlobHopsUntilItMeetsTheStageThenAimsAndCrouches) {
    const GameObject o = egg(game::address_of::func_8005848C, 1, 10.0f);
    words().set_vertical_speed(4.0f);
    words().set_scale(2.0f);
    step(kEgg);
    // The frame moves by the old speed, 10 + 4 = 14, and lowers the speed to 3.0 for the next one.
    EXPECT_FLOAT_EQ(o.pos(1), 14.0f);  // moved to the reached place
    EXPECT_FLOAT_EQ(words().vertical_speed(), 3.0f);
    test::g_sky_arena_contact = true;
    step(kEgg);
    EXPECT_EQ(o.state(), 2);
    // Without the contact it would have reached 14 + 3 = 17; on a hit the reached place is not
    // copied to the blob.
    EXPECT_FLOAT_EQ(o.pos(1), 14.0f);  // the place stays on contact
    // Aim at the character (100 away) or at the boss.
    player().set_pos(0, 5.0f);
    step(kEgg);
    EXPECT_EQ(o.state(), 3);
    EXPECT_FLOAT_EQ(words().jump_target(0), 5.0f);
    // The jump target is a place on the ground: index 0 is x and index 1 is z, with no height.
    EXPECT_FLOAT_EQ(words().jump_target(1), 0.0f);
    // The expected speed comes from calling the recompiled routine on the same two slots, times
    // the jump factor 0.1.
    EXPECT_NEAR(words().jump_speed(), recomp::call<float>(rdram, &ctx, func_80024E0C, kEgg, kPlayer) * 0.1f, 1e-4f);
    EXPECT_EQ(words().countdown(), 30);
    EXPECT_FLOAT_EQ(words().vertical_speed(), 6.0f);
    brood_at(30.0f, 40.0f);
    // Target 1 aims at the boss, while the 0 left by the clearing aimed at the character. State 2
    // is set again because the aim is taken only in that state, and it also restarts the 30 frames
    // of crouching.
    words().set_target(1);
    o.set_state(2);
    step(kEgg);
    EXPECT_FLOAT_EQ(words().jump_target(0), 30.0f);
    EXPECT_FLOAT_EQ(words().jump_target(1), 40.0f);
    calls();
    step(kEgg, 29);
    EXPECT_EQ(o.state(), 3);
    step(kEgg);
    EXPECT_EQ(o.state(), 4);
    const auto heard = calls();
    EXPECT_TRUE(has(heard, "pitch 0.95 3"));
    EXPECT_TRUE(has(heard, "sound 19 3"));
}

// A boss word that names no slot leaves the blob's target as it was (reported once).
TEST_F(BroodEggTest, BlobAimingAtABossWordOutsideTheSlotsKeepsItsTarget) {
    const GameObject o = egg(game::address_of::func_8005848C, 2);
    words().set_target(1);
    words().set_boss(300);
    words().set_jump_target(0, 7.0f);
    ::testing::internal::CaptureStderr();
    step(kEgg);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("func_8005848C"), std::string::npos);
    // A bad boss word must not hold the blob back: it goes on to crouch with the old target of
    // 7.0.
    EXPECT_EQ(o.state(), 3);
    EXPECT_FLOAT_EQ(words().jump_target(0), 7.0f);
}

TEST_F(BroodEggTest, BlobJumpBurstsLandsOrIsCaughtInOrbit) {
    struct Case {
        const char* name;
        std::int32_t target;
        bool contact, touched;
        float y;
        float boss_z;  // the boss at (0, 0, boss_z), the blob at z 100
        std::int32_t boss_word;
        std::int32_t state;
        std::vector<std::string> heard;
    };
    // Compared as whole lists, so the order counts too: pitch before sound, and the free last.
    const std::vector<std::string> player_burst = {"pitch 0.92 3", "sound 53 3", "spray", "free 30"};
    const std::vector<std::string> boss_burst = {"pitch 0.94 3", "sound 53 3", "spray", "free 30"};
    const std::vector<std::string> flight = {"pitch 0.93 3", "sound 7 3"};
    std::vector<std::string> orbit = flight;
    orbit.push_back("install 30 0x8005925C");
    // At the character, a contact or a touch bursts the blob at any height tested. At the boss, a
    // touch or a landing above 452 bursts it, and a landing at 452 sends it back to state 0. In
    // the air it is caught at less than 200 from the boss: with the blob at z 100, a boss at 299
    // is 199 away and catches it, one at 300 does not.
    const std::vector<Case> cases = {
        {"at the character, in the air", 0, false, false, 10.0f, 1000.0f, 20, 4, {}},
        {"at the character, meets the stage", 0, true, false, 10.0f, 1000.0f, 20, 4, player_burst},
        {"at the character, touches an object", 0, false, true, 10.0f, 1000.0f, 20, 4, player_burst},
        {"at the boss, touches an object", 1, false, true, 10.0f, 1000.0f, 20, 4, boss_burst},
        {"at the boss, lands above 452", 1, true, false, 453.0f, 1000.0f, 20, 4, boss_burst},
        {"at the boss, lands at 452", 1, true, false, 452.0f, 1000.0f, 20, 0, flight},
        {"at the boss, 199 away in the air", 1, false, false, 0.0f, 299.0f, 20, 0, orbit},
        {"at the boss, 200 away in the air", 1, false, false, 0.0f, 300.0f, 20, 4, flight},
        {"at a boss word outside the slots", 1, false, false, 0.0f, 299.0f, 300, 4, flight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brood_at(0.0f, c.boss_z);
        test::g_sky_arena_contact = c.contact;
        const GameObject o = egg(game::address_of::func_8005848C, 4, c.y);
        words().set_target(c.target);
        words().set_boss(c.boss_word);
        // Written on each pass, as a touch left over from an earlier case would burst the blob in
        // the next.
        recomp::store_s16(rdram, game::kContactLists + 14 * kEgg, c.touched ? 5 : -1);
        calls();
        ::testing::internal::CaptureStderr();
        step(kEgg);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(o.state(), c.state);
        EXPECT_EQ(calls(), c.heard);
    }
}

TEST_F(BroodEggTest, OrbitCirclesTheBossWithItsTurningAngle) {
    const GameObject boss = brood_at(0.0f, 500.0f);
    boss.set_pos(1, 50.0f);
    const GameObject o = egg(game::address_of::func_8005925C, 0, 80.0f);
    step(kEgg);
    EXPECT_EQ(o.state(), 1);
    // The height is kept relative to the boss: 80 - 50 = 30.
    EXPECT_FLOAT_EQ(words().orbit_height(), 30.0f);
    const float offset = words().angle_offset();
    EXPECT_FLOAT_EQ(offset, recomp::s32_to_f32(recomp::call<std::int32_t>(rdram, &ctx, func_800253B0, kBoss, kEgg)));
    // Set only after the set-up frame, which recorded the offset while the turning angle was still
    // 0. From here the blob's place on the circle is the offset plus this angle.
    game::BroodBoss(rdram, boss.address()).set_turning_angle(300.0f);
    // Low enough for the next frame's fall to go below 0 and force the bounce.
    words().set_orbit_height(0.5f);
    step(kEgg);
    EXPECT_FLOAT_EQ(words().orbit_height(), 0.0f);  // fell below 0: back to 0 with a bounce
    EXPECT_FLOAT_EQ(o.velocity(1), 5.0f);
    // The radius is 200, the same distance within which a jumping blob is caught.
    EXPECT_NEAR(std::hypot(o.pos(0) - boss.pos(0), o.pos(2) - boss.pos(2)), 200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(o.pos(1), 50.0f);
    const float a = std::fmod(offset + 300.0f, 360.0f);
    // The blob faces along the circle, 90 degrees on from its angle around the boss, and both sums
    // are wrapped to below 360.
    EXPECT_FLOAT_EQ(o.rotation(1), std::fmod(a + 90.0f, 360.0f));
    EXPECT_FALSE(has(calls(), "spawn"));
}

TEST_F(BroodEggTest, TheBossTenthHitBurstsAnOrbitingBlobIntoTwelveFragments) {
    brood_at(0.0f, 500.0f, 10);
    const GameObject o = egg(game::address_of::func_8005925C, 1, 80.0f);
    // Prepared before the step, because the whole burst happens in one frame. The fragment in slot
    // 101 is spawned but gets no callback, so 12 spawns give 11 installs.
    object(101).set_first_entry(game::GameObject::kNoEntries);  // the second fragment has no model
    fakes.randoms = {0, 59, 179};
    step(kEgg);
    const auto made = calls();
    EXPECT_EQ(count(made, "pitch 0.91 3"), 1u);
    EXPECT_EQ(count(made, "sound 53 3"), 1u);
    EXPECT_EQ(count(made, "spawn 6 410"), 12u);
    EXPECT_EQ(count(made, "install"), 11u);
    EXPECT_EQ(made.back(), "free 30");
    const GameObject first = object(100);
    EXPECT_FLOAT_EQ(first.velocity(0), -9.0f);  // (0 - 90) x 0.1
    EXPECT_FLOAT_EQ(first.velocity(1), 59.0f * 0.2f);
    // The third random number, by the same rule as x: (179 - 90) x 0.1.
    EXPECT_FLOAT_EQ(first.velocity(2), 8.9f);
    EXPECT_FLOAT_EQ(first.scale(0), 3.0f);
    EXPECT_EQ(pool_record(0).contact_shape(), 2);
    EXPECT_FLOAT_EQ(pool_record(0).contact_size(0), 30.0f);
    EXPECT_FALSE(has(made, "install 101"));
    (void)o;
}

// An orbiting blob whose boss word names no slot does nothing (reported once).
TEST_F(BroodEggTest, OrbitAroundABossWordOutsideTheSlotsDoesNothing) {
    const GameObject o = egg(game::address_of::func_8005925C, 1, 80.0f);
    words().set_boss(0x12C);  // 300
    ::testing::internal::CaptureStderr();
    step(kEgg);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("func_8005925C"), std::string::npos);
    EXPECT_FLOAT_EQ(o.pos(1), 80.0f);
    // An empty record also rules out a free or a burst: the blob stays in its slot, waiting.
    EXPECT_TRUE(calls().empty());
}

}  // namespace
