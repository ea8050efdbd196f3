// The whole boot on the real runtime: a synthetic ROM registered by the test, the start routine,
// the game session and the game's own entry, boot, main, scheduler, controller and game-loop
// threads. The neighbours the boot reaches that are not part of the core (sound, the mode
// dispatcher and its init, the frame build and the task submit, the EEPROM boot load) are small
// fakes that do the least to drive one frame per retrace.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/game_threads.hpp"
#include "core/scheduler_messages.hpp"
#include "hooks/game_hooks.hpp"
#include "n64os/callbacks.hpp"
#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/runtime_start.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/sections.hpp"
#include "recomp/unbuilt.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/game_tables.hpp"
#include "recompiled/shared_records.hpp"
#include "support/child_process.hpp"
#include "support/fake_devices.hpp"
#include "support/fake_renderer_context.hpp"
#include "support/game_overrides.hpp"
#include "support/rom_files.hpp"

using game::GameLoopContext;
using game::GameState;
using game::SchedulerTask;

namespace {

using namespace std::chrono_literals;

constexpr const char* kGame = "boot.end_to_end";
constexpr int kFramesPerBoot = 8;

// The fake submit's two task records (one per GfxFrame) and their reply messages.
constexpr std::uint32_t kTasks = 0x807F0000, kTaskSize = 0x60, kReplies = 0x807F0100;
constexpr std::uint32_t kFramebuffers[2] = {game::kFramebuffer0, game::kFramebuffer1};
// The callbacks the fake dispatcher installs (their functions are overridden below).
constexpr std::uint32_t kDispatcher = 0x8000D9B0, kBuild = 0x8000BDE0, kSubmit = 0x8000BC30, kLeave = 0x8000AD4C;

std::atomic<std::uint8_t*> g_rdram{nullptr};
std::atomic<int> g_boots{0};
std::atomic<int> g_submits{0};

// What the renderer context saw of each graphics task, on the Gfx Thread.
struct SeenTask {
    int boot;
    std::uint32_t type, scheduler_task;
    bool sp_before, dp_after;
    std::int16_t mode;
    bool main_thread_gone, game_loop_alive;
    std::uint32_t retrace;
};
std::mutex g_seen_mutex;
std::vector<SeenTask> g_seen;
std::atomic<int> g_seen_in_boot[3]{};
std::atomic<int> g_submits_at_reset{0};

// The front-end's side of the hooks: a reset asked for by the test, autosave on.
std::atomic<bool> g_reset_requested{false};
const zentorik::game_hooks::HookPolicy kPolicy{
    [] { return g_reset_requested.load(); }, [] { g_reset_requested = false; }, [] { return true; }, nullptr};

void noop(std::uint8_t*, RegisterContext*) {}
void returns_zero(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 0); }

// EEPROM boot load thread: the save answered with nothing to report.
void fake_eeprom_boot_load(std::uint8_t* rdram, RegisterContext*) {
    recomp::store_u32(rdram, game::kSaveStatus, 0);
    recomp::store_u32(rdram, game::kSaveBusy, 0);
}

// Init callback: creates the game loop's queue and installs the dispatcher.
void fake_init(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [context] = recomp::args<std::uint32_t>(rdram, ctx);
    const GameLoopContext glc(rdram, context);
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, glc.queue_address(), glc.messages_address(), 8);
    glc.set_dispatcher(kDispatcher);
}

// Dispatcher: enters the requested mode with a build and a submit and nothing else.
void fake_dispatcher(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [context] = recomp::args<std::uint32_t>(rdram, ctx);
    const GameLoopContext glc(rdram, context);
    const GameState state(rdram, game::kGameState);
    state.set_current_mode(state.requested_mode());
    glc.set_build(kBuild);
    glc.set_submit(kSubmit);
    glc.set_leave(kLeave);
    state.set_callback_bits(GameState::kBuildOn | GameState::kSubmitOn);
    glc.set_draw_enabled(1);
    glc.set_running(1);
}

// Submit: one graphics task for the current GfxFrame, shown in its own framebuffer, to the
// scheduler's command queue. Each frame gains a progress bit for the autosave.
void fake_submit(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [context] = recomp::args<std::uint32_t>(rdram, ctx);
    const GameLoopContext glc(rdram, context);
    const std::uint32_t index = glc.frame_index();
    const SchedulerTask t(rdram, kTasks + kTaskSize * index);
    t.set_flags(SchedulerTask::kKindTogether | SchedulerTask::kLastOfFrame | SchedulerTask::kShowFramebuffer);
    t.set_framebuffer(kFramebuffers[index]);
    t.set_task_type(SchedulerTask::kGraphics);
    recomp::store_u32(rdram, t.task_address() + 0x30, t.address());  // data_ptr: tags the task for the renderer
    recomp::store_u16(rdram, kReplies + 4 * index,
                      index == 0 ? game::message_type::kGfxDone0 : game::message_type::kGfxDone1);
    t.set_reply_queue(glc.queue_address());
    t.set_reply_message(kReplies + 4 * index);
    const int n = ++g_submits;
    game::PlayState(rdram, game::kPlayState).set_progress(static_cast<std::uint64_t>(n));
    recomp::call(rdram, ctx, osSendMesg_recomp, recomp::load_u32(rdram, game::kSchedulerCommandQueue), t.address(),
                 n64os::kMessageBlock);
}

// Gfx Thread, dma_lock held: the SP message was posted before this call and reaches the
// scheduler (which clears the RSP part); the DP message is not posted until this returns.
void on_gfx_task(const n64os::OSTaskRecord& task) {
    std::uint8_t* rdram = g_rdram.load();
    const int boot = g_boots.load();
    const SchedulerTask t(rdram, task.data_ptr);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while ((t.state() & SchedulerTask::kRspPending) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100us);
    }
    const n64os::OSThread main_thread(rdram, game::threads::kMain.block);
    const SeenTask seen{boot,
                        task.type,
                        task.data_ptr,
                        (t.state() & SchedulerTask::kRspPending) == 0,
                        (t.state() & SchedulerTask::kRdpPending) != 0,
                        GameState(rdram, game::kGameState).current_mode(),
                        main_thread.context() == nullptr,
                        n64os::OSThread(rdram, game::threads::kGameLoop.block).context() != nullptr,
                        GameState(rdram, game::kGameState).retrace_counter()};
    {
        std::lock_guard lock(g_seen_mutex);
        g_seen.push_back(seen);
    }
    if (boot >= 1 && boot <= 2 && ++g_seen_in_boot[boot] == kFramesPerBoot && boot == 1) {
        g_submits_at_reset = g_submits.load();
        g_reset_requested = true;
    }
}

void entry(std::uint8_t* rdram, RegisterContext* ctx) {
    g_rdram = rdram;
    ++g_boots;
    func_80000400(rdram, ctx);
}

std::once_flag g_launch_once;
void launch_on_first_vi() {
    std::call_once(g_launch_once, [] { recomp::launch_registered_game(kGame, ""); });
}

// Main thread, every millisecond: quits once the second boot has drawn its frames, keeping what
// the autosave left in save slot 0 (RDRAM is released when the runtime ends).
std::atomic<std::uint32_t> g_slot0_low{0};
std::atomic<int> g_submits_at_quit{0};
void service(std::uintptr_t) {
    if (g_seen_in_boot[2].load() >= kFramesPerBoot && !recomp::quit_requested()) {
        g_submits_at_quit = g_submits.load();
        g_slot0_low = static_cast<std::uint32_t>(
            game::SaveSlot::element(g_rdram.load(), game::kSaveSlots, 0).progress());
        recomp::request_quit();
    }
}

void check(bool ok, const std::string& what) { EXPECT_TRUE(ok) << what; }

void run_scenario() {
    std::thread([] {
        std::this_thread::sleep_for(30s);
        std::fprintf(stderr, "the boot scenario timed out: %d boots, %d submits, %d + %d tasks drawn\n",
                     g_boots.load(), g_submits.load(), g_seen_in_boot[1].load(), g_seen_in_boot[2].load());
        std::_Exit(3);
    }).detach();

    for (const char* name : {"func_800065B0", "func_80007720", "func_800090E4", "func_80007A68", "func_80009240",
                             "func_80012B80", "func_80007648", "func_800090B0", "func_8000BDE0", "func_8000AD4C"}) {
        test::override_game_function(name, noop);
    }
    test::override_game_function("func_80006924", returns_zero);
    test::override_game_function("func_80002470", fake_eeprom_boot_load);
    test::override_game_function("func_8000A980", fake_init);
    test::override_game_function("func_8000D9B0", fake_dispatcher);
    test::override_game_function("func_8000BC30", fake_submit);

    test::TempFolder folder;
    recomp::set_config_path(folder.path());
    recomp::register_overlay_tables(game_section_table(), game_overlay_table());
    test::register_synthetic_game(folder, 23, kGame, "Boot Test", entry);
    zentorik::game_hooks::install_hook_policy(kPolicy);

    test::RendererScript script;
    script.on_gfx_task = on_gfx_task;
    const std::shared_ptr<test::RendererRecord> record = test::install_fake_renderer(script);
    test::ScriptedControllers& pads = test::install_scripted_controllers();
    pads.ports[0].description = {1, 0};  // one standard controller: no save message at boot
    pads.ports[0].reads = true;
    test::install_fake_audio_output();

    recomp::RuntimeLaunchParams params;
    params.version = {0, 0, 1, "-test"};
    params.renderer = n64os::renderer_callbacks();
    params.controller = n64os::controller_callbacks();
    params.audio = n64os::audio_callbacks();
    params.window_callbacks.service_platform = service;
    params.vi_events.after_vi = launch_on_first_vi;
    params.requeue_flags = {true, true, true, false, false, false, true};

    testing::internal::CaptureStdout();
    recomp::bind_emulated_os_services();
    recomp::run_recomp_runtime(params);
    const std::string out = testing::internal::GetCapturedStdout();

    std::vector<SeenTask> seen;
    {
        std::lock_guard lock(g_seen_mutex);
        seen = g_seen;
    }
    check(g_boots.load() == 2, "two boots, got " + std::to_string(g_boots.load()));
    check(seen.size() >= 2 * kFramesPerBoot, "tasks seen: " + std::to_string(seen.size()));
    for (const SeenTask& s : seen) {
        const std::string at = " (boot " + std::to_string(s.boot) + ", task " + std::to_string(s.scheduler_task) + ")";
        check(s.type == SchedulerTask::kGraphics, "task type " + std::to_string(s.type) + at);
        check(s.scheduler_task == kTasks || s.scheduler_task == kTasks + kTaskSize, "the submitted task" + at);
        check(s.sp_before, "SP message before the task" + at);
        check(s.dp_after, "DP message after the task" + at);
        check(s.mode == GameState::kBootMode, "mode " + std::to_string(s.mode) + at);
        check(s.main_thread_gone && s.game_loop_alive, "the main thread has ended, the game loop runs" + at);
    }
    // The soft reset came at the completion of the frame during which it was asked for.
    check(g_seen_in_boot[1].load() == kFramesPerBoot, "frames of the first boot: " + std::to_string(g_seen_in_boot[1]));
    // One task per retrace: the two GfxFrames alternate, no retrace has two tasks, and a host
    // that lags may skip a retrace now and then but not every other one.
    for (int boot = 1; boot <= 2; boot++) {
        std::vector<SeenTask> in_boot;
        for (const SeenTask& s : seen) {
            if (s.boot == boot) {
                in_boot.push_back(s);
            }
        }
        int single_steps = 0;
        for (std::size_t i = 1; i < in_boot.size(); i++) {
            const std::string at = " (boot " + std::to_string(boot) + ", frame " + std::to_string(i) + ")";
            check(in_boot[i].scheduler_task != in_boot[i - 1].scheduler_task, "frames alternate" + at);
            check(in_boot[i].retrace > in_boot[i - 1].retrace, "one task per retrace" + at);
            single_steps += in_boot[i].retrace == in_boot[i - 1].retrace + 1 ? 1 : 0;
        }
        check(2 * single_steps > static_cast<int>(in_boot.size()) - 1,
              "a task every retrace in boot " + std::to_string(boot));
    }
    // A presented origin is the framebuffer's physical address plus the VI mode's origin (the
    // synthetic ROM's mode table holds whatever the pattern gives): the swaps show both
    // framebuffers when two presented origins lie exactly the framebuffers' distance apart.
    std::set<std::uint32_t> origins;
    for (const n64os::ViRegisterSnapshot& vi : record->presented()) {
        origins.insert(vi.origin);
    }
    bool both_shown = false;
    for (std::uint32_t o : origins) {
        both_shown = both_shown || origins.count(o + (kFramebuffers[0] - kFramebuffers[1])) != 0;
    }
    check(both_shown, "both framebuffers presented");
    check(out.find("Game soft reset requested at completed frame\n") != std::string::npos, "the soft reset line");
    // The progress is the submit count: the autosave kept slot 0 current to within the frames in
    // flight, after the soft reset too.
    const int slot0 = static_cast<int>(g_slot0_low.load());
    check(slot0 > g_submits_at_reset.load() + 2 && slot0 + 3 >= g_submits_at_quit.load(),
          "the autosave kept save slot 0 current: " + std::to_string(slot0) + " of " +
              std::to_string(g_submits_at_quit.load()));
    check(recomp::quit_requested(), "quit");
}

// The runtime's quit flag and the game status are process-wide: the scenario runs in a child.
TEST(BootEndToEnd, BootsIntoTheFirstModeDrawsEveryRetraceAndBootsAgainOnSoftReset) {
    test::expect_in_child_process(run_scenario);
}

}  // namespace
