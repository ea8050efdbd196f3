// A voice's resampler: reads the loader's samples at the voice's pitch (or copies them at unity
// pitch) into the envelope mixer's input. Audio thread only.
#include "recomp/game_code.hpp"
#include "audio/audio_commands.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::ResamplerUnit;
using game::SynthUnit;

namespace {
namespace resampler {

constexpr float kPitchOne = 32768.0f;  // the resample command's pitch field holds ratio x this

}  // namespace resampler
}  // namespace

// Resampler parameters: a0 resampler, a1 code, a2 value; source, reset, pitch, unity pitch and
// start, and every other code passed on to the loader. v0 = 0.
void func_8009BE60(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, code, value] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const ResamplerUnit unit(rdram, unit_addr);
    const std::uint32_t source = unit.unit().source();
    std::uint32_t pass_on = value;
    switch (code) {
    case SynthUnit::kSetSource:
        unit.unit().set_source(value);
        recomp::set_result(ctx, 0);
        return;
    case SynthUnit::kReset:
        unit.set_first(1);
        unit.set_playing(0);
        unit.set_unity(0);
        unit.set_carry(0.0f);
        pass_on = 0;
        break;
    case SynthUnit::kSetPitch:
        unit.set_ratio(recomp::bits_float(value));
        recomp::set_result(ctx, 0);
        return;
    case SynthUnit::kUnityPitch:
        unit.set_unity(1);
        recomp::set_result(ctx, 0);
        return;
    case SynthUnit::kStart:
        unit.set_playing(1);
        pass_on = 0;
        break;
    default:
        break;
    }
    if (source != 0) {
        game::audio::set_parameter(rdram, ctx, source, code, pass_on);
    }
    recomp::set_result(ctx, 0);
}

// Resampler pull: a0 resampler, a1 output offset word, a2 samples, a3 sample offset, stack 0x10
// list; pulls as many input samples as the pitch needs and resamples them to the output offset.
void func_8009BF4C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace resampler;
    const auto [unit_addr, out_word, count, offset, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const ResamplerUnit unit(rdram, unit_addr);
    const std::uint32_t input_word = frame.at(0x2A);
    recomp::store_s16(rdram, input_word, static_cast<std::int16_t>(game::audio::dmem::kResamplerInput));
    if (count == 0) {
        recomp::set_result(ctx, list);
        return;
    }
    const std::uint32_t out = static_cast<std::uint32_t>(recomp::load_s16(rdram, out_word));
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(count);
    if (unit.unity() != 0) {
        game::audio::CommandWriter writer(
            rdram, game::audio::pull(rdram, ctx, unit.unit().source(), input_word, count, offset, list));
        writer.dmem_move(static_cast<std::uint32_t>(recomp::load_s16(rdram, input_word)), out, bytes);
        recomp::set_result(ctx, writer.end());
        return;
    }
    if (recomp::f32_to_f64(unit.ratio()) > game::kPitchLimit.load(rdram)) {
        unit.set_ratio(game::kPitchLimitStored.load(rdram));
    }
    unit.set_ratio(recomp::s32_to_f32(recomp::trunc_to_s32(unit.ratio() * kPitchOne)) / kPitchOne);
    const float wanted = unit.ratio() * recomp::s32_to_f32(count) + unit.carry();
    const std::int32_t inputs = recomp::trunc_to_s32(wanted);
    unit.set_carry(wanted - recomp::s32_to_f32(inputs));

    game::audio::CommandWriter writer(
        rdram, game::audio::pull(rdram, ctx, unit.unit().source(), input_word, inputs, offset, list));
    writer.set_buffer(static_cast<std::uint32_t>(recomp::load_s16(rdram, input_word)), out, bytes);
    writer.resample(static_cast<std::uint32_t>(unit.first()),
                    static_cast<std::uint32_t>(recomp::trunc_to_s32(unit.ratio() * kPitchOne)),
                    game::audio::physical(rdram, ctx, unit.state()));
    unit.set_first(0);
    recomp::set_result(ctx, writer.end());
}
