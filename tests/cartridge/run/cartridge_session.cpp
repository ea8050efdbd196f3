#include "cartridge_session.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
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
#include "hooks/draw_distance_hooks.hpp"
#include "hooks/game_hooks.hpp"
#include "input/input.hpp"
#include "n64os/callbacks.hpp"
#include "n64os/event_threads.hpp"
#include "n64os/host_clock.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/vi_state.hpp"
#include "opal/app/application.hpp"
#include "opal/graphics_state.hpp"
#include "opal/present_queue.hpp"
#include "opal/workload_queue.hpp"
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
#include "renderer/opal_context.hpp"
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

constexpr auto kRunTimeout = 540s;  // the renderer's set-up compiles its pipelines under validation, and the attract scenes run long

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

// The real renderer context, observed: each task is recorded and checked before it is drawn,
// and the window is read back at the chosen frames once they are on screen. Gfx Thread only.
class ObservedContext final : public test::ForwardingRendererContext {
public:
    explicit ObservedContext(std::unique_ptr<Opal::Application> application)
        : ForwardingRendererContext(std::make_unique<zentorik::renderer::OpalContext>(std::move(application), false)),
          app_(static_cast<zentorik::renderer::OpalContext&>(inner()).application()) {}

    void process_gfx_task(const n64os::OSTaskRecord& task) override {
        std::uint8_t* rdram = g_rdram.load();
        const int frame = ++g_frames;
        const game::GameState state(rdram, game::kGameState);
        g_report.line("frame " + std::to_string(frame) + " mode " + std::to_string(state.current_mode()) + " vi " +
                      std::to_string(state.retrace_counter()));
        note_mode_start(state.current_mode(), frame, static_cast<int>(state.retrace_counter()));
        // A chosen game time is shown by the first frame built at or after it.
        const std::vector<ChosenFrame>& chosen = g_options->screenshots;
        const game::ScreenFade fade(rdram, game::kScreenFade);
        const int fade_step = fade.state() == game::ScreenFade::kRunning ? static_cast<int>(fade.frame()) : -1;
        while (chosen_frames_.size() < chosen.size()) {
            const ChosenFrame& c = chosen[chosen_frames_.size()];
            const auto start = c.mode != 0 ? mode_start(c.mode) : std::optional<ModeStart>(ModeStart{0, 0});
            if (!start || static_cast<int>(state.retrace_counter()) < start->vi + c.frame || fade_step < c.fade_step) break;
            chosen_frames_.push_back(frame);
        }
        check_display_lists(rdram, task.data_ptr(), task.data_ptr() + task.data_size(), frame);
        const std::uint32_t framebuffer = frame_framebuffer(rdram, task);
        ForwardingRendererContext::process_gfx_task(task);
        drawn_[framebuffer & 0x1FFFFFFF] = frame;
        g_drawn = frame;
    }
    void present_frame(bool flag) override {
        const n64os::ViRegisterSnapshot vi = n64os::vi_register_snapshot();
        // A blanked screen's registers have no picture area: such a present shows black. Only
        // presents of a framebuffer the game drew count: before the game's first frame the
        // runtime presents its default mode over its own framebuffers, and the game then blanks
        // the screen until its first frame is shown. (The Gfx Thread's queue keeps order per
        // producer only, so a few of the VI Thread's early presents may still arrive after the
        // scheduler's first ones.)
        g_presents++;
        if (shows_a_game_framebuffer(vi.origin)) {
            if (vi.h_start != 0) {
                g_shown_presents++;
            } else if (g_shown_presents > 0) {
                g_blanked_after_shown++;
            }
        }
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
    }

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

    static constexpr std::uint32_t kFramebufferBytes = 320 * 240 * 2;

    Opal::Application* app_;
    std::map<std::uint32_t, int> drawn_;  // physical framebuffer -> the last frame drawn into it
    std::vector<int> chosen_frames_;      // the frame showing each chosen game time, once built
    std::size_t next_ = 0;
    Display* display_ = nullptr;
};

void create_context(std::unique_ptr<n64os::renderer::RendererContext>& out, std::uint8_t* rdram,
                    n64os::NativeWindowRef window, bool) {
    g_rdram = rdram;
    Opal::ApplicationOptions options = zentorik::renderer::opal_application_options();
    options.useLocalAppData = false;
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
    for (std::uint32_t n = 0; n < game::kMusicPlayersCount && playing < 0; n++) {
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

// The game's time, stepped one VI at a time by a thread of the run: the next VI comes once the
// renderer has drawn every frame the game sent, no screenshot is being read back and nothing new
// has reached it for a moment, so that a slowly starting renderer (its pipelines compiled under validation) does not leave the
// game running on without pictures. The game may still skip drawing a VI's frame while its done
// messages are on their way: a frame number is close to, not exactly, a game time.
constexpr auto kSettle = 15ms;

void pace(std::shared_ptr<test::ManualClock> clock) {
    for (;;) {
        clock->step_vis(1);
        int seen = -1;
        auto quiet_since = std::chrono::steady_clock::now();
        for (;;) {
            std::this_thread::sleep_for(1ms);
            const int received = g_frames.load();
            if (received != seen || g_drawn.load() != received || g_reading_back.load()) {
                seen = received;
                quiet_since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - quiet_since >= kSettle) {
                break;
            }
        }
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

std::uint32_t scripted_pad(int frame) {
    std::uint32_t pad = 0;
    for (const ScriptedPress& press : g_options->script) {
        const auto start = press.mode != 0 ? mode_start(press.mode) : std::optional<ModeStart>(ModeStart{0, 0});
        if (!start || start->frame + press.frame > frame) break;
        pad = press.pad;
    }
    return pad;
}

std::uint32_t g_applied_pad = 0;
std::uint16_t g_seen_buttons = 0;
int g_last_checked_frame = 0;
int g_end_mode_entered = -1;  // the frame at which the game was first seen in the end mode

// Main thread, every millisecond: the script's buttons for the frame being built, the front-end's
// own event pump and input update, the input the game saw, and the quit once the frames are drawn.
void service(std::uintptr_t opaque) {
    const int frame = g_frames.load();
    const std::uint32_t pad = scripted_pad(frame + 1);
    if (g_pad != nullptr && pad != g_applied_pad) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
            SDL_JoystickSetVirtualButton(g_pad, b, (pad >> b) & 1u ? SDL_PRESSED : SDL_RELEASED);
        }
        g_applied_pad = pad;
    }
    zentorik::app::pump_events(opaque);
    std::uint8_t* rdram = g_rdram.load();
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
        report_summary();
        g_report.line("end " + std::to_string(frame));
        recomp::request_quit();
    }
}

n64os::NativeWindowRef open_window(std::uintptr_t opaque) {
    attach_virtual_pad();
    const n64os::NativeWindowRef ref = zentorik::app::open_game_window(opaque);
    g_x11_window = static_cast<std::uintptr_t>(ref.x11_window);
    return ref;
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
    params.vi_events = {zentorik::app::start_game_on_first_vi, nullptr, nullptr};
    params.errors.present_error = report_error;
    params.requeue_flags = {true, true, true, false, false, false, true};

    recomp::bind_emulated_os_services();
    recomp::run_recomp_runtime(params);
    zentorik::input::shutdown();
    g_report.line("quit");
}

}  // namespace test::cartridge
