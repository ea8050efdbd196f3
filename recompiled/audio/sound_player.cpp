// The sound player: single sounds of a bank played on slots, each with its own voice and
// envelope. The sound-effect channels allocate and select slots and post requests from the game
// loop thread (slot allocation, freeing and selection write the slot array directly); the
// player's handler takes the requests and its own envelope events on the audio thread. Game
// threads run one at a time, so nothing here takes a lock.
#include <cstdint>
#include <cstdio>

#include "audio/bank_records.hpp"
#include "audio/heap_allocation.hpp"
#include "audio/player_setup.hpp"
#include "audio/list_walk.hpp"
#include "audio/queued_events.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

using game::AudioEvent;
using game::Envelope;
using game::SoundEvent;
using game::SoundPlayer;
using game::SoundSlot;

namespace {
namespace sound_player {

constexpr std::uint32_t kHandler = game::address_of::_handleEvent;
constexpr std::int16_t kDefaultPriority = 5;
constexpr std::uint8_t kCentrePan = 64, kMaxPan = 127, kMaxLevel = 127;
constexpr std::int32_t kFullVolume = 0x7FFF, kLevelRamp = 1000, kNever = 0x7FFFFFFF;

SoundSlot slot_at(std::uint8_t* rdram, const SoundPlayer& player, std::int32_t index) {
    return SoundSlot::element(rdram, player.slots(), static_cast<std::uint32_t>(index));
}

bool slot_exists(const SoundPlayer& player, std::int32_t index) { return index >= 0 && index < player.slot_count(); }

// The frame of a routine that posts: an event staged at 0x18.
constexpr std::uint32_t kPostFrame = 0x28, kEventAt = 0x18;

// Posts a zeroed event of a type naming a slot, with a value written by fill, after delta.
template <typename Fill>
void post(std::uint8_t* rdram, RegisterContext* ctx, const SoundPlayer& player, std::int16_t type, std::uint32_t slot,
          std::int32_t delta, Fill fill) {
    recomp::Frame frame(ctx, kPostFrame);
    const SoundEvent event(rdram, frame.at(kEventAt));
    for (std::uint32_t i = 0; i < AudioEvent::kSize; i += 4) {
        recomp::store_u32(rdram, event.address() + i, 0);
    }
    AudioEvent(rdram, event.address()).set_type(type);
    event.set_slot(slot);
    fill(event);
    recomp::call(rdram, ctx, func_80090E3C, player.events_address(), event.address(), delta);
}
void post(std::uint8_t* rdram, RegisterContext* ctx, const SoundPlayer& player, std::int16_t type, std::uint32_t slot,
          std::int32_t delta) {
    post(rdram, ctx, player, type, slot, delta, [](const SoundEvent&) {});
}

// A request about the target slot; none is made without a target among the slots.
template <typename Fill>
void request(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t player_addr, std::int16_t type, Fill fill) {
    const SoundPlayer player(rdram, player_addr);
    if (!slot_exists(player, player.target())) {
        return;
    }
    post(rdram, ctx, player, type, slot_at(rdram, player, player.target()).address(), 0, fill);
}

std::uint8_t clamp_pan(std::int32_t pan) {
    return static_cast<std::uint8_t>(pan < 0 ? 0 : pan > kMaxPan ? kMaxPan : pan);
}

// One event step of the handler, over the slot it names.
struct Step {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    SoundPlayer player;
    SoundSlot slot;

    std::uint32_t synth() const { return player.synth(); }
    game::Sound sound() const { return game::Sound(rdram, slot.sound()); }
    Envelope envelope() const { return Envelope(rdram, sound().envelope()); }
    bool playing() const { return slot.state() == SoundSlot::kPlaying; }

    // A time stretched by the slot's pitch; one beyond the game's limit never comes.
    std::int32_t scaled(std::int32_t microseconds) const {
        const float quotient = recomp::s32_to_f32(microseconds) / slot.pitch();
        if (recomp::f32_to_f64(quotient) > game::kSoundTimeLimit.load(rdram)) {
            return kNever;
        }
        return recomp::trunc_to_s32(quotient);
    }
    std::int16_t level(std::int32_t scale) const { return static_cast<std::int16_t>(slot.volume() * scale / kMaxLevel); }

    void send_pan() const {
        recomp::call(rdram, ctx, func_800094C0, synth(), slot.address(),
                     clamp_pan(slot.pan() + sound().sample_pan() - kCentrePan));
    }
    void send_volume(std::int16_t volume, std::int32_t ramp) const {
        recomp::call(rdram, ctx, func_800911E0, synth(), slot.address(), volume, ramp);
    }

    void play() const {
        if (slot.state() != SoundSlot::kStopped || slot.sound() == 0) {
            return;
        }
        recomp::Frame frame(ctx, 0x28);
        const game::VoiceConfig config(rdram, frame.at(0x18));
        config.set_priority(slot.priority());
        config.set_effect_bus(0);
        config.set_unity_pitch(0);
        recomp::call(rdram, ctx, func_800913F8, synth(), slot.address(), config.address());
        recomp::call(rdram, ctx, func_8009D110, synth(), slot.address(), sound().wave_table());
        slot.set_state(SoundSlot::kPlaying);
        send_pan();
        send_volume(level(envelope().attack_volume()), envelope().attack_time());
        recomp::call(rdram, ctx, func_80091280, synth(), slot.address(), slot.pitch());
        recomp::call(rdram, ctx, func_80091630, synth(), slot.address(), slot.fx_mix());
        post(rdram, ctx, player, SoundPlayer::kDecay, slot.address(), scaled(envelope().attack_time()));
    }
    void decay() const {
        if (envelope().decay_time() == Envelope::kHold) {
            return;
        }
        const std::int32_t d = scaled(envelope().decay_time());
        send_volume(level(envelope().decay_volume()), d);
        post(rdram, ctx, player, SoundPlayer::kStop, slot.address(), d);
    }
    void stop() const {
        if (!playing() || slot.sound() == 0) {
            return;
        }
        const std::int32_t d = scaled(envelope().release_time());
        send_volume(0, d);
        if (d == 0) {
            end();
            return;
        }
        post(rdram, ctx, player, SoundPlayer::kEnd, slot.address(), d);
        slot.set_state(SoundSlot::kStopping);
    }
    void end() const {
        recomp::call(rdram, ctx, func_800910B0, synth(), slot.address());
        recomp::call(rdram, ctx, func_80091130, synth(), slot.address());
        {
            // The event removal takes its queue and slot in s2 and s3 and uses s0 to s4 freely.
            const recomp::CalleeSaved saved(ctx);
            recomp::set_registers(ctx, {{reg::s2, player.events_address()}, {reg::s3, slot.address()}});
            recomp::call(rdram, ctx, func_8008E9F0);
        }
        slot.set_state(SoundSlot::kStopped);
    }
};

}  // namespace sound_player
}  // namespace

// Creates the sound player from its configuration: its slots and event queue from the heap, a
// place on the synthesizer's player list and the housekeeping event that keeps its handler due.
// A block the heap cannot give is reported and left empty (no slots, or a queue of no items).
void func_8008EFC4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr, config_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const SoundPlayer player(rdram, player_addr);
    const game::SoundPlayerConfig config(rdram, config_addr);
    player.set_slot_count(config.slots());
    player.set_target(SoundPlayer::kNoTarget);
    player.set_frame_time(SoundPlayer::kDefaultFrameTime);
    const std::uint32_t slots = game::audio::allocate(rdram, ctx, config.heap(), config.slots(), SoundSlot::kSize);
    if (slots == 0 && config.slots() > 0) {
        std::fprintf(stderr, "The sound player's %d slots do not fit in the audio heap; it plays no sounds\n",
                     config.slots());
        player.set_slot_count(0);
    }
    player.set_slots(slots);
    for (std::int32_t i = 0; i < player.slot_count(); i++) {
        slot_at(rdram, player, i).set_sound(0);
    }
    game::audio::set_up_events(rdram, ctx, config.heap(), player.events_address(), config.events(), "The sound player");
    player.set_synth(game::kAudioLibraryGlobals.load(rdram));
    game::audio::join_synthesizer(rdram, ctx, player.synth(), player_addr, kHandler);
    post(rdram, ctx, player, SoundPlayer::kHousekeeping, 0, player.frame_time());
    player.set_next_delta(
        recomp::call(rdram, ctx, func_80090F60, player.events_address(), player.next_event_address()));
}

// Puts a sound on the first free slot: default priority, stopped, centred, unbent, at the
// sound's own volume; the slot's index, or -1 when every slot holds a sound, there is no sound
// (0), or the sound's records lie outside memory (reported).
void func_8008F100(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr, sound_addr] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const SoundPlayer player(rdram, player_addr);
    recomp::set_result(ctx, -1);
    if (sound_addr == 0 || !game::audio::bank_record_valid(sound_addr, game::Sound::kSize, "sound") ||
        !game::audio::bank_record_valid(game::Sound(rdram, sound_addr).envelope(), Envelope::kDecayVolume + 1,
                                        "envelope")) {
        return;
    }
    const game::Sound sound(rdram, sound_addr);
    for (std::int32_t i = 0; i < player.slot_count(); i++) {
        const SoundSlot slot = slot_at(rdram, player, i);
        if (slot.sound() != 0) {
            continue;
        }
        slot.set_sound(sound_addr);
        slot.set_priority(kDefaultPriority);
        slot.set_state(SoundSlot::kStopped);
        slot.set_pan(kCentrePan);
        slot.set_fx_mix(0);
        slot.set_pitch(1.0f);
        slot.set_volume(static_cast<std::int16_t>(sound.sample_volume() * kFullVolume / kMaxLevel));
        recomp::set_result(ctx, i);
        return;
    }
}

// Frees a stopped slot; the target no longer names it. A slot still sounding stays.
void func_8008F320(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr, index] = recomp::args<std::uint32_t, std::int16_t>(rdram, ctx);
    const SoundPlayer player(rdram, player_addr);
    if (!slot_exists(player, index) || slot_at(rdram, player, index).state() != SoundSlot::kStopped) {
        return;
    }
    slot_at(rdram, player, index).set_sound(0);
    if (player.target() == index) {
        player.set_target(SoundPlayer::kNoTarget);
    }
}

// Selects the slot that the state query and the requests address.
void func_8008E9D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [player_addr, index] = recomp::args<std::uint32_t, std::int16_t>(rdram, ctx);
    SoundPlayer(rdram, player_addr).set_target(index);
}

// The target slot's state; without a target among the slots, stopped.
void func_8008D100(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const SoundPlayer player(rdram, player_addr);
    recomp::set_result(ctx, slot_exists(player, player.target()) ? slot_at(rdram, player, player.target()).state()
                                                                 : SoundSlot::kStopped);
}

// Asks for the target slot to play, when it is stopped.
void func_8008F370(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    const SoundPlayer player(rdram, player_addr);
    if (slot_exists(player, player.target()) && slot_at(rdram, player, player.target()).state() == SoundSlot::kStopped) {
        request(rdram, ctx, player_addr, SoundPlayer::kPlay, [](const SoundEvent&) {});
    }
}

// Asks for the target slot to stop.
void func_8008D120(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    request(rdram, ctx, player_addr, SoundPlayer::kStop, [](const SoundEvent&) {});
}

// Asks for a pan of the target slot.
void func_8008F260(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr, pan] = recomp::args<std::uint32_t, std::uint8_t>(rdram, ctx);
    request(rdram, ctx, player_addr, SoundPlayer::kPan,
            [rdram, pan = pan](const SoundEvent& e) { recomp::store_u8(rdram, e.value_address(), pan); });
}

// Asks for a volume of the target slot.
void func_8008F2C0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr, volume] = recomp::args<std::uint32_t, std::int16_t>(rdram, ctx);
    request(rdram, ctx, player_addr, SoundPlayer::kVolume,
            [rdram, volume = volume](const SoundEvent& e) { recomp::store_s16(rdram, e.value_address(), volume); });
}

// Asks for a pitch ratio of the target slot.
void func_8008F200(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr, pitch] = recomp::args<std::uint32_t, float>(rdram, ctx);
    request(rdram, ctx, player_addr, SoundPlayer::kPitch,
            [rdram, pitch = pitch](const SoundEvent& e) { recomp::store_f32(rdram, e.value_address(), pitch); });
}

// Asks for an effect mix of the target slot.
void func_8008F1A0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr, effect_mix] = recomp::args<std::uint32_t, std::uint8_t>(rdram, ctx);
    request(rdram, ctx, player_addr, SoundPlayer::kEffectMix,
            [rdram, effect_mix = effect_mix](const SoundEvent& e) { recomp::store_u8(rdram, e.value_address(), effect_mix); });
}

// Removes every queued event that names a slot (queue in s2, slot in s3); later events keep
// their times.
void func_8008E9F0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [queue_addr, slot] = recomp::registers<std::uint32_t, std::uint32_t>(ctx, reg::s2, reg::s3);
    const game::EventQueue queue(rdram, queue_addr);
    game::audio::ListWalk events("A player's event queue", game::EventListItem::kSize);
    for (std::uint32_t at = events.step(queue.events()); at != 0;) {
        const game::EventListItem item(rdram, at);
        const std::uint32_t next = item.next();
        if (SoundEvent(rdram, game::audio::queued_event(rdram, at).address()).slot() == slot) {
            game::audio::drop_queued(rdram, ctx, queue, item);
        }
        at = events.step(next);
    }
}

// The sound player's handler: applies every event that is due, then returns the microseconds
// until the next one. An empty queue gets a housekeeping event first, so the handler is due again
// within a frame time.
void _handleEvent(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_player;
    const auto [player_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const SoundPlayer player(rdram, player_addr);
    const AudioEvent event = player.next_event();
    auto take = [&] {
        return recomp::call(rdram, ctx, func_80090F60, player.events_address(), player.next_event_address());
    };
    std::int32_t delta = 0;
    do {
        const SoundEvent payload(rdram, event.address());
        const Step step{rdram, ctx, player, SoundSlot(rdram, payload.slot())};
        const std::uint32_t value = payload.value_address();
        switch (event.type()) {
            case SoundPlayer::kHousekeeping:
                post(rdram, ctx, player, SoundPlayer::kHousekeeping, 0, player.frame_time());
                break;
            case SoundPlayer::kPlay:
                step.play();
                break;
            case SoundPlayer::kDecay:
                step.decay();
                break;
            case SoundPlayer::kStop:
                step.stop();
                break;
            case SoundPlayer::kEnd:
                step.end();
                break;
            case SoundPlayer::kPan:
                step.slot.set_pan(recomp::load_u8(rdram, value));
                if (step.playing() && step.slot.sound() != 0) {
                    step.send_pan();
                }
                break;
            case SoundPlayer::kVolume:
                step.slot.set_volume(recomp::load_s16(rdram, value));
                if (step.playing() && step.slot.sound() != 0) {
                    step.send_volume(step.level(step.envelope().decay_volume()), kLevelRamp);
                }
                break;
            case SoundPlayer::kPitch: {
                const float pitch = recomp::load_f32(rdram, value);
                const bool too_low = recomp::f32_to_f64(pitch) < game::kSoundPitchMinimum.load(rdram);
                step.slot.set_pitch(too_low ? game::kSoundPitchFloor.load(rdram) : pitch);
                if (step.playing()) {
                    recomp::call(rdram, ctx, func_80091280, step.synth(), step.slot.address(), step.slot.pitch());
                }
                break;
            }
            case SoundPlayer::kEffectMix:
                step.slot.set_fx_mix(recomp::load_u8(rdram, value));
                if (step.playing()) {
                    recomp::call(rdram, ctx, func_80091630, step.synth(), step.slot.address(), step.slot.fx_mix());
                }
                break;
            default:
                break;
        }
        delta = take();
        if (delta == 0 && event.type() == AudioEvent::kNone) {
            post(rdram, ctx, player, SoundPlayer::kHousekeeping, 0, player.frame_time());
            delta = take();
            if (delta == 0 && event.type() == AudioEvent::kNone) {
                // A queue without items: nothing will ever be due, so come back after a frame.
                delta = player.frame_time();
            }
        }
    } while (delta == 0);
    player.set_next_delta(delta);
    player.set_current_time(player.current_time() + delta);
    recomp::set_result(ctx, delta);
}
