// Hitting objects that follow their owner (the player object that spawned them, slot in +0xA4):
// the strike that rides above its owner and drifts outward for 50 frames, the burst centre that
// grows, holds and shrinks on its owner, and the four burst sparks that spiral out and fade.
// Behaviour callbacks (a0 = slot) installed by the player's projectile handler; game thread only.
#include <cstdint>
#include <optional>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::GameObject;
using game::OwnerBoundWords;

namespace {
namespace owner_bound {

constexpr float kContactRadius = 60.0f;
constexpr std::int32_t kStrikeFrames = 50;
constexpr float kStrikeHeight = 15.0f;
constexpr double kStrikeDrift = 0.5;
constexpr std::int32_t kStrikeDamage = 25, kBurstDamage = 1;
constexpr std::uint32_t kStrikeImmunity = 0x10, kBurstImmunity = 0x20;
constexpr std::int32_t kGrowFrames = 12, kHoldFrames = 40, kShrinkFrames = 25;
constexpr std::int32_t kSparkGrowFrames = 20, kSparkFadeFrames = 60;
constexpr std::uint8_t kSparkAlpha = 46;
constexpr float kSparkRadius = 1.0f, kSparkHeight = 8.0f, kSparkSpread = 0.5f;

using game::times;

void scale_by(const GameObject& o, double k) {
    for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, times(o.scale(i), k));
}

void set_contact_radius(std::uint8_t* rdram, const GameObject& o) {
    if (const auto entry = obj::object_entry(rdram, o, 0)) {
        entry->set_contact_size(0, kContactRadius);
    }
}

std::optional<GameObject> owner(std::uint8_t* rdram, const OwnerBoundWords& w, const char* function) {
    return obj::slot_object(rdram, w.owner(), function);
}

void damage_touching(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::int32_t amount, std::uint32_t mask) {
    const std::int16_t target = game::actors::touching(rdram, slot);
    if (target != -1) {
        recomp::call(rdram, ctx, func_80030D0C, std::int32_t{target}, amount, mask);
    }
}

// One frame of a timed phase: true when its frames have run out.
bool phase_ends(const OwnerBoundWords& w) {
    w.set_frames_left(w.frames_left() - 1);
    return w.frames_left() <= 0;
}

}  // namespace owner_bound
}  // namespace

// Owner-bound strike: rides 15 units above its owner, drifting out along its first heading by 0.5
// a frame, and damages what it touches by 25 a frame for 50 frames.
void func_8002E5F0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace owner_bound;
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t slot, const GameObject& o) {
        const OwnerBoundWords w(rdram, o.address());
        if (o.state() == 0) {
            set_contact_radius(rdram, o);
            const float angle = game::radians(rdram, o.rotation(1), game::kStrikeAngleFactors);
            o.set_velocity(0, times(game::sine(rdram, ctx, angle), kStrikeDrift));
            o.set_velocity(2, times(game::cosine(rdram, ctx, angle), kStrikeDrift));
            o.set_state(1);
            w.set_frames_left(kStrikeFrames);
            scale_by(o, 2.0);
            w.set_offset_x(0.0f);
            w.set_offset_z(0.0f);
        }
        if (o.state() != 1) {
            return;
        }
        w.set_offset_x(w.offset_x() + o.velocity(0));
        w.set_offset_z(w.offset_z() + o.velocity(2));
        if (const auto rider = owner(rdram, w, "func_8002E5F0")) {
            o.set_pos(0, rider->pos(0) + w.offset_x());
            o.set_pos(1, rider->pos(1) + kStrikeHeight);
            o.set_pos(2, rider->pos(2) + w.offset_z());
        }
        damage_touching(rdram, ctx, slot, kStrikeDamage, kStrikeImmunity);
        if (phase_ends(w)) {
            game::free_object(rdram, ctx, slot);
        }
    });
}

// Burst centre: on its owner, grows for 12 frames, holds for 40 and shrinks for 25, damaging what
// it touches by 1 a frame.
void func_8002EA24(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace owner_bound;
    obj::run_behaviour(rdram, ctx, 0x20, __func__, [&](std::int32_t slot, const GameObject& o) {
        const OwnerBoundWords w(rdram, o.address());
        if (o.state() == 0) {
            set_contact_radius(rdram, o);
            w.set_frames_left(kGrowFrames);
            o.set_state(1);
        }
        switch (o.state()) {
            case 1:
                scale_by(o, game::kBurstCentreGrowth.load(rdram));
                if (phase_ends(w)) {
                    w.set_frames_left(kHoldFrames);
                    o.set_state(2);
                }
                break;
            case 2:
                if (phase_ends(w)) {
                    w.set_frames_left(kShrinkFrames);
                    o.set_state(3);
                }
                break;
            case 3:
                scale_by(o, game::kBurstCentreShrink.load(rdram));
                if (phase_ends(w)) {
                    game::free_object(rdram, ctx, slot);
                }
                break;
            default: break;
        }
        if (const auto centre = owner(rdram, w, "func_8002EA24")) {
            for (std::uint32_t i = 0; i < 3; i++) o.set_pos(i, centre->pos(i));
        }
        damage_touching(rdram, ctx, slot, kBurstDamage, kBurstImmunity);
    });
}

// Burst spark: spirals out from its owner at its angle, rising, fading in for 20 frames and out
// for 60.
void func_8002E7F8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace owner_bound;
    obj::run_behaviour(rdram, ctx, 0x28, __func__, [&](std::int32_t slot, const GameObject& o) {
        const OwnerBoundWords w(rdram, o.address());
        if (o.state() == 0) {
            set_contact_radius(rdram, o);
            o.set_colour(3, kSparkAlpha);
            w.set_frames_left(kSparkGrowFrames);
            o.set_state(1);
            w.set_radius(kSparkRadius);
            w.set_height(kSparkHeight);
        }
        switch (o.state()) {
            case 1:
                scale_by(o, game::kBurstSparkGrowth.load(rdram));
                o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) + 10));
                if (phase_ends(w)) {
                    w.set_frames_left(kSparkFadeFrames);
                    o.set_state(2);
                }
                break;
            case 2:
                o.set_colour(3, static_cast<std::uint8_t>(o.colour(3) - 4));
                if (phase_ends(w)) {
                    game::free_object(rdram, ctx, slot);
                    return;
                }
                break;
            default: break;
        }
        w.set_height(game::plus(w.height(), game::kBurstSparkRise.load(rdram)));
        w.set_radius(w.radius() + kSparkSpread);
        const float angle = game::radians(rdram, w.angle(), game::kBurstSparkAngleFactors);
        if (const auto centre = owner(rdram, w, "func_8002E7F8")) {
            o.set_pos(0, centre->pos(0) + w.radius() * game::sine(rdram, ctx, angle));
            o.set_pos(1, centre->pos(1) + w.height());
            o.set_pos(2, centre->pos(2) + w.radius() * game::cosine(rdram, ctx, angle));
        }
    });
}
