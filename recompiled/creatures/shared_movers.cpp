// The movers the creatures and bosses share (by the velocity through the stage's sphere or move
// test), the spray of twelve falling fragments and the fragments themselves, and the half-clear
// alpha. Direct calls and one behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace cr = game::behaviours;
using game::GameObject;

namespace {
namespace shared_movers {

constexpr float kSphereRadius = 13.0f;
constexpr std::uint16_t kFragments = 12;
constexpr std::uint16_t kFragmentsWithoutShare = 6;  // the first six get none of the source's motion
constexpr double kSprayScale = 2.5;
constexpr std::int32_t kFragmentLife = 30;
constexpr double kFragmentFall = 0.25;
constexpr std::uint8_t kHalfClear = 170;

// Fragment states.
constexpr std::int32_t kFragmentSetUp = 0;
constexpr std::int32_t kFragmentFalling = 1;

// The position the last stage test reached.
void take_reached_position(std::uint8_t* rdram, const GameObject& o) {
    const game::CollisionResult r(rdram, game::kCollisionResult);
    o.set_pos(0, r.position(0));
    o.set_pos(1, r.position(1));
    o.set_pos(2, r.position(2));
}

// Moves an object by its velocity through the sphere test of radius 13.
void move_with_sphere(std::uint8_t* rdram, RegisterContext* ctx, const char* function) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const auto o = obj::object_at(rdram, address, function);
    if (!o) {
        return;
    }
    recomp::call(rdram, ctx, func_800180F0, game::kCollisionResult.address, cr::stage(rdram), kSphereRadius, o->pos(0), o->pos(1),
                 o->pos(2), o->velocity(0), o->velocity(1), o->velocity(2));
    take_reached_position(rdram, *o);
}

// One fragment's velocity: a random spread across, a rise scaled by the spray's size.
void throw_fragment(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& fragment, float size) {
    const double unit = game::kFragmentSpeedUnit.load(rdram);
    const std::uint32_t r1 = game::random_number(rdram, ctx);
    fragment.set_velocity(0, game::times(recomp::u32_to_f32(r1 % 100) - 50.0f, unit));
    const std::uint32_t r2 = game::random_number(rdram, ctx);
    const double rise = recomp::f32_to_f64(size) * kSprayScale * (recomp::f32_to_f64(recomp::u32_to_f32(r2 % 60)) * unit);
    fragment.set_velocity(1, recomp::f64_to_f32(rise));
    const std::uint32_t r3 = game::random_number(rdram, ctx);
    fragment.set_velocity(2, game::times(recomp::u32_to_f32(r3 % 100) - 50.0f, unit));
}

}  // namespace shared_movers
}  // namespace

// Moves an object by its velocity, pushed out of the stage as a sphere of radius 13.
void func_800545DC(std::uint8_t* rdram, RegisterContext* ctx) { shared_movers::move_with_sphere(rdram, ctx, __func__); }

// The same mover at its second address.
void func_80056894(std::uint8_t* rdram, RegisterContext* ctx) { shared_movers::move_with_sphere(rdram, ctx, __func__); }

// Moves an object by its velocity through the stage's move test.
void func_80059760(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    recomp::call(rdram, ctx, func_80016EB8, game::kCollisionResult.address, cr::stage(rdram), o->pos(0), o->pos(1), o->pos(2),
                 o->velocity(0), o->velocity(1), o->velocity(2));
    shared_movers::take_reached_position(rdram, *o);
}

// Throws twelve half-clear fragments out of an object, sized by its behaviour word 3; the second
// six also carry the object's own motion across.
void func_800597E0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace shared_movers;
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const auto source = obj::object_at(rdram, address, __func__);
    if (!source) {
        return;
    }
    const float size = game::Fragment(rdram, source->address()).spray_size();
    for (std::uint16_t i = 0; i < kFragments; i++) {
        const auto fragment = game::spawn(rdram, ctx, __func__, game::kinds::kEffects, game::types::kSpark, {source->pos(0), source->pos(1), source->pos(2)});
        if (!fragment) {
            continue;
        }
        recomp::call(rdram, ctx, func_80059F18, fragment->slot);
        throw_fragment(rdram, ctx, fragment->object, size);
        if (i >= kFragmentsWithoutShare) {
            fragment->object.set_velocity(0, fragment->object.velocity(0) + source->velocity(0));
            fragment->object.set_velocity(2, fragment->object.velocity(2) + source->velocity(2));
        }
        game::set_behaviour(rdram, ctx, fragment->slot, game::address_of::func_80059A60);
        game::set_scale(rdram, ctx, fragment->slot, game::times(size, kSprayScale));
    }
}

// A fragment: falls and moves freely (through the stage) for 30 frames, freed in its 31st.
void func_80059A60(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace shared_movers;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o) {
        return;
    }
    const game::Fragment fragment(rdram, o->address());
    switch (o->state()) {
        case kFragmentSetUp:
            fragment.set_life(kFragmentLife);
            o->set_state(kFragmentFalling);
            break;
        case kFragmentFalling:
            fragment.set_life(fragment.life() - 1);
            if (fragment.life() <= 0) {
                game::free_object(rdram, ctx, slot);
            }
            o->set_velocity(1, game::minus(o->velocity(1), recomp::f32_to_f64(cr::gravity(rdram)) * kFragmentFall));
            game::move_by_velocity(rdram, ctx, slot);
            break;
        default:
            break;
    }
}

// Makes an object half clear (alpha 170).
void func_80059F18(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    // The game addresses the slot from the low halfword without a range check; a slot outside the
    // 256 is reported and left alone.
    if (const auto o = obj::slot_object(rdram, obj::slot_argument(a0), __func__)) {
        o->set_colour(3, shared_movers::kHalfClear);
    }
}
