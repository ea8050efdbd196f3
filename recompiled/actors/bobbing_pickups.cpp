// Three more pickups: one that bobs and turns in place and raises a value of the current character
// when touched, one that grows out of nothing, falls (slowed below its stage's level), bounces
// and shrinks away unless touched in time, and a spark thrown in a random direction that bursts
// where it lands. The last two count in the items of the play state when touched. Behaviour
// callbacks (a0 = slot), game thread only.
#include <algorithm>
#include <cstdint>

#include "actors/pickup_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace pk = game::actors::pickups;
using game::GameObject;

namespace {
namespace bobbing_pickups {

constexpr float kBobPhaseStep = 5.0f, kBobHeight = 8.0f, kBobTurn = 3.0f;
constexpr float kHeightStep = 0.5f, kHighest = 24.0f;
constexpr std::uint16_t kHeightFrames = 12;
constexpr std::uint32_t kBobbingBit = 0x20;

constexpr std::int32_t kWaitFrames = 900;
constexpr float kStartSpeed = 3.0f;
constexpr std::int32_t kBounces = 3;
constexpr float kLevelMargin = 16.0f, kSlowestFall = -5.0f;
constexpr std::int32_t kGrowingSound = 219, kSparkSound = 218, kSparkLandChannel = 3;

constexpr std::int32_t kFlightFrames = 900;

float gravity(std::uint8_t* rdram) { return game::kGravity.load(rdram); }

// A counted pickup: one more item and the burst of sparkles.
void count_and_burst(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::int32_t sound) {
    game::play_sound(rdram, ctx, sound, pk::kEffectChannel);
    const game::PlayState play(rdram, game::kPlayState);
    play.set_items(static_cast<std::uint16_t>(play.items() + 1));
    game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CF48);
}

bool touched(std::uint8_t* rdram, std::int32_t slot) { return game::actors::contact(rdram, slot, 0) != GameObject::kNoObject; }

// The spark's touch: counted, then it bursts.
void spark_contact(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot) {
    if (touched(rdram, slot)) {
        count_and_burst(rdram, ctx, slot, kSparkSound);
    }
}

// The growing pickup's fall: its own speed, halved (and no faster than 5 a frame) at or below 16
// units above the stage's level; it bounces three times, only on its way down.
void fall(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const game::GrowingPickupWords w(rdram, o.address());
    w.set_speed(w.speed() - gravity(rdram) * 0.25f);
    const auto stage = game::PlayState(rdram, game::kPlayState).stage();
    const float level = game::StageEnvironment::element(rdram, game::kStageEnvironments, stage).split_height();
    if (o.pos(1) > level + kLevelMargin) {
        w.set_applied_speed(w.speed());
    } else {
        w.set_applied_speed(std::max(w.speed() * 0.5f, kSlowestFall));
    }
    recomp::call<void>(rdram, ctx, func_8002524C, slot, 0.0f, w.applied_speed(), 0.0f);
    if (!pk::meets_ground(rdram, ctx, o, w.applied_speed())) {
        game::move_by_velocity(rdram, ctx, slot);
    } else if (w.bounces_left() == 0) {
        w.set_falling(0);
    } else if (w.speed() < 0.0f) {
        w.set_bounces_left(w.bounces_left() - 1);
        w.set_speed(-w.speed() * 0.5f);
    }
}

}  // namespace bobbing_pickups
}  // namespace

// Bobbing pickup: bobs 8 units about its height and turns; a touch raises the current
// character's height value by 0.5 (up to 24), sets progress bit 5 and frees it.
void func_80038A0C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace bobbing_pickups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o) {
        return;
    }
    const game::BobbingPickupWords w(rdram, o->address());
    if (o->state() == 0) {
        o->set_state(1);
        w.set_rest_height(o->pos(1));
        w.set_phase(0.0f);
        if (o->child() != GameObject::kNoObject) {
            if (const auto shadow = obj::slot_object(rdram, o->child(), __func__)) {
                shadow->set_callback(0);
            }
        }
    }
    if (o->state() == 1) {
        w.set_phase(game::wrap_angle(rdram, ctx, w.phase() + kBobPhaseStep));
        const float a = game::radians(rdram, w.phase(), game::kBobbingRadians);
        o->set_pos(1, w.rest_height() + kBobHeight * game::sine(rdram, ctx, a));
    }
    o->set_rotation(1, game::wrap_angle(rdram, ctx, o->rotation(1) + kBobTurn));
    if (!touched(rdram, slot)) {
        return;
    }
    if (const auto h = game::actors::current_character(rdram, __func__)) {
        const game::PlayerObject p(rdram, h->address());
        p.set_form_height(std::min(p.form_height() + kHeightStep, kHighest));
        p.set_form_counter(kHeightFrames);
    }
    const game::PlayState play(rdram, game::kPlayState);
    play.set_progress_low(play.progress_low() | kBobbingBit);
    game::play_sound(rdram, ctx, game::kSpinnerPickupSound.load(rdram), pk::kEffectChannel);
    game::free_object(rdram, ctx, slot);
}

// Growing pickup: grows out of nothing, falls and bounces, waits 900 frames for a touch (which
// counts it and bursts it) and then shrinks away.
void func_80038BDC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace bobbing_pickups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x30);
    if (!o) {
        return;
    }
    const game::GrowingPickupWords w(rdram, o->address());
    switch (o->state()) {
        case 0: {
            recomp::call<void>(rdram, ctx, func_8002524C, slot, 0.0f, 0.0f, 0.0f);
            w.set_falling(1);
            w.set_bounces_left(kBounces);
            o->set_flags(o->flags() | obj::kDefeatMark);
            w.set_full_scale(o->scale(0));
            const float start = game::kGrowingPickupStartScale.load(rdram);
            o->set_scale(0, start);
            o->set_scale(1, start);
            w.set_speed(kStartSpeed);
            o->set_state(1);
            break;
        }
        case 1: {
            const double k = game::kGrowingPickupGrowth.load(rdram);
            o->set_scale(0, game::plus(o->scale(0), k));
            o->set_scale(1, game::plus(o->scale(1), k));
            if (o->scale(0) >= w.full_scale()) {
                w.set_wait_frames(kWaitFrames);
                o->set_flags(o->flags() & ~obj::kDefeatMark);
                o->set_state(2);
            }
            break;
        }
        case 2:
            if (touched(rdram, slot)) {
                count_and_burst(rdram, ctx, slot, kGrowingSound);
            } else {
                w.set_wait_frames(w.wait_frames() - 1);
                if (w.wait_frames() < 1) {
                    o->set_state(3);
                }
            }
            break;
        case 3: {
            const double k = game::kGrowingPickupShrink.load(rdram);
            o->set_scale(0, game::plus(o->scale(0), -k));
            o->set_scale(1, game::plus(o->scale(1), -k));
            if (recomp::f32_to_f64(o->scale(0)) < game::kGrowingPickupEndScale.load(rdram)) {
                game::free_object(rdram, ctx, slot);
                return;
            }
            break;
        }
        default:
            break;
    }
    if (w.falling() == 1) {
        fall(rdram, ctx, slot, *o);
    }
}

// Thrown spark: flies off in a random direction and falls; it bursts where it lands, shrinks away
// after 900 frames of flight, and counts when touched on its way.
void func_80039B8C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace bobbing_pickups;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o) {
        return;
    }
    const game::ThrownSparkWords w(rdram, o->address());
    switch (o->state()) {
        case 0:
            w.set_climb(game::random_float_below(rdram, ctx, 7) + 2.5f);
            w.set_speed(recomp::u32_to_f32(game::random_number(rdram, ctx) & 1) + 0.5f);
            w.set_frames_left(kFlightFrames);
            o->set_rotation(1, game::random_float_below(rdram, ctx, 360));
            game::set_velocity(rdram, ctx, slot, w.speed(), w.climb());
            game::move_by_velocity(rdram, ctx, slot);
            o->set_state(1);
            spark_contact(rdram, ctx, slot);  // a touch hands it to the burst, which starts in its state 0
            break;
        case 1:
            w.set_frames_left(w.frames_left() - 1);
            if (w.frames_left() < 1) {
                o->set_state(2);
            }
            w.set_climb(w.climb() - gravity(rdram) * 0.25f);
            game::set_velocity(rdram, ctx, slot, w.speed(), w.climb());
            if (pk::meets_ground(rdram, ctx, *o, w.climb())) {
                game::play_sound_following(rdram, ctx, kSparkSound, std::uint32_t{kSparkLandChannel}, slot);
                game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002CF48);
                break;
            }
            game::move_by_velocity(rdram, ctx, slot);
            spark_contact(rdram, ctx, slot);
            break;
        case 2: {
            const double k = game::kThrownSparkShrink.load(rdram);
            o->set_scale(0, game::plus(o->scale(0), -k));
            o->set_scale(1, game::plus(o->scale(1), -k));
            if (recomp::f32_to_f64(o->scale(0)) < game::kThrownSparkEndScale.load(rdram)) {
                game::free_object(rdram, ctx, slot);
                return;
            }
            spark_contact(rdram, ctx, slot);
            break;
        }
        default:
            break;
    }
}
