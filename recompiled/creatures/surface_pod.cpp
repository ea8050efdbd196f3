// The surface pod: stands on the floor or hangs from the ceiling tilted to the surface, breathes,
// and when an object of kind 0 comes within 300 swells, shoots a shot out along the surface normal,
// shrinks back and rests 500 frames. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "creatures/creature_support.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace cr = game::behaviours;
using game::GameObject;
using game::SurfacePod;

namespace {
namespace surface_pod {

// States.
constexpr std::int32_t kStandOnSurface = 0;
constexpr std::int32_t kBreathe = 1;
constexpr std::int32_t kSwell = 2;
constexpr std::int32_t kShrinkAcross = 3;
constexpr std::int32_t kShrinkUp = 4;

// The ray starts 5 units off the pod on the open side and reaches 300 toward the surface: a floor
// pod at y = 100 casts from 105 downward, a ceiling pod at 100 casts from 95 upward.
constexpr float kRayStart = 5.0f;
constexpr float kRayReach = 300.0f;
constexpr double kStandOff = 0.5;
constexpr float kSearchRadius = 300.0f;
constexpr std::int32_t kRestFrames = 500;
constexpr float kMuzzle = 10.0f;
constexpr std::int32_t kShotSound = 84;
constexpr std::uint32_t kSoundChannel = 2;

// One frame's view of a pod, built anew on each call. The methods are const because they change no
// member here: what must last until the next frame is written through o and w into game memory.
struct Pod {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    SurfacePod w;

    // Reads entry i of a table of 8-byte doubles; with i left out it reads a single constant.
    double at(std::uint32_t address, std::uint32_t i = 0) const { return recomp::load_f64(rdram, address + 8 * i); }

    void set_normal(float x, float y, float z) const {
        w.set_normal(0, x);
        w.set_normal(1, y);
        w.set_normal(2, z);
    }

    // Casts the ray to its surface, stands on what it finds and tilts to its normal.
    void stand_on_surface() const {
        // A pod whose surface is neither floor nor ceiling skips the cast and keeps its position,
        // tilt and stored normal, but still goes on to breathe.
        const bool floor = w.surface() == SurfacePod::kFloor;
        if (floor || w.surface() == SurfacePod::kCeiling) {
            const game::CollisionResult r(rdram, game::kCollisionResult);
            recomp::call(rdram, ctx, func_8001B734, r.address(), cr::stage(rdram), o.pos(0),
                         floor ? o.pos(1) + kRayStart : o.pos(1) - kRayStart, o.pos(2), floor ? -kRayReach : kRayReach);
            // With nothing hit, the pod keeps its height and tilt and gets a vertical normal, so
            // that shoot() still has a direction to use.
            if (r.recorded() == 0) {
                set_normal(0.0f, floor ? 1.0f : -1.0f, 0.0f);
            } else {
                // The stand-off points away from the surface: a floor hit at y = 20 puts the pod
                // at 20.5, a ceiling hit at 20 puts it at 19.5.
                const double off = floor ? kStandOff : -kStandOff;
                o.set_pos(1, game::plus(r.position(1), off));
                cr::tilt_to(rdram, ctx, o, r.normal(0), r.normal(1), r.normal(2),
                            floor ? game::kPodFloorTilt : game::kPodCeilingTilt);
                set_normal(r.normal(0), r.normal(1), r.normal(2));
            }
        }
        // A random starting phase keeps pods set up together from pulsing in step.
        w.set_phase(game::random_float_below(rdram, ctx, 360));
        w.set_rest(0);
        // Only the x scale is kept as the base; breathe() and swollen_scale() build all three axes
        // from it.
        w.set_base_scale(o.scale(0));
        o.set_state(kBreathe);
    }

    // The scale pulses on three phase-shifted waves.
    void breathe() const {
        w.set_phase(cr::wrap_degrees(w.phase() + 5.0f));
        const double phase = recomp::f32_to_f64(w.phase());
        const double base = recomp::f32_to_f64(w.base_scale());
        // Each wave takes three doubles from the table starting at k: a multiplier and a divisor
        // for the phase, then the amplitude around the base scale. Hence the starts 0, 3 and 6.
        const auto wave = [&](RecompiledFunction* fn, std::uint32_t k) {
            const float angle = recomp::f64_to_f32(phase * at(game::kPodBreathing, k) / at(game::kPodBreathing, k + 1));
            const float v = recomp::call<float>(rdram, ctx, fn, angle);
            return recomp::f64_to_f32(base + recomp::f32_to_f64(v) * at(game::kPodBreathing, k + 2));
        };
        o.set_scale(0, wave(func_8008C4E0, 0));
        o.set_scale(2, wave(func_8008C4E0, 3));
        o.set_scale(1, wave(func_8008C6A0, 6));
    }

    // The rest is counted down before it is tested, so a rest of 500 gives 499 frames without a
    // search and the search resumes on the 500th.
    void breathe_and_watch() const {
        breathe();
        if (w.rest() != 0) {
            w.set_rest(w.rest() - 1);
        }
        if (w.rest() == 0) {
            // The find only triggers the swelling; the shot leaves along the stored normal, not
            // toward the object found.
            w.set_found(game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kSearchRadius));
            if (w.found() != -1) {
                w.set_swell_across(0.0f);
                w.set_swell_up(0.0f);
                w.set_swell_speed(game::kPodSwellSpeed.load(rdram));
                o.set_state(kSwell);
            }
        }
    }

    // Width and height swell separately: x and z share one offset, y has its own.
    void swollen_scale() const {
        const float across = w.base_scale() + w.swell_across();
        recomp::call(rdram, ctx, func_800248A4, slot, across, w.base_scale() + w.swell_up(), across);
    }

    // Shoots along the normal; the sound plays whether or not the shot could be spawned.
    void shoot() const {
        // The height offset has stayed 0 while the pod widened; here it jumps to the width's
        // value, which is also where shrink_up() later starts from.
        w.set_swell_up(w.swell_across());
        const auto shot = game::spawn(rdram, ctx, "func_80042A38", game::kinds::kActors, game::types::kPodShot, {o.pos(0) + kMuzzle * w.normal(0), o.pos(1) + kMuzzle * w.normal(1), o.pos(2) + kMuzzle * w.normal(2)});
        game::play_sound_following(rdram, ctx, kShotSound, kSoundChannel, slot);
        if (shot) {
            const game::HomingShot s(rdram, shot->object.address());
            for (std::uint32_t axis = 0; axis < 3; axis++) s.set_direction(axis, w.normal(axis));
        }
    }

    // Widens by the current speed, then lowers that speed, so each frame adds less than the one
    // before until the width offset passes 1 and the shot goes off.
    void swell() const {
        w.set_swell_across(w.swell_across() + w.swell_speed());
        w.set_swell_speed(game::minus(w.swell_speed(), at(game::kPodSwellSlowing)));
        if (w.swell_across() > 1.0f) {
            shoot();
            o.set_state(kShrinkAcross);
        }
        // Scaling comes last so that the height jump made by shoot() shows in the same frame.
        swollen_scale();
    }

    // Narrows the pod while its height stays up. The width offset left at the end remains in use
    // through shrink_up(), which changes only the height.
    void shrink_across() const {
        w.set_swell_across(game::minus(w.swell_across(), at(game::kPodShrinkAcross)));
        if (recomp::f32_to_f64(w.swell_across()) < at(game::kPodShrinkAcrossLeast)) {
            o.set_state(kShrinkUp);
        }
        swollen_scale();
    }

    void shrink_up() const {
        w.set_swell_up(game::minus(w.swell_up(), at(game::kPodShrinkUp)));
        if (recomp::f32_to_f64(w.swell_up()) < at(game::kPodShrinkUpLeast)) {
            // The rest must be set before breathing resumes, or the pod would search again on the
            // next frame. Leftover offsets don't matter, as breathe() rewrites all three scales
            // from the base.
            w.set_rest(kRestFrames);
            o.set_state(kBreathe);
        }
        swollen_scale();
    }
};

}  // namespace surface_pod
}  // namespace

// Surface pod: one frame of its state machine.
void func_80042A38(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace surface_pod;
    const auto [slot, o] = cr::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x48);
    if (!o) {
        return;
    }
    const Pod p{rdram, ctx, slot, *o, SurfacePod(rdram, o->address())};
    // The state is read once per call, so a state set by a handler first runs on the next frame.
    switch (o->state()) {
        case kStandOnSurface: p.stand_on_surface(); break;
        case kBreathe: p.breathe_and_watch(); break;
        case kSwell: p.swell(); break;
        case kShrinkAcross: p.shrink_across(); break;
        case kShrinkUp: p.shrink_up(); break;
        default: break;
    }
}
