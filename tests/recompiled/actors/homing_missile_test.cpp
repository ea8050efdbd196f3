// The homing missile, its steering and velocity routines and its trail puff.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/core_records.hpp"
#include "recompiled/scenes/scene_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"

namespace {

using Calls = std::vector<std::string>;

// What the fake stage sweep reports: a surface met (with its collision record) or a free path.
bool g_sweep_hits = false;
std::uint16_t g_sweep_record = 0;

class HomingMissileTest : public test::SceneTest {
protected:
    test::GameOverrides missile_callees{
        {"func_80019F78",
         [](std::uint8_t* rdram, RegisterContext*) {
             const game::CollisionResult r(rdram, game::kCollisionResult);
             r.set_recorded(g_sweep_hits ? 1 : 0);
             r.set_last_placement(g_sweep_record);
         }},
        {"func_80030D0C", [](std::uint8_t*, RegisterContext* c) {
             char text[48];
             std::snprintf(text, sizeof text, "damage %d %d 0x%X", recomp::arg_s32(c, reg::a0), recomp::arg_s32(c, reg::a1),
                           recomp::arg_u32(c, reg::a2));
             test::note(text);
         }}};

    HomingMissileTest() {
        g_sweep_hits = false;
        constexpr double kPi = 3.14159265358979323846;
        for (const std::uint32_t factors : {game::kMissileRadians, game::kMissileTurnRadians}) {
            recomp::store_f64(rdram, factors, kPi);
            recomp::store_f64(rdram, factors + 8, 180.0);
        }
        for (std::uint32_t slot = 0; slot < 256; slot++) {
            for (std::uint32_t k = 0; k < 7; k++) recomp::store_s16(rdram, game::kContactLists + 14 * slot + 2 * k, -1);
        }
    }

    // A fresh missile at (0, 50, 0) heading along +x.
    game::GameObject missile(std::uint32_t slot) const {
        const auto o = place(slot, 360, 0.0f, 50.0f, 0.0f);
        o.set_callback(game::address_of::func_8002ECD0);
        o.set_rotation(1, 90.0f);
        return o;
    }
    std::int32_t frames_left(const game::GameObject& o) const { return static_cast<std::int32_t>(o.vars(0)); }
};

TEST_F(HomingMissileTest, FliesStraightFor179FramesWithAPuffEveryFourthThenVanishes) {
    const auto o = missile(5);
    int frames = 0, puffs = 0;
    while (o.callback() == game::address_of::func_8002ECD0 && frames < 300) {
        const int before = static_cast<int>(fakes.notes.size());
        run(5);
        frames++;
        for (std::size_t i = static_cast<std::size_t>(before); i < fakes.notes.size(); i++) {
            puffs += fakes.notes[i].rfind("spawn 6 352", 0) == 0 ? 1 : 0;
        }
        if (frames == 1) {
            EXPECT_EQ(fakes.notes, (Calls{"spawn 6 352 (0,50,0) rot (0,90,0)"}));  // not moved yet
            EXPECT_EQ(object(100).callback(), game::address_of::func_8002EC2C);
            EXPECT_FLOAT_EQ(object(100).scale(0), 0.08f);
        }
    }
    EXPECT_EQ(frames, 181);  // the set-up frame, 179 flying frames, the time-out
    EXPECT_EQ(std::make_tuple(o.state(), frames_left(o)), std::make_tuple(0, 0));
    EXPECT_NEAR(o.pos(0), 179 * 5.0f, 1e-2);
    EXPECT_NEAR(o.pos(1), 50.0f, 1e-4);
    EXPECT_EQ(puffs, 46);  // at 180, 176, ..., 4 and 0 frames left
}

TEST_F(HomingMissileTest, SteersTowardTheNearestTargetFromItsSixteenthFlyingFrame) {
    const auto o = missile(5);
    const auto target = place(25, 200, 0.0f, 34.0f, 150.0f);  // to its left, at its aim height
    run(5);
    std::vector<float> yaws;
    for (int k = 1; k <= 16; k++) {
        run(5);
        yaws.push_back(o.rotation(1));
    }
    EXPECT_EQ(yaws[14], 90.0f);  // the 15th flying frame keeps the launch heading
    // The 16th turns a fifteenth of the way from 90 toward the heading of (-75, 150), about 333.
    const float heading = std::atan2(-75.0f, 150.0f) * 180.0f / 3.14159265f + 360.0f;
    EXPECT_NEAR(yaws[15], 90.0f + (heading - 450.0f) / 15.0f, 0.1f);
    EXPECT_LT(yaws[15], 90.0f);
    EXPECT_NEAR(o.rotation(0), 0.0f, 1e-3);  // aimed at the target's position 16 above it: level

    target.set_flags(game::objects::kDefeated);  // the search passes it by
    const float yaw = o.rotation(1);
    run(5);
    EXPECT_EQ(o.rotation(1), yaw);
}

TEST_F(HomingMissileTest, TurnIsAFifteenthOfTheErrorAndAimsSixteenAboveTheTarget) {
    struct Case {
        float tx, ty, tz;
        float yaw, pitch;  // after one turn from yaw 0, pitch 0 at the origin
    };
    const Case cases[] = {
        {100.0f, -16.0f, 0.0f, 6.0f, 0.0f},    // 90 degrees to the right, level with the aim point
        {0.0f, 84.0f, 100.0f, 0.0f, 3.0f},     // ahead, aim point 45 degrees up
        {-100.0f, -16.0f, 0.0f, 354.0f, 0.0f}, // 90 to the left: wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tx);
        const auto o = place(5, 360, 0.0f, 0.0f, 0.0f);
        o.set_rotation(0, 0.0f);
        o.set_rotation(1, 0.0f);
        const auto t = place(25, 200, c.tx, c.ty, c.tz);
        recomp::call<void>(rdram, &ctx, func_8002EFEC, o.address(), t.address());
        EXPECT_NEAR(o.rotation(1), c.yaw, 1e-4);
        EXPECT_NEAR(o.rotation(0), c.pitch, 1e-4);
    }
}

TEST_F(HomingMissileTest, VelocityFollowsPitchAndYaw) {
    const auto o = place(5, 360, 0.0f, 0.0f, 0.0f);
    o.set_rotation(0, 30.0f);
    o.set_rotation(1, 90.0f);
    recomp::call<void>(rdram, &ctx, func_8002EF18, o.address(), recomp::float_bits(4.0f));
    EXPECT_NEAR(o.velocity(0), 4.0f * std::cos(3.14159265f / 6.0f), 1e-5);
    EXPECT_NEAR(o.velocity(1), 2.0f, 1e-5);
    EXPECT_NEAR(o.velocity(2), 0.0f, 1e-5);
}

TEST_F(HomingMissileTest, StageHitMarksTheStruckRecordAndVanishesWithoutMoving) {
    const auto o = missile(5);
    run(5);
    g_sweep_hits = true;
    g_sweep_record = 7;
    run(5);
    EXPECT_EQ(game::AreaState::element(rdram, game::kAreaStates, 7).flags(), 0x04);
    EXPECT_EQ(o.callback(), game::address_of::func_8002CDE0);
    EXPECT_EQ(o.pos(0), 0.0f);

    // A record index past the stage's records marks nothing.
    const auto other = missile(6);
    run(6);
    g_sweep_record = 300;
    run(6);
    EXPECT_EQ(other.callback(), game::address_of::func_8002CDE0);
}

TEST_F(HomingMissileTest, TouchDamagesByTenWithItsMaskAndFreesTheMissile) {
    const auto o = missile(5);
    run(5);
    fakes.notes.clear();
    recomp::store_s16(rdram, game::kContactLists + 14 * 5 + 4, 30);
    run(5);
    EXPECT_EQ(fakes.notes, (Calls{"damage 30 10 0x400", "free 5"}));
    EXPECT_EQ(o.in_use(), 0);
}

TEST_F(HomingMissileTest, TrailPuffSinksFor39FramesAndIsFreedOnTheFortieth) {
    const auto p = place(40, 352, 0.0f, 10.0f, 0.0f);
    p.set_callback(game::address_of::func_8002EC2C);
    run(40);
    int frames = 0;
    while (p.in_use() == 1 && frames < 100) {
        run(40);
        frames++;
    }
    EXPECT_EQ(frames, 40);
    EXPECT_EQ(p.pos(1), 10.0f - 39 * 0.5f);
}

}  // namespace
