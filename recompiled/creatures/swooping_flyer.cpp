// The swooping flyer: sleeps until something of kind 0 comes within 100, then flies loops around
// its roost bobbing up and down while nobody is within 300, or swoops at the current character:
// winds up turning toward it, dives exactly to its height, climbs back out and settles 80 above its
// first roost. Its two wings flap all the while. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/actor_support.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace cs = game::creature_steps;
using game::GameObject;
using game::SwoopingFlyerWords;

namespace {
namespace swooping_flyer {

enum State : std::int32_t {
    kSetUp = 0,
    kChoosing = 1,
    kRightRising = 2,   // loops to the right (yaw + 6), rising, then sinking
    kRightSinking = 3,
    kLeftRising = 4,    // loops to the left
    kLeftSinking = 5,
    kWindingUp = 6,
    kDiving = 7,
    kClimbing = 8,
    kSleeping = 10,
};

constexpr float kWakeRadius = 100.0f, kSwoopRadius = 300.0f;
constexpr std::int32_t kLoopDegrees = 360, kLoopStep = 6, kBobFrames = 5;
constexpr float kLoopTurn = 6.0f, kLoopSpeed = 8.0f;
constexpr double kSwoopStep = 0.5;
constexpr float kWindUpTurn = 4.0f, kSwoopSpeed = 2.0f;
constexpr std::uint32_t kDiveSound = 96, kChannel = 2;
constexpr std::int32_t kSettleAbove = 80;
constexpr float kWingStep = 30.0f, kWingSwing = 40.0f;
constexpr std::uint32_t kLeftWing = 3, kRightWing = 4;

void choose(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const SwoopingFlyerWords& w) {
    if (game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kSwoopRadius) == -1) {
        w.set_loop(kLoopDegrees);
        w.set_bob(kBobFrames);
        o.set_state(kRightRising);
        return;
    }
    o.set_state(kWindingUp);
    recomp::call<void>(rdram, ctx, func_8002524C, slot, 0.0f, 0.0f, 0.0f);
    w.set_speed(0.0f);
    w.set_reached_speed(0.0f);
    w.set_drop(0.0f);
}

// One frame of a loop: a turn of 6 degrees, one step of the bob, the move; a finished bob half
// flips rising and sinking, a finished loop changes its direction or, after the left loop, puts
// the flyer back over its roost.
void loop(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const SwoopingFlyerWords& w) {
    const std::int32_t state = o.state();
    const bool right = state == kRightRising || state == kRightSinking;
    const bool rising = state == kRightRising || state == kLeftRising;
    o.set_rotation(1, o.rotation(1) + (right ? kLoopTurn : -kLoopTurn));
    w.set_loop(w.loop() - kLoopStep);
    const std::int32_t bob = w.bob();
    w.set_bob(bob - 1);
    game::set_velocity(rdram, ctx, slot, kLoopSpeed, recomp::s32_to_f32(rising ? bob : -bob));
    game::move_by_velocity(rdram, ctx, slot);
    if (w.bob() < 0) {
        w.set_bob(kBobFrames);
        o.set_state(rising ? state + 1 : state - 1);
    } else if (w.loop() < 0) {
        if (right) {
            w.set_loop(kLoopDegrees);
            o.set_state(kLeftRising);
        } else if (state == kLeftRising) {
            w.set_loop(kLoopDegrees);
            o.set_state(kRightRising);
        } else {
            o.set_pos(0, recomp::s32_to_f32(w.roost(0)));
            o.set_pos(2, recomp::s32_to_f32(w.roost(2)));
            o.set_state(kChoosing);
        }
    }
}

// The wind-up: the drop grows by the speed, the flyer turns toward the character, and the dive
// begins once the drop would take it below the character.
void wind_up(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const SwoopingFlyerWords& w) {
    w.set_speed(game::plus(w.speed(), kSwoopStep));
    w.set_drop(w.drop() + w.speed());
    const std::int32_t target = cs::character_slot(rdram);
    const auto side = recomp::call<std::int32_t>(rdram, ctx, func_80025288, slot, target);
    o.set_rotation(1, cs::wrap_degrees_by_remainder(o.rotation(1) + (side < 0 ? kWindUpTurn : -kWindUpTurn)));
    const auto character = cs::character(rdram, "func_80047084");
    if (character && o.pos(1) - w.drop() < character->pos(1)) {
        game::play_sound_following(rdram, ctx, kDiveSound, kChannel, slot);
        w.set_reached_speed(w.speed());
        o.set_state(kDiving);
    }
}

void dive(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const SwoopingFlyerWords& w) {
    game::set_velocity(rdram, ctx, slot, kSwoopSpeed, -w.speed());
    game::move_by_velocity(rdram, ctx, slot);
    w.set_speed(game::plus(w.speed(), -kSwoopStep));
    if (w.speed() == 0.0f) {
        o.set_state(kClimbing);
    }
}

void climb(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const SwoopingFlyerWords& w) {
    game::set_velocity(rdram, ctx, slot, kSwoopSpeed, w.speed());
    game::move_by_velocity(rdram, ctx, slot);
    w.set_speed(game::plus(w.speed(), kSwoopStep));
    if (w.speed() > w.reached_speed()) {
        w.set_roost(0, recomp::trunc_to_s32(o.pos(0)));
        w.set_roost(2, recomp::trunc_to_s32(o.pos(2)));
        o.set_pos(1, recomp::s32_to_f32(w.roost(1) + kSettleAbove));
        o.set_state(kChoosing);
    }
}

// The wings' phase advances every frame; the wings themselves swing unless the flyer sleeps or
// has no model.
void flap(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const SwoopingFlyerWords& w) {
    w.set_wing_phase(cs::wrap_degrees_by_remainder(w.wing_phase() + kWingStep));
    const float s = game::sine(rdram, ctx, game::radians(rdram, w.wing_phase(), game::kFlyerWingRadians));
    if (o.state() == kSleeping || o.first_entry() == GameObject::kNoEntries) {
        return;
    }
    if (const auto left = obj::object_entry(rdram, o, kLeftWing)) {
        left->set_anim_rotation(1, s * kWingSwing);
    }
    if (const auto right = obj::object_entry(rdram, o, kRightWing)) {
        right->set_anim_rotation(1, -s * kWingSwing);
    }
}

}  // namespace swooping_flyer
}  // namespace

// Swooping flyer.
void func_80047084(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace swooping_flyer;
    obj::run_behaviour(rdram, ctx, cs::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const SwoopingFlyerWords w(rdram, o.address());
        o.set_rotation(1, cs::wrap_degrees_by_remainder(o.rotation(1)));
        switch (o.state()) {
            case kSetUp:
                for (std::uint32_t i = 0; i < 3; i++) w.set_roost(i, recomp::trunc_to_s32(o.pos(i)));
                w.set_wing_phase(0.0f);
                o.set_state(kSleeping);
                break;
            case kSleeping:
                if (game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kWakeRadius) != -1) {
                    o.set_state(kChoosing);
                }
                break;
            case kChoosing:
                choose(rdram, ctx, slot, o, w);
                break;
            case kRightRising:
            case kRightSinking:
            case kLeftRising:
            case kLeftSinking:
                loop(rdram, ctx, slot, o, w);
                break;
            case kWindingUp:
                wind_up(rdram, ctx, slot, o, w);
                break;
            case kDiving:
                dive(rdram, ctx, slot, o, w);
                break;
            case kClimbing:
                climb(rdram, ctx, slot, o, w);
                break;
            default:
                break;
        }
        flap(rdram, ctx, o, w);
    });
}
