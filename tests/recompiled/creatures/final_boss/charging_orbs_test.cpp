/*
 * Steps the final boss's charging orbs and their fragments one frame at a time and checks what
 * each frame leaves in simulated memory and in the logs. An orb is set up, shrinks on a circle
 * around the boss, launches at the character, flies for 60 frames with a light and puffs, then
 * bursts into fragments that fall, grow, fade and free themselves. The boss must be placed before
 * an orb runs, because the orb takes its place and yaw from it. The tests share the fixture's call
 * log, light list, random queue and scripted spawn slots; reading calls() empties the log, so it
 * is drained before a frame whose calls matter.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/creatures/final_boss/final_boss_parts_fixture.hpp"

namespace {

using game::GameObject;

using test::final_boss_parts::kDegree;

// BossPartOrders and ChargingOrb are two views of the same object's memory: the first holds what
// the boss passes on, the second the orb's own words.
class FinalBossPartsOrbTest : public test::FinalBossPartsTest {
protected:
    // An orb as the boss leaves it: in its set-up state, scale word 1.0, on a side.
    GameObject orb(std::uint32_t callback, std::int32_t side = 0) const {
        const GameObject o = part(callback);
        const game::BossPartOrders w(rdram, o.address());
        w.set_scale(1.0f);
        w.set_side(side);
        return o;
    }
    // Runs an orb to its first flight frame (set-up, two charging frames).
    void launch() {
        // Set-up takes one frame, the next halves the scale from 1.0 to 0.5, and the third halves
        // it to 0.25, which is under the 0.3 limit and launches.
        frames(3, kPart);
        ASSERT_EQ(object(kPart).state(), 2);
    }
};

// One orb kind on one side, with the circle angle, homing factor and flight scale it should show.
struct OrbCase {
    const char* name;
    std::uint32_t callback;
    std::int32_t side;
    float angle;  // on the circle, from the boss's yaw of 10
    double homing;
    float flight_scale;
};

TEST_F(FinalBossPartsOrbTest, TheOrbsChargeOnTheirCircleAndLaunchAtTheCharacter) {
    const OrbCase cases[] = {
        {"side orb, side 0", game::address_of::func_8005F53C, 0, 330.0f, 0.5, 2.0f},
        {"side orb, side 1: 80 further, not wrapped", game::address_of::func_8005F53C, 1, 410.0f, 0.5, 2.0f},
        {"front orb", game::address_of::func_8005FC44, 1, 10.0f, 0.25, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boss(10.0f);
        const GameObject o = orb(c.callback, c.side);
        const game::BossPartOrders orders(rdram, o.address());
        const game::ChargingOrb w(rdram, o.address());
        // The character's height enters the launch velocity: 30 - 90 + 20 is -40, so a homing
        // factor of 0.5 gives -20 and 0.25 gives -10.
        player().set_pos(1, 30.0f);
        run(kPart);
        EXPECT_EQ(o.state(), 1);
        calls();
        run(kPart);
        EXPECT_FLOAT_EQ(orders.scale(), 0.5f);
        EXPECT_FLOAT_EQ(o.scale(0), 0.5f);
        // The orb faces along the boss's yaw of 10, not along its own angle on the circle.
        EXPECT_FLOAT_EQ(o.rotation(1), 10.0f);
        // The circle has radius 80 around (0, 500). At 330 degrees that is x -40 and z about
        // 569.3; at 410 it is the same point as 50 degrees, so leaving the angle unwrapped doesn't
        // move the orb.
        const float x = static_cast<float>(std::sin(c.angle * kDegree) * 80.0),
                    z = 500.0f + static_cast<float>(std::cos(c.angle * kDegree) * 80.0);
        EXPECT_NEAR(o.pos(0), x, 1e-3);
        EXPECT_FLOAT_EQ(o.pos(1), 90.0f);
        EXPECT_NEAR(o.pos(2), z, 1e-3);
        // The flight count is already 60 while charging and is still 60 on the launch frame, so
        // the countdown starts on the frame after.
        EXPECT_EQ(w.flight(), 60);
        EXPECT_TRUE(calls().empty());
        run(kPart);  // 0.25 is below 0.3
        EXPECT_EQ(o.state(), 2);
        EXPECT_EQ(calls(), (std::vector<std::string>{"sound 28 2", "frame 30 0 65535"}));
        // Launching replaces the shrunken 0.25 with the flight scale.
        EXPECT_FLOAT_EQ(orders.scale(), c.flight_scale);
        EXPECT_FLOAT_EQ(o.scale(1), c.flight_scale);
        EXPECT_EQ(w.flight(), 60);
        // Toward a point 20 above the character, each axis times the homing factor.
        EXPECT_NEAR(o.velocity(0), -o.pos(0) * c.homing, 1e-3);
        EXPECT_NEAR(o.velocity(1), (30.0f - 90.0f + 20.0f) * c.homing, 1e-4);
        EXPECT_NEAR(o.velocity(2), -o.pos(2) * c.homing, 1e-3);
    }
}

TEST_F(FinalBossPartsOrbTest, AnOrbAlreadySmallEnoughLaunchesOnItsFirstChargingFrame) {
    boss();
    const GameObject o = orb(game::address_of::func_8005F53C);
    // Half of 0.5 is already below 0.3, so the first charging frame also launches. The flight
    // count must be set in that same frame, or the orb would enter its flight without one.
    game::BossPartOrders(rdram, o.address()).set_scale(0.5f);
    frames(2, kPart);
    EXPECT_EQ(o.state(), 2);
    EXPECT_EQ(game::ChargingOrb(rdram, o.address()).flight(), 60);
}

// Expected flight and burst of one orb kind. The side orb on side 1 lights record 2 and the front
// orb record 1; puffs counts the puffs of a single frame, and yaw_step is the turn between
// neighbouring fragments.
struct FlightCase {
    const char* name;
    std::uint32_t callback;
    std::int32_t side;
    std::uint32_t light;
    std::uint32_t r1, r2;
    float red, green;  // the flight light's colour of r1, r2 (blue 0)
    std::size_t puffs;
    std::string puff;
    float burst[3];
    float yaw_step;
};

TEST_F(FinalBossPartsOrbTest, AnOrbFliesSixtyFramesLitAndBurstsIntoTenFragments) {
    // In the front orb's row, the low five bits of 0xFFFF are 31; the added constant makes that 39
    // and the mask leaves 7. For 100 the mask leaves 4.
    const FlightCase cases[] = {
        {"side orb on side 1",
         game::address_of::func_8005F53C,
         1,
         2,
         25,
         0xFFFF,
         165.0f,
         63.0f,
         1,
         "puff 40",
         {255.0f, 32.0f, 0.0f},
         36.0f},
        // The constant goes in before the mask: red and green stay within 0..31.
        {"front orb",
         game::address_of::func_8005FC44,
         0,
         1,
         0xFFFF,
         100,
         7.0f,
         4.0f,
         2,
         "puff 60",
         {255.0f, 200.0f, 127.0f},
         10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boss();
        const GameObject o = orb(c.callback, c.side);
        launch();
        calls();
        lights().clear();
        // Values other than the burst's 0 and 4, so the checks after the burst prove that both
        // were stored.
        light_record(c.light).set_target_brightness(255.0f);
        light_record(c.light).set_fade_step(1.0f);
        queue_random({c.r1, c.r2});
        const float x = o.pos(0), vx = o.velocity(0);
        run(kPart);
        ASSERT_EQ(lights().size(), 1u);
        EXPECT_EQ(lights()[0].record, c.light);
        EXPECT_EQ(lights()[0].kind, 2u);
        EXPECT_EQ(lights()[0].r, c.red);
        EXPECT_EQ(lights()[0].g, c.green);
        EXPECT_EQ(lights()[0].b, 0.0f);
        EXPECT_FLOAT_EQ(o.pos(0), x + vx);  // straight on the launch velocity
        auto made = calls();
        EXPECT_EQ(count(made, c.puff), c.puffs);
        EXPECT_EQ(made.size(), c.puffs + 1);
        // One frame has run since the launch, so 58 more make 59 and the orb must still be alive.
        frames(58, kPart);
        EXPECT_EQ(o.in_use(), 1);
        calls();
        lights().clear();
        // Scripted answers come first: the first and fourth spawns fail, the second and third get
        // 101 and 102. The other six take next_slot from 100, ending at 105.
        fakes.spawn_slots = {-1, 101, 102, -1};
        run(kPart);  // the 60th flight frame
        made = calls();
        EXPECT_EQ(count(made, c.puff), c.puffs);
        EXPECT_TRUE(has(made, "sound 32 2"));
        EXPECT_TRUE(has(made, "free 30"));
        ASSERT_EQ(lights().size(), 2u);
        EXPECT_EQ(lights()[1].record, c.light);
        EXPECT_EQ(lights()[1].r, c.burst[0]);
        EXPECT_EQ(lights()[1].g, c.burst[1]);
        EXPECT_EQ(lights()[1].b, c.burst[2]);
        EXPECT_EQ(light_record(c.light).target_brightness(), 0.0f);
        EXPECT_EQ(light_record(c.light).fade_step(), 4.0f);
        EXPECT_EQ(light_record(0).brightness(), 80.0f);
        EXPECT_EQ(light_record(8).brightness(), 0.0f);
        // Ten spawns at the orb's last place, i times the yaw step; the failed ones are skipped.
        ASSERT_EQ(count(made, "spawn 5 393"), 10u);
        EXPECT_EQ(count(made, "spawn 5 393 (" + test::number(o.pos(0))), 10u);
        // The third fragment has index 2, so its yaw is 72 for a step of 36 and 20 for a step of
        // 10.
        const std::string third = "rot (0," + test::number(2 * c.yaw_step) + ",0)";
        EXPECT_TRUE(
            std::any_of(made.begin(), made.end(), [&](const std::string& s) { return s.find(third) != std::string::npos; }));
        for (const std::uint32_t slot : {101u, 102u, 100u, 105u}) {
            EXPECT_EQ(object(slot).callback(), game::address_of::func_8005F9C0) << slot;
            EXPECT_EQ(object(slot).flags() & game::objects::kNeverCulled, game::objects::kNeverCulled);
            EXPECT_EQ(game::OrbFragment(rdram, object(slot).address()).step_frames(), 6);
        }
        // Frees the fragments and rewinds next_slot, so that the next case's spawns start at slot
        // 100 again.
        for (std::uint32_t slot = 100; slot < 110; slot++) {
            object(slot).set_in_use(0);
        }
        fakes.next_slot = 100;
    }
}

// Side 20 would name light record 21, but there are only records 0 to 8. Records 1 to 8 are filled
// with marker values, so a stray store into one of them would show.
TEST_F(FinalBossPartsOrbTest, ABurstOnASideOutsideTheLightRecordsWritesNoRecord) {
    boss();
    const GameObject o = orb(game::address_of::func_8005F53C, 20);
    launch();
    for (std::uint32_t n = 1; n < 9; n++) {
        light_record(n).set_target_brightness(255.0f);
        light_record(n).set_fade_step(1.0f);
    }
    frames(60, kPart);
    EXPECT_EQ(o.in_use(), 0);
    for (std::uint32_t n = 1; n < 9; n++) {
        EXPECT_EQ(light_record(n).target_brightness(), 255.0f) << n;
        EXPECT_EQ(light_record(n).fade_step(), 1.0f) << n;
    }
    // The missing record skips only its own stores: record 0 is still set to 80 and the ten
    // fragments are still asked for.
    EXPECT_EQ(light_record(0).brightness(), 80.0f);
    EXPECT_EQ(count(calls(), "spawn 5 393"), 10u);
}

TEST_F(FinalBossPartsOrbTest, AFragmentFallsGrowsFadesThroughThreeFramesAndGoesOnItsTwentyFourthFrame) {
    const GameObject f = part(game::address_of::func_8005F9C0);
    const game::OrbFragment w(rdram, f.address());
    w.set_step_frames(6);
    f.set_scale(0, 2.0f);
    // Taken in order as yaw, horizontal speed and upward speed; 370 wraps to a yaw of 10.
    queue_random({370, 1, 13});
    run(kPart);
    EXPECT_EQ(f.state(), 1);
    EXPECT_FLOAT_EQ(f.rotation(1), 10.0f);
    EXPECT_NEAR(f.velocity(0), 3.0 * std::sin(10.0 * kDegree), 1e-5);  // (1 AND 1) + 2
    EXPECT_FLOAT_EQ(f.velocity(1), 5.0f);                              // (13 mod 12) + 4
    EXPECT_EQ(f.colour(3), 127);
    EXPECT_FLOAT_EQ(w.base_scale(), 2.0f);
    EXPECT_FLOAT_EQ(f.scale(0), 1.0f);  // base x 0.5
    calls();
    std::vector<std::string> shown;
    float scale = 1.0f;
    for (std::uint32_t frame = 1; frame <= 23; frame++) {
        run(kPart);
        for (const auto& c : calls()) {
            shown.push_back(std::to_string(frame) + ": " + c);
        }
        // The step moves on every sixth frame. Step 0 adds 0.125 x 2 x 2 = 0.5, so frame 1 shows
        // 1.5, while step 3 adds 4.0 a frame.
        const std::int32_t step = (frame >= 18) ? 3 : (frame >= 12) ? 2 : (frame >= 6) ? 1 : 0;
        const float t[4] = {0.125f, 0.25f, 0.5f, 1.0f};
        scale += t[step] * 2.0f * 2.0f;
        ASSERT_FLOAT_EQ(f.scale(0), scale) << frame;
        ASSERT_EQ(f.colour(3), 127 - 4 * frame) << frame;
    }
    // Only a change of step logs a call. A fourth change, on frame 24, would run past the three
    // frames and frees the fragment instead.
    EXPECT_EQ(shown, (std::vector<std::string>{"6: frame 30 0 40", "12: frame 30 0 41", "18: frame 30 0 42"}));
    EXPECT_EQ(f.colour(3), 35);
    EXPECT_FLOAT_EQ(f.velocity(1), 5.0f - 23 * 4.0f);
    run(kPart);
    EXPECT_EQ(calls(), (std::vector<std::string>{"free 30"}));
    EXPECT_EQ(f.colour(3), 35);  // nothing more that frame
}

TEST_F(FinalBossPartsOrbTest, AFragmentWithAStepPastItsTableGrowsByNothing) {
    const GameObject f = part(game::address_of::func_8005F9C0);
    const game::OrbFragment w(rdram, f.address());
    f.set_state(1);
    // Scaled by a float's four bytes, this step is 0x100000000, which wraps to 0 in 32 bits and
    // would pick the table's first entry. Growth of 0 shows the step itself was tested.
    w.set_step(0x40000000);
    // Five frames left in the step keep it from advancing during the one frame run here.
    w.set_step_left(5);
    w.set_fragment_scale(1.5f);
    run(kPart);
    EXPECT_FLOAT_EQ(f.scale(0), 1.5f);
    EXPECT_EQ(w.growth(), 0.0f);
}

}  // namespace
