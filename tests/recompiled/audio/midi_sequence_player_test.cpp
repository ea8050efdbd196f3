// The MIDI sequence player over synthetic RDRAM: creation, the handler's timer, a small standard
// MIDI file played through the real reader and next-step scheduler (messages at their ticks and
// times, a tempo change, a loop back to a marker, the end), the stop request and stop-now with
// sounding notes, the requests' own fields, and a queue that runs dry. MIDI messages reach a fake
// that logs the player time they were handled at.
#include <cstdint>
#include <tuple>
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
namespace midi_sequence_player_test {

using game::AudioEvent;
using game::SequencePlayer;
using game::StandardSequencePlayer;
using test::audio::Queued;

// Posts requests on the player's queue and runs the game's voice handler, which handles what is
// due and returns the microseconds until it must be called again. The tests check the player's
// time, state and remaining events after each call. Fakes for the message handler and, in some
// tests, for voice and oscillator routines write what they receive to globals, which are reset
// before use. One scratch record serves for building events, because a post copies it into a queue
// item.
constexpr std::uint32_t kSequence = 0x80420000, kData = 0x80420100, kMarkers = 0x80420400;
constexpr std::uint32_t kScratch = 0x80600000;

// The time is the player's own clock when the message arrived, so it shows the sum of all the
// waits up to that event.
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
    // True just for the voice of the first sounding note, so a stop request finds one note to
    // release and one to leave alone.
    recomp::set_result(ctx, game::VoiceState(rdram, player.first_voice()).voice_address() == recomp::arg_u32(ctx, reg::a1));
}
void fake_release(std::uint8_t*, RegisterContext* ctx) {
    EXPECT_EQ(recomp::arg_u32(ctx, reg::a2), 50000u);
    g_released.push_back(recomp::arg_u32(ctx, reg::a1));
}
void fake_stop(std::uint8_t*, RegisterContext* ctx) { g_stopped.push_back(recomp::arg_u32(ctx, reg::a1)); }
void fake_free(std::uint8_t*, RegisterContext* ctx) { g_freed.push_back(recomp::arg_u32(ctx, reg::a1)); }

std::uint32_t g_joined;
void fake_add_client(std::uint8_t*, RegisterContext* ctx) { g_joined = recomp::arg_u32(ctx, reg::a1); }

// An oscillator step routine: the next of its values, the next step 3000 us later.
std::vector<float> g_values;
std::uint32_t g_oscillator;
void fake_oscillator_step(std::uint8_t* rdram, RegisterContext* ctx) {
    g_oscillator = recomp::arg_u32(ctx, reg::a0);
    // Writes the value through the pointer in the second argument and uses it up. A test must
    // supply one value for each step it lets run, since taking the front of an empty vector is
    // undefined.
    recomp::store_f32(rdram, recomp::arg_u32(ctx, reg::a1), g_values.front());
    g_values.erase(g_values.begin());
    recomp::set_result(ctx, 3000);
}
float g_pitch;
void fake_set_pitch(std::uint8_t* rdram, RegisterContext* ctx) {
    // The pitch is the third argument, after the synthesizer and the voice.
    g_pitch = std::get<2>(recomp::args<std::uint32_t, std::uint32_t, float>(rdram, ctx));
}

class MidiSequencePlayerTest : public test::audio::SequencePlayerFixture {
protected:
    // Messages go to the log instead of starting notes, so the tests with sounding notes allocate
    // them directly.
    MidiSequencePlayerTest() : overrides{{"__handleMIDIMsg", fake_midi}} {
        g_heard.clear();
        // The length of a quarter note until a tempo event changes it: 500000 / 96 is cut to the
        // 5208 us a tick expected below.
        recomp::store_f32(rdram, game::kDefaultQuarterNoteUsec, 500000.0f);
        player.set_state(SequencePlayer::kStopped);
        player.set_time(0);
        player.set_frame_time(16000);
        player.set_target(0);
        player.set_bank(0);
        midi.set_loop_count(0);
        // The handler first acts on the current event and then takes the next from the queue. A
        // timer event must therefore be current for the first call to post the following one.
        midi.current_event().set_type(SequencePlayer::kTickEvent);
    }
    // A delta of 0 makes requests due at once, and equal times keep their order, so several posted
    // together are handled in a single handler call.
    void request(std::int16_t type, std::uint32_t object = 0) {
        test::audio::post(rdram, &ctx, player.events_address(), type, object, 0, kScratch);
    }
    std::int32_t handle() { return recomp::call(rdram, &ctx, __seqpVoiceHandler, kPlayer); }
    // Runs the handler until the player has stopped again, each call due at the time it returned.
    void play_to_the_end() {
        // The looped song, the longest here, lasts about 1.5 seconds, or some 94 timer events of
        // 16000 us, so 400 calls leave ample room.
        for (int calls = 0; calls < 400; calls++) {
            // A wait of 0 would mean that the clock does not advance. A failed assertion leaves
            // just this helper, so the calling test goes on to its own checks.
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

TEST_F(MidiSequencePlayerTest, CreationFromTheHeapJoinsTheSynthesizerWithATimerEventCurrent) {
    constexpr std::uint32_t kNew = 0x80430000, kConfig = 0x80430200;
    // Replaces joining the synthesizer's player list, so no real synthesizer record is needed and
    // the joining player's address is logged.
    test::GameOverrides more{{"func_80091060", fake_add_client}};
    recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
    const game::SequencePlayerConfig config(rdram, kConfig);
    config.set_max_voices(3);
    config.set_max_events(6);
    config.set_channels(16);
    config.set_debug_flags(5);
    config.set_heap(game::kAudioHeap);
    config.set_oscillator_update(0x80012340);
    // Both rounds create the player at the same address, so the second must overwrite the 16
    // channels and the free voices left by the first.
    for (const std::int32_t heap_bytes : {0x1000, 0x10}) {  // the small heap gives no block
        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, heap_bytes);
        g_joined = 0;
        recomp::call(rdram, &ctx, func_80090B94, kNew, kConfig);
        const SequencePlayer made(rdram, kNew);
        const StandardSequencePlayer made_midi(rdram, kNew);
        // The player joins the synthesizer even when the heap had no room for its records.
        EXPECT_EQ(g_joined, kNew);
        EXPECT_EQ(made.handler(), 0x800903FCu);
        EXPECT_EQ(made.client_data(), kNew);
        EXPECT_EQ(made.synth(), kSynth);
        EXPECT_EQ(made.usec_per_tick(), 488);
        EXPECT_EQ(made.volume(), 0x7FFF);
        EXPECT_EQ(made.frame_time(), 16000);
        EXPECT_EQ(made.oscillator_update(), 0x80012340u);
        EXPECT_EQ(made_midi.debug_flags(), 5);
        EXPECT_EQ(made_midi.current_event().type(), SequencePlayer::kTickEvent);
        EXPECT_EQ(made.first_voice(), 0u);
        std::vector<std::uint32_t> free;
        // Stops after 8 records, so a looped free list fails the size check instead of hanging the
        // test.
        for (std::uint32_t at = made.free_voices(); at != 0 && free.size() < 8; at = game::VoiceState(rdram, at).next()) {
            free.push_back(at);
        }
        if (heap_bytes == 0x10) {
            EXPECT_EQ(made.channel_count(), 0);
            EXPECT_EQ(free, std::vector<std::uint32_t>{});
        } else {
            EXPECT_EQ(made.channel_count(), 16);
            ASSERT_EQ(free.size(), 3u);  // pushed in array order: the last record first
            // The records lie side by side in one array, so the first on the list is two record
            // sizes above the last.
            EXPECT_EQ(free[0], free[2] + 2 * game::VoiceState::kSize);
            EXPECT_NE(game::EventQueue(rdram, made.events_address()).free_list(), 0u);
        }
        // The handler also runs on the player without blocks: its queue has no items, and it
        // simply waits one frame time.
        EXPECT_EQ(recomp::call(rdram, &ctx, __seqpVoiceHandler, kNew), 16000);
    }
}

TEST_F(MidiSequencePlayerTest, OscillatorStepsSetTremoloAndVibratoAndComeBack) {
    test::GameOverrides more{{"func_80091280", fake_set_pitch}};
    constexpr std::uint32_t kStep = 0x80012340;
    // The player stores a game address for this routine, so the fake is bound to that address
    // instead of being replaced by name.
    map_routine(kStep, fake_oscillator_step);
    player.set_oscillator_update(kStep);
    give_sounds({{0, 127}});
    const std::uint32_t at = recomp::call<std::uint32_t>(rdram, &ctx, func_8008FA70, kPlayer, 60, 100, 1);
    const game::VoiceState note(rdram, at);
    note.set_sound(sound(0).address());
    note.set_pitch(2.0f);
    channel(1).set_pitch_bend(1.25f);
    // The steps use these in posting order: the tremolo gets -2.0 and the vibrato 1.5.
    g_values = {-2.0f, 1.5f};
    const game::NoteEvent step(rdram, kScratch);
    for (const std::int16_t type : {SequencePlayer::kTremoloStep, SequencePlayer::kVibratoStep}) {
        AudioEvent(rdram, kScratch).set_type(type);
        step.set_note(at);
        step.set_oscillator(0xABC0);
        step.set_channel(1);
        // The post copies the event, so the next round can build on the same scratch record.
        recomp::call(rdram, &ctx, func_80090E3C, player.events_address(), kScratch, 0);
    }
    EXPECT_EQ(handle(), 3000);
    EXPECT_EQ(g_oscillator, 0xABC0u);
    // Cutting -2 to a byte would give 254, so 255 shows that a negative value has its own rule.
    EXPECT_EQ(note.tremolo(), 255);  // a negative value
    EXPECT_EQ(note.vibrato(), 1.5f);
    // The note's pitch, the channel's bend and the new vibrato multiplied: 2.0 * 1.25 * 1.5.
    EXPECT_EQ(g_pitch, 3.75f);
    EXPECT_EQ(midi.current_event().type(), SequencePlayer::kTremoloStep);
    // Both oscillators step again at 3000. The tremolo step is already the current event, the
    // vibrato step follows with delta 0, and the timer event at 16000 is 13000 behind them.
    EXPECT_EQ(queued(), (std::vector<Queued>{{SequencePlayer::kVibratoStep, at, 0}, {SequencePlayer::kTickEvent, 0, 13000}}));
}

TEST_F(MidiSequencePlayerTest, TheTimerKeepsTheHandlerDueEveryFrameTime) {
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(queued(), std::vector<Queued>{});  // the next timer event is the current one
    EXPECT_EQ(midi.current_event().type(), SequencePlayer::kTickEvent);
    // On return the clock already stands at the moment the next event is due, not at the one just
    // handled.
    EXPECT_EQ(player.time(), 16000);
    EXPECT_EQ(player.next_delta(), 16000);
}

TEST_F(MidiSequencePlayerTest, PlayingASequenceHandlesEachEventAtItsTime) {
    open(kSong);
    // The sequence has to come first, since a play request without one schedules nothing.
    request(SequencePlayer::kSequenceEvent, kSequence);  // both handled in one call, in this order
    request(SequencePlayer::kPlayEvent);
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(player.state(), SequencePlayer::kPlaying);
    EXPECT_EQ(player.usec_per_tick(), 5208);
    play_to_the_end();
    // The first 96 ticks take 96 * 5208 = 499968 us. The tempo event then doubles the tick to
    // 10416 us, so the next 48 ticks take as long again and the last note starts at 999936.
    EXPECT_EQ(g_heard, (std::vector<Heard>{{0, 0x90, 0x3C}, {96 * 5208, 0x80, 0x3C}, {96 * 5208 + 48 * 10416, 0x90, 0x40}}));
    EXPECT_EQ(player.usec_per_tick(), 10416);
    EXPECT_EQ(player.time(), 16000);  // stop-now set it to 0; the timer then follows
}

TEST_F(MidiSequencePlayerTest, ASequenceGivenWithABankSetsTheChannelsUpAfresh) {
    player.set_bank(kBank);
    channel(2).set_volume(30);
    // Clears the instrument and gives the channel a volume of its own, so both must be set up
    // again from the bank for the checks to pass.
    channel(2).set_instrument(0);
    open(kSong);
    request(SequencePlayer::kSequenceEvent, kSequence);
    handle();
    EXPECT_EQ(player.target(), kSequence);
    EXPECT_EQ(channel(2).volume(), instrument.volume());  // the instrument's, not 30
    EXPECT_EQ(channel(2).instrument(), kInstrument);
    // A null sequence is accepted and puts the tick length back to 488, the value a new player
    // starts with.
    request(SequencePlayer::kSequenceEvent, 0);
    handle();
    EXPECT_EQ(player.usec_per_tick(), 488);
}

TEST_F(MidiSequencePlayerTest, PlayWithoutASequenceSchedulesNothing) {
    request(SequencePlayer::kPlayEvent);
    EXPECT_EQ(handle(), 16000);
    // The state changes to playing although there is no sequence to take events from.
    EXPECT_EQ(player.state(), SequencePlayer::kPlaying);
    EXPECT_EQ(queued(), std::vector<Queued>{});
    EXPECT_EQ(midi.current_event().type(), SequencePlayer::kTickEvent);
}

TEST_F(MidiSequencePlayerTest, ALoopGoesBackToItsStartMarker) {
    open(kSong);
    const std::uint32_t start = kMarkers, end = kMarkers + 0x10;
    // Sets the two markers on the opened sequence, at tick 0 and at tick 96.
    recomp::call(rdram, &ctx, func_8009D3B8, kSequence, start, 0u);
    recomp::call(rdram, &ctx, func_8009D3B8, kSequence, end, 96u);
    const game::LoopEvent loop(rdram, kScratch);
    loop.set_start(start);
    loop.set_end(end);
    // The count is the number of jumps back, so 1 plays the first 96 ticks twice.
    loop.set_count(1);
    AudioEvent(rdram, kScratch).set_type(StandardSequencePlayer::kLoopEvent);
    // Posted ahead of the sequence and play requests, so the loop is known before the first event
    // is scheduled.
    recomp::call(rdram, &ctx, func_80090E3C, player.events_address(), kScratch, 0);
    request(SequencePlayer::kSequenceEvent, kSequence);
    request(SequencePlayer::kPlayEvent);
    play_to_the_end();
    EXPECT_EQ(midi.loop_start(), start);
    EXPECT_EQ(midi.loop_count(), 0);
    const std::int32_t bar = 96 * 5208;
    // The end marker acts before the events at its own tick. At the first tick 96 the player jumps
    // back and the note starts again, so the note-off and the tempo change come through only at
    // the second, after two full bars.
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
        // Points each synthesizer voice back to the note that uses it, the link that leads from a
        // voice address to its note record.
        game::SynthVoice(rdram, n.voice_address()).set_client_data(n.address());
        n.set_flags(0);
    }
    player.set_state(SequencePlayer::kPlaying);
    // Leaves a sequence step and a message pending, which the stop request must remove; neither is
    // in the queue checked below.
    test::audio::post(rdram, &ctx, player.events_address(), StandardSequencePlayer::kSequenceStep, 0, 500, kScratch);
    test::audio::post(rdram, &ctx, player.events_address(), SequencePlayer::kMidiMessage, 0, 1000, kScratch);
    request(SequencePlayer::kStopRequest);

    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(player.state(), StandardSequencePlayer::kStopping);
    // The second note is not released, because the kill test refused it, and it stays for stop-now
    // to end.
    EXPECT_EQ(g_released, std::vector<std::uint32_t>{a.voice_address()});
    EXPECT_EQ(midi.current_event().type(), SequencePlayer::kTickEvent);
    // The timer event has been taken out as the current one, and stop-now is due right behind it.
    EXPECT_EQ(queued(), (std::vector<Queued>{{StandardSequencePlayer::kStopNow, 0, 0}}));

    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(player.state(), SequencePlayer::kStopped);
    // Stop-now stops and frees each remaining voice, including the one already released, in list
    // order.
    EXPECT_EQ(g_stopped, (std::vector<std::uint32_t>{a.voice_address(), b.voice_address()}));
    EXPECT_EQ(g_freed, g_stopped);
    EXPECT_EQ(sounding(), std::vector<std::uint32_t>{});
    // Stopping sets the clock to 0, and the wait for the following timer event brings it to 16000.
    EXPECT_EQ(player.time(), 16000);
}

TEST_F(MidiSequencePlayerTest, RequestsOutOfStateAreIgnored) {
    // The player is stopped here. Stop-now acts only while stopping and a stop request only while
    // playing, so both are taken off the queue with no effect and no follow-up event.
    request(StandardSequencePlayer::kStopNow);  // not stopping
    request(SequencePlayer::kStopRequest);      // not playing
    handle();
    EXPECT_EQ(player.state(), SequencePlayer::kStopped);
    EXPECT_EQ(queued(), std::vector<Queued>{});
}

TEST_F(MidiSequencePlayerTest, EnvelopeStepAndChannelPriority) {
    const std::uint32_t at = recomp::call<std::uint32_t>(rdram, &ctx, func_8008FA70, kPlayer, 60, 100, 3);
    const game::VoiceState note(rdram, at);
    // The envelope event names a voice, not a note, so the voice needs its link back to the note.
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
    // The same scratch record is used again, which is fine because the envelope event has already
    // been copied into the queue.
    const game::PriorityEvent priority(rdram, kScratch);
    AudioEvent(rdram, kScratch).set_type(StandardSequencePlayer::kPriorityEvent);
    priority.set_channel(3);
    priority.set_priority(9);
    recomp::call(rdram, &ctx, func_80090E3C, player.events_address(), kScratch, 0);
    // The handler adds the decay time to the clock at the step, so the new envelope end is 7000 +
    // 200000 = 207000.
    player.set_time(7000);
    handle();
    EXPECT_EQ(note.envelope_phase(), game::VoiceState::kDecay);
    EXPECT_EQ(note.envelope_gain(), 90);
    EXPECT_EQ(note.envelope_end(), 207000);
    EXPECT_EQ(channel(3).priority(), 9);
}

TEST_F(MidiSequencePlayerTest, AQueueThatRunsDryWaitsAFrameTime) {
    // With a pool of no items the timer event cannot be posted, and the take that follows finds
    // nothing.
    test::audio::set_up_queue(rdram, &ctx, player.events_address(), kItems, 0);
    EXPECT_EQ(handle(), 16000);
    // A timer event is made current all the same, so the second call behaves like the first and
    // the player is not left without a next call.
    EXPECT_EQ(midi.current_event().type(), SequencePlayer::kTickEvent);
    EXPECT_EQ(handle(), 16000);
}

}  // namespace midi_sequence_player_test
}  // namespace
