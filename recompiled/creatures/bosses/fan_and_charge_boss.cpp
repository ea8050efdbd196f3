// The fan-and-charge boss: after an opening message it waits a pause that shortens with every
// attack, then picks one of four attacks by its distance to the player (a fan of flashes with a
// projectile, a charge that leaves puffs, a three-step aimed sweep, a slow approach); damage makes
// it flinch, a player close above it after a charge or a flinch makes it wait for a new charge,
// and when its hit points run out it collapses, speaks, smoulders and blows apart. Behaviour
// callback (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "creatures/bosses/ground_bosses.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace fan_and_charge {

namespace gb = game::ground_bosses;
using game::FanChargeBoss;
using game::GameObject;

// Each call runs one frame in two halves: run_state carries out the current state, then common_end
// lets the attack selector and the hit-point watch replace it for the next frame. The selector
// keeps its own row apart from the state, so its pause goes on counting while an attack or the
// opening message runs, and it picks an attack only once the state is back at kIdle. State, timers
// and aim are kept in the object's slot and not in Boss, which is rebuilt on each call. The two
// functions that end the scene can stop the frame before common_end, because by then the slot is
// freed or handed to another behaviour.
constexpr const char* kName = "func_8004CD80";

// The boss's states.
enum State : std::int32_t {
    // The order of the numbers matters: hit_point_watch takes values from kDefeat up as a defeat
    // under way, and common_end stops following from kCameraGlide to kBlowApart. A new state has
    // to be numbered with both tests in mind.
    kSetUp = 0,
    kToIdle = 50,
    kIdle = 51,
    kSweepStart = 100,
    kSweepAim = 101,
    kSweepTurn = 102,
    kFanStart = 200,
    kFanWindUp = 201,
    kFan = 202,
    kApproachStart = 300,
    kApproach = 301,
    kBackOffStart = 400,
    kBackOff = 401,
    kChargeStart = 500,
    kCharge = 501,
    kIntroMessageStart = 600,
    kIntroMessage = 601,
    kIntroRoarStart = 602,
    kIntroRoar = 603,
    kWaitStart = 700,
    kWait = 701,
    kFlinchStart = 800,
    kFlinch = 801,
    // The defeat.
    kDefeat = 900,
    kCollapse = 901,
    kTakeControl = 902,
    kCameraGlide = 903,
    kClosingMessage = 904,
    kPullBack = 905,
    kCameraSettle = 906,
    kSmoulderWait = 907,
    kExplosions = 908,
    kBlowApart = 909,
    kExitWait = 910,
};

// Rows of the attack selector.
enum Row : std::int32_t {
    // The row has a word of its own, so a flinch that replaces the state leaves the row and its
    // countdown as they were.
    kFirstRow = 0,
    kIntroCountdown = 1,
    kIntroWait = 2,
    kPauseStart = 10,
    kPause = 11,
    kChoose = 12,
    kChooseFan = 100,
    kChooseCharge = 200,
    kChooseSweep = 300,
    kChooseApproach = 400,
    kApproaching = 401,
};

// 0x53E has bit 0 clear, so set-up leaves kBusyBit alone. The charge and the flinch set that bit
// and only to_idle clears it, so it stays set through a wait that follows either of them.
constexpr std::uint32_t kSetUpBits = 0x53E, kBusyBit = 0x1;
constexpr std::uint32_t kIntroMessageGroup = 6;
constexpr std::uint32_t kEndingSwitches = 16;  // the PlayState value whose bit 0x100 chooses the ending
constexpr std::uint16_t kRewardEnding = 0x100;
constexpr std::int32_t kExitNumber = 4;

// One frame of the boss: its slot and words, the player's slot and the distance to it.
struct Boss {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject self;
    // The methods are const because they change the words in game memory through these views, not
    // the members of Boss.
    FanChargeBoss w;
    std::int32_t player;
    // Measured once before the state runs, so the selector still sees the distance from before
    // this frame's movement.
    float d;

    std::int32_t state() const { return self.state(); }
    void go(std::int32_t s) const { self.set_state(s); }
    // timer -= 1; the new value.
    std::int32_t tick() const {
        // The lowered value is stored before it is returned, so a timer set to N yields N-1 down
        // to 0 and lasts N frames. A timer of 65 gives 64 first and runs out on the 65th call.
        w.set_timer(w.timer() - 1);
        return w.timer();
    }
    // Empty when the player's slot holds no object; callers have to test it before use.
    std::optional<GameObject> player_object() const { return game::objects::slot_object(rdram, player, kName); }
    void turn_to_player(float divisor) const {
        if (const auto p = player_object()) {
            game::turn_toward(rdram, ctx, self.address(), p->address(), divisor);
        }
    }
    void walk(float speed) const {
        game::set_velocity(rdram, ctx, slot, speed, 0.0f);
        game::move_by_velocity(rdram, ctx, slot);
    }
    // Steps back out of the arena's walls: z within [150, 1400], x within the state's pair of bounds.
    void keep_in_arena(std::uint32_t pair) const {
        // The table holds the upper bound first and the lower one after it: kChargeBounds (3)
        // reads entries 6 and 7.
        const float upper = game::kFanBossArenaX.load(rdram, 2 * pair);
        const float lower = game::kFanBossArenaX.load(rdram, 2 * pair + 1);
        // This takes back the last step rather than clamping, so it has to come after walk, while
        // the velocity is still the one just applied. The axes are tested separately, so a boss
        // stopped by a wall in z can still slide along it in x.
        if (self.pos(2) < 150.0f || self.pos(2) > 1400.0f) {
            self.set_pos(2, self.pos(2) - self.velocity(2));
        }
        if (self.pos(0) > upper || self.pos(0) < lower) {
            self.set_pos(0, self.pos(0) - self.velocity(0));
        }
    }
    // Spawns an effect object with the boss's yaw and installs a behaviour; the slot's object or nothing.
    std::optional<GameObject> spawn_effect(std::uint32_t kind, std::uint32_t behaviour, float yaw) const {
        const std::int32_t s = game::spawn_slot(rdram, ctx, kind, game::types::kGlowShot, {{}, yaw});
        // A spawn can fail, and then nothing is installed and the result is empty. A behaviour of
        // 0 means that none is installed here.
        const auto o = game::found_object(rdram, s, kName);
        if (o && behaviour != 0) {
            game::install(rdram, ctx, s, behaviour);
        }
        return o;
    }
};

// Arena bound pairs of the moving states.
enum ArenaPair : std::uint32_t { kFanBounds = 0, kApproachBounds = 1, kBackOffBounds = 2, kChargeBounds = 3 };

// ---- set-up and idle

void set_up(const Boss& b) {
    // Read before the meeting is marked, so the message depends on the progress from before this
    // encounter. The top two bits give 0 to 3; a word of 0x4000, for example, gives 1.
    const std::uint16_t word = gb::progress(b.rdram);
    b.w.set_message_choice(word >> 14);
    gb::mark_progress(b.rdram, gb::kBossMet);
    b.self.set_anim_mode(2);
    b.self.set_anim_bank(8);
    b.self.set_word08(b.self.word08() | kSetUpBits);
    // Starting with equal values keeps hit_point_watch from taking the first frame for a hit.
    b.w.set_seen_hit_points(b.self.hit_points());
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    b.w.set_selector(kFirstRow);
    b.w.set_pause(120);
    gb::start_follow(b.rdram);
    gb::hold_camera(b.rdram, true);
    b.go(kToIdle);
}

void to_idle(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 0);
    b.self.set_word08(b.self.word08() & ~kBusyBit);
    b.go(kIdle);
}

// ---- the aimed sweep: three steps of 65 frames, each aimed 10 degrees further round

void sweep_start(const Boss& b) {
    // The heading is taken once for the whole sweep, so a player who moves afterwards does not
    // shift the later steps.
    b.w.set_sweep_heading(recomp::s32_to_f32(game::heading_between(b.rdram, b.ctx, b.slot, b.player)));
    b.w.set_sweep_step(0);
    b.go(kSweepAim);
}

void sweep_aim(const Boss& b) {
    // Steps 0, 1 and 2 aim 10 degrees before, straight at and 10 degrees past the stored heading:
    // 90 gives 80, 90 and 100. A small heading can go below zero, 5 giving -5, hence the wrap.
    const float yaw = (b.w.sweep_heading() - 10.0f) + recomp::s32_to_f32(10 * b.w.sweep_step());
    b.w.set_sweep_yaw(gb::wrap_degrees(yaw));
    b.w.set_timer(65);
    game::set_animation(b.rdram, b.ctx, b.slot, 3);
    b.go(kSweepTurn);
}

void sweep_turn(const Boss& b) {
    recomp::call<void>(b.rdram, b.ctx, func_80025820, b.self.address(), b.w.sweep_yaw(), 4.0f);
    const std::int32_t n = b.tick();
    if (n <= 0) {
        b.w.set_sweep_step(b.w.sweep_step() + 1);
        // The step has already been raised, so values 1 and 2 go back to aim again and 3 ends the
        // sweep after three shots.
        b.go(b.w.sweep_step() < 3 ? kSweepAim : kToIdle);
    }
    // With the timer started at 65, this is the 37th frame of the step, and it comes once per
    // step.
    if (n == 28) {
        game::play_sound(b.rdram, b.ctx, 16, gb::kSpawnChannel);
        if (const auto o = b.spawn_effect(game::kinds::kShots, 0, b.self.rotation(1))) {
            recomp::call<void>(b.rdram, b.ctx, func_800255AC, o->address(), b.self.address(), b.self.rotation(1), 100.0f);
        }
    }
}

// ---- the fan of flashes with a projectile

void fan_start(const Boss& b) { b.go(kFanWindUp); }

void fan_wind_up(const Boss& b) {
    // The 87 frames split by the value n in fan: 86 to 60 turn and edge backwards, 59 to 46 step
    // forward, 49 to 36 emit flashes, and the rest let the animation finish. Changing this number
    // shifts the whole schedule.
    b.w.set_timer(87);
    game::set_animation(b.rdram, b.ctx, b.slot, 12);
    b.go(kFan);
}

// The angle of a fan member: (yaw + 90) - (n - 35) x spread + i x step, in double precision.
float fan_angle(const Boss& b, std::int32_t n, std::uint32_t spread, double step) {
    // Only yaw + 90 is summed in single precision; the rest is done in double and rounded once at
    // the end. Reordering the casts can change the last bits of the angle.
    const double base = recomp::f32_to_f64(b.self.rotation(1) + 90.0f);
    return recomp::f64_to_f32(base - recomp::s32_to_f64(n - 35) * recomp::load_f64(b.rdram, spread) + step);
}

void fan(const Boss& b) {
    const std::int32_t n = b.tick();
    if (n <= 0) {
        b.go(kToIdle);
    }
    // The boss turns only in these first 27 frames, so the direction of the fan is settled before
    // the first flash.
    if (n >= 60) {
        b.turn_to_player(4.0f);
        b.walk(recomp::bits_float(0xBE5B22D1));  // -0.214
    } else if (n >= 46) {
        b.walk(recomp::bits_float(0x400D70A4));  // 2.21
    }
    if (n == 50) {
        game::play_sound(b.rdram, b.ctx, 9, gb::kSpawnChannel);
    }
    // Fourteen frames with three flashes each make up to 42. The factor n - 35 falls from 14 to 1,
    // so the angle moves by one spread a frame towards yaw + 90, and the three flashes of a frame
    // lie one step apart.
    if (n >= 36 && n <= 49) {
        const double step = game::kFanBossFlashStep.load(b.rdram);
        for (std::int32_t i = 0; i < 3; i++) {
            if (const auto o = b.spawn_effect(game::kinds::kShots, game::address_of::func_8004EAC4, b.self.rotation(1))) {
                recomp::call<void>(b.rdram, b.ctx, func_80025638, o->address(), b.self.address(),
                                   fan_angle(b, n, game::kFanBossFlashSpread, recomp::s32_to_f64(i) * step), 100.0f,
                                   game::kFanBossFlashHeight.load(b.rdram));
            }
        }
    }
    // The projectile leaves once, on the sixth flash frame, at 9 times its own spread, which is
    // read from a different place than that of the flashes.
    if (n == 44) {
        if (const auto o = b.spawn_effect(game::kinds::kEffects, game::address_of::func_8004EB84, b.self.rotation(1))) {
            recomp::call<void>(b.rdram, b.ctx, func_80025638, o->address(), b.self.address(),
                               fan_angle(b, n, game::kFanBossShotSpread, 0.0), 100.0f,
                               game::kFanBossShotHeight.load(b.rdram));
        }
    }
    b.keep_in_arena(kFanBounds);
}

// ---- the slow approach and the back-off (the selector ends both)

void approach_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 1);
    b.w.set_timer(58);
    b.go(kApproach);
}

void approach(const Boss& b) {
    // Here the timer only repeats the sound every 58 frames and does not end the state. The
    // approach goes on until the selector sees the distance fall below 300.
    if (b.tick() <= 0) {
        b.w.set_timer(58);
        game::play_sound(b.rdram, b.ctx, 10, gb::kSpawnChannel);
    }
    b.turn_to_player(8.0f);
    b.walk(0.5f);
    b.keep_in_arena(kApproachBounds);
}

void back_off_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 4);
    b.go(kBackOff);
}

void back_off(const Boss& b) {
    b.turn_to_player(8.0f);
    b.walk(-0.5f);
    b.keep_in_arena(kBackOffBounds);
}

// ---- the charge: it aims, rushes at 13.0 leaving two pairs of puffs a frame, then slows

void charge_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 5);
    b.self.set_word08(b.self.word08() | kBusyBit);
    // The 103 frames split by the value n in charge: 102 to 68 aim on the spot, 67 to 51 rush, and
    // 50 to 0 brake. The rush covers 17 x 13.0 = 221, and the braking adds nearly 13 more.
    b.w.set_timer(103);
    b.go(kCharge);
}

void charge(const Boss& b) {
    const std::int32_t n = b.tick();
    if (n <= 0) {
        const auto p = b.player_object();
        // With no player object the boss goes idle. The rest of the function still runs on this
        // last frame, so the final small step is taken and checked against the arena.
        b.go(b.d < 100.0f && p && p->height() > b.self.height() + 40.0f ? kWaitStart : kToIdle);
    }
    if (n < 51) {
        // Halving starts from the 13.0 left by the rush, giving 6.5, 3.25 and so on. The speed is
        // kept in the slot because it has to last from frame to frame.
        b.w.set_charge_speed(b.w.charge_speed() * 0.5f);
    } else if (n <= 67) {
        b.w.set_charge_speed(13.0f);
        for (std::int32_t i = 0; i < 2; i++) {
            // The angles are yaw + 160 and yaw + 200, 20 degrees to either side of straight behind
            // the boss. Each gets one effect of both behaviours, so a rush frame spawns up to
            // four.
            const float angle = b.self.rotation(1) + 160.0f + recomp::s32_to_f32(40 * i);
            for (const std::uint32_t behaviour : {game::address_of::func_8004E84C, game::address_of::func_8004E948}) {
                const std::int32_t s = game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kGlowShot, {});
                if (const auto o = game::found_object(b.rdram, s, kName)) {
                    game::install(b.rdram, b.ctx, s, behaviour);
                    recomp::call<void>(b.rdram, b.ctx, func_800255AC, o->address(), b.self.address(), angle, 30.0f);
                }
            }
        }
    } else {
        b.w.set_charge_speed(0.0f);
        // Aiming happens only here; no turn is made during the rush, so the player can sidestep
        // it.
        b.turn_to_player(4.0f);
    }
    if (n == 66) {
        game::play_sound(b.rdram, b.ctx, 15, gb::kSpawnChannel);
    }
    b.walk(b.w.charge_speed());
    b.keep_in_arena(kChargeBounds);
}

// ---- the opening message and roar

void intro_message_start(const Boss& b) {
    gb::place_message_window(b.rdram);
    b.go(kIntroMessage);
}

void intro_message(const Boss& b) {
    // The state repeats as long as the call returns true; what follows runs once, on the frame it
    // returns false.
    if (gb::message_open(b.rdram, b.ctx, kIntroMessageGroup, static_cast<std::uint32_t>(b.w.message_choice()))) {
        return;
    }
    game::restore_message_window(b.rdram);
    gb::suspend(b.rdram, b.player, false, kName);
    b.go(kIntroRoarStart);
}

void intro_roar_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 13);
    game::play_sound(b.rdram, b.ctx, 11, gb::kSpawnChannel);
    b.w.set_timer(123);
    b.go(kIntroRoar);
}

void intro_roar(const Boss& b) {
    if (b.tick() <= 0) {
        b.go(kToIdle);
    }
}

// ---- the wait for a new charge and the flinch

void wait_start(const Boss& b) {
    game::set_animation(b.rdram, b.ctx, b.slot, 10);
    game::play_sound(b.rdram, b.ctx, 14, gb::kSpawnChannel);
    b.go(kWait);
}

void wait(const Boss& b) {
    // The selector cannot interrupt this wait, since it chooses only in kIdle. The flinch enters
    // it below this same 130, so a boss that has just started to wait does not leave at once
    // unless the distance grows.
    if (b.d > 130.0f) {
        b.go(kChargeStart);
    }
}

void flinch_start(const Boss& b) {
    b.self.set_word08(b.self.word08() | kBusyBit);
    game::set_animation(b.rdram, b.ctx, b.slot, 6);
    game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, gb::above(b.self, 30.0f));
    game::play_sound(b.rdram, b.ctx, 12, gb::kSpawnChannel);
    b.w.set_timer(48);
    b.go(kFlinch);
}

void flinch(const Boss& b) {
    if (b.tick() <= 0) {
        b.go(b.d < 130.0f ? kWaitStart : kToIdle);
    }
}

// ---- the defeat

void defeat(const Boss& b) {
    gb::mark_progress(b.rdram, gb::kBossDefeated);
    game::set_animation(b.rdram, b.ctx, b.slot, 8);
    b.w.set_timer(67);
    b.go(kCollapse);
}

void collapse(const Boss& b) {
    // Tested before the tick, so the sound comes on the 38th of the 67 frames.
    if (b.w.timer() == 30) {
        game::play_sound(b.rdram, b.ctx, 13, gb::kSpawnChannel);
    }
    if (b.tick() <= 0) {
        b.go(kTakeControl);
    }
}

void take_control(const Boss& b) {
    // Tried again on each frame until the character has stopped; until then the camera goes on
    // following, as this state lies below kCameraGlide.
    if (!game::stop_character(b.rdram, b.ctx)) {
        return;
    }
    gb::place_boss_camera(b.rdram, b.ctx, b.player, b.slot, {10.0f, 100.0f, 5.0f, 50.0f, 50.0f, 0.0f, 90.0f});
    gb::place_message_window(b.rdram);
    b.w.set_timer(90);
    b.go(kCameraGlide);
}

void camera_glide(const Boss& b) {
    if (b.tick() <= 0) {
        b.go(kClosingMessage);
    }
    gb::glide_step(b.rdram, b.ctx);
}

void closing_message(const Boss& b) {
    // Uses the same group as the opening message, whose numbers are 0 to 3; the low bit of the
    // choice picks 4 or 5 here.
    const auto number = static_cast<std::uint32_t>(4 + (b.w.message_choice() & 1));
    if (gb::message_open(b.rdram, b.ctx, kIntroMessageGroup, number)) {
        return;
    }
    gb::set_updates(b.rdram, false);
    game::restore_message_window(b.rdram);
    gb::suspend(b.rdram, b.player, true, kName);
    b.go(kPullBack);
}

void pull_back(const Boss& b) {
    gb::place_boss_camera(b.rdram, b.ctx, b.player, b.slot, {160.0f, 600.0f, -20.0f, 50.0f, 50.0f, 0.0f, 40.0f});
    b.w.set_timer(40);
    b.go(kCameraSettle);
}

void camera_settle(const Boss& b) {
    if (b.tick() <= 0) {
        gb::set_scene_light_target(b.rdram, 40.0f);
        b.w.set_timer(200);
        b.go(kSmoulderWait);
    }
    gb::glide_step(b.rdram, b.ctx);
    const game::SceneCamera c = gb::scene_camera(b.rdram);
    const double settle = game::kFanBossCameraSettle.load(b.rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        // Scaled after the glide step, so the first frame still moves by the full step and each
        // later one by a step multiplied once more.
        c.set_eye_step(i, game::times(c.eye_step(i), settle));
    }
}

void spawn_flash(const Boss& b) {
    game::install(b.rdram, b.ctx, game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, gb::position(b.self)),
                game::address_of::func_8004F0B0);
}

void smoulder_wait(const Boss& b) {
    if (b.tick() > 0) {
        return;
    }
    for (std::int32_t i = 0; i < 10; i++) {
        game::install(b.rdram, b.ctx, game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kHitPuff, gb::position(b.self)),
                    game::address_of::func_8004ED68);
    }
    spawn_flash(b);
    game::play_sound(b.rdram, b.ctx, 164, gb::kEffectChannel);
    b.w.set_timer(240);
    b.go(kExplosions);
}

// One random explosion around the boss, lit by light 2.
void explode(const Boss& b) {
    // Each draw has its own statement to fix the order in which the random numbers are used. The
    // offsets reach about 100 to each side in x and z and from 0 to 120 upwards.
    const float a = game::random_float_below(b.rdram, b.ctx, 200) - 100.0f;
    const float h = game::random_float_below(b.rdram, b.ctx, 120);
    const float c = game::random_float_below(b.rdram, b.ctx, 200) - 100.0f;
    const game::Point at{b.self.pos(0) + a, b.self.pos(1) + h, b.self.pos(2) + c};
    // Values 0 to 90 pass, a chance of 91 in 100. The light below is set at the point even when no
    // explosion is spawned there.
    if (game::random_below(b.rdram, b.ctx, 100) < 91) {
        game::spawn_slot(b.rdram, b.ctx, game::kinds::kEffects, game::types::kExplosion, at);
        game::play_sound(b.rdram, b.ctx, 12, gb::kEffectChannel);
    }
    // Initialised one after another on purpose: calls written straight into the argument list
    // would have no fixed order, and the colours could swap.
    const std::uint32_t red = game::random_number(b.rdram, b.ctx), green = game::random_number(b.rdram, b.ctx), blue = game::random_number(b.rdram, b.ctx);
    gb::light_explosion(b.rdram, at, game::kFanBossExplosionLightLoss.load(b.rdram), red, green, blue);
}

void explosions(const Boss& b) {
    // The timer starts at 240, so together with the flash from smoulder_wait there are three, the
    // later two on the 11th and 21st frames of the blast.
    if (b.w.timer() == 230 || b.w.timer() == 220) {
        spawn_flash(b);
    }
    if (b.tick() <= 0) {
        b.go(kBlowApart);
    }
    explode(b);
}

// The end of the blast: the reward ending frees the boss (true: the frame ends here), the other
// waits for the scene exit.
bool blow_apart(const Boss& b) {
    gb::light_record(b.rdram, 2).set_kind(game::GameLight::kOff);
    gb::set_scene_light_target(b.rdram, 255.0f);
    const game::PlayState play = gb::play(b.rdram);
    if ((play.saved_values(kEndingSwitches) & kRewardEnding) == 0) {
        play.set_alternative_start(1);
        // The boss is hidden rather than freed because its slot still has to count the 300 frames
        // and then carry the scene exit.
        b.self.set_flags(b.self.flags() | game::objects::kHidden);
        b.w.set_timer(300);
        b.go(kExitWait);
        return false;
    }
    // Spawned before the boss is freed, as its place is taken from the boss's position.
    game::install(b.rdram, b.ctx, game::spawn_slot(b.rdram, b.ctx, game::kinds::kStageObjects, game::types::kLifePickup, gb::above(b.self, 70.0f)),
                game::address_of::func_8002D07C);
    gb::hold_camera(b.rdram, false);
    gb::suspend(b.rdram, b.player, false, kName);
    game::free_object(b.rdram, b.ctx, b.slot);
    // Undoes the switch-off made in closing_message, as the suspend call above does for the
    // player.
    gb::set_updates(b.rdram, true);
    return true;
}

// True when the scene exit has taken the slot over (the frame ends here).
bool exit_wait(const Boss& b) {
    if (b.tick() > 0) {
        return false;
    }
    b.w.set_exit_number(kExitNumber);
    // From here the slot belongs to the new behaviour, so the frame ends before common_end can
    // write to it.
    game::install(b.rdram, b.ctx, b.slot, game::address_of::func_80039E90);
    return true;
}

// ---- the common end of every frame

void attack_selector(const Boss& b) {
    const FanChargeBoss& w = b.w;
    switch (w.selector()) {
        case kFirstRow:
            w.set_selector_countdown(160);
            w.set_selector(kIntroCountdown);
            [[fallthrough]];
        case kIntroCountdown:
            // The countdown runs on into the next row whatever it gives, so it never holds the
            // opening message back.
            w.set_selector_countdown(w.selector_countdown() - 1);
            if (w.selector_countdown() <= 0) {
                w.set_selector(kIntroWait);
            }
            [[fallthrough]];
        case kIntroWait:
            game::stop_sound(b.rdram, b.ctx, 2u);
            game::stop_sound(b.rdram, b.ctx, 3u);
            // Set-up leaves the state at kToIdle, so this first holds on the boss's second frame.
            // The row moves on at once, and the first pause therefore runs down behind the message
            // and the roar.
            if (b.state() == kIdle) {
                b.go(kIntroMessageStart);
                w.set_selector(kPauseStart);
            }
            break;
        case kPauseStart: {
            std::int32_t v = w.pause();
            if (v > 0) {
                // Starting from 120, the first pause is 115, and the 24th and later ones are 0.
                // Even a pause of 0 takes a frame in kPause, since the countdown is tested only
                // there.
                v -= 5;
                w.set_pause(v);
            }
            w.set_selector_countdown(v);
            w.set_selector(kPause);
            break;
        }
        case kPause:
            w.set_selector_countdown(w.selector_countdown() - 1);
            if (w.selector_countdown() <= 0) {
                w.set_selector(kChoose);
            }
            break;
        case kChoose:
            if (b.state() == kIdle) {
                // Each limit belongs to the farther attack: exactly 200 charges, 350 sweeps and
                // 500 approaches. The row only records the choice; the state is set on the next
                // frame and runs on the one after.
                w.set_selector(b.d < 200.0f ? kChooseFan : b.d < 350.0f ? kChooseCharge : b.d < 500.0f ? kChooseSweep : kChooseApproach);
            }
            break;
        case kChooseFan: b.go(kFanStart); w.set_selector(kPauseStart); break;
        case kChooseCharge: b.go(kChargeStart); w.set_selector(kPauseStart); break;
        case kChooseSweep: b.go(kSweepStart); w.set_selector(kPauseStart); break;
        // Unlike the other three, this attack does not start the next pause yet. From 500 or more,
        // closing to below 300 at 0.5 a frame takes over 400 frames if the player stands still.
        case kChooseApproach: b.go(kApproachStart); w.set_selector(kApproaching); break;
        case kApproaching:
            if (b.d < 300.0f) {
                b.go(kToIdle);
                w.set_selector(kPauseStart);
            }
            break;
        default: break;
    }
}

void hit_point_watch(const Boss& b) {
    const std::int32_t h = b.self.hit_points();
    // A change in either direction counts and interrupts whatever state is running.
    if (h != b.w.seen_hit_points()) {
        b.go(kFlinchStart);
    }
    if (h <= 0) {
        gb::store_hit_points(b.rdram, b.self, 0);
        b.w.set_seen_hit_points(0);
        // Hit points stay at 0 through the defeat, and without this test it would start again on
        // each frame. A killing blow has just set kFlinchStart, which is lower, so the defeat
        // replaces the flinch.
        if (b.state() < kDefeat) {
            b.go(kDefeat);
        }
    }
    b.w.set_seen_hit_points(b.self.hit_points());
}

void common_end(const Boss& b) {
    attack_selector(b);
    // Runs after the selector so that a flinch or the defeat wins over an attack started in the
    // same frame.
    hit_point_watch(b);
    gb::hold_camera(b.rdram, true);
    // In the states between, the defeat moves the camera itself, and following would work against
    // its glide. The test reads the state after this frame's changes, so following stops on the
    // very frame that take_control places the camera.
    if (b.state() < kCameraGlide || b.state() > kBlowApart) {
        gb::follow(b.rdram, b.ctx, b.player, b.slot);
    }
    // Comes after the hold above, so a player without hit points ends the frame with the camera
    // released.
    if (const auto p = b.player_object(); p && p->hit_points() <= 0) {
        gb::hold_camera(b.rdram, false);
    }
}

// Runs the state; false when the state ended the frame.
bool run_state(const Boss& b) {
    switch (b.state()) {
        case kSetUp: set_up(b); break;
        case kToIdle: to_idle(b); break;
        case kIdle: break;
        case kSweepStart: sweep_start(b); break;
        case kSweepAim: sweep_aim(b); break;
        case kSweepTurn: sweep_turn(b); break;
        case kFanStart: fan_start(b); break;
        case kFanWindUp: fan_wind_up(b); break;
        case kFan: fan(b); break;
        case kApproachStart: approach_start(b); break;
        case kApproach: approach(b); break;
        case kBackOffStart: back_off_start(b); break;
        case kBackOff: back_off(b); break;
        case kChargeStart: charge_start(b); break;
        case kCharge: charge(b); break;
        case kIntroMessageStart: intro_message_start(b); break;
        case kIntroMessage: intro_message(b); break;
        case kIntroRoarStart: intro_roar_start(b); break;
        case kIntroRoar: intro_roar(b); break;
        case kWaitStart: wait_start(b); break;
        case kWait: wait(b); break;
        case kFlinchStart: flinch_start(b); break;
        case kFlinch: flinch(b); break;
        case kDefeat: defeat(b); break;
        case kCollapse: collapse(b); break;
        case kTakeControl: take_control(b); break;
        case kCameraGlide: camera_glide(b); break;
        case kClosingMessage: closing_message(b); break;
        case kPullBack: pull_back(b); break;
        case kCameraSettle: camera_settle(b); break;
        case kSmoulderWait: smoulder_wait(b); break;
        case kExplosions: explosions(b); break;
        // The result is turned round: blow_apart and exit_wait return true when the frame is over,
        // run_state returns false.
        case kBlowApart: return !blow_apart(b);
        case kExitWait: return !exit_wait(b);
        default: break;  // any other state runs only the common end
    }
    return true;
}

}  // namespace fan_and_charge
}  // namespace

// The fan-and-charge boss's behaviour.
void func_8004CD80(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace fan_and_charge;
    game::objects::run_behaviour(rdram, ctx, 0x68, kName, [&](std::int32_t slot, const GameObject& self) {
        const std::int32_t player = gb::character_slot(rdram);
        const Boss b{rdram, ctx, slot, self, FanChargeBoss(rdram, self.address()), player, game::distance_between(rdram, ctx, slot, player)};
        gb::scene_camera(rdram).set_desired_heading(recomp::s32_to_f32(game::heading_between(rdram, ctx, player, slot)));
        if (run_state(b)) {
            common_end(b);
        }
    });
}
