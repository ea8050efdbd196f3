// The audio library's heap, lists and init over synthetic RDRAM.
#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using game::AudioHeap;
using game::ListNode;

constexpr std::uint32_t kHeap = 0x80300000;

// Calls the recompiled heap and list routines directly. The heap's record sits at kHeap, apart
// from the memory it hands out, so a test can read the record's fields after each call.
class AudioHeapTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);

    void init(std::uint32_t base, std::int32_t length) {
        recomp::call(rdram, &ctx, func_8008CDE0, kHeap, base, length);
    }
    std::uint32_t alloc(std::int32_t count, std::int32_t size) {
        // The size is the fifth argument, which the MIPS o32 convention passes on the stack at
        // 0x10, so the caller needs a frame of its own. It is released on return; the block test
        // compares sp at its end to prove that.
        recomp::Frame frame(&ctx, 0x18);
        return recomp::call<std::uint32_t>(rdram, &ctx, func_8008CE20, 0u, 0u, kHeap, count, size);
    }
};

TEST_F(AudioHeapTest, InitAlignsTheBaseUpTo16Bytes) {
    const struct {
        std::uint32_t base, aligned;
    } cases[] = {{0x80000008, 0x80000010}, {0x80258060, 0x80258060}, {0x80400001, 0x80400010}, {0x8040000F, 0x80400010}};
    for (const auto& c : cases) {
        // A stale count shows that init clears the field itself.
        recomp::store_s32(rdram, kHeap + AudioHeap::kCount, 7);
        init(c.base, 1000);
        const AudioHeap heap(rdram, kHeap);
        EXPECT_EQ(heap.base(), c.aligned) << std::hex << c.base;
        EXPECT_EQ(heap.current(), c.aligned);
        EXPECT_EQ(heap.length(), 1000);
        EXPECT_EQ(heap.count(), 0);
    }
}

TEST_F(AudioHeapTest, BlocksAreWholeSixteenByteUnitsUntilTheHeapIsFull) {
    // 30 * 220 = 6600 is 412.5 units of 16, so it takes 413 units, or 6608 bytes. After the first
    // two blocks one unit is left: 6656 - 32 - 6608 = 16.
    init(0x80400000, 6608 + 32 + 16);
    EXPECT_EQ(alloc(1, 28), 0x80400000u);  // 28 bytes take 32
    EXPECT_EQ(alloc(30, 220), 0x80400020u);  // 6600 bytes take 6608
    const AudioHeap heap(rdram, kHeap);
    EXPECT_EQ(heap.current(), 0x80400020u + 6608);
    EXPECT_EQ(alloc(1, 17), 0u);  // 32 bytes would pass the end: refused, nothing taken
    EXPECT_EQ(heap.current(), 0x80400020u + 6608);
    EXPECT_EQ(alloc(1, 16), 0x80400020u + 6608);  // ends exactly at base + length
    EXPECT_EQ(alloc(1, 1), 0u);
    EXPECT_EQ(heap.count(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
}

TEST_F(AudioHeapTest, ListsLinkAndUnlinkAtEitherEnd) {
    constexpr std::uint32_t head = 0x80310000, a = 0x80310010, b = 0x80310020, c = 0x80310030;
    const ListNode h(rdram, head), na(rdram, a), nb(rdram, b), nc(rdram, c);
    recomp::call(rdram, &ctx, func_8008D300, a, head);
    // c goes in before b, so placing b after a is an insert in the middle and has to mend c's prev
    // as well as a's next.
    recomp::call(rdram, &ctx, func_8008D300, c, a);
    recomp::call(rdram, &ctx, func_8008D300, b, a);  // head, a, b, c
    EXPECT_EQ(h.next(), a);
    EXPECT_EQ(na.prev(), head);
    EXPECT_EQ(na.next(), b);
    EXPECT_EQ(nb.prev(), a);
    EXPECT_EQ(nb.next(), c);
    EXPECT_EQ(nc.prev(), b);
    EXPECT_EQ(nc.next(), 0u);

    // Unlinking is given just the node and finds the neighbours through the node's own links, so
    // those must be valid at the call.
    recomp::call(rdram, &ctx, func_8008D2D0, c);  // the last: its predecessor ends the list
    EXPECT_EQ(nb.next(), 0u);
    EXPECT_EQ(nc.prev(), b);  // its own links stay
    recomp::call(rdram, &ctx, func_8008D2D0, a);  // the first: the head's next moves on
    EXPECT_EQ(h.next(), b);
    EXPECT_EQ(nb.prev(), head);
}

int g_synth_created = 0;
std::uint32_t g_synth_args[2];
// The fakes get just the RDRAM and the register context, so what they saw goes to file-scope
// variables; the test zeroes the counters before use.
void fake_synth_create(std::uint8_t*, RegisterContext* ctx) {
    g_synth_created++;
    g_synth_args[0] = recomp::arg_u32(ctx, reg::a0);
    g_synth_args[1] = recomp::arg_u32(ctx, reg::a1);
}
int g_players_cleared = 0;
void fake_clear_players(std::uint8_t*, RegisterContext*) { g_players_cleared++; }

TEST_F(AudioHeapTest, InitCreatesTheSynthesizerOnceUntilClose) {
    test::GameOverrides overrides{{"func_8008D8B0", fake_synth_create}, {"func_8009A880", fake_clear_players}};
    g_synth_created = g_players_cleared = 0;
    constexpr std::uint32_t globals = 0x80320000, config = 0x80321000;
    // The word at kAudioLibraryGlobals doubles as the initialised mark: init fills it, close
    // zeroes it, and each does nothing when its work is already done.
    recomp::call(rdram, &ctx, func_8008D35C, globals, config);
    EXPECT_EQ(g_synth_created, 1);
    EXPECT_EQ(g_synth_args[0], globals);
    EXPECT_EQ(g_synth_args[1], config);
    EXPECT_EQ(recomp::load_u32(rdram, game::kAudioLibraryGlobals), globals);

    // A different globals address would show up in the word if the second call replaced the first.
    recomp::call(rdram, &ctx, func_8008D35C, 0x80330000u, config);  // initialised already: ignored
    EXPECT_EQ(g_synth_created, 1);
    EXPECT_EQ(recomp::load_u32(rdram, game::kAudioLibraryGlobals), globals);

    recomp::call(rdram, &ctx, func_8008D324, globals);
    EXPECT_EQ(g_players_cleared, 1);
    EXPECT_EQ(recomp::load_u32(rdram, game::kAudioLibraryGlobals), 0u);
    recomp::call(rdram, &ctx, func_8008D324, globals);  // closed already
    EXPECT_EQ(g_players_cleared, 1);
    recomp::call(rdram, &ctx, func_8008D35C, globals, config);
    EXPECT_EQ(g_synth_created, 2);
}

}  // namespace
