// The game played from boot on the test cartridge, each run in a child process of its own (the
// runtime runs once per process), and the checkpoints of the runs, each a test: the game modes
// reached in order, no function reached that is not built, nothing reported by a bounds check (the
// data are well formed, so a report is a fault), every ROM read inside a block the cartridge
// placed, the frames' display lists decoded without unknown commands, screenshots at chosen frames
// against their reviewed goldens, and the music each mode asks for heard; and each run's own: the
// scripted input seen by the game (the attract run), the menu's pages and the save file (the menu
// run).
//
// Goldens: goldens/<name>.png beside this file. Run with --update-goldens (tools/update-goldens.sh)
// to rewrite them from the runs, and review the images before committing them.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cartridge/stand_ins.hpp"
#include "cartridge_session.hpp"
#include "support/gpu_device.hpp"
#include "support/png_image.hpp"
#include "support/rom_files.hpp"
#include "app/app_callbacks.hpp"
#include "support/cartridge/creatures.hpp"
#include "support/cartridge/menu.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/player_records.hpp"
#include "settings/pc_settings.hpp"

namespace {

using test::cartridge::ChosenFrame;
using test::cartridge::RunOptions;
using test::cartridge::ScriptedPress;

constexpr std::uint32_t kStart = 1u << SDL_CONTROLLER_BUTTON_START;

// A mode of a run and the music number it plays.
struct HeardMusic {
    int mode, number;
};

// One run of the game on the cartridge: how far it goes, what it presses and what it shows. Later
// game issues extend the runs. Each run plays in a child process of its own and every checkpoint
// of CartridgeRun is a test over each run; a run's own checkpoints are tests of a fixture of its
// own.
struct RunPlan {
    std::string name;
    // The function not built yet at which the run is expected to end, or none: the run then ends
    // once it has drawn frames_in_end_mode frames in end_mode, frames bounding it.
    std::string stop_at;
    int frames;
    int end_mode, frames_in_end_mode;
    // The game modes the run passes through, in order; the run must reach each of them.
    std::vector<int> expected_modes;
    std::vector<ScriptedPress> script;
    std::vector<ChosenFrame> screenshots;
    // The shots taken while the screen fades: the frame shown may still lie a fade step or two
    // from the golden's (the fade steps on the scheduler while the frame is built). Such a shot is
    // compared with the golden scaled by the one brightness factor that fits it best; every pixel
    // must still match the scaled golden, so a wrong picture fails as it would unscaled.
    std::vector<std::string> fading_shots;
    // The shots of a moving camera that eases toward its place: between runs a polygon's edge may
    // lie a fraction of a pixel apart, so a pixel may lie anywhere within the colours of its golden's
    // 3 x 3 neighbourhood (a wrong picture still fails: a surface missing or moved by more than a
    // pixel leaves pixels outside their neighbourhood's colours).
    std::vector<std::string> shifted_shots;
    // The music each mode of the run asks for, heard there, and the modes that play nothing at all.
    std::vector<HeardMusic> music_heard;
    std::vector<int> silent_modes;
    // The save file the run starts with (the console's save image), none when empty.
    std::vector<std::uint8_t> save_file;
    std::function<std::string(const std::uint8_t* rdram)> watch;
};

// The attract run. The logo scene (mode 99) runs its fades and its time and asks for mode 110;
// the attract scenes 110, 120 and 130 run with their models and ask for the next mode; mode 140
// fades in its figures and the large model, and Start (the console's Start, the scenes' action
// 12) skips through its skip object to the title, mode 100. The title brings in its opening
// model, and Start there brings in its figure, ramps the sky up and builds its backdrop; the run
// ends once the title has drawn its frames. No function the run reaches is unbuilt: the stop is
// empty, and the end mode's frames end the run.
//
// Left shoulder (the console's L) held for ten frames while the logo screen shows; Start held for
// ten frames once mode 140's figures have shown for a while, and again once the title's opening
// model has come in (each counted from its mode's first frame). The logo screen shown (the real
// program's run looks for this picture too), and fading out: the first frame built once the fade
// out has taken 20 of its 60 steps; the title's opening model, 300 VIs into the title (it comes in
// on the scene's 200th frame and stands until the press; the real program's run looks for it too).
constexpr std::uint16_t kScriptedButton = 0x0020;  // the console's L
constexpr int kScriptedFrom = 30, kScriptedTo = 40;
const RunPlan kAttractRun = {
    .name = "AttractScenes",
    .stop_at = "",
    .frames = 5000,  // the title begins near 2800 to 3000
    .end_mode = 100,
    .frames_in_end_mode = 420,
    .expected_modes = {99, 110, 120, 130, 140, 100},
    .script = {{kScriptedFrom, 1u << SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
               {kScriptedTo, 0},
               {150, kStart, 140},
               {160, 0, 140},
               {330, kStart, 100},
               {340, 0, 100}},
    .screenshots = {{175, "mode99_logo"}, {200, "mode99_fading_out", 20}, {300, "mode100_opening", -1, 100}},
    .fading_shots = {"mode99_fading_out"},
    .shifted_shots = {},
    // Mode 140 plays its number 52, the title 17 once its opening model comes in; the logo scene
    // asks for no music and plays no sound effect.
    .music_heard = {{140, 52}, {100, 17}},
    .silent_modes = {99},
    .save_file = {},
    .watch = nullptr,
};

// ---- the menu run ----

// The run's save file: the console's save image, where the runtime keeps it in the run's folder.
std::filesystem::path save_path(const std::filesystem::path& folder) {
    return folder / "saves" / (std::string(zentorik::app::kGameId) + ".bin");
}

game::GameState game_state(const std::uint8_t* rdram) {
    return game::GameState(const_cast<std::uint8_t*>(rdram), game::kGameState);
}

// A scene's skip object waits for its press: Start now ends the scene.
bool skip_object_waits(const std::uint8_t* rdram) {
    auto* memory = const_cast<std::uint8_t*>(rdram);
    for (std::uint32_t slot = 0; slot < game::kGameObjectsCount; slot++) {
        const auto o = game::GameObject::element(memory, game::kGameObjects, slot);
        if (o.in_use() != 0 && o.callback() == game::address_of::func_80028024 && o.state() == 0) return true;
    }
    return false;
}

// The title takes its second press: the prompt pulses and its second press is open.
bool title_takes_second_press(const std::uint8_t* rdram) {
    const auto gs = game_state(rdram);
    return gs.current_mode() == game::GameState::kModeButtonWait && gs.mode_step() == 2 && (gs.title_bits() & 0x02) != 0;
}

// The menu on a page, once the page's first frame has run (its set-up done).
// (The start prompt, page 3, keeps its entry byte at 0.)
test::cartridge::RdramCondition menu_page(int page, int cursor = -1) {
    return [page, cursor](const std::uint8_t* rdram) {
        const auto gs = game_state(rdram);
        const int entry = page == 3 ? 0 : 1;
        return gs.current_mode() == game::GameState::kModeMenu && gs.mode_step() == 8 &&
               recomp::load_u8(rdram, game::kMenuPage) == page && recomp::load_u8(rdram, game::kPageEntry) == entry &&
               (cursor < 0 || recomp::load_u8(rdram, game::kSlotCursor) == cursor);
    };
}
// The page shown in full: the screen's fade is over.
test::cartridge::RdramCondition menu_shown(int page) {
    return [page](const std::uint8_t* rdram) {
        return menu_page(page)(rdram) &&
               game::ScreenFade(const_cast<std::uint8_t*>(rdram), game::kScreenFade).state() == game::ScreenFade::kIdle;
    };
}
// Page 0 again, after the erase: the slot's record is a fresh one and the cursor on the slot.
bool slot_erased(const std::uint8_t* rdram) {
    return menu_page(0, 0)(rdram) &&
           game::SaveSlot::element(const_cast<std::uint8_t*>(rdram), game::kSaveSlots, 1).started_progress() == 0;
}
// The options screen takes its input (it has faded in).
bool options_active(const std::uint8_t* rdram) {
    return game_state(rdram).current_mode() == game::GameState::kModeMenu && recomp::load_u8(rdram, game::kOptionsState) == 2;
}

constexpr std::int16_t kFirstSceneMode = 151, kPlayMode = 500;

// The first scene of play (mode 151) lets its skip object wait: Start leads to play.
bool first_scene_skip_waits(const std::uint8_t* rdram) {
    return game_state(rdram).current_mode() == kFirstSceneMode && skip_object_waits(rdram);
}

// The state of each creature the stage places, in the order of placed_creatures() ("creatures"
// and one state each, "-" for a creature whose type no object in use has).
std::string creature_states(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    std::string text = "creatures";
    for (const auto& creature : test::cartridge::placed_creatures()) {
        std::string state = "-";
        for (std::uint32_t s = 0; s < game::kGameObjectsCount; s++) {
            const auto o = game::GameObject::element(m, game::kGameObjects, s);
            if (o.in_use() != 0 && o.type() == creature.type) {
                state = std::to_string(o.state());
                break;
            }
        }
        text += " " + state;
    }
    return text;
}

// The player in play: its place, player mode and ground contact, the camera's eye and target,
// and the creatures' states ("play x y z mode grounded eye x y z target x y z creatures s ...").
std::string play_watch(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    const game::PlayState play(m, game::kPlayState);
    const std::int16_t slot = game::CharacterRecord::element(m, game::kCharacterRecords, play.current_character()).object_slot();
    if (slot < 0 || slot >= static_cast<std::int16_t>(game::kGameObjectsCount)) return "play none " + creature_states(rdram);
    const auto o = game::GameObject::element(m, game::kGameObjects, static_cast<std::uint32_t>(slot));
    const game::CameraState camera(m, game::kCameraState);
    char text[256];
    std::snprintf(text, sizeof text, "play %.2f %.2f %.2f %u %d eye %.2f %.2f %.2f target %.2f %.2f %.2f", o.pos(0),
                  o.pos(1), o.pos(2), unsigned{o.player_mode()}, int{game::PlayerObject(m, o.address()).grounded()},
                  camera.eye(0), camera.eye(1), camera.eye(2), camera.target(0), camera.target(1), camera.target(2));
    return std::string(text) + " " + creature_states(rdram);
}

// The menu's state, page and cursor, the watch of the menu run (also while the menu saves: the
// current mode then reads 2000).
std::string menu_watch(const std::uint8_t* rdram) {
    if (game_state(rdram).current_mode() == kPlayMode) return play_watch(rdram);
    const auto gs = game_state(rdram);
    const bool saving = gs.current_mode() == game::GameState::kSaveMessageMode &&
                        recomp::load_u32(rdram, game::kModeBeforeSave) == static_cast<std::uint32_t>(game::GameState::kModeMenu);
    if (gs.current_mode() != game::GameState::kModeMenu && !saving) return "";
    return "menu " + std::to_string(gs.mode_step()) + " " + std::to_string(recomp::load_u8(rdram, game::kMenuPage)) + " " +
           std::to_string(recomp::load_u8(rdram, game::kSlotCursor));
}

// The save the menu run starts with: files 1 and 2 played (the first with a few progress flags,
// its second group done), files 3 and 4 never started. The menu erases file 2 and starts a new
// game in it.
using test::cartridge::SlotContents;
constexpr std::size_t kSaveFileBytes = 0x20000;  // the runtime's save image for every save kind
const SlotContents kPlayedFile = {.progress = 1, .health = 20, .lives = 4, .items = 7,
                                  .flags = (1ull << 36) | (1ull << 33) | 0x15ull, .saved_word = 123456, .options = 0};
const SlotContents kSecondPlayedFile = {.progress = 1, .health = 25, .lives = 3, .items = 1, .flags = 0x3ull,
                                        .saved_word = 594000, .options = 0x04};
const std::array<SlotContents, 4> kStartingSlots = {kPlayedFile, kSecondPlayedFile, SlotContents{}, SlotContents{}};
constexpr int kErasedSlot = 1;

constexpr std::uint32_t kA = 1u << SDL_CONTROLLER_BUTTON_A, kL = 1u << SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
constexpr std::int16_t kRight = 32767, kUp = -32767;
// Play, counted from mode 500's first frame: the character stands at the stage's first placement
// (0, 0, 120, facing the wall), the stick up (away from the camera) walks it toward the wall for
// 100 frames, which it reaches after some 70, and A makes it jump where it stopped. The camera
// eases toward its place (about a tenth of the way a frame): the shots come once it has settled.
// Play lasts 900 frames, for the creatures the stage places (the erupting mound's cycle takes
// some 420).
constexpr int kWalkFrom = 150, kWalkTo = 250, kJumpAt = 320, kPlayFrames = 900;
constexpr float kWallZ = -200.0f, kStartZ = 120.0f, kFloorY = 0.0f;

// The menu run: the logo scene skipped as soon as its skip object waits, the title's two Start
// presses, then in the menu: L opens the erase road, the stick moves to file 2, A chooses it and A
// confirms; the menu writes the slot through the save thread and comes back to page 0; the stick
// moves to file 2 again and A starts it (the slide, the prompt), A on the prompt of a file never
// started opens the options screen before its first game, and A there starts the new game: mode
// 151, the first scene of play on the small stage. The run ends once play has drawn its frames.
const RunPlan kMenuRun = {
    .name = "MenuToPlay",
    .stop_at = "",
    .frames = 2400,
    .end_mode = 500,
    .frames_in_end_mode = kPlayFrames,
    // While the menu saves, the current mode reads 2000 (no controller read starts).
    .expected_modes = {99, 100, 300, 2000, 300, 151, 500},
    .script = {{0, kStart, 0, 0, 0, skip_object_waits, "logo-skip"},
               {10, 0},
               {30, kStart, 100},
               {40, 0, 100},
               {0, kStart, 0, 0, 0, title_takes_second_press, "title-second-press"},
               {10, 0},
               {30, kL, 0, 0, 0, menu_shown(0), "menu-page-0"},
               {40, 0},
               {4, 0, 0, kRight, 0, menu_page(21), "erase-choice"},
               {10, 0},
               {4, kA, 0, 0, 0, menu_page(21, kErasedSlot), "erase-choice-moved"},
               {10, 0},
               {24, kA, 0, 0, 0, menu_page(22), "erase-confirm"},
               {30, 0},
               {4, 0, 0, kRight, 0, slot_erased, "slot-erased"},
               {10, 0},
               {4, kA, 0, 0, 0, menu_page(0, kErasedSlot), "start-choice-moved"},
               {10, 0},
               {30, kA, 0, 0, 0, menu_page(3), "start-prompt"},
               {40, 0},
               {30, kA, 0, 0, 0, options_active, "options"},
               {40, 0},
               {0, kStart, 0, 0, 0, first_scene_skip_waits, "first-scene-skip"},
               {10, 0},
               {kWalkFrom, 0, kPlayMode, 0, kUp},
               {kWalkTo, 0, kPlayMode},
               {kJumpAt, kA, kPlayMode},
               {kJumpAt + 6, 0, kPlayMode}},
    // Page 0 once the menu has faded in, and the options screen before its cursor's row first
    // blinks off (32 frames after it opens). The pages with the bobbing pointer get no shot: where
    // the pointer is at a given frame moves with the game's lag.
    // In play (one frame a VI there): the character standing where it starts, and standing at the
    // wall with the camera caught up; the walk and the jump are checked from RDRAM frame by frame.
    .screenshots = {{10, "mode300_menu", -1, 0, menu_shown(0)}, {12, "mode300_options", -1, 0, options_active},
                    {kWalkFrom - 5, "mode500_standing", -1, kPlayMode}, {kJumpAt - 5, "mode500_at_wall", -1, kPlayMode}},
    .fading_shots = {},
    .shifted_shots = {"mode500_standing", "mode500_at_wall"},
    .music_heard = {},
    .silent_modes = {99},
    .save_file = test::cartridge::save_file(kStartingSlots, kSaveFileBytes),
    .watch = menu_watch,
};

constexpr double kFadeFactorLimit = 4.0;  // the brightest and darkest a fading shot may be, relative to its golden
// The largest difference of a colour channel from the golden that a pixel may show.
constexpr int kPixelTolerance = 8;

bool g_update_goldens = false;
// --first-start: the runs play at the first start's settings (no settings file), as the cartridge
// program does, and their shots are compared with (or, with --update-goldens, written as) the
// program's goldens alone: the shots the program's test looks for, in goldens/program/.
bool g_first_start = false;
const std::vector<std::string> kProgramShots = {"mode99_logo", "mode100_opening"};

std::filesystem::path goldens_folder() {
    const std::filesystem::path folder(ZENTO_CARTRIDGE_GOLDENS);
    return g_first_start ? folder / "program" : folder;
}

struct RunResult {
    std::filesystem::path folder;
    int status = -1;  // the child's exit status, -1 when it did not exit
    std::vector<std::string> report;
    std::string out, err;

    std::vector<std::vector<std::string>> lines(const std::string& kind) const {
        std::vector<std::vector<std::string>> found;
        for (const std::string& line : report) {
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string s; words >> s;) w.push_back(s);
            if (!w.empty() && w[0] == kind) found.push_back(w);
        }
        return found;
    }
};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The PC settings the runs start with: the first start's choices, but drawn at the console's
// resolution, frame rate and aspect. Lavapipe rasterises on the processor, and at the first
// start's 1280 x 720 and a frame per display refresh that took most of a run's time; the game's
// modes and RDRAM are the same either way. (The cartridge program's test keeps the
// user's first start.)
std::string run_settings() {
    return R"({"version":)" + std::to_string(zentorik::settings::kPcSettingsVersion) +
           R"(,"show_fps":false,"game":{"autosave":true},"camera":{"modern":true},)"
           R"("graphics":{"frame_rate_mode":"Original","render_resolution":"Original","aspect_ratio":"Original",)"
           R"("hud_layout":"Full","draw_distance":5.0,"model_lod_distance":5.0}})";
}

RunResult play_in_child(const RunPlan& plan) {
    RunResult result;
    result.folder = std::filesystem::temp_directory_path() /
                    ("zento64-cartridge-" + std::to_string(::getpid()) + "-" + plan.name);
    std::filesystem::remove_all(result.folder);
    std::filesystem::create_directories(result.folder);
    if (!g_first_start) std::ofstream(result.folder / "zentorik_pc_settings.json") << run_settings();
    if (!plan.save_file.empty()) {
        std::filesystem::create_directories(save_path(result.folder).parent_path());
        test::write_file(save_path(result.folder), plan.save_file);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen((result.folder / "stdout.txt").c_str(), "w", stdout);
        std::freopen((result.folder / "stderr.txt").c_str(), "w", stderr);
        std::filesystem::current_path(result.folder);  // files the renderer writes go there too
        test::select_software_vulkan_driver();
        RunOptions options;
        options.folder = result.folder;
        options.frames = plan.frames;
        options.end_mode = plan.end_mode;
        options.frames_in_end_mode = plan.frames_in_end_mode;
        options.script = plan.script;
        options.screenshots = plan.screenshots;
        options.stand_ins = test::cartridge::kStandIns;
        options.stop_at = plan.stop_at;
        options.watch = plan.watch;
        test::cartridge::play_cartridge(options);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    std::istringstream report(read_text(result.folder / "report.txt"));
    for (std::string line; std::getline(report, line);) result.report.push_back(line);
    result.out = read_text(result.folder / "stdout.txt");
    result.err = read_text(result.folder / "stderr.txt");
    return result;
}

// Each plan is played once, by the first test that needs it; its folder (report, output,
// screenshots) is removed at the end unless a test failed or ZENTO_KEEP_CARTRIDGE_RUN is set.
std::map<const RunPlan*, std::unique_ptr<RunResult>>& runs() {
    static std::map<const RunPlan*, std::unique_ptr<RunResult>> played;
    return played;
}
const RunResult* run_of(const RunPlan& plan) {
    if (std::getenv("DISPLAY") == nullptr) return nullptr;
    std::unique_ptr<RunResult>& played = runs()[&plan];
    if (!played) played = std::make_unique<RunResult>(play_in_child(plan));
    return played.get();
}
void remove_run_folders() {
    const bool keep = ::testing::UnitTest::GetInstance()->Failed() || std::getenv("ZENTO_KEEP_CARTRIDGE_RUN") != nullptr;
    for (auto& [plan, run] : runs()) {
        if (run && !keep) std::filesystem::remove_all(run->folder);
    }
    runs().clear();
}

// The checkpoints every run has, one test each over each plan.
class CartridgeRun : public ::testing::TestWithParam<const RunPlan*> {
protected:
    void SetUp() override {
        run_ = run_of(plan());
        if (run_ == nullptr) GTEST_SKIP() << "DISPLAY is not set: the game's window needs an X server";
    }
    const RunPlan& plan() const { return *GetParam(); }
    const RunResult& run() const { return *run_; }
    // What the run printed, for failure messages.
    std::string output() const { return "\nstdout:\n" + run_->out + "\nstderr:\n" + run_->err; }

    const RunResult* run_ = nullptr;
};

TEST_P(CartridgeRun, TheGameReachesItsModesInOrder) {
    std::vector<int> modes;
    for (const auto& w : run().report) {
        std::istringstream words(w);
        std::string kind, n, word;
        int mode = 0;
        if (!(words >> kind)) continue;
        if (kind == "frame" && (words >> n >> word >> mode)) {
        } else if (kind == "mode" && (words >> mode)) {
        } else {
            continue;
        }
        if (modes.empty() || modes.back() != mode) modes.push_back(mode);
    }
    EXPECT_EQ(modes, plan().expected_modes) << output();
}

// The run ends at its checkpoint's stop, the one function not built yet that the game reaches
// with this cartridge, or (no stop) once its frames are drawn, after drawing the frames the
// screenshots need; no other function not built is reached.
TEST_P(CartridgeRun, EndsAtItsStopWithoutReachingAnotherFunctionNotBuilt) {
    EXPECT_EQ(run().out.find("is not built yet"), std::string::npos) << output();
    EXPECT_EQ(run().err.find("is not built yet"), std::string::npos) << output();
    const auto stop = run().lines("stop");
    if (plan().stop_at.empty()) {
        EXPECT_TRUE(stop.empty()) << output();
        ASSERT_EQ(run().lines("end").size(), 1u) << "the run did not end after its frames" << output();
    } else {
        ASSERT_EQ(stop.size(), 1u) << "the run did not end at " << plan().stop_at << output();
        EXPECT_EQ(stop[0].at(1), plan().stop_at);
        EXPECT_TRUE(run().lines("end").empty()) << output();
    }
    EXPECT_EQ(run().lines("screenshot").size(), plan().screenshots.size()) << output();
    EXPECT_EQ(run().status, 0) << output();
}

// Once the first frame is shown the scheduler ends the VI's blanking: the presents that follow
// show the game's pictures.
TEST_P(CartridgeRun, TheScreenIsShownOnceTheFirstFrameIs) {
    const auto presents = run().lines("presents");
    ASSERT_EQ(presents.size(), 1u) << output();
    EXPECT_GE(std::stoi(presents[0].at(1)), plan().frames_in_end_mode / 2);
    EXPECT_GE(std::stoi(presents[0].at(2)), plan().frames_in_end_mode / 2) << "the screen stayed blanked";
    EXPECT_EQ(std::stoi(presents[0].at(3)), 0) << "the screen was blanked again";
}

// The run's standard error holds only what the renderer says of this platform and of the
// microcode: anything else is a report of damaged data or a failure.
TEST_P(CartridgeRun, NothingIsReportedOnStandardError) {
    // The cartridge carries no graphics microcode (the console's code, not the game's data), so
    // the renderer reports once that it interprets the game's lists as F3D.
    const std::vector<std::string> expected = {
        "The DirectX Shader Compiler is not available on this platform.",
        "Unable to find a matching GBI in the current database. This game is not supported in HLE.",
        "Opal: microcode at text 0x09FC30, data 0x0C6F50 is not in the database; interpreting it as F3D."};
    std::istringstream err(run().err);
    for (std::string line; std::getline(err, line);) {
        if (std::find(expected.begin(), expected.end(), line) == expected.end()) ADD_FAILURE() << "reported: " << line;
    }
}

TEST_P(CartridgeRun, TheValidationLayerReportsNothing) {
    for (const auto& w : run().lines("validation")) {
        std::string message;
        for (std::size_t i = 1; i < w.size(); i++) message += w[i] + " ";
        ADD_FAILURE() << message;
    }
}

TEST_P(CartridgeRun, EveryRomReadLiesInABlockTheCartridgePlaced) {
    for (const auto& w : run().lines("rom-read")) ADD_FAILURE() << "a read of " << w.at(2) << " bytes at " << w.at(1);
    EXPECT_FALSE(run().lines("rom-reads").empty()) << "no ROM read was seen";
}

TEST_P(CartridgeRun, TheFramesDisplayListsHoldOnlyKnownCommands) {
    for (const std::string& line : run().report) {
        if (line.rfind("list ", 0) == 0) ADD_FAILURE() << line;
    }
}


// The sound: the music each mode of a run asks for, and the modes that play nothing at all.
// Samples reach the capture as 16-bit values, finite by their kind; the program's run checks the
// float samples SDL's driver writes. A part where music plays keeps its level (about the mean,
// full scale 32,768) above this, a fortieth of full scale, which the cartridge's pieces pass some
// twice over and silence or a stuck value does not; its sample-to-sample movement stays below a
// tune's bound (noise or garbage comes near 1.4).
constexpr double kAudibleLevel = 800, kTuneMovement = 0.5;

TEST_P(CartridgeRun, TheSoundPathRunsAndEachModesMusicIsHeard) {
    const auto audio = run().lines("audio");
    ASSERT_EQ(audio.size(), 1u) << output();
    EXPECT_GT(std::stoull(audio[0].at(1)), 0u) << "no samples reached the audio interface";
    if (!plan().music_heard.empty()) {
        EXPECT_GE(std::stoi(audio[0].at(4)), 0) << "no sequence played";
    }
    const auto rate = run().lines("audio-rate");
    ASSERT_EQ(rate.size(), 1u) << output();
    const double pairs_a_second = std::stod(rate[0].at(1));
    EXPECT_GT(pairs_a_second, 0) << "the game set no output rate";
    struct Sound {
        double pairs, peak, level, movement;
    };
    std::map<std::pair<int, int>, Sound> parts;
    for (const auto& w : run().lines("audio-part")) {
        parts[{std::stoi(w.at(1)), std::stoi(w.at(2))}] = {std::stod(w.at(3)), std::stod(w.at(4)), std::stod(w.at(5)), std::stod(w.at(6))};
    }
    for (const int mode : plan().silent_modes) {
        const auto part = parts.find({mode, -1});
        ASSERT_NE(part, parts.end()) << "no sound came in mode " << mode << output();
        EXPECT_EQ(part->second.peak, 0) << "mode " << mode << " plays nothing, yet its sound is not silent";
    }
    for (const HeardMusic& music : plan().music_heard) {
        SCOPED_TRACE("mode " + std::to_string(music.mode) + ", music " + std::to_string(music.number));
        const auto part = parts.find({music.mode, music.number});
        ASSERT_NE(part, parts.end()) << "the music never played" << output();
        const Sound& p = part->second;
        EXPECT_GT(p.pairs, pairs_a_second / 2) << "the music played for less than half a second";
        EXPECT_GT(p.level, kAudibleLevel) << "the music plays, but its sound is silent or stuck";
        EXPECT_LT(p.movement, kTuneMovement) << "the music plays, but its sound is no tune";
        EXPECT_LT(p.peak, 32767) << "the sound clips";
    }
}

TEST_P(CartridgeRun, ScreenshotsMatchTheirReviewedGoldens) {
    const auto shots = run().lines("screenshot");
    ASSERT_EQ(shots.size(), plan().screenshots.size()) << output();
    for (const auto& w : shots) {
        const std::string& name = w.at(1);
        ASSERT_EQ(w.size(), 3u) << "screenshot " << name << ": " << w.at(2);
        if (g_first_start && std::find(kProgramShots.begin(), kProgramShots.end(), name) == kProgramShots.end()) continue;
        const std::filesystem::path golden = goldens_folder() / (name + ".png");
        const std::vector<std::uint8_t> shot = test::read_file(w.at(2));
        if (g_update_goldens) {
            std::filesystem::create_directories(goldens_folder());
            test::write_file(golden, shot);
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing; run tools/update-goldens.sh";
        std::uint32_t sw = 0, sh = 0, gw = 0, gh = 0;
        const auto got = test::decode_png(shot, sw, sh);
        const auto want = test::decode_png(test::read_file(golden), gw, gh);
        ASSERT_TRUE(got && want) << name;
        ASSERT_EQ(sw, gw) << name;
        ASSERT_EQ(sh, gh) << name;
        // The brightness factor of a fading shot (colour channels only; 1 for the others). The fade
        // darkens only the game's own picture: the framebuffer's columns that the widened picture
        // shows beyond it stay at full white, so a channel the golden shows at full scale is
        // compared as it is and left out of the fit.
        const auto faded = [&](std::size_t i) { return (*want)[i] != 255; };
        double factor = 1.0;
        const int tolerance = kPixelTolerance;
        if (std::find(plan().fading_shots.begin(), plan().fading_shots.end(), name) != plan().fading_shots.end()) {
            double shot_dot_golden = 0.0, golden_dot_golden = 0.0;
            for (std::size_t i = 0; i < got->size(); i++) {
                if (i % 4 == 3 || !faded(i)) continue;
                shot_dot_golden += double((*got)[i]) * (*want)[i];
                golden_dot_golden += double((*want)[i]) * (*want)[i];
            }
            factor = golden_dot_golden > 0.0 ? shot_dot_golden / golden_dot_golden : 0.0;
            EXPECT_GT(factor, 1.0 / kFadeFactorLimit) << name << " is far darker than its golden";
            EXPECT_LT(factor, kFadeFactorLimit) << name << " is far brighter than its golden";
        }
        const bool shifted = std::find(plan().shifted_shots.begin(), plan().shifted_shots.end(), name) !=
                             plan().shifted_shots.end();
        // A pixel where the game's picture meets the unfaded columns holds some of each, so it may
        // lie anywhere between the golden's value and the scaled one.
        const auto difference = [&](std::size_t i, std::size_t j) {
            const double golden = (*want)[j];
            const double scaled = j % 4 == 3 || !faded(j) ? golden : std::min(255.0, golden * factor);
            const double value = (*got)[i];
            const double nearest = std::clamp(value, std::min(scaled, golden), std::max(scaled, golden));
            return static_cast<int>(std::lround(std::abs(value - nearest)));
        };
        std::size_t off = 0;
        int worst = 0;
        for (std::size_t i = 0; i < got->size(); i++) {
            int d = difference(i, i);
            if (d > tolerance && shifted && i % 4 != 3) {
                // The pixel may lie anywhere between the darkest and the brightest of its golden's
                // 3 x 3 neighbourhood (an edge a fraction of a pixel away blends its two sides).
                const std::int64_t x = static_cast<std::int64_t>((i / 4) % sw), y = static_cast<std::int64_t>((i / 4) / sw);
                int lo = 255, hi = 0;
                for (std::int64_t dy = -1; dy <= 1; dy++) {
                    for (std::int64_t dx = -1; dx <= 1; dx++) {
                        if (x + dx < 0 || y + dy < 0 || x + dx >= sw || y + dy >= sh) continue;
                        const int v = (*want)[static_cast<std::size_t>(((y + dy) * sw + x + dx) * 4) + i % 4];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                }
                const int v = (*got)[i];
                d = v < lo ? lo - v : v > hi ? v - hi : 0;
            }
            worst = std::max(worst, d);
            off += d > tolerance ? 1 : 0;
        }
        EXPECT_EQ(off, 0u) << name << ": " << off << " channels differ by more than " << tolerance
                           << " (worst " << worst << "); the screenshot is " << w.at(2);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CartridgeRun, ::testing::Values(&kAttractRun, &kMenuRun),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });

// A run's own checkpoints: a fixture over that run's result.
template <const RunPlan& Plan>
class OneRun : public ::testing::Test {
protected:
    void SetUp() override {
        run_ = run_of(Plan);
        if (run_ == nullptr) GTEST_SKIP() << "DISPLAY is not set: the game's window needs an X server";
    }
    const RunResult& run() const { return *run_; }
    std::string output() const { return "\nstdout:\n" + run_->out + "\nstderr:\n" + run_->err; }

    const RunResult* run_ = nullptr;
};

using AttractRun = OneRun<kAttractRun>;

TEST_F(AttractRun, TheScriptedInputReachesTheGamesControllerRead) {
    bool seen = false;
    for (const auto& w : run().lines("input")) {
        const int frame = std::stoi(w.at(1));
        const auto buttons = static_cast<std::uint16_t>(std::stoul(w.at(2), nullptr, 16));
        if ((buttons & kScriptedButton) != 0) {
            seen = true;
            EXPECT_GE(frame, kScriptedFrom);
            EXPECT_LE(frame, kScriptedTo + 2);
        }
    }
    EXPECT_TRUE(seen) << "the game never saw the scripted button";
}


using MenuRun = OneRun<kMenuRun>;

// The menu ran its pages in the order the script leads it: the erase road (20 to 24), back on
// page 0, then the start road (1 to 3) and the options screen (40, 41). The watch sees the pages
// of the frames drawn (the game runs a few updates a frame), so a short page may be missed, but
// never one off the roads, and those the script waits on are seen.
TEST_F(MenuRun, ThePagesFollowTheScriptedRoads) {
    const std::vector<int> roads = {0, 20, 21, 22, 23, 24, 0, 1, 2, 3, 40, 41};
    std::vector<int> pages;
    for (const auto& w : run().lines("watch")) {
        if (w.size() < 5 || w[2] != "menu" || w[3] != "8") continue;
        const int page = std::stoi(w[4]);
        if (pages.empty() || pages.back() != page) pages.push_back(page);
    }
    std::size_t at = 0;
    for (const int page : pages) {
        while (at < roads.size() && roads[at] != page) at++;
        ASSERT_LT(at, roads.size()) << "page " << page << " is off the scripted roads or out of their order" << output();
    }
    for (const int waited : {21, 22, 3, 41}) {
        EXPECT_NE(std::find(pages.begin(), pages.end(), waited), pages.end()) << "page " << waited << " was not seen";
    }
}

// The erase reached the save file through the runtime's save writer: the file holds the erased
// slot as a fresh one and the other slots as they were, and the save it replaced is the backup.
TEST_F(MenuRun, TheSaveFileHoldsTheWrittenSlotAndThePreviousSaveIsTheBackup) {
    const std::filesystem::path path = save_path(run().folder);
    ASSERT_TRUE(std::filesystem::exists(path)) << output();
    const std::vector<std::uint8_t> saved = test::read_file(path);
    ASSERT_EQ(saved.size(), kSaveFileBytes);
    EXPECT_TRUE(std::equal(test::cartridge::kSaveSignatureText.begin(), test::cartridge::kSaveSignatureText.end(),
                           saved.begin()));
    for (std::uint32_t n = 0; n < 4; n++) {
        const SlotContents want = n == kErasedSlot ? SlotContents{} : kStartingSlots[n];
        const SlotContents got = test::cartridge::slot_of(saved, n);
        EXPECT_EQ(got.progress, want.progress) << "slot " << n;
        EXPECT_EQ(got.health, want.health) << "slot " << n;
        EXPECT_EQ(got.lives, want.lives) << "slot " << n;
        EXPECT_EQ(got.items, want.items) << "slot " << n;
        EXPECT_EQ(got.flags, want.flags) << "slot " << n;
        EXPECT_EQ(got.saved_word, want.saved_word) << "slot " << n;
        EXPECT_EQ(got.options, want.options) << "slot " << n;
    }
    std::filesystem::path backup = path;
    backup += ".bak";
    ASSERT_TRUE(std::filesystem::exists(backup)) << output();
    EXPECT_EQ(test::read_file(backup), kMenuRun.save_file) << "the backup is not the save the run started with";
}

// The play lines of the menu run's watch, by frame counted from mode 500's first frame.
struct PlayFrame {
    float pos[3];
    unsigned mode;
    int grounded;
    float eye[3], target[3];
    std::vector<int> creatures;  // each placed creature's state, -1 for none in use
};
constexpr std::size_t kPlayFields = 16;  // "watch", the frame, "play" and the 13 values
std::map<int, PlayFrame> play_frames(const RunResult& run) {
    int start = -1;
    for (const auto& w : run.lines("frame")) {
        if (std::stoi(w.at(3)) == kPlayMode) {
            start = std::stoi(w.at(1));
            break;
        }
    }
    std::map<int, PlayFrame> frames;
    for (const auto& w : run.lines("watch")) {
        if (start < 0 || w.size() < kPlayFields || w[2] != "play") continue;
        PlayFrame f{};
        for (int i = 0; i < 3; i++) {
            f.pos[i] = std::stof(w[3 + i]);
            f.eye[i] = std::stof(w[9 + i]);
            f.target[i] = std::stof(w[13 + i]);
        }
        f.mode = static_cast<unsigned>(std::stoul(w[6]));
        f.grounded = std::stoi(w[7]);
        if (w.size() > kPlayFields && w[kPlayFields] == "creatures") {
            for (std::size_t i = kPlayFields + 1; i < w.size(); i++) f.creatures.push_back(w[i] == "-" ? -1 : std::stoi(w[i]));
        }
        frames[std::stoi(w[1]) - start] = f;
    }
    return frames;
}

class MenuRunPlay : public MenuRun {
protected:
    void SetUp() override {
        MenuRun::SetUp();
        if (IsSkipped()) return;
        frames_ = play_frames(run());
        ASSERT_GE(frames_.size(), static_cast<std::size_t>(kPlayFrames - 5)) << "play was not watched" << output();
    }
    // The frames of [from, to) that the watch saw.
    std::vector<std::pair<int, PlayFrame>> between(int from, int to) const {
        std::vector<std::pair<int, PlayFrame>> seen;
        for (auto it = frames_.lower_bound(from); it != frames_.end() && it->first < to; ++it) seen.push_back(*it);
        return seen;
    }
    std::map<int, PlayFrame> frames_;
};

// Before the stick moves, the character stands on the floor where it starts, and the camera
// settles behind it looking at it.
TEST_F(MenuRunPlay, TheCharacterStandsOnTheFloorWhereItStarts) {
    for (const auto& [n, f] : between(40, kWalkFrom)) {
        EXPECT_EQ(f.grounded, 1) << "frame " << n;
        EXPECT_NEAR(f.pos[1], kFloorY, 2.0f) << "frame " << n;
        EXPECT_NEAR(f.pos[0], 0.0f, 0.5f) << "frame " << n;
        EXPECT_NEAR(f.pos[2], kStartZ, 0.5f) << "frame " << n;
        EXPECT_GT(f.eye[2], f.pos[2]) << "the camera is not behind the character at frame " << n;
    }
}

// The stick walks the character toward the wall, on the floor, without passing it; it stops
// against the wall while the stick still pushes.
TEST_F(MenuRunPlay, TheStickWalksTheCharacterOnTheFloorUntilTheWallStopsIt) {
    const auto walk = between(kWalkFrom, kWalkTo);
    ASSERT_FALSE(walk.empty());
    bool walking = false;
    for (const auto& [n, f] : walk) {
        EXPECT_EQ(f.grounded, 1) << "frame " << n;
        EXPECT_NEAR(f.pos[1], kFloorY, 2.0f) << "frame " << n;
        EXPECT_GT(f.pos[2], kWallZ) << "the character passed the wall at frame " << n;
        walking = walking || f.mode == 1 || f.mode == 2;
    }
    EXPECT_TRUE(walking) << "the character never took a walking mode";
    EXPECT_LT(walk.back().second.pos[2], kStartZ - 250.0f) << "the character did not walk to the wall";
    const auto pushing = between(kWalkTo - 15, kWalkTo);
    ASSERT_FALSE(pushing.empty());
    for (const auto& [n, f] : pushing) {
        EXPECT_NEAR(f.pos[2], pushing.front().second.pos[2], 0.5f) << "the character still moves at frame " << n;
    }
    EXPECT_LT(pushing.front().second.pos[2], kWallZ + 20.0f) << "the character stopped short of the wall";
}

// A makes the character leave the floor, rise above its own height and land on the floor again.
TEST_F(MenuRunPlay, ACausesAJumpThatLandsOnTheFloor) {
    float highest = kFloorY;
    bool airborne = false;
    for (const auto& [n, f] : between(kJumpAt, kJumpAt + 60)) {
        highest = std::max(highest, f.pos[1]);
        airborne = airborne || f.grounded == 0;
    }
    EXPECT_TRUE(airborne) << "the character never left the floor";
    EXPECT_GT(highest, kFloorY + 30.0f);
    for (const auto& [n, f] : between(kJumpAt + 60, kPlayFrames)) {
        EXPECT_EQ(f.grounded, 1) << "frame " << n;
        EXPECT_NEAR(f.pos[1], kFloorY, 2.0f) << "frame " << n;
    }
}

// The camera follows: its target stays with the character (within a short lag), its eye comes
// along as the character walks away from it, and the target rises with the jump.
TEST_F(MenuRunPlay, TheCameraFollowsTheCharacter) {
    for (const auto& [n, f] : between(40, kPlayFrames)) {
        EXPECT_NEAR(f.target[0], f.pos[0], 10.0f) << "frame " << n;
        EXPECT_NEAR(f.target[2], f.pos[2], 60.0f) << "frame " << n;
        EXPECT_GT(f.eye[2], f.pos[2]) << "the camera is not behind the character at frame " << n;
        EXPECT_LT(f.eye[2] - f.pos[2], 500.0f) << "the camera fell behind at frame " << n;
    }
    const auto before = frames_.find(kWalkFrom - 5), after = frames_.find(kJumpAt - 5);
    ASSERT_TRUE(before != frames_.end() && after != frames_.end());
    EXPECT_LT(after->second.eye[2], before->second.eye[2] - 50.0f) << "the eye did not come along";
    float highest_target = 0.0f;
    for (const auto& [n, f] : between(kJumpAt, kJumpAt + 60)) highest_target = std::max(highest_target, f.target[1]);
    EXPECT_GT(highest_target, after->second.target[1] + 10.0f) << "the camera did not rise with the jump";
}

// Each creature the stage places is there from play's first watched frames to its end and leaves
// its first state (0); the erupting mound goes through its whole cycle (resting, trembling, the
// squash, the eruption) and rests again, its constants read from the cartridge.
TEST_F(MenuRunPlay, EachPlacedCreatureLeavesItsFirstStateAndStays) {
    const auto creatures = test::cartridge::placed_creatures();
    const auto seen = between(0, kPlayFrames);
    ASSERT_FALSE(seen.empty());
    std::vector<bool> left_first(creatures.size(), false);
    std::vector<int> mound_states;
    for (const auto& [n, f] : seen) {
        ASSERT_EQ(f.creatures.size(), creatures.size()) << "frame " << n;
        for (std::size_t i = 0; i < creatures.size(); i++) {
            EXPECT_NE(f.creatures[i], -1) << creatures[i].name << " is not there at frame " << n;
            left_first[i] = left_first[i] || f.creatures[i] > 0;
            if (std::string_view(creatures[i].name) == "erupting-mound" &&
                (mound_states.empty() || mound_states.back() != f.creatures[i])) {
                mound_states.push_back(f.creatures[i]);
            }
        }
    }
    for (std::size_t i = 0; i < creatures.size(); i++) {
        EXPECT_TRUE(left_first[i]) << creatures[i].name << " never left its first state";
        EXPECT_GT(seen.back().second.creatures[i], 0) << creatures[i].name << " is back in its first state at play's end";
    }
    // Resting, trembling, (the squash steps and the pause, a few frames the watch may not see,)
    // the eruption, resting again: in that order among the states the watch saw.
    const std::vector<int> cycle = {1, 2, 8, 1};
    auto next = cycle.begin();
    for (int state : mound_states) {
        if (next != cycle.end() && state == *next) ++next;
    }
    EXPECT_EQ(next, cycle.end()) << "the erupting mound did not go through its cycle";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        if (std::string(argv[i]) == "--update-goldens") g_update_goldens = true;
        if (std::string(argv[i]) == "--first-start") g_first_start = true;
    }
    const int status = RUN_ALL_TESTS();
    remove_run_folders();
    return status;
}
