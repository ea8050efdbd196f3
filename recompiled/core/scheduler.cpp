// The game's task scheduler. Its thread (id 4, priority 100) owns the RSP and RDP: it takes the
// interrupt events as messages, keeps one list of audio tasks and one of graphics tasks, starts
// them, answers each finished task on its reply queue, swaps the framebuffer after a frame's last
// task and wakes its clients once per retrace. Everything here runs on the scheduler thread except
// the client functions and the command-queue lookup, which client threads call; game threads run
// one at a time, so the record needs no lock.
#include "core/game_threads.hpp"
#include "core/scheduler_messages.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/video_interface.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/character_input.hpp"

using game::GameScheduler;
using game::SchedulerClient;
using game::SchedulerTask;

namespace {

constexpr std::uint32_t kViModeSize = 80;  // one SDK video mode record of the mode table
constexpr std::int32_t kNoBlock = 0;

// Sends msg, without blocking, to every client's queue in list order; a full queue misses it.
void send_to_clients(std::uint8_t* rdram, RegisterContext* ctx, const GameScheduler& sc, std::uint32_t msg) {
    for (std::uint32_t c = sc.clients(); c != 0; c = SchedulerClient(rdram, c).next()) {
        recomp::call(rdram, ctx, osSendMesg_recomp, SchedulerClient(rdram, c).queue(), msg, kNoBlock);
    }
}

std::uint32_t availability(const GameScheduler& sc) {
    return (sc.rsp_task() == 0 ? GameScheduler::kRspFree : 0u) + (sc.rdp_task() == 0 ? GameScheduler::kRdpFree : 0u);
}

// Chooses what to start with the units that are free and starts it.
void schedule_and_start(std::uint8_t* rdram, RegisterContext* ctx, const GameScheduler& sc) {
    recomp::Frame frame(ctx, 0x20);
    const std::uint32_t rsp_word = frame.at(0x18), rdp_word = frame.at(0x1C);
    recomp::store_u32(rdram, rsp_word, 0);
    recomp::store_u32(rdram, rdp_word, 0);
    const std::uint32_t avail = availability(sc);
    const std::uint32_t left = recomp::call<std::uint32_t>(rdram, ctx, __scSchedule, sc.address(), rsp_word,
                                                           rdp_word, avail);
    if (left != avail) {
        recomp::call(rdram, ctx, func_800013D4, sc.address(), recomp::load_u32(rdram, rsp_word),
                     recomp::load_u32(rdram, rdp_word));
    }
}

void advance_gfx_head(const GameScheduler& sc, const SchedulerTask& head) {
    sc.set_gfx_head(head.next());
    if (sc.gfx_head() == 0) {
        sc.set_gfx_tail(0);
    }
}

// The SDK's yield query; a running task is never interrupted in this system.
std::uint32_t task_yielded() { return 0; }

// The debug overlay of a finished frame, drawn into its framebuffer while the debug switch is on.
void draw_debug_overlay(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t fb, std::uint32_t text) {
    auto line = [&](std::uint32_t x, std::uint32_t y, std::uint32_t format, auto... args) {
        recomp::call(rdram, ctx, func_8008B274, text, format, args...);
        recomp::call(rdram, ctx, func_80003364, fb, x, y, text);
    };
    line(16, 12, game::kDebugTextTitle, game::kSaveSignature.address);
    const game::PlayState play(rdram, game::kPlayState);
    const auto input = game::character_input(rdram, 1);  // character 1's actions 2 and 0
    const game::GameState state(rdram, game::kGameState);
    if (input && input->hold(2) != 0) {
        const std::uint64_t progress = play.progress();
        line(16, 28, game::kDebugTextSaveSlot, std::uint32_t{game::kSaveSlotByte.load(rdram)});
        line(16, 28, game::kDebugTextProgress, static_cast<std::uint32_t>(progress >> 32),
             static_cast<std::uint32_t>(progress));
        recomp::call(rdram, ctx, func_80003364, fb, 16u, 36u, game::kDebugTextValues.address);
        for (std::uint32_t i = 0; i < game::PlayState::kSavedValuesCount; i++) {
            line(32, 44 + 8 * i, game::kDebugTextValue, i, std::uint32_t{play.saved_values(i)});
        }
    } else if (input && input->hold(0) != 0) {
        const std::uint32_t total = game::kPlannedTotal.load(rdram);
        const std::uint32_t end = game::kPlanEnd.load(rdram);
        line(16, 28, game::kDebugTextPlannedTotal, total, total);
        line(16, 36, game::kDebugTextPlanEnd, end, end);
    } else {
        line(16, 28, game::kDebugTextImagesInUse, std::uint32_t{game::GamePool(rdram, game::kImagePool).in_use()});
        line(16, 36, game::kDebugTextClearBits, std::uint32_t{state.frame_clear_bits()});
        line(16, 44, game::kDebugTextCallbackBits, std::uint32_t{state.callback_bits()});
    }
}

}  // namespace

// Scheduler creation: a0 record, a1 stack top, a2 priority, a3 VI mode index, sp+0x10 retraces
// per message; binds the interrupt events and starts the scheduler thread.
void func_80000990(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, stack_top, priority, mode, retraces] =
        recomp::args<std::uint32_t, std::uint32_t, std::int32_t, std::uint8_t, std::uint8_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    recomp::Frame frame(ctx, 0x28);

    sc.set_rsp_task(0);
    sc.set_rdp_task(0);
    sc.set_clients(0);
    sc.set_retrace_runs(0);
    sc.set_audio_head(0);
    sc.set_gfx_head(0);
    sc.set_audio_tail(0);
    sc.set_gfx_tail(0);
    recomp::store_u16(rdram, sc.retrace_message_address(), game::message_type::kRetrace);
    recomp::store_u16(rdram, sc.pre_nmi_message_address(), game::message_type::kPreNmi);

    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, sc.interrupt_queue_address(),
                 sc.interrupt_messages_address(), GameScheduler::kQueueMessages);
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, sc.command_queue_address(),
                 sc.command_messages_address(), GameScheduler::kQueueMessages);

    // The VI manager's creation is an empty routine here.
    recomp::call(rdram, ctx, osViSetMode_recomp, game::kViModeTable + kViModeSize * mode);
    recomp::call(rdram, ctx, osViSetBlank_recomp, 1);

    recomp::call(rdram, ctx, osSetEventMesg_recomp, n64os::kEventSp, sc.interrupt_queue_address(),
                 game::scheduler_message::kRspDone);
    recomp::call(rdram, ctx, osSetEventMesg_recomp, n64os::kEventDp, sc.interrupt_queue_address(),
                 game::scheduler_message::kRdpDone);
    recomp::call(rdram, ctx, osSetEventMesg_recomp, 14u, sc.interrupt_queue_address(),
                 game::scheduler_message::kPreNmi);
    recomp::call(rdram, ctx, osViSetEvent_recomp, sc.interrupt_queue_address(), game::scheduler_message::kRetrace,
                 std::uint32_t{retraces});

    sc.set_retrace_count(0);
    sc.set_last_time(0);
    sc.set_frame_time(0);

    recomp::call(rdram, ctx, osCreateThread_recomp, sc.thread_address(), game::threads::kScheduler.id,
                 game::threads::kScheduler.entry, sc.address(), stack_top, priority);
    recomp::call(rdram, ctx, osStartThread_recomp, sc.thread_address());
}

// Scheduler thread: a0 record; receives the interrupt messages for ever and acts on each.
void func_80000BC0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record] = recomp::args<std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    recomp::Frame frame(ctx, 0x38);
    const std::uint32_t msg_slot = frame.at(0x34);
    for (;;) {
        recomp::call(rdram, ctx, osRecvMesg_recomp, sc.interrupt_queue_address(), msg_slot, n64os::kMessageBlock);
        switch (recomp::load_u32(rdram, msg_slot)) {
        case game::scheduler_message::kRetrace: {
            const std::uint64_t now = recomp::call<std::uint64_t>(rdram, ctx, osGetTime_recomp);
            sc.set_frame_time(now - sc.last_time());
            sc.set_last_time(recomp::call<std::uint64_t>(rdram, ctx, osGetTime_recomp));
            sc.set_retrace_count(sc.retrace_count() + 1);
            game::GameState(rdram, game::kGameState).set_retrace_counter(sc.retrace_count());
            recomp::call(rdram, ctx, func_80013BB0, game::kRetraceTimers.address, game::kRetraceTimers.count());
            const std::uint32_t fb = recomp::call<std::uint32_t>(rdram, ctx, osViGetCurrentFramebuffer_recomp);
            if (fb != 0) {
                recomp::call(rdram, ctx, func_80012B80, game::kMessageWindow.address, fb);
                n64os::present_screen_now();
            }
            recomp::call(rdram, ctx, func_80013FE4, game::kScreenFade.address);
            recomp::call(rdram, ctx, func_80000D60, sc.address());
            break;
        }
        case game::scheduler_message::kRspDone:
            recomp::call(rdram, ctx, func_80000E80, sc.address());
            break;
        case game::scheduler_message::kRdpDone:
            recomp::call(rdram, ctx, func_80000F74, sc.address());
            break;
        case game::scheduler_message::kPreNmi:
            send_to_clients(rdram, ctx, sc, sc.pre_nmi_message_address());
            break;
        default:
            break;
        }
    }
}

// Retrace handler: a0 record; takes the queued tasks, starts what it can and wakes the clients.
void func_80000D60(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record] = recomp::args<std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    recomp::Frame frame(ctx, 0x28);
    sc.set_retrace_runs(sc.retrace_runs() + 1);

    const std::uint32_t msg_slot = frame.at(0x24);
    while (recomp::call<std::int32_t>(rdram, ctx, osRecvMesg_recomp, sc.command_queue_address(), msg_slot,
                                      kNoBlock) != -1) {
        recomp::call(rdram, ctx, func_80001368, sc.address(), recomp::load_u32(rdram, msg_slot));
    }

    if (sc.audio_pending() != 0 && sc.rsp_task() != 0) {
        recomp::call(rdram, ctx, func_800014A8, sc.address());
    } else {
        schedule_and_start(rdram, ctx, sc);
    }
    send_to_clients(rdram, ctx, sc, sc.retrace_message_address());
}

// RSP done: a0 record; completes the RSP part of the task that ran and schedules again.
void func_80000E80(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record] = recomp::args<std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    const SchedulerTask t(rdram, sc.rsp_task());
    sc.set_rsp_task(0);
    if ((t.state() & SchedulerTask::kYieldRequested) != 0 && task_yielded() != 0) {
        t.set_state(t.state() | SchedulerTask::kYielded);
        if (t.kind() == SchedulerTask::kKindTogether) {
            t.set_next(sc.gfx_head());
            sc.set_gfx_head(t.address());
            if (sc.gfx_tail() == 0) {
                sc.set_gfx_tail(t.address());
            }
        }
    } else {
        t.set_state(t.state() & ~SchedulerTask::kRspPending);
        recomp::call(rdram, ctx, func_80001084, sc.address(), t.address());
    }
    schedule_and_start(rdram, ctx, sc);
}

// RDP done: a0 record; completes the RDP part, records the retraces the task took, schedules again.
void func_80000F74(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record] = recomp::args<std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    const SchedulerTask t(rdram, sc.rdp_task());
    sc.set_rdp_task(0);
    sc.set_gfx_task_retraces(static_cast<std::int32_t>(sc.retrace_count() - t.start_retrace()));
    t.set_state(t.state() & ~SchedulerTask::kRdpPending);
    recomp::call(rdram, ctx, func_80001084, sc.address(), t.address());
    schedule_and_start(rdram, ctx, sc);
}

// Completion: a0 record, a1 task; when both parts are done, replies and shows a finished frame.
// v0 = 1 for a complete task. The port's soft-reset and autosave hooks run after every call.
void func_80001084(std::uint8_t* rdram, RegisterContext* ctx) {
    [[maybe_unused]] const auto [record, task] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const SchedulerTask t(rdram, task);
    {
        recomp::Frame frame(ctx, 0x70);
        if ((t.state() & (SchedulerTask::kRspPending | SchedulerTask::kRdpPending)) != 0) {
            recomp::set_result(ctx, 0);
        } else {
            recomp::call(rdram, ctx, osSendMesg_recomp, t.reply_queue(), t.reply_message(), n64os::kMessageBlock);
            const std::uint32_t shown = SchedulerTask::kShowFramebuffer | SchedulerTask::kLastOfFrame;
            if (t.task_type() == SchedulerTask::kGraphics && (t.flags() & shown) == shown) {
                if (game::kEndBlankingWord.load(rdram) != 0) {
                    recomp::call(rdram, ctx, osViSetBlank_recomp, 0);
                    game::kEndBlankingWord.store(rdram, 0);
                }
                if ((game::kDebugSwitch.load(rdram) & 0x02) != 0) {
                    draw_debug_overlay(rdram, ctx, t.framebuffer(), frame.at(0x3C));
                }
                recomp::call(rdram, ctx, osViSwapBuffer_recomp, t.framebuffer());
            }
            recomp::set_result(ctx, 1);
        }
    }
    const auto result = recomp::register_value(ctx, reg::v0);
    if (!zentorik::game_hooks::soft_reset_after_frame(rdram, ctx)) {
        zentorik::game_hooks::autosave_after_frame(rdram, ctx);
    }
    recomp::set_result(ctx, result);
}

// Task ready: a0 task or 0; v0 = the task when no framebuffer change is pending, else 0.
void func_80001034(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [task] = recomp::args<std::uint32_t>(rdram, ctx);
    std::uint32_t result = 0;
    if (task != 0) {
        const std::uint32_t current = recomp::call<std::uint32_t>(rdram, ctx, osViGetCurrentFramebuffer_recomp);
        const std::uint32_t next = recomp::call<std::uint32_t>(rdram, ctx, osViGetNextFramebuffer_recomp);
        result = current == next ? task : 0;
    }
    recomp::set_result(ctx, result);
}

// Append: a0 record, a1 task; audio tasks to the audio list (audio pending), others to graphics.
void func_80001368(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, task] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    const SchedulerTask t(rdram, task);
    if (t.task_type() == SchedulerTask::kAudio) {
        if (sc.audio_tail() != 0) {
            SchedulerTask(rdram, sc.audio_tail()).set_next(t.address());
        } else {
            sc.set_audio_head(t.address());
        }
        sc.set_audio_tail(t.address());
        sc.set_audio_pending(1);
    } else {
        if (sc.gfx_tail() != 0) {
            SchedulerTask(rdram, sc.gfx_tail()).set_next(t.address());
        } else {
            sc.set_gfx_head(t.address());
        }
        sc.set_gfx_tail(t.address());
    }
    t.set_next(0);
    t.set_start_retrace(0);
    t.set_state(t.flags() & (SchedulerTask::kRspPending | SchedulerTask::kRdpPending));
}

// Start: a0 record, a1 RSP task or 0, a2 RDP task or 0.
void func_800013D4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, rsp, rdp] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    recomp::Frame frame(ctx, 0x20);
    if (rsp != 0) {
        const SchedulerTask t(rdram, rsp);
        // An audio task's data-cache write-back is an empty routine here.
        if (t.task_type() != SchedulerTask::kAudio) {
            t.set_start_retrace(sc.retrace_count());
        }
        t.set_state(t.state() & ~(SchedulerTask::kYieldRequested | SchedulerTask::kYielded));
        // The task load is an empty routine here.
        recomp::call(rdram, ctx, osSpTaskStartGo_recomp, t.task_address());
        sc.set_rsp_task(rsp);
        if (rdp == rsp) {
            sc.set_rdp_task(rsp);
        }
    }
    if (rdp != 0 && rdp != rsp) {
        // The RDP buffer set is an empty routine here.
        game::kRdpOnlyStartWord.store(rdram, 1);
        game::kRdpOnlyStartWord2.store(rdram, 0);
        sc.set_rdp_task(rdp);
    }
}

// Yield request: a0 record; marks a graphics task on the RSP to yield to a pending audio task.
void func_800014A8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record] = recomp::args<std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    const SchedulerTask t(rdram, sc.rsp_task());
    if (t.task_type() == SchedulerTask::kGraphics) {
        t.set_state(t.state() | SchedulerTask::kYieldRequested);
        // The SDK's yield request is an empty routine here.
    }
}

// Scheduling decision: a0 record, a1/a2 addresses of the RSP/RDP task words to fill, a3
// availability; v0 = the availability left. Starts nothing itself.
void __scSchedule(std::uint8_t* rdram, RegisterContext* ctx) {
    auto [record, rsp_word, rdp_word, avail] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    recomp::Frame frame(ctx, 0x28);
    constexpr std::uint32_t kRsp = GameScheduler::kRspFree, kRdp = GameScheduler::kRdpFree;

    for (bool took = true; took;) {
        took = false;
        if (sc.audio_pending() != 0 && (avail & kRsp) != 0) {
            const std::uint32_t gfx = sc.gfx_head();
            if (gfx != 0 && (SchedulerTask(rdram, gfx).flags() & SchedulerTask::kRunsWhileAudioPending) != 0) {
                recomp::store_u32(rdram, rsp_word, gfx);
            } else {
                const SchedulerTask audio(rdram, sc.audio_head());
                recomp::store_u32(rdram, rsp_word, audio.address());
                sc.set_audio_pending(0);
                sc.set_audio_head(audio.next());
                if (sc.audio_head() == 0) {
                    sc.set_audio_tail(0);
                }
            }
            avail &= ~kRsp;
            took = true;
            continue;
        }

        const std::uint32_t ready = recomp::call<std::uint32_t>(rdram, ctx, func_80001034, sc.gfx_head());
        if (ready == 0) {
            break;
        }
        const SchedulerTask t(rdram, ready);
        switch (t.kind()) {
        case SchedulerTask::kKindTogether:
            if ((t.state() & SchedulerTask::kYielded) == 0) {
                if (avail == (kRsp | kRdp)) {
                    recomp::store_u32(rdram, rsp_word, ready);
                    recomp::store_u32(rdram, rdp_word, ready);
                    avail = 0;
                    advance_gfx_head(sc, t);
                    took = true;
                }
            } else if ((avail & kRsp) != 0) {
                recomp::store_u32(rdram, rsp_word, ready);
                avail &= ~kRsp;
                if ((t.state() & SchedulerTask::kRdpPending) != 0) {
                    recomp::store_u32(rdram, rdp_word, ready);
                    avail &= ~kRdp;
                }
                advance_gfx_head(sc, t);
                took = true;
            }
            break;
        case 2:
        case 6:
        case 7:
            if ((t.state() & SchedulerTask::kRspPending) != 0) {
                if ((avail & kRsp) != 0) {
                    recomp::store_u32(rdram, rsp_word, ready);
                    avail &= ~kRsp;
                    took = true;
                }
            } else if ((t.state() & SchedulerTask::kRdpPending) != 0 && (avail & kRdp) != 0) {
                recomp::store_u32(rdram, rdp_word, ready);
                avail &= ~kRdp;
                advance_gfx_head(sc, t);
                took = true;
            }
            break;
        default:
            break;
        }
    }
    recomp::set_result(ctx, avail);
}

// Client add: a0 record, a1 client record, a2 its queue; the new client goes to the head.
void func_80000AE0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, link, queue] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    const SchedulerClient client(rdram, link);
    // The interrupt-mask calls around the change are empty routines here.
    client.set_queue(queue);
    client.set_next(sc.clients());
    sc.set_clients(client.address());
}

// Client removal: a0 record, a1 client record; unlinks the first record equal to a1, if any.
void func_80000B30(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record, target] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const GameScheduler sc(rdram, record);
    std::uint32_t prev = 0;
    for (std::uint32_t c = sc.clients(); c != 0; prev = c, c = SchedulerClient(rdram, c).next()) {
        if (c != target) {
            continue;
        }
        const std::uint32_t next = SchedulerClient(rdram, c).next();
        if (prev == 0) {
            sc.set_clients(next);
        } else {
            SchedulerClient(rdram, prev).set_next(next);
        }
        return;
    }
}

// Command queue: a0 record; v0 = the address of its command queue.
void func_80000BB8(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [record] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::set_result(ctx, GameScheduler(rdram, record).command_queue_address());
}
