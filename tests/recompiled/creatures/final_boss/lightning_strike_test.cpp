/*
 * Follows the lightning strike from its launch to its end, with the target sphere it spawns above
 * the character. The launch fixes a ground point and a sphere height; for thirty frames a bolt
 * runs from the strike's own position to the sphere, then the strike moves to the ground point,
 * bolts for thirty more and shrinks away. Bolts and lights pile up as frames are run, so their
 * counts carry on from one phase to the next.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_parts_fixture.hpp"

namespace {

using game::GameObject;

class FinalBossPartsStrikeTest : public test::FinalBossPartsTest {
protected:
    // Starts the scale word at 1; the launch raises it to 1.5, the base from which the bolt phase
    // swells.
    GameObject strike() const {
        const GameObject o = part(game::address_of::func_80061B40);
        game::BossPartOrders(rdram, o.address()).set_scale(1.0f);
        return o;
    }
};

TEST_F(FinalBossPartsStrikeTest, TheStrikeBoltsThirtyFramesJumpsToTheGroundStrikesThirtyAndFades) {
    boss();
    player().set_pos(0, 40.0f);
    player().set_pos(2, -60.0f);
    const GameObject o = strike();
    const game::LightningStrike w(rdram, o.address());
    // Two frames of setup load the countdown of 30. The launch is left for the third, so that its
    // calls can be read alone.
    frames(2, kPart);
    EXPECT_EQ(w.countdown(), 30);
    calls();
    run(kPart);  // the launch
    EXPECT_EQ(calls(), (std::vector<std::string>{"spawn-bare 5 354 (40,262,-60)"}));
    EXPECT_EQ(o.state(), 2);
    EXPECT_EQ(w.countdown(), 30);
    EXPECT_FLOAT_EQ(w.ground(0), 40.0f);
    EXPECT_FLOAT_EQ(w.ground(1), -49.0f);
    EXPECT_FLOAT_EQ(w.ground(2), -60.0f);
    EXPECT_FLOAT_EQ(w.sphere_height(), 262.0f);
    EXPECT_EQ(w.unknown_0xBC(), 4);
    EXPECT_FLOAT_EQ(game::BossPartOrders(rdram, o.address()).scale(), 1.5f);
    EXPECT_FLOAT_EQ(o.scale(0), 0.3f);
    const GameObject sphere = object(100);
    const game::TargetSphere sw(rdram, sphere.address());
    EXPECT_EQ(sphere.callback(), game::address_of::func_80062508);
    EXPECT_EQ(sphere.render_mode(), 20);
    EXPECT_EQ(sphere.default_render_mode(), 20);
    EXPECT_EQ(sphere.flags(), game::objects::kNeverCulled);
    EXPECT_FLOAT_EQ(sw.base_scale(), 2.0f);
    EXPECT_FLOAT_EQ(sphere.scale(0), 2.0f);
    EXPECT_EQ(sw.strike(), static_cast<std::int32_t>(kPart));
    EXPECT_EQ(sw.countdown(), 60);
    EXPECT_EQ((std::vector<int>{sphere.colour(0), sphere.colour(1), sphere.colour(2), sphere.colour(3)}),
              (std::vector<int>{32, 127, 255, 255}));

    // The bolt phase: the scale swells on frames whose countdown has bit 1 set.
    const float x = o.pos(0), y = o.pos(1);
    std::vector<float> scales;
    for (std::uint32_t frame = 1; frame <= 30; frame++) {
        ASSERT_EQ(o.state(), 2) << frame;
        run(kPart);
        scales.push_back(o.scale(0));
    }
    // 29 is 11101 in binary, bit 1 clear, so the scale is the base 1.5; 27 is 11011, bit 1 set, so
    // 0.25 is added.
    EXPECT_EQ(scales[0], 1.5f);    // countdown 29
    EXPECT_EQ(scales[2], 1.75f);   // 27
    EXPECT_EQ(scales[29], 1.75f);  // 30 again, on the frame of the jump
    ASSERT_EQ(bolts().size(), 30u);
    EXPECT_EQ(bolts()[0].from[0], x);
    EXPECT_EQ(bolts()[0].from[1], y);
    EXPECT_EQ(bolts()[0].to[1], 262.0f);
    EXPECT_EQ(bolts()[0].to[2], -60.0f);
    EXPECT_EQ(bolts()[0].jitter, 80);
    EXPECT_EQ(bolts()[0].colours[0], 0x8080FFFFu);
    EXPECT_EQ(bolts()[0].colours[2], 0x0000FFFFu);
    EXPECT_EQ(bolts()[29].from[1], -49.0f);  // the jump comes before that frame's bolt
    EXPECT_EQ(o.state(), 3);
    EXPECT_FLOAT_EQ(o.pos(0), 40.0f);
    auto made = calls();
    EXPECT_EQ(count(made, "sound 32 2"), 1u);
    ASSERT_EQ(lights().size(), 1u);
    EXPECT_EQ(lights()[0].record, 1u);
    EXPECT_EQ(lights()[0].y, -49.0f);
    EXPECT_EQ(lights()[0].b, 255.0f);
    EXPECT_EQ(light_record(0).brightness(), 80.0f);

    // The strike: a flickering light at the ground point, each channel within 0..31.
    queue_random({0xFFFF, 0xFFFF, 0xFFFF});
    std::uint32_t strike_frames = 0;
    // The limit of 100 keeps a strike that stays in state 3 from hanging the test.
    while (o.state() == 3 && strike_frames < 100) {
        run(kPart);
        strike_frames++;
    }
    EXPECT_EQ(strike_frames, 30u);
    // One light from the jump and one for each of the thirty frames. The first of those uses up
    // the queued numbers, and the next draws give 0.
    ASSERT_EQ(lights().size(), 31u);
    EXPECT_EQ(lights()[1].r, 31.0f);  // (65535 + 32) AND 31
    EXPECT_EQ(lights()[1].g, 31.0f);
    EXPECT_EQ(lights()[1].b, 31.0f);
    EXPECT_EQ(lights()[2].r, 0.0f);  // (0 + 32) AND 31
    EXPECT_EQ(lights()[2].g, 0.0f);
    EXPECT_EQ(bolts().size(), 60u);
    EXPECT_EQ(o.state(), 4);
    calls();
    EXPECT_EQ(until_freed(kPart), 3u);  // 0.75, 0.375, 0.1875
    EXPECT_EQ(bolts().size(), 60u);
}

TEST_F(FinalBossPartsStrikeTest, WithoutASphereOrACharacterTheStrikeStillRunsItsBolt) {
    struct Case {
        const char* name;
        bool sphere_fails;
        bool no_character;
        float ground_x;
    };
    for (const auto& c : {Case{"the sphere's spawn fails", true, false, 40.0f}, Case{"no character", false, true, 7.0f}}) {
        SCOPED_TRACE(c.name);
        boss(0.0f, 7.0f);
        player().set_pos(0, 40.0f);
        // Slot 300 makes the character's object impossible to find; the ground point then takes
        // its x from the boss, placed at 7, and not from the player at 40.
        game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(c.no_character ? 300 : 0);
        const GameObject o = strike();
        const game::LightningStrike w(rdram, o.address());
        frames(2, kPart);
        fakes.spawn_slots = {c.sphere_fails ? -1 : 100};
        // Bolts of the round before have to go, or the count of one below would not hold.
        bolts().clear();
        run(kPart);
        EXPECT_EQ(o.state(), 2);
        EXPECT_FLOAT_EQ(w.ground(0), c.ground_x);
        EXPECT_FLOAT_EQ(o.scale(0), 0.3f);
        run(kPart);
        ASSERT_EQ(bolts().size(), 1u);
        EXPECT_EQ(bolts()[0].to[0], c.ground_x);
        EXPECT_EQ(bolts()[0].to[1], 262.0f);
        EXPECT_EQ(object(100).callback(), c.sphere_fails ? 0u : game::address_of::func_80062508);
        object(100).set_callback(0);
    }
}

TEST_F(FinalBossPartsStrikeTest, AStateOutsideTheTableLeavesTheStrikeAlone) {
    // The strike's states run from 0 to 4, so 5 is the first past the end and -1 lies before the
    // start. The countdown of 3 and the scale of 1 would change if a state's code ran after all.
    for (const std::int32_t state : {5, 6, -1}) {
        SCOPED_TRACE(state);
        const GameObject o = strike();
        o.set_state(state);
        game::LightningStrike(rdram, o.address()).set_countdown(3);
        run(kPart);
        EXPECT_EQ(o.state(), state);
        EXPECT_EQ(game::LightningStrike(rdram, o.address()).countdown(), 3);
        EXPECT_FLOAT_EQ(o.scale(0), 1.0f);
        EXPECT_TRUE(calls().empty());
        EXPECT_TRUE(bolts().empty());
    }
}

TEST_F(FinalBossPartsStrikeTest, TheSpherePulsesKeepingItsSwellThenShrinksAway) {
    const GameObject s = part(game::address_of::func_80062508);
    const game::TargetSphere w(rdram, s.address());
    w.set_base_scale(2.0f);
    w.set_countdown(60);
    s.set_scale(0, 2.0f);
    run(kPart);  // 59: bit 1 set
    EXPECT_FLOAT_EQ(s.scale(0), 3.0f);
    // Setting 2.5 by hand tells a swell worked out from the base, 2 + 1 = 3, from one added to the
    // present scale, which would give 3.5.
    s.set_scale(0, 2.5f);
    run(kPart);  // 58: bit 1 set
    EXPECT_FLOAT_EQ(s.scale(0), 3.0f);
    s.set_scale(0, 2.5f);
    run(kPart);  // 57: bit 1 clear, the scale left as it is
    EXPECT_FLOAT_EQ(s.scale(0), 2.5f);
    EXPECT_FLOAT_EQ(w.base_scale(), 2.0f);
    // With the three frames above this makes 60, the whole countdown, and the sphere goes over to
    // shrinking.
    frames(57, kPart);
    EXPECT_EQ(s.state(), 1);
    EXPECT_EQ(until_freed(kPart), 3u);  // 1.0, 0.5, 0.25
}

}  // namespace
