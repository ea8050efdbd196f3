// The darting hunter: roams with the shared motion routine until the current character comes
// within 300, then brakes, climbs or sinks to the character's height while turning toward it, and
// darts at it in a straight line for 40 frames before roaming again. Behaviour callback
// (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_steps.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace cs = game::creature_steps;
using game::DartingHunterWords;
using game::GameObject;
using game::ObjectMover;

namespace {
namespace darting_hunter {

enum State : std::int32_t { kSetUp = 0, kRoaming = 1, kBraking = 2, kLaunching = 3, kDarting = 4 };

constexpr float kNoticeDistance = 300.0f;
constexpr float kRoamSpeed = 5.0f, kRoamRise = 2.0f, kRoamTurnDivisor = 8.0f, kRoamArrival = 60.0f;
constexpr float kChaseRise = 4.0f, kChaseStep = 0.5f, kTurnStep = 16.0f;
constexpr float kDartSpeed = 6.0f;
constexpr std::int32_t kDartFrames = 40, kSlowBelow = 20;
constexpr std::int16_t kAnimBank = 36;
constexpr std::uint32_t kAnimation = 1;

// The roaming parameters; the wander ranges are the second point the spawner left.
void set_up(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const ObjectMover m(rdram, o.address());
    m.set_speed(kRoamSpeed);
    m.set_max_rise(kRoamRise);
    m.set_rise_step(game::kHunterRiseStep.load(rdram));
    m.set_turn_divisor(kRoamTurnDivisor);
    m.set_arrival(kRoamArrival);
    constexpr std::uint32_t kPointB = 5, kWanderRanges = 13;  // behaviour words +0xB4 and +0xD4
    for (std::uint32_t i = 0; i < 3; i++) o.set_vars(kWanderRanges + i, o.vars(kPointB + i));
    o.set_anim_mode(2);
    o.set_anim_bank(kAnimBank);
    game::set_animation(rdram, ctx, slot, kAnimation);
    o.set_state(kRoaming);
}

// Braking toward the character: horizontal speed falls off, the height follows the character's,
// and the dart starts once both horizontal components are below the limit (signed, as the game
// compares them: a component moving the other way always counts as below).
void brake(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const GameObject& p) {
    const double brake = game::kHunterBrake.load(rdram);
    o.set_velocity(0, game::times(o.velocity(0), brake));
    o.set_velocity(2, game::times(o.velocity(2), brake));
    recomp::call<void>(rdram, ctx, func_800259B4, o.address(), p.pos(1), kChaseRise, kChaseStep);
    const double below = game::kHunterDartBelow.load(rdram);
    if (recomp::f32_to_f64(o.velocity(0)) < below && recomp::f32_to_f64(o.velocity(2)) < below) {
        o.set_state(kLaunching);
    }
    game::turn_toward(rdram, ctx, o.address(), p.address(), kTurnStep);
    game::move_by_velocity(rdram, ctx, slot);
}

void dart(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const DartingHunterWords& w) {
    w.set_dart_counter(w.dart_counter() - 1);
    if (w.dart_counter() < 1) {
        o.set_state(kRoaming);
    }
    if (w.dart_counter() < kSlowBelow) {
        const double brake = game::kHunterDartBrake.load(rdram);
        o.set_velocity(0, game::times(o.velocity(0), brake));
        o.set_velocity(2, game::times(o.velocity(2), brake));
    }
    game::move_by_velocity(rdram, ctx, slot);
}

}  // namespace darting_hunter
}  // namespace

// Darting hunter.
void func_800486B4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace darting_hunter;
    game::objects::run_behaviour(rdram, ctx, cs::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const DartingHunterWords w(rdram, o.address());
        const float d = game::distance_between(rdram, ctx, slot, cs::character_slot(rdram));
        switch (o.state()) {
            case kSetUp:
                set_up(rdram, ctx, slot, o);
                break;
            case kRoaming:
                recomp::call<void>(rdram, ctx, func_80021B90, slot);
                if (d < kNoticeDistance) {
                    o.set_state(kBraking);
                }
                break;
            case kBraking:
                if (const auto p = cs::character(rdram, "func_800486B4")) {
                    brake(rdram, ctx, slot, o, *p);
                }
                break;
            case kLaunching:
                game::set_velocity(rdram, ctx, slot, kDartSpeed, 0.0f);
                w.set_dart_counter(kDartFrames);
                o.set_state(kDarting);
                break;
            case kDarting:
                dart(rdram, ctx, slot, o, w);
                break;
            default:
                break;
        }
    });
}
