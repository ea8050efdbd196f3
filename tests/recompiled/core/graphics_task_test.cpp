// The graphics set-up, the two init callbacks and the frame's graphics-task submit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/game_overrides.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::GameLoopContext;
using game::GfxFrame;
using n64os::OSTask;
using Log = std::vector<std::string>;

namespace {
namespace graphics_task_test {

// The fakes are plain functions and cannot hold state of their own, so what they see goes into
// this shared list. Entries stand in call order, which lets one comparison check both the
// arguments and the sequence.
Log g_log;
void log_rom_read(std::uint8_t*, RegisterContext* ctx) {
    g_log.push_back("rom " + std::to_string(recomp::arg_u32(ctx, reg::a0)) + " " +
                    std::to_string(recomp::arg_u32(ctx, reg::a1)) + " " + std::to_string(recomp::arg_u32(ctx, reg::a2)));
}
void log_features(std::uint8_t*, RegisterContext* ctx) {
    g_log.push_back("features " + std::to_string(recomp::arg_u32(ctx, reg::a0)));
}
void log_queue(std::uint8_t*, RegisterContext* ctx) {
    g_log.push_back("queue " + std::to_string(recomp::arg_u32(ctx, reg::a0)) + " " +
                    std::to_string(recomp::arg_u32(ctx, reg::a1)) + " " + std::to_string(recomp::arg_u32(ctx, reg::a2)));
}
void log_send(std::uint8_t*, RegisterContext* ctx) {
    g_log.push_back("send " + std::to_string(recomp::arg_u32(ctx, reg::a0)) + " " +
                    std::to_string(recomp::arg_u32(ctx, reg::a1)) + " " + std::to_string(recomp::arg_u32(ctx, reg::a2)));
}

class GraphicsTaskTest : public RdramTest {
protected:
    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    // The four replacements log their arguments and do nothing else, so no ROM bytes are copied
    // and no real queue is set up. What the tests later read from memory was therefore written by
    // the routine under test or staged beforehand.
    test::GameOverrides overrides{{"func_800111F0", log_rom_read},
                                  {"osViSetSpecialFeatures_recomp", log_features},
                                  {"osCreateMesgQueue_recomp", log_queue},
                                  {"osSendMesg_recomp", log_send}};
    const GameLoopContext glc{rdram, game::kGameLoopContext};
    // The log outlives a fixture, so it is emptied here before the test body starts.
    GraphicsTaskTest() { g_log.clear(); }
};

TEST_F(GraphicsTaskTest, TheInitCallbackSetsUpGraphicsTheDispatcherAndTheGlobals) {
    game::PlayState(rdram, game::kPlayState).set_options(0x08);
    // Fills 209 words (836 bytes) with values that depend on their offset, so a copy that is
    // shifted or cut short shows up at the last word.
    for (std::uint32_t i = 0; i < 836; i += 4) {
        recomp::store_u32(rdram, game::kStageEnvironments + i, 0x1000 + i);
    }
    // A guard word directly behind the 836 bytes of the destination; it must survive the copy.
    recomp::store_u32(rdram, game::kStageRecords + 836, 0xAAAAAAAA);
    // Staged nonzero so that the 0 expected afterwards proves a write.
    game::ScreenWindow(rdram, game::kScreenWindow).set_flags(1);
    recomp::call(rdram, &ctx, func_8000A980, glc.address());
    // The whole log is compared, so this also fixes the order (ROM read, queue, video features)
    // and shows that no message is sent during set-up. Numbers appear in decimal because
    // std::to_string writes them.
    EXPECT_EQ(g_log, (Log{"rom " + std::to_string(0xCAE10) + " " + std::to_string(game::kMainDataBlock) + " " +
                              std::to_string(0x5B670),
                          "queue " + std::to_string(glc.queue_address()) + " " + std::to_string(glc.messages_address()) + " 8",
                          "features 85"}));
    // The size and destination of the read are also kept in two globals. The fake read does not
    // write them, so the set-up code must.
    EXPECT_EQ(recomp::load_u32(rdram, game::kRomLoadSize), 0x5B670u);
    EXPECT_EQ(recomp::load_u32(rdram, game::kRomLoadDestination), game::kMainDataBlock);
    // The ids are the frame's index plus 2: frame 0 gets 2 and frame 1 gets 3.
    EXPECT_EQ(GfxFrame::element(rdram, game::kGfxFrames, 0).frame_id(), 2);
    EXPECT_EQ(GfxFrame::element(rdram, game::kGfxFrames, 1).frame_id(), 3);
    EXPECT_EQ(GfxFrame::element(rdram, game::kGfxFrames, 1).framebuffer(), game::kFramebuffer1);
    EXPECT_EQ(glc.dispatcher(), 0x8000D9B0u);
    const game::PlayState play(rdram, game::kPlayState);
    EXPECT_EQ(play.stage(), 13);
    EXPECT_EQ(play.next_stage(), 13);
    EXPECT_EQ(play.unknown_0x34(), 1);
    EXPECT_EQ(play.saved_word(), 0x91050u);
    const game::ScreenWindow window(rdram, game::kScreenWindow);
    EXPECT_EQ(window.duration(), 10);
    EXPECT_EQ(window.flags(), 0);
    EXPECT_EQ(window.current(2), 303);  // layout 2
    // Offset 832 is the last of the copied words, 4 bytes before the guard at 836.
    EXPECT_EQ(recomp::load_u32(rdram, game::kStageRecords + 832), 0x1000u + 832);
    EXPECT_EQ(recomp::load_u32(rdram, game::kStageRecords + 836), 0xAAAAAAAAu);
}

TEST_F(GraphicsTaskTest, TheSaveMessageInitCallbackSetsUpGraphicsAndTheDispatcherOnly) {
    // The duration 77 and stage 4 differ from the 10 and 13 that the other init callback writes,
    // so finding them unchanged below shows that this callback leaves those globals alone.
    game::ScreenWindow(rdram, game::kScreenWindow).set_duration(77);
    game::PlayState(rdram, game::kPlayState).set_stage(4);
    recomp::call(rdram, &ctx, func_8000ACD0, glc.address());
    // In libultra's flags 85 is 0x55 and 86 is 0x56: gamma on (1) gives way to gamma off (2), and
    // the other bits stay the same.
    EXPECT_EQ(g_log.back(), "features 86");  // gamma off
    EXPECT_EQ(glc.dispatcher(), 0x8000D9B0u);
    EXPECT_EQ(game::ScreenWindow(rdram, game::kScreenWindow).duration(), 77);
    EXPECT_EQ(game::PlayState(rdram, game::kPlayState).stage(), 4);
    EXPECT_EQ(recomp::load_u32(rdram, game::kStageRecords), 0u);
}

// Stages frame 1 as the current frame with a partly filled display list, ready for the submit
// routine. The member order matters: task is built from frame's address, and members are
// initialised in the order they are declared.
class SubmitTest : public GraphicsTaskTest {
protected:
    const GfxFrame frame = GfxFrame::element(rdram, game::kGfxFrames, 1);
    const OSTask task{rdram, frame.task_address()};
    static constexpr std::uint32_t kCommandQueue = 0x800E3B00;
    SubmitTest() {
        recomp::store_u32(rdram, game::kSchedulerCommandQueue, kCommandQueue);
        glc.set_frame_index(1);
        frame.set_frame_id(3);
        frame.set_framebuffer(game::kFramebuffer1);
        // 0x804 is deliberately no multiple of 8, so that the rounding of the task's data size can
        // be seen.
        frame.set_cursor(frame.display_list_address() + 0x804);
    }
    // Emptying the log first means that a test sees the messages of this one submit, not those of
    // earlier ones.
    void submit(std::uint8_t microcode) {
        g_log.clear();
        game::GameState(rdram, game::kGameState).set_microcode(microcode);
        recomp::call(rdram, &ctx, func_8000BC30, glc.address());
    }
};

TEST_F(SubmitTest, TheTaskOfEachMicrocodeSelector) {
    // The message is the frame's own address, and the final 1 is libultra's blocking flag.
    const std::string sent = "send " + std::to_string(kCommandQueue) + " " + std::to_string(frame.address()) + " 1";
    // Selectors 0 and 2 write their own microcode addresses and clear the flags. Selectors 1, 3
    // and 7 are still sent but keep the words already in the task, while 8 and 9 send nothing and
    // change none of these three.
    struct Case {
        std::uint8_t microcode;
        bool sent;
        std::uint32_t ucode, ucode_data, flags;
    } cases[] = {{0, true, 0x8009FC30, 0x800C6F50, 0},       {2, true, 0x800A3840, 0x800C8750, 0},
                 {1, true, 0x11111111, 0x22222222, 0x33},    {3, true, 0x11111111, 0x22222222, 0x33},
                 {7, true, 0x11111111, 0x22222222, 0x33},    {8, false, 0x11111111, 0x22222222, 0x33},
                 {9, false, 0x11111111, 0x22222222, 0x33}};
    for (const Case& c : cases) {
        // Staged again on each pass because selectors 0 and 2 overwrite these words. Otherwise
        // selector 1, which runs right after 2, would find 0x800A3840 in place of 0x11111111.
        task.set_word(OSTask::kUcode, 0x11111111);  // the previous task's
        task.set_word(OSTask::kUcodeData, 0x22222222);
        task.set_word(OSTask::kFlags, 0x33);
        submit(c.microcode);
        EXPECT_EQ(g_log, c.sent ? Log{sent} : Log{}) << "selector " << int{c.microcode};
        EXPECT_EQ(task.ucode(), c.ucode) << "selector " << int{c.microcode};
        EXPECT_EQ(task.ucode_data(), c.ucode_data) << "selector " << int{c.microcode};
        EXPECT_EQ(task.flags(), c.flags) << "selector " << int{c.microcode};
    }
    // The last case, 9, is one that is not sent, so a selector that fills in the task runs again
    // before the remaining fields are read.
    submit(0);
    EXPECT_EQ(task.type(), 1u);
    EXPECT_EQ(task.word(OSTask::kUcodeBoot), 0x8009FB60u);
    EXPECT_EQ(task.word(OSTask::kUcodeBootSize), 0xD0u);
    EXPECT_EQ(task.ucode_data_size(), 0x800u);
    EXPECT_EQ(task.dram_stack(), 0x800ED0B0u);
    EXPECT_EQ(task.word(OSTask::kDramStackSize), 0x400u);
    EXPECT_EQ(task.output_buff(), 0u);
    EXPECT_EQ(task.output_buff_size(), 0u);
    EXPECT_EQ(task.data_ptr(), frame.display_list_address());
    EXPECT_EQ(task.data_size(), 0x800u);  // 0x804 with the low three bits cleared
    EXPECT_EQ(task.yield_data_ptr(), 0x800ED4B0u);
    EXPECT_EQ(task.yield_data_size(), 0x900u);
    // The same address is read as a scheduler record: the frame begins with what the scheduler
    // needs, and its OSTask lies at task_address().
    const game::SchedulerTask scheduled(rdram, frame.address());
    EXPECT_EQ(scheduled.flags(), 0x63u);
    EXPECT_EQ(scheduled.next(), 0u);
    EXPECT_EQ(scheduled.framebuffer(), game::kFramebuffer1);
    EXPECT_EQ(scheduled.reply_queue(), glc.queue_address());
    // The reply carries the address of the frame id, not the id's value.
    EXPECT_EQ(scheduled.reply_message(), frame.frame_id_address());
}

TEST_F(SubmitTest, AFrameWhoseCursorLeftItsListIsReportedOnceAndNotSubmitted) {
    testing::internal::CaptureStdout();
    // One cursor lies 8 bytes before the list, one 8 bytes past its 0x8000 bytes, and one is null.
    for (std::uint32_t cursor : {frame.display_list_address() - 8, frame.display_list_address() + 0x8008, 0u}) {
        frame.set_cursor(cursor);
        submit(0);
        EXPECT_TRUE(g_log.empty()) << cursor;
        EXPECT_EQ(task.data_size(), 0u);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("not submitted"), std::string::npos);
    // The first and last occurrence coincide, so three refused submits gave one report. The check
    // above is needed too, since two failed searches would also compare equal.
    EXPECT_EQ(out.find("not submitted"), out.rfind("not submitted"));
    // The upper bound is inclusive, and the earlier refusals do not block a later good frame.
    frame.set_cursor(frame.display_list_address() + 0x8000);  // a full list is still a list
    submit(0);
    EXPECT_EQ(g_log.size(), 1u);
    EXPECT_EQ(task.data_size(), 0x8000u);
}

}  // namespace graphics_task_test
}  // namespace
