// The rising effects: a puff released at a random point around an object, which rises, fades and
// grows by its own behaviour until it frees itself. Called by set pieces and other behaviours on
// the game thread.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/game_division.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace rising_effects {

namespace obj = game::objects;

constexpr std::uint32_t kOtherDrawLimit = 0x20;
constexpr float kRiseSpeed = 3.0f;

// One puff around the object at an address: offsets of a spread's width from three random draws,
// the scale from the spread and the factor at scale_factor, rising at the vertical speed.
void release(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t object, float spread, float height,
             std::uint32_t scale_factor, float vertical_speed, const char* function) {
    const auto o = obj::object_at(rdram, object, function);
    if (!o) {
        return;
    }
    // The spread's whole part as a signed halfword, then as an unsigned divisor. Stage data can
    // make it 0: the remainder is then the draw itself, with no trap.
    const auto divisor = static_cast<std::uint32_t>(
        static_cast<std::int32_t>(static_cast<std::int16_t>(recomp::low_half(static_cast<std::uint32_t>(recomp::trunc_to_s32(spread))))));
    float offset[3];
    for (float& d : offset) {
        const auto r = game::random_number(rdram, ctx);
        d = recomp::u32_to_f32(game::console_remainder_u32(r, divisor)) - spread / 2.0f;
    }
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kFlame, {o->pos(0) + offset[0], o->pos(1) + height + offset[1], o->pos(2) + offset[2]});
    if (slot == -1) {
        return;  // no room: no puff this time, and nothing to report
    }
    const auto puff = obj::slot_object(rdram, slot, function);
    if (!puff) {
        return;
    }
    puff->set_flags(puff->flags() | obj::kFreedWhenFar | kOtherDrawLimit);
    const float scale = recomp::f64_to_f32(0.5 * recomp::f32_to_f64(spread) * recomp::load_f64(rdram, scale_factor));
    game::set_scale(rdram, ctx, slot, scale);
    game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CB3C);
    game::set_velocity(rdram, ctx, slot, 0.0f, vertical_speed);
}

}  // namespace rising_effects
}  // namespace

// Releases a rising puff around an object (a0 = its address) at a spread and height offset.
void func_80068264(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [object, spread, height] = recomp::args<std::uint32_t, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    rising_effects::release(rdram, ctx, object, spread, height, game::kRisingEffectScale, rising_effects::kRiseSpeed, __func__);
}

// The same with its own scale and a vertical speed from the second stack word; a3 and the first
// stack word are not read.
void func_8006846C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [object, spread, height, unused_a3, unused_word, speed] =
        recomp::args<std::uint32_t, float, float, std::uint32_t, std::uint32_t, float>(rdram, ctx);
    static_cast<void>(unused_a3);
    static_cast<void>(unused_word);
    recomp::Frame frame(ctx, 0x40);
    rising_effects::release(rdram, ctx, object, spread, height, game::kRisingEffectWideScale, speed, __func__);
}
