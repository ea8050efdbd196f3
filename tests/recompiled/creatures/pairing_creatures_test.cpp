// The pairing creatures' set-up, handshake, turns and escape, and the lone creature.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/creature_fixture.hpp"
#include "recompiled/creatures_records.hpp"

namespace {

using Calls = std::vector<std::string>;
using Transitions = std::vector<std::tuple<int, std::uint32_t, std::int32_t>>;  // frame, slot, new state

class PairingCreaturesTest : public test::CreatureTest {
protected:
    PairingCreaturesTest() {
        recomp::store_f64(rdram, game::kPairClimbFloor, 0.0);
        recomp::store_f64(rdram, game::kPairFlightClimbStep, 0.5);
        character(5000.0f, 0.0f, 0.0f);  // far away
    }
    game::PairingCreatureWords words(std::uint32_t slot) const {
        return game::PairingCreatureWords(rdram, object(slot).address());
    }
    game::GameObject pair_member(std::uint32_t slot, float x) const {
        const auto o = creature(slot, game::address_of::func_8003F09C, x, 0.0f, 0.0f);
        o.set_type(94);
        return o;
    }
    // Runs both members frame by frame and records each change of state.
    Transitions run_pair(std::uint32_t a, std::uint32_t b, int frames) {
        Transitions seen;
        for (int f = 1; f <= frames; f++) {
            for (const std::uint32_t slot : {a, b}) {
                const std::int32_t before = object(slot).state();
                run(slot);
                if (object(slot).state() != before) seen.emplace_back(f, slot, object(slot).state());
            }
        }
        return seen;
    }
};

TEST_F(PairingCreaturesTest, SetUpBecomesAPairMemberWithANearbyType94AndALoneCreatureOtherwise) {
    set_kind(0, 0, 1);  // slot 10 is no character here
    const auto a = pair_member(30, 0.0f);
    pair_member(31, 40.0f);
    place(10, 94, 1.0f, 0.0f, 0.0f);  // below slot 20: never a partner
    run(30);
    EXPECT_EQ(std::make_tuple(a.callback(), words(30).partner(), a.state(), words(31).mailbox()),
              std::make_tuple(game::address_of::func_8003F190, 31, 1, 1));  // run at once: state 0 done
    EXPECT_EQ(std::make_tuple(a.anim_mode(), a.anim_bank(), a.flags() & 0x10), std::make_tuple(2, 19, 0x10u));
    EXPECT_EQ(words(30).partner_record(), object(31).address());
    EXPECT_EQ(calls(), (Calls{"animation 30 0"}));

    const auto lone = pair_member(40, 1000.0f);  // slot 10's type 94 is near, but below slot 20
    place(10, 94, 1000.0f, 0.0f, 1.0f);
    run(40);
    EXPECT_EQ(std::make_tuple(lone.callback(), words(40).partner(), lone.state()),
              std::make_tuple(game::address_of::func_8003F990, -1, 10));
    EXPECT_EQ(game::LoneCreatureWords(rdram, lone.address()).home(0), 1000.0f);

    const auto placed = pair_member(41, 3000.0f);
    words(41).set_role(1);
    calls();
    run(41);
    EXPECT_EQ(std::make_tuple(placed.callback(), placed.anim_bank(), words(41).partner()),
              std::make_tuple(game::address_of::func_8003F09C, 0, 0));
    EXPECT_TRUE(calls().empty());
}

TEST_F(PairingCreaturesTest, PartnersShakeHandsTakeRolesBySlotAndTakeTurnsFacingEachOther) {
    const auto low = pair_member(30, 0.0f), high = pair_member(31, 40.0f);
    high.set_rotation(1, 90.0f);
    const Transitions seen = run_pair(30, 31, 800);
    const Transitions expected = {
        {1, 30, 1}, {1, 31, 1},                  // set-up, greet
        {2, 30, 2}, {2, 31, 2},                  // hello seen
        {3, 30, 100}, {3, 31, 200},              // answer seen: the lower slot waits, the higher leads
        {203, 31, 201}, {208, 31, 202},          // the leader rests 200 frames and 5 more, then signals
        {209, 30, 101}, {219, 30, 102},          // the follower answers 10 frames later
        {708, 31, 203},                          // the leader faces 500 + (random mod 400) frames
        {738, 31, 200}, {739, 30, 103},          // and ends the turn 30 frames later
        {769, 30, 100},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(std::make_tuple(words(30).role(), words(31).role()), std::make_tuple(0, 1));
    EXPECT_EQ(std::make_tuple(words(30).rest_yaw(), words(31).rest_yaw()), std::make_tuple(0.0f, 90.0f));
    // Each faced its partner by a sixteenth a frame (10 and 5 frames) and turned back 30 frames.
    const auto turns = [](float yaw, float toward, int frames, float back, int back_frames) {
        for (int i = 0; i < frames; i++) yaw += (toward - yaw > 180.0f ? toward - yaw - 360.0f : toward - yaw) / 16.0f;
        for (int i = 0; i < back_frames; i++) yaw += (back - yaw) * 0.0625f;
        return yaw;
    };
    EXPECT_NEAR(low.rotation(1), turns(0.0f, 90.0f, 10, 0.0f, 30), 1e-3);
    EXPECT_NEAR(high.rotation(1), turns(90.0f, 270.0f, 5, 90.0f, 30), 1e-3);
}

TEST_F(PairingCreaturesTest, APartnerThatNeverAnswersLeavesTheCreatureWaitingInState1) {
    pair_member(30, 0.0f);
    place(31, 94, 40.0f, 0.0f, 0.0f);  // a type-94 object that runs no pair behaviour
    run_frames(30, 50);
    EXPECT_EQ(object(30).state(), 1);
}

TEST_F(PairingCreaturesTest, ACharacterWithin70OrAProjectileWithin100SendsBothIntoTheEscape) {
    const auto low = pair_member(30, 0.0f), high = pair_member(31, 40.0f);
    run_pair(30, 31, 3);
    high.set_rotation(1, 45.0f);
    projectile(200.0f, 0.0f, 0.0f);
    character(111.0f, 0.0f, 0.0f);  // 71 from the nearer member: not yet
    run_pair(30, 31, 1);
    EXPECT_EQ(std::make_tuple(low.state(), high.state()), std::make_tuple(100, 200));
    projectile(130.0f, 0.0f, 0.0f);  // 90 from slot 31, 130 from slot 30
    run(31);
    EXPECT_EQ(high.state(), 300);  // the threat check runs right after the step
    run(31);
    EXPECT_EQ(std::make_tuple(high.state(), words(31).timer(), words(31).climb(), words(31).escape_yaw(), words(30).escape_yaw()),
              std::make_tuple(301, 30, 4.0f, 45.0f, 45.0f));
    calls();
    character(30.0f, 0.0f, 0.0f);
    run(30);
    run(30);
    EXPECT_EQ(std::make_tuple(low.state(), words(30).timer()), std::make_tuple(301, 10));
    EXPECT_EQ(calls(), (Calls{"animation 30 4"}));

    // Role 0: 10 frames, then the 120-frame climb: the climb speed brakes by 0.25 a frame to 0, the
    // wing sounds when the timer's low five bits are clear.
    EXPECT_EQ(frames_in_state(30, 301), 10);
    const float start_y = low.pos(1);
    std::vector<std::string> sounds;
    EXPECT_EQ(frames_in_state(30, 302), 120);
    for (const auto& c : calls()) {
        if (c.rfind("sound", 0) == 0) sounds.push_back(c);
    }
    EXPECT_EQ(sounds, (Calls{"sound 71 2 at 30", "sound 71 2 at 30", "sound 71 2 at 30", "sound 71 2 at 30"}));  // 96, 64, 32, 0
    EXPECT_FLOAT_EQ(low.pos(1) - start_y, 3.75f + 3.5f + 3.25f + 3.0f + 2.75f + 2.5f + 2.25f + 2.0f + 1.75f + 1.5f + 1.25f +
                                              1.0f + 0.75f + 0.5f + 0.25f);
    EXPECT_EQ(low.flags() & 0x1000, 0x1000u);
    // The final flight: the timer stays 0, so the wing sounds every frame; the climb grows to 4.
    run_frames(30, 3);
    EXPECT_EQ(calls(), (Calls{"sound 71 2 at 30", "sound 71 2 at 30", "sound 71 2 at 30"}));
    EXPECT_EQ(words(30).climb(), 1.5f);
    EXPECT_EQ(low.state(), 303);
}

// ---- the lone creature ----------------------------------------------------------------------

class LoneCreatureTest : public test::CreatureTest {
protected:
    static constexpr std::uint32_t kSlot = 40, kShadow = 120;
    LoneCreatureTest() {
        recomp::store_f64(rdram, game::kLoneClimbDecay, 0.125);
        recomp::store_f64(rdram, game::kLoneClimbEnd, -0.5);
        for (std::uint32_t i = 0; i < 9; i++) recomp::store_f32(rdram, game::kLoneChaseBands + 4 * i, 0.5f + i);
        recomp::store_f64(rdram, game::kLoneHighSinkScale, 0.5);
        recomp::store_f64(rdram, game::kLoneLowClimbStep, 0.25);
        recomp::store_f64(rdram, game::kLoneDriftDamping, 0.5);
        recomp::store_f64(rdram, game::kLoneBrakeEnd, 0.1);
        recomp::store_f64(rdram, game::kLoneBrakeScale, 0.5);
        recomp::store_f64(rdram, game::kLoneHomeClimb, 2.0);
        recomp::store_f32(rdram, game::kLoneTurnNear, 0.25f);
        recomp::store_f32(rdram, game::kLoneTurnFar, 0.125f);
        recomp::store_f64(rdram, game::kLoneSettleStep, 0.25);
        character(5000.0f, 0.0f, 0.0f);
    }
    game::LoneCreatureWords words() const { return game::LoneCreatureWords(rdram, object(kSlot).address()); }
    game::GameObject lone(float y) const {
        const auto o = creature(kSlot, game::address_of::func_8003F990, 0.0f, y, 0.0f);
        o.set_child(static_cast<std::int16_t>(kShadow));
        place(kShadow, 350, 0.0f, 0.0f, 0.0f);
        return o;
    }
};

TEST_F(LoneCreatureTest, RestsThenTakesOffBackwardsWhenACharacterComesWithin200) {
    const auto o = lone(10.0f);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), words().home(1)), std::make_tuple(10, 10.0f));
    run(kSlot);
    EXPECT_EQ(frames_in_state(kSlot, 11), 50);
    run_frames(kSlot, 5);
    EXPECT_EQ(o.state(), 15);  // watching, nothing near
    character(0.0f, 10.0f, 199.0f);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), words().counter(), words().climb()), std::make_tuple(20, 120, 0.5f));
    EXPECT_EQ(calls(), (Calls{"animation 40 4"}));
    EXPECT_EQ(frames_in_state(kSlot, 20), 120);
    EXPECT_NEAR(o.pos(2), -0.25f * 120, 1e-3);  // backs up (facing +z) while rising
    EXPECT_NEAR(o.pos(1), 10.0f + 0.5f * 120, 1e-3);
    // The climb falls by 0.125 a frame; below -0.5 the chase begins with 540 frames.
    EXPECT_EQ(frames_in_state(kSlot, 30), 9);
    EXPECT_EQ(std::make_tuple(o.state(), words().counter()), std::make_tuple(40, 540));
}

TEST_F(LoneCreatureTest, WithoutAShadowItNeverTakesOffAndTheEndCheckLeavesItAlone) {
    const auto o = lone(10.0f);
    o.set_child(-1);
    character(0.0f, 10.0f, 10.0f);
    run_frames(kSlot, 80);
    EXPECT_EQ(o.state(), 15);
}

TEST_F(LoneCreatureTest, TheChaseTakesItsClimbLimitsFromTheHeightAboveTheShadow) {
    struct Case {
        float height;
        std::int32_t state;
        float limit, step;
    };
    const Case cases[] = {
        {10.0f, 41, 0.0f, 0.0f},  // under 20: climb away (the band words stay)
        {30.0f, 40, 0.5f, 1.5f},  {50.0f, 40, 2.5f, 3.5f},  {70.0f, 40, 4.5f, 5.5f},
        {90.0f, 40, 6.5f, 7.5f},  {150.0f, 40, 1.5f, 8.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const auto o = lone(c.height);
        o.set_state(40);
        words().set_counter(100);
        words().set_chase_limit(0.0f);
        words().set_chase_step(0.0f);
        run(kSlot);
        EXPECT_EQ(std::make_tuple(o.state(), words().chase_limit(), words().chase_step()),
                  std::make_tuple(c.state, c.limit, c.step));
    }
    // A hidden shadow leaves the band alone.
    const auto o = lone(10.0f);
    o.set_state(40);
    words().set_counter(100);
    object(kShadow).set_flags(0x8);
    run(kSlot);
    EXPECT_EQ(o.state(), 40);
}

TEST_F(LoneCreatureTest, ATouchEndsTheChaseAtOnceAndAHighClimbAwayReturnsToTheChaseFirst) {
    const auto o = lone(50.0f);
    o.set_state(40);
    words().set_counter(100);
    recomp::store_s16(rdram, game::kContactLists + 14 * kSlot, 3);
    run(kSlot);
    EXPECT_EQ(o.state(), 100);
    recomp::store_s16(rdram, game::kContactLists + 14 * kSlot, -1);

    o.set_state(41);
    words().set_counter(1);  // runs out this frame
    o.set_pos(1, 300.0f);
    o.set_velocity(1, 2.0f);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), words().counter(), o.velocity(1)), std::make_tuple(40, 0, 1.0f));
}

TEST_F(LoneCreatureTest, FliesHomeAndSettlesExactlyAtHomeHeight) {
    const auto o = lone(40.0f);
    run(kSlot);  // home (0, 40, 0)
    o.set_state(101);
    o.set_pos(1, 60.0f);  // right above home: d = 0
    o.set_rotation(1, 90.0f);
    run(kSlot);
    // dy = 70 - 60 = 10 used directly, times 0.5 x 2; the largest turn factor toward 270.
    EXPECT_EQ(o.velocity(1), 10.0f);
    EXPECT_EQ(o.rotation(1), 180.0f);  // toward heading 270 (of a zero vector): half the folded 180
    EXPECT_EQ(o.state(), 102);         // d < 5 and above home
}

TEST_F(LoneCreatureTest, SettlingEndsOnlyBelowHomeAndPutsItThere) {
    const auto o = lone(40.0f);
    run(kSlot);
    o.set_state(102);
    o.set_pos(1, 41.0f);
    o.set_velocity(1, -0.5f);
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), o.velocity(1), o.pos(1)), std::make_tuple(102, -0.75f, 40.25f));
    run(kSlot);
    EXPECT_EQ(std::make_tuple(o.state(), o.velocity(1), o.pos(1)), std::make_tuple(10, -1.0f, 40.0f));
}

TEST_F(LoneCreatureTest, ItFliesAwayForGoodOnceItsShadowIsGone) {
    const auto o = lone(40.0f);
    run_frames(kSlot, 3);
    object(kShadow).set_in_use(0);
    run(kSlot);
    EXPECT_EQ(o.state(), 900);
    run(kSlot);
    EXPECT_EQ(o.flags() & 0x1000, 0x1000u);
    EXPECT_EQ(std::make_tuple(o.velocity(1), o.pos(1)), std::make_tuple(2.0f, 42.0f));
    EXPECT_NEAR(o.pos(2), 2.0f, 1e-5);
}

}  // namespace
