// The EEPROM save routines over a fake EEPROM: the boot load, save, erase and verify paths and
// their failures.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::SaveSlot;

namespace {

// The fake EEPROM, in the console's byte order, and what happened to it.
struct FakeEeprom {
    // The array stands for 64 blocks of 8 bytes. It starts as zeros, which match neither an erased
    // chip (0xFF) nor the signature, so a test that needs one of those states must set it up
    // itself.
    std::array<std::uint8_t, 512> image{};
    std::vector<std::string> log;
    // The default of -1 can't match, because calls counts up from 0.
    int fail_call = -1;      // the EEPROM call (counted from 0) that reports an error
    bool corrupt_reads = false;  // reads give back one byte changed
    int calls = 0;
};
FakeEeprom g_eeprom;

// Does the work of both EEPROM calls. The call is logged before it is judged, so a call that fails
// still shows up in the expected lists, and a failed call moves no bytes in either direction.
void eeprom(std::uint8_t* rdram, RegisterContext* ctx, bool write) {
    const auto [queue, block, dram, bytes] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    g_eeprom.log.push_back(std::string(write ? "write " : "read ") + std::to_string(block) + " " + std::to_string(bytes));
    // The increment comes first in the chain of conditions, so a refused call is counted too and
    // fail_call keeps matching the position in the log. The last test guards the image: block 63
    // with 8 bytes ends exactly at 512 and passes, while 16 bytes from there would fail.
    const bool fail = g_eeprom.calls++ == g_eeprom.fail_call || queue != game::kEepromQueue || 8 * block + bytes > 512;
    if (!fail) {
        for (std::uint32_t i = 0; i < bytes; i++) {
            if (write) {
                g_eeprom.image[8 * block + i] = recomp::load_u8(rdram, dram + i);
            } else {
                // Only the copy given to the game differs, and only in its first byte. The image
                // keeps the written value, so a verify sees a mismatch although the write itself
                // went well.
                recomp::store_u8(rdram, dram + i, g_eeprom.image[8 * block + i] ^ (g_eeprom.corrupt_reads && i == 0 ? 1 : 0));
            }
        }
    }
    recomp::set_result(ctx, fail ? -1 : 0);
}
void eeprom_read(std::uint8_t* rdram, RegisterContext* ctx) { eeprom(rdram, ctx, false); }
void eeprom_write(std::uint8_t* rdram, RegisterContext* ctx) { eeprom(rdram, ctx, true); }
// Logs the queue in a1 and ignores the event number and message, so the expected lists tell the
// calls apart by queue alone.
void set_event(std::uint8_t*, RegisterContext* ctx) {
    g_eeprom.log.push_back("event " + std::to_string(recomp::arg_u32(ctx, reg::a1)));
}
// Only logs and returns, so control comes back to the test after the routine's last step.
void destroy(std::uint8_t*, RegisterContext*) { g_eeprom.log.push_back("destroy"); }

constexpr std::uint8_t kSignature[16] = {'Z', 'E', 'N', 'T', 'O', 'R', 'I', 'K', '-', 'S', 'A', 'V', 'E', '-', '0', '1'};

// Calls the thread routines directly on the test thread. The OS calls they make are replaced by
// the fakes above, which record into g_eeprom, a global because plain function pointers can't
// carry the fixture.
class SaveDataTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    test::GameOverrides overrides{{"osEepromLongRead_recomp", eeprom_read},
                                  {"osEepromLongWrite_recomp", eeprom_write},
                                  {"osSetEventMesg_recomp", set_event},
                                  {"osDestroyThread_recomp", destroy}};
    static constexpr std::uint32_t kFlag = 0x80600000;

    // The global outlives each test, so it must be reset here or the log and call count of the
    // test before would leak into the next one.
    SaveDataTest() {
        g_eeprom = FakeEeprom{};
        for (std::uint32_t i = 0; i < 16; i++) {
            recomp::store_u8(rdram, game::kSaveSignature + i, kSignature[i]);
        }
        recomp::store_u8(rdram, kFlag, 1);
        recomp::store_u8(rdram, game::kSaveThreadEndsItself, 1);
        recomp::store_u32(rdram, game::kSaveBusy, 1);
        // The tests expect 0, -1 or -2 from the routines that set a status, so 7 shows when one
        // left it alone.
        recomp::store_s32(rdram, game::kSaveStatus, 7);
    }
    std::int32_t status() const { return recomp::load_s32(rdram, game::kSaveStatus); }
    // Passes the address of the flag byte, not its value. The returned log covers everything since
    // g_eeprom was last reset, so a test that runs twice and compares logs has to reset it in
    // between.
    std::vector<std::string> run(RecompiledFunction* entry) {
        recomp::call(rdram, &ctx, entry, kFlag);
        return g_eeprom.log;
    }
    // Wraps the expected EEPROM calls in what a routine does when both its flag byte and
    // kSaveThreadEndsItself are 1: the event goes to the EEPROM queue first, back to the SI queue
    // at the end, and then the thread is destroyed.
    std::vector<std::string> with_thread_end(std::vector<std::string> eeprom_calls) const {
        eeprom_calls.insert(eeprom_calls.begin(), "event " + std::to_string(game::kEepromQueue));
        eeprom_calls.push_back("event " + std::to_string(game::kSiQueue));
        eeprom_calls.push_back("destroy");
        return eeprom_calls;
    }
    void store_signature_in_eeprom() { std::copy(std::begin(kSignature), std::end(kSignature), g_eeprom.image.begin()); }
};

TEST_F(SaveDataTest, AnErasedEepromGetsFreshSlotsThenTheSignature) {
    g_eeprom.image.fill(0xFF);
    recomp::store_u8(rdram, game::kSaveSlots + 0x11, 0x5A);  // an unset byte keeps its RAM value
    // Four slots of 80 bytes make 320 bytes, or blocks 2 to 41, behind the two signature blocks.
    // The signature is written last, after the slots have been read back, so a run that stops
    // early leaves no matching signature and the next boot starts afresh.
    EXPECT_EQ(run(func_80002470), with_thread_end({"read 0 16", "write 2 320", "read 2 320", "write 0 16", "read 0 16"}));
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(recomp::load_u8(rdram, game::kFreshSaveFlag), 1);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSaveBusy), 0u);
    EXPECT_TRUE(std::equal(std::begin(kSignature), std::end(kSignature), g_eeprom.image.begin()));
    for (std::uint32_t k = 0; k < 4; k++) {
        const SaveSlot slot = SaveSlot::element(rdram, game::kSaveSlots, k);
        EXPECT_EQ(slot.health(), 25);
        EXPECT_EQ(slot.lives(), 2);
        EXPECT_EQ(slot.saved_word(), 0x91050u);
        // Slot 0 starts at byte 16 and slot 3 at 16 + 240 = 256.
        const std::size_t at = 16 + 80 * k;  // the same fields in the image, big-endian
        EXPECT_EQ(g_eeprom.image[at + 0x13], 25);
        EXPECT_EQ(g_eeprom.image[at + 0x15], 2);
        // The word 0x00091050 lies at 0x20 as the bytes 00 09 10 50, so 0x21 holds 09.
        EXPECT_EQ(g_eeprom.image[at + 0x21], 0x09);
        EXPECT_EQ(g_eeprom.image[at + 0x00], 0);
    }
    EXPECT_EQ(recomp::load_u8(rdram, game::kSaveSlots + 0x11), 0x5A);
    // 0x150 is 336, which is 16 + 320: the first byte after the last slot.
    EXPECT_EQ(g_eeprom.image[0x150], 0xFF);  // blocks 42 to 63 untouched
}

TEST_F(SaveDataTest, AMatchingSignatureReadsTheSlotsAndWritesNothing) {
    store_signature_in_eeprom();
    // The progress value takes the eight bytes from 0x18 to 0x1F, so its last byte alone gives
    // 0x42.
    g_eeprom.image[16 + 80 * 3 + 0x1F] = 0x42;  // slot 3's low progress word
    EXPECT_EQ(run(func_80002470), with_thread_end({"read 0 16", "read 2 320"}));
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(recomp::load_u8(rdram, game::kFreshSaveFlag), 0);
    EXPECT_EQ(SaveSlot::element(rdram, game::kSaveSlots, 3).progress(), 0x42u);
}

// A failed read or write gives -1, and a failed verify gives -2 whether its read failed or the
// bytes differed. The position in fail_call counts reads and writes together: in the last row,
// calls 0 to 2 succeed and call 3, the signature write, fails.
TEST_F(SaveDataTest, BootLoadFailuresStopAtTheFailingStep) {
    struct Case {
        int fail_call;
        bool corrupt;
        bool signature;
        std::int32_t status;
        std::vector<std::string> calls;
    } cases[] = {
        {0, false, false, -1, {"read 0 16"}},
        {1, false, true, -1, {"read 0 16", "read 2 320"}},
        {1, false, false, -1, {"read 0 16", "write 2 320"}},  // the signature write is skipped
        {2, false, false, -2, {"read 0 16", "write 2 320", "read 2 320"}},  // verify read error
        {-1, true, false, -2, {"read 0 16", "write 2 320", "read 2 320"}},  // verify mismatch
        {3, false, false, -1, {"read 0 16", "write 2 320", "read 2 320", "write 0 16"}},
    };
    for (const Case& c : cases) {
        g_eeprom = FakeEeprom{};
        g_eeprom.fail_call = c.fail_call;
        if (c.signature) {
            store_signature_in_eeprom();
        }
        // The run before has cleared the busy word, so it is set again; otherwise the check below
        // would pass without the routine doing anything.
        recomp::store_u32(rdram, game::kSaveBusy, 1);
        g_eeprom.corrupt_reads = false;
        if (c.corrupt) {
            // the signature read is fine (it differs anyway); every read-back of a write differs
            g_eeprom.corrupt_reads = true;
        }
        EXPECT_EQ(run(func_80002470), with_thread_end(c.calls)) << "failing call " << c.fail_call;
        EXPECT_EQ(status(), c.status) << "failing call " << c.fail_call;
        EXPECT_EQ(recomp::load_u32(rdram, game::kSaveBusy), 0u);
    }
}

TEST_F(SaveDataTest, SavingSlotThreeWritesAndVerifiesItsTenBlocks) {
    recomp::store_u8(rdram, game::kSaveSlotByte, 3);
    SaveSlot::element(rdram, game::kSaveSlots, 3).set_progress(0x0102030405060708ull);
    // Slot 3 starts at byte 256, which is block 32, and its 80 bytes are ten blocks. The signature
    // is not read or rewritten when a single slot is saved.
    EXPECT_EQ(run(func_80002944), with_thread_end({"write 32 80", "read 32 80"}));
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(g_eeprom.image[256 + 0x18], 0x01);
    EXPECT_EQ(g_eeprom.image[256 + 0x1F], 0x08);
    EXPECT_EQ(g_eeprom.image[255], 0);  // slot 2's last byte untouched
}

TEST_F(SaveDataTest, SaveFailuresSetTheirStatus) {
    recomp::store_u8(rdram, game::kSaveSlotByte, 1);
    g_eeprom.fail_call = 0;
    // Slot 1 starts at 16 + 80 = 96, which is block 12. After the failed write there is no
    // read-back.
    EXPECT_EQ(run(func_80002944), with_thread_end({"write 12 80"}));
    EXPECT_EQ(status(), -1);
    g_eeprom = FakeEeprom{};
    g_eeprom.corrupt_reads = true;
    // Here the write succeeds and the changed byte comes from the read-back, so the status is the
    // verify's -2.
    run(func_80002944);
    EXPECT_EQ(status(), -2);
}

TEST_F(SaveDataTest, EraseWritesEveryByteAndLeavesTheStatus) {
    store_signature_in_eeprom();
    SaveSlot::element(rdram, game::kSaveSlots, 0).set_saved_word(77);
    // A single write covers the whole chip, signature included, and no read-back follows. Success
    // leaves the status at 7; only the failing write further down changes it, to -1.
    EXPECT_EQ(run(func_80002AF4), with_thread_end({"write 0 512"}));
    EXPECT_EQ(status(), 7);
    for (std::uint8_t b : g_eeprom.image) {
        ASSERT_EQ(b, 0xFF);
    }
    // The erase doesn't touch the slots in RAM, so the game still holds its values afterwards.
    EXPECT_EQ(SaveSlot::element(rdram, game::kSaveSlots, 0).saved_word(), 77u);
    g_eeprom = FakeEeprom{};
    g_eeprom.fail_call = 0;
    run(func_80002AF4);
    EXPECT_EQ(status(), -1);
}

TEST_F(SaveDataTest, AThreadFlagOfZeroKeepsTheSiEventAndWithoutTheEndFlagTheThreadReturns) {
    recomp::store_u8(rdram, kFlag, 0);
    recomp::store_u8(rdram, game::kSaveThreadEndsItself, 0);
    // With both flags at 0 the log has only the EEPROM calls: no event is moved and no thread
    // destroyed. The busy word must still be cleared on this path.
    EXPECT_EQ(run(func_80002944), (std::vector<std::string>{"write 2 80", "read 2 80"}));
    EXPECT_EQ(recomp::load_u32(rdram, game::kSaveBusy), 0u);
}

TEST_F(SaveDataTest, VerifyOfNoBlocksSucceedsWithoutComparing) {
    const game::SaveVerify v(rdram, 0x80600100);
    v.set_data(0x80600200);
    v.set_first_block(5);
    v.set_blocks(0);
    // With corrupted reads, any comparison would give -2. The status going from 7 to 0 shows that
    // success was stored without one.
    g_eeprom.corrupt_reads = true;
    recomp::call(rdram, &ctx, func_800022DC, v.address());
    EXPECT_EQ(status(), 0);
}

TEST_F(SaveDataTest, EnterAndLeaveSavingHoldTheModeAndReleaseTheControllerReads) {
    const game::GameState state(rdram, game::kGameState);
    state.set_current_mode(300);
    state.set_requested_mode(300);
    recomp::store_u8(rdram, game::kSaveThreadEndsItself, 0);
    recomp::call(rdram, &ctx, func_80002BB8);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(recomp::load_u8(rdram, game::kSaveThreadEndsItself), 1);
    EXPECT_EQ(recomp::load_u32(rdram, game::kSaveBusy), 1u);
    EXPECT_EQ(state.current_mode(), 2000);
    const game::ControllerState pads(rdram, game::kControllerState);
    pads.set_read_pending(1);
    // Leaving puts back the mode that was current before entering, 300, and clears the pending
    // read set just above.
    recomp::call(rdram, &ctx, func_80002D08);
    EXPECT_EQ(state.current_mode(), 300);
    EXPECT_EQ(pads.read_pending(), 0u);
}

std::vector<std::string> g_threads;
// Logs the byte behind the argument pointer rather than the pointer, so the expected text shows
// the flag value 1. It runs no thread; the entry address is only recorded.
void create_thread(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [block, id, entry, arg, stack, priority] =
        recomp::args<std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t>(rdram, ctx);
    g_threads.push_back("create " + std::to_string(block) + " " + std::to_string(id) + " " + std::to_string(entry) + " " +
                        std::to_string(recomp::load_u8(rdram, arg)) + " " + std::to_string(stack) + " " +
                        std::to_string(priority));
}
void start_thread(std::uint8_t*, RegisterContext* ctx) {
    g_threads.push_back("start " + std::to_string(recomp::arg_u32(ctx, reg::a0)));
}

TEST_F(SaveDataTest, TheThreadStartsCreateThread44WithTheFlagOne) {
    overrides.add("osCreateThread_recomp", create_thread);
    overrides.add("osStartThread_recomp", start_thread);
    g_threads.clear();
    recomp::call(rdram, &ctx, func_80002BF4);
    recomp::call(rdram, &ctx, func_80002CAC);
    // Both starters use the same thread block, id, stack and priority and differ only in the
    // entry: 0x80002944 saves, 0x80002AF4 erases. As they share one stack, one thread must have
    // ended before the other is started.
    const std::string block = std::to_string(0x800EDDF0u), tail = " 1 " + std::to_string(0x800EEFB0u) + " 75";
    EXPECT_EQ(g_threads, (std::vector<std::string>{"create " + block + " 44 " + std::to_string(0x80002944u) + tail,
                                                   "start " + block,
                                                   "create " + block + " 44 " + std::to_string(0x80002AF4u) + tail,
                                                   "start " + block}));
}

}  // namespace
