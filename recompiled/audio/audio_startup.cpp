// The sound driver's start-up, run once by the main thread: the audio heap, the two sound banks,
// the synthesizer configuration and the audio manager, then the two music players with the
// sequence table. Everything allocated here lives for the whole run.
#include <cstdio>

#include "audio/heap_allocation.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::MusicPlayer;
using game::SynthConfig;

namespace {

// Where the sound data lie in the ROM.
constexpr std::uint32_t kMusicBankRom = 0x469EB0, kMusicBankBytes = 39280, kMusicSamplesRom = 0x473820;
constexpr std::uint32_t kSfxBankRom = 0x61A1B0, kSfxBankBytes = 48528, kSfxSamplesRom = 0x625F40;
constexpr std::uint32_t kSequenceFileRom = 0x7AC690;
constexpr std::uint32_t kAudioHeapBytes = 260000;

// The synthesizer and the audio manager as the game configures them.
constexpr std::int32_t kVoices = 30, kPhysicalVoices = 30, kParameterUpdates = 128;
constexpr std::uint8_t kEffectType = 1;
constexpr std::int32_t kAudioThreadPriority = 90;
constexpr std::int32_t kOutputRate = 22050, kCommandListCapacity = 4096;
constexpr std::uint32_t kFramesPerField = 1;

// The compact sequence players and their oscillator callbacks.
constexpr std::int32_t kPlayerVoices = 30, kPlayerEvents = 128;
constexpr std::uint8_t kMidiChannels = 16, kPlayerDebugFlags = 7;
constexpr std::uint32_t kOscillatorStart = game::address_of::func_80007EAC,
                        kOscillatorUpdate = game::address_of::func_80008184,
                        kOscillatorStop = game::address_of::func_80008700;
constexpr std::uint32_t kCompactSequenceBytes = 248, kIoMessageBytes = 24;
constexpr std::uint32_t kLoadQueueMessages = 2, kMessageBytes = 4;

std::uint32_t allocate(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t count, std::uint32_t size) {
    return game::audio::allocate(rdram, ctx, game::kAudioHeap, count, size);
}

// Loads one bank file from the ROM into a heap block and sets it up over its sample data.
void load_bank(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t word, std::uint32_t rom, std::uint32_t bytes,
               std::uint32_t samples) {
    const std::uint32_t file = allocate(rdram, ctx, 1, bytes);
    recomp::store_u32(rdram, word, file);
    recomp::call(rdram, ctx, func_800111F0, rom, file, bytes);
    recomp::call(rdram, ctx, func_8008CF84, file, samples);
}

}  // namespace

// Audio start-up: the heap, both sound banks, the synthesizer configuration and the audio manager.
void func_800065B0(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x30);
    recomp::call(rdram, ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, kAudioHeapBytes);
    load_bank(rdram, ctx, game::kMusicBankFile, kMusicBankRom, kMusicBankBytes, kMusicSamplesRom);
    load_bank(rdram, ctx, game::kSfxBankFile, kSfxBankRom, kSfxBankBytes, kSfxSamplesRom);

    const SynthConfig config(rdram, game::kSynthConfig);
    config.set_voices(kVoices);
    config.set_physical_voices(kPhysicalVoices);
    config.set_updates(kParameterUpdates);
    config.set_dma_setup(0);
    config.set_heap(game::kAudioHeap);
    config.set_output_rate(0);
    config.set_effect_type(kEffectType);

    const game::AudioManagerConfig request(rdram, frame.at(0x20));
    request.set_output_rate(kOutputRate);
    request.set_frames_per_field(kFramesPerField);
    request.set_list_capacity(kCommandListCapacity);
    recomp::call(rdram, ctx, func_80006AA0, game::kSynthConfig.address, kAudioThreadPriority, request.address());
}

// Music players: creates both players, loads the sequence table and creates the load queue.
void func_80007720(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x28);
    for (std::uint32_t n = 0; n < game::kMusicPlayers.count(); n++) {
        const game::SequencePlayerConfig config(rdram, allocate(rdram, ctx, 1, game::SequencePlayerConfig::kSize));
        config.set_max_voices(kPlayerVoices);
        config.set_max_events(kPlayerEvents);
        config.set_channels(kMidiChannels);
        config.set_debug_flags(kPlayerDebugFlags);
        config.set_heap(game::kAudioHeap);
        config.set_oscillator_start(kOscillatorStart);
        config.set_oscillator_update(kOscillatorUpdate);
        config.set_oscillator_stop(kOscillatorStop);

        const MusicPlayer player = MusicPlayer::element(rdram, game::kMusicPlayers, n);
        const std::uint32_t sequence_player = allocate(rdram, ctx, 1, game::SequencePlayer::kSize);
        const std::uint32_t sequence = allocate(rdram, ctx, 1, kCompactSequenceBytes);
        const std::uint32_t buffer = allocate(rdram, ctx, 1, MusicPlayer::kBufferBytes);
        const std::uint32_t io_message = allocate(rdram, ctx, 1, kIoMessageBytes);
        player.set_requested(0);
        player.set_loaded(MusicPlayer::kNone);
        player.set_state(MusicPlayer::kIdle);
        player.set_sequence_player(sequence_player);
        player.set_sequence(sequence);
        player.set_buffer(buffer);
        player.set_volume(MusicPlayer::kFullVolume);
        player.set_unknown_0x16(64);
        player.set_unknown_0x17(0);
        player.set_unknown_0x18(5);
        player.set_fade_frames(0);
        player.set_fade_step(0);
        player.set_io_message(io_message);

        recomp::call(rdram, ctx, func_80009560, sequence_player, config.address());
        const std::uint32_t music_bank = recomp::load_u32(rdram, game::kMusicBankFile.load(rdram) +
                                                                     game::BankFile::kBanks);
        recomp::call(rdram, ctx, func_8008DD20, sequence_player, music_bank);
    }

    const std::uint32_t head = allocate(rdram, ctx, 1, game::SequenceFile::kSize);
    game::kSequenceBank.store(rdram, head);
    recomp::call(rdram, ctx, func_800111F0, kSequenceFileRom, head, game::SequenceFile::kSize);
    const std::int32_t count = game::SequenceFile(rdram, head).count();
    const std::uint32_t bytes =
        game::SequenceFile::kSize + game::SequenceEntry::kSize * static_cast<std::uint32_t>(count);
    const std::uint32_t table = allocate(rdram, ctx, 1, bytes);
    if (table == 0 || count < 0) {
        // A table that cannot be there would be read over the start of memory: no music instead.
        std::fprintf(stderr, "The sequence table's %d entries do not fit in the audio heap; no music plays\n",
                     count);
        game::SequenceFile(rdram, head).set_count(0);
    } else {
        game::kSequenceBank.store(rdram, table);
        recomp::call(rdram, ctx, func_800111F0, kSequenceFileRom, table, bytes);
        recomp::call(rdram, ctx, func_8008D088, table, kSequenceFileRom);
    }

    const std::uint32_t messages = allocate(rdram, ctx, static_cast<std::int32_t>(kLoadQueueMessages), kMessageBytes);
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, game::kSequenceLoadQueue.address, messages, kLoadQueueMessages);
}
