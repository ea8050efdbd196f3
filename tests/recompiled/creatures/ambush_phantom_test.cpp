// The ambush phantom's states: hidden, lurking with glimpses, the ambush on the ring around the
// character, the fade-in, the charge and its three ends, the fade-out and the wait.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/creature_tables_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kPhantom = 40;

class AmbushPhantomTest : public test::creature_tables::CreatureTest {
protected:
    AmbushPhantomTest() { recomp::store_f64(rdram, game::kPhantomChargeStep, 0.25); }
    game::GameObject phantom() const { return object(kPhantom); }
    game::AmbushPhantomWords words() const { return game::AmbushPhantomWords(rdram, phantom().address()); }
};

TEST_F(AmbushPhantomTest, LurksHiddenWithGlimpsesThenAmbushesOnTheRingFacingTheCharacter) {
    creature(kPhantom, game::address_of::func_80045794, 0.0f, 0.0f, 0.0f);
    character().set_pos(0, 1000.0f);
    run(kPhantom);
    EXPECT_EQ(std::make_tuple(phantom().state(), phantom().scale(0), int{phantom().colour(3)}, phantom().flags()),
              std::make_tuple(10, 2.5f, 0, 0x10u));
    run(kPhantom);  // the spawn left the counter at 0: on at once
    EXPECT_EQ(phantom().state(), 11);

    fakes.randoms = {5};  // below 10 of 100: a glimpse
    run(kPhantom);
    EXPECT_EQ(std::make_tuple(int{phantom().colour(3)}, phantom().flags()), std::make_tuple(127, 0x2010u));
    fakes.randoms = {10};
    run(kPhantom);
    EXPECT_EQ(std::make_tuple(int{phantom().colour(3)}, phantom().flags(), phantom().state()), std::make_tuple(0, 0x10u, 11));
    calls();

    character().set_pos(0, 100.0f);  // within 300 of the phantom
    fakes.randoms = {5, 90};         // a glimpse first, then the angle
    run(kPhantom);
    EXPECT_EQ(calls(), Calls{"sound 90 2 at 40"});
    EXPECT_EQ(std::make_tuple(phantom().state(), int{phantom().colour(3)}, phantom().flags()), std::make_tuple(20, 0, 0x10u));
    EXPECT_NEAR(phantom().pos(0), 400.0f, 1e-3);  // 300 along +x of the character
    EXPECT_NEAR(phantom().pos(2), 0.0f, 1e-3);
    EXPECT_EQ(phantom().rotation(1), 270.0f);  // facing back at it
}

TEST_F(AmbushPhantomTest, FadesInChargesFadesOutAndWaits) {
    const auto o = creature(kPhantom, game::address_of::func_80045794, 0.0f, 0.0f, 0.0f);
    character().set_pos(0, 5000.0f);
    o.set_state(20);
    o.set_flags(0x10);
    EXPECT_EQ(until_state_changes(kPhantom), 50);
    EXPECT_EQ(std::make_tuple(int{o.colour(3)}, o.flags(), words().counter(), words().speed()), std::make_tuple(255, 0u, 180, 0.0f));

    // The charge speeds up by the step to 2.0 and runs out after 180 frames.
    o.set_rotation(1, 90.0f);
    EXPECT_EQ(until_state_changes(kPhantom), 180);
    EXPECT_EQ(std::make_tuple(o.state(), o.flags(), words().speed()), std::make_tuple(40, 0x10u, 2.0f));
    EXPECT_NEAR(o.pos(0), 0.25f * 36 + 2.0f * 172, 1e-2);  // 0.25 .. 1.75 for 7 frames, then 2.0

    // The fade-out glides on at the speed reached: 50 frames to alpha 5, then 200 frames hidden.
    EXPECT_EQ(until_state_changes(kPhantom), 50);
    EXPECT_EQ(std::make_tuple(o.state(), int{o.colour(3)}, o.flags(), words().counter()), std::make_tuple(10, 5, 0x10u, 200));
    EXPECT_NEAR(o.pos(0), 0.25f * 36 + 2.0f * 222, 1e-2);
    EXPECT_EQ(until_state_changes(kPhantom), 200);
    EXPECT_EQ(o.state(), 11);
}

TEST_F(AmbushPhantomTest, ATouchOrANearbyKindFourObjectEndsTheChargeOnItsFirstFrame) {
    set_kind(4, 60, 64);
    for (const bool touch : {true, false}) {
        SCOPED_TRACE(touch);
        const auto o = creature(kPhantom, game::address_of::func_80045794, 0.0f, 0.0f, 0.0f);
        character().set_pos(0, 5000.0f);
        o.set_state(30);
        o.set_rotation(1, 0.0f);
        game::AmbushPhantomWords(rdram, o.address()).set_counter(180);
        game::AmbushPhantomWords(rdram, o.address()).set_speed(0.0f);
        if (touch) {
            recomp::store_s16(rdram, game::kContactLists + 14 * kPhantom, 0);
        } else {
            place(61, 300, 0.0f, 0.0f, 99.0f);
        }
        run(kPhantom);
        EXPECT_EQ(std::make_tuple(o.state(), o.flags()), std::make_tuple(40, 0x10u));
        EXPECT_NEAR(o.pos(2), 0.25f, 1e-5);  // it still moved
        recomp::store_s16(rdram, game::kContactLists + 14 * kPhantom, -1);
        object(61).set_in_use(0);
    }
    // Nothing within 100 and no touch: the charge goes on.
    const auto o = object(kPhantom);
    o.set_state(30);
    place(61, 300, 0.0f, 0.0f, 150.0f);
    run(kPhantom);
    EXPECT_EQ(o.state(), 30);
}

TEST_F(AmbushPhantomTest, StatesWithoutARowDoNothing) {
    const auto o = creature(kPhantom, game::address_of::func_80045794, 1.0f, 2.0f, 3.0f);
    for (const std::int32_t state : {1, 12, 25, 41, -1}) {
        o.set_state(state);
        run(kPhantom);
        EXPECT_EQ(std::make_tuple(o.state(), o.pos(0), o.flags()), std::make_tuple(state, 1.0f, 0u));
    }
    EXPECT_TRUE(calls().empty());
}

}  // namespace
