// A sequence player's notes over synthetic RDRAM: the sound search over a bank, taking, finding,
// releasing and freeing notes, the events a note leaves, the note arithmetic and the channel
// set-up from a bank. The voice operations a release sends are fakes that log them.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sequence_player_fixture.hpp"
#include "support/game_overrides.hpp"

namespace {
namespace player_notes_test {

using game::SequencePlayer;
using game::VoiceState;
using test::audio::Queued;

// Calls the player's note routines on the fixture's four notes and checks the note fields, the two
// linked lists and the event queue they leave behind. Voice operations end in fakes that append to
// g_ops, and the oscillator stop, which the player calls by address, appends to g_stopped. Tests
// put events in with post() and read them back with queued(), whose times are relative to the
// event before. Sounds, instruments and banks are written by hand, so a test must set up what the
// routine under test will follow.
struct Op {
    std::string what;
    std::uint32_t voice;
    std::int32_t a, b;
    bool operator==(const Op&) const = default;
};
// Global because the fakes are plain functions with no object to write to; the fixture's
// constructor empties both logs before each test.
std::vector<Op> g_ops;
std::vector<std::uint32_t> g_stopped;

void fake_priority(std::uint8_t*, RegisterContext* ctx) {
    g_ops.push_back({"priority", recomp::arg_u32(ctx, reg::a1), recomp::arg_s32(ctx, reg::a2), 0});
}
// The volume is cut to 16 signed bits before it is logged, while the time in a3 stays a full word.
void fake_volume(std::uint8_t*, RegisterContext* ctx) {
    g_ops.push_back({"volume", recomp::arg_u32(ctx, reg::a1), static_cast<std::int16_t>(recomp::arg_s32(ctx, reg::a2)),
                     recomp::arg_s32(ctx, reg::a3)});
}
void fake_oscillator_stop(std::uint8_t*, RegisterContext* ctx) { g_stopped.push_back(recomp::arg_u32(ctx, reg::a0)); }

class PlayerNotesTest : public test::audio::SequencePlayerFixture {
protected:
    // The base fixture is complete before these overrides exist, so its own set-up calls run
    // without them.
    PlayerNotesTest() : overrides{{"func_8009D7C0", fake_priority}, {"func_800911E0", fake_volume}} {
        g_ops.clear();
        g_stopped.clear();
    }
    // Gives the address of the matching sound, or 0 when the channel has no instrument or no zone
    // fits.
    std::uint32_t find_sound(std::uint8_t key, std::uint8_t velocity, std::uint8_t c = 0) {
        return recomp::call<std::uint32_t>(rdram, &ctx, func_8008FAE0, kPlayer, key, velocity, c);
    }
    std::uint32_t take(std::uint8_t key, std::uint8_t velocity, std::uint8_t c) {
        return recomp::call<std::uint32_t>(rdram, &ctx, func_8008FA70, kPlayer, key, velocity, c);
    }
    // The shared post helper has no parameter for the oscillator word, so it is stored in the
    // event beforehand. The delta counts from now, not from the event before it.
    void post(std::int16_t type, std::uint32_t object, std::uint32_t word8, std::int32_t delta) {
        const game::NoteEvent event(rdram, 0x80600000);
        event.set_oscillator(word8);
        test::audio::post(rdram, &ctx, player.events_address(), type, object, delta);
    }

    test::GameOverrides overrides;
};

TEST_F(PlayerNotesTest, TheSoundSearchHalvesOverTheKeyZones) {
    set_instrument_on_all();
    // Zones must be given in ascending order, as a halving search can only drop the wrong half of
    // a sorted list.
    give_sounds({{0, 40}, {41, 80}, {81, 127}});
    EXPECT_EQ(find_sound(60, 100), sound(1).address());
    EXPECT_EQ(find_sound(10, 100), sound(0).address());
    EXPECT_EQ(find_sound(127, 1), sound(2).address());

    // With equal key zones the velocity decides which half to keep: 100 lies in 64 to 127, 10 in 0
    // to 63.
    give_sounds({{30, 70, 0, 63}, {30, 70, 64, 127}});
    EXPECT_EQ(find_sound(50, 100), sound(1).address());
    EXPECT_EQ(find_sound(50, 10), sound(0).address());
    EXPECT_EQ(find_sound(20, 10), 0u);  // below every zone
    EXPECT_EQ(find_sound(90, 10), 0u);  // above every zone

    instrument.set_sound_count(0);
    EXPECT_EQ(find_sound(50, 10), 0u);
    channel(3).set_instrument(0);  // no instrument yet
    EXPECT_EQ(find_sound(50, 10, 3), 0u);
}

TEST_F(PlayerNotesTest, ADamagedBankIsNotFollowed) {
    set_instrument_on_all();
    give_sounds({{0, 127}});
    // The damage moves outwards, from key map to sound address to instrument. Each outer address
    // is met before the inner one, so the earlier damage need not be undone.
    sound(0).set_key_map(0x00001234);
    EXPECT_EQ(find_sound(60, 100), 0u);
    recomp::store_u32(rdram, instrument.sounds_address(), 0x1FA225A8);
    EXPECT_EQ(find_sound(60, 100), 0u);
    channel(0).set_instrument(0x807FFFF8);  // its sound list would lie past the end of memory
    EXPECT_EQ(find_sound(60, 100), 0u);
}

TEST_F(PlayerNotesTest, NotesAreTakenInOrderUntilThePoolIsEmpty) {
    for (std::uint32_t i = 0; i < kNoteCount; i++) {
        EXPECT_EQ(take(static_cast<std::uint8_t>(60 + i), 100, 2), note(i).address());
    }
    // All four notes are taken, so the fifth request gets 0 and the list of sounding notes stays
    // as it was.
    EXPECT_EQ(take(70, 100, 2), 0u);
    EXPECT_EQ(sounding(), (std::vector<std::uint32_t>{note(0).address(), note(1).address(), note(2).address(),
                                                      note(3).address()}));
    EXPECT_EQ(player.last_voice(), note(3).address());
    EXPECT_EQ(note(1).key(), 61);
    EXPECT_EQ(note(1).velocity(), 100);
    EXPECT_EQ(note(1).channel(), 2);
    EXPECT_EQ(note(1).voice().client_data(), note(1).address());

    // Freeing the last and then a middle note keeps both ends right; a voice no note holds frees nothing.
    recomp::call(rdram, &ctx, func_8008F7F0, kPlayer, note(3).voice_address());
    EXPECT_EQ(player.last_voice(), note(2).address());
    recomp::call(rdram, &ctx, func_8008F7F0, kPlayer, note(1).voice_address());
    // Pushing note 1 a second time would link it to itself; the check of its next field below
    // would show that.
    recomp::call(rdram, &ctx, func_8008F7F0, kPlayer, note(1).voice_address());
    EXPECT_EQ(sounding(), (std::vector<std::uint32_t>{note(0).address(), note(2).address()}));
    // The free list is last in, first out: note 3 was freed first and note 1 after it, so it reads
    // 1, 3 and the next take gets note 1.
    EXPECT_EQ(player.free_voices(), note(1).address());
    EXPECT_EQ(note(1).next(), note(3).address());
    EXPECT_EQ(take(80, 1, 0), note(1).address());
    // A taken note joins the end of the sounding list whatever its place in memory: the order is
    // now 0, 2, 1.
    EXPECT_EQ(player.last_voice(), note(1).address());
}

TEST_F(PlayerNotesTest, AReleasedNoteIsNotFoundByKey) {
    take(60, 100, 1);
    // Two notes share key and channel, so that releasing the first shows the search going on to
    // the second instead of giving up.
    take(60, 100, 1);
    take(60, 100, 2);
    note(0).set_note_phase(VoiceState::kReleased);
    auto find = [&](std::uint8_t key, std::uint8_t c) {
        return recomp::call<std::uint32_t>(rdram, &ctx, func_8008F9FC, kPlayer, key, c);
    };
    EXPECT_EQ(find(60, 1), note(1).address());
    note(1).set_note_phase(VoiceState::kReleasedWhileSustained);
    EXPECT_EQ(find(60, 1), 0u);
    // A note held by the sustain pedal still counts as found; the two released phases do not.
    note(1).set_note_phase(VoiceState::kSustained);
    EXPECT_EQ(find(60, 1), note(1).address());
    EXPECT_EQ(find(60, 2), note(2).address());
    EXPECT_EQ(find(61, 2), 0u);
}

TEST_F(PlayerNotesTest, CancellingOscillatorsStopsOnceTheNoteHasNoneLeft) {
    // The player holds the address of its stop routine, so the fake is mapped at an address
    // instead of overridden by name.
    player.set_oscillator_stop(0x80510000);
    map_routine(0x80510000, fake_oscillator_stop);
    const std::uint32_t n = take(60, 100, 0), other = take(61, 100, 0);
    // The two flags tell the walk what is left to find. Each matching event clears its flag, and
    // at 0 the walk ends, which is why the event at 50 survives.
    note(0).set_flags(VoiceState::kTremoloPending | VoiceState::kVibratoPending);
    post(SequencePlayer::kTremoloStep, other, 0xA1, 10);
    post(SequencePlayer::kTremoloStep, n, 0xB1, 20);
    // Carries the same note as the oscillator events, so only its type keeps it in the queue.
    post(SequencePlayer::kEnvelopeStep, n, 0, 30);
    post(SequencePlayer::kVibratoStep, n, 0xB2, 40);
    post(SequencePlayer::kTremoloStep, n, 0xB3, 50);  // past the walk's end
    recomp::call(rdram, &ctx, func_80090A20, kPlayer, n);
    EXPECT_EQ(g_stopped, (std::vector<std::uint32_t>{0xB1, 0xB2}));
    EXPECT_EQ(note(0).flags(), 0);
    // A removed event hands its delta to the next one, which keeps due times unchanged: the
    // envelope step stays at 10 + 20 = 30 and the last tremolo step at 30 + 20 = 50.
    EXPECT_EQ(queued(), (std::vector<Queued>{{SequencePlayer::kTremoloStep, other, 10},
                                            {SequencePlayer::kEnvelopeStep, n, 20},
                                            {SequencePlayer::kTremoloStep, n, 20}}));
}

TEST_F(PlayerNotesTest, ReleasingDuringTheAttackDropsTheEnvelopeStep) {
    give_sounds({{0, 127}});
    const VoiceState n(rdram, take(60, 100, 0));
    const std::uint32_t voice = n.voice_address();
    n.set_sound(sound(0).address());
    // The phase decides whether the pending envelope step is dropped, so it must be the attack
    // here.
    n.set_envelope_phase(VoiceState::kAttack);
    n.set_envelope_gain(120);
    // Envelope steps and note ends name the voice, while oscillator steps name the note.
    post(SequencePlayer::kEnvelopeStep, voice, 0, 10000);
    post(SequencePlayer::kTremoloStep, n.address(), 0, 15000);
    recomp::call(rdram, &ctx, func_8008F61C, kPlayer, voice, 50000);

    EXPECT_EQ(n.velocity(), 0);
    EXPECT_EQ(n.envelope_phase(), VoiceState::kReleased);
    EXPECT_EQ(n.envelope_gain(), 0);
    // The player's time of 5000 plus the release of 50000.
    EXPECT_EQ(n.envelope_end(), 55000);
    EXPECT_EQ(g_ops, (std::vector<Op>{{"priority", voice, 0, 0}, {"volume", voice, 0, 50000}}));
    // With the envelope step gone the tremolo step is still due at 15000, and the note end at
    // 15000 + 35000 = 50000.
    EXPECT_EQ(queued(), (std::vector<Queued>{{SequencePlayer::kTremoloStep, n.address(), 15000},
                                            {SequencePlayer::kNoteEnd, voice, 35000}}));

    // Past the attack, a second envelope step stays.
    post(SequencePlayer::kEnvelopeStep, voice, 0, 0);
    // The first release left the phase at kReleased, so this call takes the path that leaves
    // envelope steps alone.
    recomp::call(rdram, &ctx, func_8008F61C, kPlayer, voice, 0);
    EXPECT_EQ(queued().front().type, SequencePlayer::kEnvelopeStep);
}

TEST_F(PlayerNotesTest, TheKillTestDropsOnlyANoteEndDueLater) {
    const std::uint32_t voice = note(0).voice_address();
    post(SequencePlayer::kEnvelopeStep, voice, 0, 100);
    post(SequencePlayer::kNoteEnd, voice, 0, 300);
    post(SequencePlayer::kNoteEnd, 0x1234, 0, 400);
    auto kill = [&](std::int32_t time) { return recomp::call(rdram, &ctx, func_8008F748, kPlayer, voice, time); };
    // Due at exactly the given time is not later: the note end at 300 stays and the answer is 0.
    EXPECT_EQ(kill(300), 0);
    EXPECT_EQ(queued().size(), 3u);
    // 300 is later than 299, so the note end goes and its delta of 200 passes to the other voice's
    // event: 100 + 300 = 400 as before.
    EXPECT_EQ(kill(299), 1);
    EXPECT_EQ(queued(), (std::vector<Queued>{{SequencePlayer::kEnvelopeStep, voice, 100},
                                            {SequencePlayer::kNoteEnd, 0x1234, 300}}));
    EXPECT_EQ(kill(0), 1);  // none left
}

TEST_F(PlayerNotesTest, TheNoteArithmetic) {
    give_sounds({{0, 127}});
    const VoiceState n = note(0);
    n.set_sound(sound(0).address());
    n.set_channel(3);
    n.set_envelope_end(6000);
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8008F570, n.address(), 5000), 1000);
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8008F570, n.address(), 6000), 0);
    // Once the end has passed the routine answers 1000 instead of a negative time, while exactly
    // at the end it answers 0.
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8008F570, n.address(), 6001), 1000);

    struct PanCase {
        std::uint8_t channel_pan, sample_pan;
        std::int32_t pan;
    };
    // The two pans add around the centre of 64 and are held to 0 to 127: 30 + 80 - 64 = 46, 0 + 0
    // - 64 becomes 0, and 127 + 127 - 64 = 190 becomes 127.
    for (const PanCase& c : {PanCase{0, 0, 0}, PanCase{127, 127, 127}, PanCase{64, 64, 64}, PanCase{30, 80, 46}}) {
        channel(3).set_pan(c.channel_pan);
        sound(0).set_sample_pan(c.sample_pan);
        EXPECT_EQ(recomp::call(rdram, &ctx, func_8008F9B4, n.address(), kPlayer), c.pan);
    }

    n.set_tremolo(127);
    n.set_velocity(127);
    n.set_envelope_gain(127);
    channel(3).set_volume(127);
    sound(0).set_sample_volume(127);
    // All five factors at 127 and the fixture's player volume of 0x7FFF give the loudest result; a
    // single zero factor, the velocity below, silences it.
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8008F594, n.address(), kPlayer), 31505);
    n.set_velocity(0);
    EXPECT_EQ(recomp::call(rdram, &ctx, func_8008F594, n.address(), kPlayer), 0);

    EXPECT_EQ(cents_ratio(0), 1.0f);
    const float up = kCentUp, down = kCentDown;
    // 5 is binary 101, so the ratio is one cent times four cents, the latter by squaring twice.
    // The grouping matters because the checks are exact and another order of multiplications may
    // round differently.
    const float up4 = (up * up) * (up * up), down4 = (down * down) * (down * down);
    EXPECT_EQ(cents_ratio(5), up * up4);
    EXPECT_EQ(cents_ratio(-5), down * down4);
    EXPECT_NEAR(cents_ratio(1200), 2.0f, 0.01f);
    static_cast<void>(cents_ratio(INT32_MIN));  // ends: the magnitude is counted unsigned
}

TEST_F(PlayerNotesTest, ABankSetsEveryChannelUpAndChannelNineGetsThePercussion) {
    constexpr std::uint32_t kPercussion = 0x80410200;
    const game::Instrument drums(rdram, kPercussion);
    drums.set_pan(10);
    drums.set_volume(20);
    drums.set_priority(9);
    drums.set_bend_range(0);
    // Two empty entries come before the real one, so the set-up has to pass over them to find the
    // instrument for the channels.
    bank.set_instrument_count(3);
    recomp::store_u32(rdram, bank.instruments_address(), 0);
    recomp::store_u32(rdram, bank.instruments_address() + 4, 0);
    recomp::store_u32(rdram, bank.instruments_address() + 8, kInstrument);
    bank.set_percussion(kPercussion);
    // Leftovers on a plain channel and on the drum channel; both must be back at their reset
    // values afterwards.
    channel(5).set_pitch_bend(2.0f);
    channel(9).set_sustain(100);

    recomp::call(rdram, &ctx, func_8008F4B4, kPlayer, kBank);
    for (std::uint32_t c = 0; c < 16; c++) {
        SCOPED_TRACE(c);
        // MIDI channel 10 is the percussion channel, 9 when counted from 0.
        const bool drum = c == 9;
        EXPECT_EQ(channel(c).instrument(), drum ? kPercussion : kInstrument);
        EXPECT_EQ(channel(c).pan(), drum ? 10 : 40);
        EXPECT_EQ(channel(c).volume(), drum ? 20 : 100);
        EXPECT_EQ(channel(c).priority(), drum ? 9 : 6);
        EXPECT_EQ(channel(c).bend_range(), drum ? 0 : 200);
        EXPECT_EQ(channel(c).pitch_bend(), 1.0f);
        EXPECT_EQ(channel(c).sustain(), 0);
    }

    // A bank without an instrument, or one that leads outside memory, changes nothing.
    recomp::store_u32(rdram, bank.instruments_address() + 8, 0);
    // A marker: a set-up that went ahead would put the instrument's volume of 100 here.
    channel(2).set_volume(1);
    recomp::call(rdram, &ctx, func_8008F4B4, kPlayer, kBank);
    recomp::call(rdram, &ctx, func_8008F4B4, kPlayer, 0x00000010u);
    EXPECT_EQ(channel(2).volume(), 1);
}

}  // namespace player_notes_test
}  // namespace
