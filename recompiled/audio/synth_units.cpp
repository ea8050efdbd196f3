// The synthesizer's units: the common head, the constructors of every unit kind, and the
// parameter handlers of the buses, the output unit and the effect. Units are built once when the
// synthesizer is created (main thread, at audio start-up) and used on the audio thread after
// that; game threads run one at a time, so none of this needs a lock.
#include "recomp/game_code.hpp"
#include "audio/heap_allocation.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::SynthUnit;

namespace {

constexpr std::uint32_t kStateBytes = 32;
constexpr std::uint32_t kMixerStateBytes = 80;

// The bus handlers' add-source code: the next entry of the source table. A bus whose table is
// full keeps its sources (the creation never adds more than it made room for).
template <typename Bus>
void add_bus_source(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [bus_addr, code, value] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    const Bus bus(rdram, bus_addr);
    if (code == SynthUnit::kAddSource && bus.source_count() < bus.capacity()) {
        recomp::store_u32(rdram, bus.sources() + 4 * static_cast<std::uint32_t>(bus.source_count()), value);
        bus.set_source_count(bus.source_count() + 1);
    }
    recomp::set_result(ctx, 0);
}

template <typename Bus>
void init_bus(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t pull, std::uint32_t parameter,
              std::int32_t type) {
    const auto [bus_addr, table, capacity] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, func_8009ED60, bus_addr, pull, parameter, type);
    const Bus bus(rdram, bus_addr);
    bus.set_source_count(0);
    bus.set_capacity(capacity);
    bus.set_sources(table);
}

}  // namespace

// Unit head: a0 unit, a1 pull handler, a2 parameter handler, a3 unit type; no source.
void func_8009ED60(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, pull, parameter, type] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    const SynthUnit unit(rdram, unit_addr);
    unit.set_source(0);
    unit.set_pull(pull);
    unit.set_parameter(parameter);
    unit.set_unknown_0x0C(0);
    unit.set_unknown_0x0E(0);
    unit.set_type(type);
}

// Output (save) unit: a0 unit; no output address yet.
void func_8009A980(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, func_8009ED60, unit_addr, game::kSavePull.address, game::kSaveParameter.address, SynthUnit::kOutput);
    const game::SaveUnit unit(rdram, unit_addr);
    unit.set_output(0);
    unit.set_first(1);
}

// Main bus: a0 bus, a1 source table, a2 its capacity.
void func_8009A9C4(std::uint8_t* rdram, RegisterContext* ctx) {
    init_bus<game::MainBusUnit>(rdram, ctx, game::kMainBusPull, game::kMainBusParameter, SynthUnit::kMainBus);
}

// Auxiliary bus: a0 bus, a1 source table, a2 its capacity.
void func_8009AA18(std::uint8_t* rdram, RegisterContext* ctx) {
    init_bus<game::AuxBusUnit>(rdram, ctx, game::kAuxBusPull, game::kAuxBusParameter, SynthUnit::kAuxBus);
}

// Resampler: a0 unit, a1 heap; pitch 1, not playing, a fresh state block.
void func_8009AA6C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, heap] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, func_8009ED60, unit_addr, game::kResamplerPull.address, game::kResamplerParameter.address,
                 SynthUnit::kResampler);
    const game::ResamplerUnit unit(rdram, unit_addr);
    unit.set_state(game::audio::allocate(rdram, ctx, heap, 1, kStateBytes));
    unit.set_ratio(1.0f);
    unit.set_unity(0);
    unit.set_carry(0.0f);
    unit.set_first(1);
    unit.set_unknown_0x28(0);
    unit.set_unknown_0x2C(0);
    unit.set_playing(0);
}

// Sample loader: a0 unit, a1 DMA set-up routine, a2 heap; two decoder states and the DMA
// routine the set-up hands out for this loader.
void func_8009AAF4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, dma_setup, heap] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    recomp::call(rdram, ctx, func_8009ED60, unit_addr, game::kLoaderAdpcmPull.address, game::kLoaderParameter.address,
                 SynthUnit::kLoader);
    const game::LoaderUnit unit(rdram, unit_addr);
    unit.set_state(game::audio::allocate(rdram, ctx, heap, 1, kStateBytes));
    unit.set_loop_state(game::audio::allocate(rdram, ctx, heap, 1, kStateBytes));
    unit.set_dma(recomp::call_address<std::uint32_t>(rdram, ctx, dma_setup, unit.dma_state_address()));
    unit.set_last_sample(0);
    unit.set_first(1);
    unit.set_memory(0);
    // Until a wave is set: no wave, no loop (a wave of another kind keeps these).
    unit.set_wave_table(0);
    unit.set_sample(0);
    unit.set_book_size(0);
    unit.set_loop_start(0);
    unit.set_loop_end(0);
    unit.set_loop_count(0);
}

// Envelope mixer: a0 unit, a1 heap; silent, not playing, no pending updates.
void func_8009AB9C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, heap] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, func_8009ED60, unit_addr, game::kEnvMixerPull.address, game::kEnvMixerParameter.address,
                 SynthUnit::kEnvelopeMixer);
    const game::EnvMixerUnit unit(rdram, unit_addr);
    unit.set_state(game::audio::allocate(rdram, ctx, heap, 1, kMixerStateBytes));
    unit.set_first(1);
    unit.set_playing(0);
    unit.set_volume(1);
    unit.set_current_left(1);
    unit.set_current_right(1);
    unit.set_left_target(1);
    unit.set_right_target(1);
    unit.set_dry(0);
    unit.set_wet(0);
    unit.set_left_rate(1);
    unit.set_left_fraction(0);
    unit.set_segment_samples(0);
    unit.set_segment_length(0);
    unit.set_pan(0);
    unit.set_updates(0);
    unit.set_updates_tail(0);
    unit.set_unknown_0x44(0);
}

// Main bus parameters: a0 bus, a1 code, a2 value; code 2 adds a source. v0 = 0.
void func_8009B1C0(std::uint8_t* rdram, RegisterContext* ctx) { add_bus_source<game::MainBusUnit>(rdram, ctx); }

// Auxiliary bus parameters: the same as the main bus's.
void func_8009CDC0(std::uint8_t* rdram, RegisterContext* ctx) { add_bus_source<game::AuxBusUnit>(rdram, ctx); }

// Output unit parameters: a0 unit, a1 code, a2 value; code 1 sets the source, code 6 the RDRAM
// address the next chunk is saved to. v0 = 0.
void func_8009CED0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, code, value] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    const game::SaveUnit unit(rdram, unit_addr);
    if (code == SynthUnit::kSetSource) {
        unit.unit().set_source(value);
    } else if (code == SynthUnit::kSetOutput) {
        unit.set_output(value);
    }
    recomp::set_result(ctx, 0);
}

// Effect parameters: a0 effect, a1 code, a2 value; code 1 sets the source. v0 = 0.
void func_8009F674(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [unit_addr, code, value] = recomp::args<std::uint32_t, std::int32_t, std::uint32_t>(rdram, ctx);
    if (code == SynthUnit::kSetSource) {
        SynthUnit(rdram, unit_addr).set_source(value);
    }
    recomp::set_result(ctx, 0);
}
