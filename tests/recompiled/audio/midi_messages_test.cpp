// The MIDI sequence player's message handling over synthetic RDRAM: note starts with their
// envelope and oscillator events, releases with and without the sustain pedal, controllers,
// program changes and pitch bend. The voice operations are fakes that log what reaches a voice.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sequence_player_fixture.hpp"
#include "support/game_overrides.hpp"

namespace {
namespace midi_messages_test {

using game::SequencePlayer;
using game::VoiceState;
using test::audio::Queued;

// Feeds status and data bytes straight to the game's message handler and looks at what comes out
// in three places: the channel and note records, the events posted on the player's queue, and the
// voice calls logged by the fakes. The handler and the queue are the game's own, while the voice
// operations are replaced by name. The logs are globals shared by all the tests, so the fixture's
// constructor clears them before each one. Since the handler is called directly, the player's time
// stands still and posted events stay queued for the checks.
constexpr std::uint32_t kOscillatorStart = 0x80510000, kEvent = 0x80600100;

// One logged voice call. The value is the argument as it came in its register, so for a pitch it
// is the bit pattern of a float.
struct Op {
    std::string what;
    std::uint32_t voice;
    std::int32_t value;
    bool operator==(const Op&) const = default;
};
std::vector<Op> g_ops;

struct Start {
    std::uint32_t voice, wave_table;
    float pitch;
    std::int16_t volume;
    std::uint8_t pan, effect_mix;
    std::int32_t ramp;
};
std::vector<Start> g_starts;
std::vector<std::int16_t> g_allocated_priorities;

// Logs the priority from the voice configuration and returns 0; the note starts all the same.
void fake_allocate(std::uint8_t* rdram, RegisterContext* ctx) {
    g_allocated_priorities.push_back(game::VoiceConfig(rdram, recomp::arg_u32(ctx, reg::a2)).priority());
    recomp::set_result(ctx, 0);
}
void fake_start(std::uint8_t* rdram, RegisterContext* ctx) {
    // Eight arguments do not fit the four argument registers. The rest lie on the stack, which is
    // in RDRAM, so reading them takes both the memory and the context.
    const auto [synth, voice, wave_table, pitch, volume, pan, effect_mix, ramp] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, float, std::int16_t, std::uint8_t, std::uint8_t,
                     std::int32_t>(rdram, ctx);
    static_cast<void>(synth);
    g_starts.push_back({voice, wave_table, pitch, volume, pan, effect_mix, ramp});
}
void fake_volume(std::uint8_t*, RegisterContext* ctx) {
    // Only the low 16 bits count as the volume, so they are sign-extended before logging.
    g_ops.push_back({"volume", recomp::arg_u32(ctx, reg::a1), static_cast<std::int16_t>(recomp::arg_s32(ctx, reg::a2))});
}
void fake_pitch(std::uint8_t*, RegisterContext* ctx) {
    // With integer arguments ahead of it the float travels in an integer register, so its raw bits
    // are logged and the expected value is built with float_bits.
    g_ops.push_back({"pitch", recomp::arg_u32(ctx, reg::a1), recomp::arg_s32(ctx, reg::a2)});
}
void fake_effect_mix(std::uint8_t*, RegisterContext* ctx) {
    g_ops.push_back({"fx", recomp::arg_u32(ctx, reg::a1), recomp::arg_s32(ctx, reg::a2)});
}
void fake_pan(std::uint8_t*, RegisterContext* ctx) {
    g_ops.push_back({"pan", recomp::arg_u32(ctx, reg::a1), recomp::arg_s32(ctx, reg::a2)});
}
void fake_priority(std::uint8_t*, RegisterContext*) {}
// An oscillator whose state is its type and whose first value and step time are fixed.
void fake_oscillator_start(std::uint8_t* rdram, RegisterContext* ctx) {
    // The four byte arguments must arrive as type, rate, depth and delay. The test gives 2, 3 and
    // 4 to the last three, so a swapped pair fails here.
    const auto [state, value, type, rate, depth, delay] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>(rdram, ctx);
    EXPECT_EQ(rate, 2);
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(delay, 4);
    recomp::store_u32(rdram, state, 0xC0DE0000u + type);
    // Type 1 stands for the tremolo and type 2 for the vibrato. The fraction in 100.7 shows that
    // the tremolo is cut to a whole number, 100, while the vibrato stays a float.
    recomp::store_f32(rdram, value, type == 1 ? 100.7f : 1.5f);
    recomp::set_result(ctx, type == 1 ? 3000 : 4000);
}

class MidiMessagesTest : public test::audio::SequencePlayerFixture {
protected:
    MidiMessagesTest()
        : overrides{{"func_800913F8", fake_allocate}, {"func_80091540", fake_start},   {"func_800911E0", fake_volume},
                    {"func_80091280", fake_pitch},    {"func_80091630", fake_effect_mix}, {"func_800094C0", fake_pan},
                    {"func_8009D7C0", fake_priority}} {
        g_ops.clear();
        g_starts.clear();
        g_allocated_priorities.clear();
        set_instrument_on_all();
        give_sounds({{0, 127}});
        player.set_bank(kBank);
    }
    // The low four bits of the status are the channel and the high four the kind of message, so
    // 0x92 is a note start on channel 2. The second data byte defaults to 0 for messages that
    // carry one byte, such as program changes and channel pressure.
    void message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2 = 0) {
        const game::MidiEvent event(rdram, kEvent);
        game::AudioEvent(rdram, kEvent).set_type(SequencePlayer::kMidiMessage);
        event.set_status(status);
        event.set_data1(data1);
        event.set_data2(data2);
        recomp::call(rdram, &ctx, __handleMIDIMsg, kPlayer, kEvent);
    }
    // The events keep their queue order. Each delta still counts from the item before it in the
    // whole queue, not from the one before it in this result.
    std::vector<Queued> of_type(std::int16_t type) {
        std::vector<Queued> out;
        for (const Queued& q : queued()) {
            if (q.type == type) {
                out.push_back(q);
            }
        }
        return out;
    }

    test::GameOverrides overrides;
};

TEST_F(MidiMessagesTest, ANoteStartsItsVoiceAndItsEnvelope) {
    // Key 62 with a detune of 5 gives the 205 cents expected below: two semitones of 100 above key
    // 60, plus 5.
    key_map(0).set_detune(5);
    channel(2).set_fx_mix(33);
    channel(2).set_priority(7);
    channel(2).set_pan(40);
    message(0x92, 62, 100);

    ASSERT_EQ(sounding().size(), 1u);
    const VoiceState n = note(0);
    EXPECT_EQ(g_allocated_priorities, (std::vector<std::int16_t>{7}));
    EXPECT_EQ(n.sound(), sound(0).address());
    EXPECT_EQ(n.envelope_phase(), VoiceState::kAttack);
    EXPECT_EQ(n.note_phase(), VoiceState::kHeld);
    EXPECT_EQ(n.pitch(), cents_ratio(205));
    EXPECT_EQ(n.envelope_gain(), 120);
    EXPECT_EQ(n.envelope_end(), 15000);
    EXPECT_EQ(n.tremolo(), 127);
    EXPECT_EQ(n.vibrato(), 1.0f);
    EXPECT_EQ(n.flags(), 0);

    ASSERT_EQ(g_starts.size(), 1u);
    const Start& s = g_starts[0];
    EXPECT_EQ(s.voice, n.voice_address());
    EXPECT_EQ(s.wave_table, kWaveTable);
    EXPECT_EQ(s.pitch, n.pitch());
    // The expected volume comes from the game's own calculation, so this checks that its result is
    // passed on, not the number itself.
    EXPECT_EQ(s.volume, recomp::call(rdram, &ctx, func_8008F594, n.address(), kPlayer));
    EXPECT_EQ(s.pan, 40);
    EXPECT_EQ(s.effect_mix, 33);
    EXPECT_EQ(s.ramp, 10000);

    // The envelope's next step is due when the attack ramp given to the voice ends, 10000 from
    // now. The note's envelope end of 15000 is the same moment in player time, which stands at
    // 5000.
    EXPECT_EQ(queued(), (std::vector<Queued>{{SequencePlayer::kEnvelopeStep, n.voice_address(), 10000}}));
    // Queued holds no decay fields, so they are read from the list item itself. It is the only
    // event queued, hence the first.
    const std::uint32_t item = game::EventQueue(rdram, player.events_address()).events();
    const game::NoteEvent step(rdram, item + game::EventListItem::kEvent);
    EXPECT_EQ(step.decay_time(), 200000);
    EXPECT_EQ(step.decay_volume(), 90);
}

TEST_F(MidiMessagesTest, OscillatorsStartWithTheirFirstValues) {
    player.set_oscillator_start(kOscillatorStart);
    map_routine(kOscillatorStart, fake_oscillator_start);
    // Fills type, rate, depth and delay in order: 1, 2, 3, 4 for the tremolo and 2, 2, 3, 4 for
    // the vibrato. Only the types differ, which is how the fake tells the two apart.
    for (std::uint32_t i = 0; i < 4; i++) {
        instrument.set_tremolo(i, static_cast<std::uint8_t>(i + 1));
        instrument.set_vibrato(i, static_cast<std::uint8_t>(i == 0 ? 2 : i + 1));
    }
    channel(0).set_pitch_bend(2.0f);
    message(0x90, 60, 100);

    const VoiceState n = note(0);
    EXPECT_EQ(n.flags(), VoiceState::kTremoloPending | VoiceState::kVibratoPending);
    EXPECT_EQ(n.tremolo(), 100);
    EXPECT_EQ(n.vibrato(), 1.5f);
    // The comparison is exact, so the product is grouped as bend first and vibrato second; another
    // grouping can round differently.
    EXPECT_EQ(g_starts.at(0).pitch, (n.pitch() * 2.0f) * 1.5f);
    // This step is the earliest event in the queue, so its delta is the full 3000 the start
    // routine returned.
    EXPECT_EQ(of_type(SequencePlayer::kTremoloStep), (std::vector<Queued>{{SequencePlayer::kTremoloStep, n.address(), 3000}}));
    const auto items = queued();
    // The oscillator and channel fields are not in Queued, so the list is walked in step with the
    // copy, one link for each entry.
    std::uint32_t at = game::EventQueue(rdram, player.events_address()).events();
    for (const Queued& q : items) {
        const game::NoteEvent event(rdram, at + game::EventListItem::kEvent);
        if (q.type == SequencePlayer::kVibratoStep) {
            EXPECT_EQ(event.oscillator(), 0xC0DE0002u);
            EXPECT_EQ(event.channel(), 0);
        } else if (q.type == SequencePlayer::kTremoloStep) {
            EXPECT_EQ(event.oscillator(), 0xC0DE0001u);
        }
        at = game::EventListItem(rdram, at).next();
    }
    EXPECT_EQ(of_type(SequencePlayer::kVibratoStep).size(), 1u);

    // Without a start routine no oscillator runs.
    player.set_oscillator_start(0);
    message(0x90, 61, 100);
    EXPECT_EQ(note(1).flags(), 0);
    EXPECT_EQ(note(1).tremolo(), 127);
}

TEST_F(MidiMessagesTest, NoteOffAndZeroVelocityReleaseAlikeInAnyState) {
    struct Case {
        std::uint8_t status, velocity;
        std::int32_t state;
    };
    // A release must work while playing, stopped and stopping (state 2), both as a note-off and as
    // a note start with velocity 0.
    for (const Case& c : {Case{0x80, 64, SequencePlayer::kPlaying}, Case{0x90, 0, SequencePlayer::kPlaying},
                          Case{0x80, 0, SequencePlayer::kStopped}, Case{0x90, 0, 2}}) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.state);
        // Only a playing player starts notes, so the state under test is set after the note is
        // sounding.
        player.set_state(SequencePlayer::kPlaying);
        message(0x91, 70, 100);
        const VoiceState n(rdram, sounding().back());
        player.set_state(c.state);
        message(c.status | 1, 70, c.velocity);
        EXPECT_EQ(n.note_phase(), VoiceState::kReleased);
        EXPECT_EQ(n.envelope_phase(), VoiceState::kReleased);
        // Notes released in earlier cases still have their end events queued, so the newest one is
        // at the back.
        EXPECT_EQ(of_type(SequencePlayer::kNoteEnd).back().object, n.voice_address());
        EXPECT_EQ(of_type(SequencePlayer::kEnvelopeStep).size(), 0u);  // dropped in the attack
    }
    // A stopped or stopping player starts nothing.
    for (const std::int32_t state : {SequencePlayer::kStopped, 2}) {
        player.set_state(state);
        const std::size_t before = sounding().size();
        message(0x90, 50, 100);
        EXPECT_EQ(sounding().size(), before);
    }
}

TEST_F(MidiMessagesTest, ThePedalHoldsReleasesUntilItIsLifted) {
    message(0x90, 60, 100);
    message(0xB0, 64, 127);  // pedal down
    EXPECT_EQ(note(0).note_phase(), VoiceState::kSustained);
    message(0x90, 62, 100);  // starts held by the pedal
    EXPECT_EQ(note(1).note_phase(), VoiceState::kSustained);

    message(0x80, 60);
    EXPECT_EQ(note(0).note_phase(), VoiceState::kReleasedWhileSustained);
    EXPECT_TRUE(of_type(SequencePlayer::kNoteEnd).empty());
    message(0x80, 60);  // found no more
    EXPECT_EQ(note(0).note_phase(), VoiceState::kReleasedWhileSustained);

    // The value need not be 0 for the pedal to count as lifted. The note whose key was already let
    // go is released now, and the one still held goes back to held.
    message(0xB0, 64, 10);  // pedal up
    EXPECT_EQ(note(0).note_phase(), VoiceState::kReleased);
    EXPECT_EQ(note(1).note_phase(), VoiceState::kHeld);
    // The end is due 50000 from now, but the other note's envelope step is queued ahead of it at
    // 10000, which leaves a delta of 40000.
    EXPECT_EQ(of_type(SequencePlayer::kNoteEnd),
              (std::vector<Queued>{{SequencePlayer::kNoteEnd, note(0).voice_address(), 50000 - 10000}}));
}

TEST_F(MidiMessagesTest, PitchBendScalesByTheBendRange) {
    message(0x90, 60, 100);
    message(0x91, 60, 100);  // another channel: not bent
    struct Case {
        std::uint8_t low, high;
        std::int32_t cents;
    };
    // The two bytes form a 14-bit number, low seven bits first, with 8192 as the centre and a
    // range of 200 cents. The highest, 16383, gives 8191 * 200 / 8192, cut to 199; one step above
    // the centre gives less than a cent, so 0.
    for (const Case& c : {Case{0, 0, -200}, Case{0x7F, 0x7F, 199}, Case{0, 0x40, 0}, Case{0x01, 0x40, 0}}) {
        SCOPED_TRACE(c.cents);
        g_ops.clear();
        message(0xE0, c.low, c.high);
        const float ratio = cents_ratio(c.cents);
        EXPECT_EQ(channel(0).pitch_bend(), ratio);
        // A single logged pitch also shows that the note on channel 1 was left alone.
        EXPECT_EQ(g_ops, (std::vector<Op>{{"pitch", note(0).voice_address(),
                                           static_cast<std::int32_t>(recomp::float_bits(note(0).pitch() * ratio))}}));
    }
}

TEST_F(MidiMessagesTest, ProgramChangesStayInsideTheBank) {
    constexpr std::uint32_t kOther = 0x80410200;
    game::Instrument(rdram, kOther).set_volume(55);
    bank.set_instrument_count(5);
    for (std::uint32_t i = 1; i < 5; i++) {
        recomp::store_u32(rdram, bank.instruments_address() + 4 * i, i == 3 ? 0 : kOther);
    }
    // A usable instrument sits just past the count of five, so a lookup that ignored the count
    // would pick it up and show as kOther.
    recomp::store_u32(rdram, bank.instruments_address() + 4 * 5, kOther);
    message(0xC4, 5);  // one past the last
    EXPECT_EQ(channel(4).instrument(), kInstrument);
    message(0xC4, 3);  // an empty entry
    EXPECT_EQ(channel(4).instrument(), kInstrument);
    message(0xC4, 4);
    EXPECT_EQ(channel(4).instrument(), kOther);
    // Changing the program also copies the instrument's volume to the channel.
    EXPECT_EQ(channel(4).volume(), 55);
    player.set_bank(0);
    message(0xC5, 4);
    EXPECT_EQ(channel(5).instrument(), kInstrument);
}

TEST_F(MidiMessagesTest, ControllersReachTheChannelsNotes) {
    message(0x93, 60, 100);
    message(0x93, 61, 100);
    message(0x94, 62, 100);
    message(0x83, 61);  // in its release now
    // The addresses are kept now so that the logs can be compared with both notes: a channel
    // volume skips the one in its release, while pan and effect mix reach both.
    const std::uint32_t held = note(0).voice_address(), released = note(1).voice_address();
    g_ops.clear();

    message(0xB3, 7, 90);
    EXPECT_EQ(channel(3).volume(), 90);
    ASSERT_EQ(g_ops.size(), 1u);
    EXPECT_EQ(g_ops[0].voice, held);

    g_ops.clear();
    message(0xB3, 10, 100);
    // 200 is more than seven bits can hold, yet it reaches the channel and the voices unclipped.
    message(0xB3, 91, 200);
    EXPECT_EQ(g_ops, (std::vector<Op>{{"pan", held, 100}, {"pan", released, 100}, {"fx", held, 200}, {"fx", released, 200}}));
    EXPECT_EQ(channel(3).pan(), 100);
    EXPECT_EQ(channel(3).fx_mix(), 200);

    g_ops.clear();
    message(0xB3, 16, 9);
    EXPECT_EQ(channel(3).priority(), 9);
    // A copy of all 16 channel records shows that the numbers below write nothing anywhere. 11,
    // 63, 65, 90 and 92 are direct neighbours of controllers that do act.
    const std::vector<std::uint8_t> before = test::read_bytes(rdram, kChannels, 16 * game::ChannelState::kSize);
    for (const std::uint8_t number : {1, 11, 63, 65, 90, 92, 127}) {
        message(0xB3, number, 5);
    }
    message(0xF3, 1, 1);
    EXPECT_EQ(test::read_bytes(rdram, kChannels, 16 * game::ChannelState::kSize), before);
    EXPECT_TRUE(g_ops.empty());

    // Key pressure and channel pressure set velocities and send volumes.
    message(0xA3, 60, 33);
    EXPECT_EQ(note(0).velocity(), 33);
    message(0xD3, 44);
    EXPECT_EQ(note(0).velocity(), 44);
    EXPECT_EQ(note(1).velocity(), 44);
    EXPECT_EQ(note(2).velocity(), 100);
    // One volume came from the key pressure and two from the channel pressure. Unlike the volume
    // controller, channel pressure also sends one to the note in its release.
    EXPECT_EQ(g_ops.size(), 3u);
}

}  // namespace midi_messages_test
}  // namespace
