// The object toolkit: behaviour hand-over, whole-degree headings and turning, searches and
// distances, velocities and easing, over objects in synthetic slots.
#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "object_fixture.hpp"
#include "recompiled/shared/damaged_angles.hpp"

namespace {

using game::GameObject;

// Calls translated object routines by symbol through recomp::call and compares their return
// values, and the object fields they write, with figures worked out by hand. A test places objects
// in slots, seeds the fields a routine reads, makes the call and reads the same slots back. Some
// routines take a slot number and others an object address, so the argument form has to match the
// routine. Several tests make calls in sequence on one object, where a later expectation builds on
// what the earlier call left behind.
class ObjectToolkitTest : public test::ObjectTest {
protected:
    // The z difference comes first, then x. Heading 0 points along +z and 90 along +x, so swapping
    // the arguments would mirror the results about the diagonal.
    std::int32_t heading(std::int32_t dz, std::int32_t dx) {
        return recomp::call<std::int32_t>(rdram, &ctx, func_80025C48, dz, dx);
    }
    std::uint32_t address(std::uint32_t slot) const { return object(slot).address(); }
};

TEST_F(ObjectToolkitTest, SetBehaviourRestartsTheStateAndReturnsTheSlotAddress) {
    // A non-zero state and a flag pattern are seeded so that the reset of the state and the
    // survival of the flags both show.
    object(9).set_state(7);
    object(9).set_flags(0x1234);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80022F20, 9, 0x80041234u), address(9));
    EXPECT_EQ(object(9).callback(), 0x80041234u);
    EXPECT_EQ(object(9).state(), 0);
    EXPECT_EQ(object(9).flags(), 0x1234u);
}

TEST_F(ObjectToolkitTest, TrivialBehaviourMovesStateZeroToOneOnly) {
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80064F14, 4), address(4));
    EXPECT_EQ(object(4).state(), 1);
    object(4).set_state(3);
    // A second routine gets the same check from state 3: a plain increment would leave 4 and an
    // unconditional store 1.
    recomp::call<void>(rdram, &ctx, func_8006A9B8, 4);
    EXPECT_EQ(object(4).state(), 3);
}

TEST_F(ObjectToolkitTest, SlotIndicesOutsideTheTableChangeNothing) {
    // 0x0100 is slot 256 and 0x1FFFF is -1 after the cut to 16 bits: neither names a slot.
    const std::uint32_t after = game::kGameObjects + 256 * GameObject::kSize;
    // The 5 is a marker: a behaviour change that went through here would reset it to 0, as it does
    // for a slot in the table.
    recomp::store_u32(rdram, after + GameObject::kState, 5);
    recomp::call<void>(rdram, &ctx, func_80022F20, 0x100, 0x80041234u);
    recomp::call<void>(rdram, &ctx, func_8003D0E0, 0x1FFFF);
    EXPECT_EQ(recomp::load_u32(rdram, after + GameObject::kState), 5u);
    EXPECT_EQ(recomp::load_u32(rdram, after + GameObject::kCallback), 0u);
}

TEST_F(ObjectToolkitTest, WholeDegreeHeadingOfEveryQuadrantAndAxis) {
    // Tuples are dz, dx, expected. 64 by 32 is 26.57 degrees and expects 27, while 32 by 64 is
    // 63.43 and expects 63. A zero offset gives 270, the same as due -x. For 100 by -1 the true
    // angle is about 359.4, yet 0 is expected, so the result is not simply the nearest degree.
    const std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> cases = {
        {0, 0, 270},    {5, 0, 0},      {-5, 0, 180},  {0, 7, 90},   {0, -7, 270},  {3, 3, 45},
        {3, -3, 315},   {-3, -3, 225},  {-3, 3, 135},  {100, -1, 0}, {64, 32, 27},  {32, 64, 63},
        {-64, 32, 153}, {-64, -32, 207}, {64, -32, 333}, {70000, 1, 0},
    };
    for (const auto& [dz, dx, expected] : cases) {
        EXPECT_EQ(heading(dz, dx), expected) << "dz " << dz << " dx " << dx;
    }
    // 70000 is cut to 4464 before the ratio: 4464 against 4464 is the diagonal.
    EXPECT_EQ(heading(70000, 4464), 45);
}

TEST_F(ObjectToolkitTest, AngleDifferenceFoldsIntoHalfATurn) {
    // The result is the signed way from a to b: 10 - 350 = -340, and a full turn added gives 20.
    // Both ends of the range occur, as 0 to 180 stays 180 and 180 to 0 stays -180.
    const std::vector<std::tuple<float, float, float>> cases = {
        {350.0f, 10.0f, 20.0f}, {10.0f, 350.0f, -20.0f}, {0.0f, 180.0f, 180.0f}, {180.0f, 0.0f, -180.0f}, {30.0f, 90.0f, 60.0f}};
    for (const auto& [a, b, expected] : cases) {
        EXPECT_EQ(recomp::call<float>(rdram, &ctx, func_80074E68, a, b), expected) << a << " to " << b;
    }
}

TEST_F(ObjectToolkitTest, TurningTakesTheWholeDifferenceUnlessTheDivisorExceedsOne) {
    const auto o = place(3, 1, 0.0f, 0.0f, 0.0f);
    // From 20 to 100 the difference is 80. Divisor 4 turns by 20 and ends at 40; 0.5 does not
    // overshoot to 180 but lands on 100 like 1.
    for (const auto& [divisor, expected] : std::vector<std::pair<float, float>>{{0.5f, 100.0f}, {1.0f, 100.0f}, {4.0f, 40.0f}}) {
        o.set_rotation(1, 20.0f);
        recomp::call<void>(rdram, &ctx, func_80025820, o.address(), 100.0f, divisor);
        EXPECT_EQ(o.rotation(1), expected) << "divisor " << divisor;
    }
    // Across north: from 350 towards 10 ends at 10, wrapped into [0, 360).
    o.set_rotation(1, 350.0f);
    recomp::call<void>(rdram, &ctx, func_80025820, o.address(), 10.0f, 1.0f);
    EXPECT_EQ(o.rotation(1), 10.0f);
}

TEST_F(ObjectToolkitTest, TurningADamagedHeadingEndsWrapped) {
    // No turn at all: the heading itself is what the wrap is given.
    test::GameOverrides no_turn{{"func_80074E68", [](std::uint8_t*, RegisterContext* c) { recomp::set_result(c, 0.0f); }}};
    const auto o = place(3, 1, 0.0f, 0.0f, 0.0f);
    for (const float angle : test::kDamagedAngles) {
        o.set_rotation(1, angle);
        recomp::call<void>(rdram, &ctx, func_80025820, o.address(), 0.0f, 1.0f);
        // The sum repeats the zero turn added to the heading, which can alter a float: -0.0f +
        // 0.0f is +0.0f.
        test::expect_wrapped(o.rotation(1), angle + 0.0f);
    }
}

TEST_F(ObjectToolkitTest, TurningTowardsObjectsAndPointsUsesTheTruncatedDifferences) {
    const auto a = place(1, 1, 0.0f, 0.0f, 0.0f);
    place(2, 1, 10.9f, 0.0f, 0.0f);  // due +x: heading 90
    recomp::call<void>(rdram, &ctx, func_80025454, a.address(), address(2), 1.0f);
    EXPECT_EQ(a.rotation(1), 90.0f);
    // The point is x 0, z -5, so its heading is 180. From 90 the difference is 90, and divisor 2
    // turns by 45 to reach 135.
    recomp::call<void>(rdram, &ctx, func_800256CC, a.address(), 0.0f, -5.0f, 2.0f);
    EXPECT_EQ(a.rotation(1), 135.0f);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_800253B0, 1, 2), 90);
    // From heading 135 the heading 90 lies 315 degrees on: turn the other way.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80025288, 1, 2), 1);
    a.set_rotation(1, 60.0f);
    // From 60 the heading 90 lies 30 degrees on and the answer is -1, so the sign is opposite to
    // the direction in which the heading would grow.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80025288, 1, 2), -1);
}

TEST_F(ObjectToolkitTest, PartialTurnReturnsWhatIsLeft) {
    const auto o = place(5, 1, 0.0f, 0.0f, 0.0f);
    o.set_rotation(1, 10.0f);
    // 40 is an amount to turn, not a target heading: a quarter of it, 10, is added to the heading
    // 10, and the remaining 30 is returned. A target of 40 would have given 17.5.
    EXPECT_EQ(recomp::call<float>(rdram, &ctx, func_80025374, 5, 40.0f, 0.25f), 30.0f);
    EXPECT_EQ(o.rotation(1), 20.0f);
}

TEST_F(ObjectToolkitTest, DistancesAndTheFreeSecondObject) {
    place(1, 1, 0.0f, 0.0f, 0.0f);
    place(2, 1, 3.0f, 4.0f, 12.0f);
    EXPECT_EQ(recomp::call<float>(rdram, &ctx, func_80024E0C, 1, 2), 13.0f);
    // Measured from slot 2 to a point: the differences are 3, 4 and 0, hence 5.
    EXPECT_EQ(recomp::call<float>(rdram, &ctx, func_80024EA4, 2, 0.0f, 0.0f, 12.0f), 5.0f);
    object(2).set_in_use(0);
    object(1).set_in_use(0);
    EXPECT_EQ(recomp::call<float>(rdram, &ctx, func_80024E0C, 1, 2), 0.0f);
}

TEST_F(ObjectToolkitTest, SearchesByTypeKindAndDistance) {
    set_kind(3, 20, 40);
    place(10, 7, 0.0f, 0.0f, 0.0f);  // the reference
    place(21, 7, 100.0f, 0.0f, 0.0f);  // exactly at the maximum: not taken
    place(22, 8, 50.0f, 0.0f, 0.0f);
    place(25, 7, 0.0f, 0.0f, 60.0f);
    place(27, 7, 0.0f, 60.0f, 0.0f);  // as near as 25: the lower slot wins
    place(30, 7, 10.0f, 0.0f, 0.0f).set_in_use(0);
    place(45, 7, 1.0f, 0.0f, 0.0f);  // outside kind 3
    // Counts slots 21, 25 and 27. Slot 22 has another type, 30 is free and 45 is out of range.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_800248E0, 3, 7), 3);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80024970, 11, 7), 21);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80024970, 46, 7), -1);
    // 0x10100 is cut to 0x0100, slot 256, so the search starts beyond the table and finds nothing.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80024970, 0x10100, 7), -1);
    // The search starts at slot 0 and so passes the reference, slot 10, which has the right type
    // and distance 0. It must skip itself for 45 to win.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_800249E4, 0, 7, 10, 100.0f), 45);
    object(45).set_in_use(0);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_800249E4, 20, 7, 10, 100.0f), 25);
    // This search ignores the type, so slot 22 at distance 50 beats 25 and 27 at 60.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80024B50, 20, 10, 100.0f), 22);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80024CA0, 3, 10, 55.0f), 22);
    // The limit is exclusive here too: slot 22 is exactly 50 away.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80024CA0, 3, 10, 50.0f), -1);
    // A kind beyond the table has no slots.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_800248E0, 12, 7), 0);
}

TEST_F(ObjectToolkitTest, VelocityAlongTheHeadingAndMovement) {
    const auto o = place(6, 1, 1.0f, 2.0f, 3.0f);
    o.set_rotation(1, 90.0f);
    o.set_velocity(1, 7.0f);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80024F20, 6, 2.0f), o.address());
    // The sine and cosine of the heading are not exact in floats, hence the tolerance; the y
    // velocity is not touched and can be compared exactly.
    EXPECT_NEAR(o.velocity(0), 2.0f, 1e-5);
    EXPECT_NEAR(o.velocity(2), 0.0f, 1e-5);
    EXPECT_EQ(o.velocity(1), 7.0f);
    o.set_rotation(1, 180.0f);
    recomp::call<void>(rdram, &ctx, func_80024FC8, 6, 3.0f, -1.0f);
    EXPECT_NEAR(o.velocity(2), -3.0f, 1e-5);
    EXPECT_EQ(o.velocity(1), -1.0f);

    recomp::call<void>(rdram, &ctx, func_8002524C, 6, 1.0f, 2.0f, 4.0f);
    // Moves x and z but not y: 1 + 1 = 2 and 3 + 4 = 7, while y stays 2 despite its velocity of 2.
    recomp::call<void>(rdram, &ctx, func_800250CC, 6);
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(2.0f, 2.0f, 7.0f));
    recomp::call<void>(rdram, &ctx, func_8002510C, 6);
    // Together the two calls add the x and z velocities once and the y velocity twice: 2 to 3, 7
    // to 11, and 2 to 6.
    recomp::call<void>(rdram, &ctx, func_8002507C, 6);
    EXPECT_EQ(std::make_tuple(o.pos(0), o.pos(1), o.pos(2)), std::make_tuple(3.0f, 6.0f, 11.0f));

    recomp::call<void>(rdram, &ctx, func_8002524C, 6, 5.0f, -5.0f, 0.5f);
    // The limits apply per axis to the magnitude and keep the sign: 5 becomes 1, -5 becomes -2,
    // and 0.5 is under its limit of 3.
    recomp::call<void>(rdram, &ctx, func_80025B90, o.address(), 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(std::make_tuple(o.velocity(0), o.velocity(1), o.velocity(2)), std::make_tuple(1.0f, -2.0f, 0.5f));
}

TEST_F(ObjectToolkitTest, EasingTowardsHeightsAndObjects) {
    const auto a = place(1, 1, 0.0f, 0.0f, 0.0f);
    const auto b = place(2, 1, 0.0f, 10.0f, 0.0f);
    a.set_velocity(1, 1.5f);
    recomp::call<void>(rdram, &ctx, func_8002592C, a.address(), b.address(), 2.0f, 1.0f);
    EXPECT_EQ(a.velocity(1), 2.0f);  // 2.5 clamped
    recomp::call<void>(rdram, &ctx, func_800259B4, a.address(), 0.0f, 2.0f, 1.0f);
    EXPECT_EQ(a.velocity(1), 2.0f);  // level: unchanged
    // The target height is below the object, so the step is subtracted: 2.0 - 0.5 = 1.5.
    recomp::call<void>(rdram, &ctx, func_800259B4, a.address(), -1.0f, 2.0f, 0.5f);
    EXPECT_EQ(a.velocity(1), 1.5f);

    // Level with B on x, beyond it on y (after the offset), short of it on z.
    b.set_pos(1, -4.0f);
    b.set_pos(2, 9.0f);
    a.set_velocity(0, 0.0f);
    a.set_velocity(1, 0.0f);
    a.set_velocity(2, 0.0f);
    // The offset 3 raises B's height from -4 to -1, still below A, so y gets -0.25. On x the two
    // are level, and that counts as the positive side, unlike the height easing above, which
    // leaves a level object's velocity alone.
    recomp::call<void>(rdram, &ctx, func_80025A44, a.address(), b.address(), 0.25f, 3.0f);
    EXPECT_EQ(std::make_tuple(a.velocity(0), a.velocity(1), a.velocity(2)), std::make_tuple(0.25f, -0.25f, 0.25f));
}

TEST_F(ObjectToolkitTest, CirclesAroundAnObject) {
    const auto a = place(1, 1, 0.0f, 0.0f, 0.0f);
    const auto b = place(2, 1, 10.0f, 20.0f, 30.0f);
    recomp::call<void>(rdram, &ctx, func_800255AC, a.address(), b.address(), 90.0f, 5.0f);
    EXPECT_NEAR(a.pos(0), 15.0f, 1e-4);
    EXPECT_EQ(a.pos(1), 20.0f);
    EXPECT_NEAR(a.pos(2), 30.0f, 1e-4);
    // The extra argument is a height above the centre: 20 + 2.5. Angle 180 points along -z, so z
    // is 30 - 5 = 25.
    recomp::call<void>(rdram, &ctx, func_80025638, a.address(), b.address(), 180.0f, 5.0f, 2.5f);
    EXPECT_NEAR(a.pos(0), 10.0f, 1e-4);
    EXPECT_EQ(a.pos(1), 22.5f);
    EXPECT_NEAR(a.pos(2), 25.0f, 1e-4);
}

TEST_F(ObjectToolkitTest, HomeAreaBitsAndTheTurnHome) {
    const auto o = place(8, 1, 0.0f, 50.0f, 0.0f);
    // Writes a float into one of the object's variable words, where the routine looks for its home
    // area.
    const auto set = [&](std::uint32_t word, float v) { recomp::store_f32(rdram, o.vars_address(word), v); };
    set(0, 100.0f);  // home x
    set(1, 0.0f);    // bottom
    set(2, 0.0f);    // home z
    set(3, 20.0f);   // radius
    set(4, 30.0f);   // height
    o.set_rotation(1, 45.0f);
    recomp::call<void>(rdram, &ctx, func_8002513C, o.address());
    // 100 units from home exceeds the radius 20, and height 50 exceeds the top at 0 + 30: two
    // bits, 1 and 2, are set together.
    EXPECT_EQ(o.vars(5), 3u);
    EXPECT_EQ(recomp::load_f32(rdram, o.vars_address(6)), 45.0f);  // the home lies at heading 90
    o.set_pos(0, 95.0f);
    o.set_pos(1, -1.0f);
    recomp::call<void>(rdram, &ctx, func_8002513C, o.address());
    // Now 5 units from home and below the bottom. The word is written afresh: had the old bits
    // been kept, it would read 7.
    EXPECT_EQ(o.vars(5), 4u);
}

}  // namespace
