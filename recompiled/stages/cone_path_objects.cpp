// Objects moving on the cone around the world's vertical axis: they keep polar words (angle,
// radius offset, height) that the motion step turns into their position every frame; some rise
// past the current character, spin, chase its angle or drop children that fall down the cone
// trailing puffs. Behaviour callbacks (a0 = slot) and the two steps (a0 = object address), game
// thread only.
#include <cstdint>
#include <optional>

#include "objects/object_geometry.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/angles.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/stage_object_calls.hpp"

namespace obj = game::objects;
namespace so = game::stage_objects;
using game::ConePathObject;
using game::GameObject;

namespace {
namespace cone_path {

// Radius at the height where the slope term is zero, before the object's own radius offset is
// added.
constexpr float kBaseRadius = 600.0f;
// Applied together by release(): the first flag is cleared as the second is set, so an object sent
// away does not stay exempt from culling.
constexpr std::uint32_t kReleaseClears = obj::kNeverCulled, kReleaseSets = obj::kFreedWhenFar;

// A float word combined with a game-data double, in double precision, stored back as a float.
using game::plus;
using game::times;

// The object leaves the draw range freed, no longer kept from culling.
void release(const GameObject& o) { o.set_flags((o.flags() & ~kReleaseClears) | kReleaseSets); }

// Both steps take the object's address, not its slot, and look the object up again from it.
void motion_step(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    recomp::call<void>(rdram, ctx, func_8006AA00, o.address());
}
void angle_step(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    recomp::call<void>(rdram, ctx, func_8006AC1C, o.address());
}

// What a callback needs for one run. `o` and `w` are two views of the same object record, so a
// write through one can be seen through the other, while character_y is a copy taken at the start
// of the run.
struct Callback {
    std::int32_t slot;
    GameObject o;
    ConePathObject w;
    float character_y;
};

// The callback's object and the current character's height, or nothing (reported once) for a
// slot outside the 256.
std::optional<Callback> start(std::uint8_t* rdram, std::uint32_t a0, const char* function) {
    // Both lookups must succeed. Without a current character the callback also gets nothing and
    // returns, which leaves the object unmoved for that frame.
    const std::int32_t slot = obj::slot_argument(a0);
    const auto o = obj::slot_object(rdram, slot, function);
    const auto c = so::character(rdram, function);
    if (!o || !c) {
        return std::nullopt;
    }
    return Callback{slot, *o, ConePathObject(rdram, o->address()), c->pos(1)};
}

// A child at the object's place with its polar words, falling with direction `turn`; false when
// the kind had no slot.
bool drop_child(std::uint8_t* rdram, RegisterContext* ctx, const Callback& c, std::int32_t turn) {
    // The polar words are copied as well as the position because the child's own motion step
    // rebuilds its position from them; without the copy it would leave its parent's place on its
    // first run.
    const std::int32_t slot =
        game::spawn_slot(rdram, ctx, game::kinds::kShots, game::types::kExplosion, {c.o.pos(0), c.o.pos(1), c.o.pos(2)}, game::ShadowChild::kWithout);
    if (slot == GameObject::kNoObject) {
        return false;
    }
    game::set_behaviour(rdram, ctx, slot, game::address_of::func_8006A294);
    if (const auto child = obj::slot_object(rdram, slot, "func_8006A294")) {
        const ConePathObject w(rdram, child->address());
        w.set_angle(c.w.angle());
        w.set_radius_offset(c.w.radius_offset());
        w.set_cone_height(c.w.cone_height());
        // The child multiplies this by its turn constant, so -1 and 1 turn opposite ways and 0
        // falls straight.
        w.set_parameter(turn);
    }
    return true;
}

}  // namespace cone_path
}  // namespace

// The motion step: the polar words to position and rotation (a0 = object address).
void func_8006AA00(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace cone_path;
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto o = obj::object_at(rdram, address, __func__);
    if (!o) {
        return;
    }
    const ConePathObject w(rdram, o->address());
    // The wrapped angles are stored back, so callbacks may add to angle or spin freely and leave
    // the wrapping to this step.
    w.set_angle(game::angles::wrap_degrees(w.angle()));
    w.set_spin(game::angles::wrap_degrees(w.spin()));
    const double a = w.angle();
    // The scaling is done in double and narrowed to float once, for the call. Sine and cosine have
    // their own sets of constants; the two sets must agree or x and z would no longer lie on the
    // same circle.
    const float s = game::sine(rdram, ctx,
                               recomp::f64_to_f32(a * game::kConeSinPi.load(rdram) / game::kConeSinHalfTurn.load(rdram)));
    // The radius changes linearly with height: at the base height the slope term is 0, so an
    // offset of 30 gives 600 + 30 = 630 from the axis.
    const float x = ((w.cone_height() - game::kConeSinBaseHeight.load(rdram)) * game::kConeSinSlope.load(rdram) +
                     kBaseRadius + w.radius_offset()) * s;
    const float c = game::cosine(rdram, ctx,
                                 recomp::f64_to_f32(game::kConeCosPi.load(rdram) * a / game::kConeCosHalfTurn.load(rdram)));
    // Position and rotation are overwritten from the polar words here, so a change made directly
    // to them is lost at the next step. To move such an object, change its height, angle or radius
    // offset.
    o->set_pos(1, w.cone_height());
    o->set_rotation(0, 90.0f);
    o->set_rotation(1, w.angle());
    o->set_rotation(2, w.spin());
    const float z = ((w.cone_height() - game::kConeCosBaseHeight.load(rdram)) * game::kConeCosSlope.load(rdram) +
                     kBaseRadius + w.radius_offset()) * c;
    o->set_pos(0, x);
    o->set_pos(2, z);
}

// The angle step: the signed angle from the object to the current character (a0 = object address).
void func_8006AC1C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    const auto o = obj::object_at(rdram, address, __func__);
    const auto c = so::character(rdram, __func__);
    if (!o || !c) {
        return;
    }
    const ConePathObject w(rdram, o->address());
    // The difference is brought to the shorter way round: aim 350 and own angle 10 give 340, which
    // becomes -20; aim 10 and own angle 350 give -340, which becomes 20. One correction is enough
    // while both angles lie within one turn.
    float d = game::PlayerObject(rdram, c->address()).aim_angle() - w.angle();
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    // Only stored here. The callbacks that chase run this step near their end, so the value they
    // steer by is the one from their previous run.
    w.set_to_character(d);
}

// Rises while the character is below it, then spins and flies off along the cone.
void func_80069B24(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace cone_path;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto c = start(rdram, a0, __func__);
    if (!c) {
        return;
    }
    const ConePathObject& w = c->w;
    switch (c->o.state()) {
        case 0:
            w.set_vertical(10.0f);
            c->o.set_state(1);
            break;
        case 1:
            // The position compared is the one the last motion step wrote. On the frame that
            // switches state the object still climbs by the full 10 below.
            if (c->character_y + 100.0f < c->o.pos(1)) {
                w.set_timer(120);
                w.set_spin(180.0f);
                w.set_speed(0.0f);
                c->o.set_state(2);
            }
            w.set_cone_height(w.cone_height() + w.vertical());
            break;
        // The timer is tested before it is lowered, so this state sees 120 down to 1. Turning
        // speed changes during the 30 frames from 120 to 91, holds from 90 to 30, and changes back
        // from 29 to 1.
        case 2: {
            w.set_vertical(times(w.vertical(), game::kConeRiseDamping.load(rdram)));
            // The sign of the parameter picks the direction. The speed is built up negated and
            // then subtracted from the angle, so with a positive spin-up constant a positive
            // parameter raises the angle; 0 gives no turn at all.
            const double turn = static_cast<double>(w.parameter());
            if (w.timer() > 90) {
                w.set_speed(recomp::f64_to_f32(w.speed() - turn * game::kConeSpinUp.load(rdram)));
            }
            if (w.timer() < 30) {
                w.set_speed(recomp::f64_to_f32(w.speed() + turn * game::kConeSpinDown.load(rdram)));
            }
            w.set_timer(w.timer() - 1);
            w.set_cone_height(w.cone_height() + w.vertical());
            w.set_angle(w.angle() - w.speed());
            if (w.timer() < 1) {
                // Flagged before the last state because that state has no end of its own: the
                // object just keeps changing height until the free-when-far flag applies.
                release(c->o);
                c->o.set_state(3);
            }
            break;
        }
        case 3:
            w.set_vertical(plus(w.vertical(), game::kConeFallAcceleration.load(rdram)));
            w.set_cone_height(w.cone_height() + w.vertical());
            break;
        default:
            break;
    }
    motion_step(rdram, ctx, c->o);
}

// Drifts toward the axis, then falls.
void func_80069D4C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace cone_path;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto c = start(rdram, a0, __func__);
    if (!c) {
        return;
    }
    const ConePathObject& w = c->w;
    switch (c->o.state()) {
        case 0:
            w.set_speed(game::kConeDriftSpeed.load(rdram));
            w.set_vertical(3.0f);
            c->o.set_state(1);
            break;
        case 1:
            // The limit is tested before this frame's step inward. On the switching frame the
            // offset is set to 0 and the step still follows, so it rests at -1 from then on.
            if (static_cast<double>(w.radius_offset()) < game::kConeDriftLimit.load(rdram)) {
                release(c->o);
                w.set_radius_offset(0.0f);
                c->o.set_state(2);
            }
            w.set_radius_offset(w.radius_offset() - 1.0f);
            break;
        case 2:
            // The constant is subtracted each frame, so a positive one turns the climb of 3 per
            // frame gradually into a fall.
            w.set_vertical(plus(w.vertical(), -game::kConeDriftFall.load(rdram)));
            break;
        default:
            break;
    }
    // Shared by all states, so even the first run climbs by 3.
    w.set_cone_height(w.cone_height() + w.vertical());
    motion_step(rdram, ctx, c->o);
}

// Climbs above the character, closes in on the axis, follows the character's angle while it
// drops children, then flies off.
void func_80069E60(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace cone_path;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const auto c = start(rdram, a0, __func__);
    if (!c) {
        return;
    }
    const ConePathObject& w = c->w;
    switch (c->o.state()) {
        case 0:
            // The starting 10 hit points pass through the cheat filter together with the address
            // they are meant for, and what the filter returns is stored.
            c->o.set_hit_points(zentorik::cheats::filter_health_store(rdram, c->o.hit_points_address(), 10));
            w.set_vertical(3.0f);
            w.set_spin(180.0f);
            game::set_scale(rdram, ctx, c->slot, 1.0f);
            c->o.set_state(1);
            break;
        case 1:
            // The margin is an integer word of the object, so the height above the character at
            // which the climb ends can differ between objects. The climbing itself is done by the
            // shared height line after the switch.
            if (recomp::s32_to_f32(w.margin()) + c->character_y < c->o.pos(1)) {
                w.set_speed(0.0f);
                c->o.set_state(2);
            }
            break;
        // Speed is radial in this state. With a positive swing constant it is pushed inward while
        // the offset is 30 or more and outward below 30, so the object gathers pace and then
        // brakes near the end. The state ends once the offset drops below 0.
        case 2: {
            const double swing = game::kConeSwing.load(rdram);
            w.set_radius_offset(w.radius_offset() + w.speed());
            if (w.vertical() > 1.0f) {
                w.set_vertical(plus(w.vertical(), -game::kConeClimbBraking.load(rdram)));
            }
            w.set_speed(plus(w.speed(), w.radius_offset() < 30.0f ? swing : -swing));
            if (w.radius_offset() < 0.0f) {
                w.set_vertical(0.0f);
                // From here on the speed word holds the height above the character, not a speed.
                // States 3 and 4 add it to the character's height, and vertical is zeroed so the
                // shared height line does not shift the result.
                w.set_speed(w.cone_height() - c->character_y);
                w.set_timer(90);
                c->o.set_state(3);
            }
            break;
        }
        // Hovers for 90 frames, level with the character's movement, while the spin gains 2
        // degrees a frame: 180 degrees in all.
        case 3:
            w.set_timer(w.timer() - 1);
            if (w.timer() < 1) {
                w.set_parameter(0);
                // Counting down from 540, the mask test below hits at 512, 384, 256 and 128. Zero
                // would match too, but the timer check above it has already left the state by
                // then.
                w.set_timer(540);
                c->o.set_state(4);
            }
            w.set_cone_height(c->character_y + w.speed());
            w.set_spin(w.spin() + 2.0f);
            break;
        case 4:
            w.set_timer(w.timer() - 1);
            if (w.timer() < 1) {
                release(c->o);
                w.set_vertical(1.0f);
                w.set_speed(0.0f);
                c->o.set_state(5);
                // Returning here skips the motion and angle steps for this frame, so the new
                // vertical and speed first act on the next run.
                return;
            }
            if ((w.timer() & 0x7F) == 0) {
                // The lowest bit of the drop count alternates single and double drops: with 0, one
                // child with turn 0; with 1, two children with turns -1 and 1. The four drops thus
                // ask for six children, and one that finds no slot is not retried.
                const std::int32_t p = w.parameter() & 1;
                for (std::int32_t i = 0; i <= p; i++) {
                    drop_child(rdram, ctx, *c, 2 * i - p);
                }
                w.set_parameter(w.parameter() + 1);
            }
            w.set_cone_height(c->character_y + w.speed());
            break;
        // Speed is a radial speed again, which is why it was reset to 0 on leaving the hover;
        // otherwise the height kept there would throw the object outward at once.
        case 5:
            w.set_vertical(plus(w.vertical(), -game::kConeFlyOffBraking.load(rdram)));
            w.set_speed(plus(w.speed(), game::kConeFlyOffSpread.load(rdram)));
            w.set_radius_offset(w.radius_offset() + w.speed());
            break;
        default:
            break;
    }
    w.set_cone_height(w.cone_height() + w.vertical());
    // Turns by a fixed share of the remaining angle, so the chase slows as it closes in. This runs
    // in every state that reaches it, not just while children are dropped.
    w.set_angle(recomp::f64_to_f32(w.angle() + w.to_character() * game::kConeChaseShare.load(rdram)));
    motion_step(rdram, ctx, c->o);
    // Comes after the motion step, so the difference is taken from an angle that is already
    // wrapped.
    angle_step(rdram, ctx, c->o);
}

// A dropped child: falls down the cone turning its way and trailing puffs, freed once it is 200
// below the character.
void func_8006A294(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace cone_path;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto c = start(rdram, a0, __func__);
    if (!c) {
        return;
    }
    const ConePathObject& w = c->w;
    recomp::call<void>(rdram, ctx, func_800242F0, c->slot, 0, 0xFFFF);
    if (w.cone_height() < c->character_y - 200.0f) {
        game::free_object(rdram, ctx, c->slot);
    }
    w.set_cone_height(w.cone_height() - 3.0f);
    // Parameter is the turn set by drop_child, so the child's angle changes at a constant rate
    // while it drops 3 a frame.
    w.set_angle(recomp::f64_to_f32(w.angle() + static_cast<double>(w.parameter()) * game::kConeChildTurn.load(rdram)));
    // Called before the motion step, when the object's position is still the one from the previous
    // frame.
    recomp::call<void>(rdram, ctx, func_8006846C, c->o.address(), 20.0f, 0.0f, 0u, 0u, 0.0f);
    motion_step(rdram, ctx, c->o);
}

// Falls while turning left (+0xD0 = 0) or right (1).
void func_8006A3BC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace cone_path;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto c = start(rdram, a0, __func__);
    if (!c) {
        return;
    }
    const ConePathObject& w = c->w;
    switch (c->o.state()) {
        case 0:
            w.set_spin(0.0f);
            w.set_vertical(-3.0f);
            // A parameter other than 0 or 1 leaves the speed word as it was, and state 1 then
            // keeps turning at that unchanged speed.
            if (w.parameter() == 0) {
                w.set_speed(1.0f);
            } else if (w.parameter() == 1) {
                w.set_speed(-1.0f);
            }
            release(c->o);
            c->o.set_state(1);
            break;
        case 1:
            // The constant works against the starting speed: parameter 0 begins at 1 degree a
            // frame and has its constant subtracted each frame. With a positive constant the turn
            // slows, stops and then runs the other way; parameter 1 mirrors this from -1.
            if (w.parameter() == 0) {
                w.set_speed(plus(w.speed(), -game::kConeLeftTurn.load(rdram)));
            }
            if (w.parameter() == 1) {
                w.set_speed(plus(w.speed(), game::kConeRightTurn.load(rdram)));
            }
            w.set_angle(w.angle() + w.speed());
            w.set_cone_height(w.cone_height() + w.vertical());
            break;
        default:
            break;
    }
    motion_step(rdram, ctx, c->o);
}

// Climbs or sinks at the fixed speed +0xD0 with the fixed spin +0xD4.
void func_8006A500(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace cone_path;
    // Has no states. The flags and the spin are written again on each run with the same result, so
    // the height is the one word that builds up here: a parameter of -2 lowers the object by 2 a
    // frame.
    obj::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t, const game::GameObject& o) {
        const ConePathObject w(rdram, o.address());
        release(o);
        w.set_spin(recomp::s32_to_f32(w.margin()));
        w.set_cone_height(w.cone_height() + recomp::s32_to_f32(w.parameter()));
        motion_step(rdram, ctx, o);
    });
}

// Rises above the character, stops spinning, then chases its angle and drops +0xD0 children
// while it faces it, and sinks away.
void func_8006A57C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace cone_path;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const auto c = start(rdram, a0, __func__);
    if (!c) {
        return;
    }
    const ConePathObject& w = c->w;
    switch (c->o.state()) {
        case 0:
            w.set_speed(0.0f);
            w.set_vertical(7.0f);
            c->o.set_state(1);
            break;
        case 1:
            w.set_cone_height(w.cone_height() + w.vertical());
            // Climbs 7 a frame until it is more than 200 above the character, using this frame's
            // new height rather than the last position.
            if (c->character_y + 200.0f < w.cone_height()) {
                c->o.set_state(2);
            }
            break;
        case 2:
            // The spin is not set in this function, so its value on entry decides how long this
            // state lasts: 180 takes 60 frames at 3 a frame.
            if (w.spin() > 0.0f) {
                w.set_spin(w.spin() - 3.0f);
            } else {
                w.set_timer(60);
                // Vertical changes meaning here, from climb per frame to height above the
                // character, which state 3 adds to the character's height.
                w.set_vertical(w.cone_height() - c->character_y);
                c->o.set_state(3);
            }
            if (static_cast<double>(w.vertical()) > game::kConeRiseLimit.load(rdram)) {
                w.set_vertical(times(w.vertical(), game::kConeRiseBraking.load(rdram)));
            }
            w.set_cone_height(w.cone_height() + w.vertical());
            break;
        case 3:
            if (w.timer() > 0) {
                w.set_timer(w.timer() - 1);
            }
            // A drop needs both the character within 10 degrees on either side and the 60-frame
            // wait to have run out.
            if (-10.0f < w.to_character() && w.to_character() < 10.0f && w.timer() < 1) {
                // The count is lowered before it is tested, so the last one releases the object
                // instead of dropping: a parameter of 3 gives drops at 2 and 1, then the release
                // at 0.
                w.set_parameter(w.parameter() - 1);
                if (w.parameter() < 1) {
                    release(c->o);
                    w.set_vertical(0.0f);
                    c->o.set_state(4);
                    return;
                }
                // The wait restarts only when a child was really made. After a failed drop the
                // timer stays at 0, so the next frame can try again, but the count has already
                // been used up by one.
                if (drop_child(rdram, ctx, *c, 0)) {
                    w.set_timer(60);
                }
            }
            // Speed is a turning speed here, changed by a fixed amount towards the character's
            // side whatever the distance, so the object can swing past and come back. A difference
            // of exactly 0 takes the right-hand constant.
            w.set_speed(plus(w.speed(), w.to_character() < 0.0f ? -game::kConeChaseLeft.load(rdram)
                                                                 : game::kConeChaseRight.load(rdram)));
            // Scales the height above the character until it is down to the hover limit, so with a
            // factor below 1 the object settles closer to the character while it chases.
            if (static_cast<double>(w.vertical()) > game::kConeHoverLimit.load(rdram)) {
                w.set_vertical(times(w.vertical(), game::kConeHoverBraking.load(rdram)));
            }
            w.set_angle(w.angle() + w.speed());
            w.set_cone_height(w.vertical() + c->character_y);
            break;
        case 4:
            // Starts from the 0 set on leaving state 3; the hover height kept in this word would
            // otherwise act as a large climb speed.
            w.set_vertical(plus(w.vertical(), -game::kConeSinkAcceleration.load(rdram)));
            w.set_cone_height(w.cone_height() + w.vertical());
            break;
        default:
            break;
    }
    // Here the angle step runs first, on the angle as this frame left it before wrapping. Its
    // result is what state 3 reads on the next run, and states 0 to 2 run it too, so the value is
    // ready when the chase begins.
    angle_step(rdram, ctx, c->o);
    motion_step(rdram, ctx, c->o);
}
