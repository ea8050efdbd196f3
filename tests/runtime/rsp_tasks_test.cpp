/*
 * Runs single RSP tasks through execute_rsp_task and checks what the microcode finds in DMEM and
 * how failures come back. SetUp registers pick_audio_only as the lookup and fills in a type 2
 * task; the lookup hands back recording_ucode, which copies what it sees into g_call for the test
 * to compare. Captured stderr holds the message of a failed run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "n64os/sdk_records.hpp"
#include "recomp/rdram.hpp"
#include "recomp/rsp_tasks.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

struct UcodeCall {
    int calls = 0;
    std::uint32_t ucode_addr = 0;
    std::uint32_t exit_reason = 1;
    std::vector<std::uint8_t> dmem_data;  // DMEM 0..0x1F in DMEM byte order at the call
    std::uint32_t task_word0 = 0;
};
UcodeCall g_call;

// DMEM is read during the call, so the record shows what was prepared before the microcode
// started. The returned exit_reason is the test's choice: the default 1 counts as a normal end.
std::uint32_t recording_ucode(std::uint8_t*, std::uint32_t ucode_addr) {
    g_call.calls++;
    g_call.ucode_addr = ucode_addr;
    g_call.dmem_data.clear();
    for (std::uint32_t i = 0; i < 0x20; i++) {
        g_call.dmem_data.push_back(recomp::dmem_load_u8(i));
    }
    g_call.task_word0 = recomp::dmem_load_u32(recomp::kRspTaskDmemOffset);
    return g_call.exit_reason;
}

// Null for a type other than 2 is what drives the no-microcode case.
recomp::RspUcodeFunction* pick_audio_only(const n64os::OSTaskRecord* task) {
    return task->type() == 2 ? recording_ucode : nullptr;
}

class RspTaskRunner : public RdramTest {
protected:
    void SetUp() override {
        g_call = UcodeCall{};
        recomp::set_rsp_ucode_lookup({pick_audio_only});
        task_ = {};
        task_.set(n64os::OSTaskRecord::kType, 2);
        task_.set(n64os::OSTaskRecord::kUcode, 0x80123450u);
        task_.set(n64os::OSTaskRecord::kUcodeData, 0x800F1234u);
        task_.set(n64os::OSTaskRecord::kDataPtr, 0x80200000u);
        task_.set(n64os::OSTaskRecord::kYieldDataSize, 0xABCDu);
    }
    n64os::OSTaskRecord task_;
};

TEST_F(RspTaskRunner, PreparesDataMemoryAndRunsTheMicrocode) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 0x20; i++) {
        data.push_back(static_cast<std::uint8_t>(0x40 + i));
    }
    test::stage_bytes(rdram, 0x800F1230u, data);  // the 8-byte aligned physical address 0x0F1230

    EXPECT_TRUE(recomp::execute_rsp_task(rdram, &task_));
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.ucode_addr, 0x80123450u);
    EXPECT_EQ(g_call.dmem_data, data);
    EXPECT_EQ(g_call.task_word0, 2u);
    // The header in DMEM keeps the address as the task gave it, 0x800F1234; the rounding down to
    // 0x800F1230 applies just to the copy of the data.
    EXPECT_EQ(recomp::dmem_load_u32(recomp::kRspTaskDmemOffset + 0x18), 0x800F1234u);
    EXPECT_EQ(recomp::dmem_load_u32(recomp::kRspTaskDmemOffset + 0x3C), 0xABCDu);
}

TEST_F(RspTaskRunner, AnAbnormalExitIsReported) {
    // This has to follow SetUp, which resets g_call and with it the exit reason.
    g_call.exit_reason = 3;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(recomp::execute_rsp_task(rdram, &task_));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RSP ucode 2 exited unexpectedly. exit_reason: 3\n");
}

TEST_F(RspTaskRunner, ATaskWithoutMicrocodeIsReported) {
    task_.set(n64os::OSTaskRecord::kType, 4);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(recomp::execute_rsp_task(rdram, &task_));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No registered RSP ucode for 4 (returned `nullptr`)\n");
    EXPECT_EQ(g_call.calls, 0);
}

}  // namespace
