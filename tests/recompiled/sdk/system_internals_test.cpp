// The SDK's internal PI, SI, task and thread helpers; the ones that reach a hardware register end
// the process with a report.
#include <vector>

#include <gtest/gtest.h>

#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/sdk_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

std::vector<std::uint32_t> g_started;
void record_start(std::uint8_t*, RegisterContext* ctx) { g_started.push_back(recomp::arg_u32(ctx, reg::a0)); }

class SystemInternalsTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
};

TEST_F(SystemInternalsTest, TaskCopyMakesItsNonZeroAddressesPhysical) {
    constexpr std::uint32_t kTask = 0x80100000;
    // Every word gets a different value, so a field copied to the wrong offset shows. The data
    // pointer is 0 because a null address has to stay null and not be translated.
    for (std::uint32_t off = 0; off < n64os::OSTask::kSize; off += 4) {
        recomp::store_u32(rdram, kTask + off, off == n64os::OSTask::kDataPtr ? 0 : 0x80200000 + off);
    }
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8008B350, kTask), game::kTaskCopy);
    const n64os::OSTask copy(rdram, game::kTaskCopy);
    EXPECT_EQ(copy.ucode(), 0x00200000u + n64os::OSTask::kUcode);
    EXPECT_EQ(copy.output_buff_size(), 0x00200000u + n64os::OSTask::kOutputBuffSize);
    EXPECT_EQ(copy.yield_data_ptr(), 0x00200000u + n64os::OSTask::kYieldDataPtr);
    EXPECT_EQ(copy.data_ptr(), 0u);
    EXPECT_EQ(copy.word(n64os::OSTask::kUcodeBoot), 0x80200000u + n64os::OSTask::kUcodeBoot);  // kept virtual
    // A size is not an address, so it is copied unchanged even though the staged value looks like
    // one.
    EXPECT_EQ(copy.ucode_size(), 0x80200000u + n64os::OSTask::kUcodeSize);
}

TEST_F(SystemInternalsTest, SmallStateHelpers) {
    recomp::call(rdram, &ctx, func_8008BA38);
    EXPECT_EQ(recomp::load_u32(rdram, game::kControllerCommandBuffer), 0xFDFDFDFDu);
    EXPECT_EQ(recomp::load_u32(rdram, game::kControllerCommandBuffer + 0x3C), 1u);

    // Handlers are 4-byte entries, so number 3 is stored at offset 12.
    recomp::call(rdram, &ctx, func_80095F90, 3, 0x80123450u);
    EXPECT_EQ(recomp::load_u32(rdram, game::kInterruptHandlers + 12), 0x80123450u);

    // The queue address is returned only once the manager is marked active; a stored queue alone
    // still gives 0. The order of these steps shows both conditions.
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8009D0E0), 0u);
    recomp::store_u32(rdram, game::kPiManagerCommandQueue, 0x80111110);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8009D0E0), 0u);
    recomp::store_u32(rdram, game::kPiManagerActive, 1);
    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_8009D0E0), 0x80111110u);

    recomp::store_u32(rdram, game::kInterruptMask, 0xFFFFFFFF);
    // Clearing all of 0xF0F would leave 0xFFFFF0F0. The bits 0x400 and 0x001 are exempt, which
    // gives 0xFFFFF4F1.
    recomp::call(rdram, &ctx, func_8009DA00, 0x00000F0Fu);
    EXPECT_EQ(recomp::load_u32(rdram, game::kInterruptMask), 0xFFFFF4F1u);  // 0x401 kept

    // This call has to come before the running thread is stored, as it covers the case of a null
    // thread pointer.
    recomp::call(rdram, &ctx, func_8009DAB0);  // no running thread recorded: nothing is written
    recomp::store_u32(rdram, game::kSdkRunningThread, 0x80130000);
    recomp::call(rdram, &ctx, func_8009DAB0);
    EXPECT_EQ(n64os::OSThread(rdram, 0x80130000).state(), 2);
}

TEST_F(SystemInternalsTest, ZeroFillClearsExactlyItsBytes) {
    // The cases mix unaligned starts and ends. Clearing 11 bytes from offset 3 takes one byte up
    // to the word boundary, two whole words and two bytes more. A length of 0 must leave the whole
    // area at 0xEE.
    for (const auto& [start, length] : {std::pair{0x80100001u, 40u}, {0x80100003u, 11u}, {0x80100000u, 12u}, {0x80100002u, 0u}}) {
        test::stage_bytes(rdram, 0x80100000, std::vector<std::uint8_t>(64, 0xEE));
        recomp::call(rdram, &ctx, func_80095EF0, start, length);
        const std::vector<std::uint8_t> bytes = test::read_bytes(rdram, 0x80100000, 64);
        for (std::uint32_t i = 0; i < 64; i++) {
            // The end is exclusive, and the bytes on both sides are checked too, so a fill rounded
            // out to whole words would fail.
            const bool inside = 0x80100000 + i >= start && 0x80100000 + i < start + length;
            EXPECT_EQ(bytes[i], inside ? 0 : 0xEE) << std::hex << start << " +" << i;
        }
    }
}

TEST_F(SystemInternalsTest, MessageJamGoesFirstAndStartsAWaitingReceiver) {
    const test::GameOverrides overrides{{"osStartThread_recomp", record_start}};
    constexpr std::uint32_t kQueue = 0x80100000, kArray = 0x80100020, kThread = 0x80100100;
    const n64os::OSMesgQueue queue(rdram, kQueue);
    queue.set_msg(kArray);
    // The queue is a ring of three slots with one message at slot 0. Jamming steps the first index
    // back, (0 + 3 - 1) % 3 = 2, so the new message is received before the older one.
    queue.set_msg_count(3);
    queue.set_first(0);
    queue.set_valid_count(1);
    queue.set_mtqueue(kThread);
    // The waiting thread is linked to a second one, so that after the first is taken off and
    // started, the queue's head must be 0x80100200.
    n64os::OSThread(rdram, kThread).set_next(0x80100200);
    g_started.clear();
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8009CF90, kQueue, 0xABCDu, 0), 0);
    EXPECT_EQ(queue.first(), 2);
    EXPECT_EQ(queue.message_at(2), 0xABCDu);
    EXPECT_EQ(queue.valid_count(), 2);
    EXPECT_EQ(queue.mtqueue(), 0x80100200u);
    EXPECT_EQ(g_started, std::vector<std::uint32_t>{kThread});
    // All three slots count as taken now. The call returns -1 for either flag value, so a flag of
    // 1 does not make it wait for space here.
    queue.set_valid_count(3);
    for (const std::int32_t flag : {0, 1}) {
        EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_8009CF90, kQueue, 1u, flag), -1) << flag;
    }
}

// The report goes to standard output; the exit code shows the process ended there.
TEST_F(SystemInternalsTest, HardwareRegisterAccessesEndTheProcess) {
    // In this style the child process runs the test binary again from the start instead of
    // continuing from a fork, so the fixture is built anew before each exit is checked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(recomp::call(rdram, &ctx, func_8009D8E0), ::testing::ExitedWithCode(1),
                "");
    EXPECT_EXIT(recomp::call(rdram, &ctx, func_80091910, 0x1000u, 0x80100000u), ::testing::ExitedWithCode(1),
                "");
    EXPECT_EXIT(recomp::call(rdram, &ctx, func_8009DA60, 0x80100000u, 0u, 0u), ::testing::ExitedWithCode(1),
                "");
    EXPECT_EXIT(recomp::call(rdram, &ctx, func_8009D910), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(recomp::call(rdram, &ctx, func_80098A70, 1, game::kPakPifBuffer.address), ::testing::ExitedWithCode(1), "");
}

}  // namespace
