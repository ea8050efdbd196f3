// The pulsing swimmer: drifts in a box around its home, pushed up every few seconds by an
// impulse that dies away and sinking slowly between; it turns toward a character within 200 and
// swims forward only while rising and facing it. Its body and three model parts pulse with a
// running phase. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "creatures/creature_moves.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::DrawEntry;
using game::GameObject;
using game::PulsingSwimmerWords;

namespace {
namespace pulsing_swimmer {

using namespace game::actors::creatures;
using game::plus;
using game::radians;
using game::times;

// Entries 2, 3 and 4 of the object's model, held in parts[0], parts[1] and parts[2].
constexpr std::uint32_t kFirstPulsingEntry = 2, kPulsingEntries = 3;
constexpr std::uint8_t kOpacity = 100;
constexpr float kDefaultImpulse = 2.0f;
constexpr std::int32_t kFirstImpulseFrames = 200;
// At 3 a frame the phase takes 120 frames to go round. The lag is added to the phase, so the value
// used is one the phase itself reaches 10 frames later.
constexpr float kSightRange = 200.0f, kTurnDivisor = 60.0f, kPhaseStep = 3.0f, kPhaseLag = 30.0f;
constexpr float kSwimSpeed = 1.0f, kPartTwist = 5.0f;

// Which sides of the home box the home-area test reported.
enum Bounds : std::int32_t { kOutside = 1, kAbove = 2, kBelow = 4 };

// v x D + 1.0, in double precision.
float pulse(double v, double d) { return recomp::f64_to_f32(v * d + 1.0); }

// The next impulse in 120 to 239 frames.
std::int32_t impulse_delay(std::uint8_t* rdram, RegisterContext* ctx) {
    return 120 + static_cast<std::int32_t>(game::random_below(rdram, ctx, 120));
}

// Turns the placed integers into the working impulse and sink limit. The defaults are applied
// after the conversion, so a placed 0 means "use the default" rather than "do not move".
void set_up(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& o, const PulsingSwimmerWords& w) {
    o.set_colour(3, kOpacity);
    w.set_impulse(recomp::s32_to_f32(w.placed_impulse()));
    // The sink limit is a vertical speed, negated here so that a positive placed number means
    // downward.
    w.set_sink_limit(
        recomp::f64_to_f32(-recomp::f32_to_f64(recomp::s32_to_f32(w.placed_sink())) * game::kPulseSinkScale.load(rdram)));
    // A random start keeps several swimmers from pulsing in step.
    w.set_phase(game::random_float_below(rdram, ctx, 360));
    w.set_climb(0.0f);
    w.set_countdown(kFirstImpulseFrames);
    // Added to the countdown each frame: -1 lets it run, 0 freezes it. The bounds cases in swim
    // switch between the two.
    w.set_count_step(-1);
    if (w.impulse() == 0.0f) {
        w.set_impulse(kDefaultImpulse);
    }
    // A placed 0 comes out of the negation as -0.0, which still compares equal to 0.0, so the
    // default is taken. It is stored as loaded, without another negation.
    if (w.sink_limit() == 0.0f) {
        w.set_sink_limit(game::kPulseDefaultSink.load(rdram));
    }
}

// The pulse of the whole body and of parts 2, 3 and 4 (a part the draw pool cannot give is left
// as it is).
using Parts = std::optional<DrawEntry>[kPulsingEntries];

// Four sines drive everything: s1 and s3 follow the phase, s2 and s4 the phase plus 30. Each goes
// through its own conversion constant, the four lying 16 bytes apart. The scales are worked out
// afresh around 1.0 each frame, so no error builds up.
void pulse_body(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const PulsingSwimmerWords& w,
                const Parts& parts) {
    const float phase = w.phase(), lagged = w.phase() + kPhaseLag;
    const double s1 = game::sine(rdram, ctx, radians(rdram, phase, game::kPulseRadians));
    const double s2 = game::sine(rdram, ctx, radians(rdram, lagged, game::kPulseRadians + 16));
    const double s3 = game::sine(rdram, ctx, radians(rdram, phase, game::kPulseRadians + 32));
    const double s4 = game::sine(rdram, ctx, radians(rdram, lagged, game::kPulseRadians + 48));
    // Uses 1 - s1, which runs from 0 to 2, so the body never goes to the other side of 1.0: s1 = 1
    // gives 1.0 and s1 = -1 gives 1 + 2D. It moves against the parts that scale with s1 itself.
    const float body = pulse(1.0 - s1, game::kPulseBodyScale.load(rdram));
    recomp::call<std::uint32_t>(rdram, ctx, func_800248A4, slot, body, body, body);
    const double part = game::kPulsePartScale.load(rdram);
    if (const auto& e = parts[0]) {
        e->set_part_scale(0, pulse(s1, game::kPulseHeadScale.load(rdram)));
    }
    if (const auto& e = parts[1]) {
        e->set_part_scale(0, pulse(s1, part));
        e->set_part_scale(1, pulse(s3, part));
        // The rotation swings between -5 and 5 with the same sine that scales this part's first
        // axis.
        e->set_anim_rotation(1, recomp::f64_to_f32(kPartTwist * s1));
    }
    if (const auto& e = parts[2]) {
        const float across = pulse(s2, part);
        e->set_part_scale(0, across);
        e->set_part_scale(1, across);
        e->set_anim_rotation(1, recomp::f64_to_f32(kPartTwist * s4));
    }
}

// The order matters: steering reads last frame's climb, then the climb decays or sinks, then an
// impulse may replace it, and only then is the velocity set. The home box is tested last, on the
// new position.
void swim(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& o, const PulsingSwimmerWords& w,
          const Parts& parts) {
    float forward = 0.0f;
    const std::int32_t seen = game::nearest_of_kind(rdram, ctx, game::kinds::kCharacters, slot, kSightRange);
    if (seen != -1) {
        const auto h = static_cast<std::int16_t>(game::heading_between(rdram, ctx, slot, seen));
        // One sixtieth of the remaining angle each frame, so the turn slows as it closes: 90 off
        // gives 1.5, 30 off gives 0.5.
        const float t = game::heading_difference(rdram, ctx, o.rotation(1), recomp::s32_to_f32(h)) / kTurnDivisor;
        o.set_rotation(1, game::wrap_angle(rdram, ctx, o.rotation(1) + t));
        // The test is on the divided angle, so t below 1 means less than 60 off on that side; the
        // other side's limit is loaded from game data. If no character is seen, forward stays 0.
        if (t < 1.0f && recomp::f32_to_f64(t) > game::kPulseFacingLimit.load(rdram) && w.climb() > 0.0f) {
            forward = kSwimSpeed;
        }
    }
    w.set_phase(game::wrap_angle(rdram, ctx, w.phase() + kPhaseStep));
    pulse_body(rdram, ctx, slot, w, parts);

    w.set_countdown(w.countdown() + w.count_step());
    if (w.climb() > 0.0f) {
        w.set_climb(times(w.climb(), game::kPulseClimbDecay.load(rdram)));
        // Multiplying alone would only creep toward zero. Below this limit the climb is set to 0,
        // and from the next frame the sinking branch takes over.
        if (recomp::f32_to_f64(w.climb()) < game::kPulseClimbEnd.load(rdram)) {
            w.set_climb(0.0f);
        }
    } else {
        const float sunk = plus(w.climb(), -game::kPulseSinkStep.load(rdram));
        // The sink limit is negative, so the larger of the two values is kept: the swimmer speeds
        // up downward until it reaches the limit and then holds it.
        w.set_climb(sunk < w.sink_limit() ? w.sink_limit() : sunk);
    }
    // Comes after the decay, so a new impulse acts at full strength on its first frame.
    if (w.countdown() <= 0) {
        w.set_countdown(impulse_delay(rdram, ctx));
        w.set_climb(w.impulse());
    }
    game::set_velocity(rdram, ctx, slot, forward, w.climb());
    game::move_by_velocity(rdram, ctx, slot);

    recomp::call(rdram, ctx, func_8002513C, o.address());
    // Only a single reported side is handled. A mixture such as outside and above (3) matches no
    // case and leaves the motion alone.
    switch (w.bounds() & 7) {
    case kOutside:
        // Takes back this frame's horizontal move and keeps the vertical one, so the swimmer still
        // rises and sinks at the edge of the box.
        o.set_pos(0, o.pos(0) - o.velocity(0));
        o.set_pos(2, o.pos(2) - o.velocity(2));
        break;
    case kAbove:
        w.set_climb(0.0f);
        w.set_countdown(impulse_delay(rdram, ctx));
        // Freezes the countdown, so no timed impulse comes while the swimmer sinks from the top;
        // the kBelow case starts it again.
        w.set_count_step(0);
        break;
    case kBelow:
        w.set_climb(w.impulse());
        // With the step back at -1 the next frame counts to -1, which fires the full impulse and
        // draws a new delay.
        w.set_countdown(0);
        w.set_count_step(-1);
        break;
    default:
        break;
    }
}

}  // namespace pulsing_swimmer
}  // namespace

// Pulsing swimmer: its set-up from the two placed integers, then the swim with its impulses,
// pulse and home box.
void func_80040BD8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace pulsing_swimmer;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x48);
    // Without draw entries the frame is skipped before any state work, so set-up waits until the
    // model exists.
    if (!o || o->first_entry() == GameObject::kNoEntries) {
        return;
    }
    const PulsingSwimmerWords w(rdram, o->address());
    Parts parts;
    for (std::uint32_t i = 0; i < kPulsingEntries; i++) {
        parts[i] = obj::object_entry(rdram, *o, kFirstPulsingEntry + i);
        // The entries are looked up again each frame and their addresses written to the record,
        // with 0 for one that is missing.
        w.set_parts(i, parts[i] ? parts[i]->address() : 0);
    }
    switch (o->state()) {
    case 0:
        set_up(rdram, ctx, *o, w);
        o->set_state(1);
        break;
    case 1:
        swim(rdram, ctx, slot, *o, w, parts);
        break;
    default:
        break;
    }
}
