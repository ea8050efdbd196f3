/*
 * Checks the random generator, the cartridge reads and a few small timing and frame routines
 * against staged memory. The random tests share one state word, which a seed can replace before
 * the draw steps it. A cartridge read finishes by way of a message, so that fixture creates the
 * queue before a test starts one, and it drops pending host messages before and after. Several
 * tests also read the stack or leftover registers, since these routines' results can depend on
 * them.
 */
#include <vector>

#include <gtest/gtest.h>

#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

using game::kRandomState;

class RandomTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // An argument of 0 draws from the current state without seeding it.
    std::uint32_t draw(std::uint32_t a0 = 0) { return recomp::call<std::uint32_t>(rdram, &ctx, func_80011528, a0); }
};

TEST_F(RandomTest, SequenceFromBootStateIsFixed) {
    // Each draw sets the state to state * 1103515245 + 12345 in 32 bits and returns the upper 16.
    // From state 0 that leaves 12345, whose upper half is 0; the next step gives 54236.
    const std::uint32_t expected[] = {0, 54236, 42756, 54885, 3498};
    EXPECT_EQ(draw(), expected[0]);
    EXPECT_EQ(recomp::load_u32(rdram, kRandomState), 12345u);
    for (std::size_t i = 1; i < 5; i++) {
        EXPECT_EQ(draw(), expected[i]) << "draw " << i;
    }
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
}

TEST_F(RandomTest, DrawWithSeedReseedsFirst) {
    // Two draws move the state away from its start, so the result below can come just from the
    // seed. The seeded state is stepped once before it is returned.
    draw();
    draw();
    const std::uint32_t from_seven = 7u * 1103515245u + 12345u;
    EXPECT_EQ(draw(7), from_seven >> 16);
    EXPECT_EQ(recomp::load_u32(rdram, kRandomState), from_seven);
}

TEST_F(RandomTest, SeedSelectors) {
    struct Case {
        std::uint32_t a0;
        std::uint32_t v0_on_entry;
        std::uint32_t state;
    };
    // Most arguments are stored as they are, 0 and 0xFFFFFFFF included. The exception is 1, which
    // stores whatever v0 held on entry.
    const Case cases[] = {{0, 99, 0}, {1, 0xCAFEF00D, 0xCAFEF00D}, {2, 99, 2}, {0xFFFFFFFF, 99, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        // A value that no case expects, so a seed call that wrote nothing would be noticed.
        recomp::store_u32(rdram, kRandomState, 0x1234);
        // The registers are 64 bits wide and hold 32-bit values sign-extended, which matters for
        // 0xCAFEF00D with its top bit set.
        ctx.r[reg::v0] = recomp::sign_extend(c.v0_on_entry);
        recomp::call<void>(rdram, &ctx, func_800114DC, c.a0);
        EXPECT_EQ(recomp::load_u32(rdram, kRandomState), c.state) << "a0 = " << c.a0;
    }
    // Through the draw, seed 1 takes the v0 the draw's caller left.
    ctx.r[reg::v0] = recomp::sign_extend(std::uint32_t{5});
    EXPECT_EQ(draw(1), (5u * 1103515245u + 12345u) >> 16);
}

// Raw PI word reads go through an SDK routine of another folder; a fake stands in for it.
std::vector<std::pair<std::uint32_t, std::uint32_t>> g_pi_reads;
void fake_pi_read(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [device, word] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    g_pi_reads.emplace_back(device, word);
    // The stored word encodes its own device address, so a swapped or repeated read shows:
    // 0x05000008 is stored as 0xFAFF0008.
    recomp::store_u32(rdram, word, device ^ 0xFFFF0000u);
    recomp::set_result(ctx, 0);
}

class RomReadTest : public RdramTest {
protected:
    static constexpr std::uint32_t kPiQueue = game::kPiQueue;

    RomReadTest() {
        // Messages still waiting on the host side could otherwise land in the new queue, which has
        // room for just one.
        n64os::discard_host_messages();
        recomp::call(rdram, &ctx, osCreateMesgQueue_recomp, kPiQueue, game::kPiQueueMessages.address, 1);
    }
    ~RomReadTest() override {
        n64os::discard_host_messages();
        // The raw read test installs its override without a scoped object, so it is taken out
        // here.
        test::clear_game_overrides();
    }
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(RomReadTest, CopiesTheWholeStretchAndConsumesTheCompletion) {
    std::vector<std::uint8_t> rom(0x20000);
    for (std::size_t i = 0; i < rom.size(); i++) {
        // i * 7 alone would repeat every 256 bytes; adding i >> 8 makes neighbouring blocks
        // differ, so a copy off by 256 is caught.
        rom[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    recomp::set_rom_image(rom);
    // The size is one byte more than 64 KB, which would expose a length cut to 16 bits or rounded
    // to an even number.
    const std::uint32_t rom_offset = 0x1234, size = 0x10001;  // one transfer of an odd size
    // A guard byte right behind the destination, checked after the read for an overrun.
    recomp::store_u8(rdram, 0x80300000 + size, 0xEE);
    const std::uint32_t v0 = recomp::call<std::uint32_t>(rdram, &ctx, func_800111F0, rom_offset, 0x80300000u, size);
    EXPECT_EQ(v0, 0u);
    EXPECT_EQ(test::read_bytes(rdram, 0x80300000, size),
              std::vector<std::uint8_t>(rom.begin() + rom_offset, rom.begin() + rom_offset + size));
    EXPECT_EQ(recomp::load_u8(rdram, 0x80300000 + size), 0xEE);
    // The read waits for its completion and takes it off the queue; left there, it would fill the
    // single slot and be mistaken for the next read's.
    EXPECT_EQ(n64os::OSMesgQueue(rdram, kPiQueue).valid_count(), 0);
    // The completion message is the OSIoMesg in the read's frame, received into the same frame.
    const std::uint32_t frame = kTestStackTop - 0x48;
    EXPECT_EQ(recomp::load_u32(rdram, frame + 0x2C), frame + 0x30);
    EXPECT_EQ(recomp::load_u32(rdram, kTestStackTop + 0x00), rom_offset);  // caller's argument slots
    EXPECT_EQ(recomp::load_u32(rdram, kTestStackTop + 0x08), size);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
    recomp::set_rom_image({});
}

TEST_F(RomReadTest, MessageTimingTakesTwelveMessages) {
    constexpr std::uint32_t kQueue = 0x80100000, kArray = 0x80100020;
    recomp::call(rdram, &ctx, osCreateMesgQueue_recomp, kQueue, kArray, 16);
    // Thirteen messages for a routine that takes twelve: the one left over proves the count and
    // keeps the last receive from finding the queue empty.
    for (std::uint32_t i = 0; i < 13; i++) {
        n64os::deliver_message(rdram, kQueue, i, false, false);
    }
    // A nonzero start value, so that the 0 read back must come from the routine.
    ctx.r[reg::v0] = 77;
    recomp::call(rdram, &ctx, func_80011310, kQueue);
    EXPECT_EQ(n64os::OSMesgQueue(rdram, kQueue).valid_count(), 1);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::v0]), 0u);  // both readings are receive results

    recomp::store_f64(rdram, 0x800C1510, 6.0);  // the scale constants are game data
    recomp::store_f64(rdram, 0x800C1518, 4.0);
    // One message is still queued, so twelve more make thirteen again. Both readings are 0, and
    // the scaled result is therefore 0.0 whatever the constants are.
    for (std::uint32_t i = 0; i < 12; i++) {
        n64os::deliver_message(rdram, kQueue, i, false, false);
    }
    EXPECT_EQ(recomp::call<double>(rdram, &ctx, func_8001139C, kQueue), 0.0);
    EXPECT_EQ(n64os::OSMesgQueue(rdram, kQueue).valid_count(), 1);
}

TEST_F(RomReadTest, RawWordReadsOneWordPerCall) {
    test::override_game_function("func_80091910", fake_pi_read);
    g_pi_reads.clear();
    // The count of 3 comes back as the result, and both the device and memory addresses advance by
    // 4 bytes per word.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80011264, 0x05000000u, 0x80100000u, 3), 3);
    EXPECT_EQ(g_pi_reads, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                              {0x05000000u, 0x80100000u}, {0x05000004u, 0x80100004u}, {0x05000008u, 0x80100008u}}));
    EXPECT_EQ(recomp::load_u32(rdram, 0x80100008), 0xFAFF0008u);
}

TEST_F(RomReadTest, FrameCheckGivesTheIndexOnlyWhenItsFrameIsFree) {
    const std::uint32_t frame_index = 0x800E69DD;
    struct Case {
        std::uint8_t index, mark1;
        std::uint32_t v0;
    };
    // The index byte doubles as frame 0's mark, so index 0 is always "free".
    const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {1, 1, 255}};
    for (const Case& c : cases) {
        recomp::store_u8(rdram, frame_index, c.index);
        recomp::store_u8(rdram, frame_index + 1, c.mark1);
        EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_800112DC), c.v0);
    }
}

}  // namespace
