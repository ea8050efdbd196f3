// The object damage routine: immunity, the floor at zero, the 16-bit wrap, the health filter and
// the defeat style.
#include <cstdint>
#include <tuple>

#include <gtest/gtest.h>

#include "port_hooks/cheat_hooks.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recompiled/objects/object_fixture.hpp"

namespace {

class ObjectDamageTest : public test::ObjectTest {
protected:
    ~ObjectDamageTest() override { zentorik::game_hooks::install_hook_policy({}); }

    // Damages the object in slot 40 (with the immunity and hit points given) and returns its hit
    // points and defeat style afterwards.
    std::tuple<std::int32_t, int> damage(std::uint32_t immunity, std::int32_t hit_points, std::int32_t amount,
                                         std::uint32_t mask, std::uint32_t slot = 40) {
        const auto o = place(slot, 200, 0.0f, 0.0f, 0.0f);
        o.set_immunity(immunity);
        o.set_hit_points(hit_points);
        recomp::store_u8(rdram, game::kDefeatStyles + slot, 4);
        const auto address = recomp::call<std::uint32_t>(rdram, &ctx, func_80030D0C, slot, amount, mask);
        EXPECT_EQ(address, o.address());
        return {o.hit_points(), recomp::load_u8(rdram, game::kDefeatStyles + slot)};
    }
};

TEST_F(ObjectDamageTest, ImmunityFloorAndWrap) {
    struct Case {
        std::uint32_t immunity;
        std::int32_t hit_points, amount;
        std::uint32_t mask;
        std::tuple<std::int32_t, int> expected;
    };
    const Case cases[] = {
        {0x200, 30, 10, 0x0, {30, 4}},     // immune to everything: untouched, style kept
        {0x210, 30, 10, 0x2, {30, 4}},
        {0x010, 30, 25, 0x10, {30, 4}},    // immune to the strike
        {0x010, 30, 10, 0x2, {20, 0}},     // but not to the shots
        {0x000, 5, 10, 0x2, {0, 0}},       // never below zero
        {0x000, 40000, 1, 0x2, {0, 0}},    // 39,999 is negative as a halfword
        {0x000, 32768, 1, 0x2, {32767, 0}},
        {0x000, 0, 0, 0x8, {0, 0}},        // the style is reset even without a change
        {0x000, 70000, 1, 0x2, {4463, 0}},  // 69,999 keeps its low 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit_points);
        EXPECT_EQ(damage(c.immunity, c.hit_points, c.amount, c.mask), c.expected);
    }
}

TEST_F(ObjectDamageTest, TheHealthFilterDecidesTheCurrentCharactersStore) {
    zentorik::game_hooks::install_hook_policy({.cheat_flags = [] { return zentorik::cheats::kInfiniteHealth; }});
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_object_slot(7);
    EXPECT_EQ(damage(0, 100, 10, 0x2, 7), std::make_tuple(250, 0));
    EXPECT_EQ(damage(0, 100, 10, 0x2, 40), std::make_tuple(90, 0));
}

}  // namespace
