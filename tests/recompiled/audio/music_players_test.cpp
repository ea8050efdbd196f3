// The music players over synthetic RDRAM and a synthetic ROM: their start-up, the request records
// and the per-frame state machine. The sequence players and sound slots are fakes that log what
// is posted; the tests write the sequence players' state words.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace music_players_test {

using game::MusicPlayer;
using game::SequencePlayer;

constexpr std::uint32_t kSequenceTableRom = 0x7AC690;
// Only the word at offset 4 of the bank file is staged. The bank itself stays empty, as the fake
// that receives it logs its address and nothing else.
constexpr std::uint32_t kMusicBankFile = 0x80500000, kMusicBank = 0x80500100;
// Valid numbers are 0 to 2, so 3 is the first one a play request must refuse.
constexpr std::int16_t kSequences = 3;
// The sequences' ROM offsets (from the table) and lengths; sequence 2 is too long for the buffer.
constexpr std::uint32_t kSequenceOffsets[] = {0x100, 0x2000, 0x6000};
// Odd lengths are read rounded up to even: 301 becomes 302, and 12001 becomes 12002, which is over
// the buffer's 10000 bytes.
constexpr std::uint32_t kSequenceLengths[] = {301, 64, 12001};

// ROM data is big-endian, so the bytes are written one by one, whatever the host's byte order.
void put_be16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}
void put_be32(std::uint8_t* at, std::uint32_t v) {
    put_be16(at, static_cast<std::uint16_t>(v >> 16));
    put_be16(at + 2, static_cast<std::uint16_t>(v));
}

// One logged call. The defaulted comparison lets a test compare a whole frame's posts, order
// included, with a list.
struct Posted {
    std::string what;
    std::uint32_t a0, a1, a2;
    bool operator==(const Posted&) const = default;
};
// The fakes are plain functions with no object to hold state, so the log and the slot states live
// at namespace scope and the fixture resets them for each test.
std::vector<Posted> g_log;
std::int32_t g_slot_state[8];
// The slot last chosen by fake_select. The slot state call does not name a slot, so the choice has
// to be remembered between the two calls.
std::int32_t g_target = -1;

// A fake that logs its name and its first n register arguments.
#define LOGGING_FAKE(name, label, n)                                                                      \
    void name(std::uint8_t*, RegisterContext* ctx) {                                                      \
        const std::uint32_t a[3] = {recomp::arg_u32(ctx, reg::a0), recomp::arg_u32(ctx, reg::a1),       \
                                    recomp::arg_u32(ctx, reg::a2)};                                       \
        g_log.push_back({label, a[0], n > 1 ? a[1] : 0, n > 2 ? a[2] : 0});                              \
    }
// The last number is how many arguments count. The others are logged as 0, because their registers
// may hold leftovers that would spoil a comparison. The fakes change neither memory nor results,
// so a posted stop or play does not alter a sequence player's state until the test does.
LOGGING_FAKE(fake_create_player, "create", 2)
LOGGING_FAKE(fake_post_bank, "bank", 2)
LOGGING_FAKE(fake_post_volume, "volume", 2)
LOGGING_FAKE(fake_post_stop, "stop", 1)
LOGGING_FAKE(fake_post_play, "play", 1)
LOGGING_FAKE(fake_post_sequence, "sequence", 2)
LOGGING_FAKE(fake_post_pan, "pan", 3)
LOGGING_FAKE(fake_set_up_sequence, "set up", 2)
LOGGING_FAKE(fake_marker, "marker", 3)
LOGGING_FAKE(fake_to_marker, "to marker", 2)
LOGGING_FAKE(fake_slot_stop, "slot stop", 1)
#undef LOGGING_FAKE
// The ROM loader, copying at once from the test's ROM image.
void fake_rom_read(std::uint8_t* rdram, RegisterContext* ctx) {
    // The arguments are ROM offset, RDRAM destination and length. The copy is finished when the
    // fake returns, so the caller can use the data at once.
    recomp::copy_rom_to_rdram(rdram, recomp::arg_u32(ctx, reg::a1), recomp::kCartridgeBase | recomp::arg_u32(ctx, reg::a0),
                              recomp::arg_u32(ctx, reg::a2));
}
void fake_select(std::uint8_t*, RegisterContext* ctx) { g_target = recomp::arg_s32(ctx, reg::a1); }
// The mask keeps the index within the eight states, even for the -1 that stands before a first
// selection.
void fake_slot_state(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, g_slot_state[g_target & 7]); }

// Construction runs the game's real start-up, so each test begins with two idle players whose
// buffers lie in a fresh audio heap. Tests then make requests, call frame() to let the state
// machine act on them, and check the posts along with the records in RDRAM.
class MusicPlayersTest : public RdramTest {
protected:
    // The order in the body matters. The fakes are members and so in place before it runs. The ROM
    // image, the audio heap and the bank pointers must be ready before func_80007720, which loads
    // the sequence table, allocates the players' memory and hands each player the bank. Its four
    // posts stay in the log for the tests that count them.
    MusicPlayersTest()
        : overrides{{"func_80009560", fake_create_player}, {"func_8008DD20", fake_post_bank},
                    {"func_8008DE10", fake_post_volume},   {"func_8008D0D0", fake_post_stop},
                    {"func_8008DE50", fake_post_play},     {"func_8008E940", fake_post_sequence},
                    {"func_8008DCC0", fake_post_pan},      {"func_8008E3DC", fake_set_up_sequence},
                    {"func_8008E4F0", fake_marker},        {"func_8008DF20", fake_to_marker},
                    {"func_8008E9D0", fake_select},        {"func_8008D100", fake_slot_state},
                    {"func_8008D120", fake_slot_stop},     {"func_800111F0", fake_rom_read}} {
        g_log.clear();
        std::fill(std::begin(g_slot_state), std::end(g_slot_state), 0);
        n64os::discard_host_messages();
        recomp::set_rom_image(rom);
        // Gives the audio heap 260000 bytes to allocate from. Both players' records and buffers
        // are taken from it during start-up.
        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, 260000);
        recomp::store_u32(rdram, game::kMusicBankFile, kMusicBankFile);
        recomp::store_u32(rdram, kMusicBankFile + 4, kMusicBank);
        recomp::call(rdram, &ctx, func_80007720);
    }
    ~MusicPlayersTest() override {
        // The ROM image and the host messages belong to no single test, so both are cleared here
        // to keep them out of the next one.
        recomp::set_rom_image({});
        n64os::discard_host_messages();
    }

    MusicPlayer player(std::uint32_t n) const { return MusicPlayer::element(rdram, game::kMusicPlayers, n); }
    // Follows the pointer in the player's record, so it is usable only after start-up has filled
    // that in.
    SequencePlayer sequence_player(std::uint32_t n) const { return SequencePlayer(rdram, player(n).sequence_player()); }
    // One run of the state machine; returns what it posted besides the two volumes.
    std::vector<Posted> frame() {
        // The log is cleared first, so the result holds this run's posts alone. Volumes are posted
        // on each run and would clutter the comparisons. A test that needs them calls
        // func_80007A68 itself and looks in g_log.
        g_log.clear();
        recomp::call(rdram, &ctx, func_80007A68);
        std::vector<Posted> posted;
        for (const Posted& p : g_log) {
            if (p.what != "volume") {
                posted.push_back(p);
            }
        }
        return posted;
    }
    void play(std::int16_t sequence, std::uint32_t n) { recomp::call(rdram, &ctx, func_800073C0, sequence, n); }

    // The ROM up to the sequence table: patterned sequences, then the table.
    static std::vector<std::uint8_t> make_rom() {
        // The table is a 4-byte header followed by 8 bytes for each sequence, and the image ends
        // right behind it.
        std::vector<std::uint8_t> image(kSequenceTableRom + 4 + 8 * kSequences, 0);
        // The pattern covers all three sequences: the last starts at 0x6000 and its 12002 bytes
        // end at 0x8EE2, below 0x10000.
        for (std::size_t i = 0; i < 0x10000; i++) {
            image[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        // The count is the second halfword of the header. The first stays 0.
        put_be16(image.data() + kSequenceTableRom + 2, kSequences);
        for (std::uint32_t i = 0; i < 3; i++) {
            // Offsets are stored relative to the table, which lies behind the sequences, so the
            // unsigned subtraction wraps: 0x100 - 0x7AC690 is 0xFF853A70. Adding the table's
            // address wraps back to 0x100.
            put_be32(image.data() + kSequenceTableRom + 4 + 8 * i, kSequenceOffsets[i] - kSequenceTableRom);
            put_be32(image.data() + kSequenceTableRom + 8 + 8 * i, kSequenceLengths[i]);
        }
        return image;
    }

    test::GameOverrides overrides;
    const std::vector<std::uint8_t>& rom = rom_image();
    // The image is about 8 MB, so it is built once, on first use, and shared. Being static, it
    // also outlives each fixture that hands it to the ROM reader.
    static const std::vector<std::uint8_t>& rom_image() {
        static const std::vector<std::uint8_t> image = make_rom();
        return image;
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(MusicPlayersTest, StartUpCreatesBothPlayersAndTheSequenceTable) {
    // This must be an ASSERT, since the loop below indexes the log up to entry 3.
    ASSERT_EQ(g_log.size(), 4u);  // each player: created, then given the music bank
    for (std::uint32_t n = 0; n < 2; n++) {
        const MusicPlayer p = player(n);
        EXPECT_EQ(p.requested(), 0);
        EXPECT_EQ(p.loaded(), -1);
        EXPECT_EQ(p.state(), MusicPlayer::kIdle);
        EXPECT_EQ(p.volume(), 20000);
        EXPECT_EQ(p.sequence(), p.sequence_player() + 128);  // 124 bytes take 128
        // These distances fix the layout within the heap. The buffer's 10000 bytes are followed
        // directly by the I/O message, so a load that ran over would damage that message.
        EXPECT_EQ(p.buffer(), p.sequence() + 256);
        EXPECT_EQ(p.io_message(), p.buffer() + 10000);
        EXPECT_EQ(g_log[2 * n].what, "create");
        EXPECT_EQ(g_log[2 * n].a0, p.sequence_player());
        const game::SequencePlayerConfig config(rdram, g_log[2 * n].a1);
        EXPECT_EQ(config.max_voices(), 30);
        EXPECT_EQ(config.channels(), 16);
        EXPECT_EQ(config.oscillator_stop(), 0x80008700u);
        EXPECT_EQ(g_log[2 * n + 1], (Posted{"bank", p.sequence_player(), kMusicBank, 0}));
    }
    const std::uint32_t table = recomp::load_u32(rdram, game::kSequenceBank);
    EXPECT_EQ(game::SequenceFile(rdram, table).count(), kSequences);
    // Entry 1 starts at 4 + 8. Start-up has added the table's ROM address to the stored relative
    // offset, leaving 0x2000.
    EXPECT_EQ(recomp::load_u32(rdram, table + 4 + 8), kSequenceOffsets[1]);  // now a ROM address
    // Room for one load completion from each of the two players.
    EXPECT_EQ(n64os::OSMesgQueue(rdram, game::kSequenceLoadQueue).msg_count(), 2);
}

TEST_F(MusicPlayersTest, PlayRequestsTakeOnlyKnownSequencesAndPlayers) {
    // Sequence 3 equals the count and -1 lies below the range, so both are refused, as is player
    // 2. Player 0x101 is taken as player 1, because only the low byte of the number counts.
    const struct {
        std::int16_t sequence;
        std::uint32_t player;
        bool taken;
    } cases[] = {{0, 0, true}, {2, 1, true}, {3, 0, false}, {-1, 0, false}, {1, 2, false}, {1, 0x101, true}};
    for (const auto& c : cases) {
        // Both players go back to idle before each case, so a request accepted earlier cannot hide
        // a later refusal.
        player(0).set_state(MusicPlayer::kIdle);
        player(1).set_state(MusicPlayer::kIdle);
        play(c.sequence, c.player);
        // For the refused player 2 this looks at player 0, which must not have received the
        // request in its place.
        const MusicPlayer p = player(c.player & 1);
        EXPECT_EQ(p.state(), c.taken ? MusicPlayer::kPlayRequest : MusicPlayer::kIdle) << c.sequence << " " << c.player;
        if (c.taken) {
            EXPECT_EQ(p.requested(), c.sequence);
        }
    }
}

TEST_F(MusicPlayersTest, APlayRequestLoadsTheSequenceThenPlaysItAndASecondRequestRewinds) {
    play(1, 0);
    play(0, 0);  // the later of two requests in one frame wins
    const MusicPlayer p = player(0);
    const std::uint32_t sp = p.sequence_player();
    // The first run only starts the read, so nothing is posted yet. The loaded number is already
    // set at this point, before the data has been put to use.
    EXPECT_EQ(frame(), std::vector<Posted>{});
    EXPECT_EQ(p.state(), MusicPlayer::kWaitForLoad);
    EXPECT_EQ(p.loaded(), 0);
    // The next run finds the load complete. The sequence is set up over the buffer before it is
    // given to the sequence player, and play comes last.
    EXPECT_EQ(frame(), (std::vector<Posted>{{"set up", p.sequence(), p.buffer(), 0},
                                           {"sequence", sp, p.sequence(), 0}, {"play", sp, 0, 0}}));
    EXPECT_EQ(p.state(), MusicPlayer::kIdle);
    // The odd length is read as an even one.
    EXPECT_EQ(test::read_bytes(rdram, p.buffer(), 302),
              std::vector<std::uint8_t>(rom.begin() + kSequenceOffsets[0], rom.begin() + kSequenceOffsets[0] + 302));

    // The sequence in the buffer is rewound to tick 0, without a read; while the sequence player
    // plays, the request stops it first and waits.
    sequence_player(0).set_state(SequencePlayer::kPlaying);
    // Marks the buffer. The ROM byte there is 0x03, so a second read would replace the 0xEE.
    recomp::store_u8(rdram, p.buffer(), 0xEE);
    play(0, 0);
    EXPECT_EQ(frame(), (std::vector<Posted>{{"stop", sp, 0, 0}}));
    // The stop was posted once. Further runs wait for the sequence player's own state word, which
    // stays at playing until the test changes it.
    EXPECT_EQ(frame(), std::vector<Posted>{});
    EXPECT_EQ(p.state(), MusicPlayer::kWaitForStop);
    sequence_player(0).set_state(SequencePlayer::kStopped);
    const std::vector<Posted> rewind = frame();
    ASSERT_EQ(rewind.size(), 3u);
    EXPECT_EQ(rewind[0].what, "marker");
    EXPECT_EQ(rewind[0].a0, p.sequence());
    EXPECT_EQ(rewind[0].a2, 0u);
    // The marker's address is the game's choice, so the test only requires that the marker just
    // made for tick 0 is the one moved to.
    EXPECT_EQ(rewind[1], (Posted{"to marker", p.sequence(), rewind[0].a1, 0}));
    EXPECT_EQ(rewind[2], (Posted{"play", sp, 0, 0}));
    EXPECT_EQ(recomp::load_u8(rdram, p.buffer()), 0xEE);
}

TEST_F(MusicPlayersTest, CompletionsOfBothPlayersReachTheirOwners) {
    // Both players wait for a load, and the second player's completion came first.
    for (std::uint32_t n = 0; n < 2; n++) {
        player(n).set_state(MusicPlayer::kWaitForLoad);
    }
    // Player 1's message is queued ahead of player 0's. A player that simply took the next message
    // as its own would pick up the wrong one.
    n64os::deliver_message(rdram, game::kSequenceLoadQueue, player(1).io_message(), false, false);
    n64os::deliver_message(rdram, game::kSequenceLoadQueue, player(0).io_message(), false, false);
    const std::vector<Posted> posted = frame();
    // Three posts for each player, so entry 3 is the first from player 1. The players are handled
    // in index order, whatever the order of their completions.
    ASSERT_EQ(posted.size(), 6u);
    EXPECT_EQ(posted[0], (Posted{"set up", player(0).sequence(), player(0).buffer(), 0}));
    EXPECT_EQ(posted[3], (Posted{"set up", player(1).sequence(), player(1).buffer(), 0}));
    EXPECT_EQ(player(0).state(), MusicPlayer::kIdle);
    EXPECT_EQ(player(1).state(), MusicPlayer::kIdle);
}

TEST_F(MusicPlayersTest, ASequenceLongerThanTheBufferLoadsOnlyWhatFits) {
    const MusicPlayer p = player(1);
    const std::uint32_t after = p.buffer() + 10000;
    // Taken before the request, so that a copy running past byte 9999 would show as a change here.
    const std::uint32_t guard = recomp::load_u32(rdram, after);  // the I/O message's first word
    play(2, 1);
    // The game code reports the cut on standard error during the run that starts the read, so one
    // frame inside the capture is enough.
    testing::internal::CaptureStderr();
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Sequence 2 is 12002 bytes, more than the music buffer's 10000"), std::string::npos) << err;
    EXPECT_EQ(recomp::load_u32(rdram, after), guard);
    // The last byte of the buffer is filled, so the load was cut at 10000 and not dropped.
    EXPECT_EQ(recomp::load_u8(rdram, p.buffer() + 9999), rom[kSequenceOffsets[2] + 9999]);
}

TEST_F(MusicPlayersTest, FadesStepTheVolumeWhileTheSequencePlays) {
    const MusicPlayer p = player(0);
    const std::uint32_t sp = p.sequence_player();
    sequence_player(0).set_state(SequencePlayer::kPlaying);
    // Arguments are the number of frames and the player. The step is 20000 / 3 = 6666, rounded
    // down.
    recomp::call(rdram, &ctx, func_80007520, 3u, 0u);
    EXPECT_EQ(p.fade_step(), 6666);
    EXPECT_EQ(frame(), std::vector<Posted>{});
    EXPECT_EQ(p.volume(), 20000 - 6666);
    frame();
    EXPECT_EQ(frame(), (std::vector<Posted>{{"stop", sp, 0, 0}}));
    // Three steps take off 19998, leaving 2. That is less than another step, so the fade stops the
    // player there and does not bring the volume down to 0.
    EXPECT_EQ(p.volume(), 2);  // the remainder stays
    EXPECT_EQ(p.state(), MusicPlayer::kIdle);

    // A fade-out of a stopped player restores the full volume and posts nothing.
    sequence_player(0).set_state(SequencePlayer::kStopped);
    recomp::call(rdram, &ctx, func_80007520, 10u, 0u);
    EXPECT_EQ(frame(), std::vector<Posted>{});
    EXPECT_EQ(p.volume(), 20000);

    // A fade-in waits for the music, then rises by its step, held at the top.
    recomp::call(rdram, &ctx, func_800075A0, 1u, 2u, 0u);
    EXPECT_EQ(p.volume(), 0);
    EXPECT_EQ(p.fade_step(), 10000);
    p.set_state(MusicPlayer::kFadingIn);
    // The sequence player is still stopped here, so this run must leave the volume at 0.
    frame();
    EXPECT_EQ(p.volume(), 0);
    sequence_player(0).set_state(SequencePlayer::kPlaying);
    // 30000 + 10000 is past the signed 16-bit range, so the result has to be held at 0x7FFF and
    // not wrap. The run after that ends the fade.
    p.set_volume(30000);
    frame();
    EXPECT_EQ(p.volume(), 0x7FFF);
    frame();
    EXPECT_EQ(p.state(), MusicPlayer::kIdle);

    // Over 0 frames a fade is one step.
    recomp::call(rdram, &ctx, func_80007520, 0u, 0u);
    // Zero frames count as one, which avoids a division by zero. The step is the whole current
    // volume, 0x7FFF from the fade-in above, so a single run reaches 0 and stops.
    EXPECT_EQ(p.fade_step(), 0x7FFF);
    EXPECT_EQ(frame(), (std::vector<Posted>{{"stop", sp, 0, 0}}));
    EXPECT_EQ(p.volume(), 0);
}

TEST_F(MusicPlayersTest, PauseResumeAndStopPostTheirEvents) {
    const std::uint32_t sp = player(1).sequence_player();
    recomp::call(rdram, &ctx, func_8000767C, 1u);
    EXPECT_EQ(frame(), (std::vector<Posted>{{"stop", sp, 0, 0}}));
    // A paused player posts its stop once. Later runs leave it alone until it is resumed.
    EXPECT_EQ(frame(), std::vector<Posted>{});
    EXPECT_EQ(player(1).state(), MusicPlayer::kPaused);
    recomp::call(rdram, &ctx, func_800076B0, 1u);
    EXPECT_EQ(frame(), (std::vector<Posted>{{"play", sp, 0, 0}}));
    // Stop and volume are both requested before the next run. The state machine is then called
    // directly, because frame() would filter out the volume.
    recomp::call(rdram, &ctx, func_80007648, 1u);
    recomp::call(rdram, &ctx, func_800076E4, 1234u, 1u);
    g_log.clear();
    recomp::call(rdram, &ctx, func_80007A68);
    EXPECT_EQ(g_log.back(), (Posted{"stop", sp, 0, 0}));
    // Player 1 is handled last, so the log ends with its posts, the volume ahead of the stop.
    EXPECT_EQ(g_log[g_log.size() - 2], (Posted{"volume", sp, 1234, 0}));
}

TEST_F(MusicPlayersTest, ChannelPansAreCentredOrRestoredOnAllSixteenChannels) {
    const std::uint32_t channels = 0x80600000;
    sequence_player(0).set_channels(channels);
    for (std::uint32_t c = 0; c < 16; c++) {
        // Pans of 0, 8, 16 up to 120 differ from channel to channel, so a value posted to the
        // wrong channel is noticed.
        game::ChannelState::element(rdram, channels, c).set_pan(static_cast<std::uint8_t>(c * 8));
    }
    g_log.clear();
    // The first call posts 64, the centre, for each channel, and the second posts the pans kept in
    // the channel state. The fake writes nothing back, so the stored values are still there for
    // the second call.
    recomp::call(rdram, &ctx, func_800074A8, 0u);
    recomp::call(rdram, &ctx, func_8000741C, 0u);
    ASSERT_EQ(g_log.size(), 32u);
    for (std::uint32_t c = 0; c < 16; c++) {
        EXPECT_EQ(g_log[c], (Posted{"pan", player(0).sequence_player(), c, 64}));
        EXPECT_EQ(g_log[16 + c], (Posted{"pan", player(0).sequence_player(), c, c * 8}));
    }
}

TEST_F(MusicPlayersTest, StopAllCountsThePlayersAndSlotsNotAtRest) {
    for (std::uint32_t n = 0; n < 6; n++) {
        // All six channels share one sound player address but have slots of their own, so each can
        // be given its own state through g_slot_state.
        const game::SfxChannel channel = game::SfxChannel::element(rdram, game::kSfxChannels, n);
        channel.set_player(0x80610000);
        channel.set_slot(static_cast<std::int16_t>(n));
    }
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80006924), 0);
    EXPECT_EQ(g_log.size(), 4u);  // nothing posted after the start-up's four
    sequence_player(1).set_state(SequencePlayer::kPlaying);
    // 0 is the state at rest. Both 1 and 2 count as busy, so with the playing sequence player the
    // total is 3.
    g_slot_state[2] = 1;
    g_slot_state[5] = 2;
    g_log.clear();
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80006924), 3);
    // The slot stops log only the sound player, as the slot was chosen by the select call before.
    // Slots at rest get no stop.
    EXPECT_EQ(g_log, (std::vector<Posted>{{"stop", player(1).sequence_player(), 0, 0},
                                          {"slot stop", 0x80610000, 0, 0}, {"slot stop", 0x80610000, 0, 0}}));
}

}  // namespace music_players_test
}  // namespace
