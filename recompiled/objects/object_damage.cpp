// The one way behaviours take hit points from another object: two immunity tests, hit points that
// never go below zero (kept to 16 bits as the game keeps them), the port's health filter, and the
// default defeat style. Game thread only (the shots, strikes and missiles, and the player code).
#include <cstdint>

#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"

namespace {
namespace object_damage {

constexpr std::uint32_t kImmuneToAll = 0x200;
constexpr std::uint8_t kDefaultDefeat = 0;

}  // namespace object_damage
}  // namespace

// Damages object a0 by a1 hit points unless its immunity has bit 0x200 or a bit of mask a2; the
// defeat that follows takes the default reaction.
void func_80030D0C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace object_damage;
    const auto [a0, a1, mask] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::int32_t slot = game::objects::slot_argument(a0);
    const auto amount = static_cast<std::int16_t>(a1 & 0xFFFF);
    recomp::set_result(ctx, game::objects::slot_address(slot));
    const auto target = game::objects::slot_object(rdram, slot, __func__);
    if (!target || (target->immunity() & kImmuneToAll) != 0 || (target->immunity() & mask) != 0) {
        return;
    }
    std::int32_t left = static_cast<std::int16_t>(recomp::low_half(static_cast<std::uint32_t>(target->hit_points() - amount)));
    if (left < 0) {
        left = 0;
    }
    target->set_hit_points(zentorik::cheats::filter_health_store(rdram, target->hit_points_address(), left));
    recomp::store_u8(rdram, game::kDefeatStyles + static_cast<std::uint32_t>(slot), kDefaultDefeat);
}
