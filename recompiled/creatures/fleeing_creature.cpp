// The wandering creature that flees: walks to random points within 50 of its home, and cries out
// and runs from a projectile that comes within 200 (faster within 120). Its steps go through the
// stage collision test. Behaviour callback (a0 = slot), game thread only.
#include <cmath>
#include <cstdint>
#include <optional>

#include "creatures/creature_moves.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::FleeingCreatureWords;
using game::GameObject;

namespace {
namespace fleeing_creature {

using namespace game::actors::creatures;

constexpr std::uint32_t kWanderSpan = 100;
constexpr float kWanderHalf = 50.0f, kArrival = 40.0f;
constexpr float kWalkSpeed = 1.0f, kRunSpeed = 4.0f, kDashSpeed = 8.0f, kFallSpeed = -30.0f;
constexpr float kWalkTurn = 60.0f, kRunTurn = 30.0f;
constexpr float kThreatRange = 200.0f, kDashRange = 120.0f, kLostRange = 250.0f;
constexpr float kRadius = 10.0f;
constexpr std::uint32_t kCry = 70;

enum State : std::int32_t { kTakeHome = 0, kChoose = 1, kWalk = 2, kFlee = 4 };

// A step along the heading at the speed, falling, through the stage collision test: a hit puts
// the creature where the test leaves it, otherwise it moves by its velocity.
void step_with_collision(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, float speed) {
    game::set_velocity(rdram, ctx, slot, speed, kFallSpeed);
    const game::CollisionResult hit(rdram, game::kCollisionResult);
    const std::uint32_t stage = game::PlayState(rdram, game::kPlayState).stage();
    recomp::call(rdram, ctx, func_800180F0, hit.address(), stage, kRadius, o.pos(0), o.pos(1), o.pos(2), o.velocity(0),
                 o.velocity(1), o.velocity(2));
    if (hit.hits() != 0) {
        for (std::uint32_t i = 0; i < 3; i++) o.set_pos(i, hit.position(i));
    } else {
        game::move_by_velocity(rdram, ctx, slot);
    }
}

// Turns by 1/n of the folded difference toward the heading.
void turn_by_part(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float heading, float n) {
    const float d = game::heading_difference(rdram, ctx, o.rotation(1), heading);
    o.set_rotation(1, game::wrap_angle(rdram, ctx, o.rotation(1) + d / n));
}

void flee(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const FleeingCreatureWords& w) {
    const std::int32_t from = w.threat();
    const auto threat = from == -1 ? std::nullopt : obj::slot_object(rdram, from, "func_8003EB68");
    if (!threat || threat->in_use() == 0) {
        o.set_state(kChoose);
        return;
    }
    turn_by_part(rdram, ctx, o, heading_to_point(rdram, ctx, threat->pos(0), threat->pos(2), o.pos(0), o.pos(2)), kRunTurn);
    const bool close = game::nearest_of_kind(rdram, ctx, game::kinds::kProjectiles, slot, kDashRange) != -1;
    step_with_collision(rdram, ctx, slot, o, close ? kDashSpeed : kRunSpeed);
    w.set_threat(game::nearest_of_kind(rdram, ctx, game::kinds::kProjectiles, slot, kLostRange));
    // As the game has it: the creature wanders again while a projectile is still within 250,
    // and stays fleeing once none is.
    if (w.threat() != -1) {
        o.set_state(kChoose);
    }
}

}  // namespace fleeing_creature
}  // namespace

// Wandering creature that flees: wanders around its home and runs from nearby projectiles.
void func_8003EB68(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace fleeing_creature;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x40);
    if (!o) {
        return;
    }
    const FleeingCreatureWords w(rdram, o->address());
    switch (o->state()) {
    case kTakeHome:
        w.set_home_x(o->pos(0));
        w.set_home_z(o->pos(2));
        o->set_state(kChoose);
        break;
    case kChoose:
        w.set_target_x((game::random_float_below(rdram, ctx, kWanderSpan) + w.home_x()) - kWanderHalf);
        w.set_target_z((game::random_float_below(rdram, ctx, kWanderSpan) + w.home_z()) - kWanderHalf);
        o->set_state(kWalk);
        break;
    case kWalk: {
        turn_by_part(rdram, ctx, *o, heading_to_point(rdram, ctx, o->pos(0), o->pos(2), w.target_x(), w.target_z()), kWalkTurn);
        step_with_collision(rdram, ctx, slot, *o, kWalkSpeed);
        const float dx = w.target_x() - o->pos(0), dz = w.target_z() - o->pos(2);
        if (std::sqrt(dx * dx + dz * dz) < kArrival) {
            o->set_state(kChoose);
        }
        break;
    }
    case kFlee:
        flee(rdram, ctx, slot, *o, w);
        break;
    default:
        break;
    }
    w.set_threat(game::nearest_of_kind(rdram, ctx, game::kinds::kProjectiles, slot, kThreatRange));
    if (w.threat() != -1) {
        game::play_sound_following(rdram, ctx, kCry, game::actors::creatures::kCreatureChannel, slot);
        o->set_state(kFlee);
    }
}
