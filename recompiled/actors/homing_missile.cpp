// The player's homing missile: flies for up to 180 frames along its pitch and yaw, steers toward the
// nearest target of slots 20 to 39 after its first 15 frames, leaves a sinking puff every fourth
// frame, damages what it touches and vanishes on the stage or at its time-out. Behaviour callbacks
// (a0 = slot) and their two geometry routines, game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::TimedWords;

namespace {
namespace homing_missile {

constexpr std::int32_t kFlightFrames = 180;
constexpr std::int32_t kSteerBelow = 165;  // frames left below which the missile steers
constexpr float kSearchRadius = 200.0f;
constexpr float kSpeed = 5.0f;
constexpr float kAimAbove = 16.0f;
constexpr float kTurnDivisor = 15.0f;
constexpr std::uint32_t kContactEntry = 2;  // the contact list's halfword +0x04
constexpr std::int32_t kDamage = 10;
constexpr std::uint32_t kDamageMask = 0x400;
constexpr std::uint16_t kStruck = 0x04;  // the collision record a shot struck
constexpr float kPuffScale = 0.08f;
constexpr std::int32_t kPuffFrames = 40;
constexpr float kPuffSink = 0.5f;

using game::actors::contact;
using game::radians;

// The whole-degree heading of (x, z), taken as an unsigned value.
float heading(std::uint8_t* rdram, RegisterContext* ctx, float z, float x) {
    return recomp::u32_to_f32(
        static_cast<std::uint32_t>(game::vector_heading(rdram, ctx, recomp::trunc_to_s32(z), recomp::trunc_to_s32(x))));
}

// Marks the stage's collision record that the sweep met as struck.
void mark_struck(std::uint8_t* rdram, const game::CollisionResult& r) {
    const std::uint16_t index = r.last_placement();
    if (index >= game::kAreaOrder.count()) {
        obj::report_once("homing missile: the stage surface it met is past the 100 collision records; none is marked");
        return;
    }
    const auto piece = game::AreaState::element(rdram, game::kAreaStates, index);
    piece.set_flags(static_cast<std::uint16_t>(piece.flags() | kStruck));
}

void vanish(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CDE0);
}

// One frame of flight: steer (after the first 15 frames), set the velocity, sweep the stage and
// move, or vanish where the sweep met a surface.
void fly(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, std::int32_t frames_left) {
    if (frames_left < kSteerBelow) {
        const auto target = recomp::call<std::int32_t>(rdram, ctx, func_800761BC, o.address(), recomp::float_bits(kSearchRadius));
        if (target != -1 && obj::is_slot(target)) {
            recomp::call(rdram, ctx, func_8002EFEC, o.address(), obj::slot_address(target));
        }
    }
    recomp::call(rdram, ctx, func_8002EF18, o.address(), recomp::float_bits(kSpeed));
    const game::CollisionResult r(rdram, game::kCollisionResult);
    const std::uint32_t stage = game::PlayState(rdram, game::kPlayState).stage();
    recomp::call(rdram, ctx, func_80019F78, r.address(), stage, o.pos(0), o.pos(1), o.pos(2), o.velocity(0), o.velocity(1),
                 o.velocity(2));
    if (r.recorded() != 0) {
        mark_struck(rdram, r);
        vanish(rdram, ctx, slot);
    } else {
        game::move_by_velocity(rdram, ctx, slot);
    }
}

}  // namespace homing_missile
}  // namespace

// Sets an object's velocity for a speed along its pitch and yaw.
void func_8002EF18(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace homing_missile;
    const auto [address, speed] = recomp::args<std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    const float pitch = radians(rdram, o->rotation(0), game::kMissileRadians);
    const float yaw = radians(rdram, o->rotation(1), game::kMissileRadians);
    o->set_velocity(1, speed * game::sine(rdram, ctx, pitch));
    const float h = speed * game::cosine(rdram, ctx, pitch);
    o->set_velocity(0, h * game::sine(rdram, ctx, yaw));
    o->set_velocity(2, h * game::cosine(rdram, ctx, yaw));
}

// Turns an object's pitch and yaw a fifteenth of the way toward a point 16 units above a target.
void func_8002EFEC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace homing_missile;
    const auto [address, target_address] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const auto o = obj::object_at(rdram, address, __func__);
    const auto t = obj::object_at(rdram, target_address, __func__);
    if (!o || !t) {
        return;
    }
    const float dy = (t->pos(1) + kAimAbove) - o->pos(1);
    const float dx = t->pos(0) - o->pos(0);
    const float dz = t->pos(2) - o->pos(2);
    const float toward = heading(rdram, ctx, dz, dx);
    const float r = radians(rdram, game::wrap_angle(rdram, ctx, 0.0f - toward), game::kMissileTurnRadians);
    const float dyaw = game::heading_difference(rdram, ctx, o->rotation(1), toward);
    const float forward = dz * game::cosine(rdram, ctx, r) - dx * game::sine(rdram, ctx, r);
    const float wanted = heading(rdram, ctx, forward, dy);
    const float dpitch = game::heading_difference(rdram, ctx, o->rotation(0), wanted);
    o->set_rotation(0, game::wrap_angle(rdram, ctx, o->rotation(0) + dpitch / kTurnDivisor));
    o->set_rotation(1, game::wrap_angle(rdram, ctx, o->rotation(1) + dyaw / kTurnDivisor));
}

// Homing missile: 180 frames of flight, steering from its 16th; damages the first object it
// touches by 10 and is freed, or vanishes on the stage or at its time-out.
void func_8002ECD0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace homing_missile;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x38);
    if (!o) {
        return;
    }
    const TimedWords w(rdram, o->address());
    if (o->state() == 0) {
        w.set_frames_left(kFlightFrames);
        o->set_state(1);
    } else if (o->state() == 1) {
        if (game::actors::count_down(w)) {
            vanish(rdram, ctx, slot);
        } else {
            fly(rdram, ctx, slot, *o, w.frames_left());
        }
    }
    if (w.frames_left() % 4 == 0) {
        const auto puff = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kSparkle, {o->pos(0), o->pos(1), o->pos(2), 0.0f, o->rotation(1)});
        if (puff != -1 && obj::is_slot(puff)) {
            game::set_behaviour(rdram, ctx, puff, game::address_of::func_8002EC2C);
            game::set_scale(rdram, ctx, puff, kPuffScale);
        }
    }
    const std::int16_t touched = contact(rdram, slot, kContactEntry);
    if (touched != -1) {
        recomp::call(rdram, ctx, func_80030D0C, std::int32_t{touched}, kDamage, kDamageMask);
        game::free_object(rdram, ctx, slot);
    }
}

// The missile's trail puff: sinks half a unit a frame for 39 frames, freed on the 40th.
void func_8002EC2C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace homing_missile;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o) {
        return;
    }
    const TimedWords w(rdram, o->address());
    if (o->state() == 0) {
        w.set_frames_left(kPuffFrames);
        o->set_state(1);
    } else if (o->state() == 1) {
        if (game::actors::count_down(w)) {
            game::free_object(rdram, ctx, slot);
        } else {
            o->set_pos(1, o->pos(1) - kPuffSink);
        }
    }
}
