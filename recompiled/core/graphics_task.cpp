// The graphics set-up, the two init callbacks the game-loop thread runs once before the first
// mode, and the per-frame graphics-task submit. All run on the game-loop thread; a submitted
// frame belongs to the scheduler and the runtime's task path until its reply arrives.
#include <atomic>
#include <cstdio>

#include "core/graphics_task.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

using game::GameLoopContext;
using game::GameState;
using game::GfxFrame;
using n64os::OSTask;

namespace {
namespace graphics_task {

// The main data block in the ROM.
constexpr std::uint32_t kMainDataRomStart = 0xCAE10, kMainDataRomEnd = 0x126480;
constexpr std::uint16_t kFrameId0 = 2, kFrameId1 = 3;
constexpr std::uint32_t kLoopQueueMessages = 8;
// The VI features: gamma, gamma dither, divot and dither filter on, or the same with gamma off.
constexpr std::uint32_t kFeaturesGammaOn = 0x55, kFeaturesGammaOff = 0x56;
constexpr std::uint16_t kFirstStage = 13;
constexpr std::uint32_t kInitialSavedWord = 0x91050;
constexpr std::uint32_t kWindowDuration = 10;
constexpr std::uint32_t kTaskGraphics = 1;
constexpr std::uint32_t kMicrocodeBootSize = 0xD0, kMicrocodeDataSize = 0x800, kDramStackSize = 0x400,
                        kYieldBufferSize = 0x900;

void load_main_data(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t size = kMainDataRomEnd - kMainDataRomStart;
    game::kRomLoadSize.store(rdram, size);
    game::kRomLoadDestination.store(rdram, game::kMainDataBlock);
    recomp::call(rdram, ctx, func_800111F0, kMainDataRomStart, game::kMainDataBlock.address, size);
}

}  // namespace graphics_task
}  // namespace

// Graphics set-up: a0 game-loop record; frame ids and framebuffers, the loop's message queue
// and the VI features.
void func_8000A8E0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace graphics_task;
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    const GameLoopContext glc(rdram, glc_addr);
    GfxFrame::element(rdram, game::kGfxFrames, 0).set_frame_id(kFrameId0);
    GfxFrame::element(rdram, game::kGfxFrames, 1).set_frame_id(kFrameId1);
    GfxFrame::element(rdram, game::kGfxFrames, 0).set_framebuffer(game::kFramebuffer0);
    GfxFrame::element(rdram, game::kGfxFrames, 1).set_framebuffer(game::kFramebuffer1);
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, glc.queue_address(), glc.messages_address(),
                 kLoopQueueMessages);
    const bool gamma = (game::PlayState(rdram, game::kPlayState).options() & game::PlayState::kGammaOn) != 0;
    recomp::call(rdram, ctx, osViSetSpecialFeatures_recomp, gamma ? kFeaturesGammaOn : kFeaturesGammaOff);
}

// Init callback: a0 game-loop record; loads the main data, sets up graphics, installs the mode
// dispatcher and resets the screen window, the in-play globals and the stage records.
void func_8000A980(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace graphics_task;
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::store_u32(rdram, frame.home(0), glc_addr);
    const GameLoopContext glc(rdram, glc_addr);
    load_main_data(rdram, ctx);
    recomp::call(rdram, ctx, func_8000A8E0, glc_addr);
    const GameState state(rdram, game::kGameState);
    state.set_microcode(0);
    for (std::uint32_t i = 0; i < game::kInitClearedBytes.count(); i++) {
        game::kInitClearedBytes.store(rdram, i, 0);
    }
    glc.set_dispatcher(GameLoopContext::kModeDispatcher);
    recomp::call(rdram, ctx, func_8000B120, 2u);

    const game::ScreenWindow window(rdram, game::kScreenWindow);
    window.set_kind(game::ScreenWindow::kIdle);
    window.set_duration(kWindowDuration);
    window.set_frames_left(0);

    const game::PlayState play(rdram, game::kPlayState);
    play.set_stage(kFirstStage);
    play.set_next_stage(kFirstStage);
    play.set_alternative_start(0);
    play.set_unknown_0x34(1);
    play.set_pause(0);
    play.set_current_character(0);
    play.set_play_kind(0);
    play.set_draw_skip(0);
    play.set_saved_word(kInitialSavedWord);
    play.set_unknown_0x3C(0.0f);

    state.set_mode_step(0);
    game::CharacterRecord::element(rdram, game::kCharacterRecords, 0).set_height(0.0f);
    window.set_flags(0);

    // 19 records of 44 bytes, copied word by word.
    for (std::uint32_t offset = 0; offset < 19 * 44; offset += 4) {
        recomp::store_u32(rdram, game::kStageRecords + offset, recomp::load_u32(rdram, game::kStageEnvironments + offset));
    }
}

// Init callback of the save-message start: a0 game-loop record; the main data, the graphics
// set-up and the dispatcher only.
void func_8000ACD0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace graphics_task;
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x18);
    recomp::store_u32(rdram, frame.home(0), glc_addr);
    load_main_data(rdram, ctx);
    recomp::call(rdram, ctx, func_8000A8E0, glc_addr);
    GameState(rdram, game::kGameState).set_microcode(0);
    GameLoopContext(rdram, glc_addr).set_dispatcher(GameLoopContext::kModeDispatcher);
}

// Graphics-task submit: a0 game-loop record; turns the current frame's finished display list
// into a graphics task and sends it to the scheduler (unless the microcode selector says none).
void func_8000BC30(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace graphics_task;
    const auto [glc_addr] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    recomp::store_u32(rdram, frame.home(0), glc_addr);
    const GameLoopContext glc(rdram, glc_addr);
    const GfxFrame gfx = GfxFrame::element(rdram, game::kGfxFrames, glc.frame_index());
    const std::uint32_t start = gfx.display_list_address();
    const std::uint32_t cursor = gfx.cursor();
    // A cursor outside the frame's list means the list or the record is damaged: its length would
    // hand the renderer memory that is no display list. Such a frame is not submitted.
    if (!game::graphics::list_within_frame(gfx)) {
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) {
            std::printf("[WARN] Graphics frame %u not submitted: its display-list cursor 0x%08X lies outside "
                        "its list 0x%08X-0x%08X\n",
                        unsigned{glc.frame_index()}, cursor, start, start + GfxFrame::kListBytes);
            std::fflush(stdout);
        }
        return;
    }
    // The cache write-back of the list (start, length) is an empty routine here.

    const OSTask task(rdram, gfx.task_address());
    task.set_word(OSTask::kDataPtr, start);
    task.set_word(OSTask::kDataSize, (cursor - start) & ~7u);
    task.set_word(OSTask::kType, kTaskGraphics);
    task.set_word(OSTask::kUcodeBoot, game::kGfxMicrocodeBoot);
    task.set_word(OSTask::kUcodeBootSize, kMicrocodeBootSize);
    task.set_word(OSTask::kUcodeDataSize, kMicrocodeDataSize);
    task.set_word(OSTask::kDramStack, game::kGfxDramStack);
    task.set_word(OSTask::kDramStackSize, kDramStackSize);
    task.set_word(OSTask::kYieldDataPtr, game::kGfxYieldBuffer);
    task.set_word(OSTask::kYieldDataSize, kYieldBufferSize);

    // The frame begins with its scheduler task.
    const game::SchedulerTask scheduled(rdram, gfx.address());
    scheduled.set_next(0);
    scheduled.set_reply_queue(glc.queue_address());
    scheduled.set_reply_message(gfx.frame_id_address());
    scheduled.set_framebuffer(gfx.framebuffer());

    const std::uint8_t microcode = GameState(rdram, game::kGameState).microcode();
    if (microcode == 0 || microcode == 2) {
        task.set_word(OSTask::kFlags, 0);
        task.set_word(OSTask::kUcode, microcode == 0 ? game::kGfxMicrocode0 : game::kGfxMicrocode2);
        task.set_word(OSTask::kUcodeData, microcode == 0 ? game::kGfxMicrocodeData0 : game::kGfxMicrocodeData2);
        task.set_word(OSTask::kOutputBuff, 0);
        task.set_word(OSTask::kOutputBuffSize, 0);
        scheduled.set_flags(game::SchedulerTask::kKindTogether | game::SchedulerTask::kLastOfFrame |
                            game::SchedulerTask::kShowFramebuffer);
    } else if (microcode >= game::graphics::kNoTaskMicrocode) {
        return;
    }
    recomp::call(rdram, ctx, osSendMesg_recomp, game::kSchedulerCommandQueue.load(rdram), gfx.address(),
                 1u);
}

namespace game::graphics {

bool list_within_frame(const GfxFrame& frame) {
    const std::uint32_t start = frame.display_list_address(), cursor = frame.cursor();
    return cursor >= start && cursor <= start + GfxFrame::kListBytes;
}

bool submits_task(std::uint8_t* rdram, const GfxFrame& frame) {
    return list_within_frame(frame) && GameState(rdram, kGameState).microcode() < kNoTaskMicrocode;
}

}  // namespace game::graphics
