// The player's collision step: the frame's displacement resolved against the stage with the
// radius push-out; on the ground bent along the slope, kept on the ground by a downward probe and
// a short grace period, carried by the platform it stands on; in the air swept against tunnelling,
// and on landing the landing mode, sound and fall damage. Game thread only, inside the player
// dispatchers' frame, after the mode handler.
#include "player/player_common.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;

namespace {
namespace collision_step {

constexpr std::uint16_t kGraceFrames = 10;
constexpr std::uint16_t kMissMode = 11, kGoalMode = 15, kWalk = 1, kRun = 2, kHardLanding = 9;
constexpr std::int16_t kSoundFall = 29, kHardFall = 44, kDamagingFall = 90, kMostFallDamage = 90, kFallDamageBase = 10;
constexpr std::int16_t kFallCooldown = 70;
constexpr std::uint32_t kSoundChannel = 1;

void take_position(const game::GameObject& o, const game::CollisionResult& r) {
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_pos(i, r.position(i));
    }
}

// The horizontal displacement carried into the plane of a slope with normal y n.
void along_slope(std::uint8_t* rdram, RegisterContext* ctx, const game::CollisionResult& r, float move[3]) {
    const float n = r.normal(1);
    const float s = game::square_root(rdram, ctx, 1.0f - n * n);
    const float t = recomp::call<float>(rdram, ctx, func_8000AE70, s != 0.0f ? n / s : 0.0f);
    const float degrees = game::times_over(t, 360.0, game::kSlopeDegreesScale.load(rdram));
    // The matrix above the callees' stack arguments, the transformed point above the matrix.
    recomp::Frame frame(ctx, 0x70);
    const std::uint32_t matrix = frame.at(0x20), out = frame.at(0x60);
    const float angle = recomp::f64_to_f32(game::kSlopeAngleBase.load(rdram) - recomp::f32_to_f64(degrees));
    recomp::call<void>(rdram, ctx, func_80091D50, matrix, angle, r.normal(2), 0.0f, -r.normal(0));
    if (pl::hold(rdram, 0, pl::kFirstAction) != 0) {
        return;
    }
    recomp::call<void>(rdram, ctx, func_800922C0, matrix, move[0], 0.0f, move[2], out, out + 4, out + 8);
    for (std::uint32_t i = 0; i < 3; i++) {
        move[i] = recomp::load_f32(rdram, out + 4 * i);
    }
}

void land(std::uint8_t* rdram, RegisterContext* ctx, const pl::Player& p) {
    const game::GameObject& o = p.object;
    const game::PlayerObject& w = p.words;
    const std::uint16_t mode = o.player_mode();
    if (mode == kMissMode || mode == kGoalMode) {
        return;
    }
    if (w.medium() == 1) {
        w.set_airborne_frames(0);
        return;
    }
    const std::int16_t f = w.airborne_frames();
    const auto restart = [&](std::uint16_t new_mode, std::int16_t animation) {
        o.set_anim_countdown(0);
        o.set_anim_frame(0);
        o.set_player_mode(new_mode);
        o.set_anim_id(animation);
    };
    if (f < kSoundFall) {
        if (mode != kWalk && mode != kRun) {
            restart(0, 0);
        }
    } else if (f < kHardFall) {
        restart(0, 0);
        game::play_sound(rdram, ctx, std::int32_t{game::kLandingSound.load(rdram)}, kSoundChannel);
    } else if (f < kDamagingFall) {
        restart(kHardLanding, 7);
        game::play_sound(rdram, ctx, std::int32_t{game::kLandingSound.load(rdram)}, kSoundChannel);
    } else {
        restart(kHardLanding, 7);
        std::int32_t lost = static_cast<std::uint16_t>(f - kDamagingFall);
        lost = lost > kMostFallDamage ? kMostFallDamage : lost;
        const std::int32_t left = o.hit_points() - lost - kFallDamageBase;
        o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), left));
        if (left < 0) {
            o.set_hit_points(zentorik::cheats::filter_health_store(rdram, o.hit_points_address(), 0));
        }
        w.set_damage_cooldown(kFallCooldown);
        game::play_sound(rdram, ctx, pl::type_sound(rdram, game::kHurtSounds, o.type()), kSoundChannel);
    }
    w.set_airborne_frames(0);
}

}  // namespace collision_step
}  // namespace

namespace cs = collision_step;

// Moves the player at a0 by its frame's displacement through the stage and settles its ground contact.
void func_8007D434(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x90);
    const auto p = pl::player_at(rdram, address, "func_8007D434");
    if (!p) {
        return;
    }
    const game::GameObject& o = p->object;
    const game::PlayerObject& w = p->words;
    const game::CollisionResult r = pl::collision_record(rdram, p->character);
    const game::PlayerPlayState play(rdram, game::kPlayState);
    const std::uint32_t stage = play.stage(), record = r.address();
    const float g = pl::gravity(rdram);
    float move[3] = {w.displacement(0), w.displacement(1), w.displacement(2)};
    if (pl::debug_controls(rdram)) {
        move[0] *= 2.0f;
        move[2] *= 2.0f;
    }
    const float radius = pl::collision_radius(rdram, o);
    const auto push_out = [&] {
        recomp::call<void>(rdram, ctx, func_800180F0, record, stage, radius, o.pos(0), o.pos(1), o.pos(2), move[0], move[1], move[2]);
        cs::take_position(o, r);
    };
    if (w.grounded() == 1) {
        const float n = r.normal(1);
        if (n == 1.0f || n == -1.0f) {
            move[1] = 0.0f;
        } else if (pl::hold(rdram, 0, pl::kSecondAction) == 0) {
            cs::along_slope(rdram, ctx, r, move);
        }
        push_out();
        std::uint16_t grace = game::kGroundGrace.load(rdram);
        if (grace == 0 && game::kPreviousContact.load(rdram) != 0 && r.recorded() == 0 && r.hits() != 0) {
            grace = cs::kGraceFrames;
        }
        recomp::call<void>(rdram, ctx, func_80019F78, record, stage, o.pos(0), o.pos(1), o.pos(2), -2.0f * r.normal(0),
                           -2.0f * r.normal(1), -2.0f * r.normal(2));
        game::kPreviousContact.store(rdram, r.recorded());
        if (grace != 0) {
            r.set_recorded(1);
            grace--;
        }
        game::kGroundGrace.store(rdram, grace);
        play.set_surface(r.origin_placement());
        if (r.recorded() != 0) {
            play.set_platform(r.last_placement());
            pl::ride_platform(rdram, o, r.last_placement());
        } else {
            // Walked off: the fall starts.
            o.set_velocity(1, g / 2.0f);
            w.set_airborne_frames(0);
            w.set_grounded(0);
            w.set_gravity_step(g);
            play.set_platform(pl::kNoPlatform);
        }
        return;
    }
    o.set_velocity(0, move[0]);
    o.set_velocity(2, move[2]);
    push_out();
    if (r.recorded() == 0) {
        // A sweep along the move and past it, against passing through thin floors.
        recomp::call<void>(rdram, ctx, func_80019F78, record, stage, o.pos(0) - 2.0f * move[0], o.pos(1) - 2.0f * move[1],
                           o.pos(2) - 2.0f * move[2], 3.0f * move[0], 3.0f * move[1], 3.0f * move[2]);
        if (r.recorded() != 0) {
            for (std::uint32_t i = 0; i < 3; i++) {
                o.set_pos(i, game::plus(r.position(i), r.normal(i)));
            }
        }
    }
    play.set_surface(r.origin_placement());
    if (r.recorded() == 0) {
        play.set_platform(pl::kNoPlatform);
        return;
    }
    w.set_grounded(1);
    o.set_velocity(1, 0.0f);
    play.set_platform(r.last_placement());
    cs::land(rdram, ctx, *p);
}
