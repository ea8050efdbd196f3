// Objects whose whole behaviour is a reaction to a touch: one swells while touched and pops at
// scale 4, one pushes its toucher away, harder the closer it is, and a spinning pickup that records
// its progress flag and puts the toucher into the collecting mode. Behaviour callbacks (a0 = slot),
// game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;

namespace {
namespace touch_reactions {

constexpr float kPopScale = 4.0f;
constexpr std::uint32_t kPopSound = 227, kPopChannel = 3;
constexpr float kPushStrength = 350.0f;
constexpr float kNearest = 120.0f;  // distances below this push as hard as this one
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
constexpr std::uint16_t kCollectedMode = 15;

using game::actors::contact;
using game::plus;

void set_scale(const GameObject& o, float x) {
    o.set_scale(0, x);
    o.set_scale(1, x);
    o.set_scale(2, x);
}

}  // namespace touch_reactions
}  // namespace

// Inflating object: swells a step a frame while touched and pops past scale 4 (then spins away as
// a defeated object does); shrinks back to its first size when left alone.
void func_8002F4C8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace touch_reactions;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x20);
    if (!o) {
        return;
    }
    const game::InflatingWords w(rdram, o->address());
    if (o->state() == 0) {
        w.set_spawn_scale(o->scale(0));
        o->set_state(1);
    }
    if (o->state() != 1) {
        return;
    }
    if (contact(rdram, slot, 4) == -1) {
        if (o->scale(0) == w.spawn_scale()) {
            return;
        }
        float x = plus(o->scale(0), -game::kDeflateStep.load(rdram));
        if (w.spawn_scale() > x) {
            x = w.spawn_scale();
        }
        set_scale(*o, x);
        return;
    }
    float x = plus(o->scale(0), game::kInflateStep.load(rdram));
    if (kPopScale < x) {
        x = kPopScale;
        game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002D7AC);
        game::play_sound(rdram, ctx, kPopSound, kPopChannel);
    }
    set_scale(*o, x);
}

// Repelling object: pushes the object touching it away along the heading from it, with 350 over
// the distance (the distance taken as at least 120).
void func_8002FAAC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace touch_reactions;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o) {
        return;
    }
    const std::int16_t toucher = contact(rdram, slot, 0);
    if (toucher == -1) {
        return;
    }
    const auto t = obj::slot_object(rdram, toucher, __func__);
    if (!t) {
        return;
    }
    const auto dx = static_cast<std::int16_t>(recomp::trunc_to_s32(t->pos(0) - o->pos(0)));
    const auto dz = static_cast<std::int16_t>(recomp::trunc_to_s32(t->pos(2) - o->pos(2)));
    const auto h = game::vector_heading(rdram, ctx, std::int32_t{dz}, std::int32_t{dx});
    const float fx = recomp::s32_to_f32(dx), fz = recomp::s32_to_f32(dz);
    float dist = game::square_root(rdram, ctx, fx * fx + fz * fz);
    if (dist < kNearest) {
        dist = kNearest;
    }
    const float push = kPushStrength / dist;
    const float a = recomp::f64_to_f32(recomp::s32_to_f64(h) * kDegreesToRadians);
    const game::PlayerObject p(rdram, t->address());
    p.set_displacement(0, p.displacement(0) + push * game::sine(rdram, ctx, a));
    p.set_displacement(2, p.displacement(2) + push * game::cosine(rdram, ctx, a));
}

// Pickup: turns a degree a frame; the first touch frees it, sets the progress flag of its type and
// puts the toucher into the collecting mode.
void func_8002FC18(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace touch_reactions;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x20);
    if (!o) {
        return;
    }
    o->set_rotation(1, game::wrap_angle(rdram, ctx, o->rotation(1) + 1.0f));
    const std::int16_t toucher = contact(rdram, slot, 0);
    if (toucher == -1) {
        return;
    }
    const std::uint16_t type = o->type();
    game::free_object(rdram, ctx, slot);
    recomp::call(rdram, ctx, func_80076F2C, std::uint32_t{type});
    if (const auto t = obj::slot_object(rdram, toucher, __func__)) {
        t->set_anim_countdown(0);
        t->set_anim_id(0);
        t->set_player_mode(kCollectedMode);
        t->set_anim_frame(0);
    }
}
