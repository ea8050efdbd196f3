// A sequence player over synthetic RDRAM for the note and MIDI tests: channels reset, a pool of
// notes, an event queue, and a small sound bank whose instrument lists its sounds by key zone.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "audio_events.hpp"
#include "recomp/game_code.hpp"
#include "recomp/sections.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace test::audio {

// Lays out a playing sequence player in emulated memory and gives tests accessors to its parts.
// The constructor links the free notes, sets up the event queue and resets the channels, then
// fills in one instrument and a bank that lists it. Channels start without an instrument and the
// instrument without sounds, so a test that searches for sounds calls set_instrument_on_all() and
// give_sounds() first. The record objects are views, so changes made through them are seen by the
// routines under test and the other way round.
class SequencePlayerFixture : public RdramTest {
protected:
    // Fixed places with room between them; a larger count must still end before the next block.
    // Four notes of 56 bytes, for example, end at 0x804004E0, well short of kItems.
    static constexpr std::uint32_t kPlayer = 0x80400000, kChannels = 0x80400200, kNotes = 0x80400400,
                                   kItems = 0x80400600, kSynth = 0x80401000, kBank = 0x80410000,
                                   kInstrument = 0x80410100, kSounds = 0x80410400, kSoundStride = 0x40,
                                   kWaveTable = 0x80411000;
    // Small enough for a test to empty the pool with a few calls.
    static constexpr std::uint32_t kNoteCount = 4;
    // The one-cent ratios of the game's data.
    static constexpr float kCentUp = 1.0005778f, kCentDown = 0.99942244f;

    SequencePlayerFixture() {
        recomp::store_f32(rdram, game::kCentUpRatio, kCentUp);
        recomp::store_f32(rdram, game::kCentDownRatio, kCentDown);
        player.set_synth(kSynth);
        player.set_state(game::SequencePlayer::kPlaying);
        player.set_volume(0x7FFF);
        // Not 0, so that a time stored as player time plus a duration can be told from the bare
        // duration.
        player.set_time(5000);
        player.set_channel_count(16);
        player.set_channels(kChannels);
        player.set_first_voice(0);
        player.set_last_voice(0);
        player.set_free_voices(0);
        // Pushing at the head reverses the order, so counting down leaves note 0 first and notes
        // are taken as 0, 1, 2, 3. The test before the decrement ends the loop at 0 without the
        // unsigned index wrapping into the body.
        for (std::uint32_t i = kNoteCount; i-- > 0;) {
            note(i).set_next(player.free_voices());
            player.set_free_voices(note(i).address());
        }
        set_up_queue(rdram, &ctx, player.events_address(), kItems, 16);
        // Walks the player's channels, so their address and count must be set by now.
        recomp::call(rdram, &ctx, func_80090B24, kPlayer);
        instrument.set_volume(100);
        instrument.set_pan(40);
        instrument.set_priority(6);
        instrument.set_bend_range(200);
        bank.set_instrument_count(1);
        recomp::store_u32(rdram, bank.instruments_address(), kInstrument);
    }

    // The function map outlives the fixture; without the reset a routine mapped by one test would
    // still be there in the next.
    ~SequencePlayerFixture() override { recomp::reset_function_map(); }

    // Maps a routine of the test at an address of its own, for the routines a player keeps by
    // address (its oscillators).
    void map_routine(std::uint32_t vram, RecompiledFunction* fn) {
        // Each call starts from a reset map, so a second call drops the routine mapped by the
        // first.
        recomp::reset_function_map();
        recomp::map_function_at_vram(static_cast<std::int32_t>(vram), fn);
    }

    game::VoiceState note(std::uint32_t i) const { return game::VoiceState::element(rdram, kNotes, i); }
    game::ChannelState channel(std::uint32_t c) const { return game::ChannelState::element(rdram, kChannels, c); }
    game::Sound sound(std::uint32_t i) const { return game::Sound(rdram, kSounds + kSoundStride * i); }
    // Follows the address stored in the sound, so it is usable only after give_sounds() has
    // written sound i.
    game::KeyMap key_map(std::uint32_t i) const { return game::KeyMap(rdram, sound(i).key_map()); }
    game::Envelope envelope(std::uint32_t i) const { return game::Envelope(rdram, sound(i).envelope()); }

    // The instrument plays these zones, sound i with keys and velocities as given, base key 60,
    // an envelope of 10 ms attack to 120, 200 ms decay to 90, 50 ms release.
    struct Zone {
        // Both ends belong to the zone; without velocities it covers the whole MIDI range.
        std::uint8_t key_min, key_max, velocity_min = 0, velocity_max = 127;
    };
    // May be called again within a test: the count is replaced, so sounds of a longer earlier list
    // are no longer reached.
    void give_sounds(const std::vector<Zone>& zones) {
        instrument.set_sound_count(static_cast<std::int16_t>(zones.size()));
        for (std::uint32_t i = 0; i < zones.size(); i++) {
            const std::uint32_t at = kSounds + kSoundStride * i;
            recomp::store_u32(rdram, instrument.sounds_address() + 4 * i, at);
            const game::Sound s(rdram, at);
            // Envelope and key map lie inside the sound's own 0x40 bytes. Their addresses must be
            // stored before key_map(i) and envelope(i) below read them back.
            s.set_envelope(at + 0x10);
            s.set_key_map(at + 0x20);
            s.set_wave_table(kWaveTable);
            s.set_sample_pan(64);
            s.set_sample_volume(127);
            const game::KeyMap map = key_map(i);
            map.set_key_min(zones[i].key_min);
            map.set_key_max(zones[i].key_max);
            map.set_velocity_min(zones[i].velocity_min);
            map.set_velocity_max(zones[i].velocity_max);
            map.set_base_key(60);
            map.set_detune(0);
            const game::Envelope e = envelope(i);
            e.set_attack_time(10000);
            e.set_attack_volume(120);
            e.set_decay_time(200000);
            e.set_decay_volume(90);
            e.set_release_time(50000);
        }
    }
    // Every channel plays the instrument.
    void set_instrument_on_all() {
        // Covers the 16 channels the constructor gives the player.
        for (std::uint32_t c = 0; c < 16; c++) {
            channel(c).set_instrument(kInstrument);
        }
    }
    std::vector<Queued> queued() { return pending(rdram, player.events_address()); }
    std::vector<std::uint32_t> sounding() const {
        std::vector<std::uint32_t> out;
        // The limit of 8, twice the number of notes, ends the walk if a wrong link has turned the
        // list into a ring.
        for (std::uint32_t at = player.first_voice(); at != 0 && out.size() < 8; at = game::VoiceState(rdram, at).next()) {
            out.push_back(at);
        }
        return out;
    }
    float cents_ratio(std::int32_t cents) { return recomp::call<float>(rdram, &ctx, func_8008E980, cents); }

    // Initialised before the constructor's body runs, which already uses all four; rdram comes
    // from the base class and exists before them.
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    game::SequencePlayer player{rdram, kPlayer};
    game::Bank bank{rdram, kBank};
    game::Instrument instrument{rdram, kInstrument};
};

}  // namespace test::audio
