// The final boss's orbiting flares and their sparks: a flare stays on its circle beside the boss,
// shrinks, and then flickers as a light that throws out sparks for a while before it vanishes.
// The first flare throws slow smoke-like sparks every other frame for 60 frames; the second a fast
// spark on 15 of its 16 frames, in a colour that drifts between random targets. Behaviour
// callbacks (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "creatures/final_boss/part_steps.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/creatures/final_boss_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace orbiting_flares {

namespace fp = game::final_boss_parts;
namespace bs = game::boss_steps;
namespace cr = game::behaviours;
using game::GameObject;

constexpr std::int32_t kShrinking = 1, kFlaring = 2;
constexpr std::int32_t kSparkFlying = 1;
constexpr std::int32_t kSlowSpark = 0, kFastSpark = 1;

constexpr std::uint32_t kSmokeFrame = 77;
constexpr std::int32_t kFlareAPhase = 60;
constexpr std::int32_t kColourSegments = 4, kSegmentFrames = 4;
constexpr float kRadius = 80.0f, kHeight = 90.0f;

// The flare's frame: its slot, object and words, with the boss it rides beside (nothing when its
// word names no slot; the flare then stays where it is).
struct Flare {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    game::BossPartOrders orders;
    game::OrbitingFlare w;
    std::optional<GameObject> boss;

    void orbit() const {
        if (boss) {
            bs::place_around(rdram, ctx, o, *boss, fp::side_angle(orders.side(), boss->rotation(1)), kRadius, kHeight);
        }
    }
    // State 1: placed again, shrinking and facing the boss's way; true once small enough.
    bool shrinks(std::uint32_t factor, std::uint32_t threshold) const {
        if (boss) {
            fp::ride(rdram, ctx, o, *boss, fp::side_angle(orders.side(), boss->rotation(1)), kRadius, kHeight);
        }
        return fp::shrink(rdram, ctx, slot, orders, factor, threshold);
    }
    // The flicker of the light on the flare's side: each channel (r + 200) AND 31.
    void flicker() const {
        const std::uint32_t r1 = game::random_number(rdram, ctx), r2 = game::random_number(rdram, ctx), r3 = game::random_number(rdram, ctx);
        fp::light(rdram, ctx, orders.side() + 1, o.pos(0), o.pos(1), o.pos(2), fp::channel(r1, 200, 31), fp::channel(r2, 200, 31),
                  fp::channel(r3, 200, 31));
    }
    std::optional<cr::SlotObject> spark(std::uint32_t kind, const char* function) const {
        return game::spawn(rdram, ctx, function, kind, game::types::kSpark, {o.pos(0), o.pos(1), o.pos(2), 0.0f, o.rotation(1)});
    }

    // The second flare's colour segment: new steps toward a random colour, `share` of the way a frame.
    void next_segment(double share) const {
        for (std::uint32_t i = 0; i < 3; i++) {
            const float target = recomp::u32_to_f32(game::random_number(rdram, ctx) & 255);
            w.set_colour_step(i, game::times(target - w.current_colour(i), share));
        }
        w.set_segment_frames(kSegmentFrames);
    }
    void first_segment() const {
        for (std::uint32_t i = 0; i < 3; i++) {
            w.set_current_colour(i, recomp::u32_to_f32(game::random_number(rdram, ctx) & 255));
        }
        next_segment(0.125);
    }
};

Flare flare_of(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const char* function) {
    const game::BossPartOrders orders(rdram, o.address());
    return Flare{rdram, ctx, slot, o, orders, game::OrbitingFlare(rdram, o.address()), fp::kept(rdram, orders.boss(), function)};
}

// Flare A's sparks: one every other frame of its 60, then it vanishes.
void smoke_phase(const Flare& f) {
    f.flicker();
    f.w.set_countdown(f.w.countdown() - 1);
    if (f.w.countdown() <= 0) {
        game::free_object(f.rdram, f.ctx, f.slot);
        return;
    }
    if ((f.w.countdown() & 1) == 0) {
        return;
    }
    if (const auto s = f.spark(5, "func_80060624")) {
        fp::mark(s->object, game::objects::kNeverCulled);
        fp::mark(s->object, game::objects::kFreedWhenFar);
        fp::part_frame(f.rdram, f.ctx, s->slot, kSmokeFrame);
        game::set_behaviour(f.rdram, f.ctx, s->slot, game::address_of::func_80060944);
        game::FlareSpark(f.rdram, s->object.address()).set_variant(kSlowSpark);
    }
}

// Flare B's sparks: one a frame in its current colour, which drifts a step after each; four frames
// a segment, four segments, the first of them one frame short.
void colour_phase(const Flare& f) {
    f.flicker();
    f.w.set_segment_frames(f.w.segment_frames() - 1);
    if (f.w.segment_frames() <= 0) {
        f.w.set_countdown(f.w.countdown() - 1);
        if (f.w.countdown() <= 0) {
            game::free_object(f.rdram, f.ctx, f.slot);
            return;
        }
        f.next_segment(0.25);
    }
    if (const auto s = f.spark(f.w.segment_frames() == 3 ? 5 : 6, "func_80060C5C")) {
        fp::mark(s->object, game::objects::kNeverCulled);
        game::set_behaviour(f.rdram, f.ctx, s->slot, game::address_of::func_80060944);
        game::FlareSpark(f.rdram, s->object.address()).set_variant(kFastSpark);
        for (std::uint32_t i = 0; i < 3; i++) {
            s->object.set_colour(i, recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(f.w.current_colour(i)))));
        }
    }
    for (std::uint32_t i = 0; i < 3; i++) {
        f.w.set_current_colour(i, f.w.current_colour(i) + f.w.colour_step(i));
    }
}

void slow_spark(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    if (o.state() == fp::kSetUp) {
        if (o.model() == GameObject::kNoEntries) {
            game::free_object(rdram, ctx, slot);
            return;
        }
        o.set_rotation(1, o.rotation(1) + (game::random_float_below(rdram, ctx, 30) - 15.0f));
        o.set_colour(3, 254);
        const std::uint32_t r2 = game::random_number(rdram, ctx);
        game::set_heading_velocity(rdram, ctx, slot,
                    recomp::f64_to_f32(10.0 + recomp::u32_to_f64(r2 % 200) * game::kFlareSparkSpeedStep.load(rdram)));
        const std::uint32_t r3 = game::random_number(rdram, ctx);
        o.set_velocity(1, recomp::f64_to_f32((recomp::u32_to_f64(r3 % 140) - 100.0) * game::kFlareSparkClimb.load(rdram)));
        if (const auto part = game::objects::object_entry(rdram, o, 0)) {
            part->set_contact_shape(2);
            part->set_contact_size(0, 30.0f);
        }
        o.set_state(kSparkFlying);
    } else if (o.state() == kSparkFlying) {
        if (o.colour(3) < 128) {
            game::free_object(rdram, ctx, slot);
        } else {
            fp::fade(o, 3, 5);
        }
        game::move_by_velocity(rdram, ctx, slot);
    }
}

void fast_spark(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o) {
    const game::FlareSpark w(rdram, o.address());
    if (o.state() == fp::kSetUp) {
        game::set_velocity(rdram, ctx, slot, 32.0f, 0.0f);
        o.set_colour(3, 251);
        w.set_life(16);
        w.set_spark_scale(1.0f);
        game::set_scale(rdram, ctx, slot, 1.0f);
        o.set_state(kSparkFlying);
    } else if (o.state() == kSparkFlying) {
        w.set_life(w.life() - 1);
        if (w.life() <= 0) {
            if (o.colour(3) < 2) {
                game::free_object(rdram, ctx, slot);
            } else {
                fp::fade(o, 3, 1);
            }
        }
        if (w.life() > 4) {
            w.set_spark_scale(game::plus(w.spark_scale(), recomp::s32_to_f64(w.life() - 4) * game::kFlareSparkGrowth.load(rdram)));
        }
        game::set_scale(rdram, ctx, slot, w.spark_scale());
        game::move_by_velocity(rdram, ctx, slot);
    }
}

// What tells the two flares apart: their shrink and threshold, the sound of the threshold, the
// countdown of the phase that follows, and whether it is the colour drift of the second flare.
struct FlareKind {
    std::uint32_t shrink, threshold, sound;
    std::int32_t countdown;
    bool drifting;
};
constexpr FlareKind kFlareA{game::kFlareAShrink, game::kFlareALaunchScale, 27, kFlareAPhase, false};
constexpr FlareKind kFlareB{game::kFlareBShrink, game::kFlareBLaunchScale, 169, kColourSegments, true};

void run_flare(std::uint8_t* rdram, RegisterContext* ctx, const FlareKind& kind, const char* function) {
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, function, [&](std::int32_t slot, const GameObject& o) {
        const Flare f = flare_of(rdram, ctx, slot, o, function);
        f.orbit();
        switch (o.state()) {
            case fp::kSetUp:
                o.set_state(kShrinking);
                break;
            case kShrinking:
                if (f.shrinks(kind.shrink, kind.threshold)) {
                    game::play_sound(rdram, ctx, kind.sound, 2);
                    f.w.set_countdown(kind.countdown);
                    if (kind.drifting) {
                        f.first_segment();
                    }
                    o.set_state(kFlaring);
                }
                break;
            case kFlaring:
                if (kind.drifting) {
                    colour_phase(f);
                } else {
                    smoke_phase(f);
                }
                break;
            default:
                break;
        }
    });
}

}  // namespace orbiting_flares
}  // namespace

// Flare A: shrinks on its side's circle beside the boss, then for 60 frames flickers and throws a
// slow spark every other frame.
void func_80060624(std::uint8_t* rdram, RegisterContext* ctx) {
    orbiting_flares::run_flare(rdram, ctx, orbiting_flares::kFlareA, __func__);
}

// Flare B: shrinks the same way, then throws fast sparks in a drifting colour for 16 frames.
void func_80060C5C(std::uint8_t* rdram, RegisterContext* ctx) {
    orbiting_flares::run_flare(rdram, ctx, orbiting_flares::kFlareB, __func__);
}

// A flare spark: the slow one drifts off its flare at a random angle and fades; the fast one shoots
// out at 32 a frame, grows for eleven frames and then fades slowly.
void func_80060944(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace orbiting_flares;
    game::objects::run_behaviour(rdram, ctx, fp::kFrame, __func__, [&](std::int32_t slot, const GameObject& o) {
        const std::int32_t variant = game::FlareSpark(rdram, o.address()).variant();
        if (variant == kSlowSpark) {
            slow_spark(rdram, ctx, slot, o);
        } else if (variant == kFastSpark) {
            fast_spark(rdram, ctx, slot, o);
        }
    });
}
