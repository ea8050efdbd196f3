// An event queue's set-up, posting, taking and dropping, and the synthesizer's player list, over
// synthetic RDRAM.
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "audio_events.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace event_queue_test {

// Calls the game's queue routines on records staged at fixed addresses, then reads the results
// back through typed views of the same memory. The base fixture leaves each test to stage its own
// records, while PostedEventsTest first sets up a queue with a pool of four items, so a fifth post
// finds no room. Posted times count from now, but a queued item stores its distance from the item
// before it, and most expected deltas follow from that.
constexpr std::uint32_t kQueue = 0x80400000, kItems = 0x80400100, kSynth = 0x80401000;

class EventQueueTest : public RdramTest {
protected:
    // The pattern is neither zero nor a valid address, so a field the game leaves unwritten cannot
    // pass for one it cleared.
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
    // Four items are filled but three are handed over, which leaves the fourth as a guard behind
    // the pool.
    recomp::call(rdram, &ctx, func_80090FEC, kQueue, kItems, 3);

    const game::EventQueue queue(rdram, kQueue);
    EXPECT_EQ(queue.events(), 0u);
    EXPECT_EQ(queue.events_prev(), 0u);
    EXPECT_EQ(queue.count(), 0);
    EXPECT_EQ(queue.free_prev(), 0u);
    // Each item goes in behind the head, so the last one comes first; the links run both ways.
    std::vector<std::uint32_t> free;
    // The first free item links back to the queue record itself, so the walk starts with that
    // address as the previous one. The limit of 8 ends it if the links loop.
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
    // The two joins see different sample counts, so each player must have taken the value current
    // at its own joining.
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
    // A null word, an address below the RDRAM segment, and one that starts 16 bytes before the end
    // of the 8 MiB.
    for (const std::uint32_t synth : {0u, 0x1FA225A8u, 0x807FFFF0u}) {
        SCOPED_TRACE(synth);
        recomp::call(rdram, &ctx, func_80091060, synth, kPlayer);
        EXPECT_EQ(game::AudioPlayer(rdram, kPlayer).next(), 0xA5A5A5A5u);
    }
}

using test::audio::pending;
using test::audio::Queued;

constexpr std::uint32_t kEvent = 0x80600000;

class PostedEventsTest : public EventQueueTest {
protected:
    PostedEventsTest() { test::audio::set_up_queue(rdram, &ctx, kQueue, kItems, 4); }
    // The object is derived from the type, so type 3 carries 0x103 and each queued item can be
    // traced to its post.
    void post(std::int16_t type, std::int32_t delta) { test::audio::post(rdram, &ctx, kQueue, type, 0x100u + type, delta); }
    std::vector<Queued> queued() { return pending(rdram, kQueue); }
    std::int32_t take() { return recomp::call(rdram, &ctx, func_80090F60, kQueue, kEvent); }
};

TEST_F(PostedEventsTest, EventsQueueByTimeAndEqualTimesKeepTheirOrder) {
    post(1, 100);
    post(2, 50);
    post(3, 100);  // behind the first 100
    post(4, 50);   // behind the earlier 50
    // The due times in order are 50, 50, 100 and 100, which gives the deltas 50, 0, 50 and 0.
    EXPECT_EQ(queued(), (std::vector<Queued>{{2, 0x102, 50}, {4, 0x104, 0}, {1, 0x101, 50}, {3, 0x103, 0}}));

    // The pool is empty: the post changes nothing.
    post(5, 0);
    EXPECT_EQ(queued().size(), 4u);

    // Taking returns each delta as it stands: it is already relative to the event taken before.
    std::vector<std::pair<std::int16_t, std::int32_t>> taken;
    for (int i = 0; i < 4; i++) {
        const std::int32_t delta = take();
        taken.emplace_back(game::AudioEvent(rdram, kEvent).type(), delta);
        EXPECT_EQ(game::AudioEvent(rdram, kEvent).object(), 0x100u + taken.back().first);
    }
    EXPECT_EQ(taken, (std::vector<std::pair<std::int16_t, std::int32_t>>{{2, 50}, {4, 0}, {1, 50}, {3, 0}}));

    // Every item went back: four more posts fit.
    for (std::int16_t t = 1; t <= 4; t++) {
        post(t, 0);
    }
    EXPECT_EQ(queued().size(), 4u);
}

TEST_F(PostedEventsTest, AnEndPostGoesLastWithDeltaZero) {
    // 0x7FFFFFFF asks for the end of the queue and is not stored as a time, even when the queue is
    // empty.
    post(1, 0x7FFFFFFF);
    EXPECT_EQ(queued(), (std::vector<Queued>{{1, 0x101, 0}}));
    // Empties the queue, so the deltas below start from nothing.
    recomp::call(rdram, &ctx, func_80090DCC, kQueue);
    post(1, 10);
    post(2, 30);
    post(3, 0x7FFFFFFF);
    EXPECT_EQ(queued(), (std::vector<Queued>{{1, 0x101, 10}, {2, 0x102, 20}, {3, 0x103, 0}}));
}

TEST_F(PostedEventsTest, TakingFromAnEmptyQueueWritesOnlyTheType) {
    for (std::uint32_t i = 0; i < game::AudioEvent::kSize; i++) {
        recomp::store_u8(rdram, kEvent + i, 0x5A);
    }
    EXPECT_EQ(take(), 0);
    EXPECT_EQ(game::AudioEvent(rdram, kEvent).type(), game::AudioEvent::kNone);
    // The two bytes between the type and the object keep their old contents too.
    EXPECT_EQ(recomp::load_u16(rdram, kEvent + 2), 0x5A5Au);
    EXPECT_EQ(game::AudioEvent(rdram, kEvent).object(), 0x5A5A5A5Au);
}

TEST_F(PostedEventsTest, DroppingATypeKeepsTheTimesOfTheRest) {
    post(1, 10);
    post(6, 30);
    post(2, 60);
    post(6, 100);  // the last item
    recomp::call(rdram, &ctx, func_80090D20, kQueue, 6);
    // A dropped event hands its delta to the next one: type 2 stood 30 behind type 6, which stood
    // 20 behind type 1, so it now stands 50 behind type 1. The last item has no follower to
    // adjust.
    EXPECT_EQ(queued(), (std::vector<Queued>{{1, 0x101, 10}, {2, 0x102, 50}}));
    // The type is taken as its low 16 bits.
    post(6, 0);
    recomp::call(rdram, &ctx, func_80090D20, kQueue, 0x10006);
    EXPECT_EQ(queued().size(), 2u);

    recomp::call(rdram, &ctx, func_80090DCC, kQueue);
    EXPECT_TRUE(queued().empty());
    // Four posts fit only if the dropped items and the flushed ones all went back to the pool.
    for (std::int16_t t = 1; t <= 4; t++) {
        post(t, 0);
    }
    EXPECT_EQ(queued().size(), 4u);
}

TEST_F(EventQueueTest, TheByteCopyGoesForwardAtAnyAlignment) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7};
    test::stage_bytes(rdram, 0x80500001, bytes);
    // The source address is odd and the target even, so the two never share a word alignment.
    recomp::call(rdram, &ctx, func_8009D7D0, 0x80500001u, 0x80500102u, 7);
    EXPECT_EQ(test::read_bytes(rdram, 0x80500102, 7), bytes);
    // Overlapping forward: the first byte runs ahead.
    recomp::call(rdram, &ctx, func_8009D7D0, 0x80500001u, 0x80500002u, 4);
    // Each copied byte is the source of the next copy, so four copies spread the first byte over
    // five places.
    EXPECT_EQ(test::read_bytes(rdram, 0x80500001, 5), (std::vector<std::uint8_t>{1, 1, 1, 1, 1}));
    recomp::store_u8(rdram, 0x80500200, 9);
    // A zero or negative count copies nothing; a single byte copied would put the 9 over the 1.
    for (const std::int32_t count : {0, -4}) {
        recomp::call(rdram, &ctx, func_8009D7D0, 0x80500200u, 0x80500001u, count);
        EXPECT_EQ(recomp::load_u8(rdram, 0x80500001), 1);
    }
}

}  // namespace event_queue_test
}  // namespace
