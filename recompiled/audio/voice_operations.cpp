// The synthesizer's voice operations: a client voice gets a physical voice (taking one over from a
// lower-priority owner when none is free), and every later change goes to that physical voice as
// a timed update due at the synthesizer's parameter sample time. They run on the audio thread,
// inside the players' handlers; game threads reach them only by posting events.
#include <cstdint>
#include <initializer_list>

#include "audio/list_walk.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "audio/voice_updates.hpp"

using game::ListNode;
using game::PhysicalVoice;
using game::StartUpdate;
using game::Synthesizer;
using game::SynthVoice;
using game::VoiceConfig;
using game::VoiceUpdate;

namespace {

using game::audio::add_update;
using game::audio::send_update;
using game::audio::take_update;

constexpr std::int32_t kFadeSamples = SynthVoice::kTakeOverSamples - 64;

std::int32_t to_samples(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t synth, std::int32_t microseconds) {
    return recomp::call<std::int32_t>(rdram, ctx, func_8008D4D8, synth, microseconds);
}

// Moves the first voice of a list to the allocated list; 0 when the list is empty.
std::uint32_t take_first(std::uint8_t* rdram, RegisterContext* ctx, const ListNode& list, const ListNode& allocated) {
    const std::uint32_t first = list.next();
    if (first != 0) {
        recomp::call(rdram, ctx, func_8008D2D0, first);
        recomp::call(rdram, ctx, func_8008D300, first, allocated.address());
    }
    return first;
}

}  // namespace

// Picks a physical voice for a request of a priority: a released one, else a free one, else the
// allocated one whose owner has the lowest priority not above the request (the last of equals),
// which the request takes over (result 1). With none, nothing is stored and the result is 0.
void func_80091310(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr, result_addr, priority] =
        recomp::args<std::uint32_t, std::uint32_t, std::int16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const Synthesizer synth(rdram, synth_addr);
    for (const ListNode& list : {synth.released_voices(), synth.free_voices()}) {
        if (const std::uint32_t taken = take_first(rdram, ctx, list, synth.allocated_voices()); taken != 0) {
            recomp::store_u32(rdram, result_addr, taken);
            recomp::set_result(ctx, 0);
            return;
        }
    }
    std::int16_t bound = priority;
    std::uint32_t candidate = 0;
    game::audio::ListWalk allocated("The synthesizer's allocated voices", PhysicalVoice::kSize);
    for (std::uint32_t at = allocated.step(synth.allocated_voices().next()); at != 0;
         at = allocated.step(ListNode(rdram, at).next())) {
        const PhysicalVoice physical(rdram, at);
        const std::int16_t owner_priority = SynthVoice(rdram, physical.owner()).priority();
        if (owner_priority <= bound && physical.steal_offset() == 0) {
            candidate = at;
            bound = owner_priority;
        }
    }
    if (candidate != 0) {
        recomp::store_u32(rdram, result_addr, candidate);
    }
    recomp::set_result(ctx, candidate != 0 ? 1 : 0);
}

// Gives a voice a physical voice for its configuration; 1 when it got one. A voice taken over
// from another owner first fades and stops that owner's sound, so it is offset by 512 samples.
void func_800913F8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr, voice_addr, config_addr] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const SynthVoice voice(rdram, voice_addr);
    const VoiceConfig config(rdram, config_addr);
    voice.set_priority(config.priority());
    voice.set_effect_bus(config.effect_bus());
    voice.set_unity_pitch(config.unity_pitch());
    voice.set_wave_table(0);
    voice.set_state(0);
    voice.set_physical_voice(0);

    const std::uint32_t picked_addr = frame.at(0x24);
    recomp::store_u32(rdram, picked_addr, 0);
    const bool taken_over = recomp::call(rdram, ctx, func_80091310, synth_addr, picked_addr, config.priority()) != 0;
    const std::uint32_t physical_addr = recomp::load_u32(rdram, picked_addr);
    if (physical_addr == 0) {
        recomp::set_result(ctx, 0);
        return;
    }
    const PhysicalVoice physical(rdram, physical_addr);
    if (taken_over) {
        const Synthesizer synth(rdram, synth_addr);
        physical.set_steal_offset(SynthVoice::kTakeOverSamples);
        SynthVoice(rdram, physical.owner()).set_physical_voice(0);
        if (const std::uint32_t fade = take_update(rdram, ctx); fade != 0) {
            const VoiceUpdate update(rdram, fade);
            update.set_type(VoiceUpdate::kSetVolume);
            update.set_time(synth.parameter_samples());
            update.set_value(0);
            update.set_ramp(kFadeSamples);
            add_update(rdram, ctx, physical, fade);
        }
        if (const std::uint32_t stop = take_update(rdram, ctx); stop != 0) {
            const VoiceUpdate update(rdram, stop);
            update.set_type(VoiceUpdate::kStop);
            update.set_time(synth.parameter_samples() + physical.steal_offset());
            add_update(rdram, ctx, physical, stop);
        }
    } else {
        physical.set_steal_offset(0);
    }
    physical.set_owner(voice_addr);
    voice.set_physical_voice(physical_addr);
    recomp::set_result(ctx, 1);
}

// Gives up the voice's physical voice: at once, or, while it is still being taken over, by an
// update that releases it afterwards (with no update free the voice keeps it).
void func_80091130(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth_addr, voice_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    const SynthVoice voice(rdram, voice_addr);
    const std::uint32_t physical_addr = voice.physical_voice();
    if (physical_addr == 0) {
        return;
    }
    const PhysicalVoice physical(rdram, physical_addr);
    if (physical.steal_offset() == 0) {
        recomp::call(rdram, ctx, func_8008D530, synth_addr, physical_addr);
        voice.set_physical_voice(0);
        return;
    }
    const std::uint32_t update_addr = take_update(rdram, ctx);
    if (update_addr == 0) {
        return;
    }
    const VoiceUpdate update(rdram, update_addr);
    update.set_type(VoiceUpdate::kFreeVoice);
    update.set_time(Synthesizer(rdram, synth_addr).parameter_samples() + physical.steal_offset());
    update.set_value(physical_addr);
    add_update(rdram, ctx, physical, update_addr);
    voice.set_physical_voice(0);
}

// Stops the voice's sound.
void func_800910B0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth, voice] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    send_update(rdram, ctx, synth, voice, VoiceUpdate::kStop, [](const VoiceUpdate&) {});
}

// Starts a wave table on the voice with its pitch, volume (reached over the ramp time), pan and
// effect mix.
void func_80091540(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth, voice, wave_table, pitch, volume, pan, effect_mix, ramp_time] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, float, std::int16_t, std::uint8_t, std::uint8_t,
                     std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    send_update(rdram, ctx, synth, voice, VoiceUpdate::kStartWithParameters,
                [=, synth = synth, voice = voice, wave_table = wave_table, pitch = pitch, volume = volume, pan = pan,
                 effect_mix = effect_mix, ramp_time = ramp_time](const VoiceUpdate& update) {
        const StartUpdate start(rdram, update.address());
        update.set_unity_pitch(SynthVoice(rdram, voice).unity_pitch());
        start.set_pitch(pitch);
        start.set_volume(volume);
        start.set_pan(pan);
        start.set_effect_mix(effect_mix);
        start.set_ramp(to_samples(rdram, ctx, synth, ramp_time));
        start.set_wave_table(wave_table);
    });
}

// Starts a wave table on the voice as it is set.
void func_8009D110(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth, voice, wave_table] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    send_update(rdram, ctx, synth, voice, VoiceUpdate::kStart,
                [rdram, voice = voice, wave_table = wave_table](const VoiceUpdate& update) {
        update.set_unity_pitch(SynthVoice(rdram, voice).unity_pitch());
        update.set_value(wave_table);
    });
}

// Sets the voice's pitch ratio.
void func_80091280(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth, voice, pitch] = recomp::args<std::uint32_t, std::uint32_t, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    send_update(rdram, ctx, synth, voice, VoiceUpdate::kSetPitch, [pitch = pitch](const VoiceUpdate& update) { update.set_pitch(pitch); });
}

// Ramps the voice's volume to a value over a time in microseconds.
void func_800911E0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth, voice, volume, ramp_time] =
        recomp::args<std::uint32_t, std::uint32_t, std::int16_t, std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    send_update(rdram, ctx, synth, voice, VoiceUpdate::kSetVolume,
                [=, synth = synth, volume = volume, ramp_time = ramp_time](const VoiceUpdate& update) {
        update.set_value(static_cast<std::uint32_t>(std::int32_t{volume}));
        update.set_ramp(to_samples(rdram, ctx, synth, ramp_time));
    });
}

// Sets the voice's effect mix.
void func_80091630(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth, voice, effect_mix] = recomp::args<std::uint32_t, std::uint32_t, std::uint8_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    send_update(rdram, ctx, synth, voice, VoiceUpdate::kSetEffectMix,
                [effect_mix = effect_mix](const VoiceUpdate& update) { update.set_value(effect_mix); });
}

// Sets the voice's priority at once (no update).
void func_8009D7C0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [synth, voice, priority] = recomp::args<std::uint32_t, std::uint32_t, std::int16_t>(rdram, ctx);
    static_cast<void>(synth);
    SynthVoice(rdram, voice).set_priority(priority);
}
