/*
 * Checks the heap placed inside RDRAM, both through its direct calls and through recomp_alloc and
 * recomp_free, which take their argument in a0. The fixture places a fresh heap at 0x81000000
 * before a test runs and keeps the line that placement prints. The tests then compare returned
 * addresses, statistics and the heap's raw words, which ties them to its layout: bin heads from
 * 0x00, the bin mask at 0x80 and the first fragment at 0xA0, with links stored as offsets from the
 * heap's start.
 */
#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recomp/heap.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using namespace recomp;

namespace {

class RecompHeapTest : public RdramTest {
protected:
    void SetUp() override {
        ::testing::internal::CaptureStdout();
        // The capture is open before this call because placement itself prints, and it is closed
        // right after so that a test can open its own.
        place_recomp_heap(rdram, 0x81000000);
        placement_message = ::testing::internal::GetCapturedStdout();
    }

    // N64 address of a host block.
    std::uint32_t address_of(void* block) const {
        // A block at host offset 0x010000B0 becomes address 0x810000B0.
        return static_cast<std::uint32_t>(static_cast<std::uint8_t*>(block) - rdram) + kKseg0Base;
    }
    // The heap's own words are host words at offsets from its start.
    std::uint32_t heap_word(std::uint32_t off) const {
        std::uint32_t v;
        std::memcpy(&v, rdram + heap_offset() + off, 4);
        return v;
    }

    std::string placement_message;
};

TEST_F(RecompHeapTest, PlacementAboveTheConsoleMemory) {
    EXPECT_EQ(placement_message, "Initializing recomp heap at offset 0x01000000 with size 0x1F000000\n");
    EXPECT_EQ(heap_offset(), 0x01000000u);
    HeapStats stats = heap_stats(rdram);
    // The 0x1F000000 bytes less the 0xA0 that precede the first fragment.
    EXPECT_EQ(stats.capacity, 0x1EFFFF60u);
    EXPECT_EQ(stats.allocated, 0u);
    // Bin n begins at 2^(n+5) bytes. 0x1EFFFF60 lies between 2^28 and 2^29, hence bin 23.
    EXPECT_EQ(heap_word(0x80), 1u << 23) << "one free fragment in bin 23";
    EXPECT_EQ(heap_word(0x00 + 4 * 23), 0xA0u);
    EXPECT_EQ(heap_word(0xA0 + 0x08), 0x1EFFFF60u);
}

TEST_F(RecompHeapTest, PlacementRoundsUpToSixteen) {
    ::testing::internal::CaptureStdout();
    place_recomp_heap(rdram, 0x81000001);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Initializing recomp heap at offset 0x01000010 with size 0x1EFFFFF0\n");
}

TEST_F(RecompHeapTest, RequestsTakePowerOfTwoFragments) {
    struct Case {
        std::size_t request;
        std::uint32_t fragment;
    };
    // A 16-byte header is added before rounding up: 16 + 16 fits 32 exactly, while 17 + 16 = 33
    // needs 64.
    for (Case c : {Case{1, 32}, Case{16, 32}, Case{17, 64}, Case{48, 64}, Case{49, 128}}) {
        std::uint32_t before = heap_stats(rdram).allocated;
        void* p = heap_alloc(rdram, c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(address_of(p) % 16, 0u);
        EXPECT_EQ(heap_stats(rdram).allocated - before, c.fragment) << "request " << c.request;
    }
    EXPECT_EQ(heap_stats(rdram).peak_request, 49u);
}

TEST_F(RecompHeapTest, ZeroAndOversizedRequests) {
    EXPECT_EQ(heap_alloc(rdram, 0), nullptr);
    EXPECT_EQ(heap_stats(rdram).failed_requests, 0u);
    // A request for the whole capacity fails because it leaves no room for the header.
    EXPECT_EQ(heap_alloc(rdram, 0x1EFFFF60), nullptr);
    EXPECT_EQ(heap_stats(rdram).failed_requests, 1u);

    RegisterContext ctx;
    ctx.r[reg::a0] = 0x20000000;
    recomp_alloc(rdram, &ctx);
    EXPECT_EQ(ctx.r[reg::v0], 0u);
    EXPECT_EQ(heap_stats(rdram).failed_requests, 2u);
}

TEST_F(RecompHeapTest, FirstBlockOfAFreshHeap) {
    RegisterContext ctx;
    ctx.r[reg::a0] = 100;
    recomp_alloc(rdram, &ctx);
    // 0x81000000 + 0xA0 + the 0x10 header, sign-extended to 64 bits.
    EXPECT_EQ(ctx.r[reg::v0], 0xFFFFFFFF810000B0ull);
    store_u32(rdram, 0x810000B0, 0x12345678);  // the block is ordinary RDRAM to game code
    ctx.r[reg::a0] = ctx.r[reg::v0];
    recomp_free(rdram, &ctx);
    EXPECT_EQ(heap_stats(rdram).allocated, 0u);
}

TEST_F(RecompHeapTest, AdjacentBlocksMergeInEitherOrder) {
    for (bool reverse : {false, true}) {
        place_recomp_heap(rdram, 0x81000000);
        void* a = heap_alloc(rdram, 100);
        void* b = heap_alloc(rdram, 100);
        // c keeps a and b apart from the free remainder; without it they would merge into that and
        // no 256-byte fragment would be seen.
        void* c = heap_alloc(rdram, 100);
        heap_free(rdram, reverse ? b : a);
        heap_free(rdram, reverse ? a : b);
        // a and b form one 256-byte free fragment at the arena's start; c still follows it.
        EXPECT_EQ(heap_word(0xA0 + 0x08), 256u);
        EXPECT_EQ(heap_word(0xA0 + 0x00), 0xA0u + 256u);
        EXPECT_EQ(heap_word(0x80) & (1u << 3), 1u << 3) << "bin 3 holds 256..511";
        heap_free(rdram, c);
        EXPECT_EQ(heap_word(0xA0 + 0x08), 0x1EFFFF60u) << "everything merged back";
        EXPECT_EQ(heap_word(0xA0 + 0x00), 0u);
        EXPECT_EQ(heap_word(0x80), 1u << 23);
        EXPECT_EQ(heap_stats(rdram).allocated, 0u);
    }
}

TEST_F(RecompHeapTest, FreedSpaceIsReused) {
    void* a = heap_alloc(rdram, 1000);
    // This block stops a from merging with the remainder, so its 1024-byte fragment stays an exact
    // fit.
    heap_alloc(rdram, 1000);
    heap_free(rdram, a);
    EXPECT_EQ(heap_alloc(rdram, 1000), a);
}

TEST_F(RecompHeapTest, FreeOfSomethingThatIsNotALiveBlockIsIgnored) {
    void* a = heap_alloc(rdram, 64);
    void* b = heap_alloc(rdram, 64);
    HeapStats before = heap_stats(rdram);
    ::testing::internal::CaptureStderr();
    heap_free(rdram, static_cast<std::uint8_t*>(a) + 4);   // misaligned
    heap_free(rdram, rdram + 0x100);                        // outside the heap
    // Data starts 16 bytes into a 128-byte fragment, so this pointer is aligned and sits where the
    // next block's data would start.
    heap_free(rdram, static_cast<std::uint8_t*>(b) + 128);  // inside the free remainder
    heap_free(rdram, a);
    heap_free(rdram, a);                                    // already free
    std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("[WARN] "), std::string::npos);
    // Of the five calls one releases a block: 64 + 16 rounds up to 128.
    EXPECT_EQ(heap_stats(rdram).allocated, before.allocated - 128);
    RegisterContext ctx;
    ctx.r[reg::a0] = 0;
    recomp_free(rdram, &ctx);  // 0 is ignored quietly
    EXPECT_EQ(heap_alloc(rdram, 64), a);
}

}  // namespace
