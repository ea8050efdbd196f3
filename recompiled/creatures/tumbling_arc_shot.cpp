// The tumbling arc shot: flies along its yaw at 4 on a falling arc, tumbling 40 degrees a frame,
// and vanishes where its path meets the stage. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace cr = game::behaviours;

namespace {
namespace tumbling_arc_shot {

// States.
constexpr std::int32_t kSetUp = 0;
constexpr std::int32_t kFly = 1;

constexpr float kSpeed = 4.0f;
constexpr float kTumble = 40.0f;

}  // namespace tumbling_arc_shot
}  // namespace

// Tumbling arc shot: set up on its first frame and fly on every frame.
void func_80044930(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace tumbling_arc_shot;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x38);
    if (!o) {
        return;
    }
    const game::ArcShot w(rdram, o->address());
    if (o->state() == kSetUp) {
        o->set_state(kFly);
        w.set_rise(1.0f);
    } else if (o->state() != kFly) {
        return;
    }
    w.set_rise(game::minus(w.rise(), game::kArcShotGravity.load(rdram)));
    game::set_velocity(rdram, ctx, slot, kSpeed, w.rise());
    if (cr::segment_test(rdram, ctx, *o) == 0) {
        o->set_rotation(0, cr::wrap_degrees(o->rotation(0) + kTumble));
        game::move_by_velocity(rdram, ctx, slot);
    } else {
        game::free_object(rdram, ctx, slot);
    }
}
