#pragma once

#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"

// Timed updates of a physical voice, for the voice operations and the players' own voice changes.
// Audio thread only (inside the players' handlers).
namespace game::audio {

// An update from the synthesizer's free list, or 0 when none is left.
inline std::uint32_t take_update(std::uint8_t* rdram, RegisterContext* ctx) {
    return recomp::call<std::uint32_t>(rdram, ctx, func_8008D5E0);
}

// Hands a filled update to the physical voice's update unit.
inline void add_update(std::uint8_t* rdram, RegisterContext* ctx, const game::PhysicalVoice& physical, std::uint32_t update) {
    const game::SynthUnit unit(rdram, physical.update_unit());
    recomp::call_address<void>(rdram, ctx, unit.parameter(), unit.address(), game::SynthUnit::kAddUpdate,
                               update);
}

// The shape of every change of a voice: nothing without a physical voice or a free update;
// otherwise an update of the type, due at the parameter sample time plus the voice's offset,
// filled by fill and handed to the voice's update unit.
template <typename Fill>
inline void send_update(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t synth_addr, std::uint32_t voice_addr,
                 std::int16_t type, Fill fill) {
    const std::uint32_t physical_addr = game::SynthVoice(rdram, voice_addr).physical_voice();
    if (physical_addr == 0) {
        return;
    }
    const std::uint32_t update_addr = take_update(rdram, ctx);
    if (update_addr == 0) {
        return;
    }
    const game::PhysicalVoice physical(rdram, physical_addr);
    const game::VoiceUpdate update(rdram, update_addr);
    update.set_type(type);
    update.set_time(game::Synthesizer(rdram, synth_addr).parameter_samples() + physical.steal_offset());
    fill(update);
    add_update(rdram, ctx, physical, update_addr);
}

}  // namespace game::audio
