// An event queue's set-up and the synthesizer's player list over synthetic RDRAM.
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

constexpr std::uint32_t kQueue = 0x80400000, kItems = 0x80400100, kSynth = 0x80401000;

class EventQueueTest : public RdramTest {
protected:
    void fill(std::uint32_t at, std::uint32_t bytes) {
        for (std::uint32_t i = 0; i < bytes; i++) {
            recomp::store_u8(rdram, at + i, 0xA5);
        }
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(EventQueueTest, SetUpPutsEveryItemOnTheFreeListAndQueuesNothing) {
    fill(kQueue, game::EventQueue::kSize);
    fill(kItems, 4 * game::EventListItem::kSize);
    recomp::call(rdram, &ctx, func_80090FEC, kQueue, kItems, 3);

    const game::EventQueue queue(rdram, kQueue);
    EXPECT_EQ(queue.events(), 0u);
    EXPECT_EQ(queue.events_prev(), 0u);
    EXPECT_EQ(queue.count(), 0);
    EXPECT_EQ(queue.free_prev(), 0u);
    // Each item goes in behind the head, so the last one comes first; the links run both ways.
    std::vector<std::uint32_t> free;
    std::uint32_t prev = kQueue;
    for (std::uint32_t at = queue.free_list(); at != 0 && free.size() < 8;) {
        const game::ListNode node(rdram, at);
        EXPECT_EQ(node.prev(), prev);
        free.push_back(at);
        prev = at;
        at = node.next();
    }
    EXPECT_EQ(free, (std::vector<std::uint32_t>{kItems + 2 * 28, kItems + 28, kItems}));
    EXPECT_EQ(game::ListNode(rdram, kItems + 3 * 28).next(), 0xA5A5A5A5u);  // past count: untouched

    // No items: an empty queue.
    recomp::call(rdram, &ctx, func_80090FEC, kQueue, 0u, 0);
    EXPECT_EQ(queue.free_list(), 0u);
}

TEST_F(EventQueueTest, PlayersJoinAtTheFrontDueAtTheCurrentSamples) {
    constexpr std::uint32_t kFirst = 0x80402000, kSecond = 0x80402100, kOld = 0x80402200;
    const game::Synthesizer synth(rdram, kSynth);
    synth.set_players(kOld);
    synth.set_current_samples(1840);
    recomp::call(rdram, &ctx, func_80091060, kSynth, kFirst);
    synth.set_current_samples(2576);
    recomp::call(rdram, &ctx, func_80091060, kSynth, kSecond);

    const game::AudioPlayer first(rdram, kFirst), second(rdram, kSecond);
    EXPECT_EQ(synth.players(), kSecond);
    EXPECT_EQ(second.next(), kFirst);
    EXPECT_EQ(first.next(), kOld);
    EXPECT_EQ(first.sample_time(), 1840);
    EXPECT_EQ(second.sample_time(), 2576);
}

TEST_F(EventQueueTest, ASynthesizerWordLeadingOutsideMemoryAddsNothing) {
    // The library's word before it was ever set up: whatever the data segment held.
    constexpr std::uint32_t kPlayer = 0x80402000;
    fill(kPlayer, game::AudioPlayer::kSize);
    for (const std::uint32_t synth : {0u, 0x1FA225A8u, 0x807FFFF0u}) {
        SCOPED_TRACE(synth);
        recomp::call(rdram, &ctx, func_80091060, synth, kPlayer);
        EXPECT_EQ(game::AudioPlayer(rdram, kPlayer).next(), 0xA5A5A5A5u);
    }
}

}  // namespace
