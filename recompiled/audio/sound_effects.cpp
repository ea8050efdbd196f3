// The six sound-effect channels: the request functions game code calls, their start-up and the
// per-frame update that turns them into sound-player events. All run on game threads, one at a
// time (the main thread at start-up, then the game-loop thread and the code it runs); the sound
// player consumes the events on the audio thread.
#include <cstdio>

#include "audio/heap_allocation.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/routines.hpp"

using game::SfxChannel;

namespace {
namespace sound_effects {

constexpr std::int32_t kSlots = 6, kPlayerEvents = 128;
constexpr std::uint32_t kSoundPlayerBytes = 84;
constexpr std::uint8_t kCentrePan = 64;
constexpr std::uint8_t kStartupByte = 5;
constexpr std::int16_t kMaxVolume = 0x7FFF;
constexpr std::int16_t kFollowDistance = 5000;
constexpr float kLowPitch = 0.5f, kFullPitch = 1.0f;
constexpr std::int32_t kSlotPlaying = 1, kSlotStopped = 0;
constexpr std::uint8_t kFullPitchBit = 0x08, kVolumeClassBits = 0x07;
constexpr std::int32_t kVolumeClassStep = 4096, kVolumeClassBase = 4095;
constexpr std::uint32_t kFirstSubstitute = 1;
constexpr double kFullTurn = 360.0;

SfxChannel channel_at(std::uint8_t* rdram, std::uint32_t n) {
    return SfxChannel::element(rdram, game::kSfxChannels, n);
}

// The two bytes of a sound id's table entry: effect-mix base, then the class and priority bits.
std::uint8_t mix_base(const std::uint8_t* rdram, std::int16_t id) {
    return recomp::load_u8(rdram, game::kSoundEffectTable + 2 * static_cast<std::uint32_t>(static_cast<std::int32_t>(id)));
}
std::uint8_t class_bits(const std::uint8_t* rdram, std::int16_t id) {
    return recomp::load_u8(rdram,
                           game::kSoundEffectTable + 2 * static_cast<std::uint32_t>(static_cast<std::int32_t>(id)) + 1);
}
std::int16_t class_volume(const std::uint8_t* rdram, std::int16_t id) {
    return static_cast<std::int16_t>((class_bits(rdram, id) & kVolumeClassBits) * kVolumeClassStep + kVolumeClassBase);
}

// The number of valid sound ids: the effects instrument's sound count, or 0 when the bank file
// was never set up and the instrument word leads nowhere.
std::int32_t sound_count(const std::uint8_t* rdram) {
    const std::uint32_t instrument = game::kSoundBank.load(rdram);
    if (!recomp::console_memory_range_valid(instrument, game::Instrument::kSounds)) {
        return 0;
    }
    return game::Instrument(const_cast<std::uint8_t*>(rdram), instrument).sound_count();
}

// The sound of sound id id in the effects instrument's list.
std::uint32_t sound_of(const std::uint8_t* rdram, std::int16_t id) {
    const game::Instrument instrument(const_cast<std::uint8_t*>(rdram), game::kSoundBank.load(rdram));
    return recomp::load_u32(rdram, instrument.sounds_address() + 4 * static_cast<std::uint32_t>(static_cast<std::int32_t>(id)));
}

// Selects the channel's slot in the sound player and reads its state.
std::int32_t slot_state(std::uint8_t* rdram, RegisterContext* ctx, const SfxChannel& channel) {
    recomp::call(rdram, ctx, func_8008E9D0, channel.player(), std::int32_t{channel.slot()});
    return recomp::call<std::int32_t>(rdram, ctx, func_8008D100, channel.player());
}

// Volume and pan of a sound at (x, y, z) into the two addresses, by the positional rule.
void place(std::uint8_t* rdram, RegisterContext* ctx, float x, float y, float z, std::int16_t distance,
           std::int16_t max_volume, std::uint32_t pan_addr, std::uint32_t volume_addr) {
    recomp::Frame frame(ctx, 0x20);
    recomp::call(rdram, ctx, func_80008720, x, y, recomp::float_bits(z), std::int32_t{distance},
                 std::int32_t{max_volume}, pan_addr, volume_addr);
}

// The start shared by the play functions: a known sound id and channel, then the channel choice.
// False when the request is refused or dropped.
bool take_channel(std::uint8_t* rdram, RegisterContext* ctx, std::int16_t id, std::uint32_t channel_arg,
                  std::uint32_t& taken) {
    if (id < 0 || id >= sound_count(rdram) || (channel_arg & 0xFF) >= game::kSfxChannels.count()) {
        return false;
    }
    const std::int16_t chosen = recomp::call<std::int16_t>(rdram, ctx, func_80008A30, std::int32_t{id}, channel_arg);
    taken = static_cast<std::uint32_t>(std::int32_t{chosen});
    return chosen >= 0;
}

}  // namespace sound_effects
}  // namespace

// Sound-effect start-up: the effects bank and instrument, the sound player and the six channels.
void func_800090E4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    recomp::Frame frame(ctx, 0x30);
    // A bank file that was not set up holds offsets here: such words are not followed, and no
    // sound id is valid then.
    const std::uint32_t file = game::kSfxBankFile.load(rdram);
    const std::uint32_t bank =
        recomp::console_memory_range_valid(file, game::BankFile::kBanks + 4) ? recomp::load_u32(rdram, file + game::BankFile::kBanks) : 0;
    game::kSfxBank.store(rdram, bank);
    const std::uint32_t instrument = recomp::console_memory_range_valid(bank, game::Bank::kInstruments + 4) ? game::Bank(rdram, bank).instruments() : 0;
    game::kSoundBank.store(rdram, instrument);
    const std::uint32_t first_sound =
        recomp::console_memory_range_valid(instrument, game::Instrument::kSounds + 4) ? game::Instrument(rdram, instrument).sounds() : 0;
    game::kSfxLastSound.store(rdram, first_sound);
    if (first_sound == 0) {
        std::fprintf(stderr, "The sound-effect bank is not set up (its records lie outside memory); no sound effect plays\n");
    }

    const std::uint32_t player = game::audio::allocate(rdram, ctx, game::kAudioHeap, 1, kSoundPlayerBytes);
    const game::SoundPlayerConfig config(rdram, frame.at(0x20));
    config.set_slots(kSlots);
    config.set_events(kPlayerEvents);
    config.set_heap(game::kAudioHeap);
    recomp::call(rdram, ctx, func_8008EFC4, player, config.address());

    for (std::uint32_t n = 0; n < game::kSfxChannels.count(); n++) {
        const SfxChannel channel = channel_at(rdram, n);
        channel.set_player(player);
        channel.set_requested(0);
        channel.set_started(0);
        channel.set_slot(recomp::call<std::int16_t>(rdram, ctx, func_8008F100, player, first_sound));
        channel.set_command(SfxChannel::kNothing);
        channel.set_volume(kMaxVolume);
        channel.set_pan(kCentrePan);
        channel.set_mix_offset(0);
        channel.set_unknown_0x14(kStartupByte);
        channel.set_pitch(kLowPitch);
        for (std::uint32_t i = 0; i < SfxChannel::kPointCount; i++) {
            channel.set_point(i, 0.0f);
        }
        channel.set_max_volume(0);
        channel.set_object(SfxChannel::kNoObject);
        channel.set_distance(0);
    }
}

// Channel choice: a0 sound id, a1 requested channel; takes that channel unless a sound of higher
// priority plays there, else the first idle channel of 1 to 5. v0 the channel or -1.
void func_80008A30(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [id, channel_arg] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const std::uint32_t requested = channel_arg & 0xFF;
    const SfxChannel wanted = channel_at(rdram, requested);
    const std::int32_t state = slot_state(rdram, ctx, wanted);
    const std::uint8_t new_priority = class_bits(rdram, id) >> 4;
    const std::uint8_t current_priority = class_bits(rdram, wanted.requested()) >> 4;
    std::int32_t taken = -1;
    if (state != kSlotPlaying || new_priority >= current_priority) {
        taken = static_cast<std::int32_t>(requested);
    } else {
        for (std::uint32_t n = kFirstSubstitute; n < game::kSfxChannels.count(); n++) {
            if (slot_state(rdram, ctx, channel_at(rdram, n)) != kSlotPlaying) {
                taken = static_cast<std::int32_t>(n);
                break;
            }
        }
    }
    if (taken >= 0) {
        const SfxChannel channel = channel_at(rdram, static_cast<std::uint32_t>(taken));
        channel.set_requested(id);
        channel.set_pitch((class_bits(rdram, id) & kFullPitchBit) != 0 ? kFullPitch : kLowPitch);
        channel.set_command(SfxChannel::kStopAndStart);
    }
    recomp::set_result(ctx, static_cast<std::int16_t>(taken));
}

// Play a sound: a0 sound id, a1 channel; a plain sound at its class volume, centred.
void func_80008C6C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [id, channel_arg] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    std::uint32_t taken = 0;
    if (!take_channel(rdram, ctx, id, channel_arg, taken)) {
        return;
    }
    const SfxChannel channel = channel_at(rdram, taken);
    channel.set_volume(class_volume(rdram, id));
    channel.set_pan(kCentrePan);
    channel.set_object(SfxChannel::kNoObject);
    channel.set_max_volume(0);
}

// Play a sound at a point: a0 sound id, a1 channel, a2 audible distance, a3 maximum volume,
// stack x, y, z.
void func_80008D24(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [id, channel_arg, distance, max_volume, x, y, z] =
        recomp::args<std::int16_t, std::uint32_t, std::int16_t, std::int16_t, float, float, float>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    std::uint32_t taken = 0;
    if (!take_channel(rdram, ctx, id, channel_arg, taken)) {
        return;
    }
    const SfxChannel channel = channel_at(rdram, taken);
    place(rdram, ctx, x, y, z, distance, max_volume, channel.pan_address(), channel.volume_address());
    channel.set_point(0, x);
    channel.set_point(1, y);
    channel.set_point(2, z);
    channel.set_max_volume(max_volume);
    channel.set_distance(distance);
}

// Play a sound following an object: a0 sound id, a1 channel, a2 object slot.
void func_80008E10(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [id, channel_arg, object] = recomp::args<std::int16_t, std::uint32_t, std::int16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    std::uint32_t taken = 0;
    if (!take_channel(rdram, ctx, id, channel_arg, taken)) {
        return;
    }
    const SfxChannel channel = channel_at(rdram, taken);
    channel.set_max_volume(kMaxVolume);
    channel.set_distance(kFollowDistance);
    const game::GameObject source =
        game::GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(static_cast<std::int32_t>(object)));
    place(rdram, ctx, source.pos(0), source.pos(1), source.pos(2), kFollowDistance, kMaxVolume, channel.pan_address(),
          channel.volume_address());
    channel.set_object(object);
}

// Stop request: a0 channel.
void func_800090B0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [channel_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    if ((channel_arg & 0xFF) < game::kSfxChannels.count()) {
        channel_at(rdram, channel_arg & 0xFF).set_command(SfxChannel::kStop);
    }
}

// Channel volume: a0 volume, a1 channel.
void func_80009088(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [volume, channel_arg] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    channel_at(rdram, channel_arg & 0xFF).set_volume(volume);
}

// Channel pan: a0 pan, a1 channel.
void func_80009060(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [pan, channel_arg] = recomp::args<std::uint8_t, std::uint32_t>(rdram, ctx);
    channel_at(rdram, channel_arg & 0xFF).set_pan(pan);
}

// Channel effect-mix offset: a0 offset, a1 channel.
void func_80009014(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [offset, channel_arg] = recomp::args<std::uint8_t, std::uint32_t>(rdram, ctx);
    channel_at(rdram, channel_arg & 0xFF).set_mix_offset(offset);
}

// Channel pitch: f12 pitch ratio, a1 channel.
void func_8000903C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [pitch, channel_arg] = recomp::args<float, std::uint32_t>(rdram, ctx);
    channel_at(rdram, channel_arg & 0xFF).set_pitch(pitch);
}

// Maximum volume of a positional sound: a0 volume, a1 channel.
void func_80008FC4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [volume, channel_arg] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    channel_at(rdram, channel_arg & 0xFF).set_max_volume(volume);
}

// The same body at its second entry address.
void func_80008FEC(std::uint8_t* rdram, RegisterContext* ctx) { func_80008FC4(rdram, ctx); }

// Silence channels 1 to 5 (their volume field; channel 0 keeps its own).
void func_80008EFC(std::uint8_t* rdram, RegisterContext*) {
    using namespace sound_effects;
    for (std::uint32_t n = kFirstSubstitute; n < game::kSfxChannels.count(); n++) {
        channel_at(rdram, n).set_volume(0);
    }
}

// Restore channels 1 to 5 to the class volume of their requested sounds.
void func_80008F40(std::uint8_t* rdram, RegisterContext*) {
    using namespace sound_effects;
    for (std::uint32_t n = kFirstSubstitute; n < game::kSfxChannels.count(); n++) {
        const SfxChannel channel = channel_at(rdram, n);
        channel.set_volume(class_volume(rdram, channel.requested()));
    }
}

// Per-frame update: posts each channel's effect mix, pitch, volume and pan, and carries out its
// pending stop or start.
void func_80009240(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    recomp::Frame frame(ctx, 0x30);
    const std::uint32_t pan_addr = frame.at(0x28);
    const std::uint32_t volume_addr = frame.at(0x2A);
    for (std::uint32_t n = 0; n < game::kSfxChannels.count(); n++) {
        const SfxChannel channel = channel_at(rdram, n);
        const std::uint32_t player = channel.player();
        recomp::call(rdram, ctx, func_8008E9D0, player, std::int32_t{channel.slot()});
        const std::uint8_t mix = recomp::low_byte(std::uint32_t{mix_base(rdram, channel.requested())} + channel.mix_offset());
        recomp::call(rdram, ctx, func_8008F1A0, player, std::uint32_t{mix});
        recomp::call(rdram, ctx, func_8008F200, player, channel.pitch());

        if (recomp::call<std::int32_t>(rdram, ctx, func_8008D100, player) == kSlotPlaying) {
            bool placed = true;
            if (channel.object() != SfxChannel::kNoObject) {
                const game::GameObject source = game::GameObject::element(
                    rdram, game::kGameObjects, static_cast<std::uint32_t>(static_cast<std::int32_t>(channel.object())));
                place(rdram, ctx, source.pos(0), source.pos(1), source.pos(2), channel.distance(), channel.max_volume(),
                      pan_addr, volume_addr);
            } else if (channel.max_volume() != 0) {
                place(rdram, ctx, channel.point(0), channel.point(1), channel.point(2), channel.distance(),
                      channel.max_volume(), pan_addr, volume_addr);
            } else {
                placed = false;
            }
            const std::uint8_t pan = placed ? recomp::load_u8(rdram, pan_addr) : channel.pan();
            const std::int16_t volume = placed ? recomp::load_s16(rdram, volume_addr) : channel.volume();
            recomp::call(rdram, ctx, func_8008F260, player, std::uint32_t{pan});
            recomp::call(rdram, ctx, func_8008F2C0, player, std::int32_t{volume});
        }

        switch (channel.command()) {
        case SfxChannel::kStop:
            recomp::call(rdram, ctx, func_8008D120, player);
            channel.set_command(SfxChannel::kNothing);
            break;
        case SfxChannel::kStopAndStart:
            recomp::call(rdram, ctx, func_8008D120, player);
            channel.set_command(SfxChannel::kStartWhenStopped);
            [[fallthrough]];
        case SfxChannel::kStartWhenStopped: {
            if (recomp::call<std::int32_t>(rdram, ctx, func_8008D100, player) != kSlotStopped) {
                break;
            }
            recomp::call(rdram, ctx, func_8008F320, player, std::int32_t{channel.slot()});
            const std::uint32_t sound = sound_of(rdram, channel.requested());
            game::kSfxLastSound.store(rdram, sound);
            channel.set_slot(recomp::call<std::int16_t>(rdram, ctx, func_8008F100, player, sound));
            recomp::call(rdram, ctx, func_8008E9D0, player, std::int32_t{channel.slot()});
            recomp::call(rdram, ctx, func_8008F2C0, player, std::int32_t{channel.volume()});
            recomp::call(rdram, ctx, func_8008F260, player, std::uint32_t{channel.pan()});
            recomp::call(rdram, ctx, func_8008F370, player);
            channel.set_command(SfxChannel::kNothing);
            channel.set_started(channel.requested());
            break;
        }
        default:
            break;
        }
    }
}

// Positional volume and pan: f12 x, f14 y, a2 z, a3 audible distance, stack maximum volume and
// the addresses of the pan byte and the volume; seen from the camera's eye towards its target.
void func_80008720(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace sound_effects;
    const auto [x, y, z_bits, distance, max_volume, pan_addr, volume_addr] =
        recomp::args<float, float, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x30);
    const float z = recomp::bits_float(z_bits);
    const game::CameraState camera(rdram, game::kCameraState);
    const float eye_x = camera.eye(0), eye_y = camera.eye(1), eye_z = camera.eye(2);

    const float camera_heading = game::times(recomp::call<float>(rdram, ctx, func_8000B038, eye_x - camera.target(0), eye_z - camera.target(2)), game::kSfxCameraHeadingScale.load(rdram));
    const float source_heading = game::times(recomp::call<float>(rdram, ctx, func_8000B038, eye_x - x, eye_z - z), game::kSfxSourceHeadingScale.load(rdram));
    std::int32_t angle = 0;
    if (source_heading < camera_heading) {
        angle = recomp::trunc_to_s32(
            (recomp::f32_to_f64(source_heading) + kFullTurn - recomp::f32_to_f64(camera_heading)) *
            recomp::f32_to_f64(game::kSfxWrappedAngleScale.load(rdram)));
    } else {
        angle = recomp::trunc_to_s32((source_heading - camera_heading) * game::kSfxAngleScale.load(rdram));
    }
    const std::uint32_t turned = ((static_cast<std::uint32_t>(angle) & 0xFF) + 0xC0) % 256 % 255;
    const std::uint8_t pan = static_cast<std::uint8_t>(turned < 128 ? turned : 127 - (turned - 128));

    const float dx = eye_x - x, dy = eye_y - y, dz = eye_z - z;
    const float flat = game::square_root(rdram, ctx, dz * dz + dx * dx);
    const float range = game::square_root(rdram, ctx, dy * dy + flat * flat);
    const float audible = recomp::s32_to_f32(distance);
    std::int16_t volume = 0;
    if (range > 0.0f && range < audible) {
        const float maximum = recomp::s32_to_f32(max_volume);
        volume = static_cast<std::int16_t>(max_volume - recomp::trunc_to_s32(range * (maximum / audible)));
    }
    recomp::store_u8(rdram, pan_addr, pan);
    recomp::store_s16(rdram, volume_addr, volume);
}
