#include "n64os/event_threads.hpp"

#include <atomic>
#include <blockingconcurrentqueue.h>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "n64os/dma_lock.hpp"
#include "n64os/events.hpp"
#include "n64os/graphics_config.hpp"
#include "n64os/messages.hpp"
#include "n64os/renderer_context.hpp"
#include "n64os/threads.hpp"
#include "n64os/video_interface.hpp"
#include "recomp/runtime_state.hpp"

namespace n64os {
namespace {

using namespace std::chrono_literals;

// Entries of the SP task queue: host addresses of OSTask records, and two reserved values.
constexpr std::uintptr_t kStopTaskThread = 0;
constexpr std::uintptr_t kResetMarker = 1;

struct EventThreadState {
    moodycamel::BlockingConcurrentQueue<GfxAction> gfx_actions{192};
    moodycamel::BlockingConcurrentQueue<std::uintptr_t> sp_tasks{192};

    std::atomic<std::int32_t> setup_status{0};
    std::atomic<std::int32_t> active_api{0};
    std::atomic<std::uint32_t> refresh_rate{60};
    std::atomic<bool> reset_in_progress{false};
    std::atomic<bool> stop_gfx{false};
    std::atomic<std::uint32_t> tasks_in_flight{0};
    std::atomic<std::uint64_t> graphics_tasks_done{0};

    // The Gfx Thread's copy of the snapshot it presents; under the VI snapshot mutex.
    ViRegisterSnapshot presented{};

    // The semaphore the SP Task Thread releases at the reset marker; null outside a reset.
    std::mutex barrier_mutex;
    std::shared_ptr<platform::Semaphore> reset_barrier_semaphore;

    std::thread gfx_thread;
    std::thread sp_thread;
    // Released by the Gfx Thread as the last thing it does, so that a stop can wait for it with a
    // limit before it joins.
    platform::Semaphore gfx_ended{0};
};

EventThreadState& state() {
    static EventThreadState s;
    return s;
}

bool gfx_should_stop() { return recomp::quit_requested() || state().stop_gfx.load(std::memory_order_acquire); }

// Waits for the semaphore; gives false when a quit ends the wait first.
bool acquire_unless_quit(platform::Semaphore& semaphore) {
    while (!semaphore.try_acquire_for(1ms)) {
        if (recomp::quit_requested()) {
            return false;
        }
    }
    return true;
}

class GfxActionHandler {
public:
    GfxActionHandler(renderer::RendererContext& context, renderer::GraphicsConfig& applied)
        : context_(context), applied_(applied) {}

    void operator()(const SpTaskAction& action) {
        // The SP binding is read before dma_lock is taken: the events mutex is never taken while
        // dma_lock is held.
        EventBinding sp;
        {
            std::lock_guard events(events_mutex());
            sp = event_binding_locked(kEventSp);
        }
        {
            std::lock_guard dma(dma_lock());
            if (sp.mq != 0) {
                post_host_message(sp.mq, sp.msg, false, ExternalEventSource::sp);
            }
            context_.process_gfx_task(action.task);
        }
        state().graphics_tasks_done.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard events(events_mutex());
        post_dp_event_locked();
        state().tasks_in_flight.fetch_sub(1, std::memory_order_release);
    }
    void operator()(const ScreenUpdateAction& action) {
        {
            std::lock_guard snapshot(vi_snapshot_mutex());
            state().presented = action.vi;
        }
        context_.present_frame(action.present_flag);
        state().refresh_rate.store(context_.display_refresh_rate(), std::memory_order_release);
    }
    void operator()(const UpdateConfigAction&) {
        renderer::GraphicsConfig current = renderer::current_graphics_config();
        if (context_.apply_config_change(applied_, current)) {
            applied_ = current;
        }
    }
    void operator()(const DummyWorkloadAction& action) { context_.run_idle_workload(action.framebuffer); }
    void operator()(const WakeGfxAction&) {}
    void operator()(const GameResetBarrierAction& action) {
        // The queue keeps order per producer only: an action that another thread queued before
        // the barrier may still wait behind it. Everything queued by now is handled first.
        std::vector<std::shared_ptr<platform::Semaphore>> barriers{action.done};
        GfxAction earlier;
        while (state().gfx_actions.try_dequeue(earlier)) {
            if (auto* other = std::get_if<GameResetBarrierAction>(&earlier)) {
                barriers.push_back(other->done);
            } else {
                std::visit(*this, earlier);
            }
        }
        context_.on_game_reset();
        for (const auto& done : barriers) {
            done->release();
        }
    }

private:
    renderer::RendererContext& context_;
    renderer::GraphicsConfig& applied_;
};

// Releases every reset barrier still queued when the Gfx Thread ends, so no waiter outlives it.
void release_queued_barriers() {
    GfxAction action;
    while (state().gfx_actions.try_dequeue(action)) {
        if (auto* barrier = std::get_if<GameResetBarrierAction>(&action)) {
            barrier->done->release();
        }
    }
}

}  // namespace

void enqueue_gfx_action(GfxAction action) { state().gfx_actions.enqueue(std::move(action)); }

void enqueue_config_update() { enqueue_gfx_action(UpdateConfigAction{}); }

void dispatch_rsp_task(std::uint8_t* rdram, std::uint32_t task) {
    state().tasks_in_flight.fetch_add(1, std::memory_order_acq_rel);
    if (OSTask(rdram, task).type() == kGraphicsTask) {
        const OSTaskRecord record = OSTaskRecord::read(rdram, task);
        if (vi_event_callbacks().before_gfx_task != nullptr) {
            vi_event_callbacks().before_gfx_task(rdram, record.data_ptr(), record.data_size());
        }
        enqueue_gfx_action(SpTaskAction{record});
        return;
    }
    state().sp_tasks.enqueue(reinterpret_cast<std::uintptr_t>(recomp::rdram_word_address(rdram, task)));
}

void gfx_thread_main(std::uint8_t* rdram, platform::Semaphore* started, NativeWindowRef window) {
    name_host_thread("Gfx Thread");
    check_host_thread_priority(1);
    renderer::GraphicsConfig applied = renderer::current_graphics_config();

    std::unique_ptr<renderer::RendererContext> context =
        renderer::create_render_context(rdram, window, applied.developer_mode);
    if (context == nullptr) {
        // A factory that produced nothing counts as a renderer that failed to come up.
        state().setup_status.store(-1, std::memory_order_release);
        started->release();
        return;
    }
    state().active_api.store(context->active_graphics_api(), std::memory_order_release);
    if (!context->is_ready()) {
        state().setup_status.store(context->setup_status(), std::memory_order_release);
        started->release();
        context.reset();
        return;
    }
    if (vi_event_callbacks().gfx_ready != nullptr) {
        vi_event_callbacks().gfx_ready();
    }
    if (rsp_callbacks().init != nullptr) {
        rsp_callbacks().init();
    }
    started->release();

    // Blocks on the queue: a stop or a quit sends a WakeGfxAction after setting its flag.
    GfxActionHandler handler(*context, applied);
    GfxAction action;
    while (!gfx_should_stop()) {
        state().gfx_actions.wait_dequeue(action);
        std::visit(handler, action);
    }
    release_queued_barriers();

    // The renderer outlives the main loop, which may still be presenting through the window.
    recomp::main_loop_exit_signal().acquire();
    context->release_renderer();
    context.reset();
}

namespace {

// Runs one audio (non-graphics) task on the SP Task Thread and sends the SP message after it.
void run_sp_task(std::uint8_t* rdram, std::uintptr_t entry) {
    // The record is read in place, in RDRAM's host word order.
    const auto* task = reinterpret_cast<const OSTaskRecord*>(entry);
    const auto run_task = rsp_callbacks().run_task;
    if (run_task == nullptr || !run_task(rdram, task)) {
        std::fprintf(stderr, "Failed to execute task type: %u\n", task->type());
        std::fflush(stderr);
        fatal_exit(__FILE__, __LINE__, "task_thread_func", 1);
    }
    std::lock_guard events(events_mutex());
    post_sp_event_locked();
    state().tasks_in_flight.fetch_sub(1, std::memory_order_release);
}

}  // namespace

std::uint64_t graphics_tasks_done() { return state().graphics_tasks_done.load(std::memory_order_relaxed); }

std::uint32_t rsp_tasks_in_flight() { return state().tasks_in_flight.load(std::memory_order_acquire); }

void task_thread_func(std::uint8_t* rdram, platform::Semaphore* started) {
    name_host_thread("SP Task Thread");
    check_host_thread_priority(1);
    started->release();

    for (;;) {
        std::uintptr_t entry = kStopTaskThread;
        state().sp_tasks.wait_dequeue(entry);
        if (entry == kStopTaskThread) {
            return;
        }
        if (entry != kResetMarker) {
            run_sp_task(rdram, entry);
            continue;
        }
        // The queue keeps order per producer only: a task that a game thread queued before the
        // marker may still wait behind it. Everything queued by now runs first.
        bool stop = false;
        while (state().sp_tasks.try_dequeue(entry)) {
            if (entry == kStopTaskThread) {
                stop = true;
            } else if (entry != kResetMarker) {
                run_sp_task(rdram, entry);
            }
        }
        {
            std::lock_guard lock(state().barrier_mutex);
            if (state().reset_barrier_semaphore != nullptr) {
                state().reset_barrier_semaphore->release();
            }
        }
        if (stop) {
            return;
        }
    }
}

std::int32_t start_event_threads(std::uint8_t* rdram, NativeWindowRef window) {
    EventThreadState& s = state();
    static std::once_flag quit_wakes_gfx;
    std::call_once(quit_wakes_gfx, [] { recomp::add_quit_listener([] { enqueue_gfx_action(WakeGfxAction{}); }); });
    s.setup_status.store(0, std::memory_order_release);
    s.stop_gfx.store(false, std::memory_order_release);
    s.tasks_in_flight.store(0, std::memory_order_release);

    platform::Semaphore gfx_started(0);
    platform::Semaphore sp_started(0);
    while (s.gfx_ended.try_acquire()) {
    }
    s.gfx_thread = std::thread([rdram, &gfx_started, window] {
        gfx_thread_main(rdram, &gfx_started, window);
        state().gfx_ended.release();
    });
    s.sp_thread = std::thread(task_thread_func, rdram, &sp_started);
    gfx_started.acquire();
    sp_started.acquire();

    const std::int32_t status = s.setup_status.load(std::memory_order_acquire);
    if (status == 0) {
        start_vi_thread();
    }
    return status;
}

std::string renderer_setup_error_text(std::int32_t status) {
    const std::string api = renderer::api_display_name(state().active_api.load(std::memory_order_acquire));
    const char* const kUpdateDrivers = "\nPlease make sure your GPU drivers and your OS are up to date.";
    switch (status) {
        case 1: return "Failed to load dynamic libraries. Make sure the DLLs are next to the recomp executable.";
        case 2: return api + " is not supported on this platform. Please select a different graphics API.";
        case 3: return "Unable to initialize " + api + "." + kUpdateDrivers;
        case 4: return std::string("Unable to find compatible graphics device.") + kUpdateDrivers;
        default: return "Unable to start the renderer (status " + std::to_string(status) + ")";
    }
}

namespace {

// Joins the Gfx Thread once it has ended; with a limit, gives up when it has not ended by then.
bool join_gfx_thread(EventThreadState& s, const std::chrono::milliseconds* limit) {
    if (!s.gfx_thread.joinable()) {
        return true;
    }
    enqueue_gfx_action(WakeGfxAction{});
    if (limit == nullptr) {
        s.gfx_ended.acquire();
    } else if (!s.gfx_ended.try_acquire_for(*limit)) {
        return false;
    }
    s.gfx_thread.join();
    return true;
}

// Without a limit (null), waits for the Gfx Thread however long it takes.
bool stop_threads(const std::chrono::milliseconds* limit) {
    EventThreadState& s = state();
    s.stop_gfx.store(true, std::memory_order_release);
    const bool gfx_stopped = join_gfx_thread(s, limit);
    stop_vi_thread();
    if (s.sp_thread.joinable()) {
        s.sp_tasks.enqueue(kStopTaskThread);
        s.sp_thread.join();
    }
    if (!gfx_stopped) {
        // The Gfx Thread still holds its action; it drops the rest of its queue when it ends.
        return false;
    }
    // Nothing handles what the VI Thread queued after the Gfx Thread ended.
    release_queued_barriers();
    s.stop_gfx.store(false, std::memory_order_release);
    return true;
}

}  // namespace

void stop_event_threads() { stop_threads(nullptr); }

bool stop_event_threads(std::chrono::milliseconds limit) { return stop_threads(&limit); }

void hold_for_reset(std::uint8_t* rdram) {
    (void)rdram;
    EventThreadState& s = state();
    s.reset_in_progress.store(true, std::memory_order_release);

    auto sp_barrier = std::make_shared<platform::Semaphore>(0);
    {
        std::lock_guard lock(s.barrier_mutex);
        s.reset_barrier_semaphore = sp_barrier;
    }
    s.sp_tasks.enqueue(kResetMarker);
    acquire_unless_quit(*sp_barrier);
    {
        std::lock_guard lock(s.barrier_mutex);
        s.reset_barrier_semaphore.reset();
    }

    auto gfx_barrier = std::make_shared<platform::Semaphore>(0);
    enqueue_gfx_action(GameResetBarrierAction{gfx_barrier});
    acquire_unless_quit(*gfx_barrier);

    {
        std::scoped_lock lock(events_mutex(), vi_snapshot_mutex());
        clear_event_bindings_locked();
        reset_vi_state_locked();
        s.presented = ViRegisterSnapshot{};
    }
    clear_present_now_request();
}

void release_reset_hold() { state().reset_in_progress.store(false, std::memory_order_release); }
bool reset_in_progress() { return state().reset_in_progress.load(std::memory_order_acquire); }

std::int32_t renderer_setup_status() { return state().setup_status.load(std::memory_order_acquire); }
std::int32_t active_graphics_api() { return state().active_api.load(std::memory_order_acquire); }
std::uint32_t last_refresh_rate() { return state().refresh_rate.load(std::memory_order_acquire); }

ViRegisterSnapshot vi_register_snapshot() {
    std::lock_guard lock(vi_snapshot_mutex());
    return state().presented;
}

}  // namespace n64os
