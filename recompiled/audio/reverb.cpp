// The reverb effect of auxiliary bus 0: a circular delay line in RDRAM with sections that read it
// at two taps, mix, filter and modulate them, write them back and add them to the wet mix. It is
// built once at synthesizer creation (main thread) from a preset of the game's data and pulled on
// the audio thread; game threads run one at a time, so nothing here takes a lock.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "recomp/game_code.hpp"
#include "audio/audio_commands.hpp"
#include "audio/heap_allocation.hpp"
#include "audio/synthesizer_access.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::DelaySection;
using game::EffectUnit;
using game::LowPassFilter;
using game::SynthUnit;
using game::audio::CommandWriter;
namespace dmem = game::audio::dmem;

namespace {
namespace reverb {

constexpr std::uint32_t kResamplerStateBytes = 32;
constexpr std::uint32_t kFilterStateBytes = 8;
constexpr std::uint32_t kCoefficientBytes = 32;
constexpr std::int32_t kCustomPreset = 6;
constexpr std::int32_t kFilterUnity = 16384;
constexpr std::int32_t kMaxLineSamples = 0x10000;  // the line's counters are 16-bit
constexpr std::int32_t kLiveFirstParameter = 2, kLiveParametersPerSection = 8;
constexpr float kPitchOne = 32768.0f;
// The wet buffers' first scaling: left x this, then right x that added into left.
constexpr std::uint32_t kWetLeftGain = 0xDA83, kWetRightGain = 0x5A82;

std::uint32_t bytes_of(std::int32_t samples) { return 2 * static_cast<std::uint32_t>(samples); }

// The preset an effect type names.
std::uint32_t preset_for(std::uint8_t type, const game::SynthConfig& config) {
    switch (type) {
    case 1: return game::kEffectPresetType1;
    case 2: return game::kEffectPresetType2;
    case 3: return game::kEffectPresetType3;
    case 4: return game::kEffectPresetType4;
    case 5: return game::kEffectPresetType5;
    case kCustomPreset: return config.effect_parameters();
    default: return game::kEffectPresetOther;
    }
}

// The chorus depth of a section: its depth word over the divisor, times the taps' distance.
float depth_of(const std::uint8_t* rdram, const DelaySection& section, std::int32_t depth_word,
               std::uint32_t divisor) {
    const std::uint32_t distance = static_cast<std::uint32_t>(section.output_tap() - section.input_tap());
    return recomp::f64_to_f32(recomp::u32_to_f64(distance) *
                              (recomp::f32_to_f64(recomp::s32_to_f32(depth_word)) / recomp::load_f64(rdram, divisor)));
}

// The modulation step per sample of a chorus rate in thousandths of a cycle per second.
float increment_of(std::int32_t rate, std::int32_t output_rate) {
    const float cycles = recomp::s32_to_f32(rate) / 1000.0f;
    return recomp::f64_to_f32(2.0 * recomp::f32_to_f64(cycles) / recomp::s32_to_f64(output_rate));
}

std::uint32_t line_access(std::uint8_t* rdram, RegisterContext* ctx, RecompiledFunction* routine,
                          std::uint32_t effect, std::uint32_t at, std::uint32_t buffer, std::int32_t samples,
                          std::uint32_t list) {
    recomp::Frame frame(ctx, 0x18);
    return recomp::call<std::uint32_t>(rdram, ctx, routine, effect, at, buffer, samples, list);
}

// Each missing part is reported once.
void report_once(const char* what, std::uint32_t address) {
    char text[160];
    std::snprintf(text, sizeof text, "The reverb's %s at 0x%08X is missing or outside memory; the effect goes without it",
                  what, address);
    recomp::report_once(std::string("reverb: a missing ") + what, text);
}

// The parts of a line transfer of samples at a: where it starts (folded into the line) and how
// many samples lie before the line's end (all of them when it does not cross it).
struct LineSpan {
    std::uint32_t at;
    std::uint32_t before, after;
};
LineSpan line_span(const EffectUnit& effect, std::uint32_t at, std::int32_t samples) {
    const std::uint32_t line_bytes = bytes_of(effect.length());
    if (at < effect.line()) {
        at += line_bytes;
    }
    const std::uint32_t end = effect.line() + line_bytes;
    if (at + bytes_of(samples) > end) {
        return {at, (end - at) >> 1, (at + bytes_of(samples) - end) >> 1};
    }
    return {at, static_cast<std::uint32_t>(samples), 0};
}

}  // namespace reverb
}  // namespace

// Effect creation: a0 effect, a1 synthesizer configuration, a2 heap. Builds the delay line and
// its sections from the preset the configuration's effect type names. A preset outside memory,
// or a line the heap cannot give, leaves an effect with no sections.
void alFxNew(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace reverb;
    const auto [effect_addr, config_addr, heap] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const EffectUnit effect(rdram, effect_addr);
    const game::SynthConfig config(rdram, config_addr);
    recomp::call(rdram, ctx, func_8009ED60, effect_addr, game::kEffectPull.address, game::kEffectParameter.address,
                 SynthUnit::kEffect);
    effect.set_parameter_handler(game::kEffectLiveParameter);
    effect.set_section_count(0);
    effect.set_length(0);
    effect.set_sections(0);
    effect.set_line(0);
    effect.set_input(0);

    const std::uint32_t preset_addr = preset_for(config.effect_type(), config);
    if (!recomp::console_memory_range_valid(preset_addr, game::EffectPreset::kSections)) {
        report_once("preset", preset_addr);
        return;
    }
    const game::EffectPreset preset(rdram, preset_addr);
    const std::uint8_t count = recomp::low_byte(static_cast<std::uint32_t>(preset.section_count()));
    const std::int32_t length = preset.length();
    if (length < 0 || length >= kMaxLineSamples) {
        std::fprintf(stderr, "The reverb preset at 0x%08X asks for a delay line of %d samples; the effect goes "
                             "without it\n", preset_addr, length);
        return;
    }
    if (!recomp::console_memory_range_valid(preset_addr,
                                            game::EffectPreset::kSections + game::EffectPresetSection::kSize * count)) {
        report_once("preset", preset_addr);
        return;
    }
    const std::uint32_t sections = game::audio::allocate(rdram, ctx, heap, count, DelaySection::kSize);
    const std::uint32_t line = game::audio::allocate(rdram, ctx, heap, length, 2);
    if ((count != 0 && sections == 0) || (length != 0 && line == 0)) {
        report_once("delay line", line);
        return;
    }
    effect.set_sections(sections);
    effect.set_line(line);
    effect.set_input(line);
    effect.set_length(length);
    for (std::int32_t i = 0; i < length; i++) {
        recomp::store_s16(rdram, line + bytes_of(i), 0);
    }
    for (std::uint32_t i = 0; i < count; i++) {
        const auto words = game::EffectPresetSection::element(rdram, preset.sections_address(), i);
        const DelaySection section = DelaySection::element(rdram, sections, i);
        section.set_input_tap(words.input_tap());
        section.set_output_tap(words.output_tap());
        section.set_feedback(static_cast<std::int16_t>(words.feedback()));
        section.set_feed_forward(static_cast<std::int16_t>(words.feed_forward()));
        section.set_gain(static_cast<std::int16_t>(words.gain()));
        section.set_resampler(0);
        section.set_filter(0);
        if (words.chorus_rate() != 0) {
            section.set_increment(increment_of(words.chorus_rate(), config.output_rate()));
            section.set_phase(1.0f);
            section.set_offset(0);
            section.set_depth(depth_of(rdram, section, words.chorus_depth(), game::kChorusDepthDivisor));
            const std::uint32_t resampler = game::audio::allocate(rdram, ctx, heap, 1, game::ResamplerUnit::kSize);
            const std::uint32_t state = game::audio::allocate(rdram, ctx, heap, 1, kResamplerStateBytes);
            if (resampler != 0) {
                const game::ResamplerUnit modulation(rdram, resampler);
                modulation.set_state(state);
                modulation.set_carry(0.0f);
                modulation.set_first(1);
                section.set_resampler(resampler);
            } else {
                report_once("chorus", resampler);
            }
        }
        if (words.cutoff() != 0) {
            const std::uint32_t filter_addr = game::audio::allocate(rdram, ctx, heap, 1, LowPassFilter::kSize);
            const std::uint32_t state = game::audio::allocate(rdram, ctx, heap, 1, kFilterStateBytes);
            if (filter_addr != 0) {
                const LowPassFilter filter(rdram, filter_addr);
                filter.set_state(state);
                filter.set_cutoff(static_cast<std::int16_t>(words.cutoff()));
                recomp::call(rdram, ctx, func_8009AC40, filter_addr);
                section.set_filter(filter_addr);
            } else {
                report_once("filter", filter_addr);
            }
        }
    }
    effect.set_section_count(count);
}

// Effect of a bus: a0 synthesizer, a1 bus index, a2 configuration, a3 heap; v0 the effect, built
// inside the bus, fed by it and added to the main bus.
void func_8009B120(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr, bus, config, heap] =
        recomp::args<std::uint32_t, std::int16_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const game::Synthesizer synth(rdram, synth_addr);
    const game::AuxBusUnit aux = game::AuxBusUnit::element(rdram, synth.aux_buses(), static_cast<std::uint32_t>(bus));
    const std::uint32_t effect = aux.effect().address();
    recomp::call(rdram, ctx, alFxNew, effect, config, heap);
    recomp::call(rdram, ctx, func_8009F674, effect, SynthUnit::kSetSource, aux.address());
    recomp::call(rdram, ctx, func_8009B1C0, synth.main_bus(), SynthUnit::kAddSource, effect);
    recomp::set_result(ctx, effect);
}

// Filter set-up: a0 filter; gain and coefficients from its cutoff word.
void func_8009AC40(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace reverb;
    const auto [filter_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const LowPassFilter filter(rdram, filter_addr);
    const std::int16_t c = static_cast<std::int16_t>((filter.cutoff() * kFilterUnity) >> 15);
    filter.set_gain(static_cast<std::int16_t>(kFilterUnity - c));
    filter.set_first(1);
    for (std::uint32_t k = 0; k < 8; k++) {
        filter.set_coefficients(k, 0);
    }
    filter.set_coefficients(8, c);
    const double x = recomp::s32_to_f64(c) / kFilterUnity;
    double p = x;
    for (std::uint32_t k = 9; k < 16; k++) {
        p *= x;
        filter.set_coefficients(k, static_cast<std::int16_t>(recomp::trunc_to_s32(p * kFilterUnity)));
    }
}

// Chorus modulation: a0 section, a1 samples; f0 the tap's offset now, a triangle between minus
// and plus the depth, its phase moved on by the samples.
void func_8009ED80(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [section_addr, samples] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    const DelaySection section(rdram, section_addr);
    float phase = section.phase() + section.increment() * recomp::s32_to_f32(samples);
    if (recomp::f32_to_f64(phase) > 2.0) {
        phase -= 4.0f;
    }
    section.set_phase(phase);
    recomp::set_result(ctx, (std::fabs(phase) - 1.0f) * section.depth());
}

// Filter commands: a0 filter, a1 buffer, a2 samples, a3 list; filters the buffer in place.
void func_8009EE28(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace reverb;
    const auto [filter_addr, buffer, samples, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const LowPassFilter filter(rdram, filter_addr);
    CommandWriter writer(rdram, list);
    writer.set_buffer(buffer, buffer, bytes_of(samples));
    writer.load_table(kCoefficientBytes, game::audio::physical(rdram, ctx, filter.coefficients_address(0)));
    writer.filter(static_cast<std::uint32_t>(filter.first()), static_cast<std::uint32_t>(filter.gain()),
                  game::audio::physical(rdram, ctx, filter.state()));
    filter.set_first(0);
    recomp::set_result(ctx, writer.end());
}

// Delay-line save: a0 effect, a1 line address, a2 buffer, a3 samples, stack 0x10 list; in two
// parts when the span crosses the line's end.
void func_8009EEE0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace reverb;
    const auto [effect_addr, at, buffer, samples, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const EffectUnit effect(rdram, effect_addr);
    const LineSpan span = line_span(effect, at, samples);
    CommandWriter writer(rdram, list);
    if (span.after != 0) {
        writer.set_buffer(0, buffer, 2 * span.before);
        writer.save(game::audio::physical(rdram, ctx, span.at));
        writer.set_buffer(0, buffer + 2 * span.before, 2 * span.after);
        writer.save(game::audio::physical(rdram, ctx, effect.line()));
        writer.set_buffer(0, 0, bytes_of(samples));
    } else {
        writer.set_buffer(0, buffer, bytes_of(samples));
        writer.save(game::audio::physical(rdram, ctx, span.at));
    }
    recomp::set_result(ctx, writer.end());
}

// Delay-line load: a0 effect, a1 line address, a2 buffer, a3 samples, stack 0x10 list; in two
// parts when the span crosses the line's end.
void func_8009F068(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace reverb;
    const auto [effect_addr, at, buffer, samples, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const EffectUnit effect(rdram, effect_addr);
    const LineSpan span = line_span(effect, at, samples);
    CommandWriter writer(rdram, list);
    if (span.after != 0) {
        writer.set_buffer(buffer, 0, 2 * span.before);
        writer.load(game::audio::physical(rdram, ctx, span.at));
        writer.set_buffer(buffer + 2 * span.before, 0, 2 * span.after);
        writer.load(game::audio::physical(rdram, ctx, effect.line()));
    } else {
        writer.set_buffer(buffer, 0, bytes_of(samples));
        writer.load(game::audio::physical(rdram, ctx, span.at));
    }
    writer.set_buffer(0, 0, bytes_of(samples));
    recomp::set_result(ctx, writer.end());
}

// Output tap of a section: a0 effect, a1 section, a2 buffer, a3 samples, stack 0x10 list; loads
// the tap into the buffer, through the chorus's resampling when the section has one.
void func_8009F1F4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace reverb;
    const auto [effect_addr, section_addr, buffer, samples, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const EffectUnit effect(rdram, effect_addr);
    const DelaySection section(rdram, section_addr);
    if (section.resampler() == 0) {
        recomp::set_result(ctx, line_access(rdram, ctx, func_8009F068, effect_addr,
                                            effect.input() - bytes_of(section.output_tap()), buffer, samples, list));
        return;
    }
    const game::ResamplerUnit modulation(rdram, section.resampler());
    const std::int32_t length = section.output_tap() - section.input_tap();
    const float m = recomp::call<float>(rdram, ctx, func_8009ED80, section_addr, samples);
    const float delta =
        recomp::s32_to_f32(recomp::trunc_to_s32(m / recomp::s32_to_f32(length) * kPitchOne)) / kPitchOne;
    const float ratio = recomp::f64_to_f32(1.0 - recomp::f32_to_f64(delta));
    const float wanted = modulation.carry() + ratio * recomp::s32_to_f32(samples);
    const std::int32_t inputs = recomp::trunc_to_s32(wanted);
    modulation.set_carry(wanted - recomp::s32_to_f32(inputs));
    const std::uint32_t at = effect.input() - bytes_of(section.output_tap() - section.offset());
    const std::uint32_t align = (at & 7) >> 1;
    std::uint32_t end = line_access(rdram, ctx, func_8009F068, effect_addr, at - 2 * align, dmem::kModulatedLoad,
                                    inputs + static_cast<std::int32_t>(align), list);
    CommandWriter writer(rdram, end);
    writer.set_buffer(dmem::kModulatedLoad + 2 * align, buffer, bytes_of(samples));
    writer.resample(static_cast<std::uint32_t>(modulation.first()),
                    static_cast<std::uint32_t>(recomp::trunc_to_s32(ratio * kPitchOne)),
                    game::audio::physical(rdram, ctx, modulation.state()));
    modulation.set_first(0);
    section.set_offset(section.offset() + inputs - samples);
    recomp::set_result(ctx, writer.end());
}

// Live parameters: a0 effect, a1 parameter number, a2 address of the s32 value; sets one field of
// one section (numbers from 2, eight per section). v0 = 0. A section past the effect's count is
// left alone.
void func_8009F418(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace reverb;
    const auto [effect_addr, number, value_addr] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const EffectUnit effect(rdram, effect_addr);
    const std::int32_t index = (number - kLiveFirstParameter) / kLiveParametersPerSection;
    const std::int32_t field = (number - kLiveFirstParameter) & (kLiveParametersPerSection - 1);
    recomp::set_result(ctx, 0);
    if (index < 0 || index >= effect.section_count()) {
        return;
    }
    const std::int32_t v = recomp::load_s32(rdram, value_addr);
    const DelaySection section = DelaySection::element(rdram, effect.sections(), static_cast<std::uint32_t>(index));
    switch (field) {
    case 0: section.set_input_tap(v & ~7); break;
    case 1: section.set_output_tap(v & ~7); break;
    case 2: section.set_feedback(static_cast<std::int16_t>(v)); break;
    case 3: section.set_feed_forward(static_cast<std::int16_t>(v)); break;
    case 4: section.set_gain(static_cast<std::int16_t>(v)); break;
    case 5: {
        const std::uint32_t synth = game::audio::library_synthesizer(rdram);
        if (synth != 0) {
            section.set_increment(increment_of(v, game::Synthesizer(rdram, synth).output_rate()));
        }
        break;
    }
    case 6: section.set_depth(depth_of(rdram, section, v, game::kChorusDepthDivisorLive)); break;
    default:
        if (section.filter() != 0) {
            LowPassFilter(rdram, section.filter()).set_cutoff(static_cast<std::int16_t>(v));
            recomp::call(rdram, ctx, func_8009AC40, section.filter());
        }
        break;
    }
}

// Effect pull: a0 effect, a1 buffer word, a2 samples, a3 sample offset, stack 0x10 list. Takes the
// wet mix into the line, runs every section over it and leaves the result in the wet buffers.
void func_8009F68C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace reverb;
    const auto [effect_addr, buffer_word, samples, offset, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const EffectUnit effect(rdram, effect_addr);
    const std::uint32_t bytes = bytes_of(samples);
    std::uint32_t end = game::audio::pull(rdram, ctx, effect.unit().source(), buffer_word, samples, offset, list);
    CommandWriter writer(rdram, end);
    writer.set_buffer(0, 0, bytes);
    writer.mix(kWetLeftGain, dmem::kAuxLeft, dmem::kAuxLeft);
    writer.mix(kWetRightGain, dmem::kAuxRight, dmem::kAuxLeft);
    end = line_access(rdram, ctx, func_8009EEE0, effect_addr, effect.input(), dmem::kAuxLeft, samples, writer.end());
    writer = CommandWriter(rdram, end);
    writer.clear(dmem::kAuxRight, bytes);
    end = writer.end();

    std::uint32_t b1 = dmem::kLoaderInput, b2 = dmem::kResamplerInput;
    std::uint32_t previous = 0;
    const std::uint32_t self = effect_addr;
    const std::int32_t count = samples;
    const auto save = [&](std::uint32_t at, std::uint32_t buffer) {
        end = line_access(rdram, ctx, func_8009EEE0, self, at, buffer, count, end);
    };
    const auto mix = [&](std::int16_t gain, std::uint32_t in, std::uint32_t out) {
        CommandWriter m(rdram, end);
        m.mix(static_cast<std::uint16_t>(gain), in, out);
        end = m.end();
    };
    for (std::uint32_t i = 0; i < effect.section_count(); i++) {
        const DelaySection section = DelaySection::element(rdram, effect.sections(), i);
        const std::uint32_t in = effect.input() - bytes_of(section.input_tap());
        const std::uint32_t out = effect.input() - bytes_of(section.output_tap());
        if (in == previous) {
            std::swap(b1, b2);
        } else {
            end = line_access(rdram, ctx, func_8009F068, effect_addr, in, b1, samples, end);
        }
        {
            recomp::Frame tap(ctx, 0x18);
            end = recomp::call<std::uint32_t>(rdram, ctx, func_8009F1F4, effect_addr, section.address(), b2, samples,
                                              end);
        }
        if (section.feed_forward() != 0) {
            mix(section.feed_forward(), b1, b2);
            if (section.resampler() == 0 && section.filter() == 0) {
                save(out, b2);
            }
        }
        if (section.feedback() != 0) {
            mix(section.feedback(), b2, b1);
            save(in, b1);
        }
        if (section.filter() != 0) {
            recomp::Frame filter(ctx, 0x18);
            end = recomp::call<std::uint32_t>(rdram, ctx, func_8009EE28, section.filter(), b2, samples, end);
        }
        if (section.resampler() == 0) {
            save(out, b2);
        }
        if (section.gain() != 0) {
            mix(section.gain(), b2, dmem::kAuxRight);
        }
        previous = effect.input() + bytes_of(section.output_tap());
    }

    std::uint32_t input = effect.input() + bytes;
    if (effect.line() + bytes_of(effect.length()) < input) {
        input -= bytes_of(effect.length());
    }
    effect.set_input(input);
    writer = CommandWriter(rdram, end);
    writer.dmem_move(dmem::kAuxRight, dmem::kAuxLeft, bytes);
    recomp::set_result(ctx, writer.end());
}
