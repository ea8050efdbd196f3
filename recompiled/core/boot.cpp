// The game's own start: the entry function the game session runs, the boot routine, the idle
// thread with the system initialisation, and the main thread that brings up every other system
// thread and then ends. Each runs on the thread its comment names; game threads run one at a
// time, and starting a thread of higher priority runs it at once.
#include "core/game_threads.hpp"
#include "core/scheduler_messages.hpp"
#include "n64os/threads.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

using game::GameState;
using game::GameThreadBlock;
using game::GameThreadSpec;
using game::RetraceTimer;

namespace {

constexpr std::uint32_t kBootRoutine = game::address_of::func_80000450;  // where the entry jumps, through get_function
constexpr std::uint32_t kOptionWords = 32;          // the parser's word array in its frame

// Fills the game's three words of a thread block (the order the game writes them in varies and
// does not matter: nothing reads them until the thread exists).
void fill_block(std::uint8_t* rdram, const GameThreadSpec& spec) {
    const GameThreadBlock block(rdram, spec.block);
    block.set_id(spec.id);
    block.set_priority(spec.priority);
    block.set_stack_top(spec.stack_top);
}

// osCreateThread and osStartThread for a thread of the table, with argument arg. The caller has
// a frame for the two stack arguments.
void create_and_start(std::uint8_t* rdram, RegisterContext* ctx, const GameThreadSpec& spec, std::uint32_t arg) {
    recomp::call(rdram, ctx, osCreateThread_recomp, spec.block, spec.id, spec.entry, arg, spec.stack_top,
                 spec.priority);
    recomp::call(rdram, ctx, osStartThread_recomp, spec.block);
}

// A wait that only reads a word another (higher-priority) thread has already changed; it lets
// such a thread run, and the messages in that it waits for, should the word not be ready yet.
void wait_until_zero(std::uint8_t* rdram, std::uint32_t word) {
    while (recomp::load_u32(rdram, word) != 0) {
        n64os::wait_for_other_threads(rdram);
    }
}

}  // namespace

// Entry: clears the game's zero-initialised data, sets the boot stack and goes on to the boot
// routine, whose return goes back to the entry's caller (the game session).
void func_80000400(std::uint8_t* rdram, RegisterContext* ctx) {
    std::uint32_t t0 = game::kZeroInitialisedData, t1 = game::kZeroInitialisedData.size - 8;
    for (;;) {
        recomp::store_u32(rdram, t0, 0);
        recomp::store_u32(rdram, t0 + 4, 0);
        if (t1 == 0) {
            break;
        }
        t0 += 8;
        t1 -= 8;
    }
    recomp::set_registers(ctx, {{reg::t0, t0}, {reg::t1, 0}, {reg::t2, kBootRoutine}, {reg::sp, game::kBootStackTop.address}});
    get_function(kBootRoutine)(rdram, ctx);
}

// Boot: a0 the idle thread's argument; parses the (absent) options and starts the idle thread.
void func_80000450(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [arg] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    recomp::store_u32(rdram, frame.home(0), arg);
    recomp::call(rdram, ctx, osInitialize_recomp);
    recomp::call(rdram, ctx, func_80002D30, 0);
    fill_block(rdram, game::threads::kIdle);
    create_and_start(rdram, ctx, game::threads::kIdle, arg);
}

// Option parser: a0 option text or 0; sets the debug option word for each leading "-?d" option
// after the first word.
void func_80002D30(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [text] = recomp::args<std::uint32_t>(rdram, ctx);
    if (text == 0) {
        return;
    }
    recomp::Frame frame(ctx, 0x90);
    const std::uint32_t words = frame.at(0x04);  // entry 0 is never written
    std::uint32_t count = 0;
    std::uint32_t start = text;
    for (std::uint32_t p = text;; p++) {
        const std::uint8_t c = recomp::load_u8(rdram, p);
        if (c == ' ' || c == 0) {
            if (c == ' ') {
                recomp::store_u8(rdram, p, 0);
            }
            if (count + 1 < kOptionWords) {
                recomp::store_u32(rdram, words + 4 * (count + 1), start);
                count++;
            }
            if (c == 0) {
                break;
            }
            start = p + 1;
        }
    }
    for (std::uint32_t i = 2; i <= count; i++) {
        const std::uint32_t word = recomp::load_u32(rdram, words + 4 * i);
        if (recomp::load_u8(rdram, word) != '-') {
            break;
        }
        if (recomp::load_u8(rdram, word + 1) == 'd') {
            game::kDebugOption.store(rdram, 1);
        }
    }
}

// Idle thread: runs the system initialisation, starts the main thread and, once nothing else can
// run, idles for good.
void func_800004C0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [arg] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    recomp::store_u32(rdram, frame.home(0), arg);
    recomp::call(rdram, ctx, func_80000800);
    fill_block(rdram, game::threads::kMain);
    create_and_start(rdram, ctx, game::threads::kMain, 0);
    recomp::call(rdram, ctx, osSetThreadPri_recomp, 0, 0);
    n64os::idle_yield_loop(rdram);
}

// System initialisation (idle thread): memory plan, the retrace timers and the screen fade, the
// PI and EEPROM queues.
void func_80000800(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x20);
    recomp::call(rdram, ctx, func_80003710);
    recomp::store_u16(rdram, game::kFramebuffer0, 0);  // the first pixel of framebuffer 0 and of the depth image
    recomp::store_u16(rdram, game::kDepthImage, 0);

    recomp::call(rdram, ctx, func_80013CF0, game::kRetraceTimers.address, game::kRetraceTimers.count());
    auto take = [&] {
        const std::uint32_t i = recomp::call<std::uint32_t>(rdram, ctx, func_80013DDC, game::kRetraceTimers.address,
                                                            game::kRetraceTimers.count());
        return RetraceTimer::element(rdram, game::kRetraceTimers, i);
    };
    const RetraceTimer frames = take();
    frames.set_period(1);
    frames.set_step(1);
    frames.set_kind(RetraceTimer::kStartFromZero);
    frames.set_value(0);
    const RetraceTimer seconds = take();
    seconds.set_period(60);
    seconds.set_step(1);
    seconds.set_kind(RetraceTimer::kStartFromZero);
    seconds.set_value(0);
    const RetraceTimer countdown = take();
    countdown.set_period(60);
    countdown.set_step(-1);
    countdown.set_value(3600);
    countdown.set_kind(RetraceTimer::kResume);
    take();  // taken and left as it is

    recomp::call(rdram, ctx, func_80013F00, game::kScreenFade.address, game::kFadeOverlayDisplayList.address,
                 game::kFadeOverlayColourBlock.address);
    game::ScreenFade(rdram, game::kScreenFade).set_kind(game::ScreenFade::kDark);

    // The PI manager's creation (priority 150, its command queue 0x800E3BE0 of 200 messages) is
    // an empty routine here: cartridge DMA is served by the runtime.
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, game::kPiQueue.address, game::kPiQueueMessages.address,
                 game::kPiQueueMessages.count());
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, game::kEepromQueue.address, game::kEepromQueueMessages.address,
                 game::kEepromQueueMessages.count());
}

// Main thread entry.
void func_80000550(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    recomp::call(rdram, ctx, func_80000570);
}

// Main thread body: starts the scheduler, the sound code, the controller thread, the EEPROM boot
// load and the game-loop thread, then destroys itself.
void func_80000570(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x38);
    const GameState state(rdram, game::kGameState);
    state.set_requested_mode(GameState::kBootMode);

    const game::GameScheduler sc(rdram, game::kGameScheduler);
    recomp::call(rdram, ctx, func_80000990, sc.address(), game::threads::kScheduler.stack_top,
                 game::threads::kScheduler.priority, std::uint32_t{game::kViModeIndex.load(rdram)}, 1u);
    game::kSchedulerCommandQueue.store(rdram,
                      recomp::call<std::uint32_t>(rdram, ctx, func_80000BB8, sc.address()));

    recomp::call(rdram, ctx, func_800065B0);
    recomp::call(rdram, ctx, func_80007720);
    recomp::call(rdram, ctx, func_800090E4);

    const std::int32_t si = recomp::call<std::int32_t>(
        rdram, ctx, func_80001C38, game::kSiQueue.address, game::kSiQueueMessages.address, game::kSiQueueMessages.count(),
        game::GameLoopContext(rdram, game::kGameLoopContext).queue_address(), game::kControllerState.address,
        game::kPlayerInputs.address, 1u, 1u);
    if (si == -1) {
        state.set_requested_mode(GameState::kSaveMessageMode);
        state.set_current_mode(GameState::kSaveMessageMode);
    }

    fill_block(rdram, game::threads::kController);
    create_and_start(rdram, ctx, game::threads::kController, game::kControllerState);

    game::kFreshSaveFlag.store(rdram, 0);
    if (game::kEepromPresent.load(rdram) == 0) {
        state.set_requested_mode(GameState::kSaveMessageMode);
    } else {
        game::kSaveStatus.store(rdram, 0);
        game::kSaveThreadEndsItself.store(rdram, 1);
        game::kSaveBusy.store(rdram, 1);
        recomp::store_s16(rdram, frame.at(0x36), state.current_mode());
        state.set_current_mode(GameState::kSaveMessageMode);
        // The load thread reads its argument byte first thing, while this frame still exists.
        recomp::store_u8(rdram, frame.at(0x35), 1);
        create_and_start(rdram, ctx, game::threads::kEepromBootLoad, frame.at(0x35));
        wait_until_zero(rdram, game::kSaveBusy);
        if (game::kSaveStatus.load(rdram) != 0) {
            state.set_requested_mode(GameState::kSaveMessageMode);
        }
        state.set_current_mode(recomp::load_s16(rdram, frame.at(0x36)));
        game::ControllerState(rdram, game::kControllerState).set_read_pending(0);
    }

    const game::GameLoopContext glc(rdram, game::kGameLoopContext);
    glc.set_init(state.requested_mode() == GameState::kSaveMessageMode ? game::GameLoopContext::kInitSaveMessage
                                                                      : game::GameLoopContext::kInitNormal);
    fill_block(rdram, game::threads::kGameLoop);
    create_and_start(rdram, ctx, game::threads::kGameLoop, glc.address());

    recomp::call(rdram, ctx, osDestroyThread_recomp, game::threads::kMain.block);
}
