// The ambush phantom: lies invisible and intangible until something of kind 0 comes within 300,
// then appears on a ring of 300 around the current character facing it, fades in, charges, fades
// out while gliding on, waits 200 frames and ambushes again. Behaviour callback (a0 = slot), game
// thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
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
using game::AmbushPhantomWords;
using game::GameObject;

namespace {
namespace ambush_phantom {

enum State : std::int32_t {
    kSetUp = 0,
    kWaiting = 10,
    kLurking = 11,
    kFadingIn = 20,
    kCharging = 30,
    kFadingOut = 40,
};

constexpr float kScale = 2.5f;
constexpr std::uint8_t kFadeStep = 5;
constexpr float kAmbushRadius = 300.0f;
constexpr float kRingRadius = 300.0f;
constexpr float kBlockRadius = 100.0f;
constexpr std::uint32_t kAppearSound = 90, kChannel = 2;
constexpr std::uint32_t kGlimpsePercent = 10;
constexpr std::uint8_t kGlimpseAlpha = 127;
constexpr std::int32_t kChargeFrames = 180, kRestFrames = 200;
constexpr float kTopSpeed = 2.0f;

void hide(const GameObject& o) { o.set_flags(o.flags() | cs::kIntangible); }

// One frame of lurking: now and then a glimpse of the hidden phantom; when something of kind 0
// comes near, it takes its place on the ring around the current character, facing it.
void lurk(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    if (game::random_below(rdram, ctx, 100) < kGlimpsePercent) {
        o.set_colour(3, kGlimpseAlpha);
        o.set_flags(o.flags() | obj::kAlphaCompare);
    } else {
        o.set_colour(3, 0);
        o.set_flags(o.flags() & ~obj::kAlphaCompare);
    }
    if (game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kAmbushRadius) == -1) {
        return;
    }
    game::play_sound_following(rdram, ctx, kAppearSound, kChannel, slot);
    o.set_colour(3, 0);
    o.set_flags(o.flags() & ~obj::kAlphaCompare);
    const float angle = game::random_float_below(rdram, ctx, 360);
    const auto character = cs::character(rdram, "func_80045794");
    if (!character) {
        return;
    }
    recomp::call<void>(rdram, ctx, func_800255AC, o.address(), character->address(), angle, kRingRadius);
    o.set_rotation(1, recomp::s32_to_f32(game::heading_between(rdram, ctx, slot, cs::character_slot(rdram))));
    o.set_state(kFadingIn);
}

void fade_in(const GameObject& o, const AmbushPhantomWords& w) {
    const auto alpha = static_cast<std::uint8_t>(o.colour(3) + kFadeStep);
    o.set_colour(3, alpha);
    if (alpha >= 250) {
        o.set_flags(o.flags() & ~cs::kIntangible);
        o.set_colour(3, 255);
        w.set_counter(kChargeFrames);
        w.set_speed(0.0f);
        o.set_state(kCharging);
    }
}

// One frame of the charge: speeds up toward its top speed and ends when its time runs out, when it
// touches something or when something of kind 4 is near; it moves on that frame in every case.
void charge(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const AmbushPhantomWords& w) {
    if (w.speed() < kTopSpeed) {
        w.set_speed(game::plus(w.speed(), game::kPhantomChargeStep.load(rdram)));
    }
    w.set_counter(w.counter() - 1);
    if (w.counter() <= 0 || game::actors::contact(rdram, slot, 0) != -1 ||
        game::nearest_of_kind(rdram, ctx, game::kinds::kProjectiles, slot, kBlockRadius) != -1) {
        o.set_state(kFadingOut);
        hide(o);
    }
    game::set_velocity(rdram, ctx, slot, w.speed(), 0.0f);
    game::move_by_velocity(rdram, ctx, slot);
}

void fade_out(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const AmbushPhantomWords& w) {
    game::set_velocity(rdram, ctx, slot, w.speed(), 0.0f);
    game::move_by_velocity(rdram, ctx, slot);
    const auto alpha = static_cast<std::uint8_t>(o.colour(3) - kFadeStep);
    o.set_colour(3, alpha);
    if (alpha < 10) {
        o.set_colour(3, kFadeStep);
        hide(o);
        w.set_counter(kRestFrames);
        o.set_state(kWaiting);
    }
}

}  // namespace ambush_phantom
}  // namespace

// Ambush phantom.
void func_80045794(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace ambush_phantom;
    obj::run_behaviour(rdram, ctx, cs::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const AmbushPhantomWords w(rdram, o.address());
        switch (o.state()) {
            case kSetUp:
                game::set_scale(rdram, ctx, slot, kScale);
                o.set_colour(3, 0);
                hide(o);
                o.set_state(kWaiting);
                break;
            case kWaiting:
                w.set_counter(w.counter() - 1);
                if (w.counter() <= 0) {
                    o.set_state(kLurking);
                }
                break;
            case kLurking:
                lurk(rdram, ctx, slot, o);
                break;
            case kFadingIn:
                fade_in(o, w);
                break;
            case kCharging:
                charge(rdram, ctx, slot, o, w);
                break;
            case kFadingOut:
                fade_out(rdram, ctx, slot, o, w);
                break;
            default:
                break;
        }
    });
}
