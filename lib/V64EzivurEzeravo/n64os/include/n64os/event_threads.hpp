#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "n64os/callbacks.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/vi_state.hpp"
#include "platform/semaphore.hpp"

// The Gfx Thread (the only caller of the renderer context) and the SP Task Thread (the only
// caller of the RSP task runner), their queues, their start and shutdown, and the soft-reset
// barrier they take part in.
//
// Ownership and lifetimes:
// - The Game Start Thread starts all three event threads (start_event_threads); the start routine
//   joins them at shutdown (stop_event_threads), after the quit flag, the main loop's exit signal
//   and the stop of the game threads. When the renderer fails to come up, the Game Start Thread
//   joins them itself, once it has reported the failure. The Gfx Thread creates, uses and destroys the renderer context; nothing else touches
//   it.
// - Graphics tasks travel as copies; audio tasks as host addresses of the game's OSTask, which the
//   game keeps unchanged until their SP message.
// - Both queues keep order per producer only. The reset barrier therefore drains what is already
//   queued (from any thread) before it lets the waiter go, and a barrier is always released: by
//   the Gfx Thread after on_game_reset, when the Gfx Thread ends, or by stop_event_threads; its
//   waiter also gives up at a quit. The semaphore is shared between waiter and Gfx Thread, so
//   either may finish first.
// - Messages go out as host messages (post_host_message). dma_lock is held around each display
//   list and released before the events mutex is taken.
namespace n64os {

// ---- Gfx actions, handled in queue order by the Gfx Thread --------------------------------------
struct SpTaskAction {
    OSTaskRecord task;  // a copy of the graphics OSTask
};
struct ScreenUpdateAction {
    ViRegisterSnapshot vi;
    bool present_flag = false;
};
struct UpdateConfigAction {};  // the new configuration is read when it is applied
struct DummyWorkloadAction {
    std::uint32_t framebuffer;
};
struct GameResetBarrierAction {
    // Released once the Gfx Thread has run on_game_reset, or when it ends without doing so.
    std::shared_ptr<platform::Semaphore> done;
};
struct WakeGfxAction {};  // ends the Gfx Thread's wait on its queue (a stop or a quit); nothing else
using GfxAction = std::variant<SpTaskAction, ScreenUpdateAction, UpdateConfigAction, DummyWorkloadAction,
                               GameResetBarrierAction, WakeGfxAction>;

// Queues one action to the Gfx Thread. Any thread.
void enqueue_gfx_action(GfxAction action);
// Queues an UpdateConfigAction. Any thread (apply_graphics_config calls it under its mutex).
void enqueue_config_update();

// osSpTaskStartGo, on a game thread. A graphics task (type 1): before_gfx_task(rdram, data_ptr,
// data_size) when installed, then a copy of the record goes to the Gfx Thread. Any other task:
// its host address goes to the SP Task Thread, which reads the record when it runs it, so the
// game must leave it unchanged until the SP message arrives.
void dispatch_rsp_task(std::uint8_t* rdram, std::uint32_t task);

// Any thread: the tasks dispatched whose last message has not been posted yet (a graphics task's
// DP event, after its display list; an audio task's SP event). Zero while the idle thread waits on
// no host message (host_message_waits) means the task threads have nothing on its way to the game.
std::uint32_t rsp_tasks_in_flight();

// Any thread: the graphics tasks the Gfx Thread has handed to the renderer context since the
// start (the game's frames; the stopped-game watch counts them).
std::uint64_t graphics_tasks_done();

// Game Start Thread: starts the Gfx Thread and the SP Task Thread, waits until both are up, and
// starts the VI Thread when the renderer is ready: 0. Otherwise returns the renderer's set-up
// status (-1 when the factory made no context); the Gfx Thread has then ended, and the caller
// reports the status (renderer_setup_error_text) and joins the threads (stop_event_threads).
std::int32_t start_event_threads(std::uint8_t* rdram, NativeWindowRef window);

// The start-up error for a renderer set-up status that is not 0, without the start-up prefix; the
// API named is the one the renderer tried (active_graphics_api). Any thread.
std::string renderer_setup_error_text(std::int32_t status);

// At shutdown, after the quit flag and the main loop's exit signal: joins the Gfx Thread, then the
// VI Thread, then stops and joins the SP Task Thread. The threads are also told to end, so it
// never waits on a thread that is still serving its queue; actions left in the Gfx queue are
// dropped (reset barriers released). The owner of start_event_threads calls it.
void stop_event_threads();
// The same, waiting at most `limit` for the Gfx Thread, which ends only once the action it holds
// is done and the renderer is released, and so may wait on a GPU for as long as that takes. True
// when it ended in time. False when it had not: it is left running (the VI and SP Task threads
// are still stopped) and ends by itself, so RDRAM and the window it draws into stay as they are,
// and the process must end without running static destructors (std::_Exit).
bool stop_event_threads(std::chrono::milliseconds limit);

// The soft-reset barrier, on the Game Start Thread after every game thread has ended: holds the
// VI Thread, lets the SP Task Thread run every task queued before and the Gfx Thread handle every
// action queued before (on_game_reset last), then clears the event bindings, puts the VI state in
// its soft-reset form and zeroes both register snapshots. A quit ends each wait, so shutdown never
// hangs at the barrier.
void hold_for_reset(std::uint8_t* rdram);
void release_reset_hold();
bool reset_in_progress();

// Values the Gfx Thread publishes; any thread.
std::int32_t renderer_setup_status();
std::int32_t active_graphics_api();
std::uint32_t last_refresh_rate();

// The Gfx Thread's copy of the snapshot it presents; the renderer context reads it in
// present_frame. Any thread (taken under the VI snapshot mutex).
ViRegisterSnapshot vi_register_snapshot();

// The Gfx Thread's and the SP Task Thread's bodies, started by start_event_threads.
void gfx_thread_main(std::uint8_t* rdram, platform::Semaphore* started, NativeWindowRef window);
void task_thread_func(std::uint8_t* rdram, platform::Semaphore* started);

}  // namespace n64os
