// The stick turned into player motion: the stick condensed into the character's stick block with
// its world direction, the speeds accelerated toward it and slowed by friction, the heading
// turned toward it, speeds, jump hold and gravity integrated into the frame's displacement, jumps
// and flights started, and the ground locomotion mode with the entry into and exit from water.
// Game thread only, inside the player dispatchers' frame.
#include <cmath>
#include <cstdlib>

#include "player/player_common.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;

namespace {
namespace ground_motion {

// The counter stops at 16383, which keeps it from overflowing its signed 16 bits when the stick
// rests for long.
constexpr std::int16_t kUnchangedLimit = 0x3FFF;
constexpr float kStickTurn = 90.0f;
constexpr std::int16_t kDeflection = 7, kMagnitudeCut = 81, kMagnitudeLimit = 80;
constexpr float kAirborneShare = 0.75f, kHurtShare = 0.5f;
// Speeds are kept in 64ths and walk speeds in 128ths. The fall limit stops further gravity and
// does not clamp: from -39 a step of 3 gives -42, and the speed then stays there.
constexpr float kSpeedUnits = 64.0f, kFactorUnits = 128.0f, kSlowdown = 0.25f, kFallLimit = -40.0f;
constexpr std::uint16_t kCrouchAttack = 4, kAttack = 8, kWaterAttack = 14, kHurt = 10, kHardLanding = 9;
constexpr std::uint16_t kJumpMode = 6, kFlyMode = 16, kBigBounce = 20, kMiss = 11, kGoal = 15, kSwim = 12, kRun = 2;
constexpr std::uint32_t kStage2Form = 6;
constexpr std::int16_t kJumpHoldFrames = 16;
constexpr float kFlightLift = 10.0f, kJumpTenths = 10.0f, kRunMagnitude = 40.0f;
constexpr float kSplashLift = 12.0f;
constexpr std::uint8_t kSplashLife = 180, kSplashCooldown = 30;

game::PlayerPlayState play(std::uint8_t* rdram) { return game::PlayerPlayState(rdram, game::kPlayState); }

void restart_animation(const game::GameObject& o) {
    o.set_anim_countdown(0);
    o.set_anim_frame(0);
}

}  // namespace ground_motion
}  // namespace

namespace gm = ground_motion;

// Condenses the stick of the input counters at a0 into the stick block at a1 and publishes the
// stick's direction in the world (relative to the camera's heading).
void func_80073B80(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [counters, block] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    // a0 points at the hold counters inside the input record, so their offset is taken off to
    // reach its start.
    const game::PlayerInput input(rdram, counters - game::PlayerInput::kHold);
    const game::StickBlock b(rdram, block);
    const std::int16_t x = input.stick_x(), y = input.stick_y();
    // Both raw axes must match the previous frame; any movement restarts the count. The previous
    // values are overwritten only after this comparison.
    if (x == b.previous_raw(0) && y == b.previous_raw(1)) {
        if (b.unchanged_frames() < gm::kUnchangedLimit) {
            b.set_unchanged_frames(static_cast<std::int16_t>(b.unchanged_frames() + 1));
        }
    } else {
        b.set_unchanged_frames(0);
    }
    b.set_previous_raw(0, x);
    b.set_previous_raw(1, y);
    const float angle = recomp::u32_to_f32(
        static_cast<std::uint32_t>(game::vector_heading(rdram, ctx, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))));
    b.set_angle(angle);
    // The angle within its quarter turn, as a whole number: 127 gives 37. Only 36 to 44 and 46 to
    // 54 are corrected, each side of the diagonal by its own line; exactly 45 and everything
    // outside keep the factor 1.
    const float e = recomp::s32_to_f32(recomp::trunc_to_s32(angle) % 90);
    float f = 1.0f;
    if (e > 35.0f && e < 45.0f) {
        f = 1.0f - game::times(e, game::kStickDiagonalFactors.load(rdram, 0));
    } else if (e > 45.0f && e < 55.0f) {
        f = game::times_plus(e - 45.0f, game::kStickDiagonalFactors.load(rdram, 1), game::kStickDiagonalFactors.load(rdram, 2));
    }
    const std::int32_t cx = recomp::trunc_to_s32(recomp::s32_to_f32(x) * f), cy = recomp::trunc_to_s32(recomp::s32_to_f32(y) * f);
    b.set_corrected(0, static_cast<std::int16_t>(cx));
    b.set_corrected(1, static_cast<std::int16_t>(cy));
    b.set_corrected_size(0, static_cast<std::int16_t>(std::abs(cx)));
    b.set_corrected_size(1, static_cast<std::int16_t>(std::abs(cy)));
    // Each axis is tested alone, on its corrected value. A stick at (6, 6) does not count as
    // deflected, although its magnitude comes out as 8.
    b.set_deflected(std::abs(cx) >= gm::kDeflection || std::abs(cy) >= gm::kDeflection ? 1 : 0);
    std::int32_t magnitude =
        recomp::trunc_to_s32(game::square_root(rdram, ctx, recomp::s32_to_f32(cx * cx + cy * cy)));
    // Diagonals can exceed the range of a single axis: (60, 60) uncorrected gives 84, which is cut
    // to 80. Later code can rely on at most 80.
    if (magnitude >= gm::kMagnitudeCut) {
        magnitude = gm::kMagnitudeLimit;
    }
    b.set_magnitude(static_cast<std::int16_t>(magnitude));
    const float heading = game::CameraState(rdram, game::kCameraState).heading();
    // The direction is kept once in the play state, not per character, so func_8007E370 and
    // func_8007E570 must run after this for the same character. Angle 0 with a camera heading of
    // 300 gives 390 before wrapping.
    gm::play(rdram).set_stick_direction(game::wrap_angle(rdram, ctx, angle + gm::kStickTurn + heading));
}

// Accelerates the player at a0 toward the stick's direction, then slows it by friction.
void func_8007E370(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const auto p = pl::player_at(rdram, address, "func_8007E370");
    if (!p) {
        return;
    }
    const game::StickBlock b = pl::stick(rdram, p->character);
    const std::uint16_t mode = p->object.player_mode();
    const bool grounded = p->words.grounded() != 0;
    // The three attack modes ignore the stick, but the friction below still applies, so the player
    // slides to a stop.
    if (b.deflected() != 0 && mode != gm::kCrouchAttack && mode != gm::kAttack && mode != gm::kWaterAttack) {
        const float d = gm::play(rdram).stick_direction(), m = recomp::s32_to_f32(b.magnitude());
        float ax = m * game::sine(rdram, ctx, game::radians(rdram, d, game::kStickSinRadians));
        float az = m * game::cosine(rdram, ctx, game::radians(rdram, d, game::kStickCosRadians));
        // The two reductions multiply: a player hurt in the air gets 0.375 of the push, so
        // magnitude 80 counts as 30. The second covers mode 10 alone, not the hurt modes of water
        // and flight.
        if (!grounded) {
            ax *= gm::kAirborneShare;
            az *= gm::kAirborneShare;
        }
        if (mode == gm::kHurt) {
            ax *= gm::kHurtShare;
            az *= gm::kHurtShare;
        }
        p->words.set_speed_x(p->words.speed_x() + ax);
        p->words.set_speed_z(p->words.speed_z() + az);
    }
    // In the air the stick does not affect the choice; on the ground a deflected stick selects
    // another factor than a released one.
    const std::uint32_t friction = !grounded ? game::kAirFriction : b.deflected() != 0 ? game::kDeflectedFriction : game::kStillFriction;
    const float k = recomp::load_f32(rdram, friction);
    // Friction is applied after the push, which sets the top speed without a clamp. With a push of
    // 80 and a factor of 0.9, the speed levels out at 720, since (720 + 80) * 0.9 is 720 again.
    p->words.set_speed_x(p->words.speed_x() * k);
    p->words.set_speed_z(p->words.speed_z() * k);
}

// Turns the player at a0 toward the stick's direction at rate a1 (float bits) of its magnitude.
void func_8007E570(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address, rate] = recomp::args<std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto p = pl::player_at(rdram, address, "func_8007E570");
    if (!p) {
        return;
    }
    // At rate 1 and full magnitude 80 the turn is 20 degrees a call; a weaker stick turns more
    // slowly.
    const float step = rate * (recomp::s32_to_f32(pl::stick(rdram, p->character).magnitude()) * 0.25f);
    const float target = gm::play(rdram).stick_direction();
    float heading = p->words.heading();
    const float d = target - heading;
    if (d != 0.0f) {
        // Picks the shorter way round. From 10 to 350, d is 340, so the heading goes down past 0
        // instead of up. A difference of exactly 180 also turns downward.
        const float around = d < 0.0f ? d + 360.0f : d;
        heading = around < 180.0f ? heading + step : heading - step;
    }
    // A changed sign means the target was passed: from 100 to 110 with a step of 20 the heading
    // reaches 120, and -10 * 10 is negative, so it is set to 110.
    if ((target - heading) * d < 0.0f) {
        heading = target;  // the turn went past the stick's direction
    }
    p->words.set_heading(game::wrap_angle(rdram, ctx, heading));
}

// The motion of the player at a0 on the ground and in the air: speeds, jump hold and gravity into
// velocity and the frame's displacement.
void func_8007DB14(std::uint8_t* rdram, RegisterContext* ctx) {
    // Adds to the displacement rather than moving the object, so it combines with the pull that
    // func_80073174 may have added earlier in the frame. The dispatchers clear it at the end of
    // the frame.
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto p = pl::player_at(rdram, address, "func_8007DB14");
    if (!p) {
        return;
    }
    const game::GameObject& o = p->object;
    const game::PlayerObject& w = p->words;
    const float k = recomp::s32_to_f32(pl::params(rdram, o.type()).walk_speed()) / gm::kFactorUnits;
    float vy = o.velocity(1), fx = 0.0f, fz = 0.0f;
    if (w.grounded() == 1) {
        // The heading follows the stick on the ground only; in the air this method leaves it as it
        // was.
        if (pl::stick(rdram, p->character).deflected() != 0) {
            recomp::call<void>(rdram, ctx, func_8007E570, address, 1.0f);
        }
        fx = w.speed_x() / gm::kSpeedUnits;
        fz = w.speed_z() / gm::kSpeedUnits;
        // Quarters the movement of this frame but not the stored speed, so full movement returns
        // as soon as crouch is released. The stage-2 form has no crouch slowdown.
        if ((o.type() != gm::kStage2Form && pl::hold(rdram, p->character, pl::kCrouch) != 0) ||
            o.player_mode() == gm::kHardLanding) {
            fx *= gm::kSlowdown;
            fz *= gm::kSlowdown;
        }
    } else {
        w.set_airborne_frames(static_cast<std::int16_t>(w.airborne_frames() + 1));
        // Holding the button delays gravity and so makes the jump higher; letting go ends the hold
        // for good. A big bounce counts down whatever the button does.
        if (w.jump_hold() != 0) {
            if (o.player_mode() == gm::kBigBounce || pl::hold(rdram, p->character, pl::kJump) != 0) {
                w.set_jump_hold(static_cast<std::int16_t>(w.jump_hold() - 1));
            } else {
                w.set_jump_hold(0);
            }
        }
        // Tested after the countdown. A jump held from its start begins with 16 and loses one on
        // that same frame, so gravity is withheld for 15 frames and first acts on the 16th. Flight
        // mode is excluded because the standing handlers still call this on the frame
        // func_8007D310 starts a flight.
        if (o.player_mode() != gm::kFlyMode && w.jump_hold() == 0 && vy >= gm::kFallLimit) {
            o.set_velocity(1, vy - w.gravity_step());
        }
        fx = w.speed_x() / gm::kSpeedUnits;
        fz = w.speed_z() / gm::kSpeedUnits;
        // Read again so that the displacement uses the speed after gravity.
        vy = o.velocity(1);
    }
    // With walk speed 128, scale 1 and a stored speed of 640, this gives 1 * 1 * 10, or 10 units
    // for the frame.
    o.set_velocity(0, k * o.scale(0) * fx);
    w.set_displacement(0, w.displacement(0) + o.velocity(0));
    w.set_displacement(1, w.displacement(1) + vy * o.scale(1));
    o.set_velocity(2, k * o.scale(2) * fz);
    w.set_displacement(2, w.displacement(2) + o.velocity(2));
}

// Starts a jump (or, with flight time left, a flight) of the standing player at a0 on a fresh press.
void func_8007D310(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const auto p = pl::player_at(rdram, address, "func_8007D310");
    if (!p || p->words.grounded() != 1) {
        return;
    }
    const std::int32_t press = pl::hold(rdram, p->character, pl::kJump);
    // The hold counter is accepted at 1 or 2, which leaves one frame of tolerance. A button held
    // through a landing has a higher count and does not start another jump.
    if (press != 1 && press != 2) {
        return;
    }
    const game::GameObject& o = p->object;
    const game::PlayerObject& w = p->words;
    // Cleared here because func_8007DB14 runs next in the same frame and must already take its
    // airborne branch.
    w.set_grounded(0);
    gm::restart_animation(o);
    w.set_jump_hold(gm::kJumpHoldFrames);
    // Flight replaces the jump: it rises at a fixed speed, moves the player to medium 2 and plays
    // no jump sound.
    if (w.flight_time() != 0) {
        o.set_player_mode(gm::kFlyMode);
        o.set_anim_id(18);
        w.set_medium(2);
        o.set_velocity(1, gm::kFlightLift);
        w.set_gravity_step(gm::kFlightLift);
        return;
    }
    const float g = pl::gravity(rdram);
    // The jump speed is stored in tenths: 150 with gravity 2 gives 15 + 1 = 16.
    o.set_velocity(1, recomp::s32_to_f32(pl::params(rdram, o.type()).jump_speed()) / gm::kJumpTenths + g / 2.0f);
    o.set_player_mode(gm::kJumpMode);
    o.set_anim_id(5);
    w.set_gravity_step(g);
    pl::play_type_sound(rdram, ctx, game::kJumpSounds, o.type(), 1u);
}

// The ground locomotion mode of the player at a0 from the stick, and its entry into and exit from
// the stage's water.
void func_80073174(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const auto p = pl::player_at(rdram, address, "func_80073174");
    if (!p) {
        return;
    }
    const game::GameObject& o = p->object;
    const game::PlayerObject& w = p->words;
    // Mode and animation are taken before any change. The later tests compare with these entry
    // values, not with what the stick part has just set.
    const std::uint16_t mode = o.player_mode();
    const std::int16_t animation = o.anim_id();
    const game::StickBlock b = pl::stick(rdram, p->character);
    if (mode <= 3) {
        // Crouching changes the animation alone; the mode keeps its value from the previous frame.
        if (pl::hold(rdram, p->character, pl::kCrouch) != 0 && w.grounded() != 0 && o.type() != gm::kStage2Form) {
            o.set_anim_id(b.deflected() != 0 ? 4 : 3);
        } else if (b.deflected() != 0) {
            // The limit itself still walks: magnitude 40 gives mode 1 and 41 gives mode 2.
            const bool run = recomp::s32_to_f32(b.magnitude()) > gm::kRunMagnitude;
            o.set_player_mode(run ? gm::kRun : 1);
            o.set_anim_id(run ? 2 : 1);
        } else {
            o.set_player_mode(0);
            o.set_anim_id(0);
        }
        // Restarting only on a change lets a continuing walk or run play on instead of being held
        // at its first frame.
        if (o.anim_id() != animation) {
            gm::restart_animation(o);
        }
    }
    if (mode == gm::kMiss || mode == gm::kGoal) {
        return;
    }
    const float water = game::kWaterLevel.load(rdram), g = pl::gravity(rdram), y = o.pos(1);
    // Standing exactly at the water level counts as out of the water, so the two branches cannot
    // undo each other at one height.
    if (w.medium() == 1 && y >= water) {
        o.set_velocity(1, 0.0f);
        if (w.grounded() != 0) {
            o.set_player_mode(0);
            w.set_grounded(0);
            o.set_anim_id(0);
            gm::restart_animation(o);
            w.set_medium(0);
            w.set_gravity_step(g);
        } else {
            // A floating character is pulled toward its depth below the surface.
            w.set_displacement(1, game::minus(w.displacement(1), (recomp::f32_to_f64(y) - (recomp::f32_to_f64(water) - game::kWaterFloatDepth.load(rdram)))));
        }
    } else if (w.medium() != 1 && y < water) {
        o.set_player_mode(gm::kSwim);
        o.set_anim_id(13);
        gm::restart_animation(o);
        game::play_sound(rdram, ctx, static_cast<std::uint32_t>(std::int32_t{game::kSplashSound.load(rdram)}), 0u);
        o.set_velocity(1, 0.0f);
        w.set_medium(1);
        w.set_gravity_step(g);
        // The sound plays on each entry, but the splash object needs a finished cooldown.
        if (game::kSplashCooldown.load(rdram) == 0) {
            const std::int32_t splash = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kSplash, {o.pos(0), water + gm::kSplashLift, o.pos(2)}, game::ShadowChild::kWithout);
            // A negative slot means no object was created; the entry into the water goes on
            // without it.
            if (splash >= 0) {
                if (const auto s = game::objects::slot_object(rdram, splash, "func_80073174")) {
                    game::PlayerObject(rdram, s->address()).set_lifetime(gm::kSplashLife);
                }
            }
        }
        // Reloaded even when no splash was made, so a player bobbing in and out restarts the wait
        // each time. Dispatcher A counts it down once a frame.
        game::kSplashCooldown.store(rdram, gm::kSplashCooldown);
    }
}
