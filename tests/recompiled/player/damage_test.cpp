// The player's damage step: hazards, a stomp and a hurting contact, the special-music period, the
// cooldown, and the death check that starts the miss.
#include <cstdint>
#include <tuple>

#include <gtest/gtest.h>

#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/world_records.hpp"
#include "support/game_fakes.hpp"

namespace {
namespace damage_test {

using game::PlayerObject;

constexpr std::uint32_t kSlot = 2, kType = 3, kEnemy = 30;
constexpr double kPi = 3.14159265358979323846;

class DamageTest : public test::ObjectTest {
protected:
    const game::GameObject o = place(kSlot, kType, 0.0f, 0.0f, 0.0f);
    const PlayerObject w{rdram, o.address()};
    test::GameFakes fakes{test::Routine::kPlaySound};

    DamageTest() {
        w.set_character(1);
        recomp::store_f32(rdram, game::kGravity, 4.0f);
        recomp::store_f64(rdram, game::kKnockbackRadians, kPi);
        recomp::store_f64(rdram, game::kKnockbackRadians + 8, 180.0);
        game::PlayerParams::element(rdram, game::kPlayerParams, kType).set_damage_factor(1.0f);
        o.set_hit_points(100);
        o.set_player_mode(1);
        for (std::uint32_t c = 0; c < 7; c++) recomp::store_s16(rdram, game::kContactLists + 2 * (7 * kSlot + c), -1);
    }
    game::CollisionResult record() const {
        return game::CollisionResult(rdram, game::CharacterRecord::element(rdram, game::kCharacterRecords, 1).collision_address());
    }
    void touch(std::uint32_t which, std::int16_t slot) const {
        recomp::store_s16(rdram, game::kContactLists + 2 * (7 * kSlot + which), slot);
    }
    void step() { recomp::call<void>(rdram, &ctx, func_80073F28, kSlot); }
};

TEST_F(DamageTest, Hazards) {
    record().set_value(255.0f);
    step();
    EXPECT_EQ(std::make_tuple(o.hit_points(), o.player_mode(), o.velocity(1), w.damage_cooldown(), w.anim_sequence()),
              std::make_tuple(50, std::uint16_t{10}, 32.0f, std::int16_t{70}, std::uint8_t{2}));
    w.set_damage_cooldown(0);
    record().set_value(254.0f);
    step();
    EXPECT_EQ(std::make_tuple(o.hit_points(), o.velocity(1)), std::make_tuple(30, 7.0f));
    w.set_damage_cooldown(0);
    o.set_hit_points(20);
    o.set_velocity(1, 0.0f);
    step();  // nothing left: no hop, and the miss in the same frame
    EXPECT_EQ(std::make_tuple(o.hit_points(), o.velocity(1), o.player_mode(), w.miss_kind()),
              std::make_tuple(0, 0.0f, std::uint16_t{11}, std::uint8_t{3}));
}

TEST_F(DamageTest, CooldownAndSpecialMusic) {
    record().set_value(255.0f);
    o.set_hit_points(0);
    w.set_damage_cooldown(1);
    step();  // the frame the cooldown expires: no death check
    EXPECT_EQ(std::make_tuple(w.damage_cooldown(), o.player_mode()), std::make_tuple(std::int16_t{0}, std::uint16_t{1}));
    w.set_damage_cooldown(5);
    game::PlayerPlayState(rdram, game::kPlayState).set_special_music(100);
    step();
    EXPECT_EQ(std::make_tuple(w.damage_cooldown(), o.player_mode()), std::make_tuple(std::int16_t{4}, std::uint16_t{1}));
}

TEST_F(DamageTest, StompsAndHurtingContacts) {
    const auto enemy = place(kEnemy, 1, 0.0f, 0.0f, -10.0f);
    enemy.set_hit_points(15);
    enemy.set_word08(0x80);
    enemy.set_contact_damage(25);
    o.set_player_mode(6);
    touch(2, kEnemy);
    step();
    EXPECT_EQ(std::make_tuple(enemy.hit_points(), recomp::load_u8(rdram, game::kDefeatStyles + kEnemy), o.player_mode(), o.velocity(1)),
              std::make_tuple(5, std::uint8_t{6}, std::uint16_t{20}, 50.0f));
    EXPECT_EQ(w.damage_cooldown(), 0);  // a stomp starts no cooldown

    // Rising from a jump (the hold still counting) the same contact hurts.
    o.set_player_mode(6);
    w.set_jump_hold(3);
    step();
    EXPECT_EQ(std::make_tuple(o.hit_points(), o.player_mode(), w.damage_cooldown()),
              std::make_tuple(75, std::uint16_t{10}, std::int16_t{70}));
    EXPECT_NEAR(w.speed_z(), 800.0f, 1e-2);  // pushed away from the enemy, along +z

    // Reported only as the second contact, it can never be stomped.
    w.set_damage_cooldown(0);
    w.set_jump_hold(0);
    o.set_player_mode(6);
    touch(2, -1);
    touch(5, kEnemy);
    step();
    EXPECT_EQ(o.hit_points(), 50);
}

}  // namespace damage_test
}  // namespace
