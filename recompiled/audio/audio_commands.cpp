// The pulls of the units at the output end of the graph: the save unit, the main bus and the
// auxiliary bus. Each pulls its sources first (the buses clear their buffers before) and then
// writes its own commands. Audio thread only.
#include "recomp/game_code.hpp"
#include "audio/audio_commands.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

namespace dmem = game::audio::dmem;
using game::audio::CommandWriter;

namespace {

struct PullArgs {
    std::uint32_t unit, buffer_word;
    std::int32_t samples, offset;
    std::uint32_t list;
};

PullArgs pull_args(const std::uint8_t* rdram, const RegisterContext* ctx) {
    const auto [unit, buffer_word, samples, offset, list] =
        recomp::args<std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    return {unit, buffer_word, samples, offset, list};
}

// Pulls each source of a bus's table in order; the count is read again after every source.
template <typename Bus, typename AfterSource>
std::uint32_t pull_sources(std::uint8_t* rdram, RegisterContext* ctx, const PullArgs& a, std::uint32_t end,
                           AfterSource after_source) {
    const Bus bus(rdram, a.unit);
    for (std::int32_t i = 0; i < bus.source_count(); i++) {
        const std::uint32_t source = recomp::load_u32(rdram, bus.sources() + 4 * static_cast<std::uint32_t>(i));
        end = game::audio::pull(rdram, ctx, source, a.buffer_word, a.samples, a.offset, end);
        end = after_source(end);
    }
    return end;
}

}  // namespace

// Save unit pull: the main bus's chunk, interleaved and saved to the chunk's output address.
void func_8009CF04(std::uint8_t* rdram, RegisterContext* ctx) {
    const PullArgs a = pull_args(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const game::SaveUnit unit(rdram, a.unit);
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(a.samples);
    CommandWriter writer(rdram, game::audio::pull(rdram, ctx, unit.unit().source(), a.buffer_word, a.samples,
                                                  a.offset, a.list));
    writer.set_buffer(0, 0, bytes);
    writer.interleave(dmem::kMainLeft, dmem::kMainRight);
    writer.set_buffer(0, 0, 2 * bytes);
    writer.save(unit.output());
    recomp::set_result(ctx, writer.end());
}

// Main bus pull: clears the main buffers, then mixes each source's wet buffers into them.
void func_8009B1F0(std::uint8_t* rdram, RegisterContext* ctx) {
    const PullArgs a = pull_args(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(a.samples);
    CommandWriter writer(rdram, a.list);
    writer.clear(dmem::kMainLeft, bytes);
    writer.clear(dmem::kMainRight, bytes);
    const std::uint32_t end = pull_sources<game::MainBusUnit>(rdram, ctx, a, writer.end(), [&](std::uint32_t at) {
        CommandWriter mixes(rdram, at);
        mixes.set_buffer(0, 0, bytes);
        mixes.mix(game::audio::kUnityGain, dmem::kAuxLeft, dmem::kMainLeft);
        mixes.mix(game::audio::kUnityGain, dmem::kAuxRight, dmem::kMainRight);
        return mixes.end();
    });
    recomp::set_result(ctx, end);
}

// Auxiliary bus pull: clears the wet buffers, then pulls each voice; the voices mix themselves.
void func_8009CDF0(std::uint8_t* rdram, RegisterContext* ctx) {
    const PullArgs a = pull_args(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const std::uint32_t bytes = 2 * static_cast<std::uint32_t>(a.samples);
    CommandWriter writer(rdram, a.list);
    writer.clear(dmem::kAuxLeft, bytes);
    writer.clear(dmem::kAuxRight, bytes);
    const std::uint32_t end =
        pull_sources<game::AuxBusUnit>(rdram, ctx, a, writer.end(), [](std::uint32_t at) { return at; });
    recomp::set_result(ctx, end);
}
