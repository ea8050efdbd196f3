// A voice's envelope mixer: keeps the voice's pending timed updates, applies each at its sample
// time by splitting the chunk, and writes the commands that ramp, pan and send the voice to the
// dry and wet buffers; with the ramp-rate helpers it uses. Audio thread only.
#include <cmath>
#include <cstdio>

#include "audio/list_walk.hpp"
#include "recomp/game_code.hpp"
#include "audio/audio_commands.hpp"
#include "audio/synthesizer_access.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::EnvMixerUnit;
using game::SynthUnit;
using game::VoiceUpdate;
namespace dmem = game::audio::dmem;

namespace {

constexpr std::int32_t kPanMax = 127;
constexpr double kTwoTo30 = 1073741824.0;
constexpr float kTwoToMinus16 = 1.0f / 65536.0f;
constexpr int kRampTableEntries = 8;
constexpr std::int32_t kRampStep = 3;  // a ramp's rate applies once per 8 samples

std::int16_t equal_power(const std::uint8_t* rdram, std::int32_t index) {
    return recomp::load_s16(rdram, game::kEqualPowerTable + 2 * static_cast<std::uint32_t>(index));
}

// volume x the table's gain at index, in Q15.
std::int16_t scaled(const std::uint8_t* rdram, std::int32_t volume, std::int32_t index) {
    return static_cast<std::int16_t>((volume * equal_power(rdram, index)) >> 15);
}

std::int16_t ramp_rate(std::uint8_t* rdram, RegisterContext* ctx, std::int16_t from, std::int16_t to,
                       std::int32_t samples, std::uint32_t fraction_addr) {
    recomp::Frame frame(ctx, 0x18);
    return static_cast<std::int16_t>(recomp::call<std::int32_t>(rdram, ctx, func_8009C354, recomp::s32_to_f64(from),
                                                                recomp::s32_to_f64(to), samples, fraction_addr));
}

std::int16_t volume_after(std::uint8_t* rdram, RegisterContext* ctx, std::int16_t volume, std::int32_t samples,
                          std::int16_t rate, std::uint16_t fraction) {
    const float v = recomp::call<float>(rdram, ctx, func_8009C7BC, recomp::s32_to_f32(volume), samples,
                                        static_cast<std::int32_t>(rate), static_cast<std::uint32_t>(fraction));
    return static_cast<std::int16_t>(recomp::trunc_to_s32(v));
}

// One stretch of the chunk through the sub-frame routine.
std::uint32_t sub_frame(std::uint8_t* rdram, RegisterContext* ctx, const EnvMixerUnit& mixer, std::uint32_t in_word,
                        std::uint32_t out_word, std::int32_t samples, std::int32_t offset, std::uint32_t list) {
    recomp::Frame frame(ctx, 0x20);
    return recomp::call<std::uint32_t>(rdram, ctx, func_8009C524, mixer.address(), in_word, out_word, samples, offset,
                                       list);
}

// The targets the volume and pan give, with the ramp over.
void end_segment(const std::uint8_t* rdram, const EnvMixerUnit& mixer) {
    mixer.set_left_target(scaled(rdram, mixer.volume(), mixer.pan()));
    mixer.set_right_target(scaled(rdram, mixer.volume(), kPanMax - mixer.pan()));
    mixer.set_segment_samples(mixer.segment_length());
    mixer.set_current_left(mixer.left_target());
    mixer.set_current_right(mixer.right_target());
}

std::int16_t squared_volume(std::int32_t v) { return static_cast<std::int16_t>((v * v) >> 15); }

}  // namespace

// Envelope mixer parameters: a0 mixer, a1 code, a2 value; source, add update, reset and start,
// and every other code passed on to the resampler. v0 = 0.
void func_8009C274(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, code, value] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const EnvMixerUnit mixer(rdram, unit_addr);
    if (code == SynthUnit::kSetSource) {
        mixer.unit().set_source(value);
    } else if (code == SynthUnit::kAddUpdate) {
        if (mixer.updates_tail() != 0) {
            VoiceUpdate(rdram, mixer.updates_tail()).set_next(value);
        } else {
            mixer.set_updates(value);
        }
        mixer.set_updates_tail(value);
    } else {
        if (code == SynthUnit::kReset) {
            mixer.set_first(1);
            mixer.set_playing(0);
            mixer.set_volume(1);
        } else if (code == SynthUnit::kStart) {
            mixer.set_playing(1);
        }
        if (mixer.unit().source() != 0) {
            game::audio::set_parameter(rdram, ctx, mixer.unit().source(), code, value);
        }
    }
    recomp::set_result(ctx, 0);
}

// One stretch: a0 mixer, a1 input offset word, a2 output offset word, a3 samples, stack 0x10
// sample offset, 0x14 list. A playing voice pulls its samples and mixes them into the dry and wet
// buffers, with new volumes and rates when a change came before.
void func_8009C524(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, in_word, out_word, samples, offset, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t>(rdram,
                                                                                                             ctx);
    recomp::Frame frame(ctx, 0x30);
    const EnvMixerUnit mixer(rdram, unit_addr);
    if (mixer.playing() != 1 || samples == 0) {
        recomp::set_result(ctx, list);
        return;
    }
    game::audio::CommandWriter writer(
        rdram, game::audio::pull(rdram, ctx, mixer.unit().source(), in_word, samples, offset, list));
    const std::uint32_t in = static_cast<std::uint32_t>(recomp::load_s16(rdram, in_word));
    const std::uint32_t out = static_cast<std::uint32_t>(recomp::load_s16(rdram, out_word));
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(samples);
    writer.set_buffer(in, out + dmem::kMainLeft, bytes);
    writer.set_aux_buffer(out + dmem::kMainRight, out + dmem::kAuxLeft, out + dmem::kAuxRight);
    const std::uint32_t state = game::audio::physical(rdram, ctx, mixer.state());
    if (mixer.first() != 0) {
        mixer.set_first(0);
        mixer.set_left_target(scaled(rdram, mixer.volume(), mixer.pan()));
        mixer.set_left_rate(ramp_rate(rdram, ctx, mixer.current_left(), mixer.left_target(), mixer.segment_length(),
                                      mixer.left_fraction_address()));
        mixer.set_right_target(scaled(rdram, mixer.volume(), kPanMax - mixer.pan()));
        mixer.set_right_rate(ramp_rate(rdram, ctx, mixer.current_right(), mixer.right_target(),
                                       mixer.segment_length(), mixer.right_fraction_address()));
        const auto rate_word = [](std::int16_t rate, std::uint16_t fraction) {
            return game::audio::hi_lo(static_cast<std::uint16_t>(rate), fraction);
        };
        writer.set_volume(game::audio::kVolumeLeftCurrent, static_cast<std::uint16_t>(mixer.current_left()), 0);
        writer.set_volume(game::audio::kVolumeRightCurrent, static_cast<std::uint16_t>(mixer.current_right()), 0);
        writer.set_volume(game::audio::kVolumeLeftTarget, static_cast<std::uint16_t>(mixer.left_target()),
                          rate_word(mixer.left_rate(), mixer.left_fraction()));
        writer.set_volume(game::audio::kVolumeRightTarget, static_cast<std::uint16_t>(mixer.right_target()),
                          rate_word(mixer.right_rate(), mixer.right_fraction()));
        writer.set_volume(game::audio::kVolumeDryWet, static_cast<std::uint16_t>(mixer.dry()),
                          static_cast<std::uint16_t>(mixer.wet()));
        writer.envelope_mix(game::audio::kEnvelopeFirst, state);
    } else {
        writer.envelope_mix(game::audio::kEnvelopeContinue, state);
    }
    recomp::store_s16(rdram, in_word, static_cast<std::int16_t>(in + bytes));
    mixer.set_segment_samples(mixer.segment_samples() + samples);
    recomp::set_result(ctx, writer.end());
}

// Envelope mixer pull: a0 mixer, a1 buffer word (not used), a2 samples, a3 sample offset, stack
// 0x10 list. Applies every update due inside the chunk at its time, each stretch between two
// updates rendered with the settings before it, then renders the rest.
void func_8009C86C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, buffer_word, samples, offset, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    static_cast<void>(buffer_word);
    recomp::Frame frame(ctx, 0x48);
    const EnvMixerUnit mixer(rdram, unit_addr);
    const std::uint32_t in_word = frame.at(0x3C), out_word = frame.at(0x3E);
    recomp::store_s16(rdram, in_word, 0);
    recomp::store_s16(rdram, out_word, 0);
    std::int32_t count = samples;
    std::int32_t previous = offset;
    std::uint32_t end = list;
    const std::uint32_t self = unit_addr;
    const auto own = [&](std::int32_t code, std::uint32_t value) {
        game::audio::set_parameter(rdram, ctx, self, code, value);
    };

    // Each pass takes the first update off the list; a list past its bounds is dropped.
    game::audio::ListWalk updates("A voice's update list", VoiceUpdate::kSize);
    while (const std::uint32_t at = updates.step(mixer.updates())) {
        const VoiceUpdate update(rdram, at);
        // An update stamped before the chunk (its player ran at a time cut down to 16 samples)
        // applies at the chunk's start.
        std::int32_t stretch = update.time() - previous;
        previous = update.time();
        if (stretch < 0) {
            stretch = 0;
        }
        if (stretch > count) {
            break;
        }
        const std::uint16_t type = static_cast<std::uint16_t>(update.type());
        switch (type) {
        case VoiceUpdate::kFreeVoice: {
            const std::uint32_t voice = update.value();
            const std::uint32_t synth = game::audio::library_synthesizer(rdram);
            if (synth != 0 && recomp::console_memory_range_valid(voice, game::PhysicalVoice::kSize)) {
                game::PhysicalVoice(rdram, voice).set_steal_offset(0);
                recomp::call(rdram, ctx, func_8008D530, synth, voice);
            }
            break;
        }
        case VoiceUpdate::kSetVolume:
        case VoiceUpdate::kSetPan:
        case VoiceUpdate::kSetEffectMix:
            end = sub_frame(rdram, ctx, mixer, in_word, out_word, stretch, offset, end);
            if (mixer.segment_samples() < mixer.segment_length()) {
                mixer.set_current_left(volume_after(rdram, ctx, mixer.current_left(), mixer.segment_samples(),
                                                    mixer.left_rate(), mixer.left_fraction()));
                mixer.set_current_right(volume_after(rdram, ctx, mixer.current_right(), mixer.segment_samples(),
                                                     mixer.right_rate(), mixer.right_fraction()));
            } else {
                end_segment(rdram, mixer);
            }
            if (mixer.current_left() == 0) {
                mixer.set_current_left(1);
            }
            if (mixer.current_right() == 0) {
                mixer.set_current_right(1);
            }
            if (type == VoiceUpdate::kSetPan) {
                mixer.set_pan(static_cast<std::int16_t>(update.value()));
            } else if (type == VoiceUpdate::kSetVolume) {
                mixer.set_segment_samples(0);
                const std::int32_t v = static_cast<std::int32_t>(update.value());
                mixer.set_volume(static_cast<std::int16_t>(static_cast<std::int32_t>(
                                     static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(v)) >> 15));
                mixer.set_segment_length(update.ramp());
            } else {
                // The voice operation queues the mix as a byte; only that byte picks the gains.
                const std::int32_t mix = recomp::low_byte(update.value());
                mixer.set_dry(equal_power(rdram, mix));
                mixer.set_wet(equal_power(rdram, kPanMax - mix));
            }
            mixer.set_first(1);
            break;
        case VoiceUpdate::kStartWithParameters: {
            const game::StartUpdate start(rdram, update.address());
            if (update.unity_pitch() != 0) {
                own(SynthUnit::kUnityPitch, 0);
            }
            own(SynthUnit::kSetWaveTable, start.wave_table());
            own(SynthUnit::kStart, 0);
            mixer.set_first(1);
            mixer.set_segment_samples(0);
            mixer.set_segment_length(start.ramp());
            mixer.set_volume(squared_volume(start.volume()));
            mixer.set_pan(static_cast<std::int16_t>(start.pan()));
            mixer.set_dry(equal_power(rdram, start.effect_mix()));
            mixer.set_wet(equal_power(rdram, kPanMax - start.effect_mix()));
            if (start.ramp() != 0) {
                mixer.set_current_left(1);
                mixer.set_current_right(1);
            } else {
                mixer.set_current_left(scaled(rdram, mixer.volume(), mixer.pan()));
                mixer.set_current_right(scaled(rdram, mixer.volume(), kPanMax - mixer.pan()));
            }
            if (mixer.unit().source() != 0) {
                game::audio::set_parameter(rdram, ctx, mixer.unit().source(), SynthUnit::kSetPitch, update.value());
            }
            break;
        }
        case VoiceUpdate::kStart:
            if (update.unity_pitch() != 0) {
                own(SynthUnit::kUnityPitch, 0);
            }
            own(SynthUnit::kSetWaveTable, update.value());
            own(SynthUnit::kStart, 0);
            break;
        case VoiceUpdate::kStop:
            end = sub_frame(rdram, ctx, mixer, in_word, out_word, stretch, offset, end);
            own(SynthUnit::kReset, 0);
            break;
        default:
            end = sub_frame(rdram, ctx, mixer, in_word, out_word, stretch, offset, end);
            own(update.type(), update.value());
            break;
        }
        recomp::store_s16(rdram, out_word,
                          static_cast<std::int16_t>(recomp::load_s16(rdram, out_word) + 2 * stretch));
        count -= stretch;
        mixer.set_updates(update.next());
        if (update.next() == 0) {
            mixer.set_updates_tail(0);
        }
        recomp::call(rdram, ctx, func_8008D5C8, update.address());
    }
    if (updates.stopped()) {
        mixer.set_updates(0);
        mixer.set_updates_tail(0);
    }
    end = sub_frame(rdram, ctx, mixer, in_word, out_word, count, offset, end);
    if (mixer.segment_samples() > mixer.segment_length()) {
        mixer.set_segment_samples(mixer.segment_length());
    }
    recomp::set_result(ctx, end);
}

// Ramp rate: f12 current volume, f14 target volume (doubles), stack 0x10 samples, 0x14 address of
// the rate's fraction; v0 the rate's integer part: rate + fraction / 65536 applied once per 8
// samples takes the volume to the target over the samples.
void func_8009C354(std::uint8_t* rdram, RegisterContext* ctx) {
    auto [from, to, samples, fraction_addr] = recomp::args<double, double, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x68);
    if (samples == 0) {
        const bool rising = to >= from;
        recomp::store_u16(rdram, fraction_addr, rising ? 0xFFFF : 0);
        recomp::set_result(ctx, static_cast<std::int32_t>(rising ? 0x7FFF : 0));
        return;
    }
    if (to < 1.0) {
        to = 1.0;
    }
    if (from <= 0.0) {
        from = 1.0;
    }
    double table[kRampTableEntries];
    for (int i = 0; i < kRampTableEntries; i++) {
        table[i] = recomp::load_f64(rdram, game::kRampRateTable + 8 * static_cast<std::uint32_t>(i));
    }
    const std::int32_t steps = recomp::trunc_to_s32((1.0 / recomp::s32_to_f64(samples)) * kTwoTo30);
    const std::uint32_t exponent_addr = frame.at(0x60);
    const double mantissa = recomp::call<double>(rdram, ctx, func_8009C188, to / from, exponent_addr);
    std::int32_t index = recomp::trunc_to_s32(16.0 * mantissa) - kRampTableEntries;
    index = index < 0 ? 0 : (index >= kRampTableEntries ? kRampTableEntries - 1 : index);
    const double base = 1.0 + game::kRampRateScale.load(rdram) *
                                  (recomp::s32_to_f64(recomp::load_s32(rdram, exponent_addr)) + table[index]) / kTwoTo30;
    double r = 1.0, power = base;
    for (std::uint32_t bits = static_cast<std::uint32_t>(steps); bits != 0; bits >>= 1) {
        if ((bits & 1) != 0) {
            r *= power;
        }
        power *= power;
    }
    r *= r;
    r *= r;
    r *= r;
    const std::int16_t rate = static_cast<std::int16_t>(recomp::trunc_to_s32(r));
    recomp::store_u16(rdram, fraction_addr,
                      static_cast<std::uint16_t>(recomp::trunc_to_s32((r - recomp::s32_to_f64(rate)) *
                                                                      game::kRampFractionScale.load(rdram))));
    recomp::set_result(ctx, static_cast<std::int32_t>(rate));
}

// Volume part-way through a ramp: f12 volume, a1 samples into it, a2 rate, a3 rate fraction; f0
// the volume after the rate applied once per 8 samples.
void func_8009C7BC(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [volume, samples, rate, fraction] =
        recomp::args<float, std::int32_t, std::int16_t, std::uint16_t>(rdram, ctx);
    const std::int32_t steps = samples >> kRampStep;
    if (steps == 0) {
        recomp::set_result(ctx, volume);
        return;
    }
    const float base = (recomp::s32_to_f32(static_cast<std::int32_t>(static_cast<std::uint32_t>(rate) << 16)) +
                        recomp::s32_to_f32(fraction)) *
                       kTwoToMinus16;
    float r = 1.0f, power = base;
    std::uint32_t bits = static_cast<std::uint32_t>(steps);
    for (int i = 0; i < 32 && bits != 0; i++, bits >>= 1) {
        if ((bits & 1) != 0) {
            r *= power;
        }
        power *= power;
    }
    recomp::set_result(ctx, volume * r);
}

// Mantissa and exponent: f12 x, a2 address of the exponent; f0 the mantissa in [0.5, 1) with x's
// sign, x = mantissa x 2^exponent (0 for 0; a value that is not finite is returned as it is).
void func_8009C188(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x, exponent_addr] = recomp::args<double, std::uint32_t>(rdram, ctx);
    recomp::store_s32(rdram, exponent_addr, 0);
    if (x == 0.0 || !std::isfinite(x)) {
        recomp::set_result(ctx, x == 0.0 ? 0.0 : x);
        return;
    }
    double r = std::fabs(x);
    std::int32_t exponent = 0;
    while (r >= 1.0) {
        r *= 0.5;
        exponent++;
    }
    while (r < 0.5) {
        r *= 2.0;
        exponent--;
    }
    recomp::store_s32(rdram, exponent_addr, exponent);
    recomp::set_result(ctx, x < 0.0 ? -r : r);
}

// x times a power of two: f12 x, a2 n; f0 x x 2^(n mod 32), or x when n is 0.
void func_8009C160(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [x, n] = recomp::args<double, std::int32_t>(rdram, ctx);
    if (n == 0) {
        recomp::set_result(ctx, x);
        return;
    }
    recomp::set_result(ctx, x * recomp::s32_to_f64(static_cast<std::int32_t>(1u << (static_cast<std::uint32_t>(n) & 31))));
}
