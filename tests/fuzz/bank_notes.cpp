// A sequence player's notes over any sound bank, placed in the middle or at the very end of the
// console's memory: the channel set-up from the bank, the sound search and a run of MIDI
// messages (notes, pressure, program changes, bend, pedal, volume and effect controllers) follow
// only records that lie inside that memory, and nothing past the console's 8 MiB is written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_rdram.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80100000;
constexpr std::uint32_t kPlayer = 0x80110000, kChannels = 0x80110200, kNotes = 0x80110400, kItems = 0x80110800;
constexpr std::uint32_t kSynth = 0x80111000, kEvent = 0x80111100;
constexpr std::uint32_t kMiddle = 0x80400000;
constexpr std::uint32_t kMemoryEnd = recomp::kKseg0Base + recomp::kConsoleMemorySize;
constexpr std::uint32_t kGuardWords = 0x4000;  // 64 KiB past the console's memory
constexpr std::uint32_t kCanary = 0xEEEEEEEE;
constexpr std::size_t kMessages = 8, kHeader = 1 + 3 * kMessages, kMaxBank = 0x10000;
constexpr std::uint32_t kNotePool = 8, kEventPool = 32;
// The message kinds a run is made of (the pan controller is the game's own, not this library's).
constexpr std::uint8_t kStatuses[] = {0x80, 0x90, 0xA0, 0xC0, 0xD0, 0xE0};
constexpr std::uint8_t kControllers[] = {7, 16, 64, 91, 1};

using fuzz::check;

std::uint8_t* rdram() {
    static std::uint8_t* base = [] {
        std::uint8_t* memory = test::process_rdram();
        for (std::uint32_t i = 0; i < kGuardWords; i++) recomp::store_u32(memory, kMemoryEnd + 4 * i, kCanary);
        return memory;
    }();
    return base;
}

void set_up_player(std::uint8_t* memory, RegisterContext* ctx, std::uint32_t bank) {
    for (std::uint32_t i = 0; i < 0x1200; i += 4) recomp::store_u32(memory, kPlayer + i, 0);
    const game::SequencePlayer player(memory, kPlayer);
    player.set_synth(kSynth);
    player.set_state(game::SequencePlayer::kPlaying);
    player.set_volume(0x7FFF);
    player.set_channel_count(16);
    player.set_channels(kChannels);
    player.set_bank(bank);
    for (std::uint32_t i = 0; i < kNotePool; i++) {
        const game::VoiceState note = game::VoiceState::element(memory, kNotes, i);
        note.set_next(player.free_voices());
        player.set_free_voices(note.address());
    }
    recomp::call(memory, ctx, func_80090FEC, player.events_address(), kItems, kEventPool);
    recomp::call(memory, ctx, func_80090B24, kPlayer);
}

}  // namespace

// Input: a placement byte (odd: the bank ends where the console's memory ends), eight messages of
// three bytes (kind, first and second data byte; the low four bits of the kind are the channel),
// then the bank's bytes, whose words are read as addresses wherever the bank records hold one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader + 16 || size - kHeader > kMaxBank) return 0;
    std::uint8_t* memory = rdram();
    const std::uint32_t length = static_cast<std::uint32_t>(size - kHeader);
    const std::uint32_t bank = (data[0] & 1) != 0 ? (kMemoryEnd - length) & ~15u : kMiddle;
    recomp::copy_to_rdram(memory, bank, data + kHeader, length);
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    set_up_player(memory, &ctx, bank);

    recomp::call(memory, &ctx, func_8008F4B4, kPlayer, bank);
    for (std::size_t m = 0; m < kMessages; m++) {
        const std::uint8_t kind = data[1 + 3 * m], data1 = data[2 + 3 * m] & 0x7F, data2 = data[3 + 3 * m] & 0x7F;
        const std::uint8_t channel = kind & 0x0F;
        recomp::call(memory, &ctx, func_8008FAE0, kPlayer, data1, data2, channel);
        const game::MidiEvent event(memory, kEvent);
        const std::size_t pick = (kind >> 4) % (sizeof kStatuses + 1);
        if (pick < sizeof kStatuses) {
            event.set_status(static_cast<std::uint8_t>(kStatuses[pick] | channel));
            event.set_data1(data1);
        } else {
            event.set_status(static_cast<std::uint8_t>(0xB0 | channel));
            event.set_data1(kControllers[data1 % sizeof kControllers]);
        }
        event.set_data2(data2);
        recomp::call(memory, &ctx, __handleMIDIMsg, kPlayer, kEvent);
    }
    check(static_cast<std::uint32_t>(ctx.r[reg::sp]) == kStackTop);
    for (std::uint32_t i = 0; i < kGuardWords; i++) check(recomp::load_u32(memory, kMemoryEnd + 4 * i) == kCanary);
    return 0;
}
