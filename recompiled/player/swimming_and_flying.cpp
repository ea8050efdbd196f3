// The player's own motion in water and in flight: the swim stroke on the jump action, the buoyant
// swimming motion with its random bubbles, the flight's climb and descent (the climb limit
// following the flight time left) and the flight motion that levels the tilt. Game thread only,
// inside dispatcher A's frame.
#include "player/player_common.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;

namespace {
namespace water_and_air {

constexpr float kSpeedUnits = 64.0f, kFactorUnits = 128.0f;
constexpr float kStroke = 7.0f, kDebugStroke = 14.0f, kSinkLimit = 6.0f, kCrouchSink = 4.0f;
constexpr std::int16_t kJumpHoldFrames = 16;
constexpr std::uint16_t kStrokeMode = 13;
constexpr std::uint32_t kBubbleChance = 0x3F, kBubbleSpread = 0xF;
constexpr float kBubbleLift = 10.0f;
constexpr std::int16_t kFullClimbFrames = 600;
constexpr float kClimbScale = 10.0f;

void decrement_jump_hold(const game::PlayerObject& w) {
    if (w.jump_hold() != 0) {
        w.set_jump_hold(static_cast<std::int16_t>(w.jump_hold() - 1));
    }
}

// The frame's horizontal displacement at speed factor k, the stick turning the player at rate r;
// nothing while the stick is left alone (the speeds stay).
void steer(std::uint8_t* rdram, RegisterContext* ctx, const pl::Player& p, float r, float& fx, float& fz) {
    fx = 0.0f;
    fz = 0.0f;
    if (pl::stick(rdram, p.character).deflected() != 0) {
        recomp::call<void>(rdram, ctx, func_8007E570, p.object.address(), r);
        fx = p.words.speed_x() / kSpeedUnits;
        fz = p.words.speed_z() / kSpeedUnits;
    }
}

}  // namespace water_and_air
}  // namespace

namespace wa = water_and_air;

// The swim stroke of the player at a0: a fresh press of the jump action while the hold is spent.
void func_8007DFF4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto p = pl::player_at(rdram, address, "func_8007DFF4");
    if (!p || p->words.jump_hold() != 0 || pl::hold(rdram, p->character, pl::kJump) != 1) {
        return;
    }
    p->object.set_velocity(1, pl::debug_controls(rdram) ? wa::kDebugStroke : wa::kStroke);
    p->object.set_anim_countdown(0);
    p->words.set_grounded(0);
    p->words.set_gravity_step(0.0f);
    p->words.set_jump_hold(wa::kJumpHoldFrames);
    p->object.set_player_mode(wa::kStrokeMode);
    p->words.set_medium(1);
    p->object.set_anim_id(14);
    p->object.set_anim_frame(0);
    pl::play_type_sound(rdram, ctx, game::kSwimSounds, p->object.type(), 1u);
}

// The swimming motion of the player at a0: sinking, the stroke's rise damped, steering, bubbles.
void func_8007E0C8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const auto p = pl::player_at(rdram, address, "func_8007E0C8");
    if (!p) {
        return;
    }
    const game::GameObject& o = p->object;
    const game::PlayerObject& w = p->words;
    const float speed = recomp::s32_to_f32(pl::params(rdram, o.type()).swim_speed()) / wa::kFactorUnits;
    float sink = game::kSinkStep.load(rdram);
    if (pl::hold(rdram, p->character, pl::kCrouch) != 0) {
        sink *= wa::kCrouchSink;
    }
    if (wa::kSinkLimit > w.gravity_step()) {
        w.set_gravity_step(w.gravity_step() + sink);
    }
    const float dv = o.velocity(1) - w.gravity_step();
    float fx = 0.0f, fz = 0.0f;
    wa::steer(rdram, ctx, *p, 0.4f, fx, fz);
    wa::decrement_jump_hold(w);
    o.set_velocity(1, game::times(o.velocity(1), game::kSwimDamping.load(rdram)));
    w.set_airborne_frames(0);
    w.set_displacement(0, w.displacement(0) + speed * o.scale(0) * fx);
    w.set_displacement(1, w.displacement(1) + dv * o.scale(1));
    w.set_displacement(2, w.displacement(2) + speed * o.scale(2) * fz);
    if ((game::random_number(rdram, ctx) & wa::kBubbleChance) != 0) {
        return;
    }
    const std::int32_t bubble = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kBubble, {0.0f, o.pos(1) + wa::kBubbleLift, 0.0f});
    if (bubble < 0) {
        return;
    }
    if (const auto b = game::objects::slot_object(rdram, bubble, "func_8007E0C8")) {
        b->set_pos(0, o.pos(0) + recomp::u32_to_f32(game::random_number(rdram, ctx) & wa::kBubbleSpread));
        b->set_pos(2, o.pos(2) + recomp::u32_to_f32(game::random_number(rdram, ctx) & wa::kBubbleSpread));
    }
}

// The flight's vertical control of the player at a0: climb on the jump action up to a limit that
// follows the flight time left, descend on the crouch action, else damp.
void func_8007DD6C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto p = pl::player_at(rdram, address, "func_8007DD6C");
    if (!p) {
        return;
    }
    const std::int16_t t = p->words.flight_time();
    const float c = t > wa::kFullClimbFrames
                        ? 1.0f
                        : recomp::f64_to_f32(recomp::s32_to_f64(t) / game::kClimbLimitDivisor.load(rdram) +
                                             game::kClimbLimitBase.load(rdram));
    const float limit = wa::kClimbScale * c;
    const game::GameObject& o = p->object;
    const auto step = [&](std::uint32_t constant, double sign) {
        o.set_velocity(1, game::plus(o.velocity(1), sign * recomp::load_f64(rdram, constant)));
    };
    if (pl::hold(rdram, p->character, pl::kJump) != 0) {
        if (o.velocity(1) < limit) {
            step(game::kClimbStep, 1.0);
        }
    } else if (pl::hold(rdram, p->character, pl::kCrouch) != 0) {
        if (o.velocity(1) > -limit) {
            step(game::kDescentStep, -1.0);
        }
    } else {
        o.set_velocity(1, game::times(o.velocity(1), game::kFlightDamping.load(rdram)));
    }
}

// The flight motion of the player at a0: steering, the tilt levelled a step a frame, displacement.
void func_8007DE64(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto p = pl::player_at(rdram, address, "func_8007DE64");
    if (!p) {
        return;
    }
    const game::GameObject& o = p->object;
    const game::PlayerObject& w = p->words;
    const float speed = recomp::s32_to_f32(pl::params(rdram, o.type()).walk_speed()) / wa::kFactorUnits;
    const float vy = o.velocity(1);
    float fx = 0.0f, fz = 0.0f;
    wa::steer(rdram, ctx, *p, 0.6f, fx, fz);
    wa::decrement_jump_hold(w);
    if (w.tilt() > 0.0f) {
        w.set_tilt(game::minus(w.tilt(), game::kTiltDownStep.load(rdram)));
    } else if (w.tilt() < 0.0f) {
        w.set_tilt(game::plus(w.tilt(), game::kTiltUpStep.load(rdram)));
    }
    w.set_displacement(0, w.displacement(0) + speed * o.scale(0) * fx);
    w.set_displacement(1, w.displacement(1) + vy * o.scale(1));
    w.set_displacement(2, w.displacement(2) + speed * o.scale(2) * fz);
}
