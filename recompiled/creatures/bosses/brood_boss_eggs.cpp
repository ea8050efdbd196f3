// The brood boss's eggs and what hatches from them, three callbacks one after the other on one
// slot: the egg, thrown out from the boss's mouth, grows as it flies, bounces, bursts when it lands
// high and rests after its second landing; the hopping blob hops until it lands, then jumps at the
// character (or, laid after the boss's sixth hit, at the boss) and bursts on contact; a blob that
// comes within 200 of the boss circles it until the boss's tenth hit bursts it. Behaviour
// callbacks (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/bosses/brood_boss.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace brood_eggs {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using game::BroodEgg;
using game::GameObject;

constexpr float kBurstHeight = 452.0f;  // a landing above it bursts an egg or a blob sent to the boss
constexpr std::uint32_t kChannel = game::brood_boss::kEffectChannel;
constexpr std::uint32_t kEggPart = 2, kEggFrame = 182, kBlobFrame = 183;
constexpr std::int32_t kOrbitBurstHits = 9;  // above it the orbiting blobs burst

enum EggState : std::int32_t { kEggSetUp = 0, kEggFlight = 1, kEggRest = 2 };
enum BlobState : std::int32_t { kBlobSetUp = 0, kBlobHop = 1, kBlobAim = 2, kBlobCrouch = 3, kBlobJump = 4 };
enum OrbitState : std::int32_t { kOrbitSetUp = 0, kOrbit = 1 };

struct Egg {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    BroodEgg w;

    double data(std::uint32_t address) const { return recomp::load_f64(rdram, address); }
    float gravity() const { return game::kGravity.load(rdram); }
    void pitch(std::uint32_t step) const { game::brood_boss::egg_pitch(rdram, ctx, w.laid_hits(), step); }
    // Moves by the velocity through the stage's move test.
    void move() const { recomp::call(rdram, ctx, func_80059760, o.address()); }
    bool met_stage() const { return bs::met_stage(rdram); }
    float reached_height() const { return bs::collision(rdram).position(1); }
    // Bursts into the shared fragment spray (sized by the scale) after its sound, and is freed.
    void burst(std::uint32_t pitch_step) const {
        pitch(pitch_step);
        game::play_sound(rdram, ctx, 53, kChannel);
        recomp::call(rdram, ctx, func_800597E0, o.address());
        game::free_object(rdram, ctx, slot);
    }
    // The boss of the slot's boss word (its low halfword, as the orbit reads it); nothing for a
    // word that names no slot (reported once).
    std::optional<GameObject> boss(const char* function) const { return game::found_object(rdram, w.boss_halfword(),
                                                                                           function); }
};

// ---- the egg -------------------------------------------------------------------------------------

// Turned up to 45 degrees either way, thrown up and out; a later egg is larger, slower and heavier.
void egg_set_up(const Egg& e) {
    const GameObject& o = e.o;
    e.w.set_start_hit_points(o.hit_points());
    recomp::call(e.rdram, e.ctx, func_800242F0, e.slot, kEggPart, kEggFrame);
    o.set_rotation(1, o.rotation(1) + (game::random_float_below(e.rdram, e.ctx, 90) - 45.0f));
    o.set_velocity(1, game::times(game::random_float_below(e.rdram, e.ctx, 60), e.data(game::kEggClimbFactor)));
    e.move();
    e.w.set_countdown(2);
    const float start = game::kEggStartScale.load(e.rdram);
    e.w.set_scale(start);
    if (e.w.laid_hits() == 0) {
        e.w.set_laid_hits(1);
        e.w.set_full_scale(start);
    } else {
        const double a = e.data(game::kEggScaleFactor);
        e.w.set_full_scale(recomp::f64_to_f32((a * recomp::s32_to_f64(e.w.laid_hits()) + e.data(game::kEggScaleBase)) * a));
    }
    const double n = recomp::s32_to_f64(e.w.laid_hits());
    e.w.set_motion(recomp::f64_to_f32(1.0 / (e.data(game::kEggMotionBase) + e.data(game::kEggMotionPerHit) * n)));
    game::set_scale(e.rdram, e.ctx, e.slot, e.w.scale());
    const float throw_speed = e.w.motion() * (game::random_float_below(e.rdram, e.ctx, 60) + 4.0f);
    game::set_heading_velocity(e.rdram, e.ctx, e.slot, game::times(throw_speed, e.data(game::kEggThrowFactor)));
    o.set_state(kEggFlight);
}

// Grows to its full scale while it flies; bounces off the floor once, settles on the second
// landing, and bursts on any landing above the burst height.
void egg_flight(const Egg& e) {
    const GameObject& o = e.o;
    if (e.w.scale() < e.w.full_scale()) {
        e.w.set_scale(game::plus(e.w.scale(), e.data(game::kEggGrowth)));
        game::set_scale(e.rdram, e.ctx, e.slot, e.w.scale());
    }
    o.set_velocity(1, o.velocity(1) - e.w.motion() * (e.gravity() * 0.5f));
    e.move();
    if (!e.met_stage()) {
        return;
    }
    if (e.reached_height() > kBurstHeight) {
        e.burst(game::kEggBurstPitch);
        return;
    }
    e.w.set_countdown(e.w.countdown() - 1);
    if (e.w.countdown() > 0) {
        e.pitch(game::kEggBouncePitch);
        game::play_sound(e.rdram, e.ctx, 7, kChannel);
        const double k = e.data(game::kEggBounceHorizontal);
        o.set_velocity(0, game::times(o.velocity(0), k));
        o.set_velocity(2, game::times(o.velocity(2), k));
        o.set_velocity(1, -game::times(o.velocity(1), e.data(game::kEggBounceVertical)));
    } else {
        e.pitch(game::kEggSettlePitch);
        game::play_sound(e.rdram, e.ctx, 7, kChannel);
        e.w.set_countdown(60);
        o.set_state(kEggRest);
    }
}

void egg_rest(const Egg& e) {
    e.w.set_countdown(e.w.countdown() - 1);
    if (e.w.countdown() <= 0) {
        game::set_behaviour(e.rdram, e.ctx, e.slot, game::address_of::func_8005848C);
    }
}

// ---- the hopping blob ----------------------------------------------------------------------------

// Also the set-up of a blob another behaviour prepares: a blob with no hits of its own gets the
// default scale and motion.
void blob_set_up(const Egg& e) {
    recomp::call(e.rdram, e.ctx, func_800242F0, e.slot, kEggPart, kBlobFrame);
    e.w.set_vertical_speed(4.0f);
    if (e.w.laid_hits() == 0) {
        e.w.set_laid_hits(1);
        const float scale = game::kBlobDefaultScale.load(e.rdram);
        e.w.set_full_scale(scale);
        e.w.set_scale(scale);
        e.w.set_motion(1.0f);
    }
    e.pitch(game::kBlobSetUpPitch);
    e.o.set_state(kBlobHop);
}

// Hops in place through the stage test until it meets the stage.
void blob_hop(const Egg& e) {
    const GameObject& o = e.o;
    game::set_velocity(e.rdram, e.ctx, e.slot, 0.0f, e.w.vertical_speed());
    e.w.set_vertical_speed(e.w.vertical_speed() - e.w.motion() * (e.w.scale() * 0.5f));
    bs::stage_test(e.rdram, e.ctx, o);
    const game::CollisionResult r = bs::collision(e.rdram);
    if (r.hits() == 0) {
        for (std::uint32_t i = 0; i < 3; i++) {
            o.set_pos(i, r.position(i));
        }
    } else {
        o.set_state(kBlobAim);
    }
}

// Takes the point to jump at (the character's or the boss's place) and a jump speed for the
// distance to the character.
void blob_aim(const Egg& e, std::int32_t player_slot, float dist) {
    const auto target = e.w.target() == 0 ? game::found_object(e.rdram, player_slot, "func_8005848C")
                                          : game::found_object(e.rdram, e.w.boss(), "func_8005848C");
    if (target) {
        e.w.set_jump_target(0, target->pos(0));
        e.w.set_jump_target(1, target->pos(2));
    }
    e.w.set_countdown(30);
    e.w.set_vertical_speed(6.0f);
    e.w.set_jump_speed(game::times(dist, e.data(game::kBlobJumpFactor)));
    e.o.set_state(kBlobCrouch);
}

void blob_crouch(const Egg& e) {
    e.w.set_countdown(e.w.countdown() - 1);
    if (e.w.countdown() <= 0) {
        e.pitch(game::kBlobJumpPitch);
        game::play_sound(e.rdram, e.ctx, 19, kChannel);
        e.o.set_state(kBlobJump);
    }
    recomp::call(e.rdram, e.ctx, func_800256CC, e.o.address(), e.w.jump_target(0), e.w.jump_target(1), 8.0f);
}

// The jump: a blob sent to the character bursts on meeting anything; one sent to the boss bursts
// on touching an object or landing high, is caught in orbit within 200 of the boss, and hops
// again after a low landing.
void blob_jump(const Egg& e) {
    const GameObject& o = e.o;
    game::set_velocity(e.rdram, e.ctx, e.slot, e.w.jump_speed() * e.w.motion(), e.w.vertical_speed() * 0.5f);
    e.w.set_vertical_speed(e.w.vertical_speed() - e.w.motion() * (e.gravity() * 0.25f));
    e.move();
    const bool touched = bs::first_contact(e.rdram, e.slot) != -1;
    const bool met = e.met_stage();
    if (e.w.target() == 0) {
        if (met || touched) {
            e.burst(game::kBlobPlayerBurstPitch);
        }
        return;
    }
    if (touched || (met && o.pos(1) > kBurstHeight)) {
        e.burst(game::kBlobBossBurstPitch);
        return;
    }
    e.pitch(game::kBlobBossFlightPitch);
    game::play_sound(e.rdram, e.ctx, 7, kChannel);
    if (met) {
        o.set_state(kBlobSetUp);
    } else if (e.boss("func_8005848C") &&
               game::distance_between(e.rdram, e.ctx, e.slot, e.w.boss_halfword()) < 200.0f) {
        game::set_behaviour(e.rdram, e.ctx, e.slot, game::address_of::func_8005925C);
    }
}

// ---- the orbiting blob ---------------------------------------------------------------------------

void orbit_set_up(const Egg& e) {
    if (const auto boss = e.boss("func_8005925C")) {
        e.w.set_angle_offset(recomp::s32_to_f32(game::heading_between(e.rdram, e.ctx, e.w.boss_halfword(), e.slot)));
        e.w.set_orbit_height(e.o.pos(1) - boss->pos(1));
    }
    e.o.set_state(kOrbit);
}

// Circles the boss at 200 with its turning angle, bouncing in height; the boss's tenth hit bursts
// it (the orbit's steps still run on the freed slot in that frame).
void orbit(const Egg& e) {
    const auto boss = e.boss("func_8005925C");
    if (!boss) {
        return;
    }
    const GameObject& o = e.o;
    if (game::BroodBoss(e.rdram, boss->address()).hit_count() > kOrbitBurstHits) {
        e.pitch(game::kOrbitBurstPitch);
        game::play_sound(e.rdram, e.ctx, 53, kChannel);
        game::brood_boss::burst_into_fragments(
            e.rdram, e.ctx, o,
            {12, game::kinds::kEffects, game::types::kOrbitFragment, 90, e.data(game::kOrbitFragmentSpread), e.data(game::kOrbitFragmentClimb)},
            "func_8005925C");
        game::free_object(e.rdram, e.ctx, e.slot);
    }
    o.set_velocity(1, o.velocity(1) - e.gravity() * 0.25f);
    e.w.set_orbit_height(e.w.orbit_height() + o.velocity(1));
    if (e.w.orbit_height() < 0.0f) {
        e.w.set_orbit_height(0.0f);
        o.set_velocity(1, 5.0f);
    }
    const float a = bs::wrap_degrees(e.w.angle_offset() + game::BroodBoss(e.rdram, boss->address()).turning_angle());
    bs::place_around(e.rdram, e.ctx, o, *boss, a, 200.0f, e.w.orbit_height());
    o.set_rotation(1, bs::wrap_degrees(a + 90.0f));
}

template <typename Body>
void run_egg(std::uint8_t* rdram, RegisterContext* ctx, const char* function, Body&& body) {
    obj::run_behaviour(rdram, ctx, 0x48, function, [&](std::int32_t slot, const GameObject& o) {
        body(Egg{rdram, ctx, slot, o, BroodEgg(rdram, o.address())});
    });
}

}  // namespace brood_eggs
}  // namespace

namespace game::brood_boss {

void egg_pitch(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t hits, std::uint32_t step_address) {
    const double step = recomp::load_f64(rdram, step_address);
    boss_steps::channel_pitch(rdram, ctx, recomp::f64_to_f32(1.0 - recomp::s32_to_f64(hits) * step), kEffectChannel);
}

void burst_into_fragments(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& at, const FragmentBurst& burst,
                          const char* function) {
    namespace bs = boss_steps;
    for (std::uint32_t i = 0; i < burst.count; i++) {
        const std::int32_t s = game::spawn_slot(rdram, ctx, burst.kind, game::types::kSpark, bs::position(at));
        const auto fragment = game::found_object(rdram, s, function);
        if (!fragment || fragment->first_entry() == GameObject::kNoEntries) {
            continue;
        }
        recomp::call(rdram, ctx, func_800242F0, s, 0u, burst.frame);
        recomp::call(rdram, ctx, func_80059F18, s);
        const auto spread = [&] {
            return game::times(game::random_float_below(rdram, ctx, 2 * burst.spread) - recomp::u32_to_f32(burst.spread),
                             burst.across);
        };
        fragment->set_velocity(0, spread());
        fragment->set_velocity(1, game::times(game::random_float_below(rdram, ctx, 60), burst.up));
        fragment->set_velocity(2, spread());
        if (const auto part = objects::object_entry(rdram, *fragment, 0)) {
            part->set_contact_shape(2);
            part->set_contact_size(0, 30.0f);
        }
        game::set_behaviour(rdram, ctx, s, address_of::func_80059A60);
        game::set_scale(rdram, ctx, s, 3.0f);
    }
}

}  // namespace game::brood_boss

// The egg: set-up, flight and rest, then the blob hatches.
void func_800589B0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_eggs;
    run_egg(rdram, ctx, __func__, [](const Egg& e) {
        switch (e.o.state()) {
            case kEggSetUp: egg_set_up(e); break;
            case kEggFlight: egg_flight(e); break;
            case kEggRest: egg_rest(e); break;
            default: break;
        }
    });
}

// The hopping blob: the distance to the character first, then its state.
void func_8005848C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_eggs;
    run_egg(rdram, ctx, __func__, [](const Egg& e) {
        const std::int32_t player = bs::character_slot(e.rdram);
        const float dist = game::distance_between(e.rdram, e.ctx, e.slot, player);
        switch (e.o.state()) {
            case kBlobSetUp: blob_set_up(e); break;
            case kBlobHop: blob_hop(e); break;
            case kBlobAim: blob_aim(e, player, dist); break;
            case kBlobCrouch: blob_crouch(e); break;
            case kBlobJump: blob_jump(e); break;
            default: break;
        }
    });
}

// The orbiting blob around the boss.
void func_8005925C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_eggs;
    run_egg(rdram, ctx, __func__, [](const Egg& e) {
        switch (e.o.state()) {
            case kOrbitSetUp: orbit_set_up(e); break;
            case kOrbit: orbit(e); break;
            default: break;
        }
    });
}
