// Short visual effects other behaviours create or switch to: a vanish in three frames of squash
// and stretch, a burst into three objects at 120 degrees, and four effects that cycle the display
// frame of their model part 0 with a period their creator presets (+0xA0), growing, fading,
// shrinking or falling as they go. Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stage_objects_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::FrameCycleWords;
using game::GameObject;

namespace {
namespace effect_objects {

constexpr std::int32_t kPeriodExtra = 8;
constexpr std::uint32_t kCycleFirstFrame = 43;
constexpr std::uint32_t kGrowFirstFrame = 39;
constexpr std::int32_t kLastPhase = 3;
constexpr std::uint8_t kStartAlpha = 127;

using game::times;

void set_part_frame(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::uint32_t frame) {
    recomp::call(rdram, ctx, func_800242F0, slot, 0u, frame);
}

// The common first frame: frame 0 for n + 8 frames.
void start_cycle(const GameObject& o, const FrameCycleWords& w) {
    w.set_frame(0);
    w.set_period(w.preset() + kPeriodExtra);
    w.set_frames_left(w.period());
    o.set_state(1);
}

// Frames 43, 44, 45 of part 0 in turn, each for a period.
void step_frame(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const FrameCycleWords& w) {
    w.set_frames_left(w.frames_left() - 1);
    if (w.frames_left() < 1) {
        w.set_frame(w.frame() + 1 > 2 ? 0 : w.frame() + 1);
        w.set_frames_left(w.period());
        set_part_frame(rdram, ctx, slot, kCycleFirstFrame + static_cast<std::uint32_t>(w.frame()));
    }
}

// Scale words +0xB0 times k, then on all three axes.
void shrink(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const FrameCycleWords& w, double k) {
    w.set_scale(times(w.scale(), k));
    game::set_scale(rdram, ctx, slot, w.scale());
}

enum class Cycle { Grower, Plain, Fader, Faller };

void run_cycle(std::uint8_t* rdram, RegisterContext* ctx, Cycle kind, const char* function) {
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto o = obj::slot_object(rdram, slot, function);
    if (!o) {
        return;
    }
    const FrameCycleWords w(rdram, o->address());
    if (o->state() == 0) {
        start_cycle(*o, w);
        if (kind == Cycle::Grower) {
            w.set_base_scale(o->scale(0));
            w.set_scale(times(w.base_scale(), game::kGrowerStartFactor.load(rdram)));
            w.set_growth(game::kGrowthTargets.load(rdram, 0));
            game::set_scale(rdram, ctx, slot, w.scale());
        } else {
            o->set_colour(3, kStartAlpha);
            if (kind != Cycle::Plain) {
                w.set_scale(o->scale(0));
            }
        }
        return;
    }
    if (o->state() != 1) {
        return;
    }
    switch (kind) {
        case Cycle::Grower: {
            w.set_frames_left(w.frames_left() - 1);
            if (w.frames_left() < 1) {
                w.set_frame(w.frame() + 1);
                if (w.frame() > kLastPhase) {
                    game::free_object(rdram, ctx, slot);
                    return;
                }
                w.set_frames_left(w.period());
                set_part_frame(rdram, ctx, slot, kGrowFirstFrame + static_cast<std::uint32_t>(w.frame()));
            }
            const float target = recomp::load_f32(rdram, game::kGrowthTargets + 4 * static_cast<std::uint32_t>(w.frame()));
            w.set_growth((w.base_scale() * target) / recomp::s32_to_f32(w.preset() + kPeriodExtra));
            w.set_scale(w.scale() + w.growth());
            game::set_scale(rdram, ctx, slot, w.scale());
            break;
        }
        case Cycle::Plain: step_frame(rdram, ctx, slot, w); break;
        case Cycle::Fader: {
            const std::uint8_t alpha = static_cast<std::uint8_t>(o->colour(3) - 4);
            o->set_colour(3, alpha);
            if (alpha < 32) {
                game::free_object(rdram, ctx, slot);
                return;
            }
            shrink(rdram, ctx, slot, w, game::kFaderShrinkFactor.load(rdram));
            step_frame(rdram, ctx, slot, w);
            game::move_by_velocity(rdram, ctx, slot);
            break;
        }
        case Cycle::Faller:
            if (recomp::f32_to_f64(o->scale(0)) < game::kFallerEndScale.load(rdram)) {
                game::free_object(rdram, ctx, slot);
                return;
            }
            shrink(rdram, ctx, slot, w, game::kFallerShrinkFactor.load(rdram));
            step_frame(rdram, ctx, slot, w);
            o->set_velocity(1, o->velocity(1) - 0.25f * game::kGravity.load(rdram));
            game::move_by_velocity(rdram, ctx, slot);
            break;
    }
}

}  // namespace effect_objects
}  // namespace

// Vanish: drops its shadow and stops, squashes and stretches for three frames, then is freed.
void func_8002CDE0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_objects;
    obj::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        switch (o.state()) {
            case 0:
                if (o.child() != GameObject::kNoObject) {
                    game::free_object(rdram, ctx, o.child());
                    o.set_child(GameObject::kNoObject);
                }
                for (std::uint32_t i = 0; i < 3; i++) o.set_velocity(i, 0.0f);
                o.set_scale(1, o.scale(1) * 0.5f);
                o.set_scale(0, o.scale(0) * 0.5f);
                o.set_state(1);
                break;
            case 1:
                o.set_scale(1, times(o.scale(1), game::kVanishStretchFactors.load(rdram, 0)));
                o.set_scale(0, o.scale(0) * 8.0f);
                o.set_state(2);
                break;
            case 2:
                o.set_scale(1, o.scale(1) * 12.0f);
                o.set_scale(0, times(o.scale(0), game::kVanishStretchFactors.load(rdram, 1)));
                o.set_state(3);
                break;
            case 3: game::free_object(rdram, ctx, slot); break;
            default: break;
        }
    });
}

// Three-way burst: up to three objects of type 352 at headings 0, 120 and 240 (stopping at the
// first failed spawn), then frees itself.
void func_8002CF48(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace effect_objects;
    obj::run_behaviour(rdram, ctx, 0x30, __func__, [&](std::int32_t slot, const game::GameObject& o) {
        for (const float heading : {0.0f, 120.0f, 240.0f}) {
            const auto piece = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kSparkle, {o.pos(0), o.pos(1), o.pos(2)});
            if (piece == -1 || !obj::is_slot(piece)) {
                break;
            }
            GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(piece)).set_rotation(1, heading);
        }
        game::free_object(rdram, ctx, slot);
    });
}

// Growing effect: four phases of n + 8 frames (part 0 frames 40 to 42), growing by the phase's
// fraction of its base scale, then gone.
void func_8002C920(std::uint8_t* rdram, RegisterContext* ctx) {
    effect_objects::run_cycle(rdram, ctx, effect_objects::Cycle::Grower, __func__);
}

// Cycling effect: part 0 frames 44, 45, 43 ... for as long as it lives.
void func_8002CA7C(std::uint8_t* rdram, RegisterContext* ctx) {
    effect_objects::run_cycle(rdram, ctx, effect_objects::Cycle::Plain, __func__);
}

// Fading effect: cycles, shrinks and drifts by its velocity while its alpha falls 4 a frame; gone
// below 32.
void func_8002CB3C(std::uint8_t* rdram, RegisterContext* ctx) {
    effect_objects::run_cycle(rdram, ctx, effect_objects::Cycle::Fader, __func__);
}

// Falling effect: cycles, shrinks and falls at a quarter of the fall acceleration until small.
void func_8002CC70(std::uint8_t* rdram, RegisterContext* ctx) {
    effect_objects::run_cycle(rdram, ctx, effect_objects::Cycle::Faller, __func__);
}
