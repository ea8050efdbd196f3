#pragma once

// What the runs of the game on the test cartridge share: a run's plan, its result as its report
// holds it, the fixtures of the checkpoints (CartridgeRun, over every plan; OneRun, over one), the
// conditions on RDRAM that scripts wait for, the watch of play and the road from the logo scene
// into play through the menu. Each run plays in a child process of its own (the runtime runs once
// per process), the first time a test needs it. A source of runs declares its plans, instantiates
// CartridgeRun over them and adds its own checkpoints as tests of OneRun fixtures; a plan that does
// not draw is named "Play..." (its ctest's filter), as are its fixtures.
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
#include "support/cartridge/stage.hpp"
#include "support/cartridge/test_stage.hpp"
#include "cartridge/run_settings.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/player_records.hpp"
#include "settings/pc_settings.hpp"

namespace cartridge_runs {

using test::cartridge::ChosenFrame;
using test::cartridge::RdramPoke;
using test::cartridge::RunOptions;
using test::cartridge::ScriptedPress;

inline constexpr std::uint32_t kStart = 1u << SDL_CONTROLLER_BUTTON_START;

// A mode of a run and the music number it plays.
struct HeardMusic {
    int mode, number;
};

// One run of the game on the cartridge: how far it goes, what it presses, what it writes into the
// game's memory and what it shows. Each run plays in a child process of its own and every
// checkpoint of CartridgeRun is a test over each run; a run's own checkpoints are tests of a
// fixture of its own.
struct RunPlan {
    std::string name;
    // The function not built yet at which the run is expected to end, or none: the run then ends
    // once it has drawn frames_in_end_mode frames in end_mode, frames bounding it (with 0, as soon
    // as the game is in end_mode, before it draws there; the report's mode line names it).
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
    // Whether the run draws: a run without screenshots plays without the renderer (no GPU, no X
    // server), at the game's own pace. Such a plan's name begins with "Play" (its ctest's filter).
    bool draw = true;
    // What the run writes into the game's memory between two frames, in order (a boss's hit
    // points set to zero, a stage to enter).
    std::vector<RdramPoke> pokes = {};
    // When set: the run's cartridge holds this stage in place of the registered one of its number
    // (test::cartridge::play_stage_in_place), and its frames are read with it.
    const test::cartridge::TestStage* stage_in_place = nullptr;
    // The PC settings file the run starts with; the runs' own (run_settings()) when empty.
    std::string settings = "";
    // Shots compared with goldens that other runs write: the picture after a setting changed in
    // this run is the picture of a run that started with that setting. Updating the goldens leaves
    // them as those runs wrote them.
    std::vector<std::string> compared_only = {};
    // Shots of play compared left of the small stage's slope (kLeftOfTheSlope of the width), which
    // moves on its own at the right: after a settings change (the pipelines or targets made again,
    // the window resized) the frame a shot shows may lie a game update from its golden's.
    std::vector<std::string> left_of_the_slope = {};
};
inline constexpr double kLeftOfTheSlope = 430.0 / 640.0;

// ---- conditions on the game's memory, and the road into play ----

// The run's save file: the console's save image, where the runtime keeps it in the run's folder.
inline std::filesystem::path save_path(const std::filesystem::path& folder) {
    return folder / "saves" / (std::string(zentorik::app::kGameId) + ".bin");
}

inline game::GameState game_state(const std::uint8_t* rdram) {
    return game::GameState(const_cast<std::uint8_t*>(rdram), game::kGameState);
}

// The first object in use that runs the behaviour, if any.
inline std::optional<game::GameObject> object_running(const std::uint8_t* rdram, std::uint32_t callback) {
    auto* memory = const_cast<std::uint8_t*>(rdram);
    for (std::uint32_t slot = 0; slot < game::kGameObjects.count(); slot++) {
        const auto o = game::GameObject::element(memory, game::kGameObjects, slot);
        if (o.in_use() != 0 && o.callback() == callback) return o;
    }
    return std::nullopt;
}

// A scene's skip object waits for its press: Start now ends the scene.
inline bool skip_object_waits(const std::uint8_t* rdram) {
    const auto skip = object_running(rdram, game::address_of::func_80028024);
    return skip && skip->state() == 0;
}

// The title takes its second press: the prompt pulses and its second press is open.
inline bool title_takes_second_press(const std::uint8_t* rdram) {
    const auto gs = game_state(rdram);
    return gs.current_mode() == game::GameState::kModeButtonWait && gs.mode_step() == 2 && (gs.title_bits() & 0x02) != 0;
}

// The menu on a page, once the page's first frame has run (its set-up done).
// (The start prompt, page 3, keeps its entry byte at 0.)
inline test::cartridge::RdramCondition menu_page(int page, int cursor = -1) {
    return [page, cursor](const std::uint8_t* rdram) {
        const auto gs = game_state(rdram);
        const int entry = page == 3 ? 0 : 1;
        return gs.current_mode() == game::GameState::kModeMenu && gs.mode_step() == 8 &&
               recomp::load_u8(rdram, game::kMenuPage) == page && recomp::load_u8(rdram, game::kPageEntry) == entry &&
               (cursor < 0 || recomp::load_u8(rdram, game::kSlotCursor) == cursor);
    };
}
// The page shown in full: the screen's fade is over.
inline test::cartridge::RdramCondition menu_shown(int page) {
    return [page](const std::uint8_t* rdram) {
        return menu_page(page)(rdram) &&
               game::ScreenFade(const_cast<std::uint8_t*>(rdram), game::kScreenFade).state() == game::ScreenFade::kIdle;
    };
}
// Page 0 again, after the erase: the slot's record is a fresh one and the cursor on the slot.
inline bool slot_erased(const std::uint8_t* rdram) {
    return menu_page(0, 0)(rdram) &&
           game::SaveSlot::element(const_cast<std::uint8_t*>(rdram), game::kSaveSlots, 1).started_progress() == 0;
}
// The options screen takes its input (it has faded in).
inline bool options_active(const std::uint8_t* rdram) {
    return game_state(rdram).current_mode() == game::GameState::kModeMenu && recomp::load_u8(rdram, game::kOptionsState) == 2;
}

inline constexpr std::int16_t kFirstSceneMode = 151, kPlayMode = 500;

// The first scene of play (mode 151) lets its skip object wait: Start leads to play.
inline bool first_scene_skip_waits(const std::uint8_t* rdram) {
    return game_state(rdram).current_mode() == kFirstSceneMode && skip_object_waits(rdram);
}

// A thing a stage places or a spawn it watches, as the watch finds it: by its name and its type,
// or (type 0) the behaviour it runs, and the word of its object that holds its state.
struct WatchedThing {
    std::string_view name;
    std::uint32_t type;
    std::uint32_t callback = 0;
    std::uint32_t state_word = game::GameObject::kState;
};
// The things a stage places: on stage 13 the creatures, on a registered test stage its things
// and then the spawns it watches.
inline std::vector<WatchedThing> placed_things(std::uint32_t stage) {
    std::vector<WatchedThing> things;
    if (stage == test::cartridge::kPlayStage) {
        for (const auto& creature : test::cartridge::placed_creatures()) things.push_back({creature.name, creature.type});
    } else if (const test::cartridge::TestStage* test_stage = test::cartridge::find_test_stage(stage)) {
        for (std::size_t i = 0; i < test_stage->things.size(); i++) {
                things.push_back({test_stage->things[i].name, test::cartridge::test_stage_thing_type(*test_stage, i), 0,
                              test_stage->things[i].state_word});
        }
        for (const auto& spawn : test_stage->spawns) things.push_back({spawn.name, spawn.type, spawn.callback, spawn.state_word});
    }
    return things;
}

// The stage in play, the state and hit points of each thing it places or spawn it watches, and
// each word it watches ("stage <n> things <name> <state> <hit points> ... <word name> <value> ...",
// "- -" for a thing no object in use matches: the first of its type, or of its behaviour).
inline std::string thing_states(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    const std::uint32_t stage = game::PlayState(m, game::kPlayState).stage();
    std::string text = "stage " + std::to_string(stage) + " things";
    for (const WatchedThing& thing : placed_things(stage)) {
        std::string state = "- -";
        for (std::uint32_t s = 0; s < game::kGameObjects.count(); s++) {
            const auto o = game::GameObject::element(m, game::kGameObjects, s);
            if (o.in_use() != 0 && (thing.type != 0 ? o.type() == thing.type : o.callback() == thing.callback)) {
                state = std::to_string(recomp::load_s32(rdram, o.address() + thing.state_word)) + " " +
                        std::to_string(o.hit_points());
                break;
            }
        }
        text += " " + std::string(thing.name) + " " + state;
    }
    if (const test::cartridge::TestStage* test_stage = test::cartridge::find_test_stage(stage)) {
        for (const test::cartridge::WatchedWord& word : test_stage->watched_words) {
            const std::int64_t value = word.bytes == 1   ? recomp::load_u8(rdram, word.address)
                                       : word.bytes == 2 ? recomp::load_u16(rdram, word.address)
                                                         : recomp::load_s32(rdram, word.address);
            text += " " + std::string(word.name) + " " + std::to_string(value);
        }
    }
    return text;
}

// The player in play: its place, player mode and ground contact, the camera's eye and target,
// the stage and its things' states ("play x y z mode grounded eye x y z target x y z stage n
// things name state hit-points ...").
inline std::string play_watch(const std::uint8_t* rdram) {
    auto* m = const_cast<std::uint8_t*>(rdram);
    const game::PlayState play(m, game::kPlayState);
    const std::int16_t slot = game::CharacterRecord::element(m, game::kCharacterRecords, play.current_character()).object_slot();
    if (slot < 0 || slot >= static_cast<std::int16_t>(game::kGameObjects.count())) return "play none " + thing_states(rdram);
    const auto o = game::GameObject::element(m, game::kGameObjects, static_cast<std::uint32_t>(slot));
    const game::CameraState camera(m, game::kCameraState);
    char text[256];
    std::snprintf(text, sizeof text, "play %.2f %.2f %.2f %u %d eye %.2f %.2f %.2f target %.2f %.2f %.2f", o.pos(0),
                  o.pos(1), o.pos(2), unsigned{o.player_mode()}, int{game::PlayerObject(m, o.address()).grounded()},
                  camera.eye(0), camera.eye(1), camera.eye(2), camera.target(0), camera.target(1), camera.target(2));
    return std::string(text) + " " + thing_states(rdram);
}

// The menu's state, page and cursor, the watch of the menu run (also while the menu saves: the
// current mode then reads 2000).
inline std::string menu_watch(const std::uint8_t* rdram) {
    if (game_state(rdram).current_mode() == kPlayMode) return play_watch(rdram);
    const auto gs = game_state(rdram);
    const bool saving = gs.current_mode() == game::GameState::kSaveMessageMode &&
                        recomp::load_u32(rdram, game::kModeBeforeSave) == static_cast<std::uint32_t>(game::GameState::kModeMenu);
    if (gs.current_mode() != game::GameState::kModeMenu && !saving) return "";
    return "menu " + std::to_string(gs.mode_step()) + " " + std::to_string(recomp::load_u8(rdram, game::kMenuPage)) + " " +
           std::to_string(recomp::load_u8(rdram, game::kSlotCursor));
}

// The save the road into play starts from (support/cartridge/menu.hpp): files 1 and 2 played,
// files 3 and 4 never started. The road erases file 2 and starts a new game in it.
using test::cartridge::kSaveFileBytes;
using test::cartridge::kStartingSlots;
using test::cartridge::SlotContents;
inline constexpr int kErasedSlot = 1;

inline constexpr std::uint32_t kA = 1u << SDL_CONTROLLER_BUTTON_A, kL = 1u << SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
inline constexpr std::int16_t kRight = 32767, kUp = -32767;
// The modes of the road into play, in order (while the menu saves, the current mode reads 2000).
inline const std::vector<int> kRoadIntoPlayModes = {99, 100, 300, 2000, 300, 151, 500};

// The road from the logo scene into play on the small stage (mode 500), over the save the menu
// run starts with (road_into_play_save()): the logo scene skipped as soon as its skip object waits,
// the title's two Start presses, then in the menu: L opens the erase road, the stick moves to file
// 2, A chooses it and A confirms; the menu writes the slot through the save thread and comes back
// to page 0; the stick moves to file 2 again and A starts it (the slide, the prompt), A on the
// prompt of a file never started opens the options screen before its first game, and A there
// starts the new game: mode 151, the first scene of play on the small stage (the road to the first
// scene ends there), whose skip object Start ends as soon as it waits, into play (mode 500). A
// run's own presses in play follow, keyed to mode 500 (ScriptedPress::mode).
inline std::vector<ScriptedPress> road_to_the_first_scene() {
    return {{0, kStart, 0, 0, 0, skip_object_waits, "logo-skip"},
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
            {40, 0}};
}
inline std::vector<ScriptedPress> road_into_play() {
    std::vector<ScriptedPress> road = road_to_the_first_scene();
    road.push_back({0, kStart, 0, 0, 0, first_scene_skip_waits, "first-scene-skip"});
    road.push_back({10, 0});
    return road;
}
// The save the road starts from, the console's save image.
inline std::vector<std::uint8_t> road_into_play_save() { return test::cartridge::starting_save_file(); }
// The road and then a run's own presses.
inline std::vector<ScriptedPress> road_into_play_then(const std::vector<ScriptedPress>& in_play) {
    std::vector<ScriptedPress> script = road_into_play();
    script.insert(script.end(), in_play.begin(), in_play.end());
    return script;
}

inline constexpr double kFadeFactorLimit = 4.0;  // the brightest and darkest a fading shot may be, relative to its golden
// The largest difference of a colour channel from the golden that a pixel may show.
inline constexpr int kPixelTolerance = 8;

inline bool g_update_goldens = false;
// --first-start: the runs play at the first start's settings (no settings file), as the cartridge
// program does, and their shots are compared with (or, with --update-goldens, written as) the
// program's goldens alone: the shots the program's test looks for, in goldens/program/.
inline bool g_first_start = false;
inline const std::vector<std::string> kProgramShots = {"mode99_logo", "mode100_opening"};

inline std::filesystem::path goldens_folder() {
    const std::filesystem::path folder(ZENTO_CARTRIDGE_GOLDENS);
    return g_first_start ? folder / "program" : folder;
}

struct RunResult {
    std::filesystem::path folder;
    const test::cartridge::TestStage* stage_in_place = nullptr;  // the plan's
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

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using test::cartridge::run_settings;

inline RunResult play_in_child(const RunPlan& plan) {
    RunResult result;
    result.stage_in_place = plan.stage_in_place;
    result.folder = std::filesystem::temp_directory_path() /
                    ("zento64-cartridge-" + std::to_string(::getpid()) + "-" + plan.name);
    std::filesystem::remove_all(result.folder);
    std::filesystem::create_directories(result.folder);
    if (!g_first_start) {
        std::ofstream(result.folder / "zentorik_pc_settings.json") << (plan.settings.empty() ? run_settings() : plan.settings);
    }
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
        test::select_software_vulkan_driver(test::SoftwareDriverWork::kDrawBound);
        test::cartridge::play_stage_in_place(plan.stage_in_place);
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
        options.draw = plan.draw;
        options.pokes = plan.pokes;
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
inline std::map<const RunPlan*, std::unique_ptr<RunResult>>& runs() {
    static std::map<const RunPlan*, std::unique_ptr<RunResult>> played;
    return played;
}
inline const RunResult* run_of(const RunPlan& plan) {
    if (plan.draw && std::getenv("DISPLAY") == nullptr) return nullptr;
    std::unique_ptr<RunResult>& played = runs()[&plan];
    if (!played) played = std::make_unique<RunResult>(play_in_child(plan));
    return played.get();
}
inline void remove_run_folders() {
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

// The play lines of a run's watch (play_watch), by frame.
struct PlayFrame {
    float pos[3];
    unsigned mode;
    int grounded;
    float eye[3], target[3];
    int game_mode = -1;  // the game mode of the frame (-1 for an update's reading)
    int stage = -1;      // the stage in play
    // Each thing the stage places and each spawn a test stage watches (placed_things) by its
    // name: its state, -1 for none in use, and its hit points (0 for none in use); and each word
    // the stage watches by its name: its value.
    std::map<std::string, int, std::less<>> things, hit_points;

    // The state of the thing of that name (or the value of the watched word), -1 when no object
    // of its type is in use or the stage places no such thing.
    int state(std::string_view name) const {
        const auto it = things.find(name);
        return it == things.end() ? -1 : it->second;
    }
    int hit_points_of(std::string_view name) const {
        const auto it = hit_points.find(name);
        return it == hit_points.end() ? 0 : it->second;
    }
};
inline constexpr std::size_t kPlayFields = 16;  // the kind, the frame, "play" and the 13 values

// The stages as the run had them, while its lines are read.
struct StageInPlace {
    explicit StageInPlace(const RunResult& run) : before(test::cartridge::play_stage_in_place(run.stage_in_place)) {}
    ~StageInPlace() { test::cartridge::play_stage_in_place(before); }
    const test::cartridge::TestStage* before;
};

// One watch or update line of play_watch's words, or nothing for another line.
inline std::optional<PlayFrame> play_line(const std::vector<std::string>& w) {
    if (w.size() < kPlayFields || w[2] != "play") return std::nullopt;
    PlayFrame f{};
    for (int i = 0; i < 3; i++) {
        f.pos[i] = std::stof(w[3 + i]);
        f.eye[i] = std::stof(w[9 + i]);
        f.target[i] = std::stof(w[13 + i]);
    }
    f.mode = static_cast<unsigned>(std::stoul(w[6]));
    f.grounded = std::stoi(w[7]);
    std::size_t at = kPlayFields;
    if (w.size() > at + 2 && w[at] == "stage" && w[at + 2] == "things") {
        f.stage = std::stoi(w[at + 1]);
        const std::size_t watched = placed_things(static_cast<std::uint32_t>(f.stage)).size();
        at += 3;
        for (std::size_t i = 0; i < watched && at + 2 < w.size(); i++, at += 3) {
            const bool absent = w[at + 1] == "-";
            f.things[w[at]] = absent ? -1 : std::stoi(w[at + 1]);
            f.hit_points[w[at]] = absent ? 0 : std::stoi(w[at + 2]);
        }
        // A run's own watch may go on with name-value pairs, read as states.
        for (; at + 1 < w.size(); at += 2) f.things[w[at]] = w[at + 1] == "-" ? -1 : std::stoi(w[at + 1]);
    }
    return f;
}

// The first frame the renderer received in play (mode 500), or -1.
inline int first_play_frame(const RunResult& run) {
    for (const auto& w : run.lines("frame")) {
        if (std::stoi(w.at(3)) == kPlayMode) return std::stoi(w.at(1));
    }
    return -1;
}

// The frames counted from mode 500's first frame; with a stage given, only the frames on that
// stage, counted from the first of them.
inline std::map<int, PlayFrame> play_frames(const RunResult& run, int stage = -1) {
    const StageInPlace in_place(run);
    std::map<int, int> modes;
    for (const auto& w : run.lines("frame")) modes[std::stoi(w.at(1))] = std::stoi(w.at(3));
    int start = first_play_frame(run);
    std::map<int, PlayFrame> frames;
    for (const auto& w : run.lines("watch")) {
        if (start < 0) break;
        std::optional<PlayFrame> f = play_line(w);
        if (!f) continue;
        const int frame = std::stoi(w[1]);
        f->game_mode = modes.contains(frame) ? modes[frame] : -1;
        if (stage >= 0) {
            if (f->stage != stage) continue;
            if (frames.empty()) start = frame;
        }
        frames[frame - start] = std::move(*f);
    }
    return frames;
}

// What the watch read after every update of play from its first frame on (each reading that
// differs from the one before), in order; with a stage given, only the readings on that stage.
// Every state a thing passes through is here, also one that lasts one update.
inline std::vector<PlayFrame> play_updates(const RunResult& run, int stage = -1) {
    const StageInPlace in_place(run);
    const int start = first_play_frame(run);
    std::vector<PlayFrame> updates;
    for (const auto& w : run.lines("update")) {
        if (start < 0 || std::stoi(w.at(1)) < start) continue;
        std::optional<PlayFrame> f = play_line(w);
        if (f && (stage < 0 || f->stage == stage)) updates.push_back(std::move(*f));
    }
    return updates;
}

// The states (or watched words) a thing went through, update by update, each once in the order
// it came; whether the wanted ones come in that order among them (others between them allowed);
// and a list of them for a message.
inline std::vector<int> states_of(const std::vector<PlayFrame>& updates, std::string_view name) {
    std::vector<int> seen;
    for (const PlayFrame& f : updates) {
        if (seen.empty() || seen.back() != f.state(name)) seen.push_back(f.state(name));
    }
    return seen;
}
inline bool in_order(const std::vector<int>& seen, const std::vector<int>& wanted) {
    std::size_t at = 0;
    for (const int s : seen) {
        if (at < wanted.size() && s == wanted[at]) at++;
    }
    return at == wanted.size();
}
inline std::string listed(const std::vector<int>& v) {
    std::string text;
    for (const int s : v) text += std::to_string(s) + " ";
    return text;
}

// ---- the road into a test stage ----

// A stage change as play makes it (an exit's request): play kind 0, the next stage, and the
// request to leave after the exit's retraces. Play's next init loads that stage.
inline constexpr std::uint32_t kLeaveRetraces = 20;
inline void ask_play_to_enter(std::uint8_t* rdram, std::uint32_t stage) {
    const game::PlayState play(rdram, game::kPlayState);
    play.set_play_kind(0);
    play.set_next_stage(static_cast<std::uint16_t>(stage));
    const game::GameState state(rdram, game::kGameState);
    state.set_leave_request(1);
    state.set_leave_retraces(kLeaveRetraces);
}

// In play on the small stage (stage 13 in mode 500).
inline bool playing_on_the_small_stage(const std::uint8_t* rdram) {
    return game_state(rdram).current_mode() == kPlayMode &&
           game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).stage() == test::cartridge::kPlayStage;
}

// The frames of play on the small stage before the stage change, and those the change itself
// takes at most (the exit's retraces, play's leave and the next stage's load), beyond the frames
// asked for on the stage.
inline constexpr int kFramesBeforeStageChange = 30, kStageChangeFrames = 150;

// A plan that does not draw over the road into play (with the save it starts from): the script,
// then frames_in_play frames in play (mode 500); its watch is play_watch (the menu's state before).
inline RunPlan headless_play_plan(std::string name, std::vector<ScriptedPress> script, int frames_in_play) {
    return RunPlan{
        .name = std::move(name),
        .stop_at = "",
        .frames = 2400 + frames_in_play,
        .end_mode = kPlayMode,
        .frames_in_end_mode = frames_in_play,
        .expected_modes = kRoadIntoPlayModes,
        .script = std::move(script),
        .screenshots = {},
        .fading_shots = {},
        .shifted_shots = {},
        .music_heard = {},
        .silent_modes = {99},
        .save_file = road_into_play_save(),
        .watch = menu_watch,
        .draw = false,
    };
}

// A plan that does not draw: the road into play on the small stage (road_into_play), then,
// kFramesBeforeStageChange frames into it, the stage change to the registered test stage, and
// `frames` frames of play there. Read its frames on the stage with
// play_frames(run, stage) and each thing's state there with PlayFrame::state(name). Its name is
// "PlayStage<n>" (the ctest cartridge_stage_tests runs those).
inline RunPlan stage_play_plan(std::uint32_t stage, int frames) {
    // Play's second init keeps the mode at 500: the modes are the road's.
    RunPlan plan = headless_play_plan("PlayStage" + std::to_string(stage), road_into_play(),
                                      kFramesBeforeStageChange + kStageChangeFrames + frames);
    plan.pokes = {{kFramesBeforeStageChange, playing_on_the_small_stage,
                   [stage](std::uint8_t* rdram) { ask_play_to_enter(rdram, stage); }, "enter-stage-" + std::to_string(stage)}};
    return plan;
}

}  // namespace cartridge_runs
