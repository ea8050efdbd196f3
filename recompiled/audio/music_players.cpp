// The two music players: the request functions game code calls, the sequence load and the music
// state machine, which turns the requests into sequence-player events once per frame. All run on
// game threads, one at a time (the game-loop thread, and any thread that requests music); the
// sequence players consume the events on the audio thread.
#include <cstdio>
#include <optional>

#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recomp/report_once.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "shared/character_input.hpp"
#include "shared/routines.hpp"

using game::MusicPlayer;
using game::SequencePlayer;

namespace {
namespace music_players {

constexpr std::uint32_t kMidiChannels = 16;
constexpr std::uint32_t kCentrePan = 64;
constexpr std::int32_t kMaxVolume = 0x7FFF;
constexpr std::uint16_t kMusicDebugKeys = 0x10;
constexpr std::uint32_t kSecondCharacter = 1;
constexpr std::uint32_t kDumpKey = 13, kFadeInKey = 15;  // hold counters of the debug pad
constexpr std::uint16_t kDebugFadeFrames = 256;
constexpr std::uint32_t kCompactSequenceMarkerBytes = 236;
constexpr std::int32_t kMessagesPerLoadCheck = 2;
constexpr std::int32_t kPiRead = 0, kNormalPriority = 0;

// The player named by the low byte of an argument, when it is 0 or 1.
bool player_index(std::uint32_t arg, std::uint32_t& index) {
    index = arg & 0xFF;
    return index < game::kMusicPlayers.count();
}

MusicPlayer player_at(std::uint8_t* rdram, std::uint32_t index) {
    return MusicPlayer::element(rdram, game::kMusicPlayers, index);
}

// A fade over 0 frames is taken as a fade over one.
std::uint32_t fade_frames(std::uint16_t frames) { return frames == 0 ? 1u : frames; }

// The state to take once the sequence plays: fading in when a fade count is set.
std::int32_t state_after_start(const MusicPlayer& player) {
    return player.fade_frames() != 0 ? MusicPlayer::kFadingIn : MusicPlayer::kIdle;
}

// State 4: waits for this player's load; a completion that belongs to the other player is put back
// on the queue for it.
void check_load(std::uint8_t* rdram, RegisterContext* ctx, const MusicPlayer& player, std::uint32_t received) {
    std::uint32_t others[kMessagesPerLoadCheck];
    std::int32_t other_count = 0;
    for (std::int32_t i = 0; i < kMessagesPerLoadCheck; i++) {
        if (recomp::call<std::int32_t>(rdram, ctx, osRecvMesg_recomp, game::kSequenceLoadQueue.address, received, 0) == -1) {
            break;
        }
        const std::uint32_t message = recomp::load_u32(rdram, received);
        if (message != player.io_message()) {
            others[other_count++] = message;
            continue;
        }
        recomp::call(rdram, ctx, func_8008E3DC, player.sequence(), player.buffer());
        recomp::call(rdram, ctx, func_8008E940, player.sequence_player(), player.sequence());
        recomp::call(rdram, ctx, func_8008DE50, player.sequence_player());
        player.set_state(state_after_start(player));
        break;
    }
    for (std::int32_t i = 0; i < other_count; i++) {
        recomp::call(rdram, ctx, osSendMesg_recomp, game::kSequenceLoadQueue.address, others[i], 0);
    }
}

// One player's step of the state machine.
void step_player(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t index, std::uint32_t marker,
                 std::uint32_t received) {
    const MusicPlayer player = player_at(rdram, index);
    const std::uint32_t sp = player.sequence_player();
    recomp::call(rdram, ctx, func_8008DE10, sp, std::int32_t{player.volume()});
    const std::int32_t sp_state = SequencePlayer(rdram, sp).state();
    switch (player.state()) {
    case MusicPlayer::kStopRequest:
        recomp::call(rdram, ctx, func_8008D0D0, sp);
        player.set_state(MusicPlayer::kIdle);
        break;
    case MusicPlayer::kPlayRequest:
        if (sp_state != SequencePlayer::kStopped) {
            recomp::call(rdram, ctx, func_8008D0D0, sp);
            player.set_state(MusicPlayer::kWaitForStop);
            break;
        }
        [[fallthrough]];
    case MusicPlayer::kWaitForStop:
        if (sp_state != SequencePlayer::kStopped) {
            break;
        }
        if (player.requested() == player.loaded()) {
            recomp::call(rdram, ctx, func_8008E4F0, player.sequence(), marker, 0u);
            recomp::call(rdram, ctx, func_8008DF20, player.sequence(), marker);
            recomp::call(rdram, ctx, func_8008DE50, sp);
            player.set_state(state_after_start(player));
        } else {
            recomp::call(rdram, ctx, func_800079B0, index);
            player.set_state(MusicPlayer::kWaitForLoad);
        }
        break;
    case MusicPlayer::kWaitForLoad:
        check_load(rdram, ctx, player, received);
        break;
    case MusicPlayer::kPauseRequest:
        recomp::call(rdram, ctx, func_8008D0D0, sp);
        player.set_state(MusicPlayer::kPaused);
        break;
    case MusicPlayer::kResumeRequest:
        recomp::call(rdram, ctx, func_8008DE50, sp);
        player.set_state(MusicPlayer::kIdle);
        break;
    case MusicPlayer::kFadingOut:
        if (sp_state != SequencePlayer::kPlaying) {
            player.set_fade_frames(0);
            player.set_volume(MusicPlayer::kFullVolume);
            player.set_state(MusicPlayer::kIdle);
            break;
        }
        if (player.fade_frames() != 0) {
            player.set_fade_frames(static_cast<std::uint16_t>(player.fade_frames() - 1));
            player.set_volume(static_cast<std::int16_t>(player.volume() - player.fade_step()));
        }
        if (player.fade_frames() == 0) {
            recomp::call(rdram, ctx, func_8008D0D0, sp);
            player.set_state(MusicPlayer::kIdle);
        }
        break;
    case MusicPlayer::kFadingIn:
        if (sp_state != SequencePlayer::kPlaying) {
            break;
        }
        if (player.fade_frames() != 0) {
            const std::int32_t raised = std::int32_t{player.volume()} + std::int32_t{player.fade_step()};
            player.set_volume(static_cast<std::int16_t>(raised > kMaxVolume ? kMaxVolume : raised));
            player.set_fade_frames(static_cast<std::uint16_t>(player.fade_frames() - 1));
        }
        if (player.fade_frames() == 0) {
            player.set_state(MusicPlayer::kIdle);
        }
        break;
    default:
        break;  // idle, paused, and values the driver does not know
    }
}

}  // namespace music_players
}  // namespace

// Play request: a0 sequence number, a1 player; refused for an unknown sequence or player.
void func_800073C0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [sequence, player_arg] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    const std::int16_t count = game::SequenceFile(rdram, game::kSequenceBank.load(rdram)).count();
    std::uint32_t index = 0;
    if (sequence < 0 || sequence >= count || !player_index(player_arg, index)) {
        return;
    }
    const MusicPlayer player = player_at(rdram, index);
    player.set_requested(sequence);
    player.set_state(MusicPlayer::kPlayRequest);
}

// Play with fade-in: a0 sequence number, a1 frames, a2 player.
void func_800075A0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [sequence, frames, player_arg] = recomp::args<std::int16_t, std::uint16_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    game::play_music(rdram, ctx, std::int32_t{sequence}, player_arg);
    std::uint32_t index = 0;
    if (!player_index(player_arg, index)) {
        return;
    }
    const MusicPlayer player = player_at(rdram, index);
    player.set_volume(0);
    player.set_fade_step(static_cast<std::uint16_t>(std::uint32_t{MusicPlayer::kFullVolume} / fade_frames(frames)));
    player.set_fade_frames(static_cast<std::uint16_t>(fade_frames(frames)));
}

// Fade out: a0 frames, a1 player; the music stops when the volume has come down.
void func_80007520(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [frames, player_arg] = recomp::args<std::uint16_t, std::uint32_t>(rdram, ctx);
    std::uint32_t index = 0;
    if (!player_index(player_arg, index)) {
        return;
    }
    const MusicPlayer player = player_at(rdram, index);
    player.set_state(MusicPlayer::kFadingOut);
    player.set_fade_frames(static_cast<std::uint16_t>(fade_frames(frames)));
    player.set_fade_step(static_cast<std::uint16_t>(std::int32_t{player.volume()} /
                                                    static_cast<std::int32_t>(fade_frames(frames))));
}

namespace {
namespace music_players {
void set_state_request(std::uint8_t* rdram, std::uint32_t player_arg, std::int32_t state) {
    std::uint32_t index = 0;
    if (player_index(player_arg, index)) {
        player_at(rdram, index).set_state(state);
    }
}
}  // namespace music_players
}  // namespace

// Stop request: a0 player.
void func_80007648(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [player_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    set_state_request(rdram, player_arg, MusicPlayer::kStopRequest);
}

// Pause request: a0 player.
void func_8000767C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [player_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    set_state_request(rdram, player_arg, MusicPlayer::kPauseRequest);
}

// Resume request: a0 player.
void func_800076B0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [player_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    set_state_request(rdram, player_arg, MusicPlayer::kResumeRequest);
}

// Music volume: a0 volume, a1 player.
void func_800076E4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [volume, player_arg] = recomp::args<std::int16_t, std::uint32_t>(rdram, ctx);
    std::uint32_t index = 0;
    if (player_index(player_arg, index)) {
        player_at(rdram, index).set_volume(volume);
    }
}

namespace {
namespace music_players {
// Posts a pan controller on MIDI channels 0 to 15 of a player: the centre, or each channel's
// stored pan.
void post_channel_pans(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t player_arg, bool stored) {
    recomp::Frame frame(ctx, 0x20);
    std::uint32_t index = 0;
    if (!player_index(player_arg, index)) {
        return;
    }
    const std::uint32_t sp = player_at(rdram, index).sequence_player();
    for (std::uint32_t channel = 0; channel < kMidiChannels; channel++) {
        const std::uint32_t channels = SequencePlayer(rdram, sp).channels();
        const std::uint32_t pan =
            stored ? std::uint32_t{game::ChannelState::element(rdram, channels, channel).pan()} : kCentrePan;
        recomp::call(rdram, ctx, func_8008DCC0, sp, channel, pan);
    }
}
}  // namespace music_players
}  // namespace

// Centre every channel: a0 player; posts a centre pan on MIDI channels 0 to 15.
void func_800074A8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [player_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    post_channel_pans(rdram, ctx, player_arg, false);
}

// Restore the channel pans: a0 player; posts each MIDI channel's stored pan again.
void func_8000741C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [player_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    post_channel_pans(rdram, ctx, player_arg, true);
}

// Sequence load: a0 player; starts the ROM read of the requested sequence into the player's buffer.
void func_800079B0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    const auto [player_arg] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const MusicPlayer player = player_at(rdram, player_arg & 0xFF);
    const game::SequenceEntry entry = game::SequenceEntry::element(
        rdram, game::kSequenceBank.load(rdram) + game::SequenceFile::kSize,
        static_cast<std::uint32_t>(player.requested()));
    std::uint32_t length = static_cast<std::uint32_t>(entry.length());
    if ((length & 1) != 0) {
        length++;
    }
    if (length > MusicPlayer::kBufferBytes) {
        // The buffer holds no more; the rest of the sequence is not read over the memory behind it.
        char text[160];
        std::snprintf(text, sizeof text, "Sequence %d is %u bytes, more than the music buffer's %u; only its start is loaded",
                      player.requested(), length, MusicPlayer::kBufferBytes);
        recomp::report_once("music players: a sequence longer than the buffer", text);
        length = MusicPlayer::kBufferBytes;
    }
    recomp::call(rdram, ctx, func_8006CEB0, player.buffer(), length);
    recomp::call(rdram, ctx, osPiStartDma_recomp, player.io_message(), kNormalPriority, kPiRead, entry.offset(),
                 player.buffer(), length, game::kSequenceLoadQueue.address);
    player.set_loaded(player.requested());
}

// Music state machine: once per frame, the debug keys, then each player's volume and state.
void func_80007A68(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    recomp::Frame frame(ctx, 0x118);
    const std::uint32_t marker = frame.at(0x18);
    const std::uint32_t received = frame.at(0x18 + kCompactSequenceMarkerBytes);
    const bool debug_keys = (game::kDebugSwitch.load(rdram) & kMusicDebugKeys) != 0;
    if (const auto input = debug_keys ? game::character_input(rdram, kSecondCharacter) : std::nullopt) {
        const MusicPlayer first = player_at(rdram, 0);
        if (input->hold(kDumpKey) != 0) {
            recomp::call(rdram, ctx, func_800067E0, SequencePlayer(rdram, first.sequence_player()).events_address());
            game::fade_out_music(rdram, ctx, std::uint32_t{kDebugFadeFrames}, 0u);
            game::kMusicDebugFadeLatch.store(rdram, 0);
        }
        if (input->hold(kFadeInKey) != 0 && first.state() == MusicPlayer::kIdle &&
            game::kMusicDebugFadeLatch.load(rdram) == 0) {
            recomp::call(rdram, ctx, func_800075A0, 0u, std::uint32_t{kDebugFadeFrames}, 0u);
            game::kMusicDebugFadeLatch.store(rdram, 1);
        }
    }
    for (std::uint32_t index = 0; index < game::kMusicPlayers.count(); index++) {
        step_player(rdram, ctx, index, marker, received);
    }
}

// Stop all audio: posts a stop to every sequence player and sound slot that is not at rest;
// v0 the number of stops posted.
void func_80006924(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace music_players;
    recomp::Frame frame(ctx, 0x28);
    std::int32_t posted = 0;
    for (std::uint32_t index = 0; index < game::kMusicPlayers.count(); index++) {
        const std::uint32_t sp = player_at(rdram, index).sequence_player();
        if (SequencePlayer(rdram, sp).state() != SequencePlayer::kStopped) {
            recomp::call(rdram, ctx, func_8008D0D0, sp);
            posted++;
        }
    }
    for (std::uint32_t n = 0; n < game::kSfxChannels.count(); n++) {
        const game::SfxChannel channel = game::SfxChannel::element(rdram, game::kSfxChannels, n);
        recomp::call(rdram, ctx, func_8008E9D0, channel.player(), std::int32_t{channel.slot()});
        if (recomp::call<std::int32_t>(rdram, ctx, func_8008D100, channel.player()) != 0) {
            recomp::call(rdram, ctx, func_8008D120, channel.player());
            posted++;
        }
    }
    recomp::set_result(ctx, static_cast<std::int16_t>(posted));
}
