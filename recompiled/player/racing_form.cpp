// The stage-6 racing form: the current character driven like a racing machine. Gas and brake
// change a forward speed under a ceiling (locked before the start signal, only friction after the
// finish); the stick turns it; its velocity follows its facing with a lag; it keeps to the ground
// by slope alignment, sweep and probe, bumps off walls with a loss of speed, and leaves trail puffs,
// skid puffs and a squash behind, with an engine sound that follows the speed. Game thread only,
// inside the object manager's pass over the slots (the dispatcher and the puffs' behaviours).
#include <cmath>

#include "player/player_common.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/character_input.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;
namespace obj = game::objects;
using game::GameObject;
using game::PlayerObject;
using game::RacingForm;

namespace {
namespace racing_form {

enum Mode : std::uint16_t { kRacing = 0, kMiss = 11, kEnd = 15 };

constexpr std::uint32_t kGas = 15, kBrake = 14;
constexpr float kTurnRate = 0.05f, kLeastGasSpeed = 2.0f, kFastSpeed = 12.0f, kSkidSpeed = 2.5f, kSkidAngle = 15.0f;
constexpr double kPitchPerSpeed = 1.5 / 24.0, kIdlePitch = 0.5;
constexpr float kTopSpeed = 24.0f, kLag = 34.0f, kLagDivisor = 35.0f, kPublishedHeight = 80.0f;
constexpr std::int16_t kSkidEvery = 5;
constexpr std::uint32_t kEngineChannel = 1, kSkidChannel = 2, kBumpChannel = 0;
// The puffs.
constexpr float kPuffHeight = 5.0f, kTrailHeight = 20.0f, kTrailBehind = 50.0f, kTrailApart = 10.0f;
constexpr std::int32_t kSkidPuffLife = 15;
constexpr std::uint8_t kTrailAlpha = 128, kTrailFade = 5, kSkidFade = 10;
constexpr std::int32_t kSkidLastFrame = 56, kSkidFramePeriod = 5;

struct Form {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    const GameObject& o;
    const PlayerObject& w;
    RacingForm r;
    std::uint32_t character;
};

Form form_of(std::uint8_t* rdram, RegisterContext* ctx, const pl::Player& p) {
    return Form{rdram, ctx, p.object, p.words, RacingForm(rdram, p.object.address()), p.character};
}

// A float scaled by one of the game's double constants, stored back as a float.
float scaled(std::uint8_t* rdram, float v, std::uint32_t address) {
    return game::times(v, recomp::load_f64(rdram, address));
}


void sound(const Form& f, std::uint32_t table, std::uint32_t channel) {
    const auto number = static_cast<std::uint32_t>(std::int32_t{recomp::load_s16(f.rdram, table)});
    game::play_sound(f.rdram, f.ctx, number, channel);
}

// A puff spawned with a shadow and given its behaviour directly (it stays in state 0); nothing
// when the kind's slots are full.
std::optional<GameObject> puff(const Form& f, std::uint32_t type, float x, float y, float z, std::uint32_t behaviour) {
    const std::int32_t slot = game::spawn_slot(f.rdram, f.ctx, game::kinds::kEffects, type, {x, y, z});
    if (slot == GameObject::kNoObject) {
        return std::nullopt;
    }
    const auto p = obj::slot_object(f.rdram, slot, "racing form puff");
    if (p) {
        p->set_callback(behaviour);
    }
    return p;
}

void set_scale(const GameObject& o, float s) {
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_scale(i, s);
    }
}

void skid_puff(const Form& f, std::uint32_t scale) {
    if (const auto p = puff(f, game::types::kSkidPuff, f.o.pos(0), f.o.pos(1) + kPuffHeight, f.o.pos(2), game::address_of::func_8007AB6C)) {
        game::FormEffect(f.rdram, p->address()).set_life(kSkidPuffLife);
        set_scale(*p, recomp::load_f32(f.rdram, scale));
    }
}

void speed(const Form& f) {
    float v = f.r.speed();
    const std::uint16_t control = f.r.control();
    const bool gas = pl::hold(f.rdram, f.character, kGas) != 0, brake = pl::hold(f.rdram, f.character, kBrake) != 0;
    if ((control & RacingForm::kFinished) != 0) {
        v = scaled(f.rdram, v, game::kFinishFriction);
    } else if (f.w.grounded() == 1 && (gas || brake)) {
        if (gas) {
            if (v < kLeastGasSpeed) {
                v = kLeastGasSpeed;
            }
            v = scaled(f.rdram, v, v < kFastSpeed ? game::kGasFactors : game::kGasFactors + 8);
        }
        if (brake) {
            v = scaled(f.rdram, v, game::kBrakeFactor);
        }
        if (v > f.r.ceiling()) {
            v = f.r.ceiling();
        }
    } else {
        v = scaled(f.rdram, v, game::kCoastFactor);
        if (recomp::f32_to_f64(v) < game::kStopThreshold.load(f.rdram)) {
            v = 0.0f;
        }
    }
    if (f.w.grounded() != 1) {
        f.o.set_velocity(1, game::minus_times(f.o.velocity(1), f.w.gravity_step(), game::kRacingGravityFactor.load(f.rdram)));
    }
    if ((control & RacingForm::kSpeedLocked) == 0) {
        f.r.set_speed(v);
    }
}

void velocity(const Form& f) {
    const float facing = f.w.heading(), v = f.r.speed();
    const float s = game::sine(f.rdram, f.ctx, game::radians(f.rdram, facing, game::kRacingSinRadians));
    const float c = game::cosine(f.rdram, f.ctx, game::radians(f.rdram, facing, game::kRacingCosRadians));
    f.w.set_speed_x((s * v + kLag * f.w.speed_x()) / kLagDivisor);
    f.w.set_speed_z((c * v + kLag * f.w.speed_z()) / kLagDivisor);
    f.w.set_displacement(0, f.w.speed_x());
    f.w.set_displacement(1, f.o.velocity(1));
    f.w.set_displacement(2, f.w.speed_z());
}

void skid(const Form& f) {
    const auto direction = static_cast<std::uint32_t>(game::vector_heading(f.rdram, f.ctx, recomp::trunc_to_s32(10.0f * f.w.displacement(2)),
                                                                           recomp::trunc_to_s32(10.0f * f.w.displacement(0))));
    const float d = std::fabs(game::heading_difference(f.rdram, f.ctx, f.w.heading(), recomp::u32_to_f32(direction)));
    if (!(d > kSkidAngle && f.r.speed() > kSkidSpeed)) {
        f.r.set_skid_frames(0);
        return;
    }
    f.r.set_skid_frames(static_cast<std::int16_t>(f.r.skid_frames() + 1));
    if (f.r.skid_frames() != kSkidEvery) {
        return;
    }
    f.r.set_skid_frames(0);
    sound(f, game::kSkidSound, kSkidChannel);
    skid_puff(f, game::kSkidPuffScale);
}

void trail(const Form& f) {
    if (f.r.trail_wait() > 0.0f) {
        f.r.set_trail_wait(f.r.trail_wait() - 1.0f);
        return;
    }
    const double r = recomp::f32_to_f64(f.r.speed() / kTopSpeed);
    float interval = 7.0f;
    std::int32_t life = 25;
    if (r > game::kTrailThresholds.load(f.rdram, 0)) {
        interval = 4.0f;
        life = 15;
    } else if (r > game::kTrailThresholds.load(f.rdram, 1)) {
        interval = 5.0f;
        life = 20;
    }
    f.r.set_trail_wait(interval);
    const float theta = game::radians(f.rdram, game::wrap_angle(f.rdram, f.ctx, f.w.heading() + 180.0f), game::kTrailRadians);
    const float s = game::sine(f.rdram, f.ctx, theta), c = game::cosine(f.rdram, f.ctx, theta);
    const float x = f.o.pos(0), y = f.o.pos(1) + kTrailHeight, z = f.o.pos(2);
    const struct {
        float x, z;
        std::uint32_t scale;
    } sides[2] = {
        {x + kTrailBehind * s - kTrailApart * c, z + kTrailBehind * c + kTrailApart * s, game::kTrailLeftScale},
        {x + kTrailBehind * s + kTrailApart * c, z + kTrailBehind * c - kTrailApart * s, game::kTrailRightScale},
    };
    for (const auto& side : sides) {
        if (const auto p = puff(f, game::types::kFlame, side.x, y, side.z, game::address_of::func_8007AAC0)) {
            p->set_colour(3, kTrailAlpha);
            set_scale(*p, recomp::load_f32(f.rdram, side.scale));
            game::FormEffect(f.rdram, p->address()).set_life(life);
        }
    }
}

void squash(const Form& f) {
    if (f.r.squash() == 0) {
        return;
    }
    const auto t = static_cast<std::int16_t>(f.r.squash() - 1);
    f.r.set_squash(t);
    set_scale(f.o, recomp::f64_to_f32((recomp::s32_to_f64(t) * game::kSquashFactor.load(f.rdram) + 1.0) *
                                      recomp::f32_to_f64(f.r.base_scale())));
}

void racing(const Form& f) {
    if (recomp::f32_to_f64(f.r.speed()) > game::kRacingTurnSpeed.load(f.rdram) && f.w.grounded() == 1 &&
        pl::stick(f.rdram, f.character).deflected() == 1) {
        recomp::call<void>(f.rdram, f.ctx, func_8007E570, f.o.address(), kTurnRate);
    }
    for (RecompiledFunction* step : {func_8007B324, func_8007B228, func_8007AF30, func_8007AC28, func_8007B1CC}) {
        recomp::call<void>(f.rdram, f.ctx, step, f.o.address());
    }
    const float pitch = game::times_plus(f.r.speed(), kPitchPerSpeed, kIdlePitch);
    recomp::call<void>(f.rdram, f.ctx, func_8000903C, pitch, kEngineChannel);
}

// The wall bump: speed and smoothed velocity cut by the pair of factors, and its sound.
void bump(const Form& f, std::uint32_t factors) {
    f.r.set_speed(scaled(f.rdram, f.r.speed(), factors + 8));
    f.w.set_speed_x(scaled(f.rdram, f.w.speed_x(), factors));
    f.w.set_speed_z(scaled(f.rdram, f.w.speed_z(), factors));
    sound(f, game::kWallBumpSound, kBumpChannel);
}

// The ground's slope bends the horizontal displacement into the ground's plane.
void along_slope(const Form& f, const game::CollisionResult& r, float move[3]) {
    const float n = r.normal(1);
    if (n == 1.0f || n == -1.0f) {
        move[1] = 0.0f;
        return;
    }
    const float s = game::square_root(f.rdram, f.ctx, 1.0f - n * n);
    const float t = recomp::call<float>(f.rdram, f.ctx, func_8000AE70, n / s);
    const float degrees = game::times_over(t, 360.0, game::kRacingSlopeDivisor.load(f.rdram));
    // The matrix above the callees' stack arguments, the transformed point above the matrix.
    recomp::Frame frame(f.ctx, 0x70);
    const std::uint32_t matrix = frame.at(0x20), out = frame.at(0x60);
    const float angle = recomp::f64_to_f32(game::kRacingSlopeBase.load(f.rdram) - recomp::f32_to_f64(degrees));
    recomp::call<void>(f.rdram, f.ctx, func_80091D50, matrix, angle, r.normal(2), 0.0f, -r.normal(0));
    recomp::call<void>(f.rdram, f.ctx, func_800922C0, matrix, move[0], 0.0f, move[2], out, out + 4, out + 8);
    for (std::uint32_t i = 0; i < 3; i++) {
        move[i] = recomp::load_f32(f.rdram, out + 4 * i);
    }
}

void take_position(const GameObject& o, const game::CollisionResult& r) {
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_pos(i, r.position(i));
    }
}

void land(const Form& f, const game::CollisionResult& r, const game::PlayerPlayState& play) {
    f.w.set_grounded(1);
    f.o.set_velocity(1, 0.0f);
    play.set_platform(r.last_placement());
    sound(f, game::kSkidSound, kSkidChannel);
    skid_puff(f, game::kLandingPuffScale);
    if (f.o.player_mode() == kMiss || f.o.player_mode() == kEnd) {
        return;
    }
    if (f.w.medium() != 1) {
        f.w.set_medium(0);
    } else {
        f.w.set_airborne_frames(0);
    }
}

void move(const Form& f) {
    const game::CollisionResult r = pl::collision_record(f.rdram, f.character);
    const game::PlayerPlayState play(f.rdram, game::kPlayState);
    const std::uint32_t stage = play.stage(), record = r.address();
    float d[3] = {f.w.displacement(0), f.w.displacement(1), f.w.displacement(2)};
    if (pl::debug_controls(f.rdram)) {
        d[0] *= 2.0f;
        d[2] *= 2.0f;
    }
    const float radius = pl::collision_radius(f.rdram, f.o);
    const auto push_out = [&] {
        recomp::call<void>(f.rdram, f.ctx, func_800180F0, record, stage, radius, f.o.pos(0), f.o.pos(1), f.o.pos(2), d[0], d[1], d[2]);
        take_position(f.o, r);
    };
    const auto walled = [&] { return r.recorded() == 0 && r.hits() != 0; };
    if (f.w.grounded() == 1) {
        along_slope(f, r, d);
        push_out();
        if (walled()) {
            bump(f, game::kGroundBumpFactors);
        }
        recomp::call<void>(f.rdram, f.ctx, func_80019F78, record, stage, f.o.pos(0), f.o.pos(1), f.o.pos(2), -2.0f * r.normal(0),
                           -2.0f * r.normal(1), -2.0f * r.normal(2));
        play.set_surface(r.origin_placement());
        if (r.recorded() != 0) {
            play.set_platform(r.last_placement());
            pl::ride_platform(f.rdram, f.o, r.last_placement());
        } else {
            f.o.set_velocity(1, 0.0f);
            f.w.set_gravity_step(pl::gravity(f.rdram));
            f.w.set_airborne_frames(0);
            f.w.set_grounded(0);
            play.set_platform(pl::kNoPlatform);
        }
        return;
    }
    f.o.set_velocity(0, d[0]);
    f.o.set_velocity(2, d[2]);
    push_out();
    if (r.recorded() == 0) {
        // A sweep along the move and past it, against passing through thin floors.
        recomp::call<void>(f.rdram, f.ctx, func_80019F78, record, stage, f.o.pos(0) - 2.0f * d[0], f.o.pos(1) - 2.0f * d[1],
                           f.o.pos(2) - 2.0f * d[2], 3.0f * d[0], 3.0f * d[1], 3.0f * d[2]);
        if (r.recorded() != 0) {
            for (std::uint32_t i = 0; i < 3; i++) {
                f.o.set_pos(i, game::plus(r.position(i), r.normal(i)));
            }
        }
    }
    play.set_surface(r.origin_placement());
    if (r.recorded() != 0) {
        land(f, r, play);
        return;
    }
    play.set_platform(pl::kNoPlatform);
    if (walled()) {
        bump(f, game::kAirBumpFactors);
    }
}

// A puff's frame: its own effect while in state 0, then its life counts down to its free.
void run_puff(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t slot_arg, const char* name,
              void (*effect)(std::uint8_t*, RegisterContext*, const GameObject&, std::uint32_t, std::int32_t)) {
    const std::int32_t slot = obj::slot_argument(slot_arg);
    const auto o = obj::slot_object(rdram, slot, name);
    if (!o || o->state() != 0) {
        return;
    }
    const game::FormEffect e(rdram, o->address());
    effect(rdram, ctx, *o, static_cast<std::uint32_t>(slot), e.life());
    e.set_life(e.life() - 1);
    if (e.life() == 0) {
        game::free_object(rdram, ctx, static_cast<std::uint32_t>(slot));
    }
}

}  // namespace racing_form
}  // namespace

namespace rf = racing_form;

namespace {
// Runs one of the racing form's handlers for player a0.
void with_form(std::uint8_t* rdram, RegisterContext* ctx, const char* name, std::uint32_t frame_size, void (*run)(const rf::Form&)) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, frame_size);
    if (const auto p = pl::player_at(rdram, address, name)) {
        run(rf::form_of(rdram, ctx, *p));
    }
}
}  // namespace

// One frame of the racing form of slot a0: stick, part state, the race or its end, the motion
// with collision, the publication of its position.
void func_80079180(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t slot = obj::slot_argument(slot_arg);
    const auto o = obj::slot_object(rdram, slot, "func_80079180");
    if (!o) {
        return;
    }
    const auto p = pl::player_at(rdram, o->address(), "func_80079180");
    if (!p) {
        return;
    }
    if (const auto input = game::character_input(rdram, p->character)) {
        recomp::call<void>(rdram, ctx, func_80073B80, input->hold_address(0), pl::stick(rdram, p->character).address());
    }
    recomp::call<void>(rdram, ctx, func_80077164, o->address(), static_cast<std::uint32_t>(slot));
    if (o->player_mode() == rf::kRacing) {
        recomp::call<void>(rdram, ctx, func_8007B0D4, o->address());
    } else if (o->player_mode() == rf::kEnd) {
        recomp::call<void>(rdram, ctx, func_8007928C, o->address());
    }
    recomp::call<void>(rdram, ctx, func_8007B4C4, o->address());
    recomp::call<void>(rdram, ctx, func_80072FB0, o->address());
    const game::PlayState play(rdram, game::kPlayState);
    play.set_player_pos(0, o->pos(0));
    play.set_player_pos(1, o->pos(1) + rf::kPublishedHeight * o->scale(1));
    play.set_player_pos(2, o->pos(2));
    for (std::uint32_t i = 0; i < 3; i++) {
        p->words.set_displacement(i, 0.0f);
    }
}

// The race of player a0 (mode 0): turning toward the stick, speed, velocity, skid, trail, squash
// and the engine's pitch.
void func_8007B0D4(std::uint8_t* rdram, RegisterContext* ctx) { with_form(rdram, ctx, "func_8007B0D4", 0x20, rf::racing); }

// The forward speed of player a0 from gas, brake, friction and the start lock; the fall in the air.
void func_8007B324(std::uint8_t* rdram, RegisterContext* ctx) { with_form(rdram, ctx, "func_8007B324", 0x18, rf::speed); }

// The velocity of player a0 following its facing with a lag, as the frame's displacement.
void func_8007B228(std::uint8_t* rdram, RegisterContext* ctx) { with_form(rdram, ctx, "func_8007B228", 0x28, rf::velocity); }

// The skid of player a0: moving sideways to its facing at speed, a puff and a sound every fifth frame.
void func_8007AF30(std::uint8_t* rdram, RegisterContext* ctx) { with_form(rdram, ctx, "func_8007AF30", 0x40, rf::skid); }

// The trail of player a0: a pair of puffs behind it, more often the faster it goes.
void func_8007AC28(std::uint8_t* rdram, RegisterContext* ctx) { with_form(rdram, ctx, "func_8007AC28", 0x58, rf::trail); }

// The squash of player a0 while its countdown runs.
void func_8007B1CC(std::uint8_t* rdram, RegisterContext* ctx) { with_form(rdram, ctx, "func_8007B1CC", 0x18, rf::squash); }

// Moves the racing form a0 through the stage: slope, push-out, wall bumps, ground probe, landing.
void func_8007B4C4(std::uint8_t* rdram, RegisterContext* ctx) { with_form(rdram, ctx, "func_8007B4C4", 0x90, rf::move); }

// The trail puff of slot a0: fading, rising and growing until its life ends.
void func_8007AAC0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    rf::run_puff(rdram, ctx, slot_arg, "func_8007AAC0", [](std::uint8_t* r, RegisterContext*, const GameObject& o, std::uint32_t, std::int32_t) {
        o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - rf::kTrailFade));
        o.set_pos(1, game::plus(o.pos(1), game::kTrailPuffRise.load(r)));
        rf::set_scale(o, rf::scaled(r, o.scale(0), game::kTrailPuffGrowth));
    });
}

// The skid puff of slot a0: fading and growing, its frame following its life, until its life ends.
void func_8007AB6C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    rf::run_puff(rdram, ctx, slot_arg, "func_8007AB6C", [](std::uint8_t* r, RegisterContext* c, const GameObject& o, std::uint32_t slot, std::int32_t life) {
        o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - rf::kSkidFade));
        rf::set_scale(o, rf::scaled(r, o.scale(0), game::kSkidPuffGrowth));
        const auto frame_number = static_cast<std::uint32_t>(rf::kSkidLastFrame - life / rf::kSkidFramePeriod);
        recomp::call<void>(r, c, func_800242F0, slot, 0u, frame_number);
    });
}
