// The synthesizer over sound-bank data it does not trust: an effect preset, wave tables, loops,
// codebooks and the start, pitch and volume updates that lead to them, all from the input. Three
// frames are built; every record the units follow either lies in the console's memory or is
// refused, nothing past that memory is written, and each frame's list stays within its room.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_rdram.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/sections.hpp"
#include "recomp/unbuilt.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/synth_units.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80100000;
constexpr std::uint32_t kConfig = 0x80200000, kSynth = 0x80200100, kCountWord = 0x80200200;
constexpr std::uint32_t kBank = 0x80300000, kBankBytes = 0x10000;
constexpr std::uint32_t kList = 0x80500000, kListRoom = 0x100000;
constexpr std::uint32_t kDmaSetup = 0x80480000, kDma = 0x80480100, kHandler = 0x80480200, kPlayer = 0x80480300;
constexpr std::uint32_t kMemoryEnd = recomp::kKseg0Base + recomp::kConsoleMemorySize;
constexpr std::uint32_t kGuardWords = 0x4000;
constexpr std::uint32_t kCanary = 0xEEEEEEEE;
constexpr std::uint32_t kPresetArea = game::kEffectPresetType1;
constexpr std::uint32_t kPresetBytes = game::kEqualPowerTable - game::kEffectPresetType1;
constexpr std::size_t kHeader = 2, kUpdateBytes = 12, kMaxUpdates = 8;

void dma_setup(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, kDma); }
void dma(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, recomp::arg_u32(ctx, reg::a0) & 0x1FFFFFFF); }
void handler(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 8000); }
void byte_copy(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [from, to, count] = recomp::args<std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    for (std::int32_t i = 0; i < count; i++) recomp::store_u8(rdram, to + i, recomp::load_u8(rdram, from + i));
}

std::uint8_t* prepared_rdram() {
    static std::uint8_t* memory = [] {
        std::uint8_t* base = test::process_rdram();
        for (std::uint32_t i = 0; i < kGuardWords; i++) recomp::store_u32(base, kMemoryEnd + 4 * i, kCanary);
        test::map_synth_unit_handlers();
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDmaSetup), dma_setup);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kDma), dma);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kHandler), handler);
        recomp::install_fake("func_8009D7D0", byte_copy);
        recomp::store_f64(base, game::kFrameUsecPerSecond, 1000000.0);
        recomp::store_f64(base, game::kRampUsecPerSecond, 1000000.0);
        recomp::store_f64(base, game::kPitchLimit, 1.99996);
        recomp::store_f32(base, game::kPitchLimitStored, 1.99996f);
        recomp::store_f64(base, game::kChorusDepthDivisor, 1000.0);
        return base;
    }();
    return memory;
}

std::uint32_t word_at(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

// Input: effect type, voice count; then up to eight updates of 12 bytes (voice and type byte,
// flags byte, time s16, data word, ramp or start fields word); the rest is the bank data, staged
// at a fixed address and copied over the effect presets. A data word with its top bit clear
// points into the bank data. The updates are of the kinds the voice operations queue, a voice
// to free being one of the synthesizer's own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    std::uint8_t* rdram = prepared_rdram();
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);

    const std::size_t updates = std::min<std::size_t>((size - kHeader) / kUpdateBytes, kMaxUpdates);
    const std::uint8_t* bank = data + kHeader + updates * kUpdateBytes;
    const std::size_t bank_size = std::min<std::size_t>(size - kHeader - updates * kUpdateBytes, kBankBytes);
    recomp::copy_to_rdram(rdram, kBank, bank, bank_size);
    recomp::fill_rdram(rdram, kBank + static_cast<std::uint32_t>(bank_size), 0, kBankBytes - bank_size);
    const std::size_t preset_size = std::min<std::size_t>(bank_size, kPresetBytes);
    recomp::copy_to_rdram(rdram, kPresetArea, bank, preset_size);
    recomp::fill_rdram(rdram, kPresetArea + static_cast<std::uint32_t>(preset_size), 0, kPresetBytes - preset_size);

    recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, 0x3F000);
    const game::SynthConfig config(rdram, kConfig);
    config.set_physical_voices(1 + data[1] % 3);
    config.set_updates(16);
    config.set_dma_setup(kDmaSetup);
    config.set_heap(game::kAudioHeap);
    config.set_output_rate(22050);
    config.set_effect_type(data[0] % 8);
    config.set_effect_parameters(kBank);
    recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
    recomp::call(rdram, &ctx, func_8008D8B0, kSynth, kConfig);
    const game::Synthesizer synth(rdram, kSynth);
    if (synth.output_unit() == 0) return 0;

    const game::AudioPlayer player(rdram, kPlayer);
    player.set_handler(kHandler);
    player.set_next(0);
    player.set_sample_time(0);
    synth.set_players(kPlayer);

    static constexpr std::int16_t kTypes[] = {
        game::VoiceUpdate::kFreeVoice, game::VoiceUpdate::kSetPitch,     game::VoiceUpdate::kSetVolume,
        game::VoiceUpdate::kSetPan,       game::VoiceUpdate::kStartWithParameters,
        game::VoiceUpdate::kStart, game::VoiceUpdate::kStop,     game::VoiceUpdate::kSetEffectMix};
    constexpr std::size_t kKinds = sizeof(kTypes) / sizeof(kTypes[0]);
    const std::uint32_t mixers = game::AuxBusUnit(rdram, synth.aux_buses()).sources();
    const std::uint32_t voices = static_cast<std::uint32_t>(synth.physical_voices());
    for (std::size_t u = 0; u < updates; u++) {
        const std::uint8_t* record = data + kHeader + u * kUpdateBytes;
        const std::uint32_t update_addr = recomp::call<std::uint32_t>(rdram, &ctx, func_8008D5E0);
        if (update_addr == 0) break;
        const game::VoiceUpdate update(rdram, update_addr);
        const std::uint32_t value = word_at(record + 4);
        const std::uint32_t pointer = (value & 0x80000000u) != 0 ? value : kBank + (value & (kBankBytes - 4));
        const std::int16_t type = kTypes[record[0] % kKinds];
        const std::uint32_t mixer = recomp::load_u32(rdram, mixers + 4 * (record[0] / kKinds % voices));
        update.set_type(type);
        update.set_unity_pitch(static_cast<std::int16_t>(record[1] & 1));
        update.set_time(static_cast<std::int16_t>((record[2] << 8) | record[3]));
        if (type == game::VoiceUpdate::kFreeVoice) {
            update.set_value(mixer - game::PhysicalVoice::kEnvelopeMixer);
        } else {
            update.set_value((record[1] & 2) != 0 ? pointer : value);
        }
        update.set_ramp(static_cast<std::int32_t>(word_at(record + 8)));
        const game::StartUpdate start(rdram, update.address());
        start.set_ramp(static_cast<std::int32_t>(word_at(record + 8) & 0xFFFF));
        start.set_wave_table(pointer);
        recomp::call(rdram, &ctx, func_8009C274, mixer, game::SynthUnit::kAddUpdate, update_addr);
    }

    for (int frame = 0; frame < 3; frame++) {
        const std::uint32_t end = recomp::call<std::uint32_t>(rdram, &ctx, func_8008D618, kList, kCountWord,
                                                              0x00600000u, 184);
        fuzz::check(end >= kList && end - kList <= kListRoom);
    }
    for (std::uint32_t i = 0; i < kGuardWords; i++) fuzz::check(recomp::load_u32(rdram, kMemoryEnd + 4 * i) == kCanary);
    return 0;
}
