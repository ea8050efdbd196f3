// The whole boot on the real runtime: a synthetic ROM registered by the test, the start routine,
// the game session and the game's own entry, boot, main, scheduler, controller and game-loop
// threads, with the game's own init callback, mode dispatcher and first mode, frame build, task
// submit and EEPROM boot load and save, the object manager and the objects' display lists. The
// neighbours the boot reaches that the synthetic image cannot drive (sound, the spawn of the
// scene's object) are fakes that do nothing but count the frames.
//
// Built twice: with the recording fake renderer context (the game tests), and once more as
// boot_with_renderer_tests (ZENTO_BOOT_WITH_RENDERER) with the real renderer context on lavapipe,
// drawing and presenting the game's own frame tasks in a window of the test command's X server;
// any validation message fails that run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/game_threads.hpp"
#include "core/scheduler_messages.hpp"
#include "port_hooks/game_hooks.hpp"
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
#include "support/display_list_decoder.hpp"
#include "support/fake_renderer_context.hpp"
#include "support/staging.hpp"
#include "support/game_overrides.hpp"
#include "support/rom_files.hpp"

#ifdef ZENTO_BOOT_WITH_RENDERER
#include "n64os/event_threads.hpp"
#include "opal/application/application.hpp"
#include "opal/graphics_state.hpp"
#include "opal/present_queue.hpp"
#include "opal/workload_queue.hpp"
#include "renderer_context/opal_context.hpp"
#include "support/forwarding_renderer_context.hpp"
#include "support/gpu_device.hpp"
#endif

using game::GameLoopContext;
using game::GameState;
using game::SchedulerTask;

namespace {
namespace boot_end_to_end_test {

using namespace std::chrono_literals;

constexpr const char* kGame = "boot.end_to_end";
#ifdef ZENTO_BOOT_WITH_RENDERER
constexpr int kFramesPerBoot = 90;  // a second and a half of frames per boot
constexpr auto kScenarioTimeout = 120s;  // the renderer's set-up compiles its pipelines
#else
constexpr int kFramesPerBoot = 8;
constexpr auto kScenarioTimeout = 30s;
#endif

constexpr std::uint32_t kFramebuffers[2] = {game::kFramebuffer0, game::kFramebuffer1};
// The save the test writes through the game's own save routine, in save slot 0's first bytes.
constexpr std::uint32_t kSaveMarker = 0x5A454E54;
constexpr int kSaveAtFrame = 3;
constexpr int kFramesHeld = 4;  // the last frames of the last boot, drawn with the progress held

std::atomic<std::uint8_t*> g_rdram{nullptr};
std::atomic<int> g_boots{0};
std::atomic<int> g_frames{0};
bool g_with_controller = true;
bool g_short_save_file = false;  // a damaged save file (10 bytes) is there before the first boot
std::atomic<bool> g_saving{false};  // the game's save runs (it holds the mode at 2000 meanwhile)

// What the renderer context saw of each graphics task, on the Gfx Thread.
struct SeenTask {
    int boot;
    std::uint32_t type, frame;
    bool sp_before, dp_after;
    std::int16_t mode;
    bool main_thread_gone, game_loop_alive;
    std::uint32_t retrace;
    bool task_as_built;  // data_ptr, data_size, ucode and ucode_data as the game built them
    bool list_as_built;  // the frame set-up commands, then the end command
    std::string list;    // the decoded list, for the failure message
};
std::mutex g_seen_mutex;
std::vector<SeenTask> g_seen;
std::atomic<int> g_seen_in_boot[3]{};
std::atomic<int> g_frames_at_reset{0};
std::atomic<std::int32_t> g_save_status{-100};
std::atomic<std::uint32_t> g_marker_after_load[3]{};
std::atomic<int> g_fresh_flag[3]{-1, -1, -1};

// The front-end's side of the hooks: a reset asked for by the test, autosave on.
std::atomic<bool> g_reset_requested{false};
const zentorik::game_hooks::HookPolicy kPolicy{.reset_requested = [] { return g_reset_requested.load(); },
                                               .clear_reset_request = [] { g_reset_requested = false; },
                                               .autosave_enabled = [] { return true; }};

void noop(std::uint8_t*, RegisterContext*) {}
void returns_zero(std::uint8_t*, RegisterContext* ctx) { recomp::set_result(ctx, 0); }

// The sound driver's step of each retrace (game-loop thread, before the mode's callbacks): each
// frame gains a progress bit for the autosave, and at one frame of the first boot the game saves
// slot 0 the way its menus do: slot byte, enter saving, the save-slot thread (which runs at once),
// leave saving (once, in the first boot's first mode).
// A few frames before the last boot's end the progress gains one bit the frame count never
// reaches and then holds, so that the autosave (which saves when progress gains a bit the slot
// lacks, as tasks complete) can be checked to catch up with it however loaded the machine is.
// (Which bits of the count are new to the slot after the reset depends on the timing.)
constexpr std::uint32_t kHeldProgressBit = 0x40000000;
bool g_saved = false;
std::atomic<std::uint32_t> g_held_progress{0};
int last_boot() { return g_with_controller ? 2 : 1; }
void fake_sound_step(std::uint8_t* rdram, RegisterContext* ctx) {
    const int n = ++g_frames;
    if (g_held_progress.load() == 0) {
        std::uint32_t progress = static_cast<std::uint32_t>(n);
        if (g_boots.load() == last_boot() && g_seen_in_boot[last_boot()].load() >= kFramesPerBoot - kFramesHeld) {
            progress |= kHeldProgressBit;
            g_held_progress = progress;
        }
        game::PlayState(rdram, game::kPlayState).set_progress(progress);
    }
    if (g_boots.load() == 1 && n >= kSaveAtFrame && !g_saved &&
        GameState(rdram, game::kGameState).current_mode() == GameState::kBootMode) {
        g_saved = true;
        recomp::Frame frame(ctx, 0x20);
        g_saving = true;
        recomp::store_u8(rdram, game::kSaveSlotByte, 0);
        recomp::store_u32(rdram, game::kSaveSlots, kSaveMarker);
        recomp::call(rdram, ctx, func_80002BB8);
        recomp::call(rdram, ctx, func_80002BF4);
        g_save_status = recomp::load_u32(rdram, game::kSaveBusy) == 0 ? recomp::load_s32(rdram, game::kSaveStatus) : -99;
        recomp::call(rdram, ctx, func_80002C50);
        g_saving = false;
    }
}

// The commands every frame of the first modes begins with, as the game's own build writes them.
bool list_as_built(const std::vector<std::string>& lines, std::uint32_t framebuffer, bool fog) {
    char image[64];
    std::snprintf(image, sizeof image, "SETCIMG rgba 16b w=320 0x%08X", framebuffer & 0x1FFFFFFF);
    const std::vector<std::string> wanted{"MOVEWORD segment 0 0x00000000", "SETZIMG 0x00297800",
                                          "FILLRECT (0,0)-(319,239)", image, "SETFILLCOLOR 0x00010001"};
    for (const std::string& w : wanted) {
        if (std::find(lines.begin(), lines.end(), w) == lines.end()) {
            return false;
        }
    }
    const bool has_fog = std::find(lines.begin(), lines.end(), "MOVEWORD fog 0x1400ED00") != lines.end();
    const bool has_scissor =
        std::find(lines.begin(), lines.end(), "SCISSOR mode=0 (16,12)-(303,227)") != lines.end();
    return has_fog == fog && has_scissor == fog && lines.size() >= 2 && lines[lines.size() - 2] == "FULLSYNC" &&
           lines.back() == "ENDDL";
}

// Gfx Thread, dma_lock held: the SP message was posted before this call and reaches the
// scheduler (which clears the RSP part); the DP message is not posted until this returns.
void on_gfx_task(const n64os::OSTaskRecord& task) {
    std::uint8_t* rdram = g_rdram.load();
    const int boot = g_boots.load();
    const std::uint32_t index = task.data_ptr() == game::GfxFrame::element(rdram, game::kGfxFrames, 1).display_list_address();
    const game::GfxFrame frame = game::GfxFrame::element(rdram, game::kGfxFrames, index);
    const SchedulerTask t(rdram, frame.address());
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while ((t.state() & SchedulerTask::kRspPending) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100us);
    }
    const std::vector<std::string> lines = test::decode_display_list(rdram, task.data_ptr(), task.data_ptr() + task.data_size());
    std::string text;
    for (const std::string& l : lines) {
        text += "\n  " + l;
    }
    const n64os::OSThread main_thread(rdram, game::threads::kMain.block);
    // While the game's save runs it holds the mode at 2000; such a frame belongs to the mode before.
    const std::int16_t current_mode = GameState(rdram, game::kGameState).current_mode();
    const std::int16_t mode = g_saving.load() ? GameState::kBootMode : current_mode;
    const SeenTask seen{boot,
                        task.type(),
                        frame.address(),
                        (t.state() & SchedulerTask::kRspPending) == 0,
                        (t.state() & SchedulerTask::kRdpPending) != 0,
                        mode,
                        main_thread.context() == nullptr,
                        n64os::OSThread(rdram, game::threads::kGameLoop.block).context() != nullptr,
                        GameState(rdram, game::kGameState).retrace_counter(),
                        task.data_ptr() == frame.display_list_address() &&
                            task.data_size() == frame.cursor() - frame.display_list_address() &&
                            task.ucode() == game::kGfxMicrocode0 && task.ucode_data() == game::kGfxMicrocodeData0,
                        list_as_built(lines, frame.framebuffer(), mode != GameState::kSaveMessageMode),
                        text};
    {
        std::lock_guard lock(g_seen_mutex);
        g_seen.push_back(seen);
    }
    if (boot >= 1 && boot <= 2 && g_seen_in_boot[boot] == 0) {
        g_marker_after_load[boot] = recomp::load_u32(rdram, game::kSaveSlots);
        g_fresh_flag[boot] = recomp::load_u8(rdram, game::kFreshSaveFlag);
    }
    if (boot >= 1 && boot <= 2 && ++g_seen_in_boot[boot] == kFramesPerBoot && boot == 1) {
        g_frames_at_reset = g_frames.load();
        g_reset_requested = g_with_controller;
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

// Main thread, every millisecond: quits once the last boot has drawn its frames and the autosave
// has caught up with the held progress (or, should it never, a second's worth of tasks later),
// keeping what the autosave left in save slot 0 (RDRAM is released when the runtime ends).
constexpr int kCatchUpTasks = 60;
std::atomic<std::uint32_t> g_slot0_low{0};
void service(std::uintptr_t) {
    const int seen = g_seen_in_boot[last_boot()].load();
    if (seen < kFramesPerBoot || recomp::quit_requested()) {
        return;
    }
    const auto slot0 = static_cast<std::uint32_t>(game::SaveSlot::element(g_rdram.load(), game::kSaveSlots, 0).progress());
    const bool caught_up = g_held_progress.load() != 0 && slot0 == g_held_progress.load();
    if (!g_with_controller || caught_up || seen >= kFramesPerBoot + kCatchUpTasks) {  // (no autosave without one)
        g_slot0_low = slot0;
        recomp::request_quit();
    }
}

void check(bool ok, const std::string& what) { EXPECT_TRUE(ok) << what; }

#ifdef ZENTO_BOOT_WITH_RENDERER
test::GpuValidationLog g_log;
std::atomic<std::uint64_t> g_workloads_processed{0};
std::atomic<std::uint64_t> g_frames_presented{0};

// The frame's list calls two static sub-lists of the game's data, which the synthetic ROM fills
// with its pattern: each gets an end command, so that the renderer reads the frame's own
// commands to its full sync.
void end_static_sublists(const n64os::OSTaskRecord& task) {
    std::uint8_t* rdram = g_rdram.load();
    for (std::uint32_t at = task.data_ptr(); at + 8 <= task.data_ptr() + task.data_size(); at += 8) {
        if (recomp::load_u32(rdram, at) >> 24 != 0x06) continue;  // a display-list call
        const std::uint32_t sublist = recomp::load_u32(rdram, at + 4);
        recomp::store_u32(rdram, sublist, 0xB8000000u);  // end of display list
        recomp::store_u32(rdram, sublist + 4, 0);
    }
}

// The real renderer context, seen by the scenario as the fake is: each task goes to on_gfx_task
// first and each presented snapshot to the record. Gfx Thread only.
class ObservedOpalContext final : public test::ForwardingRendererContext {
public:
    ObservedOpalContext(std::unique_ptr<Opal::Application> application, bool developer_mode,
                        std::shared_ptr<test::RendererRecord> record)
        : ForwardingRendererContext(
              std::make_unique<zentorik::renderer::OpalContext>(std::move(application), developer_mode)),
          app_(static_cast<zentorik::renderer::OpalContext&>(inner()).application()),
          record_(std::move(record)) {}

    void process_gfx_task(const n64os::OSTaskRecord& task) override {
        on_gfx_task(task);
        end_static_sublists(task);
        ForwardingRendererContext::process_gfx_task(task);
    }
    void present_frame(bool flag) override {
        record_->add_presented(n64os::vi_register_snapshot());
        ForwardingRendererContext::present_frame(flag);
    }
    void release_renderer() override {
        if (is_ready()) {
            Opal::Application& app = *app_;
            app.workloadQueue->waitForWorkloadId(app.graphicsState->workloadId);
            app.presentQueue->waitForPresentId(app.graphicsState->presentCounter);
            g_workloads_processed = app.workloadQueue->processedWorkloadId();
            g_frames_presented = app.presentQueue->presentedId();
        }
        ForwardingRendererContext::release_renderer();
    }

private:
    Opal::Application* app_;
    std::shared_ptr<test::RendererRecord> record_;
};

std::shared_ptr<test::RendererRecord> g_real_record;

// The context the program makes, on the validated lavapipe device, with a window of its own
// (the runtime here has none) and no user folder.
void create_real_context(std::unique_ptr<n64os::renderer::RendererContext>& out, std::uint8_t* rdram,
                         n64os::NativeWindowRef window, bool developer_mode) {
    Opal::ApplicationOptions options = zentorik::renderer::opal_application_options();
    options.useLocalAppData = false;
    options.imguiDrawCallback = nullptr;
    options.imguiInputCallback = nullptr;
    auto app = std::make_unique<Opal::Application>(zentorik::renderer::opal_emulator_pointers(rdram, window), options);
    Opal::GraphicsInterfaceFactories factories;
    factories.vulkan = [] { return test::gpu_backends().front().create(g_log); };
    app->setInterfaceFactories(factories);
    out = std::make_unique<ObservedOpalContext>(std::move(app), developer_mode, g_real_record);
}

std::shared_ptr<test::RendererRecord> install_real_renderer() {
    g_real_record = std::make_shared<test::RendererRecord>();
    n64os::install_renderer_callbacks({create_real_context, nullptr});
    return g_real_record;
}
#endif

void run_scenario() {
    std::thread([] {
        std::this_thread::sleep_for(kScenarioTimeout);
        std::fprintf(stderr, "the boot scenario timed out: %d boots, %d frames, %d + %d tasks drawn\n",
                     g_boots.load(), g_frames.load(), g_seen_in_boot[1].load(), g_seen_in_boot[2].load());
        std::_Exit(3);
    }).detach();

    // Sound (the synthetic image leaves the audio library unset) and the spawn of the scene's
    // object do nothing here. The message window, the object system's set-up, the object manager
    // with its contacts and lights, the camera view and the objects' display lists run for real.
    for (const char* name : {"func_800065B0", "func_80007720", "func_800090E4", "func_80009240", "func_80007648",
                             "func_800090B0", "func_80008C6C", "func_80023644"}) {
        test::override_game_function(name, noop);
    }
    test::override_game_function("func_80006924", returns_zero);
    test::override_game_function("func_80007A68", fake_sound_step);

    test::TempFolder folder;
    recomp::set_config_path(folder.path());
    if (g_short_save_file) {
        std::filesystem::create_directories(folder.path() / "saves");
        test::write_file(folder.path() / "saves" / (std::string(kGame) + ".bin"), std::vector<std::uint8_t>(10, 0x42));
    }
    recomp::register_overlay_tables(game_section_table(), game_overlay_table());
    test::register_synthetic_game(folder, 23, kGame, "Boot Test", entry);
    zentorik::game_hooks::install_hook_policy(kPolicy);

#ifdef ZENTO_BOOT_WITH_RENDERER
    const std::shared_ptr<test::RendererRecord> record = install_real_renderer();
#else
    test::RendererScript script;
    script.on_gfx_task = on_gfx_task;
    const std::shared_ptr<test::RendererRecord> record = test::install_fake_renderer(script);
#endif
    test::ScriptedControllers& pads = test::install_scripted_controllers();
    if (g_with_controller) {
        pads.ports[0].description = {1, 0};  // one standard controller: no save message at boot
        pads.ports[0].reads = true;
    }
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
    if (!g_with_controller) {
        // Without a controller the game starts in the save-message mode and draws its frames.
        check(g_boots.load() == 1, "one boot, got " + std::to_string(g_boots.load()));
        check(seen.size() >= kFramesPerBoot, "tasks seen: " + std::to_string(seen.size()));
        for (const SeenTask& s : seen) {
            check(s.mode == GameState::kSaveMessageMode, "mode " + std::to_string(s.mode));
            check(s.task_as_built, "the task as the game built it");
            check(s.list_as_built, "the save-message frame's list:" + s.list);
        }
        check(recomp::quit_requested(), "quit");
        return;
    }
    check(g_boots.load() == 2, "two boots, got " + std::to_string(g_boots.load()));
    check(seen.size() >= 2 * kFramesPerBoot, "tasks seen: " + std::to_string(seen.size()));
    const std::uint32_t frames[2] = {game::kGfxFrames, game::kGfxFrames + game::GfxFrame::kSize};
    std::set<int> boots_drawn;
    for (const SeenTask& s : seen) {
        const std::string at = " (boot " + std::to_string(s.boot) + ", frame " + std::to_string(s.frame) + ")";
        // The game loop outranks the main thread, so its first task may be drawn before the main
        // thread has run on to destroy itself; by the next task the game loop has blocked once.
        const bool first_of_boot = boots_drawn.insert(s.boot).second;
        check(s.type == SchedulerTask::kGraphics, "task type " + std::to_string(s.type) + at);
        check(s.frame == frames[0] || s.frame == frames[1], "the submitted frame" + at);
        check(s.sp_before, "SP message before the task" + at);
        check(s.dp_after, "DP message after the task" + at);
        check(s.mode == GameState::kBootMode, "mode " + std::to_string(s.mode) + at);
        check(s.game_loop_alive, "the game loop runs" + at);
        check(first_of_boot || s.main_thread_gone, "the main thread has ended" + at);
        check(s.task_as_built, "the task as the game built it" + at);
        check(s.list_as_built, "the frame's list" + at + ":" + s.list);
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
            check(in_boot[i].frame != in_boot[i - 1].frame, "frames alternate" + at);
            check(in_boot[i].retrace > in_boot[i - 1].retrace, "one task per retrace" + at);
            single_steps += in_boot[i].retrace == in_boot[i - 1].retrace + 1 ? 1 : 0;
        }
#ifndef ZENTO_BOOT_WITH_RENDERER
        // (The software rasteriser under validation may take longer than a retrace.)
        check(2 * single_steps > static_cast<int>(in_boot.size()) - 1,
              "a task every retrace in boot " + std::to_string(boot));
#else
        static_cast<void>(single_steps);
#endif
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
    // The progress is the frame count: the autosave kept slot 0 current, after the soft reset too.
    const std::uint32_t slot0 = g_slot0_low.load();
    const std::uint32_t held = g_held_progress.load();
    check(slot0 == held && static_cast<int>(held & ~kHeldProgressBit) > g_frames_at_reset.load() + 2,
          "the autosave kept save slot 0 current: " + std::to_string(slot0) + " of " + std::to_string(held));
    // The first boot found a new save file and built fresh slots; the game's own save of slot 0
    // reached the save file through the save writer and the second boot's load read it back.
    check(g_fresh_flag[1].load() == 1 && g_fresh_flag[2].load() == 0,
          "fresh slots on the first boot only: " + std::to_string(g_fresh_flag[1]) + ", " + std::to_string(g_fresh_flag[2]));
    check(g_save_status.load() == 0, "the save's status: " + std::to_string(g_save_status.load()));
    check(g_marker_after_load[2].load() == kSaveMarker, "slot 0 after the second boot's load");
    const std::vector<std::uint8_t> file = test::read_file(folder.path() / "saves" / (std::string(kGame) + ".bin"));
    check(file.size() >= 512 && test::read_be32(file.data() + 16) == kSaveMarker, "slot 0 in the save file");
    check(recomp::quit_requested(), "quit");
#ifdef ZENTO_BOOT_WITH_RENDERER
    check(out.find("Opal renderer initialized") != std::string::npos, "the real renderer was set up");
    check(g_workloads_processed.load() >= 2 * kFramesPerBoot,
          "workloads drawn: " + std::to_string(g_workloads_processed.load()));
    check(g_frames_presented.load() >= 2 * kFramesPerBoot,
          "frames presented: " + std::to_string(g_frames_presented.load()));
    for (const std::string& message : g_log.take()) check(false, "Validation: " + message);
#endif
}

#ifdef ZENTO_BOOT_WITH_RENDERER
// The same boot, its frames drawn and presented by the real renderer context.
TEST(BootEndToEnd, TheRealRendererDrawsAndPresentsTheGamesFramesThroughBothBoots) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the renderer's window needs an X server";
    test::select_software_vulkan_driver();
    test::expect_in_child_process(run_scenario);
}
#else
// The runtime's quit flag and the game status are process-wide: each scenario runs in a child.
TEST(BootEndToEnd, BootsIntoTheFirstModeDrawsEveryRetraceSavesAndBootsAgainOnSoftReset) {
    test::expect_in_child_process(run_scenario);
}

// A short save file is no save: the first boot builds fresh slots and the game runs on.
TEST(BootEndToEnd, AShortSaveFileGivesFreshSlots) {
    test::expect_in_child_process([] {
        g_short_save_file = true;
        run_scenario();
    });
}

TEST(BootEndToEnd, WithoutAControllerTheGameShowsTheSaveMessage) {
    test::expect_in_child_process([] {
        g_with_controller = false;
        run_scenario();
    });
}

#endif

}  // namespace boot_end_to_end_test
}  // namespace
