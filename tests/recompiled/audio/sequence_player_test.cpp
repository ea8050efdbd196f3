// The compact sequence player's creation and its channel reset over synthetic RDRAM: the fields
// it starts with, the voice-state free list, the event queue and the synthesizer it joins. In the
// creation tests the channel reset, the queue set-up and the player list are fakes that log their
// arguments.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace sequence_player_test {

using game::SequencePlayer;
using game::SequencePlayerConfig;

constexpr std::uint32_t kConfig = 0x80400000, kPlayer = 0x80400100, kSynth = 0x80401000;
constexpr std::uint32_t kStart = 0x80007EAC, kUpdate = 0x80008184, kStop = 0x80008700;

struct Call {
    std::string what;
    std::uint32_t a0, a1, a2;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;
std::uint32_t g_reset_channels;  // the channel array when the reset ran

void fake_reset(std::uint8_t* rdram, RegisterContext* ctx) {
    const SequencePlayer player(rdram, recomp::arg_u32(ctx, reg::a0));
    g_reset_channels = player.channels();
    g_calls.push_back({"reset", player.address(), player.channel_count(), 0});
}
void fake_queue(std::uint8_t*, RegisterContext* ctx) {
    g_calls.push_back({"queue", recomp::arg_u32(ctx, reg::a0), recomp::arg_u32(ctx, reg::a1),
                       recomp::arg_u32(ctx, reg::a2)});
}
void fake_add(std::uint8_t* rdram, RegisterContext* ctx) {
    // The node must be complete by the time the synthesizer sees it.
    const SequencePlayer player(rdram, recomp::arg_u32(ctx, reg::a1));
    EXPECT_EQ(player.handler(), 0x800096CCu);
    EXPECT_EQ(player.client_data(), player.address());
    g_calls.push_back({"add", recomp::arg_u32(ctx, reg::a0), player.address(), 0});
}

class SequencePlayerTest : public RdramTest {
protected:
    SequencePlayerTest()
        : overrides{{"func_80090B24", fake_reset}, {"func_80090FEC", fake_queue}, {"func_80091060", fake_add}} {
        g_calls.clear();
        recomp::store_u32(rdram, game::kAudioLibraryGlobals, kSynth);
        // Leftovers that creation must overwrite.
        for (std::uint32_t i = 0; i < SequencePlayer::kSize; i++) {
            recomp::store_u8(rdram, kPlayer + i, 0xA5);
        }
        config.set_max_voices(3);
        config.set_max_events(5);
        config.set_channels(16);
        config.set_debug_flags(7);
        config.set_heap(game::kAudioHeap);
        config.set_oscillator_start(kStart);
        config.set_oscillator_update(kUpdate);
        config.set_oscillator_stop(kStop);
    }
    void init_heap(std::int32_t bytes) {
        recomp::call(rdram, &ctx, func_8008CDE0, game::kAudioHeap.address, game::kAudioHeapMemory.address, bytes);
    }
    void create() { recomp::call(rdram, &ctx, func_80009560, kPlayer, kConfig); }

    test::GameOverrides overrides;
    SequencePlayerConfig config{rdram, kConfig};
    SequencePlayer player{rdram, kPlayer};
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(SequencePlayerTest, CreationStartsStoppedWithATickDueAndJoinsTheSynthesizer) {
    init_heap(0x10000);
    create();

    EXPECT_EQ(player.next(), 0u);
    EXPECT_EQ(player.synth(), kSynth);
    EXPECT_EQ(player.target(), 0u);
    EXPECT_EQ(player.time(), 0);
    EXPECT_EQ(player.bank(), 0u);
    EXPECT_EQ(player.usec_per_tick(), 488);
    EXPECT_EQ(player.next_delta(), 0);
    EXPECT_EQ(player.state(), SequencePlayer::kStopped);
    EXPECT_EQ(player.channel_mask(), 0x00FF);
    EXPECT_EQ(player.volume(), 0x7FFF);
    EXPECT_EQ(player.channel_count(), 16);
    EXPECT_EQ(player.next_event_type(), 9);
    EXPECT_EQ(player.frame_time(), 16000);
    EXPECT_EQ(player.first_voice(), 0u);
    EXPECT_EQ(player.last_voice(), 0u);
    EXPECT_EQ(player.oscillator_start(), kStart);
    EXPECT_EQ(player.oscillator_update(), kUpdate);
    EXPECT_EQ(player.oscillator_stop(), kStop);

    // Channels first, then voice states, then event items, one aligned block each from the heap.
    const std::uint32_t channels = player.channels();
    EXPECT_EQ(channels, game::kAudioHeapMemory);
    EXPECT_EQ(g_reset_channels, channels);
    const std::uint32_t states = channels + 16 * game::ChannelState::kSize;
    const std::uint32_t items = states + (3 * game::VoiceState::kSize + 15) / 16 * 16;  // the heap's alignment
    // Pushed first to last: the free list starts with the last voice state.
    std::vector<std::uint32_t> free;
    for (std::uint32_t at = player.free_voices(); at != 0 && free.size() < 8;) {
        free.push_back(at);
        at = game::VoiceState(rdram, at).next();
    }
    EXPECT_EQ(free, (std::vector<std::uint32_t>{states + 2 * 56, states + 56, states}));

    EXPECT_EQ(g_calls, (std::vector<Call>{{"reset", kPlayer, 16, 0},
                                         {"queue", player.events_address(), items, 5},
                                         {"add", kSynth, kPlayer, 0}}));
}

TEST_F(SequencePlayerTest, BlocksTheHeapCannotGiveAreLeftEmpty) {
    // Room for the channels only: no voice states, no event items, nothing written at address 0.
    init_heap(16 * game::ChannelState::kSize + 16);
    create();
    EXPECT_NE(player.channels(), 0u);
    EXPECT_EQ(player.free_voices(), 0u);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[1], (Call{"queue", player.events_address(), 0, 0}));

    // No room at all: the player has no channels for the reset to walk.
    g_calls.clear();
    init_heap(0);
    create();
    EXPECT_EQ(player.channels(), 0u);
    EXPECT_EQ(player.channel_count(), 0);
    EXPECT_EQ(g_calls[0], (Call{"reset", kPlayer, 0, 0}));
}

class ChannelResetTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(ChannelResetTest, ResetsEveryChannelOfThePlayerAndNoMore) {
    constexpr std::uint32_t kChannels = 0x80402000;
    for (std::uint32_t i = 0; i < 4 * game::ChannelState::kSize; i++) {
        recomp::store_u8(rdram, kChannels + i, 0xA5);
    }
    const SequencePlayer player(rdram, kPlayer);
    player.set_channels(kChannels);
    player.set_channel_count(3);
    recomp::call(rdram, &ctx, func_80090B24, kPlayer);

    for (std::uint32_t c = 0; c < 3; c++) {
        SCOPED_TRACE(c);
        const auto channel = game::ChannelState::element(rdram, kChannels, c);
        EXPECT_EQ(channel.instrument(), 0u);
        EXPECT_EQ(channel.fx_id(), 0);
        EXPECT_EQ(channel.fx_mix(), 0);
        EXPECT_EQ(channel.pan(), 64);
        EXPECT_EQ(channel.volume(), 127);
        EXPECT_EQ(channel.priority(), 5);
        EXPECT_EQ(channel.sustain(), 0);
        EXPECT_EQ(channel.bend_range(), 200);
        EXPECT_EQ(channel.pitch_bend(), 1.0f);
    }
    EXPECT_EQ(game::ChannelState::element(rdram, kChannels, 3).instrument(), 0xA5A5A5A5u);
}

}  // namespace sequence_player_test
}  // namespace
