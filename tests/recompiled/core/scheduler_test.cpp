/*
 * Drives the scheduler's retrace, RSP-done and RDP-done handlers by hand and checks which task
 * holds each processor after every step. A submitted task waits in the command queue until the
 * next retrace moves it to the audio or graphics list and starts what it can. The done handlers
 * then clear its parts, and the last part sends the reply. Tests read the outcome from the
 * scheduler record, the reply and client queues, and the next framebuffer of the video interface.
 * The fixture has to create the queues and register a client before a handler runs.
 */
#include <vector>

#include <gtest/gtest.h>

#include "core/scheduler_messages.hpp"
#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/video_interface.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::GameScheduler;
using game::SchedulerTask;

namespace {

// The scheduler functions run here on the test thread: sends from it are posted and delivered
// into the RDRAM queues by the next receive or flush, as they would be on a game thread.
class SchedulerTest : public RdramTest {
protected:
    static constexpr std::uint32_t kClientQueue = 0x80100000, kClientArray = 0x80100020, kClient = 0x80100040;
    static constexpr std::uint32_t kReplyQueue = 0x80100100, kReplyArray = 0x80100120;
    static constexpr std::uint32_t kGfxTask = 0x80110000, kAudioTask = 0x80110100, kOtherTask = 0x80110200;
    static constexpr std::uint32_t kFramebuffer = 0x803B5000;

    // Host messages outlive a test, so they are dropped here and again in the destructor. The
    // queues must exist before the client is registered and before a handler receives or sends.
    SchedulerTest() {
        n64os::discard_host_messages();
        // No framebuffer change pending: the next framebuffer is the one shown.
        n64os::vi_swap_buffer(shown_fb);
        queue(sc.interrupt_queue_address(), sc.address() + GameScheduler::kInterruptMessages, 8);
        queue(sc.command_queue_address(), sc.address() + GameScheduler::kCommandMessages, 8);
        recomp::store_u16(rdram, sc.retrace_message_address(), 1);
        recomp::store_u16(rdram, sc.pre_nmi_message_address(), 5);
        queue(kClientQueue, kClientArray, 8);
        queue(kReplyQueue, kReplyArray, 4);
        recomp::call(rdram, &ctx, func_80000AE0, sc.address(), kClient, kClientQueue);
    }
    ~SchedulerTest() override { n64os::discard_host_messages(); }

    void queue(std::uint32_t q, std::uint32_t array, std::int32_t n) {
        recomp::call(rdram, &ctx, osCreateMesgQueue_recomp, q, array, n);
    }
    // The returned object is a view of the record in RDRAM, so the task stays valid after the
    // object is gone and callers may pass it straight to submit. State and next link are not
    // reset, which matters when an address is used twice.
    SchedulerTask task(std::uint32_t at, std::uint32_t type, std::uint32_t flags, std::uint32_t reply = 0x1234) {
        SchedulerTask t(rdram, at);
        t.set_task_type(type);
        t.set_flags(flags);
        t.set_framebuffer(kFramebuffer);
        t.set_reply_queue(kReplyQueue);
        t.set_reply_message(reply);
        return t;
    }
    // The message is the task's address. Nothing starts yet: the scheduler picks it up at the next
    // retrace.
    void submit(const SchedulerTask& t) {
        n64os::deliver_message(rdram, sc.command_queue_address(), t.address(), false, false);
    }
    void retrace() { recomp::call(rdram, &ctx, func_80000D60, sc.address()); }
    void rsp_done() { recomp::call(rdram, &ctx, func_80000E80, sc.address()); }
    void rdp_done() { recomp::call(rdram, &ctx, func_80000F74, sc.address()); }
    // Flushes first, because sends from the test thread are only posted until then. The last
    // argument of 0 makes the receive return at once, and its nonzero result on an empty queue
    // ends the loop.
    std::vector<std::uint32_t> drain(std::uint32_t q) {
        n64os::flush_host_messages(rdram);
        std::vector<std::uint32_t> out;
        const std::uint32_t slot = 0x80100300;
        while (recomp::call<std::int32_t>(rdram, &ctx, osRecvMesg_recomp, q, slot, 0) == 0) {
            out.push_back(recomp::load_u32(rdram, slot));
        }
        return out;
    }

    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    GameScheduler sc{rdram, game::kGameScheduler};
    // Members are initialised before the constructor body runs, so this is read before the body
    // hands it to vi_swap_buffer.
    const std::uint32_t shown_fb = n64os::vi_current_framebuffer();
};

TEST_F(SchedulerTest, GraphicsFrameRunsRepliesAndSwapsOnce) {
    recomp::store_u32(rdram, 0x800A82E8, 1);  // the screen is still blanked
    sc.set_retrace_count(41);
    SchedulerTask frame = task(kGfxTask, SchedulerTask::kGraphics, 0x63);
    submit(frame);
    retrace();
    EXPECT_EQ(sc.retrace_runs(), 1u);
    EXPECT_EQ(sc.rsp_task(), kGfxTask);
    EXPECT_EQ(sc.rdp_task(), kGfxTask);
    EXPECT_EQ(sc.gfx_head(), 0u);
    EXPECT_EQ(sc.gfx_tail(), 0u);
    EXPECT_EQ(frame.start_retrace(), 41u);
    // The state holds one bit for each outstanding part: 2 for the RSP and 1 for the RDP. This
    // task starts on both, giving 3, and rsp_done leaves 1.
    EXPECT_EQ(frame.state(), 3u);
    // Clients receive the address of the retrace record, not the value stored in it.
    EXPECT_EQ(drain(kClientQueue), (std::vector<std::uint32_t>{sc.retrace_message_address()}));

    rsp_done();
    EXPECT_EQ(sc.rsp_task(), 0u);
    EXPECT_EQ(frame.state(), 1u);
    // One part is still outstanding, so there must be neither reply nor swap yet. Swapping here
    // would show a frame the RDP is still drawing.
    EXPECT_TRUE(drain(kReplyQueue).empty());
    EXPECT_EQ(n64os::vi_next_framebuffer(), shown_fb);

    rdp_done();
    EXPECT_EQ(sc.rdp_task(), 0u);
    EXPECT_EQ(sc.gfx_task_retraces(), 0);
    EXPECT_EQ(drain(kReplyQueue), (std::vector<std::uint32_t>{0x1234}));
    EXPECT_EQ(n64os::vi_next_framebuffer(), kFramebuffer);
    // Finishing the first frame clears the blanking word set at the start of the test.
    EXPECT_EQ(recomp::load_u32(rdram, 0x800A82E8), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r[reg::sp]), kTestStackTop);
}

TEST_F(SchedulerTest, AudioTaskYieldsTheGraphicsTaskAndStartsAfterItsRspPart) {
    SchedulerTask frame = task(kGfxTask, SchedulerTask::kGraphics, 0x63);
    submit(frame);
    retrace();
    ASSERT_EQ(sc.rsp_task(), kGfxTask);

    SchedulerTask audio = task(kAudioTask, SchedulerTask::kAudio, 0x02, 0x55);
    submit(audio);
    retrace();
    EXPECT_EQ(sc.audio_pending(), 1u);
    EXPECT_EQ(sc.audio_head(), kAudioTask);
    // Masked because the state also holds the bits of the outstanding parts.
    EXPECT_EQ(frame.state() & SchedulerTask::kYieldRequested, SchedulerTask::kYieldRequested);
    EXPECT_EQ(sc.rsp_task(), kGfxTask);

    rsp_done();  // the graphics task is not interrupted: its RSP part completes
    // The two processors are tracked apart: audio takes the RSP while the RDP is still busy with
    // the graphics task.
    EXPECT_EQ(sc.rsp_task(), kAudioTask);
    EXPECT_EQ(sc.rdp_task(), kGfxTask);
    EXPECT_EQ(sc.audio_pending(), 0u);
    EXPECT_EQ(sc.audio_head(), 0u);
    EXPECT_EQ(sc.audio_tail(), 0u);

    rsp_done();  // audio done: one reply, no swap
    EXPECT_EQ(drain(kReplyQueue), (std::vector<std::uint32_t>{0x55}));
    EXPECT_EQ(n64os::vi_next_framebuffer(), shown_fb);
}

TEST_F(SchedulerTest, PendingSwapHoldsGraphicsButNotAudio) {
    n64os::vi_swap_buffer(0x80400000);  // next differs from current until the VI takes it
    submit(task(kGfxTask, SchedulerTask::kGraphics, 0x63));
    submit(task(kAudioTask, SchedulerTask::kAudio, 0x02));
    retrace();
    // Audio draws nothing, so it needn't wait for the swap. The graphics task stays at the head of
    // its list and holds neither processor.
    EXPECT_EQ(sc.rsp_task(), kAudioTask);
    EXPECT_EQ(sc.rdp_task(), 0u);
    EXPECT_EQ(sc.gfx_head(), kGfxTask);
}

TEST_F(SchedulerTest, SeparateStartsAndBlockingKinds) {
    SchedulerTask split = task(kGfxTask, SchedulerTask::kGraphics, 0x06);  // kind 6: RSP, then RDP
    submit(split);
    retrace();
    EXPECT_EQ(sc.rsp_task(), kGfxTask);
    EXPECT_EQ(sc.rdp_task(), 0u);
    EXPECT_EQ(sc.gfx_head(), kGfxTask);  // stays at the head for its RDP part
    EXPECT_EQ(split.state(), 2u);

    // Both words start from values that the RDP start must change: the first goes from 0 to 1, the
    // second from 7 to 0.
    recomp::store_u32(rdram, 0x800A82E0, 0);
    recomp::store_u32(rdram, 0x800A82E4, 7);
    split.set_state(SchedulerTask::kRdpPending);  // the RSP part of a kind-6 task covers only bit 2
    rsp_done();
    EXPECT_EQ(sc.rdp_task(), kGfxTask);
    EXPECT_EQ(sc.gfx_head(), 0u);
    EXPECT_EQ(recomp::load_u32(rdram, 0x800A82E0), 1u);
    EXPECT_EQ(recomp::load_u32(rdram, 0x800A82E4), 0u);
    rdp_done();
    // The task ran in two separate starts but gives one reply, sent when its RDP part ends.
    EXPECT_EQ(drain(kReplyQueue).size(), 1u);

    // A kind that is never started blocks the graphics list behind it.
    submit(task(kOtherTask, SchedulerTask::kGraphics, 0x01));
    submit(task(kGfxTask, SchedulerTask::kGraphics, 0x63));
    retrace();
    // The second task could run on its own, but the list is served in order, so it waits linked
    // behind the blocked head and both processors stay idle.
    EXPECT_EQ(sc.rsp_task(), 0u);
    EXPECT_EQ(sc.gfx_head(), kOtherTask);
    EXPECT_EQ(SchedulerTask(rdram, kOtherTask).next(), kGfxTask);
    EXPECT_EQ(sc.gfx_tail(), kGfxTask);
}

TEST_F(SchedulerTest, ClientListAndCommandQueue) {
    constexpr std::uint32_t kSecond = 0x80100050, kThird = 0x80100058;
    constexpr std::uint32_t kSecondQueue = 0x80100400, kSecondArray = 0x80100420;
    queue(kSecondQueue, kSecondArray, 1);
    recomp::call(rdram, &ctx, func_80000AE0, sc.address(), kSecond, kSecondQueue);
    // New clients go in front, so the list is now kSecond, then kClient.
    EXPECT_EQ(sc.clients(), kSecond);
    EXPECT_EQ(game::SchedulerClient(rdram, kSecond).next(), kClient);

    // Every client gets the retrace record; a full queue misses it.
    retrace();
    retrace();
    EXPECT_EQ(drain(kClientQueue).size(), 2u);
    // This queue holds one message. The second retrace finds it full and drops the record instead
    // of waiting, so a slow client can't hold up the scheduler.
    EXPECT_EQ(drain(kSecondQueue), (std::vector<std::uint32_t>{sc.retrace_message_address()}));

    recomp::call(rdram, &ctx, func_80000B30, sc.address(), kThird);  // absent: nothing changes
    EXPECT_EQ(sc.clients(), kSecond);
    // Removes the last entry, so its predecessor's link becomes 0. The next removal takes the
    // head, which must change the scheduler's own pointer instead.
    recomp::call(rdram, &ctx, func_80000B30, sc.address(), kClient);
    EXPECT_EQ(game::SchedulerClient(rdram, kSecond).next(), 0u);
    recomp::call(rdram, &ctx, func_80000B30, sc.address(), kSecond);
    EXPECT_EQ(sc.clients(), 0u);

    EXPECT_EQ(recomp::call<std::uint32_t>(rdram, &ctx, func_80000BB8, sc.address()), 0x800E4040u);
}

TEST_F(SchedulerTest, CompletionKeepsItsResultAcrossThePortHooks) {
    SchedulerTask audio = task(kAudioTask, SchedulerTask::kAudio, 0x02);
    audio.set_state(2);
    // With the RSP bit still set the task isn't complete: the result is 0 and nothing is sent.
    // With state 0 the result is 1, and the single message in the queue comes from that second
    // call.
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80001084, sc.address(), kAudioTask), 0);
    audio.set_state(0);
    EXPECT_EQ(recomp::call<std::int32_t>(rdram, &ctx, func_80001084, sc.address(), kAudioTask), 1);
    EXPECT_EQ(drain(kReplyQueue).size(), 1u);
    EXPECT_EQ(n64os::vi_next_framebuffer(), shown_fb);  // only a frame's last graphics task swaps
}

}  // namespace
