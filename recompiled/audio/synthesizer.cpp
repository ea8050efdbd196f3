// The synthesizer: its creation from the configuration, the audio-frame builder that runs the due
// players and pulls the unit graph chunk by chunk, and its voice and update lists. Creation runs
// once on the main thread at audio start-up; everything else runs on the audio thread. Game
// threads run one at a time, so nothing here takes a lock.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>

#include "audio/list_walk.hpp"
#include "recomp/game_code.hpp"
#include "audio/audio_commands.hpp"
#include "audio/heap_allocation.hpp"
#include "audio/synthesizer_access.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::AudioPlayer;
using game::PhysicalVoice;
using game::SynthUnit;
using game::Synthesizer;
using game::VoiceUpdate;

namespace {

constexpr std::int32_t kNotDue = 0x7FFFFFFF;
constexpr std::int32_t kUpdateAlignment = 16;
constexpr std::uint32_t kChunkBytesPerSample = 4;  // interleaved 16-bit stereo
constexpr std::uint32_t kTableEntryBytes = 4;

// Microseconds to output samples at the synthesizer's rate, over the game's one-second constant.
// Nothing when that constant is zero or not finite, or the count is not finite: game data that
// would give every period an undefined length.
std::optional<std::int32_t> usec_to_samples(const std::uint8_t* rdram, std::int32_t rate, std::int32_t usec,
                                            std::uint32_t usec_per_second) {
    const double per_second = recomp::load_f64(rdram, usec_per_second);
    if (per_second == 0.0 || !std::isfinite(per_second)) {
        return std::nullopt;
    }
    const float product = recomp::s32_to_f32(usec) * recomp::s32_to_f32(rate);
    const float samples = recomp::f64_to_f32(recomp::f32_to_f64(product) / per_second + 0.5);
    if (!std::isfinite(samples)) {
        return std::nullopt;
    }
    return recomp::trunc_to_s32(samples);
}

// A player's next run asked for in microseconds the synthesizer cannot turn into samples (its
// one-second constant unset): the frame's player pass ends there, reported once per process.
void report_untimed_player(std::uint32_t player, std::int32_t usec) {
    char text[192];
    std::snprintf(text, sizeof text, "The audio player at 0x%08X asked for its next run in %d us, which gives no "
                  "sample time; its players wait for the next audio frame", player, usec);
    recomp::report_once("synthesizer: a player without a sample time", text);
}

// A player due again at once runs again, as often as it asks (the game's pass has no end of its
// own); one that never moves its time on would hold the frame for ever, so a frame's pass ends
// after this many runs, which no player's events come near (one run per event time, and a frame
// has at most some 370 sample times).
constexpr int kMostPlayerRunsPerFrame = 4096;
void report_endless_players(std::uint32_t player) {
    char text[192];
    std::snprintf(text, sizeof text, "The audio players ran %d times in one frame without reaching its end (the "
                  "last at 0x%08X); they wait for the next audio frame", kMostPlayerRunsPerFrame, player);
    recomp::report_once("synthesizer: a player pass without an end", text);
}

// The player on the list whose next run is nearest, the first of equals; 0 for none. A node past
// the list's bounds ends the walk (reported once).
std::uint32_t due_player(std::uint8_t* rdram, const Synthesizer& synth) {
    std::uint32_t due = 0;
    std::int32_t nearest = kNotDue;
    game::audio::ListWalk players("The synthesizer's player list", AudioPlayer::kSize);
    for (std::uint32_t at = players.step(synth.players()); at != 0;) {
        const AudioPlayer player(rdram, at);
        const std::int32_t wait = static_cast<std::int32_t>(static_cast<std::uint32_t>(player.sample_time()) -
                                                            static_cast<std::uint32_t>(synth.current_samples()));
        if (wait < nearest) {
            nearest = wait;
            due = at;
        }
        at = players.step(player.next());
    }
    return due;
}

std::int32_t cut_to_update_time(std::int32_t samples) { return samples & ~(kUpdateAlignment - 1); }

}  // namespace

namespace game::audio {

std::uint32_t library_synthesizer(const std::uint8_t* rdram) {
    const std::uint32_t synth = game::kAudioLibraryGlobals.load(rdram);
    return recomp::console_memory_range_valid(synth, Synthesizer::kSize) ? synth : 0;
}

bool synthesizer_can_build(const std::uint8_t* rdram, std::uint32_t synth_addr) {
    if (synth_addr == 0) {
        return false;
    }
    const Synthesizer synth(const_cast<std::uint8_t*>(rdram), synth_addr);
    return synth.chunk_limit() > 0 && synth.chunk_limit() <= Synthesizer::kChunkSamples &&
           recomp::console_memory_range_valid(synth.output_unit(), game::SaveUnit::kSize);
}

}  // namespace game::audio

// Synthesizer creation: a0 synthesizer, a1 configuration. Builds the output unit, the buses, the
// effect, the physical voices with their unit chains and the update records, all from the
// configuration's heap. A block the heap cannot give stops the creation with a report and leaves
// no output unit, so no frame is built from a half-made graph.
void func_8008D8B0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr, config_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const Synthesizer synth(rdram, synth_addr);
    const game::SynthConfig config(rdram, config_addr);
    const std::uint32_t heap = config.heap();
    const std::int32_t voices = config.physical_voices();

    synth.set_players(0);
    synth.set_physical_voices(voices);
    synth.set_parameter_samples(0);
    synth.set_current_samples(0);
    synth.set_output_rate(config.output_rate());
    synth.set_chunk_limit(Synthesizer::kChunkSamples);
    synth.set_dma_setup(config.dma_setup());
    synth.set_output_unit(0);

    bool failed = false;
    const auto take = [&](std::int32_t count, std::uint32_t size) {
        if (failed) {
            return 0u;
        }
        const std::uint32_t block = game::audio::allocate(rdram, ctx, heap, count, size);
        if (block == 0 && count > 0) {
            std::fprintf(stderr, "The audio heap at 0x%08X has no room for the synthesizer (%d x %u bytes); no audio "
                                 "is built\n", heap, count, size);
            failed = true;
        }
        return block;
    };

    const std::uint32_t output = take(1, game::SaveUnit::kSize);
    const std::uint32_t aux = take(1, game::AuxBusUnit::kSize);
    const std::uint32_t aux_table = take(voices, kTableEntryBytes);
    if (failed) {
        return;
    }
    recomp::call(rdram, ctx, func_8009A980, output);
    synth.set_aux_buses(aux);
    synth.set_aux_bus_count(1);
    recomp::call(rdram, ctx, func_8009AA18, aux, aux_table, voices);

    const std::uint32_t main = take(1, game::MainBusUnit::kSize);
    const std::uint32_t main_table = take(voices, kTableEntryBytes);
    if (failed) {
        return;
    }
    synth.set_main_bus(main);
    recomp::call(rdram, ctx, func_8009A9C4, main, main_table, voices);

    if (config.effect_type() != 0) {
        recomp::call(rdram, ctx, func_8009B120, synth_addr, 0, config_addr, heap);
    } else {
        recomp::call(rdram, ctx, func_8009B1C0, main, SynthUnit::kAddSource, aux);
    }

    for (const game::ListNode head : {synth.free_voices(), synth.released_voices(), synth.allocated_voices()}) {
        head.set_next(0);
        head.set_prev(0);
    }

    const std::uint32_t voice_block = take(voices, PhysicalVoice::kSize);
    if (failed) {
        return;
    }
    for (std::int32_t i = 0; i < voices; i++) {
        const PhysicalVoice voice = PhysicalVoice::element(rdram, voice_block, static_cast<std::uint32_t>(i));
        recomp::call(rdram, ctx, func_8008D300, voice.address(), synth.free_voices().address());
        voice.set_owner(0);
        const std::uint32_t loader = voice.loader().address();
        const std::uint32_t resampler = voice.resampler().address();
        const std::uint32_t mixer = voice.envelope_mixer().address();
        recomp::call(rdram, ctx, func_8009AAF4, loader, config.dma_setup(), heap);
        recomp::call(rdram, ctx, func_8009B310, loader, SynthUnit::kSetSource, 0);
        recomp::call(rdram, ctx, func_8009AA6C, resampler, heap);
        recomp::call(rdram, ctx, func_8009BE60, resampler, SynthUnit::kSetSource, loader);
        recomp::call(rdram, ctx, func_8009AB9C, mixer, heap);
        recomp::call(rdram, ctx, func_8009C274, mixer, SynthUnit::kSetSource, resampler);
        recomp::call(rdram, ctx, func_8009CDC0, aux, SynthUnit::kAddSource, mixer);
        voice.set_update_unit(mixer);
    }

    recomp::call(rdram, ctx, func_8009CED0, output, SynthUnit::kSetSource, main);

    const std::int32_t updates = config.updates();
    const std::uint32_t update_block = game::audio::allocate(rdram, ctx, heap, updates, VoiceUpdate::kSize);
    synth.set_free_updates(0);
    if (update_block == 0 && updates > 0) {
        std::fprintf(stderr, "The audio heap at 0x%08X has no room for %d voice updates; voices get none\n", heap,
                     updates);
    } else {
        for (std::int32_t i = 0; i < updates; i++) {
            const VoiceUpdate update = VoiceUpdate::element(rdram, update_block, static_cast<std::uint32_t>(i));
            update.set_next(synth.free_updates());
            synth.set_free_updates(update.address());
        }
    }
    synth.set_heap(heap);
    synth.set_output_unit(output);
}

// Audio frame: a0 command list, a1 command count word, a2 output buffer (physical), a3 samples.
// Runs every player due inside the frame, then writes the frame's commands in chunks of at most
// the chunk limit; v0 the end of the list. A library word that does not lead to a synthesizer
// that can build (reported once) gives an empty list.
void func_8008D618(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [list, count_addr, output, samples] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const std::uint32_t synth_addr = game::audio::library_synthesizer(rdram);
    if (!game::audio::synthesizer_can_build(rdram, synth_addr)) {
        char text[128];
        std::snprintf(text, sizeof text, "The audio library word 0x%08X does not lead to a synthesizer; audio frames stay "
                      "silent", game::kAudioLibraryGlobals.load(rdram));
        recomp::report_once("synthesizer: no synthesizer", text);
        recomp::store_s32(rdram, count_addr, 0);
        recomp::set_result(ctx, list);
        return;
    }
    const Synthesizer synth(rdram, synth_addr);
    if (synth.players() == 0) {
        recomp::store_s32(rdram, count_addr, 0);
        recomp::set_result(ctx, list);
        return;
    }

    // Every player due before the frame's end runs now, so its updates carry times inside it.
    std::uint32_t due = due_player(rdram, synth);
    if (due != 0) {
        synth.set_parameter_samples(AudioPlayer(rdram, due).sample_time());
        for (int runs = 0; due != 0 && synth.parameter_samples() - synth.current_samples() < samples; runs++) {
            if (runs == kMostPlayerRunsPerFrame) {
                report_endless_players(due);
                break;
            }
            synth.set_parameter_samples(cut_to_update_time(synth.parameter_samples()));
            const AudioPlayer player(rdram, due);
            const std::int32_t usec = recomp::call_address<std::int32_t>(rdram, ctx, player.handler(), due);
            const std::optional<std::int32_t> period =
                usec_to_samples(rdram, synth.output_rate(), usec, game::kFrameUsecPerSecond);
            if (!period) {
                report_untimed_player(due, usec);
                break;
            }
            player.set_sample_time(player.sample_time() + *period);
            due = due_player(rdram, synth);
            if (due != 0) {
                synth.set_parameter_samples(AudioPlayer(rdram, due).sample_time());
            }
        }
        synth.set_parameter_samples(cut_to_update_time(synth.parameter_samples()));
    }

    const std::uint32_t buffer_word = frame.at(0x3E);
    recomp::store_s16(rdram, buffer_word, 0);
    const std::uint32_t save_unit = synth.output_unit();
    std::uint32_t end = list;
    std::uint32_t out = output;
    for (std::int32_t left = samples; left > 0;) {
        const std::int32_t n = left < synth.chunk_limit() ? left : synth.chunk_limit();
        game::audio::CommandWriter writer(rdram, end);
        writer.segment();
        game::audio::set_parameter(rdram, ctx, save_unit, SynthUnit::kSetOutput, out);
        end = game::audio::pull(rdram, ctx, save_unit, buffer_word, n, synth.current_samples(), writer.end());
        left -= n;
        out += kChunkBytesPerSample * static_cast<std::uint32_t>(n);
        synth.set_current_samples(synth.current_samples() + n);
    }
    recomp::store_s32(rdram, count_addr, static_cast<std::int32_t>((end - list) / game::AudioCommand::kSize));
    recomp::call(rdram, ctx, func_8008D568, synth_addr);
    recomp::set_result(ctx, end);
}

// Time to samples: a0 synthesizer, a1 microseconds; v0 the samples at its rate, cut down to a
// multiple of 16 (0 when the game's one-second constant gives no count).
void func_8008D4D8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr, usec] = recomp::args<std::uint32_t, std::int32_t>(rdram, ctx);
    const Synthesizer synth(rdram, synth_addr);
    const std::optional<std::int32_t> samples =
        usec_to_samples(rdram, synth.output_rate(), usec, game::kRampUsecPerSecond);
    recomp::set_result(ctx, cut_to_update_time(samples.value_or(0)));
}

// Physical-voice release: a0 synthesizer, a1 voice; the voice moves to the released list.
void func_8008D530(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr, voice] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, func_8008D2D0, voice);
    recomp::call(rdram, ctx, func_8008D300, voice, Synthesizer(rdram, synth_addr).released_voices().address());
}

// End of frame: a0 synthesizer; every released physical voice goes back to the free list.
void func_8008D568(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const Synthesizer synth(rdram, synth_addr);
    game::audio::ListWalk released("The synthesizer's released voices", PhysicalVoice::kSize);
    while (const std::uint32_t voice = released.step(synth.released_voices().next())) {
        recomp::call(rdram, ctx, func_8008D2D0, voice);
        recomp::call(rdram, ctx, func_8008D300, voice, synth.free_voices().address());
    }
}

// Update release: a0 update; back on the front of the synthesizer's update list.
void func_8008D5C8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [update_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const std::uint32_t synth_addr = game::audio::library_synthesizer(rdram);
    if (synth_addr == 0) {
        return;
    }
    const Synthesizer synth(rdram, synth_addr);
    VoiceUpdate(rdram, update_addr).set_next(synth.free_updates());
    synth.set_free_updates(update_addr);
}

// Update allocation: v0 the first record of the update list, off the list, or 0 when it is
// empty (or leads outside memory).
void func_8008D5E0(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t synth_addr = game::audio::library_synthesizer(rdram);
    const std::uint32_t update_addr = synth_addr != 0 ? Synthesizer(rdram, synth_addr).free_updates() : 0;
    if (update_addr == 0 || !recomp::console_memory_range_valid(update_addr, VoiceUpdate::kSize)) {
        recomp::set_result(ctx, 0u);
        return;
    }
    const VoiceUpdate update(rdram, update_addr);
    Synthesizer(rdram, synth_addr).set_free_updates(update.next());
    update.set_next(0);
    recomp::set_result(ctx, update_addr);
}

// Synthesizer close: a0 synthesizer; every player leaves its list.
void func_8009A880(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    Synthesizer(rdram, synth_addr).set_players(0);
}
