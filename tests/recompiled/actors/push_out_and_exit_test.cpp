// The push-out, the fade-out exit, the talk-progress query and the camera-front spawn.
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/actors/reacting_actor_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;

// The tests call the recompiled routines directly, or run an actor's slot, over the tables staged
// by the base fixture. Pushes are read from the character's displacement, talk results from the
// per-stage masks, and spawns from the recorded calls.
class PushOutAndExitTest : public test::ReactingActorTest {
protected:
    // Talk 5's condition is in the high progress word.
    PushOutAndExitTest() {
        // The base fixture gives talk i the low bit i. The low word has to be cleared here, or low
        // progress bit 5 would also stand in this talk's condition.
        const auto c = game::TalkCondition::element(rdram, game::kTalkConditions, 5);
        c.set_high(1u << 5);
        c.set_low(0);
    }
    std::int32_t query(std::uint32_t talk) { return recomp::call<std::int32_t>(rdram, &ctx, func_8007E8E0, talk); }
    // The two masks of a stage lie four bytes apart while stages are two bytes apart, so met(s)
    // and held(s + 2) read the same halfword.
    std::uint16_t met(std::uint32_t stage) const { return recomp::load_u16(rdram, game::kStageProgressBits + 2 * stage + 4); }
    std::uint16_t held(std::uint32_t stage) const { return recomp::load_u16(rdram, game::kStageProgressBits + 2 * stage); }
    void push(std::uint32_t slot, float radius) { recomp::call<void>(rdram, &ctx, func_80039FDC, slot, radius); }
};

TEST_F(PushOutAndExitTest, PushOutMovesTheCharacterOutAlongTheHeadingByHowFarItIsInsidePlusOne) {
    struct Case {
        float x, z;
        bool suspended;
        float push_x, push_z;
    };
    // The push is radius - distance + 1 while the character is inside: 430 - 429 + 1 = 2, and 430
    // - 100 + 1 = 331 towards negative x. At exactly 430 the extra unit is not added either.
    const Case cases[] = {
        {0.0f, 429.0f, false, 0.0f, 2.0f},      // one unit inside: two units out
        {430.0f, 0.0f, false, 0.0f, 0.0f},      // at the radius: nothing
        {-100.0f, 0.0f, false, -331.0f, 0.0f},  // heading 270
        {0.0f, -30.5f, false, 0.0f, -400.5f},   // the heading takes whole units, the depth does not
        {0.0f, 10.0f, true, 0.0f, 0.0f},        // a suspended character is never pushed
    };
    actor(40, game::address_of::func_8003A400, 0.0f, 50.0f, 0.0f);
    for (const Case& c : cases) {
        // One coordinate is zero in every case, so the sum is enough to tell the cases apart in a
        // failure message.
        SCOPED_TRACE(c.x + c.z);
        const auto ch = character_at(c.x, 50.0f, c.z);
        ch.set_flags(c.suspended ? game::objects::kSuspended : 0);
        // A push adds to the displacement instead of replacing it, so what the previous case left
        // must be cleared first.
        for (std::uint32_t i = 0; i < 3; i++) pushed().set_displacement(i, 0.0f);
        push(40, 430.0f);
        EXPECT_NEAR(pushed().displacement(0), c.push_x, 1e-3);
        EXPECT_NEAR(pushed().displacement(2), c.push_z, 1e-3);
        EXPECT_EQ(pushed().displacement(1), 0.0f);
    }
    // Two objects pushing in one frame add up.
    character_at(0.0f, 50.0f, 420.0f).set_flags(0);
    actor(41, game::address_of::func_8003A400, 0.0f, 50.0f, 10.0f);
    pushed().set_displacement(2, 0.0f);
    // The character stands 420 from the first object and 410 from the second: 430 - 420 + 1 = 11
    // and 430 - 410 + 1 = 21.
    push(40, 430.0f);
    push(41, 430.0f);
    EXPECT_NEAR(pushed().displacement(2), 11.0f + 21.0f, 1e-3);
}

TEST_F(PushOutAndExitTest, ExitFadesInTheColourOfItsDestinationThenAsksForTheSceneChange) {
    // The entries sit on the edges of the bands 1 to 4, 5 to 8 and 9 to 12. Zero, a negative
    // number and anything tried above 12 share 0xFFFF.
    const std::tuple<std::int32_t, std::uint16_t> colours[] = {
        {0, 0xFFFF}, {1, 0x07C1}, {4, 0x07C1}, {5, 0x003F}, {8, 0x003F}, {9, 0xF801},
        {12, 0xF801}, {13, 0xFFFF}, {14, 0xFFFF}, {-3, 0xFFFF}};
    for (const auto& [destination, colour] : colours) {
        const auto o = actor(40, game::address_of::func_80039E90);
        o.set_state(0);
        game::ExitWords(rdram, o.address()).set_destination(destination);
        // The exit's first frame starts the fade and leaves its state at 1, so it is put back
        // before each destination.
        fade().set_state(0);
        run(40);
        EXPECT_EQ(fade().colour(), colour) << destination;
    }
    EXPECT_EQ(std::make_tuple(fade().state(), fade().direction(), fade().duration()), std::make_tuple(1, 2, 20u));

    // Carries on with the object from the last pass of the loop, which has already started its
    // fade and waits in state 1.
    const auto o = object(40);
    // Wider than 16 bits on purpose: the next stage is a halfword and keeps 0x2345. The play kind
    // of 7 below is there so that its reset to 0 shows.
    game::ExitWords(rdram, o.address()).set_destination(0x12345);
    play().set_play_kind(7);
    fade().set_state(2);  // the fade runs
    for (int i = 0; i < 5; i++) run(40);
    EXPECT_EQ(std::make_tuple(o.state(), state().leave_request()), std::make_tuple(1, 0u));
    // Fade state 3 is what the exit waits for. It takes one frame to reach state 2 and another to
    // make the request and settle in state 10.
    fade().set_state(3);
    run(40);
    EXPECT_EQ(o.state(), 2);
    run(40);
    EXPECT_EQ(std::make_tuple(o.state(), state().leave_request(), state().leave_retraces(), play().next_stage(), play().play_kind()),
              std::make_tuple(10, 1u, 20u, std::uint16_t{0x2345}, std::uint8_t{0}));
    // With the request cleared by hand, another frame in state 10 must not raise it again.
    state().set_leave_request(0);
    run(40);
    EXPECT_EQ(std::make_tuple(o.state(), state().leave_request()), std::make_tuple(10, 0u));
}

TEST_F(PushOutAndExitTest, TalkQueryTellsFirstMeetingsAndMetConditionsAndRecordsBoth) {
    play().set_stage(3);
    // Condition met from the start: 0, then 4.
    play().set_progress_low(1u << 2);
    EXPECT_EQ(query(2), 0);
    EXPECT_EQ(std::make_tuple(met(3), held(3)), std::make_tuple(std::uint16_t{1u << 2}, std::uint16_t{1u << 2}));
    EXPECT_EQ(query(2), 4);
    // Condition unmet: 1, 3, 3; once met: 2, then 4.
    EXPECT_EQ(query(3), 1);
    EXPECT_EQ(query(3), 3);
    EXPECT_EQ(query(3), 3);
    // This replaces the whole low word, so talk 2's condition no longer holds. Its bits in the
    // stage's masks stay, which is why both masks read 0x000C below.
    play().set_progress_low(1u << 3);
    EXPECT_EQ(query(3), 2);
    EXPECT_EQ(query(3), 4);
    EXPECT_EQ(std::make_tuple(met(3), held(3)), std::make_tuple(std::uint16_t{0x000C}, std::uint16_t{0x000C}));
    // The high word's condition counts too.
    play().set_progress_high(1u << 5);
    // The low word still holds bit 3 alone, so the answer 0 can come only from the high word.
    EXPECT_EQ(query(5), 0);
    // Another stage has masks of its own.
    play().set_stage(4);
    EXPECT_EQ(query(2), 1);
    // Talk 2 is met in stage 4 without its condition, so just the met mask gains bit 2. Stage 3
    // keeps 0x002C, the bits of talks 2, 3 and 5.
    EXPECT_EQ(std::make_tuple(met(4), held(4), met(3)), std::make_tuple(std::uint16_t{0x0004}, std::uint16_t{0}, std::uint16_t{0x002C}));
}

TEST_F(PushOutAndExitTest, TalkMasksOfAStageOverlapThoseOfTheStageTwoFurtherOn) {
    play().set_stage(0);
    EXPECT_EQ(query(7), 1);  // stage 0's met mask ...
    EXPECT_EQ(held(2), std::uint16_t{1u << 7});  // ... is stage 2's condition-talk mask
    play().set_stage(2);
    play().set_progress_low(1u << 7);
    // The met mask decides whether this is a first meeting, so the answer is 0 and not 4 although
    // the condition mask already has the bit.
    EXPECT_EQ(query(7), 0);  // a first meeting in stage 2 whose bit is already held
    EXPECT_EQ(std::make_tuple(met(2), held(2)), std::make_tuple(std::uint16_t{1u << 7}, std::uint16_t{1u << 7}));
}

TEST_F(PushOutAndExitTest, CameraFrontSpawnPlacesTheTablesType100UnitsInFrontOfTheEye) {
    recomp::store_u16(rdram, game::kFrontSpawnTypes + 2 * 3, 321);
    for (std::uint32_t i = 0; i < 3; i++) {
        camera().set_eye(i, 10.0f * static_cast<float>(i + 1));
        camera().set_target(i, 10.0f * static_cast<float>(i + 1));
    }
    // Eye and target were equal, so changing z alone makes the view run straight along negative z:
    // 30 - 100 = -70.
    camera().set_target(2, 30.0f - 400.0f);
    fakes.spawn_slots = {57};
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8003A138, 3u), 57);
    // The offset (300, 400, 0) is 500 long, so 100 units along it are (60, 80, 0) and the object
    // lands at (70, 100, 30). The spawner's -1 comes back to the caller unchanged.
    camera().set_target(0, 10.0f + 300.0f);
    camera().set_target(1, 20.0f + 400.0f);
    camera().set_target(2, 30.0f);
    fakes.spawn_slots = {-1};
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8003A138, 3u), -1);
    EXPECT_EQ(calls(), (Calls{"spawn-bare 1 321 (10,20,-70) rot (1,1,1)", "spawn-bare 1 321 (70,100,30) rot (1,1,1)"}));
}

TEST_F(PushOutAndExitTest, CameraFrontSpawnWithEyeOnTheTargetPlacesTheObjectAtTheEye) {
    recomp::store_u16(rdram, game::kFrontSpawnTypes, 12);
    // Eye and target coincide, so the view has length zero, and dividing by it would put NaN into
    // the position. The spawn is expected at the eye itself.
    for (std::uint32_t i = 0; i < 3; i++) {
        camera().set_eye(i, 5.0f + static_cast<float>(i));
        camera().set_target(i, 5.0f + static_cast<float>(i));
    }
    recomp::call<std::int32_t>(rdram, &ctx, func_8003A138, 0u);
    EXPECT_EQ(calls(), (Calls{"spawn-bare 1 12 (5,6,7) rot (1,1,1)"}));
    EXPECT_TRUE(std::isfinite(object(100).pos(0)) && std::isfinite(object(100).pos(1)) && std::isfinite(object(100).pos(2)));
}

TEST_F(PushOutAndExitTest, GateNpcsSecondEntryRunsItWithTheSlotSignExtended) {
    std::vector<std::int64_t> seen;
    // A static can be used in the lambda without a capture. It is set in a separate statement
    // because its initializer runs just once, while seen is a new vector on each run.
    static std::vector<std::int64_t>* sink = nullptr;
    sink = &seen;
    const test::GameOverrides gate{{"func_8003BFAC", [](std::uint8_t*, RegisterContext* c) {
                                        sink->push_back(static_cast<std::int64_t>(c->r[reg::a0]));
                                    }}};
    // Only the low halfword counts: 0xFFFF becomes -1 across the full 64-bit register, and the
    // upper 0x1234 is dropped.
    recomp::call<void>(rdram, &ctx, func_8003A24C, 0x1234FFFFu);
    recomp::call<void>(rdram, &ctx, func_8003A24C, 44u);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{-1, 44}));
}

}  // namespace
