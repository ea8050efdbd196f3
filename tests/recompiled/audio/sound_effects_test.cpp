// The sound-effect channels over synthetic RDRAM: start-up, the channel choice, the per-frame
// update and the positional volume and pan. The sound player is a fake with scripted slot states.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace sound_effects_test {

using game::SfxChannel;

// The constructor links these by hand: the bank file's word at 4 points to the bank, the bank to
// the instrument, the instrument to its sounds. The records lie 0x100 bytes apart, so a wrong hop
// lands on a visibly wrong address.
constexpr std::uint32_t kBankFile = 0x80500000, kBank = 0x80500100, kInstrument = 0x80500200;
constexpr std::uint32_t kSounds = 0x80500300;  // sound i at kSounds + 16 i
// Valid sound ids run from 0 to 9. The refusal test uses this constant itself as the first id past
// the end.
constexpr std::int16_t kSoundCount = 10;

// One call that reached the fake player. Calls that carry no value log 0, and the defaulted
// comparison lets a test match a whole record at once.
struct Posted {
    std::string what;
    std::int32_t slot;
    std::uint32_t value;
    bool operator==(const Posted&) const = default;
};
// The fakes are plain functions without a context object, so what they record has to live at
// namespace scope. The constructor clears it before start-up and update() clears it before every
// frame.
std::vector<Posted> g_log;
// Slot states as the tests use them: 0 at rest, 1 playing, 2 stopping. Nothing moves a state by
// itself, so a test that posts a stop must also write the 0 that ends it.
std::int32_t g_state[16];
std::int32_t g_target = -1;
// Slots are handed out in rising order and a freed one is not reused. Start-up therefore takes 0
// to 5, and the first allocation after it gets 6, which tells a new slot from the old one.
std::int16_t g_next_slot = 0;

// Reads the configuration while the call is running and logs its slot count in the slot field and
// its event count in the value field.
void fake_create(std::uint8_t* rdram, RegisterContext* ctx) {
    const game::SoundPlayerConfig config(rdram, recomp::arg_u32(ctx, reg::a1));
    g_log.push_back({"create", config.slots(), static_cast<std::uint32_t>(config.events())});
}
// Logs the slot it is about to return together with the sound's address from a1, so a test sees
// both which sound was asked for and which slot it got.
void fake_allocate(std::uint8_t*, RegisterContext* ctx) {
    g_log.push_back({"allocate", g_next_slot, recomp::arg_u32(ctx, reg::a1)});
    recomp::set_result(ctx, g_next_slot++);
}
void fake_select(std::uint8_t*, RegisterContext* ctx) { g_target = recomp::arg_s32(ctx, reg::a1); }
// The mask keeps the index inside the 16 entries: a target of -1 reads entry 15 instead of memory
// before the array.
void fake_state(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, g_state[g_target & 15]); }
// Posting fakes log the target slot and, for value events, the value in a1; the free logs a1's slot.
enum class Logs { target, target_and_value, slot_argument };
// The macro writes one fake per posting function. Most of them act on the slot that fake_select
// stored last, so the log shows whether the right target was selected before the post.
#define POSTING_FAKE(name, label, logs)                                                                    \
    void name(std::uint8_t*, RegisterContext* ctx) {                                                       \
        g_log.push_back({label, logs == Logs::slot_argument ? recomp::arg_s32(ctx, reg::a1) : g_target,   \
                         logs == Logs::target_and_value ? recomp::arg_u32(ctx, reg::a1) : 0});            \
    }
// Freeing names its slot in a1 instead of using the selected target, hence the separate logging
// mode.
POSTING_FAKE(fake_free, "free", Logs::slot_argument)
POSTING_FAKE(fake_play, "play", Logs::target)
POSTING_FAKE(fake_stop, "stop", Logs::target)
POSTING_FAKE(fake_volume, "volume", Logs::target_and_value)
POSTING_FAKE(fake_pan, "pan", Logs::target_and_value)
POSTING_FAKE(fake_pitch, "pitch", Logs::target_and_value)
POSTING_FAKE(fake_mix, "mix", Logs::target_and_value)
#undef POSTING_FAKE

// Headings the direction function returns, in call order (the camera's, then the source's).
std::vector<float> g_headings;
std::size_t g_heading_calls = 0;
// The counter wraps over the list, so further calls repeat the same headings. A test that sets new
// headings must also set the counter back to 0, or the two could arrive swapped.
void fake_heading(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, g_headings[g_heading_calls++ % g_headings.size()]); }

// Each test starts from channels that the real start-up code has filled, with the sound player
// replaced underneath. Tests then write sound table entries and slot states, call one routine and
// compare channels and log.
class SoundEffectsTest : public RdramTest {
protected:
    // The overrides go in through the initialiser list because the constructor body already runs
    // start-up, which creates the player and allocates slots through them.
    SoundEffectsTest()
        : overrides{{"func_8008EFC4", fake_create}, {"func_8008F100", fake_allocate}, {"func_8008F320", fake_free},
                    {"func_8008E9D0", fake_select}, {"func_8008D100", fake_state},    {"func_8008F370", fake_play},
                    {"func_8008D120", fake_stop},   {"func_8008F2C0", fake_volume},  {"func_8008F260", fake_pan},
                    {"func_8008F200", fake_pitch},  {"func_8008F1A0", fake_mix}} {
        // Cleared ahead of start-up, so that the log holds start-up's own calls and nothing from
        // an earlier test.
        g_log.clear();
        std::fill(std::begin(g_state), std::end(g_state), 0);
        g_next_slot = 0;
        // The heap must be fresh when start-up runs: the start-up test expects the player at the
        // first byte of the heap's memory.
        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, 260000);
        recomp::store_u32(rdram, game::kSfxBankFile, kBankFile);
        recomp::store_u32(rdram, kBankFile + 4, kBank);
        recomp::store_u32(rdram, kBank + game::Bank::kInstruments, kInstrument);
        recomp::store_s16(rdram, kInstrument + game::Instrument::kSoundCount, kSoundCount);
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kSoundCount); i++) {
            // The instrument holds a table of pointers, 4 bytes apart, to sounds that lie 16 bytes
            // apart. Sound 5, for example, is at 0x80500350.
            recomp::store_u32(rdram, kInstrument + game::Instrument::kSounds + 4 * i, kSounds + 16 * i);
        }
        // Runs last, since it follows the pointers stored above down to the sound list.
        recomp::call(rdram, &ctx, func_800090E4);
    }

    // Sound id's table entry: effect-mix base, volume class, full pitch, priority.
    void entry(std::int16_t id, std::uint8_t mix, std::uint8_t volume_class, bool full_pitch, std::uint8_t priority) {
        const std::uint32_t at = game::kSoundEffectTable + 2 * static_cast<std::uint32_t>(id);
        recomp::store_u8(rdram, at, mix);
        // The second byte packs three values: the class in bits 0 to 2, full pitch in bit 3 and
        // the priority in the high four bits. Class 3, full pitch and priority 8 give 0x8B.
        recomp::store_u8(rdram, at + 1,
                         static_cast<std::uint8_t>(volume_class | (full_pitch ? 0x08 : 0) | (priority << 4)));
    }
    SfxChannel channel(std::uint32_t n) const { return SfxChannel::element(rdram, game::kSfxChannels, n); }
    // Returns what channel n holds afterwards. That differs from id when the request was refused
    // or went to another channel.
    std::int16_t play(std::int16_t id, std::uint32_t n) {
        recomp::call(rdram, &ctx, func_80008C6C, id, n);
        return channel(n).requested();
    }
    // The log is emptied first, so the returned copy holds the posts of this one frame.
    std::vector<Posted> update() {
        g_log.clear();
        recomp::call(rdram, &ctx, func_80009240);
        return g_log;
    }

    test::GameOverrides overrides;
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(SoundEffectsTest, StartUpFillsTheSixChannelsWithASlotEach) {
    EXPECT_EQ(recomp::load_u32(rdram, game::kSfxBank), kBank);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSoundBank), kInstrument);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSfxLastSound), kSounds);
    // One creation and six allocations, in that order.
    ASSERT_EQ(g_log.size(), 7u);
    EXPECT_EQ(g_log[0], (Posted{"create", 6, 128}));
    for (std::uint32_t n = 0; n < 6; n++) {
        const SfxChannel c = channel(n);
        // Start-up gives all six slots the first sound. This is a placeholder until a channel's
        // own sound is started, which frees the slot and allocates another.
        EXPECT_EQ(g_log[1 + n], (Posted{"allocate", static_cast<std::int32_t>(n), kSounds}));
        EXPECT_EQ(c.player(), game::kAudioHeapMemory);
        EXPECT_EQ(c.slot(), static_cast<std::int16_t>(n));
        // 0x7FFF equals the volume of the top class, 7 * 4096 + 4095.
        EXPECT_EQ(c.volume(), 0x7FFF);
        EXPECT_EQ(c.pan(), 64);
        EXPECT_EQ(c.pitch(), 0.5f);
        EXPECT_EQ(c.object(), -1);
        EXPECT_EQ(c.command(), SfxChannel::kNothing);
    }
}

TEST_F(SoundEffectsTest, TheChannelChoiceHonoursPriorityAndNeverSubstitutesChannelZero) {
    entry(1, 0, 0, false, 8);  // what plays
    entry(2, 0, 3, true, 8);   // equal priority
    entry(3, 0, 7, false, 2);  // lower priority
    // A taken value of -1 means that no channel may change at all.
    const struct {
        const char* what;
        std::uint32_t requested;
        std::int16_t id;
        std::vector<std::int32_t> playing;  // slots playing
        std::int32_t taken;
    } cases[] = {
        {"idle channel", 2, 3, {}, 2},
        {"stopping counts as idle", 2, 3, {}, 2},
        {"equal priority replaces", 2, 2, {2}, 2},
        {"lower priority goes to the first idle of 1..5", 2, 3, {1, 2, 4}, 3},
        {"channel 0 is no substitute", 3, 3, {1, 2, 3, 4, 5}, -1},
    };
    // Each case starts with sound 1, of priority 8, on all six channels. Sound 2 then ties with it
    // and sound 3, of priority 2, loses to it wherever the slot is playing.
    for (const auto& c : cases) {
        for (std::uint32_t n = 0; n < 6; n++) {
            channel(n).set_requested(1);
            channel(n).set_command(SfxChannel::kNothing);
            g_state[n] = 0;
        }
        for (std::int32_t s : c.playing) {
            g_state[s] = 1;
        }
        // The playing list can express state 1 but not state 2, so this case is picked out by its
        // text. Changing the text in the table alone would quietly turn it into a second idle
        // case.
        if (std::string(c.what) == "stopping counts as idle") {
            g_state[2] = 2;
        }
        recomp::call(rdram, &ctx, func_80008C6C, c.id, c.requested);
        // All six channels are checked, not just the expected one, so a request that also
        // disturbed a neighbour would fail.
        for (std::uint32_t n = 0; n < 6; n++) {
            const bool taken = static_cast<std::int32_t>(n) == c.taken;
            EXPECT_EQ(channel(n).requested(), taken ? c.id : 1) << c.what << ", channel " << n;
            // Even an idle channel gets the stop-and-start command. Whether a stop is needed is
            // settled later, in the update.
            EXPECT_EQ(channel(n).command(), taken ? SfxChannel::kStopAndStart : SfxChannel::kNothing) << c.what;
        }
        if (c.taken >= 0) {
            const SfxChannel t = channel(static_cast<std::uint32_t>(c.taken));
            // A volume class c becomes c * 4096 + 4095: class 3 gives 16383 and class 7 gives
            // 32767.
            EXPECT_EQ(t.volume(), c.id == 2 ? 3 * 4096 + 4095 : 7 * 4096 + 4095) << c.what;
            // The full-pitch bit selects 1.0; without it the channel gets 0.5.
            EXPECT_EQ(t.pitch(), c.id == 2 ? 1.0f : 0.5f) << c.what;
            EXPECT_EQ(t.object(), -1);
        }
    }
}

TEST_F(SoundEffectsTest, UnknownSoundsAndChannelsAreRefused) {
    // Three requests just outside the limits: an id below 0, an id equal to the sound count, and
    // channel 6, one past the last.
    for (const auto& [id, n] : {std::pair<std::int16_t, std::uint32_t>{-1, 1}, {kSoundCount, 1}, {1, 6}}) {
        recomp::call(rdram, &ctx, func_80008C6C, id, n);
    }
    // This routine takes a channel number too, and channel 6 has to leave the six real ones
    // unchanged.
    recomp::call(rdram, &ctx, func_800090B0, 6u);
    for (std::uint32_t n = 0; n < 6; n++) {
        EXPECT_EQ(channel(n).command(), SfxChannel::kNothing) << n;
    }
}

TEST_F(SoundEffectsTest, ABankFileThatWasNotSetUpIsNotFollowed) {
    recomp::store_u32(rdram, kBankFile + 4, 0x40);  // an offset, as the ROM holds it
    // Capturing has to begin before the second start-up, because the message is written during
    // that call.
    testing::internal::CaptureStderr();
    recomp::call(rdram, &ctx, func_800090E4);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("The sound-effect bank is not set up"), std::string::npos);
    // The sound bank reads 0 after the failed start-up, although the constructor's run had set it.
    // The old pointer is not kept.
    EXPECT_EQ(recomp::load_u32(rdram, game::kSoundBank), 0u);
    g_state[1] = 0;
    // Id 0 on an idle channel would be accepted with a bank present, so the refusal here comes
    // from the missing bank.
    play(0, 1);
    update();
    EXPECT_EQ(channel(1).command(), SfxChannel::kNothing);
    EXPECT_EQ(std::count_if(g_log.begin(), g_log.end(), [](const Posted& p) { return p.what == "play"; }), 0);
}

TEST_F(SoundEffectsTest, TheUpdateStopsWaitsAndStartsTheLastRequestedSound) {
    entry(4, 0x20, 1, false, 5);
    entry(5, 0x30, 2, true, 5);
    // Picked so that the sum leaves a byte: 0x30 + 0xF0 is 0x120, which is posted as 0x20.
    channel(1).set_mix_offset(0xF0);
    // Slot 1 is busy, so the request cannot start in the same frame. It takes one update to stop
    // the old sound and another to start the new one.
    g_state[1] = 1;
    play(4, 1);
    play(5, 1);  // same priority, same frame: the second wins
    std::vector<Posted> posted = update();
    // Every channel gets its effect mix and pitch; the playing one its pan and volume.
    EXPECT_EQ(std::count_if(posted.begin(), posted.end(), [](const Posted& p) { return p.what == "pitch"; }), 6);
    // The sum also tells which request won. Sound 4 with its base of 0x20 would have given 0x10.
    EXPECT_NE(std::find(posted.begin(), posted.end(), Posted{"mix", 1, (0x30 + 0xF0) & 0xFF}), posted.end());
    EXPECT_NE(std::find(posted.begin(), posted.end(), Posted{"pitch", 1, recomp::float_bits(1.0f)}), posted.end());
    EXPECT_NE(std::find(posted.begin(), posted.end(), Posted{"stop", 1, 0}), posted.end());
    EXPECT_EQ(std::find(posted.begin(), posted.end(), Posted{"play", 1, 0}), posted.end());
    // The channel stays in this state until its slot reads stopped. The new sound's id waits in
    // the channel meanwhile.
    EXPECT_EQ(channel(1).command(), SfxChannel::kStartWhenStopped);

    g_state[1] = 0;  // the slot has come to rest
    posted = update();
    // The order matters. The player has six slots and start-up took them all, so the old slot must
    // be freed before another can be allocated, and volume and pan are set before the play. Class
    // 2 gives 2 * 4096 + 4095 = 12287.
    const std::vector<Posted> start{{"free", 1, 0},   {"allocate", 6, kSounds + 16 * 5}, {"volume", 6, 2 * 4096 + 4095},
                                    {"pan", 6, 64},   {"play", 6, 0}};
    // The search wants these five posts side by side and in order, while the other channels' posts
    // may stand before or after them.
    EXPECT_NE(std::search(posted.begin(), posted.end(), start.begin(), start.end()), posted.end());
    // The channel must adopt the new slot number, or its later posts would go to the slot it
    // freed.
    EXPECT_EQ(channel(1).slot(), 6);
    EXPECT_EQ(channel(1).started(), 5);
    EXPECT_EQ(channel(1).command(), SfxChannel::kNothing);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSfxLastSound), kSounds + 16 * 5);
}

TEST_F(SoundEffectsTest, SilencingLeavesChannelZeroAndRestoresClassVolumes) {
    entry(3, 0, 4, false, 0);
    for (std::uint32_t n = 0; n < 6; n++) {
        channel(n).set_requested(3);
        // 1000 is not a class volume, so the test can tell an untouched channel from a silenced or
        // a recomputed one.
        channel(n).set_volume(1000);
    }
    recomp::call(rdram, &ctx, func_80008EFC);
    EXPECT_EQ(channel(0).volume(), 1000);
    EXPECT_EQ(channel(5).volume(), 0);
    recomp::call(rdram, &ctx, func_80008F40);
    EXPECT_EQ(channel(0).volume(), 1000);
    // The volume comes back from the requested sound's class, 4 * 4096 + 4095 = 20479, and not as
    // the 1000 it had before the silence.
    EXPECT_EQ(channel(3).volume(), 4 * 4096 + 4095);
}

TEST_F(SoundEffectsTest, PositionalPanFollowsTheRelativeHeadingAndVolumeTheDistance) {
    overrides.add("func_8000B038", fake_heading);
    // The game's scale constants are not in synthetic memory, so the test supplies them. With 1.0
    // the scripted headings count as plain degrees.
    recomp::store_f64(rdram, game::kSfxCameraHeadingScale, 1.0);
    recomp::store_f64(rdram, game::kSfxSourceHeadingScale, 1.0);
    // A full turn becomes 256 units, so a right angle is 64. Both scales get the same value, which
    // keeps wrapped and unwrapped angles on one measure.
    recomp::store_f32(rdram, game::kSfxWrappedAngleScale, 256.0f / 360.0f);
    recomp::store_f32(rdram, game::kSfxAngleScale, 256.0f / 360.0f);
    const game::CameraState camera(rdram, game::kCameraState);
    // The eye stays at the origin, so the length of a source's position is its distance from the
    // eye.
    camera.set_target(2, -100.0f);
    constexpr std::uint32_t pan = 0x80600000, volume = 0x80600004;
    const auto place = [&](float camera_heading, float source_heading, float x, float y, float z) {
        g_headings = {camera_heading, source_heading};
        g_heading_calls = 0;
        // The seven arguments take 0x1C bytes of the caller's frame, rounded up to 0x20. The later
        // ones are passed on the stack.
        recomp::Frame frame(&ctx, 0x20);
        // Under the MIPS calling convention the first two floats go in float registers and the
        // third in an integer register, so z is passed as its bits. 10 is the audible distance and
        // 1000 the full volume.
        recomp::call(rdram, &ctx, func_80008720, x, y, recomp::float_bits(z), 10, 1000, pan, volume);
        return std::make_pair(int{recomp::load_u8(rdram, pan)}, int{recomp::load_s16(rdram, volume)});
    };
    const struct {
        float camera, source;
        // A source at 90 degrees is 64 units round and pans to 0, one at 270 pans to 127, and
        // ahead or behind gives 63 or 64. From 350 to 80 is -270, which wraps to 90. 88.6 degrees
        // is just over 63 units and also ends at 0.
        int pan;
    } headings[] = {{10, 10, 63}, {0, 90, 0}, {0, 180, 64}, {0, 270, 127}, {350, 80, 0}, {0, 88.6f, 0}};
    for (const auto& h : headings) {
        EXPECT_EQ(place(h.camera, h.source, 3, 0, 4).first, h.pan) << h.camera << " " << h.source;
    }
    // The volume falls in a straight line: 1000 * (1 - 5 / 10) = 500.
    EXPECT_EQ(place(0, 0, 3, 0, 4).second, 500);   // 5 of an audible 10
    // Distance 0 is a special case and gives silence, where the straight line would give the full
    // 1000.
    EXPECT_EQ(place(0, 0, 0, 0, 0).second, 0);     // at the eye
    EXPECT_EQ(place(0, 0, 6, 0, 8).second, 0);     // at the audible distance
    // Height counts towards the distance like the other axes: 2 of 10 leaves 800.
    EXPECT_EQ(place(0, 0, 0, 2, 0).second, 800);
}

}  // namespace sound_effects_test
}  // namespace
