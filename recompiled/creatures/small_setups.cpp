// Two small set-ups: one prepares the shared object motion routine's values from its placed
// wander ranges and then hands every frame to the routine; the other only starts its animation.
// Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_moves.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"

namespace {
namespace small_setups {

constexpr std::int16_t kMoverBank = 43, kIdleBank = 32;
constexpr float kSpeed = 2.0f, kTurnDivisor = 32.0f, kArrival = 200.0f;

}  // namespace small_setups
}  // namespace

// Motion set-up: the wander ranges placed in the target words become the motion routine's
// ranges, with its speeds, turn and arrival; then the routine moves the object every frame.
void func_80040AB8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace small_setups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o) {
        return;
    }
    const game::ObjectMover m(rdram, o->address());
    switch (o->state()) {
    case 0:
        m.set_wander_half_x(m.point_b(0));
        m.set_wander_height(m.point_b(1));
        m.set_wander_half_z(m.point_b(2));
        m.set_speed(kSpeed);
        m.set_max_rise(game::kMotionSetupRiseLimit.load(rdram));
        m.set_rise_step(game::kMotionSetupRiseStep.load(rdram));
        m.set_turn_divisor(kTurnDivisor);
        m.set_arrival(kArrival);
        game::actors::creatures::animate(rdram, ctx, slot, *o, kMoverBank, 0);
        o->set_state(1);
        break;
    case 1:
        recomp::call(rdram, ctx, func_80021B90, slot);
        break;
    default:
        break;
    }
}

// Idle animated object: starts its animation once and stays as it is.
void func_80041790(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace small_setups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (o && o->state() == 0) {
        game::actors::creatures::animate(rdram, ctx, slot, *o, kIdleBank, 0);
        o->set_state(1);
    }
}
