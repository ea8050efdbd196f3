// The small objects that creatures and bosses spawn and hand a behaviour: two projectiles that fly
// along their yaw until they meet the stage, leaving puffs and sparks or flashes behind, and five
// short-lived particles (a red puff, a rising spark, a fading flash, a smoke puff and an
// expanding ring). Behaviour callbacks (a0 = slot), game thread only.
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

namespace cr = game::behaviours;
using game::GameObject;

namespace {
namespace sub_objects {

// Every callback here sets itself up in state 0 and runs in state 1; the smoke puff also has
// states 2 (drifting) and 3 (shrinking).
constexpr std::int32_t kSetUp = 0;
constexpr std::int32_t kRunning = 1;
constexpr std::int32_t kSmokeDrifting = 2;
constexpr std::int32_t kSmokeShrinking = 3;

constexpr float kPuffTrailSpeed = 8.0f;
constexpr float kFlashTrailSpeed = 16.0f;
constexpr float kProjectileScale = 0.3f;
constexpr std::uint8_t kHalfAlpha = 127;
constexpr std::uint16_t kContactBits = 6;

void set_colour(const GameObject& o, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    o.set_colour(0, r);
    o.set_colour(1, g);
    o.set_colour(2, b);
    o.set_colour(3, a);
}
// Colour byte i lowered by d in 8-bit arithmetic.
void fade(const GameObject& o, std::uint32_t i, std::uint8_t d) {
    o.set_colour(i, static_cast<std::uint8_t>(o.colour(i) - d));
}

// The projectiles' stage test along the velocity from the yaw; a hit frees the slot, and the
// frame goes on.
void fly_and_test(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, float speed) {
    game::set_velocity(rdram, ctx, slot, speed, 0.0f);
    if (cr::segment_test(rdram, ctx, o) != 0) {
        game::free_object(rdram, ctx, slot);
    }
}

// One particle of the puff trail: spawned where the projectile is, its slot kept in +0xA0.
void trail_particle(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, std::uint32_t callback, const char* function) {
    const game::TrailProjectile words(rdram, o.address());
    const auto slot = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kGlowShot, {o.pos(0), o.pos(1), o.pos(2)});
    words.set_last_spawn(slot);
    if (const auto particle = cr::found(rdram, slot, function)) {
        game::set_behaviour(rdram, ctx, particle->slot, callback);
    }
}

// The smoke puff's random direction: azimuth 0..359, elevation 0..179, length 0..19.
void throw_smoke(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o) {
    const auto radians = [&](float degrees, std::uint32_t k) {
        return game::times(degrees, game::kSmokeDirectionRadians.load(rdram, k));
    };
    const float azimuth = game::random_float_below(rdram, ctx, 360);
    float vx = game::sine(rdram, ctx, radians(azimuth, 0));
    float vz = game::cosine(rdram, ctx, radians(azimuth, 1));
    const float elevation = game::random_float_below(rdram, ctx, 180);
    float vy = game::sine(rdram, ctx, radians(elevation, 2));
    const float across = game::cosine(rdram, ctx, radians(elevation, 3));
    vx *= across;
    vz *= across;
    const float length = game::random_float_below(rdram, ctx, 20);
    o.set_velocity(0, vx * length);
    o.set_velocity(1, vy * length);
    o.set_velocity(2, vz * length);
}

// The shrinking step of the smoke puff; false when it freed the slot (the frame ends there).
bool smoke_shrinks(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const game::SmokePuff& puff) {
    if (recomp::f32_to_f64(puff.scale()) > game::kSmokePuffLeast.load(rdram)) {
        puff.set_scale(game::minus(puff.scale(), game::kSmokePuffShrink.load(rdram)));
        game::set_scale(rdram, ctx, slot, puff.scale());
        return true;
    }
    game::free_object(rdram, ctx, slot);
    return false;
}

// The smoke puff's model frame: one more every 20 frames, from 39 up to 42.
void smoke_frame_step(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const game::SmokePuff& puff) {
    puff.set_frame_timer(puff.frame_timer() - 1);
    if (puff.frame_timer() <= 0) {
        puff.set_frame_timer(20);
        if (puff.frame_step() < 3) {
            puff.set_frame_step(puff.frame_step() + 1);
        }
    }
    recomp::call(rdram, ctx, func_800242F0, slot, 0, recomp::low_half(static_cast<std::uint32_t>(39 + puff.frame_step())));
}

}  // namespace sub_objects
}  // namespace

// Projectile with a puff trail: flies at 8 along its yaw until it meets the stage, leaving a red
// puff and a rising spark every frame.
void func_8004E6A8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sub_objects;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x38);
    if (!o) {
        return;
    }
    switch (o->state()) {
        case kSetUp:
            game::set_scale(rdram, ctx, slot, kProjectileScale);
            o->set_state(kRunning);
            break;
        case kRunning:
            fly_and_test(rdram, ctx, slot, *o, kPuffTrailSpeed);
            game::move_by_velocity(rdram, ctx, slot);
            set_colour(*o, 255, static_cast<std::uint8_t>(200 + game::random_below(rdram, ctx, 25)), 63, kHalfAlpha);
            trail_particle(rdram, ctx, *o, game::address_of::func_8004E84C, __func__);
            trail_particle(rdram, ctx, *o, game::address_of::func_8004E948, __func__);
            break;
        default:
            break;
    }
}

// Red puff: grows and fades for five frames.
void func_8004E84C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sub_objects;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o) {
        return;
    }
    const game::Particle puff(rdram, o->address());
    switch (o->state()) {
        case kSetUp:
            puff.set_life(5);
            puff.set_puff_scale(0.5f);
            game::set_scale(rdram, ctx, slot, 0.5f);
            set_colour(*o, 255, 0, 0, kHalfAlpha);
            o->set_state(kRunning);
            break;
        case kRunning:
            puff.set_life(puff.life() - 1);
            if (puff.life() <= 0) {
                game::free_object(rdram, ctx, slot);
            }
            fade(*o, 3, 15);
            fade(*o, 0, 32);
            puff.set_puff_scale(game::plus(puff.puff_scale(), game::kRedPuffGrowth.load(rdram)));
            game::set_scale(rdram, ctx, slot, puff.puff_scale());
            break;
        default:
            break;
    }
}

// Rising spark: thrown up at 6, slowing by 1 a frame, shrinking and fading for eight frames.
void func_8004E948(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sub_objects;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o) {
        return;
    }
    const game::Particle spark(rdram, o->address());
    switch (o->state()) {
        case kSetUp:
            spark.set_life(8);
            spark.set_spark_scale(game::kRisingSparkScale.load(rdram));
            spark.set_rise_speed(6.0f);
            game::set_scale(rdram, ctx, slot, spark.spark_scale());
            set_colour(*o, 255, 220, 63, kHalfAlpha);
            o->set_state(kRunning);
            break;
        case kRunning:
            spark.set_life(spark.life() - 1);
            if (spark.life() <= 0) {
                game::free_object(rdram, ctx, slot);
            }
            game::set_velocity(rdram, ctx, slot, 0.0f, spark.rise_speed());
            game::move_by_velocity(rdram, ctx, slot);
            spark.set_rise_speed(spark.rise_speed() - 1.0f);
            spark.set_spark_scale(game::minus(spark.spark_scale(), game::kRisingSparkShrink.load(rdram)));
            game::set_scale(rdram, ctx, slot, spark.spark_scale());
            fade(*o, 0, 4);
            fade(*o, 1, 12);
            fade(*o, 2, 6);
            fade(*o, 3, 13);
            break;
        default:
            break;
    }
}

// Fading flash: eight frames from a bright yellow to clear; scale, place and model stay.
void func_8004EAC4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sub_objects;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x18);
    if (!o) {
        return;
    }
    const game::Particle flash(rdram, o->address());
    switch (o->state()) {
        case kSetUp:
            flash.set_life(8);
            o->set_state(kRunning);
            break;
        case kRunning: {
            const std::int32_t n = flash.life() - 1;
            flash.set_life(n);
            if (n <= 0) {
                game::free_object(rdram, ctx, slot);
            }
            const auto u = static_cast<std::uint32_t>(n);
            set_colour(*o, 255, recomp::low_byte(200 + 6 * u), recomp::low_byte(127 + 16 * u), recomp::low_byte(16 * u));
            break;
        }
        default:
            break;
    }
}

// Projectile with a flash trail: flies at 16 along its yaw until it meets the stage, leaving
// three fading flashes a frame.
void func_8004EB84(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sub_objects;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x40);
    if (!o) {
        return;
    }
    switch (o->state()) {
        case kSetUp:
            o->set_state(kRunning);
            break;
        case kRunning:
            fly_and_test(rdram, ctx, slot, *o, kFlashTrailSpeed);
            for (std::int32_t i = 0; i < 3; i++) {
                const auto flash = game::spawn(rdram, ctx, __func__, game::kinds::kEffects, game::types::kGlowShot, {o->pos(0), o->pos(1), o->pos(2), 0.0f, o->rotation(1)});
                if (!flash) {
                    continue;
                }
                const double step = recomp::s32_to_f64(i) * game::kFlashTrailStep.load(rdram);
                game::set_velocity(rdram, ctx, slot, recomp::f64_to_f32(step), 0.0f);
                game::move_by_velocity(rdram, ctx, slot);
                game::set_behaviour(rdram, ctx, flash->slot, game::address_of::func_8004EAC4);
            }
            game::move_by_velocity(rdram, ctx, slot);
            o->set_colour(3, kHalfAlpha);
            break;
        default:
            break;
    }
}

// Smoke puff: thrown in a random direction, it grows for 20 frames, drifts to a stop for up to 40
// while it shrinks, and is freed once it is small; its model shows frames 39 to 42 as it ages.
void func_8004ED68(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sub_objects;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x38);
    if (!o) {
        return;
    }
    const game::SmokePuff puff(rdram, o->address());
    switch (o->state()) {
        case kSetUp:
            puff.set_frame_step(0);
            puff.set_frame_timer(20);
            puff.set_contact_bits(kContactBits);
            throw_smoke(rdram, ctx, *o);
            puff.set_phase_frames(20);
            puff.set_scale(game::kSmokePuffScale.load(rdram));
            o->set_state(kRunning);
            break;
        case kRunning:
            puff.set_phase_frames(puff.phase_frames() - 1);
            if (puff.phase_frames() <= 0) {
                puff.set_phase_frames(40);
                o->set_state(kSmokeDrifting);
            }
            puff.set_scale(game::plus(puff.scale(), game::kSmokePuffGrowth.load(rdram)));
            game::set_scale(rdram, ctx, slot, puff.scale());
            game::move_by_velocity(rdram, ctx, slot);
            break;
        case kSmokeDrifting: {
            puff.set_phase_frames(puff.phase_frames() - 1);
            if (puff.phase_frames() <= 0) {
                o->set_state(kSmokeShrinking);
            }
            const double drag = game::kSmokePuffDrag.load(rdram);
            for (std::uint32_t axis = 0; axis < 3; axis++) {
                o->set_velocity(axis, game::times(o->velocity(axis), drag));
            }
            game::move_by_velocity(rdram, ctx, slot);
            if (!smoke_shrinks(rdram, ctx, slot, puff)) {
                return;
            }
            break;
        }
        case kSmokeShrinking:
            if (!smoke_shrinks(rdram, ctx, slot, puff)) {
                return;
            }
            break;
        default:
            break;
    }
    smoke_frame_step(rdram, ctx, slot, puff);
}

// Expanding ring: grows ever more slowly and fades out over 50 frames.
void func_8004F0B0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sub_objects;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x20);
    if (!o) {
        return;
    }
    const game::ExpandingRing ring(rdram, o->address());
    switch (o->state()) {
        case kSetUp:
            if (o->model() == GameObject::kNoEntries) {
                game::free_object(rdram, ctx, slot);
                return;
            }
            ring.set_contact_bits(kContactBits);
            recomp::call(rdram, ctx, func_800242F0, slot, 0, 4);
            set_colour(*o, 255, 200, 64, 255);
            ring.set_scale(game::kRingScale.load(rdram));
            ring.set_growth(0.5f);
            game::set_scale(rdram, ctx, slot, ring.scale());
            o->set_state(kRunning);
            break;
        case kRunning: {
            const float g = ring.growth();
            ring.set_scale(ring.scale() + g);
            if (recomp::f32_to_f64(g) > game::kRingGrowthFloor.load(rdram)) {
                ring.set_growth(game::minus(g, game::kRingGrowthLoss.load(rdram)));
            }
            fade(*o, 3, 5);
            if (o->colour(3) < 6) {
                game::free_object(rdram, ctx, slot);
            }
            game::set_scale(rdram, ctx, slot, ring.scale());
            break;
        }
        default:
            break;
    }
}
