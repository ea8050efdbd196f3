// The game-loop thread (id 20, priority 70): runs the current mode's callbacks once per retrace
// (sound steps, update, pre-draw, display-list build, graphics-task submit), keeps at most two
// graphics frames in flight and, when a mode ends, runs the leave callback and the mode
// dispatcher. Only this thread runs the loop; the controller thread sets the input-ready byte and
// the scheduler the retrace counter, and game threads run one at a time.
//
// A mode's frames still in flight when it ends are answered before its leave callback: the
// renderer may take longer than a retrace, and a done message that came after the next mode's
// drop of stale messages would count against that mode's frames (the in-flight byte wrapping
// below zero, after which that mode never drew a frame) while its first frame was built over a
// list still being drawn.
#include "core/graphics_task.hpp"
#include "core/scheduler_messages.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/routines.hpp"

using game::GameLoopContext;
using game::GameState;

namespace {

void run_callback(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t callback, const GameLoopContext& glc) {
    recomp::call_address<void>(rdram, ctx, callback, glc.address());
}

}  // namespace

// Game-loop thread: a0 game-loop record; never returns.
void func_80001EF0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [context] = recomp::args<std::uint32_t>(rdram, ctx);
    const GameLoopContext glc(rdram, context);
    const GameState state(rdram, game::kGameState);
    recomp::Frame frame(ctx, 0x68);
    const std::uint32_t msg_slot = frame.at(0x64);

    run_callback(rdram, ctx, glc.init(), glc);
    const game::ControllerState cs(rdram, game::kControllerState);
    const game::PlayState play(rdram, game::kPlayState);
    for (std::uint32_t k = 0; k < game::ControllerState::kPortsCount; k++) {
        std::uint32_t port = cs.ports(k);
        if (port > game::ControllerState::kNoPort) {
            port = game::ControllerState::kNoPort;
        }
        play.set_hold_counters(k, game::PlayerInput::element(rdram, game::kPlayerInputs, port).hold_address(0));
    }
    recomp::call(rdram, ctx, func_80000AE0, game::kGameScheduler.address, glc.client_address(), glc.queue_address());

    std::uint32_t last_retrace = 0;
    std::uint32_t unanswered = 0;  // frames sent whose done message has not come (PreNMI aside)
    for (;;) {
        run_callback(rdram, ctx, glc.dispatcher(), glc);
        // Messages left from the previous mode are dropped; the interrupt-mask calls around
        // this are empty routines here.
        while (glc.queue_valid_count() != 0) {
            recomp::call(rdram, ctx, osRecvMesg_recomp, glc.queue_address(), 0, n64os::kMessageBlock);
        }
        std::uint32_t leave_counter = 0;
        state.set_frame_index(glc.frame_index());
        state.set_frame_busy(1, 0);
        state.set_unknown_0x1F(0);

        while (glc.running() != 0) {
            recomp::call(rdram, ctx, osRecvMesg_recomp, glc.queue_address(), msg_slot, n64os::kMessageBlock);
            switch (recomp::load_u16(rdram, recomp::load_u32(rdram, msg_slot))) {
            case game::message_type::kRetrace: {
                recomp::call(rdram, ctx, func_80007A68);
                recomp::call(rdram, ctx, func_80009240);
                if (state.retrace_counter() == last_retrace) {
                    break;
                }
                // The controller thread, which runs first on every retrace, has set the byte; should
                // it not have yet, the wait lets the messages in that it waits for.
                while (state.input_ready() == 0) {
                    n64os::wait_for_other_threads(rdram);
                }
                last_retrace = state.retrace_counter();
                state.set_input_ready(0);
                glc.set_phase(1);
                state.set_frame_phase(1);

                if (state.leave_request() != 0) {
                    state.set_callback_bits(state.callback_bits() & ~GameState::kPreDrawOn);
                    game::stop_music(rdram, ctx, 0);
                    game::stop_sound(rdram, ctx, 0);
                    leave_counter++;
                    if (leave_counter > state.leave_retraces() + 8 &&
                        recomp::call<std::int32_t>(rdram, ctx, func_80006924) == 0) {
                        glc.set_running(0);
                        break;
                    }
                }
                if ((state.callback_bits() & GameState::kUpdateOn) != 0 && glc.update() != 0 &&
                    (state.leave_request() == 0 || leave_counter < state.leave_retraces())) {
                    run_callback(rdram, ctx, glc.update(), glc);
                }
                if (glc.phase() == 1 && (state.callback_bits() & GameState::kPreDrawOn) != 0 && glc.pre_draw() != 0) {
                    run_callback(rdram, ctx, glc.pre_draw(), glc);
                }
                glc.set_phase(2);
                state.set_frame_phase(2);
                if ((state.callback_bits() & GameState::kBuildOn) != 0 && glc.draw_enabled() == 1 &&
                    glc.in_flight() < 2) {
                    run_callback(rdram, ctx, glc.build(), glc);
                }
                if ((state.callback_bits() & GameState::kSubmitOn) != 0 && glc.draw_enabled() == 1 &&
                    glc.in_flight() < 2) {
                    state.set_frame_busy(glc.frame_index(), 1);
                    // A frame the game's submit does not send (a damaged list, no microcode) gets
                    // no done message: it is not in flight, and the next frame is built in its place.
                    const bool sent = glc.submit() != game::address_of::func_8000BC30 ||
                                      game::graphics::submits_task(
                                          rdram, game::GfxFrame::element(rdram, game::kGfxFrames, glc.frame_index()));
                    run_callback(rdram, ctx, glc.submit(), glc);
                    glc.set_phase(0);
                    if (!sent) {
                        state.set_frame_busy(glc.frame_index(), 0);
                        break;
                    }
                    glc.set_in_flight(static_cast<std::uint8_t>(glc.in_flight() + 1));
                    unanswered++;
                    glc.set_frame_index(glc.frame_index() ^ 1);
                    state.set_frame_index(glc.frame_index());
                }
                break;
            }
            case game::message_type::kGfxDone0:
            case game::message_type::kGfxDone1:
                unanswered -= unanswered != 0 ? 1 : 0;
                glc.set_in_flight(static_cast<std::uint8_t>(glc.in_flight() - 1));
                state.set_frame_busy(glc.frame_index() ^ 1u, 0);
                break;
            case game::message_type::kPreNmi:
                glc.set_in_flight(static_cast<std::uint8_t>(glc.in_flight() + 2));
                break;
            default:
                break;
            }
        }
        // The mode's last frames are answered first (other messages are dropped meanwhile).
        while (unanswered != 0) {
            recomp::call(rdram, ctx, osRecvMesg_recomp, glc.queue_address(), msg_slot, n64os::kMessageBlock);
            const std::uint16_t type = recomp::load_u16(rdram, recomp::load_u32(rdram, msg_slot));
            if (type == game::message_type::kGfxDone0 || type == game::message_type::kGfxDone1) {
                unanswered--;
                glc.set_in_flight(static_cast<std::uint8_t>(glc.in_flight() - 1));
                state.set_frame_busy(glc.frame_index() ^ 1u, 0);
            }
        }
        run_callback(rdram, ctx, glc.leave(), glc);
    }
}
