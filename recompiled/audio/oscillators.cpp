// The tremolo and vibrato oscillators the music players hand to their compact sequence players:
// a note's oscillator state comes from a free list when its note starts, gives the next volume
// factor or pitch ratio at each step and goes back when the note ends. Called through their N64
// addresses by the player's handler on the audio thread; nothing else touches the free list.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/routines.hpp"

using game::OscillatorState;

namespace {
namespace oscillators {

enum : std::uint8_t {
    kSineTremolo = 1,
    kSquareTremolo = 2,
    kFallingSawTremolo = 3,
    kRisingSawTremolo = 4,
    kSineVibrato = 0x80,
    kSquareVibrato = 0x81,
    kFallingSawVibrato = 0x82,
    kRisingSawVibrato = 0x83,
};
constexpr std::uint8_t kFullVolume = 127;
constexpr std::uint32_t kUsecPerDelayUnit = 16384;
constexpr std::int32_t kStepUsec = 16000;

float cents_ratio(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t cents) {
    return recomp::call<float>(rdram, ctx, func_8008E980, cents);
}
float sine(std::uint8_t* rdram, RegisterContext* ctx, float step_fraction, std::uint32_t phase_symbol) {
    const double x = recomp::f32_to_f64(step_fraction) * recomp::load_f64(rdram, phase_symbol);
    return game::sine(rdram, ctx, recomp::f64_to_f32(x));
}

// Advances the step; a sine wraps when it reaches the period, a saw when it passes it.
void advance(const OscillatorState& osc, bool wrap_at_period) {
    const std::uint16_t next = static_cast<std::uint16_t>(osc.step() + 1);
    osc.set_step(wrap_at_period ? (next >= osc.period() ? 0 : next) : (next > osc.period() ? 0 : next));
}

}  // namespace oscillators
}  // namespace

// The depth factor: the game's base factor raised to the depth by repeated squaring.
void func_80007E5C(std::uint8_t* rdram, RegisterContext* ctx) {
    auto [depth] = recomp::args<std::uint8_t>(rdram, ctx);
    float ratio = 1.0f, x = game::kOscillatorDepthBase.load(rdram);
    while (depth != 0) {
        if ((depth & 1) != 0) ratio *= x;
        x *= x;
        depth = static_cast<std::uint8_t>(depth >> 1);
    }
    recomp::set_result(ctx, ratio);
}

// Starts an oscillator of a type for a note: takes a free state, sets it up, writes its first
// value and returns the delay before its first step; 0 (nothing written) when none is free.
void func_80007EAC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace oscillators;
    const auto [state_out, value_at, type, rate, depth_byte, delay] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const std::uint32_t value_out = value_at;
    const std::uint8_t depth = depth_byte;
    const std::uint32_t free = game::kFreeOscillators.load(rdram);
    if (free == 0) {
        recomp::set_result(ctx, 0);
        return;
    }
    const OscillatorState osc(rdram, free);
    game::kFreeOscillators.store(rdram, osc.next());
    osc.set_type(type);
    recomp::store_u32(rdram, state_out, free);
    const std::uint16_t sine_period = static_cast<std::uint16_t>(259 - rate), period = static_cast<std::uint16_t>(256 - rate);
    const auto depth_factor = [&] { return recomp::call<float>(rdram, ctx, func_80007E5C, depth); };
    const auto write = [&](float value) { recomp::store_f32(rdram, value_out, value); };
    switch (type) {
        case kSineTremolo: {
            const game::SineTremolo values(rdram, free);
            osc.set_step(0);
            osc.set_period(sine_period);
            values.set_half_depth(static_cast<std::uint8_t>(depth >> 1));
            values.set_base(static_cast<std::uint8_t>(kFullVolume - values.half_depth()));
            write(recomp::u32_to_f32(values.base()));
            break;
        }
        case kSquareTremolo: {
            const game::SquareTremolo values(rdram, free);
            osc.set_period(period);
            osc.set_step(period);
            osc.set_phase(0);
            values.set_low(static_cast<std::uint8_t>(kFullVolume - depth));
            values.set_high(kFullVolume);
            values.set_current(kFullVolume);
            write(recomp::u32_to_f32(kFullVolume));
            break;
        }
        case kFallingSawTremolo:
        case kRisingSawTremolo: {
            const game::SawTremolo values(rdram, free);
            osc.set_period(period);
            osc.set_step(0);
            values.set_depth(depth);
            values.set_base(type == kFallingSawTremolo ? kFullVolume : static_cast<std::uint8_t>(kFullVolume - depth));
            write(recomp::u32_to_f32(values.base()));
            break;
        }
        case kSineVibrato:
            game::SineVibrato(rdram, free).set_depth_cents(depth_factor());
            osc.set_step(0);
            osc.set_period(sine_period);
            write(1.0f);
            break;
        case kSquareVibrato: {
            const std::int32_t n = recomp::trunc_to_s32(depth_factor());
            const game::SquareVibrato values(rdram, free);
            osc.set_period(period);
            osc.set_step(period);
            osc.set_phase(0);
            values.set_low_ratio(cents_ratio(rdram, ctx, -n));
            values.set_high_ratio(cents_ratio(rdram, ctx, n));
            write(values.high_ratio());
            break;
        }
        case kFallingSawVibrato:
        case kRisingSawVibrato: {
            const std::int32_t n = recomp::trunc_to_s32(depth_factor());
            const game::SawVibrato values(rdram, free);
            osc.set_period(period);
            osc.set_step(period);
            values.set_start_cents(type == kFallingSawVibrato ? n : -n);
            values.set_range(2 * n);
            write(cents_ratio(rdram, ctx, values.start_cents()));
            break;
        }
        default:
            break;  // only the type is kept
    }
    recomp::set_result(ctx, std::uint32_t{delay} * kUsecPerDelayUnit);
}

// One step of an oscillator: writes its next value and returns the microseconds to the next step.
void func_80008184(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace oscillators;
    const auto [state, value_at] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const std::uint32_t value_out = value_at;
    const OscillatorState osc(rdram, state);
    const auto write = [&](float value) { recomp::store_f32(rdram, value_out, value); };
    const auto fraction = [&] { return recomp::u32_to_f32(osc.step()) / recomp::u32_to_f32(osc.period()); };
    std::int32_t delta = kStepUsec;
    switch (osc.type()) {
        case kSineTremolo: {
            const game::SineTremolo values(rdram, state);
            advance(osc, true);
            write(recomp::u32_to_f32(values.base()) +
                  recomp::u32_to_f32(values.half_depth()) * sine(rdram, ctx, fraction(), game::kTremoloSinePhase));
            break;
        }
        case kSquareTremolo: {
            const game::SquareTremolo values(rdram, state);
            write(recomp::u32_to_f32(osc.phase() == 0 ? values.low() : values.high()));
            osc.set_phase(osc.phase() == 0 ? 1 : 0);
            delta = kStepUsec * osc.period();
            break;
        }
        case kFallingSawTremolo:
        case kRisingSawTremolo: {
            const game::SawTremolo values(rdram, state);
            advance(osc, false);
            const float swing = recomp::u32_to_f32(values.depth()) * fraction();
            const float base = recomp::u32_to_f32(values.base());
            write(osc.type() == kFallingSawTremolo ? base - swing : base + swing);
            break;
        }
        case kSineVibrato: {
            advance(osc, true);
            const float cents =
                game::SineVibrato(rdram, state).depth_cents() * sine(rdram, ctx, fraction(), game::kVibratoSinePhase);
            write(cents_ratio(rdram, ctx, recomp::trunc_to_s32(cents)));
            break;
        }
        case kSquareVibrato: {
            const game::SquareVibrato values(rdram, state);
            write(osc.phase() == 0 ? values.low_ratio() : values.high_ratio());
            osc.set_phase(osc.phase() == 0 ? 1 : 0);
            delta = kStepUsec * osc.period();
            break;
        }
        case kFallingSawVibrato:
        case kRisingSawVibrato: {
            const game::SawVibrato values(rdram, state);
            advance(osc, false);
            const float swing = recomp::s32_to_f32(values.range()) * fraction();
            const float start = recomp::s32_to_f32(values.start_cents());
            write(cents_ratio(rdram, ctx,
                              recomp::trunc_to_s32(osc.type() == kFallingSawVibrato ? start - swing : swing + start)));
            break;
        }
        default:
            break;
    }
    recomp::set_result(ctx, delta);
}

// Puts an oscillator state back at the head of the free list.
void func_80008700(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [state] = recomp::args<std::uint32_t>(rdram, ctx);
    OscillatorState(rdram, state).set_next(game::kFreeOscillators.load(rdram));
    game::kFreeOscillators.store(rdram, state);
}
