// The homing shot: flies straight along the direction its spawner gave it, locks on to the first
// object of kind 0 within 300, flies on straight for 120 frames, then homes in at unit speed for up
// to 500 frames with its model turned to its flight; it bursts where it touches something or its
// time runs out. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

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

namespace obj = game::objects;
namespace cr = game::behaviours;
using game::GameObject;
using game::HomingShot;

namespace {
namespace homing_shot {

// States.
constexpr std::int32_t kSetUp = 0;
constexpr std::int32_t kSearch = 1;
constexpr std::int32_t kStraightAfterLock = 2;
constexpr std::int32_t kHoming = 3;

constexpr std::int32_t kLifetime = 500;
constexpr std::int32_t kStraightFrames = 120;
constexpr float kSearchRadius = 300.0f;
constexpr float kAimAbove = 25.0f;
constexpr std::uint32_t kSpinEntry = 4, kBurstEntry = 0;  // contact-list entries

struct Shot {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    HomingShot w;

    void burst() const {
        game::spawn(rdram, ctx, "func_8004312C", game::kinds::kEffects, game::types::kHitPuff, {o.pos(0), o.pos(1), o.pos(2)});
    }
    // Turns the model to the flight direction by one of the two sets of tilt constants.
    void orient(std::uint32_t tilt) const {
        cr::tilt_to(rdram, ctx, o, w.direction(0), w.direction(1), w.direction(2), tilt);
    }
    void fly_along_direction() const {
        recomp::call(rdram, ctx, func_8002524C, slot, w.direction(0), w.direction(1), w.direction(2));
        game::move_by_velocity(rdram, ctx, slot);
    }

    void set_up() const {
        w.set_lifetime(kLifetime);
        orient(game::kShotLaunchTilt);
        recomp::call(rdram, ctx, func_8002524C, slot, w.direction(0), w.direction(1), w.direction(2));
        o.set_state(kSearch);
    }
    void search() const {
        w.set_found(game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kSearchRadius));
        if (const auto target = cr::found(rdram, w.found(), "func_8004312C")) {
            w.set_straight(kStraightFrames);
            w.set_target(target->object.address());
            o.set_state(kStraightAfterLock);
        }
        game::move_by_velocity(rdram, ctx, slot);
    }
    void straight_after_lock() const {
        w.set_straight(w.straight() - 1);
        if (w.straight() == 0) {
            o.set_state(kHoming);
        }
        game::move_by_velocity(rdram, ctx, slot);
    }
    // One step of the direction toward the target, kept at unit length.
    void home_in() const {
        const auto target = obj::object_at(rdram, w.target(), "func_8004312C");
        if (!target) {
            return;
        }
        const bool beyond = target->pos(0) > o.pos(0);
        const double s = recomp::load_f64(rdram, beyond ? game::kShotHomingStepAbove : game::kShotHomingStepBelow);
        const auto step = [&](std::uint32_t axis, bool toward) {
            w.set_direction(axis, toward ? game::plus(w.direction(axis), s) : game::minus(w.direction(axis), s));
        };
        step(0, beyond);
        step(1, target->pos(1) + kAimAbove > o.pos(1));
        step(2, target->pos(2) > o.pos(2));
        recomp::call(rdram, ctx, func_80025E14, w.direction_address(0), w.direction_address(1), w.direction_address(2));
        orient(game::kShotHomingTilt);
        fly_along_direction();
    }
    void homing() const {
        w.set_lifetime(w.lifetime() - 1);
        if (w.lifetime() == 0) {
            game::free_object(rdram, ctx, slot);
            burst();
        } else {
            home_in();
        }
    }
};

}  // namespace homing_shot
}  // namespace

// Homing shot: its two contact reactions, then one frame of its state machine.
void func_8004312C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace homing_shot;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x48);
    if (!o) {
        return;
    }
    const Shot s{rdram, ctx, slot, *o, HomingShot(rdram, o->address())};
    if (cr::contact(rdram, slot, kSpinEntry) != -1) {
        game::set_behaviour(rdram, ctx, slot, game::address_of::func_8002D7AC);
        s.burst();
        return;
    }
    if (cr::contact(rdram, slot, kBurstEntry) != -1) {
        game::free_object(rdram, ctx, slot);
        s.burst();
        return;
    }
    switch (o->state()) {
        case kSetUp: s.set_up(); break;
        case kSearch: s.search(); break;
        case kStraightAfterLock: s.straight_after_lock(); break;
        case kHoming: s.homing(); break;
        default: break;
    }
}
