// The player's attacks: which characters may attack, a press starting one attack and the repeat,
// the delayed projectile, the projectiles of the types with their set-ups, and the aim assist's
// cone across the 0/360 boundary.
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "recompiled/player/form_fixture.hpp"
#include "recompiled/player_records.hpp"

namespace {
namespace attacks_test {

using game::PlayerObject;

constexpr std::uint32_t kSlot = 1, kCounters = 0x80300000;
constexpr double kPi = 3.14159265358979323846;

void quiet(std::uint8_t*, RegisterContext*) {}
void wrap_degrees(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, std::fmod(c->f[12].fl, 360.0f)); }
void host_sqrt(std::uint8_t*, RegisterContext* c) { recomp::set_result(c, std::sqrt(c->f[12].fl)); }
// Whole degrees of atan2(a1, a0)-like bearings, as the game's arctangent returns them: (z, x).
void bearing(std::uint8_t*, RegisterContext* c) {
    double d = std::atan2(static_cast<double>(static_cast<std::int32_t>(c->r[5])), static_cast<double>(static_cast<std::int32_t>(c->r[4]))) * 180.0 / kPi;
    if (d < 0) d += 360.0;
    recomp::set_result(c, static_cast<std::int32_t>(std::lround(d)) % 360);
}

class AttackTest : public test::ObjectTest {
protected:
    const game::GameObject o = place(kSlot, 0, 0.0f, 0.0f, 0.0f);
    const PlayerObject w{rdram, o.address()};
    const game::PlayerPlayState play{rdram, game::kPlayState};
    test::GameFakes fakes{test::Routine::kSpawn,        test::Routine::kSpawnBare, test::Routine::kPlaySound,
                          test::Routine::kSetBehaviour, test::Routine::kFreeObject};
    test::GameOverrides callees{{"func_8007E570", quiet},        {"func_8000ADE0", wrap_degrees}, {"func_8008C810", host_sqrt},
                                {"func_80025C48", bearing},      {"func_80024874", quiet}};

    AttackTest() {
        test::forms::form_fakes(fakes);
        game::PlayState(rdram, game::kPlayState).set_hold_counters(0, kCounters);
        recomp::store_f64(rdram, game::kProjectileRadians, kPi);
        recomp::store_f64(rdram, game::kProjectileRadians + 8, 180.0);
        for (std::uint32_t t = 0; t < 8; t++) {
            const auto p = game::PlayerParams::element(rdram, game::kPlayerParams, t);
            p.set_projectile_limit(2);
            p.set_attack_repeat(5);
            p.set_attack_delay(3);
        }
        play.set_progress_low(0x1F);
        play.set_stage(1);
        w.set_grounded(1);
    }
    void press(std::int32_t frames) const { recomp::store_s32(rdram, kCounters + 4 * 14, frames); }
    std::int32_t unlocked(std::uint16_t type) {
        o.set_type(type);
        recomp::call<void>(rdram, &ctx, func_80075AF8, o.address());
        return static_cast<std::int32_t>(ctx.r[2]);
    }
};

TEST_F(AttackTest, WhoMayAttack) {
    play.set_progress_low(0x05);  // types 0 and 2 unlocked
    const std::tuple<std::uint16_t, std::int32_t> cases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}, {5, 1}, {6, 1}, {7, 1}, {8, 0}};
    for (const auto& [type, expected] : cases) {
        EXPECT_EQ(unlocked(type), expected) << "type " << type;
    }
    play.set_stage(13);
    EXPECT_EQ(unlocked(5), 0);
}

TEST_F(AttackTest, APressStartsOneAttackAndTheProjectileLeavesAfterTheDelay) {
    press(2);  // held, not a new press
    recomp::call<void>(rdram, &ctx, func_80074EE0, o.address(), kSlot);
    EXPECT_EQ(o.player_mode(), 0);
    press(1);
    recomp::store_s16(rdram, game::kOwnerCounts + 2 * kSlot, 2);  // no room for another projectile
    recomp::call<void>(rdram, &ctx, func_80074EE0, o.address(), kSlot);
    EXPECT_EQ(o.player_mode(), 0);
    recomp::store_s16(rdram, game::kOwnerCounts + 2 * kSlot, 0);
    recomp::call<void>(rdram, &ctx, func_80074EE0, o.address(), kSlot);
    EXPECT_EQ(std::make_tuple(o.player_mode(), o.anim_id(), w.attack_delay(), w.anim_sequence()),
              std::make_tuple(std::uint16_t{8}, std::int16_t{6}, std::int16_t{3}, std::uint8_t{1}));

    // Frames of the attack: the projectile on the third; a new press repeats only past the threshold.
    press(1);
    for (int n = 0; n < 3; n++) {
        EXPECT_TRUE(fakes.spawned.empty()) << n;
        o.set_anim_frames(static_cast<std::int16_t>(n));
        recomp::call<void>(rdram, &ctx, func_80075BD8, o.address(), kSlot);
    }
    ASSERT_EQ(fakes.spawned.size(), 1u);
    EXPECT_EQ(w.attack_delay(), 0);
    o.set_anim_frames(6);
    recomp::call<void>(rdram, &ctx, func_80075BD8, o.address(), kSlot);
    EXPECT_EQ(w.attack_delay(), 3);  // the next attack began

    // In the air it is the air attack; with the crouch held on the ground, the crouch attack.
    w.set_grounded(0);
    recomp::call<void>(rdram, &ctx, func_80074EE0, o.address(), kSlot);
    EXPECT_EQ(o.player_mode(), 7);
    w.set_grounded(1);
    recomp::store_s32(rdram, kCounters + 4 * 13, 5);
    recomp::call<void>(rdram, &ctx, func_80074EE0, o.address(), kSlot);
    EXPECT_EQ(std::make_tuple(o.player_mode(), o.anim_id()), std::make_tuple(std::uint16_t{4}, std::int16_t{8}));
}

TEST_F(AttackTest, ProjectilesOfTheTypes) {
    w.set_heading(90.0f);
    o.set_type(1);  // the front point at 25 above the given height, 10 ahead
    recomp::call<void>(rdram, &ctx, func_800751DC, o.address(), kSlot, 100.0f);
    ASSERT_EQ(fakes.spawned.size(), 1u);
    EXPECT_EQ(std::make_tuple(fakes.spawned[0].shadow, fakes.spawned[0].type, fakes.spawned[0].at.y),
              std::make_tuple(game::ShadowChild::kWith, 300u, 125.0f));
    EXPECT_NEAR(fakes.spawned[0].at.x, 10.0f, 1e-4);
    EXPECT_EQ(game::GameObject::element(rdram, game::kGameObjects, 50).vars(1), kSlot);

    // Type 4: the central object and four satellites at 45, 135, 225 and 315 degrees off the heading.
    fakes.spawned.clear();
    o.set_type(4);
    w.set_heading(0.0f);
    recomp::call<void>(rdram, &ctx, func_800751DC, o.address(), kSlot, 0.0f);
    ASSERT_EQ(fakes.spawned.size(), 5u);
    EXPECT_EQ(fakes.spawned[0].shadow, game::ShadowChild::kWithout);
    for (std::uint32_t i = 0; i < 4; i++) {
        const auto sat = game::GameObject::element(rdram, game::kGameObjects, 52 + i);  // after the type-1 shot (50) and the centre (51)
        EXPECT_EQ(std::make_tuple(sat.type(), sat.vars(1), recomp::bits_float(sat.vars(3))),
                  std::make_tuple(std::uint16_t{301}, kSlot, 45.0f + 90.0f * static_cast<float>(i)));
    }

    // Type 2: a failed partner leaves -1 with the first object.
    fakes.spawned.clear();
    o.set_type(2);
    fakes.spawn_slots = {60, -1};  // the partner's spawn fails
    fakes.next_slot = 61;
    recomp::call<void>(rdram, &ctx, func_800751DC, o.address(), kSlot, 0.0f);
    EXPECT_EQ(game::GameObject::element(rdram, game::kGameObjects, 60).vars(3), 0xFFFFFFFFu);
}

TEST_F(AttackTest, AimAssistConeAcrossTheBoundary) {
    const auto at = [&](std::uint32_t slot, float x, float z) { place(slot, 1, x, 0.0f, z); };
    w.set_heading(5.0f);  // a cone of 25 degrees each side: 340..30, across 0
    at(20, -28.0f, 96.0f);  // bearing 344, 100 away
    at(21, 35.0f, 35.0f);   // bearing 45: outside, though nearer
    at(22, 28.0f, 96.0f);   // bearing 16, as near as slot 20
    recomp::call<void>(rdram, &ctx, func_80075FB0, o.address(), 25.0f, 400.0f);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.r[2]), 344);  // the tie keeps the earlier slot
    recomp::call<void>(rdram, &ctx, func_80075FB0, o.address(), 25.0f, 100.0f);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.r[2]), -1);  // none nearer than the range
    object(20).set_flags(0x100);
    recomp::call<void>(rdram, &ctx, func_80075FB0, o.address(), 25.0f, 400.0f);
    EXPECT_EQ(static_cast<std::int32_t>(ctx.r[2]), 16);  // a culled object is passed over
}

}  // namespace attacks_test
}  // namespace
