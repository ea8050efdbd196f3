// The hopping guide creature's roles: the critter's hops, the guide's route (walked only up to its
// end marker and the table's length) with its lifting scene, and the two talkers' messages.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/creature_tables_fixture.hpp"

namespace {

using Calls = std::vector<std::string>;
constexpr std::uint32_t kGuide = 40;

class GuideCreatureTest : public test::creature_tables::CreatureTest {
protected:
    GuideCreatureTest() {
        test::creature_tables::g_floor = 0.0f;
        recomp::store_f64(rdram, game::kGuideStopDrag, 0.5);
        recomp::store_f64(rdram, game::kGuideStopBelow, 1.0);
        recomp::store_f64(rdram, game::kGuideSlideDrag, 0.5);
        recomp::store_f64(rdram, game::kGuideSlideStop, 1.0);
        recomp::store_f32(rdram, game::kGuideLiftStop, 440.0f);
    }
    game::GameObject guide(std::int32_t role, float x) const {
        const auto o = creature(kGuide, game::address_of::func_80049A10, x, 5.0f, 0.0f);
        words().set_role(role);
        return o;
    }
    game::GuideCreatureWords words() const { return game::GuideCreatureWords(rdram, object(kGuide).address()); }
    void route(std::uint32_t n, std::int16_t x, std::int16_t z, std::int16_t mark, float rise, float speed) const {
        const auto e = game::GuideRouteEntry::element(rdram, game::kGuideRoute, n);
        e.set_x(x);
        e.set_z(z);
        e.set_mark(mark);
        e.set_rise(rise);
        e.set_speed(speed);
    }
};

TEST_F(GuideCreatureTest, SetUpAndLandingPickEachRolesFirstState) {
    const std::int32_t first[5] = {100, 200, 400, 450, 1};
    for (std::int32_t role = 0; role <= 4; role++) {
        SCOPED_TRACE(role);
        const auto o = guide(role, 0.0f);
        run(kGuide);
        const bool solid = role >= 1 && role <= 3;
        EXPECT_EQ(std::make_tuple(o.scale(0), o.flags(), o.anim_bank()),
                  std::make_tuple(solid ? 1.5f : 1.0f, solid ? 0x40000u : 0u, 21));
        run(kGuide);  // sinks 10 onto the floor at 0
        EXPECT_EQ(std::make_tuple(o.state(), o.pos(1)), std::make_tuple(first[role], 0.0f));
        // The push-out runs in every role but the critter's.
        EXPECT_EQ(prefixed(calls(), "keep out").size(), role == 0 ? 0u : 2u);
        EXPECT_EQ(words().frames(), 2);
    }
}

TEST_F(GuideCreatureTest, TheCritterHopsToACornerBouncesOffAWallAndRestsAgain) {
    const auto o = guide(0, 0.0f);
    frames(kGuide, 2);
    fakes.randoms = {8};  // the wait: (8 + 60) AND 127
    run(kGuide);
    EXPECT_EQ(std::make_tuple(o.state(), words().counter()), std::make_tuple(101, 68));
    EXPECT_EQ(until_state_changes(kGuide), 68);
    fakes.randoms = {0x200, 0};
    run(kGuide);
    EXPECT_EQ(std::make_tuple(words().target_x(), words().target_z(), words().counter()), std::make_tuple(256.0f, -256.0f, 10));
    calls();
    run(kGuide);  // low enough for the high hop
    EXPECT_EQ(std::make_tuple(o.state(), words().rise(), words().speed()), std::make_tuple(112, 10.0f, 8.0f));
    EXPECT_EQ(calls(), Calls{"sound 73 2 at 40"});

    // A wall that stops it turns it about for one more bounce.
    test::creature_tables::g_wall = true;
    test::creature_tables::g_blocked = true;
    const float yaw = o.rotation(1);
    recomp::store_f64(rdram, game::kGuideWallShare, 0.5);
    run(kGuide);
    EXPECT_NEAR(o.rotation(1), yaw + 180.0f >= 360.0f ? yaw - 180.0f : yaw + 180.0f, 1e-3);
    EXPECT_EQ(std::make_tuple(o.state(), words().counter(), words().speed(), words().rise()), std::make_tuple(112, 1, 4.0f, 6.0f));
    test::creature_tables::g_wall = false;
    test::creature_tables::g_blocked = false;
    // Its last hop lands far from the target: the slide to rest, then a new wait.
    character().set_pos(0, 5000.0f);
    while (o.state() == 112) run(kGuide);
    EXPECT_EQ(o.state(), 113);
    EXPECT_EQ(until_state_changes(kGuide), 3);  // 4.0 halves below 1.0 on the third frame
    EXPECT_EQ(o.state(), 100);
}

TEST_F(GuideCreatureTest, TheGuideLeadsToItsWaitingPointAndLiftsTheObjectAtTheRoutesEnd) {
    route(0, 100, 0, 1, 0.0f, 0.0f);      // a waiting point
    route(1, -1, -1, 1, 2.0f, 10.0f);     // the end, whose floats give the hop to entry 0
    const auto o = guide(1, 0.0f);
    character().set_pos(0, 199.0f);
    fakes.pages = {0, 0};
    frames(kGuide, 3);
    EXPECT_EQ(o.state(), 201);
    run(kGuide);
    EXPECT_EQ(o.state(), 300);
    calls();
    character().set_pos(0, 149.0f);
    frames(kGuide, 2);
    EXPECT_EQ(std::make_tuple(o.state(), words().target_x(), words().next_entry(), words().counter()), std::make_tuple(302, 100.0f, 1, 30));
    EXPECT_EQ(until_state_changes(kGuide), 30);
    run(kGuide);  // the hop toward entry 0 with entry 1's floats
    EXPECT_EQ(std::make_tuple(o.state(), words().rise(), words().speed()), std::make_tuple(304, 2.0f, 10.0f));
    while (o.state() == 304) run(kGuide);
    EXPECT_EQ(o.state(), 305);  // within 150 of a waiting point
    while (o.state() == 305) run(kGuide);
    EXPECT_EQ(o.state(), 300);
    run(kGuide);
    const std::int32_t frames_before = words().frames();
    calls();
    run(kGuide);  // the end marker: the farewell, and this frame's end step is skipped
    EXPECT_EQ(std::make_tuple(o.state(), words().frames()), std::make_tuple(350, frames_before));
    EXPECT_TRUE(prefixed(calls(), "keep out").empty());
    EXPECT_EQ(std::make_tuple(game::MessageWindow(rdram, game::kMessageWindow).x(), game::MessageWindow(rdram, game::kMessageWindow).y()),
              std::make_tuple(std::uint16_t{75}, std::uint16_t{183}));

    run(kGuide);  // the farewell is read
    EXPECT_EQ(o.state(), 351);
    fakes.spawn_slots = {-1};
    run(kGuide);
    EXPECT_EQ(o.state(), 351);  // retried
    calls();
    run(kGuide);
    const Calls scene = calls();
    EXPECT_EQ(prefixed(scene, "spawn"), Calls{"spawn-bare 1 41 (3712,450,-3680)"});
    EXPECT_EQ(prefixed(scene, "glide").size(), 1u);
    EXPECT_EQ(std::make_tuple(o.state(), words().lifted(), int{camera().frozen()}, character().flags()),
              std::make_tuple(352, 100, 1, 0x4000u));
    EXPECT_EQ(game::GameLight::element(rdram, game::kLightRecords, 8).target_brightness(), 100.0f);
    EXPECT_EQ(until_state_changes(kGuide), 240);
    // The lifted object flies up at 5 and falls back until it is below the stop height (440).
    EXPECT_EQ(until_state_changes(kGuide), 42);  // 450 + 5k - k(k+1)/8 first below 440 at k = 41
    EXPECT_LT(object(100).pos(1), 440.0f);
    EXPECT_EQ(game::GameLight::element(rdram, game::kLightRecords, 1).kind(), game::GameLight::kPoint);
    EXPECT_EQ(until_state_changes(kGuide), 90);
    EXPECT_EQ(std::make_tuple(o.state(), int{camera().frozen()}, character().flags()), std::make_tuple(355, 0, 0u));
    EXPECT_EQ(game::GameLight::element(rdram, game::kLightRecords, 1).kind(), game::GameLight::kOff);
    EXPECT_EQ(game::GameLight::element(rdram, game::kLightRecords, 0).target_brightness(), 255.0f);
}

TEST_F(GuideCreatureTest, ARouteWithoutAnEndMarkerEndsAtTheTablesLength) {
    const auto o = guide(1, 0.0f);
    o.set_state(301);
    words().set_next_entry(39);  // past the 39 entries of the table
    character().set_pos(0, 10.0f);
    run(kGuide);
    EXPECT_EQ(std::make_tuple(o.state(), words().next_entry()), std::make_tuple(350, 40));
}

TEST_F(GuideCreatureTest, TheTalkersShowTheirMessagesInTurn) {
    const auto o = guide(2, 0.0f);
    o.set_state(400);
    Calls said;
    for (int talk = 0; talk < 6; talk++) {
        character().set_pos(0, 100.0f);
        frames(kGuide, talk == 0 ? 3 : 2);
        said.push_back(prefixed(calls(), "message").back());
        character().set_pos(0, 300.0f);
        run(kGuide);
    }
    EXPECT_EQ(said, (Calls{"message 4 5 1", "message 4 6 1", "message 4 7 1", "message 4 8 1", "message 4 9 1", "message 4 10 1"}));
    EXPECT_EQ(o.state(), 405);  // the scene's spawn ran on the frame after the sixth message

    const auto chatter = guide(3, 0.0f);
    chatter.set_state(450);
    said.clear();
    for (int talk = 0; talk < 3; talk++) {
        character().set_pos(0, 100.0f);
        frames(kGuide, talk == 0 ? 3 : 2);
        said.push_back(prefixed(calls(), "message").back());
        character().set_pos(0, 300.0f);
        run(kGuide);
    }
    EXPECT_EQ(said, (Calls{"message 4 11 1", "message 4 12 1", "message 4 11 1"}));
}

}  // namespace
