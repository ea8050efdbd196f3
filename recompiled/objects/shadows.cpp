// The shadow placer: a behaviour that keeps a shadow object on the ground under its parent,
// tilted to the slope, and shrinks it with the parent's height above it. Game thread only (the
// spawns and the object manager's display pass call it).
#include <cmath>
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {

constexpr float kCastHeight = 5.0f, kReach = -300.0f, kShadowRange = 300.0f;
constexpr double kLift = 0.5;

// Exact comparison, in which a NaN counts as moved. A new object's previous position is set one
// unit off its position, so its shadow gets a first placement without any movement.
bool moved(const GameObject& o) {
    for (std::uint32_t i = 0; i < 3; i++) {
        if (!(o.pos(i) == o.previous_pos(i))) {
            return true;
        }
    }
    return false;
}

double slope_factor(std::uint8_t* rdram, std::uint32_t i) { return game::kShadowSlopeFactors.load(rdram, i); }

}  // namespace

// Places a shadow under its parent; frees it once the parent is gone.
void func_80028D80(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto shadow = obj::slot_object(rdram, slot, __func__);
    if (!shadow) {
        return;
    }
    // Behaviour word 0 of the shadow holds the parent's slot, stored when the shadow was attached.
    const auto parent = obj::slot_object(rdram, static_cast<std::int32_t>(shadow->vars(0)), __func__);
    if (!parent || static_cast<std::int16_t>(parent->in_use()) == 0) {
        game::free_object(rdram, ctx, slot);
        return;
    }
    // The ground is looked up only after the parent has moved; the scale below is renewed on each
    // call.
    if (moved(*parent)) {
        shadow->set_pos(0, parent->pos(0));
        shadow->set_pos(2, parent->pos(2));
        // Refers to the record whose address the next call receives, so its fields are read only
        // after that call.
        const game::GroundHit ground(rdram, game::kCollisionResult);
        recomp::call<void>(rdram, ctx, func_8001B734, game::kCollisionResult.address,
                           game::PlayState(rdram, game::kPlayState).stage(), parent->pos(0),
                           parent->pos(1) + kCastHeight, parent->pos(2), kReach);
        if (ground.hit() != 0) {
            shadow->set_flags(shadow->flags() & ~obj::kHidden);
            shadow->set_pos(1, game::plus(ground.height(), kLift));
            const float ny = ground.normal(1);
            // For a unit normal this is the tangent of its angle above the horizontal: ny = 0.6
            // gives 0.6 / 0.8 = 0.75. On level ground ny = 1 makes the divisor 0 and the quotient
            // infinite.
            const float t = ny / std::sqrt(1.0f - ny * ny);
            const float a = recomp::call<float>(rdram, ctx, func_8000AE70, t);
            shadow->set_rotation(2, recomp::f64_to_f32(-(slope_factor(rdram, 0) - recomp::f32_to_f64(a)) *
                                                       slope_factor(rdram, 1) / slope_factor(rdram, 2)));
            const float b = recomp::call<float>(rdram, ctx, func_8000B038, ground.normal(2), ground.normal(0));
            shadow->set_rotation(1, recomp::f64_to_f32(-recomp::f32_to_f64(b) * 360.0 / slope_factor(rdram, 3)));
        } else {
            // With no ground found the shadow is hidden and takes the parent's own position, which
            // makes the height below 0. A later hit shows it again.
            shadow->set_flags(shadow->flags() | obj::kHidden);
            for (std::uint32_t i = 0; i < 3; i++) {
                shadow->set_pos(i, parent->pos(i));
            }
        }
    }
    const float height = parent->pos(1) - shadow->pos(1);
    const auto info = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, parent->type());
    // The size falls linearly with height: a parent 150 above its shadow gives a factor of 0.5,
    // and one 300 above gives 0. The type's shadow factor and the parent's x scale multiply it.
    const float s = (kShadowRange - height) / kShadowRange * info.shadow_factor() * parent->scale(0);
    // Only x and z are rescaled; y keeps the scale it was given at the spawn.
    shadow->set_scale(2, s);
    shadow->set_scale(0, s);
}
