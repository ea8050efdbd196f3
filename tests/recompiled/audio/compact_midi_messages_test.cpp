// The compact sequence player's channel messages: a note-on schedules its own note-off, the
// game's mono setting centres new notes and keeps a centre pan controller from the channel, and
// every other message is handled as the MIDI player does.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sequence_player_fixture.hpp"
#include "support/game_overrides.hpp"

namespace {
namespace compact_midi_messages_test {

using game::SequencePlayer;
using game::VoiceState;
using test::audio::Queued;

constexpr std::uint32_t kEvent = 0x80600100;
std::vector<std::uint32_t> g_start_pans, g_pans;

void fake_allocate(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 0); }
void fake_start(std::uint8_t* rdram, RegisterContext* ctx) {
    g_start_pans.push_back(recomp::stack_word(rdram, ctx, 0x14) & 0xFF);  // after pitch and volume
}
void fake_pan(std::uint8_t*, RegisterContext* ctx) { g_pans.push_back(recomp::arg_u32(ctx, reg::a2) & 0xFF); }
void ignore(std::uint8_t*, RegisterContext*) {}

class CompactMidiMessagesTest : public test::audio::SequencePlayerFixture {
protected:
    test::GameOverrides overrides{{"func_800913F8", fake_allocate}, {"func_80091540", fake_start},
                                  {"func_800094C0", fake_pan},      {"func_800911E0", ignore},
                                  {"func_80091280", ignore},        {"func_8009D7C0", ignore}};

    CompactMidiMessagesTest() {
        g_start_pans.clear();
        g_pans.clear();
        set_instrument_on_all();
        give_sounds({{0, 127}});
        player.set_bank(kBank);
        player.set_usec_per_tick(5208);
        channel(3).set_pan(40);
    }
    void message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint32_t duration = 0) {
        const game::MidiEvent event(rdram, kEvent);
        game::AudioEvent(rdram, kEvent).set_type(SequencePlayer::kMidiMessage);
        event.set_status(status);
        event.set_data1(data1);
        event.set_data2(data2);
        event.set_duration(duration);
        recomp::call(rdram, &ctx, __CSPHandleMIDIMsg, kPlayer, kEvent);
    }
    void stereo(bool on) const { recomp::store_u32(rdram, game::kMusicChannelsRestored, on ? 1 : 0); }
};

TEST_F(CompactMidiMessagesTest, ANoteOnSchedulesItsNoteOffAndStartsCentredInMono) {
    stereo(false);
    message(0x93, 62, 100, 48);
    ASSERT_EQ(sounding().size(), 1u);
    EXPECT_EQ(g_start_pans, std::vector<std::uint32_t>{64});
    const std::vector<Queued> events = queued();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, SequencePlayer::kEnvelopeStep);
    EXPECT_EQ(events[1].type, 21);
    EXPECT_EQ(events[1].delta, 48 * 5208 - 10000);  // after the envelope step, due at the attack's end
    const std::uint32_t item = game::EventListItem(rdram, game::EventQueue(rdram, player.events_address()).events()).next();
    const game::MidiEvent off(rdram, item + game::EventListItem::kEvent);
    EXPECT_EQ(std::make_tuple(off.status(), off.data1(), off.data2()),
              std::make_tuple(std::uint8_t{0x83}, std::uint8_t{62}, std::uint8_t{0}));

    stereo(true);
    message(0x93, 64, 100);  // no length: no note-off of its own
    EXPECT_NE(g_start_pans.back(), 64u);
    EXPECT_EQ(queued().size(), 3u);

    message(0x83, 62, 0);  // the scheduled note-off releases as the MIDI player does
    EXPECT_EQ(note(0).note_phase(), VoiceState::kReleased);
    player.set_state(2);  // stopping
    message(0x93, 65, 100);  // no new note while stopping
    EXPECT_EQ(sounding().size(), 2u);
}

TEST_F(CompactMidiMessagesTest, ACentrePanControllerKeepsTheChannelsPanInMono) {
    message(0x93, 62, 100);
    struct Case {
        bool stereo;
        std::uint8_t value, pan_after;
    };
    for (const Case c : {Case{false, 64, 40}, Case{false, 100, 100}, Case{true, 64, 64}}) {
        channel(3).set_pan(40);
        stereo(c.stereo);
        g_pans.clear();
        message(0xB3, 10, c.value);
        EXPECT_EQ(channel(3).pan(), c.pan_after) << c.stereo << " " << int{c.value};
        EXPECT_EQ(g_pans.size(), 1u);  // the sounding note gets its pan through the game's pan setter
    }
}

}  // namespace compact_midi_messages_test
}  // namespace
