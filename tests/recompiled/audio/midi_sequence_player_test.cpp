// The MIDI sequence player over synthetic RDRAM: creation, the handler's timer, a small standard
// MIDI file played through the real reader and next-step scheduler (messages at their ticks and
// times, a tempo change, a loop back to a marker, the end), the stop request and stop-now with
// sounding notes, the requests' own fields, and a queue that runs dry. MIDI messages reach a fake
// that logs the player time they were handled at.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "audio_events.hpp"
#include "midi_file.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "sequence_player_fixture.hpp"
#include "support/game_overrides.hpp"

namespace {

using game::AudioEvent;
using game::SequencePlayer;
using game::StandardSequencePlayer;
using test::audio::Queued;

constexpr std::uint32_t kSequence = 0x80420000, kData = 0x80420100, kMarkers = 0x80420400;
constexpr std::uint32_t kScratch = 0x80600000;

struct Heard {
    std::int32_t time;
    std::uint8_t status, data1;
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> g_heard;
void fake_midi(std::uint8_t* rdram, RegisterContext* ctx) {
    const game::MidiEvent event(rdram, recomp::arg_u32(ctx, reg::a1));
    g_heard.push_back({SequencePlayer(rdram, recomp::arg_u32(ctx, reg::a0)).time(), event.status(), event.data1()});
}

std::vector<std::uint32_t> g_released, g_stopped, g_freed;
void fake_kill_test(std::uint8_t* rdram, RegisterContext* ctx) {
    // Only the first sounding note may still be killed.
    const SequencePlayer player(rdram, recomp::arg_u32(ctx, reg::a0));
    recomp::set_result(ctx, game::VoiceState(rdram, player.first_voice()).voice_address() == recomp::arg_u32(ctx, reg::a1));
}
void fake_release(std::uint8_t*, RegisterContext* ctx) {
    EXPECT_EQ(recomp::arg_u32(ctx, reg::a2), 50000u);
    g_released.push_back(recomp::arg_u32(ctx, reg::a1));
}
void fake_stop(std::uint8_t*, RegisterContext* ctx) { g_stopped.push_back(recomp::arg_u32(ctx, reg::a1)); }
void fake_free(std::uint8_t*, RegisterContext* ctx) { g_freed.push_back(recomp::arg_u32(ctx, reg::a1)); }

class MidiSequencePlayerTest : public test::audio::SequencePlayerFixture {
protected:
    MidiSequencePlayerTest() : overrides{{"__handleMIDIMsg", fake_midi}} {
        g_heard.clear();
        recomp::store_f32(rdram, game::kDefaultQuarterNoteUsec, 500000.0f);
        player.set_state(SequencePlayer::kStopped);
        player.set_time(0);
        player.set_frame_time(16000);
        player.set_target(0);
        player.set_bank(0);
        midi.set_loop_count(0);
        midi.current_event().set_type(SequencePlayer::kTickEvent);
    }
    void request(std::int16_t type, std::uint32_t object = 0) {
        test::audio::post(rdram, &ctx, player.events_address(), type, object, 0, kScratch);
    }
    std::int32_t handle() { return recomp::call(rdram, &ctx, __seqpVoiceHandler, kPlayer); }
    // Runs the handler until the player has stopped again, each call due at the time it returned.
    void play_to_the_end() {
        for (int calls = 0; calls < 400; calls++) {
            ASSERT_GT(handle(), 0);
            if (player.state() == SequencePlayer::kStopped) {
                return;
            }
        }
        FAIL() << "the player did not stop";
    }
    void open(const std::vector<std::uint8_t>& track) {
        test::audio::open_sequence(rdram, &ctx, kSequence, kData, test::audio::midi_file(track, 96));
    }

    test::GameOverrides overrides;
    StandardSequencePlayer midi{rdram, kPlayer};
};

// 96 ticks per quarter note at 500000 us: 5208 us a tick; then 1000000 us: 10416 us a tick.
const std::vector<std::uint8_t> kSong = {
    0x00, 0x90, 0x3C, 0x64,                    // tick 0
    0x60, 0x80, 0x3C, 0x00,                    // tick 96
    0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tick 96: 1000000 us per quarter note
    0x30, 0x90, 0x40, 0x64,                    // tick 144
    0x00, 0xFF, 0x2F, 0x00,                    // tick 144: the end
};

TEST_F(MidiSequencePlayerTest, TheTimerKeepsTheHandlerDueEveryFrameTime) {
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(queued(), std::vector<Queued>{});  // the next timer event is the current one
    EXPECT_EQ(midi.current_event().type(), SequencePlayer::kTickEvent);
    EXPECT_EQ(player.time(), 16000);
    EXPECT_EQ(player.next_delta(), 16000);
}

TEST_F(MidiSequencePlayerTest, PlayingASequenceHandlesEachEventAtItsTime) {
    open(kSong);
    request(SequencePlayer::kSequenceEvent, kSequence);  // both handled in one call, in this order
    request(SequencePlayer::kPlayEvent);
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(player.state(), SequencePlayer::kPlaying);
    EXPECT_EQ(player.usec_per_tick(), 5208);
    play_to_the_end();
    EXPECT_EQ(g_heard, (std::vector<Heard>{{0, 0x90, 0x3C}, {96 * 5208, 0x80, 0x3C}, {96 * 5208 + 48 * 10416, 0x90, 0x40}}));
    EXPECT_EQ(player.usec_per_tick(), 10416);
    EXPECT_EQ(player.time(), 16000);  // stop-now set it to 0; the timer then follows
}

TEST_F(MidiSequencePlayerTest, PlayWithoutASequenceSchedulesNothing) {
    request(SequencePlayer::kPlayEvent);
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(player.state(), SequencePlayer::kPlaying);
    EXPECT_EQ(queued(), std::vector<Queued>{});
    EXPECT_EQ(midi.current_event().type(), SequencePlayer::kTickEvent);
}

TEST_F(MidiSequencePlayerTest, ALoopGoesBackToItsStartMarker) {
    open(kSong);
    const std::uint32_t start = kMarkers, end = kMarkers + 0x10;
    recomp::call(rdram, &ctx, func_8009D3B8, kSequence, start, 0u);
    recomp::call(rdram, &ctx, func_8009D3B8, kSequence, end, 96u);
    const game::LoopEvent loop(rdram, kScratch);
    loop.set_start(start);
    loop.set_end(end);
    loop.set_count(1);
    AudioEvent(rdram, kScratch).set_type(StandardSequencePlayer::kLoopEvent);
    recomp::call(rdram, &ctx, func_80090E3C, player.events_address(), kScratch, 0);
    request(SequencePlayer::kSequenceEvent, kSequence);
    request(SequencePlayer::kPlayEvent);
    play_to_the_end();
    EXPECT_EQ(midi.loop_start(), start);
    EXPECT_EQ(midi.loop_count(), 0);
    const std::int32_t bar = 96 * 5208;
    EXPECT_EQ(g_heard, (std::vector<Heard>{{0, 0x90, 0x3C}, {bar, 0x90, 0x3C}, {2 * bar, 0x80, 0x3C},
                                           {2 * bar + 48 * 10416, 0x90, 0x40}}));
}

TEST_F(MidiSequencePlayerTest, StopReleasesTheNotesThenStopNowEndsWhatRemains) {
    test::GameOverrides more{{"func_8008F748", fake_kill_test}, {"func_8008F61C", fake_release},
                             {"func_800910B0", fake_stop}, {"func_80091130", fake_free}};
    g_released.clear();
    g_stopped.clear();
    g_freed.clear();
    const std::uint32_t first = recomp::call<std::uint32_t>(rdram, &ctx, func_8008FA70, kPlayer, 60, 100, 0);
    const std::uint32_t second = recomp::call<std::uint32_t>(rdram, &ctx, func_8008FA70, kPlayer, 64, 100, 1);
    ASSERT_NE(second, 0u);
    const game::VoiceState a(rdram, first), b(rdram, second);
    for (const game::VoiceState& n : {a, b}) {
        game::SynthVoice(rdram, n.voice_address()).set_client_data(n.address());
        n.set_flags(0);
    }
    player.set_state(SequencePlayer::kPlaying);
    test::audio::post(rdram, &ctx, player.events_address(), StandardSequencePlayer::kSequenceStep, 0, 500, kScratch);
    test::audio::post(rdram, &ctx, player.events_address(), SequencePlayer::kMidiMessage, 0, 1000, kScratch);
    request(SequencePlayer::kStopRequest);

    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(player.state(), StandardSequencePlayer::kStopping);
    EXPECT_EQ(g_released, std::vector<std::uint32_t>{a.voice_address()});
    EXPECT_EQ(midi.current_event().type(), SequencePlayer::kTickEvent);
    EXPECT_EQ(queued(), (std::vector<Queued>{{StandardSequencePlayer::kStopNow, 0, 0}}));

    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(player.state(), SequencePlayer::kStopped);
    EXPECT_EQ(g_stopped, (std::vector<std::uint32_t>{a.voice_address(), b.voice_address()}));
    EXPECT_EQ(g_freed, g_stopped);
    EXPECT_EQ(sounding(), std::vector<std::uint32_t>{});
    EXPECT_EQ(player.time(), 16000);
}

TEST_F(MidiSequencePlayerTest, RequestsOutOfStateAreIgnored) {
    request(StandardSequencePlayer::kStopNow);  // not stopping
    request(SequencePlayer::kStopRequest);      // not playing
    handle();
    EXPECT_EQ(player.state(), SequencePlayer::kStopped);
    EXPECT_EQ(queued(), std::vector<Queued>{});
}

TEST_F(MidiSequencePlayerTest, EnvelopeStepAndChannelPriority) {
    const std::uint32_t at = recomp::call<std::uint32_t>(rdram, &ctx, func_8008FA70, kPlayer, 60, 100, 3);
    const game::VoiceState note(rdram, at);
    game::SynthVoice(rdram, note.voice_address()).set_client_data(at);
    give_sounds({{0, 127}});
    note.set_sound(sound(0).address());
    note.set_envelope_phase(game::VoiceState::kAttack);
    const game::NoteEvent step(rdram, kScratch);
    AudioEvent(rdram, kScratch).set_type(SequencePlayer::kEnvelopeStep);
    step.set_voice(note.voice_address());
    step.set_decay_time(200000);
    step.set_decay_volume(90);
    recomp::call(rdram, &ctx, func_80090E3C, player.events_address(), kScratch, 0);
    const game::PriorityEvent priority(rdram, kScratch);
    AudioEvent(rdram, kScratch).set_type(StandardSequencePlayer::kPriorityEvent);
    priority.set_channel(3);
    priority.set_priority(9);
    recomp::call(rdram, &ctx, func_80090E3C, player.events_address(), kScratch, 0);
    player.set_time(7000);
    handle();
    EXPECT_EQ(note.envelope_phase(), game::VoiceState::kDecay);
    EXPECT_EQ(note.envelope_gain(), 90);
    EXPECT_EQ(note.envelope_end(), 207000);
    EXPECT_EQ(channel(3).priority(), 9);
}

TEST_F(MidiSequencePlayerTest, AQueueThatRunsDryWaitsAFrameTime) {
    test::audio::set_up_queue(rdram, &ctx, player.events_address(), kItems, 0);
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(midi.current_event().type(), SequencePlayer::kTickEvent);
    EXPECT_EQ(handle(), 16000);
}

}  // namespace
