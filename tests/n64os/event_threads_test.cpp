#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "n64os/audio_interface.hpp"
#include "n64os/callbacks.hpp"
#include "n64os/dma_lock.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/events.hpp"
#include "n64os/graphics_config.hpp"
#include "n64os/messages.hpp"
#include "n64os/runtime_start.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "n64os/video_interface.hpp"
#include "os_harness.hpp"
#include "recomp/rdram.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/replacements.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_renderer_context.hpp"
#include "support/manual_clock.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace event_threads_test {

using namespace std::chrono_literals;

constexpr std::uint32_t kQueue = 0x80010000u;
constexpr std::uint32_t kQueueArray = 0x80010100u;
constexpr std::uint32_t kTask = 0x80020000u;
constexpr std::uint32_t kMode = 0x80030000u;

// The message each event is bound to, all on one queue.
constexpr std::uint32_t kSpMsg = 0x51, kDpMsg = 0x52, kAiMsg = 0x53, kSiMsg = 0x55, kViMsg = 0x56;

std::atomic<int> g_after_vi{0};
std::atomic<int> g_gfx_ready{0};
std::atomic<int> g_rsp_init{0};
std::function<bool(std::uint8_t*, const n64os::OSTaskRecord*)> g_run_task;
std::mutex g_before_mutex;
std::vector<std::pair<std::uint32_t, std::uint32_t>> g_before_gfx;

void install_test_callbacks() {
    g_after_vi = 0;
    g_gfx_ready = 0;
    g_rsp_init = 0;
    n64os::install_rsp_callbacks({[] { g_rsp_init++; },
                                  [](std::uint8_t* rdram, const n64os::OSTaskRecord* task) {
                                      return g_run_task ? g_run_task(rdram, task) : true;
                                  }});
    n64os::install_vi_event_callbacks({[] { g_after_vi++; }, [] { g_gfx_ready++; },
                                       [](std::uint8_t*, std::uint32_t data_ptr, std::uint32_t data_size) {
                                           std::lock_guard lock(g_before_mutex);
                                           g_before_gfx.emplace_back(data_ptr, data_size);
                                       }});
}

void stage_task(std::uint8_t* rdram, std::uint32_t type) {
    for (std::uint32_t i = 0; i < 16; i++) {
        recomp::store_u32(rdram, kTask + 4 * i, 0x1000 * i + 0x10);
    }
    recomp::store_u32(rdram, kTask + n64os::OSTask::kType, type);
}

void start_task(std::uint8_t* rdram) {
    RegisterContext ctx;
    ctx.r[reg::a0] = kTask;
    osSpTaskStartGo_recomp(rdram, &ctx);
}

class EventThreadsTest : public RdramTest {
protected:
    void SetUp() override {
        ostest::make_queue(rdram, kQueue, kQueueArray, 64);
        install_test_callbacks();
        g_run_task = nullptr;
        saved_status = recomp::game_status();
        recomp::set_game_status(recomp::GameStatus::none);
        reset_vi_state();
        n64os::stop_event_threads();  // drops what an earlier test queued after its threads ended
    }

    void TearDown() override {
        stop();
        manual_time.reset();
        reset_vi_state();
        for (std::uint32_t event : {n64os::kEventSp, n64os::kEventSi, n64os::kEventAi, n64os::kEventDp}) {
            n64os::bind_event_message(event, 0, 0);
        }
        n64os::vi_set_event(0, 0, 1);
        n64os::clear_present_now_request();
        recomp::set_game_status(saved_status);
        n64os::install_rsp_callbacks({});
        n64os::install_vi_event_callbacks({});
        n64os::install_renderer_callbacks({});
        n64os::discard_host_messages();
    }

    void start(test::RendererScript script = {}) {
        record = test::install_fake_renderer(std::move(script));
        n64os::start_event_threads(rdram, n64os::NativeWindowRef{});
        running = true;
    }

    void stop() {
        if (running) {
            recomp::main_loop_exit_signal().release();
            EXPECT_TRUE(n64os::stop_event_threads(5s)) << "the Gfx Thread did not end";
            running = false;
        }
    }

    // VIs then happen only when the test steps them; call before start().
    test::ManualClock& use_manual_clock() {
        manual_time.emplace();
        return manual_time->clock();
    }

    // Both VI states in their soft-reset form, whatever an earlier test left in them.
    static void reset_vi_state() {
        std::scoped_lock lock(n64os::events_mutex(), n64os::vi_snapshot_mutex());
        n64os::reset_vi_state_locked();
    }

    // Returns once the Gfx Thread has handled every action queued so far, from any thread (the
    // reset barrier drains the queue before it is released).
    void flush_gfx_queue() {
        auto done = std::make_shared<platform::Semaphore>(0);
        n64os::enqueue_gfx_action(n64os::GameResetBarrierAction{done});
        ASSERT_TRUE(done->try_acquire_for(5s));
    }

    // Delivers the waiting host messages into the test queue and takes them out, in order. Called by
    // one thread at a time (the test, or a fake callback while the test waits for it).
    std::vector<std::uint32_t> drain() {
        std::lock_guard lock(drain_mutex);
        n64os::flush_host_messages(rdram);
        n64os::OSMesgQueue q(rdram, kQueue);
        while (q.valid_count() > 0) {
            received.push_back(q.message_at(q.first()));
            q.set_first((q.first() + 1) % q.msg_count());
            q.set_valid_count(q.valid_count() - 1);
        }
        return received;
    }

    // Drains until the message has arrived n times; false after the timeout.
    bool wait_for_message(std::uint32_t msg, int n = 1, std::chrono::milliseconds timeout = 5s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            const auto got = drain();
            if (std::count(got.begin(), got.end(), msg) >= n) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    int count_received(std::uint32_t msg) {
        const auto got = drain();
        return static_cast<int>(std::count(got.begin(), got.end(), msg));
    }

    std::shared_ptr<test::RendererRecord> record;
    std::optional<test::ManualClockScope> manual_time;
    bool running = false;
    recomp::GameStatus saved_status = recomp::GameStatus::none;
    std::mutex drain_mutex;
    std::vector<std::uint32_t> received;
};

TEST_F(EventThreadsTest, StartCreatesTheContextAndRunsTheReadyCallbacksFirst) {
    n64os::renderer::GraphicsConfig developer = n64os::renderer::current_graphics_config();
    developer.developer_mode = true;
    n64os::renderer::apply_graphics_config(developer);  // queued before the Gfx Thread starts
    start();
    EXPECT_EQ(g_gfx_ready.load(), 1);
    EXPECT_EQ(g_rsp_init.load(), 1);
    EXPECT_TRUE(record->developer_mode());
    EXPECT_EQ(n64os::renderer_setup_status(), 0);
    EXPECT_EQ(n64os::active_graphics_api(), 2);
    const auto calls = record->calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ((std::vector<std::string>(calls.begin(), calls.begin() + 3)),
              (std::vector<std::string>{"create", "active_graphics_api", "is_ready"}));

    stop();
    const auto end = record->calls();
    ASSERT_GE(end.size(), 2u);
    EXPECT_EQ(end[end.size() - 2], "release_renderer");
    EXPECT_EQ(end.back(), "destroy");
    EXPECT_EQ(record->count("set_present_mode"), 0);
    developer.developer_mode = false;
    n64os::renderer::apply_graphics_config(developer);
}

TEST_F(EventThreadsTest, AGraphicsTaskSendsSpBeforeItsDisplayListAndDpAfterIt) {
    n64os::bind_event_message(n64os::kEventSp, kQueue, kSpMsg);
    n64os::bind_event_message(n64os::kEventDp, kQueue, kDpMsg);
    std::vector<std::uint32_t> seen_while_drawing;
    bool dma_lock_held = false;
    std::uint32_t in_flight_while_drawing = 0;
    test::RendererScript script;
    script.on_gfx_task = [&](const n64os::OSTaskRecord&) {
        seen_while_drawing = drain();
        in_flight_while_drawing = n64os::rsp_tasks_in_flight();
        dma_lock_held = !n64os::dma_lock().try_lock();
        if (!dma_lock_held) {
            n64os::dma_lock().unlock();
        }
    };
    start(script);
    stage_task(rdram, n64os::kGraphicsTask);
    start_task(rdram);

    ASSERT_TRUE(wait_for_message(kDpMsg));
    EXPECT_EQ(seen_while_drawing, (std::vector<std::uint32_t>{kSpMsg}));
    EXPECT_TRUE(dma_lock_held);
    // In flight from its dispatch until its DP event is posted.
    EXPECT_EQ(in_flight_while_drawing, 1u);
    flush_gfx_queue();
    EXPECT_EQ(n64os::rsp_tasks_in_flight(), 0u);
    EXPECT_EQ(drain(), (std::vector<std::uint32_t>{kSpMsg, kDpMsg}));

    // The context got a copy of the whole record; before_gfx_task saw data_ptr and data_size.
    const auto tasks = record->tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].type(), 1u);
    EXPECT_EQ(tasks[0].data_ptr(), 0xC010u);
    EXPECT_EQ(tasks[0].yield_data_size(), 0xF010u);
    std::lock_guard lock(g_before_mutex);
    ASSERT_EQ(g_before_gfx.size(), 1u);
    EXPECT_EQ(g_before_gfx[0], (std::pair<std::uint32_t, std::uint32_t>{0xC010u, 0xD010u}));
    g_before_gfx.clear();
}

TEST_F(EventThreadsTest, AnAudioTaskRunsOnTheSpTaskThreadAndSendsOnlySpAfterIt) {
    n64os::bind_event_message(n64os::kEventSp, kQueue, kSpMsg);
    n64os::bind_event_message(n64os::kEventDp, kQueue, kDpMsg);
    std::promise<std::vector<std::uint32_t>> seen_while_running;
    std::atomic<int> runs{0};
    std::atomic<std::uint32_t> in_flight_while_running{0};
    g_run_task = [&](std::uint8_t* base, const n64os::OSTaskRecord* task) {
        in_flight_while_running = n64os::rsp_tasks_in_flight();
        EXPECT_EQ(base, rdram);
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(task), recomp::rdram_word_address(rdram, kTask));
        EXPECT_EQ(task->type(), 2u);
        EXPECT_EQ(task->data_ptr(), 0xC010u);
        if (runs++ == 0) {
            seen_while_running.set_value(drain());
        }
        return true;
    };
    start();
    stage_task(rdram, 2);
    start_task(rdram);
    ASSERT_TRUE(wait_for_message(kSpMsg));
    EXPECT_TRUE(seen_while_running.get_future().get().empty());
    EXPECT_EQ(record->count("process_gfx_task"), 0);

    // With the SP event unbound, a finished audio task sends nothing.
    n64os::bind_event_message(n64os::kEventSp, 0, 0);
    start_task(rdram);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (runs.load() < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(runs.load(), 2);
    stop();  // the SP Task Thread is joined: anything it sent is now waiting
    EXPECT_EQ(drain(), (std::vector<std::uint32_t>{kSpMsg}));
    // In flight from its dispatch until its SP event is posted (or would have been).
    EXPECT_EQ(in_flight_while_running.load(), 1u);
    EXPECT_EQ(n64os::rsp_tasks_in_flight(), 0u);
}

TEST(EventThreadsDeathTest, AFailedRspTaskEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestRdram memory;
            test::install_fake_renderer();
            n64os::install_rsp_callbacks({nullptr, [](std::uint8_t*, const n64os::OSTaskRecord*) { return false; }});
            n64os::start_event_threads(memory.base(), n64os::NativeWindowRef{});
            stage_task(memory.base(), 2);
            start_task(memory.base());
            std::this_thread::sleep_for(10s);
        },
        ::testing::ExitedWithCode(1),
        "Failed to execute task type: 2\nExiting with exit status '1'. Function task_thread_func");
}

TEST_F(EventThreadsTest, BindingsCoverSpSiAiDpOnlyAndAnUnboundEventSendsNothing) {
    n64os::bind_event_message(7, kQueue, kViMsg);  // VI is bound through the VI interface
    n64os::bind_event_message(n64os::kEventSi, kQueue, kSiMsg);
    {
        std::lock_guard lock(n64os::events_mutex());
        for (std::uint32_t event : {n64os::kEventSp, n64os::kEventAi, n64os::kEventDp, 7u}) {
            EXPECT_EQ(n64os::event_binding_locked(event).mq, 0u) << event;
        }
    }
    n64os::post_sp_event();
    test::ScriptedControllers& pads = test::install_scripted_controllers();
    RegisterContext ctx;
    osContStartReadData_recomp(rdram, &ctx);  // polls, then the SI message
    EXPECT_EQ(pads.polls, 1);
    EXPECT_EQ(drain(), (std::vector<std::uint32_t>{kSiMsg}));
    n64os::install_input_callbacks({});
}

TEST_F(EventThreadsTest, ConfigChangesAreComparedAgainstTheLastAppliedConfiguration) {
    using n64os::renderer::GraphicsConfig;
    const GraphicsConfig before = n64os::renderer::current_graphics_config();
    start();
    GraphicsConfig wide = before;
    wide.aspect_ratio = before.aspect_ratio + 1;
    n64os::renderer::apply_graphics_config(wide);
    n64os::renderer::apply_graphics_config(wide);
    ASSERT_TRUE(record->wait_for("apply_config_change", 2));
    auto changes = record->config_changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].first, before);
    EXPECT_EQ(changes[0].second, wide);
    EXPECT_EQ(changes[1].first, wide);  // the first was applied: the second sees no change
    EXPECT_EQ(changes[1].second, wide);
    stop();

    // A context that applies nothing keeps the applied copy: the next change is compared with the
    // older configuration.
    test::RendererScript refusing;
    refusing.accept_changes = false;
    start(refusing);
    GraphicsConfig tall = wide;
    tall.display_height = wide.display_height + 10;
    n64os::renderer::apply_graphics_config(tall);
    GraphicsConfig taller = tall;
    taller.display_height += 10;
    n64os::renderer::apply_graphics_config(taller);
    ASSERT_TRUE(record->wait_for("apply_config_change", 2));
    changes = record->config_changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].first, wide);
    EXPECT_EQ(changes[1].first, wide);
    EXPECT_EQ(changes[1].second, taller);
    n64os::renderer::apply_graphics_config(before);
}

TEST_F(EventThreadsTest, ScreenUpdatesStoreTheSnapshotBeforePresentingAndPublishTheRefreshRate) {
    test::ManualClock& clock = use_manual_clock();
    test::RendererScript script;
    script.refresh_rate = 75;
    recomp::set_game_status(recomp::GameStatus::running);  // no dummy frames
    start(script);
    clock.wait_for_sleepers(1);   // the first VI, at time zero, queued a screen update of its own
    n64os::present_screen_now();  // the VI Thread stops queueing screen updates of its own
    flush_gfx_queue();
    ASSERT_EQ(record->count("present_frame"), 2);

    n64os::ViRegisterSnapshot snapshot;
    snapshot.origin = 0x00123400;
    snapshot.y_scale = 0x400;
    n64os::enqueue_gfx_action(n64os::ScreenUpdateAction{snapshot, false});
    flush_gfx_queue();
    EXPECT_EQ(record->presented().back(), snapshot);
    EXPECT_EQ(n64os::vi_register_snapshot(), snapshot);
    EXPECT_EQ(n64os::last_refresh_rate(), 75u);
    EXPECT_EQ(record->count("present_frame(true)"), 0);

    // From the first present_screen_now on, the VI Thread queues no screen updates of its own.
    clock.step_vis(5);
    flush_gfx_queue();
    EXPECT_EQ(g_after_vi.load(), 6);
    EXPECT_EQ(record->count("present_frame"), 3);
}

TEST_F(EventThreadsTest, BeforeAGameRunsTheViThreadFeedsADummyFrameEveryVi) {
    test::ManualClock& clock = use_manual_clock();
    start();
    clock.wait_for_sleepers(1);  // the first VI, at time zero
    clock.step_vis(29);
    // Just short of the 31st VI's deadline: still 30.
    clock.advance_by(std::chrono::nanoseconds(1'000'000'000 / 60 - 2));
    flush_gfx_queue();
    EXPECT_EQ(record->count("run_idle_workload"), 30);
    EXPECT_EQ(g_after_vi.load(), 30);
    EXPECT_EQ(record->count("present_frame"), 30);

    const auto framebuffers = record->idle_framebuffers();
    for (std::size_t i = 1; i < framebuffers.size(); i++) {
        EXPECT_NE(framebuffers[i], framebuffers[i - 1]);
        EXPECT_TRUE(framebuffers[i] == n64os::kDummyFramebuffer0 || framebuffers[i] == n64os::kDummyFramebuffer1);
    }
    // The frames shown are the default mode's on the dummy framebuffers.
    const n64os::ViRegisterSnapshot shown = n64os::vi_thread_snapshot();
    EXPECT_EQ(shown.status, 0x311Eu);
    EXPECT_EQ(shown.width, 0x140u);
    EXPECT_TRUE(shown.origin == 0x00700280u || shown.origin == 0x00725A80u) << std::hex << shown.origin;
}

// The one test on the steady clock: VIs keep coming, and never faster than 60 a second.
TEST_F(EventThreadsTest, OnTheSteadyClockTheViThreadPacesItselfAtMost60ASecond) {
    start();
    ASSERT_TRUE(record->wait_for("run_idle_workload", 2));
    const auto t0 = std::chrono::steady_clock::now();
    const int c0 = record->count("run_idle_workload");
    ASSERT_TRUE(record->wait_for("run_idle_workload", c0 + 6));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LE(record->count("run_idle_workload") - c0, 60.0 * seconds + 2);
}

TEST_F(EventThreadsTest, WhileTheGameRunsItsViSettingsTakeEffectAndRetracesFollowTheCount) {
    const std::uint32_t mode_words[20] = {0x02000000, 0x3216, 0x280, 0x03E52239, 0x20C, 0xC15, 0x0C150C15,
                                          0x006C02EC, 0x400,  0,     0x500, 0x800,   0x002301FD, 0x000E0204,
                                          2,          0xA00, 0x800, 0x002301FD, 0x000E0204, 2};
    for (std::uint32_t i = 0; i < 20; i++) {
        recomp::store_u32(rdram, kMode + 4 * i, mode_words[i]);
    }
    recomp::set_game_status(recomp::GameStatus::running);
    RegisterContext ctx;
    ctx.r[reg::a0] = kMode;
    osViSetMode_recomp(rdram, &ctx);
    ctx.r[reg::a0] = 0x80300000u;
    osViSwapBuffer_recomp(rdram, &ctx);
    EXPECT_EQ(n64os::vi_next_framebuffer(), 0x80300000u);
    ctx.r[reg::a0] = kQueue;
    ctx.r[reg::a1] = kViMsg;
    ctx.r[reg::a2] = 2;
    osViSetEvent_recomp(rdram, &ctx);
    n64os::bind_event_message(n64os::kEventAi, kQueue, kAiMsg);
    test::ManualClock& clock = use_manual_clock();
    start();
    clock.wait_for_sleepers(1);  // the first VI, at time zero
    clock.step_vis(11);

    EXPECT_EQ(record->count("run_idle_workload"), 0);
    osViGetCurrentFramebuffer_recomp(rdram, &ctx);
    EXPECT_EQ(ctx.r[reg::v0], 0xFFFFFFFF80300000ull);  // sign-extended
    n64os::ViRegisterSnapshot shown = n64os::vi_thread_snapshot();
    EXPECT_EQ(shown.status, 0x3216u);
    EXPECT_EQ(shown.origin, 0x00300500u);
    EXPECT_EQ(shown.h_start, 0x006C02ECu);
    // Every VI sends AI, every second VI the retrace message (the first VI included).
    const std::vector<std::uint32_t> twelve_vis = drain();
    EXPECT_EQ(twelve_vis, (std::vector<std::uint32_t>{kViMsg, kAiMsg, kAiMsg, kViMsg, kAiMsg, kAiMsg, kViMsg, kAiMsg,
                                                      kAiMsg, kViMsg, kAiMsg, kAiMsg, kViMsg, kAiMsg, kAiMsg, kViMsg,
                                                      kAiMsg, kAiMsg}));

    ctx.r[reg::a0] = 0x100;  // only the low byte counts: no blanking
    osViSetBlank_recomp(rdram, &ctx);
    clock.step_vis(1);
    EXPECT_EQ(n64os::vi_thread_snapshot().h_start, 0x006C02ECu);
    ctx.r[reg::a0] = 1;
    osViSetBlank_recomp(rdram, &ctx);
    clock.step_vis(1);
    shown = n64os::vi_thread_snapshot();
    EXPECT_EQ(shown.h_start, 0u);
    EXPECT_EQ(shown.origin, 0x00300500u);
}

TEST_F(EventThreadsTest, TheResetBarrierFlushesBothThreadsAndRestoresTheStartState) {
    n64os::bind_event_message(n64os::kEventSp, kQueue, kSpMsg);
    std::atomic<int> audio_runs{0};
    g_run_task = [&](std::uint8_t*, const n64os::OSTaskRecord*) {
        std::this_thread::sleep_for(5ms);
        audio_runs++;
        return true;
    };
    test::ManualClock& clock = use_manual_clock();
    start();
    clock.wait_for_sleepers(1);
    stage_task(rdram, 2);
    // A game thread queues work; the barrier comes from another thread, after it.
    std::thread game([this] {
        for (int i = 0; i < 4; i++) {
            start_task(rdram);
            n64os::enqueue_gfx_action(n64os::DummyWorkloadAction{0x80123450u + static_cast<std::uint32_t>(i)});
        }
    });
    game.join();
    n64os::vi_swap_buffer(0x80300000u);
    n64os::present_screen_now();  // cleared by the reset

    ostest::run_with_timeout([&] { n64os::hold_for_reset(rdram); });
    EXPECT_TRUE(n64os::reset_in_progress());
    EXPECT_EQ(audio_runs.load(), 4);  // every audio task queued before ran first
    const auto calls = record->calls();
    const auto reset = std::find(calls.begin(), calls.end(), "on_game_reset");
    ASSERT_NE(reset, calls.end());
    const auto idle = record->idle_framebuffers();
    EXPECT_NE(std::find(idle.begin(), idle.end(), 0x80123453u), idle.end());
    EXPECT_EQ(calls.back(), "on_game_reset");  // nothing queued before was left behind it

    EXPECT_EQ(n64os::vi_current_framebuffer(), n64os::kDummyFramebuffer0);
    EXPECT_EQ(n64os::vi_next_framebuffer(), n64os::kDummyFramebuffer1);
    EXPECT_EQ(n64os::vi_register_snapshot(), n64os::ViRegisterSnapshot{});
    EXPECT_EQ(n64os::vi_thread_snapshot(), n64os::ViRegisterSnapshot{});
    {
        std::lock_guard lock(n64os::events_mutex());
        EXPECT_EQ(n64os::event_binding_locked(n64os::kEventSp).mq, 0u);
    }
    // The VI Thread is held: no after_vi while the reset lasts.
    const int held = g_after_vi.load();
    clock.step_vis(3);
    EXPECT_EQ(g_after_vi.load(), held);

    flush_gfx_queue();
    const int presents = record->count("present_frame");
    n64os::release_reset_hold();
    EXPECT_FALSE(n64os::reset_in_progress());
    // The VI Thread runs again and, with the present-now request cleared, queues screen updates.
    clock.step_vis(2);
    flush_gfx_queue();
    EXPECT_EQ(record->count("present_frame"), presents + 2);
    EXPECT_EQ(g_after_vi.load(), held + 2);
}

// The status comes back to the caller, who reports it (the runtime's start, see
// runtime/renderer_failure_test.cpp); every status has a message, those without one of their own
// a generic one.
TEST_F(EventThreadsTest, ARendererThatIsNotReadyGivesItsStatusAndTheViThreadNeverStarts) {
    const std::string drivers = "\nPlease make sure your GPU drivers and your OS are up to date.";
    test::ManualClock& clock = use_manual_clock();
    struct Case {
        std::int32_t status;
        std::string text;
    } cases[] = {
        {1, "Failed to load dynamic libraries. Make sure the DLLs are next to the recomp executable."},
        {2, "Vulkan is not supported on this platform. Please select a different graphics API."},
        {3, "Unable to initialize Vulkan." + drivers},
        {4, "Unable to find compatible graphics device." + drivers},
        {9, "Unable to start the renderer (status 9)"},
        {-7, "Unable to start the renderer (status -7)"},
    };
    for (const Case& c : cases) {
        test::RendererScript script;
        script.ready = false;
        script.setup_status = c.status;
        script.active_api = 2;
        record = test::install_fake_renderer(script);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(n64os::start_event_threads(rdram, n64os::NativeWindowRef{}), c.status);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the caller reports it";
        EXPECT_EQ(n64os::renderer_setup_error_text(c.status), c.text) << c.status;
        EXPECT_EQ(n64os::renderer_setup_status(), c.status);
        n64os::stop_event_threads();
        EXPECT_EQ(record->calls(), (std::vector<std::string>{"create", "active_graphics_api", "is_ready",
                                                             "setup_status", "destroy"}));
    }
    // A VI Thread that had started would have slept on the clock before its first VI.
    EXPECT_EQ(clock.sleeps(), 0);
    EXPECT_EQ(g_after_vi.load(), 0);
    EXPECT_EQ(g_gfx_ready.load(), 0);
}

// The quit flag is set once per process: these scenarios run in a child process each.
class EventThreadsQuitDeathTest : public EventThreadsTest {};

TEST_F(EventThreadsQuitDeathTest, AnIdleGfxThreadNoticesTheQuitFlagAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start();
            recomp::main_loop_exit_signal().release();
            recomp::set_quit_requested();
            const bool ended = record->wait_for("release_renderer", 1, 1s);
            std::fprintf(stderr, ended ? "renderer released\n" : "still running\n");
            std::_Exit(ended ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "renderer released");
}

TEST_F(EventThreadsQuitDeathTest, AQuitReleasesAResetBarrierThatIsQueuedOrWaitedFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The Gfx Thread is busy with a display list until the quit; the barrier waits behind it.
            test::RendererScript script;
            script.on_gfx_task = [](const n64os::OSTaskRecord&) {
                while (!recomp::quit_requested()) {
                    std::this_thread::sleep_for(1ms);
                }
            };
            start(script);
            stage_task(rdram, n64os::kGraphicsTask);
            start_task(rdram);
            ASSERT_TRUE(record->wait_for("create"));
            auto held = std::async(std::launch::async, [this] { n64os::hold_for_reset(rdram); });
            std::this_thread::sleep_for(50ms);
            recomp::main_loop_exit_signal().release();
            recomp::set_quit_requested();
            const bool returned = held.wait_for(5s) == std::future_status::ready;
            std::fprintf(stderr, returned ? "barrier released\n" : "barrier hangs\n");
            std::_Exit(returned ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "barrier released");
}

// A display list whose GPU work has not finished keeps the Gfx Thread from ending: a stop with a
// limit gives up on it (the other threads are still joined), and the thread releases the renderer
// by itself once its GPU is done.
TEST_F(EventThreadsQuitDeathTest, AStopWithALimitLeavesAGfxThreadStillWaitingOnItsGpu) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> in_task{false};
            static std::atomic<bool> gpu_done{false};
            test::RendererScript script;
            script.on_gfx_task = [](const n64os::OSTaskRecord&) {
                in_task = true;
                while (!gpu_done) {
                    std::this_thread::sleep_for(1ms);
                }
            };
            start(script);
            stage_task(rdram, n64os::kGraphicsTask);
            start_task(rdram);
            while (!in_task) {
                std::this_thread::sleep_for(1ms);
            }
            recomp::main_loop_exit_signal().release();
            recomp::set_quit_requested();
            auto stop = std::async(std::launch::async, [] { return n64os::stop_event_threads(100ms); });
            if (stop.wait_for(5s) != std::future_status::ready) {
                std::fprintf(stderr, "the stop waits for the GPU\n");
                std::_Exit(1);
            }
            const bool joined = stop.get();
            const bool released_early = record->count("release_renderer") != 0;
            gpu_done = true;
            const bool released = record->wait_for("release_renderer", 1, 5s);
            std::fprintf(stderr, "joined %d, released early %d, released %d\n", joined, released_early, released);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "joined 0, released early 0, released 1");
}

TEST(RuntimeStartDeathTest, StartRuntimeThreadsBringsUpTheRuntimeAtTheDefaultAudioRate) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            recomp::set_game_status(recomp::GameStatus::none);
            auto record = test::install_fake_renderer();
            test::FakeAudioOutput& audio = test::install_fake_audio_output();
            n64os::ai_set_frequency(32000);
            audio.rates.clear();
            n64os::start_runtime_threads(ostest::shared_rdram(), n64os::NativeWindowRef{});
            const bool ok = n64os::on_runtime_thread() && record->count("create") == 1 &&
                            audio.rates == std::vector<std::uint32_t>{48000} && n64os::ai_frequency() == 48000 &&
                            record->wait_for("run_idle_workload", 1, 5s);
            std::fprintf(stderr, ok ? "runtime up\n" : "runtime incomplete\n");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "runtime up");
}

}  // namespace event_threads_test
}  // namespace
