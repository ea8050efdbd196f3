#include "cartridge_session.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "app/app_callbacks.hpp"
#include "app/start_settings.hpp"
#include "input/input.hpp"
#include "n64os/callbacks.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/host_clock.hpp"
#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/vi_state.hpp"
#include "opal/application/application.hpp"
#include "opal/graphics_state.hpp"
#include "opal/present_queue.hpp"
#include "opal/workload_queue.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/overrides.hpp"
#include "recomp/runtime_start.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/sections.hpp"
#include "recomp/unbuilt.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/game_tables.hpp"
#include "recompiled/shared_records.hpp"
#include "renderer_context/opal_context.hpp"
#include "support/cartridge/cartridge.hpp"
#include "support/display_list_decoder.hpp"
#include "support/forwarding_renderer_context.hpp"
#include "support/gpu_device.hpp"
#include "support/manual_clock.hpp"
#include "support/png_image.hpp"
#include "support/rom_files.hpp"

#include "support/x11_window.hpp"

namespace test::cartridge {
namespace {

using namespace std::chrono_literals;

// Only bounds a run that went wrong: the renderer's set-up compiles its pipelines under validation,
// and the attract run's 5,000 frames take up to some 450 s on 2 loaded cores.
constexpr auto kRunTimeout = 840s;

// The report: one line per fact, flushed at once. Any thread.
class Report {
public:
    void open(const std::filesystem::path& path) { out_.open(path, std::ios::trunc); }
    void line(const std::string& text) {
        std::lock_guard lock(mutex_);
        out_ << text << '\n';
        out_.flush();
    }

private:
    std::mutex mutex_;
    std::ofstream out_;
};
Report g_report;

const RunOptions* g_options = nullptr;
std::atomic<std::uint8_t*> g_rdram{nullptr};
// Held by the pace while it reads RDRAM. The renderer's release clears g_rdram under it: the
// runtime releases RDRAM only once the renderer is released, so the pace never reads it after.
std::mutex g_pace_rdram_mutex;
void forget_rdram() {
    std::lock_guard lock(g_pace_rdram_mutex);
    g_rdram = nullptr;
}
std::atomic<int> g_frames{0};  // graphics tasks the renderer received
std::atomic<int> g_drawn{0};   // those it has finished drawing
std::atomic<int> g_reported_mode{-1};
// Presents, those of the game's frames not blanked, and those blanked again after one was shown
// (Gfx Thread).
std::atomic<int> g_presents{0}, g_shown_presents{0}, g_blanked_after_shown{0};
std::atomic<bool> g_quit_sent{false};
// Set while the Gfx Thread reads a screenshot back from the window: the game's time waits for it
// (a read-back takes long enough for the fades, which step once a VI, to run on unseen).
std::atomic<bool> g_reading_back{false};
std::atomic<std::uintptr_t> g_x11_window{0};
test::GpuValidationLog g_validation;
const CartridgeImage* g_cartridge = nullptr;

// The first frame and its game time (VI) the renderer received in each game mode (Gfx Thread
// writes, the main thread reads).
struct ModeStart {
    int frame, vi;
};
std::mutex g_mode_starts_mutex;
std::map<int, ModeStart> g_mode_starts;

void note_mode_start(int mode, int frame, int vi) {
    std::lock_guard lock(g_mode_starts_mutex);
    g_mode_starts.try_emplace(mode, ModeStart{frame, vi});
}
// When the mode has been reached: its first frame and game time, else nothing.
std::optional<ModeStart> mode_start(int mode) {
    std::lock_guard lock(g_mode_starts_mutex);
    const auto it = g_mode_starts.find(mode);
    if (it == g_mode_starts.end()) return std::nullopt;
    return it->second;
}

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// ---- stand-ins for functions not built yet ----

// Each stand-in reports its name on the first call; a stand-in has no other effect.
template <std::size_t N>
void stand_in(std::uint8_t*, RegisterContext*) {
    static std::once_flag once;
    std::call_once(once, [] { g_report.line("stand-in " + g_options->stand_ins.at(N)); });
}
using StandIn = void (*)(std::uint8_t*, RegisterContext*);
template <std::size_t... I>
constexpr std::array<StandIn, sizeof...(I)> make_stand_ins(std::index_sequence<I...>) {
    return {&stand_in<I>...};
}
constexpr auto kStandIns = make_stand_ins(std::make_index_sequence<32>());

void install_stand_ins() {
    if (g_options->stand_ins.size() > kStandIns.size()) {
        std::fprintf(stderr, "too many stand-ins\n");
        std::_Exit(4);
    }
    for (std::size_t i = 0; i < g_options->stand_ins.size(); i++) {
        const std::string& name = g_options->stand_ins[i];
        RecompiledFunction* original = game_function_named(name);
        if (original == nullptr) {
            std::fprintf(stderr, "no game function is named %s\n", name.c_str());
            std::_Exit(4);
        }
        recomp::install_override(original, kStandIns[i]);
        recomp::install_fake(name, kStandIns[i]);
    }
}

// ---- the frame's display lists ----

// Gfx Thread: every command of the task's list and of the lists it calls that the decoder does
// not know, or a call that leaves the console's memory, as report lines.
void check_display_lists(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end, int frame) {
    std::set<std::uint32_t> seen;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lists{{start, end}};
    int problems = 0;
    while (!lists.empty() && problems < 8) {
        const auto [from, to] = lists.back();
        lists.pop_back();
        if (!seen.insert(from).second) continue;
        for (std::uint32_t at = from; at + 8 <= to; at += 8) {
            if (!recomp::console_memory_range_valid(at, 8)) {
                g_report.line("list " + std::to_string(frame) + " the list at " + hex(from) + " leaves the console's memory");
                problems++;
                break;
            }
            const std::uint32_t w0 = recomp::load_u32(rdram, at), w1 = recomp::load_u32(rdram, at + 4);
            const std::string text = test::describe_command(w0, w1);
            if (text.rfind("0x", 0) == 0) {
                g_report.line("list " + std::to_string(frame) + " unknown command " + text + " at " + hex(at));
                problems++;
            }
            const std::uint32_t op = w0 >> 24;
            if (op == 0xB8) break;  // end of list
            if (op == 0x06) {
                const std::uint32_t target = recomp::physical_to_kseg0(w1 & 0x1FFFFFFF);
                if ((w1 >> 24) != 0 && (w1 >> 24) != 0x80) continue;  // a segmented list: its segment is the frame's
                lists.push_back({target, target + 4096 * 8});
                if ((w0 & 0x00FF0000) != 0) break;  // a branch does not come back
            }
        }
    }
}

// ---- the renderer ----

// What every run notes of the frames the game sends and the screens it presents, drawn or not:
// each task is recorded and its display lists checked, and each present is counted by what it
// shows. Gfx Thread only.
class FrameLog {
public:
    struct Task {
        int frame;                  // its number
        std::uint32_t framebuffer;  // the framebuffer it draws into
    };
    // The frame's line, its mode's start, the watch and the check of its lists. Before the task
    // is drawn.
    Task note_task(std::uint8_t* rdram, const n64os::OSTaskRecord& task) {
        const int frame = ++g_frames;
        const game::GameState state(rdram, game::kGameState);
        g_report.line("frame " + std::to_string(frame) + " mode " + std::to_string(state.current_mode()) + " vi " +
                      std::to_string(state.retrace_counter()));
        note_mode_start(state.current_mode(), frame, static_cast<int>(state.retrace_counter()));
        if (g_options->watch) {
            const std::string words = g_options->watch(rdram);
            if (!words.empty()) g_report.line("watch " + std::to_string(frame) + " " + words);
        }
        check_display_lists(rdram, task.data_ptr(), task.data_ptr() + task.data_size(), frame);
        return {frame, frame_framebuffer(rdram, task)};
    }
    // Once the task is drawn (or, without drawing, at once): its framebuffer holds the frame.
    void note_drawn(const Task& task) {
        drawn_[task.framebuffer & 0x1FFFFFFF] = task.frame;
        g_drawn = task.frame;
    }
    // A blanked screen's registers have no picture area: such a present shows black. Only
    // presents of a framebuffer the game drew count: before the game's first frame the runtime
    // presents its default mode over its own framebuffers, and the game then blanks the screen
    // until its first frame is shown. (The Gfx Thread's queue keeps order per producer only, so a
    // few of the VI Thread's early presents may still arrive after the scheduler's first ones.)
    void note_present(const n64os::ViRegisterSnapshot& vi) {
        g_presents++;
        if (shows_a_game_framebuffer(vi.origin)) {
            if (vi.h_start != 0) {
                g_shown_presents++;
            } else if (g_shown_presents > 0) {
                g_blanked_after_shown++;
            }
        }
    }

protected:
    static constexpr std::uint32_t kFramebufferBytes = 320 * 240 * 2;
    std::map<std::uint32_t, int> drawn_;  // physical framebuffer -> the last frame drawn into it

private:
    static std::uint32_t frame_framebuffer(std::uint8_t* rdram, const n64os::OSTaskRecord& task) {
        for (std::uint32_t i = 0; i < 2; i++) {
            const game::GfxFrame frame = game::GfxFrame::element(rdram, game::kGfxFrames, i);
            if (frame.display_list_address() == task.data_ptr()) return frame.framebuffer();
        }
        return 0;
    }
    bool shows_a_game_framebuffer(std::uint32_t origin) const {
        for (const auto& entry : drawn_) {
            if (origin >= entry.first && origin < entry.first + kFramebufferBytes) return true;
        }
        return false;
    }
};

// The real renderer context, observed: each task is noted and checked before it is drawn, and
// the window is read back at the chosen frames once they are on screen. Gfx Thread only.
class ObservedContext final : public test::ForwardingRendererContext, FrameLog {
public:
    explicit ObservedContext(std::unique_ptr<Opal::Application> application)
        : ForwardingRendererContext(std::make_unique<zentorik::renderer::OpalContext>(std::move(application), false)),
          app_(static_cast<zentorik::renderer::OpalContext&>(inner()).application()) {}

    void process_gfx_task(const n64os::OSTaskRecord& task) override {
        std::uint8_t* rdram = g_rdram.load();
        const Task noted = note_task(rdram, task);
        const int frame = noted.frame;
        const game::GameState state(rdram, game::kGameState);
        // A chosen game time is shown by the first frame built at or after it.
        const std::vector<ChosenFrame>& chosen = g_options->screenshots;
        const game::ScreenFade fade(rdram, game::kScreenFade);
        const int fade_step = fade.state() == game::ScreenFade::kRunning ? static_cast<int>(fade.frame()) : -1;
        while (chosen_frames_.size() < chosen.size()) {
            const ChosenFrame& c = chosen[chosen_frames_.size()];
            std::optional<ModeStart> start = ModeStart{0, 0};
            if (c.mode != 0) {
                start = mode_start(c.mode);
            } else if (c.when) {
                if (!condition_start_ && c.when(rdram)) condition_start_ = ModeStart{frame, static_cast<int>(state.retrace_counter())};
                start = condition_start_;
            }
            if (!start || static_cast<int>(state.retrace_counter()) < start->vi + c.frame || fade_step < c.fade_step) break;
            chosen_frames_.push_back(frame);
            condition_start_.reset();
        }
        ForwardingRendererContext::process_gfx_task(task);
        note_drawn(noted);
    }
    void present_frame(bool flag) override {
        const n64os::ViRegisterSnapshot vi = n64os::vi_register_snapshot();
        note_present(vi);
        ForwardingRendererContext::present_frame(flag);
        take_due_screenshots(vi.origin);
    }
    void release_renderer() override {
        if (is_ready()) {
            app_->workloadQueue->waitForWorkloadId(app_->graphicsState->workloadId);
            app_->presentQueue->waitForPresentId(app_->graphicsState->presentCounter);
        }
        if (display_ != nullptr) XCloseDisplay(display_);
        display_ = nullptr;
        ForwardingRendererContext::release_renderer();
        forget_rdram();
    }

private:
    // The presented VI origin shows the framebuffer it lies in (the mode's origin is an offset
    // into it): a chosen frame is read back at the first present that shows its framebuffer while
    // it still holds that frame.
    void take_due_screenshots(std::uint32_t origin) {
        const std::vector<ChosenFrame>& chosen = g_options->screenshots;
        while (next_ < chosen.size() && next_ < chosen_frames_.size()) {
            const ChosenFrame& c = chosen[next_];
            const int wanted = chosen_frames_[next_];
            bool shown = false, missed = false;
            for (const auto& [framebuffer, frame] : drawn_) {
                const bool holds = origin >= framebuffer && origin < framebuffer + kFramebufferBytes;
                shown = shown || (holds && frame == wanted);
                missed = missed || frame > wanted + 1;
            }
            if (!shown) {
                if (missed) {
                    g_report.line("screenshot " + c.name + " missed");
                    next_++;
                    continue;
                }
                return;
            }
            g_reading_back = true;
            app_->presentQueue->waitForPresentId(app_->graphicsState->presentCounter);
            write_screenshot(c);
            g_reading_back = false;
            next_++;
        }
    }

    void write_screenshot(const ChosenFrame& c) {
        if (display_ == nullptr) display_ = XOpenDisplay(nullptr);
        const Window window = display_ == nullptr ? 0 : static_cast<Window>(g_x11_window.load());
        std::uint32_t width = 0, height = 0;
        if (window != 0) XSync(display_, False);
        const auto rgba = window == 0 ? std::nullopt : test::window_rgba(display_, window, width, height);
        if (!rgba) {
            g_report.line("screenshot " + c.name + " unreadable");
            return;
        }
        const std::filesystem::path file = g_options->folder / (c.name + ".png");
        test::write_file(file, test::encode_png(width, height, *rgba));
        g_report.line("screenshot " + c.name + " " + file.string());
    }

    Opal::Application* app_;
    std::vector<int> chosen_frames_;      // the frame showing each chosen game time, once built
    std::optional<ModeStart> condition_start_;  // where the next shot's condition first held
    std::size_t next_ = 0;
    Display* display_ = nullptr;
};

// The context of a run that does not draw: every task is noted and checked, then ends at once;
// every present is counted. The configuration the game asks for is taken as it is. Gfx Thread only.
class UndrawnContext final : public n64os::renderer::RendererContext, FrameLog {
public:
    bool is_ready() override { return true; }
    std::int32_t setup_status() override { return 0; }
    std::int32_t active_graphics_api() override { return 2; }
    bool apply_config_change(const n64os::renderer::GraphicsConfig&, const n64os::renderer::GraphicsConfig&) override {
        return true;
    }
    void set_present_mode() override {}
    void process_gfx_task(const n64os::OSTaskRecord& task) override {
        note_drawn(note_task(g_rdram.load(), task));
    }
    void run_idle_workload(std::uint32_t) override {}
    void present_frame(bool) override { note_present(n64os::vi_register_snapshot()); }
    void on_game_reset() override {}
    void release_renderer() override { forget_rdram(); }
    std::uint32_t display_refresh_rate() override { return 60; }
    float resolution_scale_factor() override { return 1.0f; }
};

void create_context(std::unique_ptr<n64os::renderer::RendererContext>& out, std::uint8_t* rdram,
                    n64os::NativeWindowRef window, bool) {
    g_rdram = rdram;
    if (!g_options->draw) {
        out = std::make_unique<UndrawnContext>();
        return;
    }
    Opal::ApplicationOptions options = zentorik::renderer::opal_application_options();
    options.useLocalAppData = false;
    // Each frame drawn the same way in every run, whatever the machine's load: no draw waits on
    // the uber shader for a specialised one still being built.
    options.awaitSpecialisedShaders = true;
    auto app = std::make_unique<Opal::Application>(zentorik::renderer::opal_emulator_pointers(rdram, window), options);
    Opal::GraphicsInterfaceFactories factories;
    factories.vulkan = [] { return test::gpu_backends().front().create(g_validation); };
    app->setInterfaceFactories(factories);
    out = std::make_unique<ObservedContext>(std::move(app));
}

// ---- audio ----

// The capture sink: the samples the game hands the audio interface, kept as counts (any thread,
// one at a time: the audio manager's thread).
//
// The samples are also kept apart by what the game plays when they arrive: the game mode and the
// music number a music player's sequence player plays (-1 for none), as the game loop's frames
// leave them (a frame or two of samples may arrive on either side of a change). For each such
// part, per side: the level about the mean (0 for silence and for a stuck value), the peak, and
// how much the samples move from one to the next against that level (a tune stays well below
// 0.5; noise comes near 1.4).
struct SoundPart {
    std::uint64_t pairs = 0;
    int peak = 0;
    double sum[2] = {}, squares[2] = {}, moves[2] = {};
    int last[2] = {};
};
struct Capture {
    std::mutex mutex;
    std::uint64_t samples = 0;
    int peak = 0;
    std::int64_t first_loud = -1;
    int first_sequence_frame = -1;
    std::map<std::pair<int, int>, SoundPart> parts;  // by (mode, music number)
};
Capture g_capture;
std::atomic<int> g_sound_mode{0}, g_music_playing{-1};

void capture_samples(const std::int16_t* samples, std::size_t count) {
    std::lock_guard lock(g_capture.mutex);
    SoundPart& part = g_capture.parts[{g_sound_mode.load(), g_music_playing.load()}];
    for (std::size_t i = 0; i < count; i++) {
        const int v = std::abs(static_cast<int>(samples[i]));
        if (v > g_capture.peak) g_capture.peak = v;
        if (v > 64 && g_capture.first_loud < 0) g_capture.first_loud = static_cast<std::int64_t>(g_capture.samples + i);
        const std::size_t side = (g_capture.samples + i) % 2;
        const int s = samples[i];
        part.peak = std::max(part.peak, v);
        part.sum[side] += s;
        part.squares[side] += double(s) * s;
        part.moves[side] += double(s - part.last[side]) * (s - part.last[side]);
        part.last[side] = s;
        part.pairs += side;
    }
    g_capture.samples += count;
}
std::uint32_t no_pending_frames() { return 0; }
std::atomic<std::uint32_t> g_sound_rate{0};
void note_rate(std::uint32_t rate) { g_sound_rate = rate; }

// What each music player's sequence player plays (the first playing one's number), the first game
// frame at which one plays, and the game mode, for the capture.
void note_sequences(std::uint8_t* rdram, int frame) {
    int playing = -1;
    for (std::uint32_t n = 0; n < game::kMusicPlayers.count() && playing < 0; n++) {
        const game::MusicPlayer player = game::MusicPlayer::element(rdram, game::kMusicPlayers, n);
        if (player.sequence_player() != 0 &&
            game::SequencePlayer(rdram, player.sequence_player()).state() == game::SequencePlayer::kPlaying) {
            playing = player.loaded();
        }
    }
    std::lock_guard lock(g_capture.mutex);
    g_sound_mode = game::GameState(rdram, game::kGameState).current_mode();
    g_music_playing = playing;
    if (playing >= 0 && g_capture.first_sequence_frame < 0) g_capture.first_sequence_frame = frame;
}

// The output rate, then one line per part of the sound: audio-part <mode> <music number or -1>
// <sample pairs> <peak> <level, the lower side's> <movement, the higher side's>. The capture's
// lock is held.
void report_sound_parts() {
    g_report.line("audio-rate " + std::to_string(g_sound_rate.load()));
    for (const auto& [key, part] : g_capture.parts) {
        if (part.pairs == 0) continue;
        double level = 1e9, movement = 0;
        for (int side = 0; side < 2; side++) {
            const double n = static_cast<double>(part.pairs), mean = part.sum[side] / n;
            const double rms = std::sqrt(std::max(0.0, part.squares[side] / n - mean * mean));
            level = std::min(level, rms);
            movement = std::max(movement, rms > 0 ? std::sqrt(part.moves[side] / n) / rms : 0.0);
        }
        char line[160];
        std::snprintf(line, sizeof line, "audio-part %d %d %" PRIu64 " %d %.1f %.3f", key.first, key.second, part.pairs,
                      part.peak, level, movement);
        g_report.line(line);
    }
}

// ---- the watch of every update ----

// The game loop's first call on each retrace, before the mode's update, watched: the watch's
// words as the loop's last pass (its update and the frame it built) left them, reported as an
// update line when they changed. A state that lasts one update shows here, where the frames'
// watch, read as each frame reaches the renderer, may step over it. Game-loop thread only.
std::string g_last_update_words;
void watched_music_step(std::uint8_t* rdram, RegisterContext* ctx) {
    std::string words = g_options->watch(rdram);
    if (!words.empty() && words != g_last_update_words) {
        g_report.line("update " + std::to_string(g_frames.load()) + " " + words);
        g_last_update_words = std::move(words);
    }
    func_80007A68(rdram, ctx);
}

// ---- the ROM reads ----

// Every cartridge DMA the game starts goes through here on its way to the runtime: a read outside
// the placed blocks is reported at once, the others counted per block (any game thread).
std::mutex g_reads_mutex;
std::map<std::string, int> g_reads;

void observed_pi_dma(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t rom = recomp::arg_u32(ctx, reg::a3) & 0x0FFFFFFFu;
    const std::uint32_t size = recomp::stack_word(rdram, ctx, 0x14);
    const RomBlock* block = g_cartridge->block_holding(rom, size);
    if (block == nullptr) {
        g_report.line("rom-read " + hex(rom) + " " + std::to_string(size) + " outside");
    } else {
        std::lock_guard lock(g_reads_mutex);
        g_reads[std::string(block->name)]++;
    }
    osPiStartDma_recomp(rdram, ctx);
}

void report_rom_reads() {
    std::lock_guard lock(g_reads_mutex);
    for (const auto& [name, count] : g_reads) g_report.line("rom-reads " + std::to_string(count) + " " + name);
}

// The game mode at the stop (the frames report theirs).
void note_mode(std::uint8_t* rdram) {
    const int mode = game::GameState(rdram, game::kGameState).current_mode();
    if (mode == 0) return;  // no mode yet
    if (g_reported_mode.exchange(mode) != mode) g_report.line("mode " + std::to_string(mode));
}

// What the run saw as a whole: the validation messages, the sound, the ROM reads and the presents.
void report_summary() {
    for (const std::string& message : g_validation.take()) g_report.line("validation " + message);
    {
        std::lock_guard lock(g_capture.mutex);
        g_report.line("audio " + std::to_string(g_capture.samples) + " " + std::to_string(g_capture.peak) + " " +
                      std::to_string(g_capture.first_loud) + " " + std::to_string(g_capture.first_sequence_frame));
        report_sound_parts();
    }
    report_rom_reads();
    g_report.line("presents " + std::to_string(g_presents.load()) + " " + std::to_string(g_shown_presents.load()) + " " +
                  std::to_string(g_blanked_after_shown.load()));
}

// ---- the stop ----

// The function not built yet at which the run is expected to end (a game thread): the summary and
// the stop are reported and the process ends with status 0.
void stop_here(std::uint8_t* rdram, RegisterContext*) {
    note_mode(rdram);
    report_summary();
    g_report.line("stop " + g_options->stop_at + " " + std::to_string(g_drawn.load()));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

// ---- the pace ----

// The game's time, stepped one VI at a time by a thread of the run.
//
// A run that draws: the next VI comes once the game has done everything this one brought
// (game_idle: every frame it sent drawn, its threads waiting, no task on its way back), no screenshot
// is being read back, and nothing new has reached the renderer for a moment after that, so that a
// slowly starting renderer (its pipelines compiled under validation) does not leave the game running
// on without pictures. The moment only has to cover the Gfx Thread's own steps after a frame (its
// present, a read-back beginning): 15 ms of it a VI were a third of the attract run's time. The game
// may still skip drawing a VI's frame while its done messages are on their way: a frame number is
// close to, not exactly, a game time.
constexpr auto kSettle = 2ms;
// And the game's threads are all waiting (for the next retrace, a task's end): on a busy machine a
// frame's work can outlast a quiet moment, and a retrace that came in the middle of it would make
// the game lag where a quiet machine's run does not, so a press keyed to a frame would land in
// another scene state. A game thread that never waits (one polling) gets its retrace after this.
constexpr auto kLongestGameWork = 2s;
// The audio thread builds one frame a retrace. Its sound player takes the game's requests (a few
// for each channel every retrace) from a queue of fixed size and drops those that do not fit; a
// dropped end of a sound leaves its slot stopping for good, and leaving a mode waits for every
// sound to stop. So the next VI also waits for the audio frame of this one, but not for long: the
// audio thread starts after the first VIs, and a frame it skips costs only this wait.
constexpr auto kAudioFrameWait = 50ms;
// A run that does not draw: the next VI comes as soon as the game has done everything this one
// brought (game_idle) and the main thread's service has then looked at the game (see look_now),
// however busy the machine: each VI finds the game where a quiet machine's run finds it. Both
// paces look this often.
constexpr auto kIdleLook = 100us;

// The audio thread's frame count, or 0 once RDRAM is gone (or before it is there).
std::uint32_t audio_frame_count() {
    std::lock_guard lock(g_pace_rdram_mutex);
    std::uint8_t* rdram = g_rdram.load();
    return rdram == nullptr ? 0 : recomp::load_u32(rdram, game::kAudioFrameCounter);
}

void wait_for_audio_frame(std::uint32_t before) {
    if (before == 0) return;
    const auto deadline = std::chrono::steady_clock::now() + kAudioFrameWait;
    for (std::uint32_t now = audio_frame_count(); now == before && std::chrono::steady_clock::now() < deadline;
         now = audio_frame_count()) {
        std::this_thread::sleep_for(1ms);
    }
}

// The looks at the game the pace has asked the main thread's service for, and those it has made
// (under g_look_mutex; g_look_asked wakes the service, g_look_made the pace). The service reads the
// script's conditions, applies the pad for the next frame and notes what the game saw only when
// asked, between two VIs with the game waiting: a pass that fell in the middle of a VI's work saw
// the frame count of a frame already sent and pressed for the one after it, so on a busy machine
// the game read a press one frame early (or a condition one frame late) and a long run drifted into
// another fight.
std::mutex g_look_mutex;
std::condition_variable g_look_asked, g_look_made;
std::uint64_t g_looks_asked = 0, g_looks_made = 0;

// Pace thread: asks for a look and waits until it is made.
void look_now() {
    std::unique_lock lock(g_look_mutex);
    const std::uint64_t asked = ++g_looks_asked;
    g_look_asked.notify_one();
    g_look_made.wait(lock, [asked] { return g_looks_made >= asked; });
}

// Whether the game has done everything the last VI brought: every frame the renderer received is
// handled, the idle thread waits on no host message, and no task is on its way back. The two equal
// odd wait counts around the look at the tasks mean that the game waited all the while, so no task
// was dispatched in between. Pace thread.
bool game_idle() {
    if (g_drawn.load() != g_frames.load()) return false;
    const std::uint64_t waits = n64os::host_message_waits();
    if (waits % 2 == 0 || n64os::rsp_tasks_in_flight() != 0) return false;
    return n64os::host_message_waits() == waits;
}

// The pokes' progress (pace thread only): the next one due, the frame from which it counts once
// known, and the frame at which the poke before it was done.
std::size_t g_next_poke = 0;
std::optional<int> g_poke_start;
int g_last_poke_frame = 0;

// Between two retraces, once the frames are drawn: the pokes now due, in order.
void poke_due() {
    std::lock_guard lock(g_pace_rdram_mutex);
    std::uint8_t* rdram = g_rdram.load();
    if (rdram == nullptr) return;
    const int frame = g_frames.load();
    while (g_next_poke < g_options->pokes.size()) {
        const RdramPoke& poke = g_options->pokes[g_next_poke];
        if (!g_poke_start) {
            if (poke.mode != 0) {
                const std::optional<ModeStart> start = mode_start(poke.mode);
                if (!start) return;
                g_poke_start = start->frame;
            } else {
                if (poke.when && !poke.when(rdram)) return;
                g_poke_start = poke.when ? frame : g_last_poke_frame;
            }
        }
        if (frame < *g_poke_start + poke.frame) return;
        poke.write(rdram);
        g_report.line("poke " + std::to_string(frame) + " " + (poke.name.empty() ? std::to_string(g_next_poke) : poke.name));
        g_next_poke++;
        g_poke_start.reset();
        g_last_poke_frame = frame;
    }
}

void pace_drawn(test::ManualClock& clock) {
    for (;;) {
        poke_due();
        const std::uint32_t audio_frames = audio_frame_count();
        clock.step_vis(1);
        wait_for_audio_frame(audio_frames);
        int seen = -1;
        const auto stepped = std::chrono::steady_clock::now();
        auto quiet_since = stepped;
        for (;;) {
            std::this_thread::sleep_for(kIdleLook);
            const int received = g_frames.load();
            const auto now = std::chrono::steady_clock::now();
            const bool done = game_idle() || (now - stepped >= kLongestGameWork && g_drawn.load() == received);
            if (received != seen || !done || g_reading_back.load()) {
                seen = received;
                quiet_since = now;
            } else if (now - quiet_since >= kSettle) {
                break;
            }
        }
        look_now();
    }
}

void pace_undrawn(test::ManualClock& clock) {
    for (;;) {
        poke_due();
        clock.step_vis(1);
        const auto stepped = std::chrono::steady_clock::now();
        while (!game_idle() && std::chrono::steady_clock::now() - stepped < kLongestGameWork) {
            std::this_thread::sleep_for(kIdleLook);
        }
        look_now();
    }
}

void pace(std::shared_ptr<test::ManualClock> clock) {
    if (g_options->draw) {
        pace_drawn(*clock);
    } else {
        pace_undrawn(*clock);
    }
}

// ---- input and the main thread ----

SDL_Joystick* g_pad = nullptr;

void attach_virtual_pad() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL game controllers: %s\n", SDL_GetError());
        return;
    }
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    g_pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (g_pad == nullptr) std::fprintf(stderr, "the virtual gamepad: %s\n", SDL_GetError());
}

// The frame at which each scripted press's condition was first seen to hold (main thread).
std::map<std::size_t, int> g_condition_frames;

// The first frame from which a press counts, once it is known.
std::optional<int> press_start(std::size_t index) {
    const ScriptedPress& press = g_options->script[index];
    if (press.mode != 0) {
        const auto start = mode_start(press.mode);
        if (!start) return std::nullopt;
        return start->frame;
    }
    if (press.when) {
        const auto it = g_condition_frames.find(index);
        if (it == g_condition_frames.end()) return std::nullopt;
        return it->second;
    }
    return index == 0 ? std::optional<int>(0) : press_start(index - 1);
}

// Main thread: looks for the condition of the first press whose start is not known yet, once the
// presses before it have begun.
void look_for_conditions(const std::uint8_t* rdram, int frame) {
    for (std::size_t i = 0; i < g_options->script.size(); i++) {
        const ScriptedPress& press = g_options->script[i];
        const auto start = press_start(i);
        if (start) {
            if (*start + press.frame > frame) return;  // this one has not begun: nor have the later ones
            continue;
        }
        if (press.mode != 0 || !press.when || !press.when(rdram)) return;
        g_condition_frames[i] = frame;
        g_report.line("when " + std::to_string(frame) + " " + (press.name.empty() ? std::to_string(i) : press.name));
        return;
    }
}

struct PadState {
    std::uint32_t buttons = 0;
    std::int16_t stick_x = 0, stick_y = 0;
    bool operator==(const PadState&) const = default;
};

PadState scripted_pad(const std::uint8_t* rdram, int frame) {
    PadState pad;
    for (std::size_t i = 0; i < g_options->script.size(); i++) {
        const ScriptedPress& press = g_options->script[i];
        const auto start = press_start(i);
        if (!start || *start + press.frame > frame) break;
        pad = {press.pad, press.stick_x, press.stick_y};
        if (press.steer) {
            const auto [x, y] = rdram != nullptr ? press.steer(rdram) : std::pair<std::int16_t, std::int16_t>{0, 0};
            pad.stick_x = x;
            pad.stick_y = y;
        }
    }
    return pad;
}

PadState g_applied_pad;
std::uint16_t g_seen_buttons = 0;
int g_last_checked_frame = 0;
int g_end_mode_entered = -1;  // the frame at which the game was first seen in the end mode

// Main thread, when the pace asks for a look (look_now): the script's buttons for the frame being
// built, the input the game saw, and the quit once the frames are drawn.
void look(std::uintptr_t opaque) {
    const int frame = g_frames.load();
    std::uint8_t* rdram = g_rdram.load();
    if (rdram != nullptr) look_for_conditions(rdram, frame + 1);
    const PadState pad = scripted_pad(rdram, frame + 1);
    if (g_pad != nullptr && !(pad == g_applied_pad)) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
            SDL_JoystickSetVirtualButton(g_pad, b, (pad.buttons >> b) & 1u ? SDL_PRESSED : SDL_RELEASED);
        }
        SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTX, pad.stick_x);
        SDL_JoystickSetVirtualAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTY, pad.stick_y);
        g_applied_pad = pad;
    }
    zentorik::app::pump_events(opaque);  // the pad's new state reaches the front-end's input here
    if (rdram != nullptr && frame != g_last_checked_frame) {
        g_last_checked_frame = frame;
        const game::PlayerInput input = game::PlayerInput::element(rdram, game::kPlayerInputs, 0);
        if (input.buttons() != g_seen_buttons) {
            g_seen_buttons = input.buttons();
            g_report.line("input " + std::to_string(frame) + " " + hex(g_seen_buttons));
        }
        note_sequences(rdram, frame);
    }
    if (rdram != nullptr && g_options->end_mode != 0 && g_end_mode_entered < 0 &&
        game::GameState(rdram, game::kGameState).current_mode() == g_options->end_mode) {
        g_end_mode_entered = frame;
    }
    const bool end_mode_done = g_end_mode_entered >= 0 && frame - g_end_mode_entered >= g_options->frames_in_end_mode;
    if ((frame >= g_options->frames || end_mode_done) && !g_quit_sent.exchange(true)) {
        // A run that ends as its end mode begins (frames_in_end_mode 0) draws no frame in it: the
        // mode is reported as at a stop.
        if (end_mode_done && rdram != nullptr) note_mode(rdram);
        report_summary();
        g_report.line("end " + std::to_string(frame));
        recomp::request_quit();
    }
}

// Main thread, every millisecond: the front-end's own event pump and input update, and each look
// the pace asks for, made as soon as it is asked for as long as they come. The runtime's loop calls
// this once a millisecond, and a look that waited for the next call took most of a millisecond of
// every VI of a run that does not draw. It returns after a millisecond without a look, or once the
// quit is asked, so that the loop sees the quit.
void service(std::uintptr_t opaque) {
    for (;;) {
        std::uint64_t asked = 0;
        {
            std::unique_lock lock(g_look_mutex);
            if (!g_look_asked.wait_for(lock, 1ms, [] { return g_looks_asked != g_looks_made; })) {
                lock.unlock();
                zentorik::app::pump_events(opaque);
                return;
            }
            asked = g_looks_asked;
        }
        look(opaque);
        {
            std::lock_guard lock(g_look_mutex);
            g_looks_made = asked;
        }
        g_look_made.notify_one();
        if (recomp::quit_requested()) return;
    }
}

n64os::NativeWindowRef open_window(std::uintptr_t opaque) {
    attach_virtual_pad();
    const n64os::NativeWindowRef ref = zentorik::app::open_game_window(opaque);
    g_x11_window = static_cast<std::uintptr_t>(ref.x11_window);
    return ref;
}

// A run that does not draw opens no window: the front-end's input and event pump need only SDL's
// game controllers and events. The window it hands the runtime is none, but set (the runtime then
// opens none either).
n64os::NativeWindowRef no_window() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    }
    attach_virtual_pad();
    zentorik::input::open_first_gamepad();
    n64os::NativeWindowRef none;
    none.thread_id = 0;
    return none;
}

std::uintptr_t no_platform() { return 0; }

void report_error(const char* text) { std::fprintf(stderr, "error dialog: %s\n", text); }

}  // namespace

void play_cartridge(const RunOptions& options) {
    g_options = &options;
    g_report.open(options.folder / "report.txt");
    std::thread([] {
        std::this_thread::sleep_for(kRunTimeout);
        std::fprintf(stderr, "the cartridge run timed out after %d frames\n", g_frames.load());
        std::_Exit(3);
    }).detach();

    static const CartridgeImage cartridge = build_cartridge();
    g_cartridge = &cartridge;
    const std::filesystem::path rom = options.folder / "cartridge.z64";
    test::write_file(rom, cartridge.bytes());

    // What main does, with the cartridge's digest.
    recomp::register_overlay_tables(game_section_table(), game_overlay_table());
    zentorik::game_hooks::install_hook_policy({.reset_requested = [] { return false; },
                                               .clear_reset_request = [] {},
                                               .autosave_enabled = [] { return true; }});
    // The renderer reads the matrices of the enlarged model pool (the objects' draw entries) as
    // main has it do; without the hook they were read through a segment, and no model showed.
    zentorik::renderer::install_game_side_hooks({.reset_port_state = zentorik::game_hooks::reset_port_state,
                                                 .is_model_pool_address = zentorik::draw_distance::is_model_pool_address});
    recomp::set_config_path(options.folder);
    zentorik::app::start_settings(options.folder);
    recomp::GameRegistration game;
    game.rom_digest = recomp::rom_digest(cartridge.bytes());
    game.internal_name = "ZENTORIK";
    game.display_name = "Zento64";
    game.game_id = zentorik::app::kGameId;
    game.save_type = recomp::SaveType::all_kinds;
    game.entry_vram = static_cast<std::int32_t>(0x80000400u);
    game.entry_function = func_80000400;
    game.stored_rom_path = rom;
    recomp::register_game(game);
    install_stand_ins();
    if (!options.stop_at.empty()) {
        RecompiledFunction* stop = game_function_named(options.stop_at);
        if (stop == nullptr) {
            std::fprintf(stderr, "no game function is named %s\n", options.stop_at.c_str());
            std::_Exit(4);
        }
        recomp::install_override(stop, stop_here);
        recomp::install_fake(options.stop_at, stop_here);
    }
    recomp::install_override(osPiStartDma_recomp, observed_pi_dma);
    if (options.watch) recomp::install_override(func_80007A68, watched_music_step);
    // The game's time moves only when the pace steps it (see pace).
    auto clock = std::make_shared<test::ManualClock>();
    n64os::install_host_clock(clock);
    std::thread(pace, clock).detach();

    recomp::RuntimeLaunchParams params;
    params.version = {0, 0, 1, "-cartridge"};
    params.rsp_ucode.pick_ucode = zentorik::app::lookup_rsp_ucode;
    params.renderer.create_render_context = create_context;
    params.audio = {capture_samples, no_pending_frames, note_rate};
    params.controller = {zentorik::input::poll_devices, zentorik::input::get_n64_input, zentorik::input::set_rumble,
                         zentorik::input::get_port_presence};
    params.window_callbacks = {no_platform, open_window, service};
    if (!options.draw) params.window = no_window();
    params.vi_events = {zentorik::app::start_game_on_first_vi, nullptr, nullptr};
    params.errors.present_error = report_error;
    params.requeue_flags = {true, true, true, false, false, false, true};

    recomp::bind_emulated_os_services();
    recomp::run_recomp_runtime(params);
    zentorik::input::shutdown();
    g_report.line("quit");
}

}  // namespace test::cartridge
