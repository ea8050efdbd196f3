// The player frame dispatchers: the order in which a character's frame is built (stick, damage,
// acceleration, the mode handler of the current player mode, collision, the publication of the
// player's position), and the small per-frame steps only they call (the surface ripples, the level
// of detail). Dispatcher A runs the ordinary characters, dispatcher B the stage-2 form. Game thread
// only, inside the object manager's pass over the slots.
#include <string>

#include "player/player_common.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/character_input.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace pl = game::player;
using game::GameObject;
using game::PlayerObject;

namespace {
namespace dispatchers {

// The player modes.
enum Mode : std::uint16_t {
    kStand = 0, kWalk = 1, kRun = 2, kGround3 = 3, kCrouchAttack = 4, kGround5 = 5, kJump = 6, kAirAttack = 7,
    kAttack = 8, kHardLanding = 9, kHurt = 10, kMiss = 11, kInWater = 12, kSwimStroke = 13, kWaterAttack = 14,
    kGoal = 15, kFlying = 16, kFlyingAttack = 18, kBigBounce = 20, kHurtInWater = 21, kHurtFlying = 22,
};

constexpr std::uint16_t kOneShotRequest = 0x0004;
constexpr std::uint32_t kDebugMiss = 8, kDebugGoal = 9, kDebugDrown = 10, kDebugPose = 11;
constexpr std::uint8_t kOnLand = 3, kInWaterMiss = 1, kHurtSequence = 2, kMissSequence = 3;
constexpr float kPublishedHeight = 80.0f;
constexpr std::int32_t kRateBase = 80;

// Ripples and the level of detail.
constexpr std::uint32_t kRippleEvery = 8;
constexpr float kRippleBand = 16.0f, kRippleScale = 0.25f, kFarDistance = 300.0f;
constexpr std::uint32_t kLastPartStage = 13;

struct Frame {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    const GameObject& o;
    std::uint32_t slot;
};

void call_address(const Frame& f, RecompiledFunction* fn) { recomp::call<void>(f.rdram, f.ctx, fn, f.o.address()); }
void call_both(const Frame& f, RecompiledFunction* fn) { recomp::call<void>(f.rdram, f.ctx, fn, f.o.address(), f.slot); }

// The stick (step 2 of both dispatchers): the stick block of the character, then the animation's
// playback-rate divisor from the stick's magnitude.
void stick(const Frame& f, std::uint32_t character) {
    const game::StickBlock block = pl::stick(f.rdram, character);
    if (const auto input = game::character_input(f.rdram, character)) {
        recomp::call<void>(f.rdram, f.ctx, func_80073B80, input->hold_address(0), block.address());
    }
    f.o.set_anim_speed(static_cast<std::int16_t>(block.magnitude() * 2 + kRateBase));
}

void start_miss(const Frame& f, const PlayerObject& w, std::uint8_t kind) {
    f.o.set_player_mode(kMiss);
    w.set_miss_kind(kind);
    w.set_sequence_step(0);
    w.set_sequence_timer(0);
    pl::start_sequence(w, kMissSequence);
}

// The debug controls, each on a fresh read of the character's counters.
void debug_controls(const Frame& f, const PlayerObject& w, std::uint32_t character) {
    if (pl::hold(f.rdram, character, kDebugGoal) == 1) {
        recomp::call<void>(f.rdram, f.ctx, func_800770FC);
    }
    if (pl::hold(f.rdram, character, kDebugMiss) == 1) {
        start_miss(f, w, kOnLand);
    }
    if (pl::hold(f.rdram, character, kDebugPose) == 1) {
        f.o.set_anim_countdown(0);
        f.o.set_anim_id(16);
        pl::start_sequence(w, kHurtSequence);
        f.o.set_anim_frame(0);
    }
    if (pl::hold(f.rdram, character, kDebugDrown) == 1) {
        f.o.set_anim_countdown(0);
        f.o.set_anim_id(17);
        start_miss(f, w, kInWaterMiss);
        f.o.set_anim_frame(0);
    }
}

// The mode handlers of dispatcher A.
void handlers_a(const Frame& f) {
    switch (f.o.player_mode()) {
    case kStand: case kWalk: case kRun: case kGround3: case kGround5:
        call_address(f, func_8007D310);
        call_address(f, func_8007DB14);
        call_both(f, func_80074EE0);
        break;
    case kCrouchAttack:
        call_both(f, func_80075BD8);
        call_address(f, func_8006CEB0);
        break;
    case kJump:
        call_address(f, func_8007DB14);
        call_both(f, func_80074EE0);
        break;
    case kAirAttack:
        call_address(f, func_8007DB14);
        call_both(f, func_80075BD8);
        call_address(f, func_8006CEB0);
        break;
    case kAttack:
        call_both(f, func_80075BD8);
        call_address(f, func_8006CEB0);
        break;
    case kHardLanding:
        call_address(f, func_8007D310);
        call_address(f, func_8007DB14);
        break;
    case kHurt: case kBigBounce:
        call_address(f, func_8007DB14);
        break;
    case kMiss:
        call_address(f, func_80073440);
        break;
    case kInWater: case kSwimStroke:
        call_address(f, func_8007DFF4);
        call_address(f, func_8007E0C8);
        call_both(f, func_80074FF8);
        break;
    case kWaterAttack:
        call_both(f, func_80075E0C);
        break;
    case kGoal:
        call_address(f, func_800738F4);
        break;
    case kFlying:
        call_address(f, func_8007DD6C);
        call_address(f, func_8007DE64);
        call_both(f, func_800750EC);
        break;
    case kFlyingAttack:
        call_both(f, func_80075D0C);
        break;
    case kHurtInWater:
        call_address(f, func_8007E0C8);
        break;
    case kHurtFlying:
        call_address(f, func_8007DE64);
        break;
    default:  // 17, 19 and 23 on run no handler
        break;
    }
}

// The mode handlers of dispatcher B (the stage-2 form: no ground modes 3 to 5, no flight, and
// water ends the form's hit points).
void handlers_b(const Frame& f) {
    switch (f.o.player_mode()) {
    case kStand: case kWalk: case kRun:
        call_address(f, func_8007D310);
        call_address(f, func_8007DB14);
        call_both(f, func_80074EE0);
        break;
    case kJump:
        call_address(f, func_8007DB14);
        call_both(f, func_80074EE0);
        break;
    case kAirAttack:
        call_address(f, func_8007DB14);
        call_both(f, func_80075BD8);
        break;
    case kAttack:
        call_both(f, func_80075BD8);
        break;
    case kHardLanding:
        call_address(f, func_8007D310);
        call_address(f, func_8007DB14);
        break;
    case kHurt:
        call_address(f, func_8007DB14);
        call_address(f, func_8006CEB0);
        break;
    case kBigBounce:
        call_address(f, func_8007DB14);
        break;
    case kMiss:
        call_address(f, func_80073440);
        break;
    case kInWater: case kSwimStroke: case kHurtInWater:
        f.o.set_hit_points(zentorik::cheats::filter_health_store(f.rdram, f.o.hit_points_address(), 0));
        break;
    case kGoal:
        call_address(f, func_800738F4);
        break;
    default:
        break;
    }
}

// Step 6 and the publication (step 8) both dispatchers share.
void collide_and_publish(const Frame& f) {
    call_address(f, func_80073094);
    call_address(f, func_8007D434);
    call_address(f, func_80072FB0);
}

void publish(const Frame& f) {
    const game::PlayState play(f.rdram, game::kPlayState);
    play.set_player_pos(0, f.o.pos(0));
    play.set_player_pos(1, f.o.pos(1) + kPublishedHeight * f.o.scale(1));
    play.set_player_pos(2, f.o.pos(2));
}

void clear_displacement(const PlayerObject& w) {
    for (std::uint32_t i = 0; i < 3; i++) {
        w.set_displacement(i, 0.0f);
    }
}

}  // namespace dispatchers
}  // namespace

namespace dp = dispatchers;

// Dispatcher A: one frame of the ordinary character of slot a0, with its debug controls.
void func_80072A60(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const std::int32_t slot = game::objects::slot_argument(slot_word);
    const auto o = game::objects::slot_object(rdram, slot, "func_80072A60");
    if (!o) {
        return;
    }
    const auto p = pl::player_at(rdram, o->address(), "func_80072A60");
    if (!p) {
        return;
    }
    const PlayerObject& w = p->words;
    const dp::Frame f{rdram, ctx, *o, static_cast<std::uint32_t>(slot)};
    const std::uint16_t debug = game::kDebugSwitch.load(rdram);
    if ((debug & dp::kOneShotRequest) != 0) {
        const game::PlayState play(rdram, game::kPlayState);
        play.set_lives(static_cast<std::uint16_t>(zentorik::cheats::filter_lives_store(play.lives_address(), 0)));
        o->set_hit_points(zentorik::cheats::filter_health_store(rdram, o->hit_points_address(), 1));
        game::kDebugSwitch.store(rdram, static_cast<std::uint16_t>(game::kDebugSwitch.load(rdram) & ~dp::kOneShotRequest));
    }
    dp::stick(f, p->character);
    recomp::call<void>(rdram, ctx, func_80073F28, static_cast<std::uint32_t>(slot));
    dp::call_address(f, func_8007E370);
    recomp::call<void>(rdram, ctx, func_80074594, static_cast<std::uint32_t>(slot));
    dp::call_address(f, func_800762B0);
    recomp::call<void>(rdram, ctx, func_80073E80, static_cast<std::uint32_t>(slot));
    dp::call_address(f, func_80072EC0);
    dp::call_both(f, func_80077164);
    dp::call_address(f, func_80073174);
    if (pl::debug_controls(rdram)) {
        dp::debug_controls(f, w, p->character);
    }
    dp::handlers_a(f);
    dp::collide_and_publish(f);
    if (const std::uint8_t cooldown = game::kSplashCooldown.load(rdram); cooldown != 0) {
        game::kSplashCooldown.store(rdram, static_cast<std::uint8_t>(cooldown - 1));
    }
    dp::publish(f);
    o->set_velocity(0, w.displacement(0));
    o->set_velocity(2, w.displacement(2));
    dp::clear_displacement(w);
}

// Dispatcher B: one frame of the stage-2 form of slot a0 (no debug controls, fall-out check, level
// of detail or flight time; the frame displacement is not kept as velocity).
void func_8007461C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t slot = game::objects::slot_argument(slot_word);
    const auto o = game::objects::slot_object(rdram, slot, "func_8007461C");
    if (!o) {
        return;
    }
    const auto p = pl::player_at(rdram, o->address(), "func_8007461C");
    if (!p) {
        return;
    }
    const dp::Frame f{rdram, ctx, *o, static_cast<std::uint32_t>(slot)};
    dp::stick(f, p->character);
    recomp::call<void>(rdram, ctx, func_80073F28, static_cast<std::uint32_t>(slot));
    dp::call_address(f, func_8007E370);
    dp::call_address(f, func_80072EC0);
    dp::call_both(f, func_80077164);
    dp::call_address(f, func_80073174);
    dp::handlers_b(f);
    dp::collide_and_publish(f);
    dp::publish(f);
    dp::clear_displacement(p->words);
}

// The surface ripples of player a0: every eighth retrace while the water level lies within 16 of
// its height, a small ripple object on the water above it.
void func_80073094(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [address] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    const auto o = game::objects::object_at(rdram, address, "func_80073094");
    if (!o) {
        return;
    }
    const game::GameScheduler scheduler(rdram, game::kGameScheduler);
    const float water = game::kWaterLevel.load(rdram), y = o->pos(1);
    if (scheduler.retrace_count() % dp::kRippleEvery != 0 || !(water > y - dp::kRippleBand && water < y + dp::kRippleBand)) {
        return;
    }
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kRipple, {o->pos(0), water + dp::kRippleBand, o->pos(2)});
    if (slot == -1) {
        return;
    }
    if (const auto ripple = game::objects::slot_object(rdram, slot, "func_80073094")) {
        for (std::uint32_t i = 0; i < 3; i++) {
            ripple->set_scale(i, dp::kRippleScale);
        }
        ripple->set_callback(game::address_of::func_8002FCE8);
    }
}

// The level of detail of the player of slot a0: past the (port-scaled) far distance its model
// parts take their far frames, and back again when it comes near.
void func_80073E80(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [slot_word] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t slot = game::objects::slot_argument(slot_word);
    const auto o = game::objects::slot_object(rdram, slot, "func_80073E80");
    if (!o) {
        return;
    }
    const PlayerObject w(rdram, o->address());
    const std::uint8_t far = o->camera_distance() >= zentorik::draw_distance::scale_character_lod(dp::kFarDistance) ? 1 : 0;
    if (far == w.far_detail()) {
        return;
    }
    w.set_far_detail(far);
    const std::uint32_t type = o->type() < pl::kTypes ? o->type() : 0;
    const std::uint8_t offset = recomp::load_u8(rdram, game::kDetailFrameOffsets + 2 * type + far);
    recomp::call<void>(rdram, ctx, func_8002439C, static_cast<std::uint32_t>(slot), std::uint32_t{offset});
    if (game::PlayState(rdram, game::kPlayState).stage() < dp::kLastPartStage) {
        recomp::call<void>(rdram, ctx, func_80076B64, static_cast<std::uint32_t>(slot));
    }
}
