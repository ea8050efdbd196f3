// The spitting hopper and what it spits: the hopper drops to the floor, idles puffing smoke, runs
// (hopping where it is held up) toward one of two points or at the player near it, spits a blob
// when close and facing the player or at its point, slides to a stop and takes the other point;
// the blob flies in a low arc and leaves burning spots while it touches something; a spot throws
// up sparks for 30 frames. Behaviour callbacks (a0 = slot), game thread only.
#include <cmath>
#include <cstdint>
#include <limits>

#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace cr = game::behaviours;
using game::GameObject;
using game::SpittingHopper;

namespace {
namespace spitting_hopper {

// Hopper states.
constexpr std::int32_t kDrop = 0;
// The states run as a ring from kStartIdle to kRecover and back; kDrop comes once, before it. Each
// start state, and kSpit, lasts a single frame that sets up the state after it.
constexpr std::int32_t kStartIdle = 1;
constexpr std::int32_t kIdle = 2;
constexpr std::int32_t kStartTurn = 3;
constexpr std::int32_t kTurn = 4;
constexpr std::int32_t kStartRun = 5;
constexpr std::int32_t kRun = 6;
constexpr std::int32_t kSpit = 7;
constexpr std::int32_t kSlide = 8;
constexpr std::int32_t kStartRecover = 9;
constexpr std::int32_t kRecover = 10;

// Blob and spot states.
constexpr std::int32_t kSpitSetUp = 0;
// The blob and the burning spot share these two values, each in its own object's state word.
constexpr std::int32_t kSpitActive = 1;

// Animations.
constexpr std::int32_t kSpitting = 0, kRecovering = 1, kIdling = 2, kRunning = 3, kTurning = 4;

constexpr std::uint32_t kSoundChannel = 2;
constexpr std::int32_t kHopSound = 69, kSpitSound = 88;
constexpr float kMouth = 52.0f;
constexpr float kPuffRise = 2.0f;
constexpr float kSpitPuffSpread = 5.0f;
constexpr float kSpitScale = 0.04f;
constexpr float kSparkScale = 0.166f;
constexpr std::uint32_t kSparkFlags = 0x1020;
// Gravity is applied only while the rise is above this. The test comes before the step, so a rise
// of -2.9 still loses one more step and then stays put.
constexpr float kFastestFall = -3.0f;
constexpr double kFall = 0.25;
constexpr float kTopSpeed = 4.0f;
constexpr float kNear = 300.0f, kClose = 100.0f, kFacing = 20.0f;

// A smoke puff around an object, raised by a height.
void puff(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, float spread, float height) {
    recomp::call(rdram, ctx, func_8006846C, o.address(), spread, height, 0.0f, 0.0f, kPuffRise);
}

// The falling velocity of a blob: less the quarter fall acceleration.
float fallen(std::uint8_t* rdram, float v) { return game::minus(v, recomp::f32_to_f64(cr::gravity(rdram)) * kFall); }

// Built anew every frame, so its own fields carry nothing over. Whatever must last, such as
// countdown, run speed, rise, target and state, is written through o and w, which is why const
// methods can change the object.
struct Hopper {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    SpittingHopper w;
    std::optional<cr::SlotObject> player;
    float dist;  // to the player; far when no character is in play
    float facing;

    void puff_smoke() const { puff(rdram, ctx, o, w.spread(), kMouth); }
    void move() const { recomp::call(rdram, ctx, func_80056894, o.address()); }
    // Works on the rise word alone; the caller must copy it into the velocity before moving, as
    // fall_and_move, run and spit do.
    void gravity_step() const {
        if (w.rise() > kFastestFall) {
            w.set_rise(fallen(rdram, w.rise()));
        }
    }
    // Replaces only the vertical velocity. The horizontal part stays as spit left it, which lets
    // the losses in slide add up from frame to frame.
    void fall_and_move() const {
        gravity_step();
        o.set_velocity(1, w.rise());
        move();
    }
    // Target words 0 and 1 hold x and z; there is no height in a target.
    void turn_to_target(float divisor) const {
        recomp::call(rdram, ctx, func_800256CC, o.address(), w.target(0), w.target(1), divisor);
    }
    // A value other than 0 or 1 leaves the current target as it is.
    void take_target(std::int32_t which) const {
        if (which == 0) {
            w.set_target(0, w.first_target(0));
            w.set_target(1, w.first_target(1));
        } else if (which == 1) {
            w.set_target(0, w.second_target(0));
            w.set_target(1, w.second_target(1));
        }
    }

    // Falls straight down at a fixed 10, without using the rise word. on_floor is given no object,
    // so it has to be asked after this object's own move and before another one.
    void drop() const {
        game::set_velocity(rdram, ctx, slot, 0.0f, -10.0f);
        move();
        if (cr::on_floor(rdram)) {
            o.set_anim_mode(2);
            o.set_anim_bank(38);
            game::set_animation(rdram, ctx, slot, kIdling);
            // Takes the first point but does not write next_target; recover counts on from
            // whatever that word holds.
            take_target(0);
            w.set_rise(0.0f);
            w.set_spread(5.0f);
            o.set_state(kStartIdle);
        }
    }
    void start_idle() const {
        game::set_animation(rdram, ctx, slot, kIdling);
        w.set_countdown(60);
        puff_smoke();
        o.set_state(kIdle);
    }
    // Lasts 60 frames, counting the one that reaches 0. After a recovery the spread starts at 15
    // and loses 1 a frame, so the puffs are back to 5 after ten frames.
    void idle() const {
        if (w.spread() > 5.0f) {
            w.set_spread(w.spread() - 1.0f);
        }
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() < 1) {
            w.set_rise(0.0f);
            o.set_state(kStartTurn);
        }
        puff_smoke();
    }
    void start_turn() const {
        game::set_animation(rdram, ctx, slot, kTurning);
        w.set_countdown(60);
        puff_smoke();
        o.set_state(kTurn);
    }
    // The frame that ends the countdown still turns and puffs, so the hopper gets 60 turning steps
    // before it starts to run.
    void turn() const {
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() < 1) {
            o.set_state(kStartRun);
        }
        turn_to_target(16.0f);
        puff_smoke();
    }
    // Speed and rise start from 0 and the hopper does not move in this frame; run builds the speed
    // up step by step.
    void start_run() const {
        game::set_animation(rdram, ctx, slot, kRunning);
        w.set_run_speed(0.0f);
        w.set_rise(0.0f);
        puff_smoke();
        o.set_state(kRun);
    }

    // Runs at the player near it or toward its point; hops where something holds it up.
    void run() const {
        // The limit is tested before the gain is added, so the speed can end above 4 by less than
        // one gain.
        if (w.run_speed() < kTopSpeed) {
            w.set_run_speed(game::plus(w.run_speed(), game::kHopperSpeedGain.load(rdram)));
        }
        gravity_step();
        game::set_velocity(rdram, ctx, slot, w.run_speed(), w.rise());
        // Saved before the move, because the blocked test further down measures how far the hopper
        // really got. Index 1 holds z here, not height.
        w.set_before_move(0, o.pos(0));
        w.set_before_move(1, o.pos(2));
        move();
        puff_smoke();
        // A player within 300 takes precedence over the point. The distance was measured at the
        // start of the frame, before the move above.
        if (dist < kNear && player) {
            game::turn_toward(rdram, ctx, o.address(), player->object.address(), 32.0f);
            // A spit needs the player closer than 100, a heading difference strictly between -20
            // and 20, and the floor underfoot. If only the floor is lacking, the hopper runs on
            // without the steering loss.
            if (dist < kClose && facing > -kFacing && facing < kFacing) {
                if (cr::on_floor(rdram)) {
                    o.set_state(kSpit);
                }
            } else {
                w.set_run_speed(game::times(w.run_speed(), game::kHopperSteeringLoss.load(rdram)));
            }
        } else {
            turn_to_target(16.0f);
            // Passing the hopper's own height takes the vertical difference out, so only x and z
            // count toward the 100.
            if (cr::distance_to(rdram, ctx, slot, w.target(0), o.pos(1), w.target(1)) < kClose && cr::on_floor(rdram)) {
                o.set_state(kSpit);
            }
        }
        // A hop sets the rise to 5, and this limit stops a second one until gravity has brought it
        // down to 3 or less. The check also runs in the frame that chose kSpit, so a hop can carry
        // into the spit.
        if (w.rise() <= 3.0f && cr::on_floor(rdram)) {
            const float dx = o.pos(0) - w.before_move(0);
            const float dz = o.pos(2) - w.before_move(1);
            const float moved = std::sqrt(dx * dx + dz * dz);
            // Compares the distance missing from the move with a share of the run speed. At speed
            // 4, a move of 1 leaves 3 missing, which gives a hop if the ratio is below 0.75.
            if (recomp::f32_to_f64(w.run_speed() - moved) >
                recomp::f32_to_f64(w.run_speed()) * game::kHopperBlockedRatio.load(rdram)) {
                game::play_sound_following(rdram, ctx, kHopSound, kSoundChannel, slot);
                w.set_rise(5.0f);
            }
        }
    }

    void spit() const {
        // The blob takes the hopper's yaw and run speed, so it leaves in the running direction. If
        // the spawn fails, only the blob and its sound are left out; the hopper still goes through
        // the slide and recovery.
        if (const auto blob = game::spawn(rdram, ctx, "func_80044ADC", game::kinds::kEffects, game::types::kFlame, {o.pos(0), o.pos(1) + kMouth, o.pos(2), 0.0f, o.rotation(1)})) {
            game::play_sound_following(rdram, ctx, kSpitSound, kSoundChannel, slot);
            game::set_scale(rdram, ctx, blob->slot, kSpitScale);
            game::set_behaviour(rdram, ctx, blob->slot, game::address_of::func_800453B8);
            game::set_velocity(rdram, ctx, blob->slot, w.run_speed(), 2.0f);
        }
        game::set_animation(rdram, ctx, slot, kSpitting);
        gravity_step();
        game::set_velocity(rdram, ctx, slot, w.run_speed(), w.rise());
        move();
        w.set_countdown(51);
        o.set_state(kSlide);
    }
    void slide() const {
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() < 1) {
            o.set_state(kStartRecover);
        }
        // From a countdown of 51, the first 31 frames keep full speed and the last 20, at 19 down
        // to 0, each scale x and z down.
        if (w.countdown() < 20) {
            const double loss = game::kHopperSlideLoss.load(rdram);
            o.set_velocity(0, game::times(o.velocity(0), loss));
            o.set_velocity(2, game::times(o.velocity(2), loss));
        }
        fall_and_move();
    }
    void start_recover() const {
        game::set_animation(rdram, ctx, slot, kRecovering);
        fall_and_move();
        w.set_countdown(69);
        o.set_state(kRecover);
    }
    // Recovers, then takes the other point.
    void recover() const {
        fall_and_move();
        w.set_countdown(w.countdown() - 1);
        if (w.countdown() <= 0) {
            // Steps 0 to 1, and 1 to 2, which wraps to 0, so the two points alternate.
            w.set_next_target(w.next_target() + 1);
            if (w.next_target() > 1) {
                w.set_next_target(0);
            }
            take_target(w.next_target());
            o.set_state(kStartIdle);
            // Wide puffs for the next idle, which narrows them again.
            w.set_spread(15.0f);
        }
    }
};

}  // namespace spitting_hopper
}  // namespace

// Spitting hopper: one frame of its state machine, after its distance and facing to the player.
void func_80044ADC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spitting_hopper;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x48);
    if (!o) {
        return;
    }
    const auto player = cr::player(rdram, __func__);
    // Infinity fails both distance tests in run, so without a player the hopper heads for its
    // point and the null player is never read.
    float dist = std::numeric_limits<float>::infinity();
    float facing = 0.0f;
    if (player) {
        dist = game::distance_between(rdram, ctx, slot, player->slot);
        facing = game::heading_difference(rdram, ctx, o->rotation(1), cr::heading_to_object(rdram, ctx, slot, player->slot));
    }
    const Hopper h{rdram, ctx, slot, *o, SpittingHopper(rdram, o->address()), player, dist, facing};
    switch (o->state()) {
        case kDrop: h.drop(); break;
        case kStartIdle: h.start_idle(); break;
        case kIdle: h.idle(); break;
        case kStartTurn: h.start_turn(); break;
        case kTurn: h.turn(); break;
        case kStartRun: h.start_run(); break;
        case kRun: h.run(); break;
        case kSpit: h.spit(); break;
        case kSlide: h.slide(); break;
        case kStartRecover: h.start_recover(); break;
        case kRecover: h.recover(); break;
        default: break;
    }
}

// The hopper's blob: flies in a low arc trailing smoke; while it touches something it leaves a
// burning spot every fourth frame and is freed after 40 such frames.
void func_800453B8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spitting_hopper;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x40);
    if (!o) {
        return;
    }
    const game::Particle blob(rdram, o->address());
    switch (o->state()) {
        case kSpitSetUp:
            // Counts only frames in which the blob touches something; time in the air costs no
            // life.
            blob.set_life(40);
            puff(rdram, ctx, *o, kSpitPuffSpread, 0.0f);
            o->set_state(kSpitActive);
            break;
        case kSpitActive:
            // Unlike the hopper's rise, this fall has no lowest speed.
            o->set_velocity(1, fallen(rdram, o->velocity(1)));
            recomp::call(rdram, ctx, func_80059760, o->address());
            if (cr::met_surface(rdram)) {
                blob.set_life(blob.life() - 1);
                if (blob.life() < 1) {
                    game::free_object(rdram, ctx, slot);
                }
                // Life runs from 39 down to 0 over the touching frames, so spots come at 36, 32
                // and so on to 0, ten at most.
                if (blob.life() % 4 == 0) {
                    if (const auto spot = game::spawn(rdram, ctx, __func__, game::kinds::kEffects, game::types::kFlame, {o->pos(0), o->pos(1) + kMouth, o->pos(2), 0.0f, o->rotation(1)})) {
                        game::set_scale(rdram, ctx, spot->slot, kSpitScale);
                        game::set_behaviour(rdram, ctx, spot->slot, game::address_of::func_80045568);
                    }
                }
            }
            puff(rdram, ctx, *o, kSpitPuffSpread, 0.0f);
            break;
        default:
            break;
    }
}

// A burning spot: throws up a small spark a frame for 30 frames.
void func_80045568(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace spitting_hopper;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x40);
    if (!o) {
        return;
    }
    const game::Particle spot(rdram, o->address());
    switch (o->state()) {
        case kSpitSetUp:
            spot.set_life(30);
            puff(rdram, ctx, *o, kSpitPuffSpread, 0.0f);
            o->set_state(kSpitActive);
            break;
        case kSpitActive: {
            spot.set_life(spot.life() - 1);
            if (spot.life() < 1) {
                game::free_object(rdram, ctx, slot);
            }
            // Each offset runs from -10 to below 10. The draws are made in x, y, z order, and
            // swapping them would hand the same random numbers to other axes.
            const float ox = game::random_float_below(rdram, ctx, 20) - 10.0f;
            const float oy = game::random_float_below(rdram, ctx, 20) - 10.0f;
            const float oz = game::random_float_below(rdram, ctx, 20) - 10.0f;
            if (const auto spark = game::spawn(rdram, ctx, __func__, game::kinds::kShots, game::types::kFlame, {o->pos(0) + ox, o->pos(1) + oy, o->pos(2) + oz})) {
                // Adds the bits to the flags the spawned spark already has instead of replacing
                // them.
                spark->object.set_flags(spark->object.flags() | kSparkFlags);
                game::set_scale(rdram, ctx, spark->slot, kSparkScale);
                game::set_behaviour(rdram, ctx, spark->slot, game::address_of::func_8002CB3C);
                // No forward speed, so the spark starts straight up at 3.
                game::set_velocity(rdram, ctx, spark->slot, 0.0f, 3.0f);
            }
            break;
        }
        default:
            break;
    }
}
