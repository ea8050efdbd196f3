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
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "n64os/graphics_config.hpp"
#include "run_plan.hpp"
#include "support/cartridge/creatures.hpp"
#include "support/picture_match.hpp"
#include "support/png_image.hpp"
#include "support/rom_files.hpp"

namespace {

using namespace cartridge_runs;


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

// Play, counted from mode 500's first frame: the character stands at the stage's first placement
// (0, 0, 120, facing the wall), the stick up (away from the camera) walks it toward the wall for
// 100 frames, which it reaches after some 70, and A makes it jump where it stopped. The camera
// eases toward its place (about a tenth of the way a frame): the shots come once it has settled.
// While the character stands the eye still creeps up by a hundredth of a unit a frame, which moves
// an edge across a pixel every few frames; the frame a shot shows may lie one game update from the
// chosen one, so the standing shot comes inside a run of frames that draw alike (mode frames 132
// to 135; at 145 the floor's far edge was a frame from moving down a pixel).
// The menu run's play lasts until the jump has landed and the camera has risen with it; the run
// that does not draw plays 900 frames, for the creatures the stage places (the erupting mound's
// cycle takes some 420). Between the shot at the wall and the jump, the menu run changes its
// graphics settings while the character stands (below).
constexpr int kWalkFrom = 150, kWalkTo = 250, kAtWallShot = 315;
constexpr int kSettingsFrom = kAtWallShot + 5, kSettingsStep = 20, kSettingsShotAfter = 12, kSettingsChangeCount = 11;
constexpr int kJumpAt = kSettingsFrom + kSettingsChangeCount * kSettingsStep + 10, kPlayFrames = kJumpAt + 100,
              kCreaturePlayFrames = 900;
constexpr int kStandingShot = 134;
constexpr float kWallZ = -200.0f, kStartZ = 120.0f, kFloorY = 0.0f;

// The menu run: the road into play (run_plan.hpp), then in play the walk to the wall and the jump.
// The run ends once play has drawn its frames.
const std::vector<ScriptedPress> kMenuScript = road_into_play_then({{kWalkFrom, 0, kPlayMode, 0, kUp},
                                                                    {kWalkTo, 0, kPlayMode},
                                                                    {kJumpAt, kA, kPlayMode},
                                                                    {kJumpAt + 6, 0, kPlayMode}});

// Then Start pauses play (the screen darkens, the pause screen opens with the picture of the
// character and brightens) and Start again resumes it (the screen darkens and brightens back into
// play), and the stick walks the character back from the wall toward the camera.
constexpr int kPauseAt = kPlayFrames + 10, kResumeAt = kPauseAt + 70, kWalkBackFrom = kResumeAt + 60,
              kWalkBackTo = kWalkBackFrom + 40, kMenuRunPlayFrames = kWalkBackTo + 20;
constexpr std::int16_t kDown = 32767;
std::vector<ScriptedPress> menu_run_script() {
    std::vector<ScriptedPress> script = kMenuScript;
    script.insert(script.end(), {{kPauseAt, kStart, kPlayMode},
                                 {kPauseAt + 6, 0, kPlayMode},
                                 {kResumeAt, kStart, kPlayMode},
                                 {kResumeAt + 6, 0, kPlayMode},
                                 {kWalkBackFrom, 0, kPlayMode, 0, kDown},
                                 {kWalkBackTo, 0, kPlayMode}});
    return script;
}
// The pause screen takes its input (it has brightened).
bool pause_screen_active(const std::uint8_t* rdram) {
    return game_state(rdram).current_mode() == kPlayMode && recomp::load_u8(rdram, game::kPauseMode) == 1 &&
           recomp::load_u8(rdram, game::kPauseScreenState) == 2;
}
// The menu's and play's watch, and in play the pause byte and the pause screen's state (-1 while
// it is not up): "... paused <byte> pause-screen <state>".
std::string menu_run_watch(const std::uint8_t* rdram) {
    std::string text = menu_watch(rdram);
    if (game_state(rdram).current_mode() != kPlayMode) return text;
    const int screen = recomp::load_u8(rdram, game::kPauseMode) == 1 ? recomp::load_u8(rdram, game::kPauseScreenState) : -1;
    return text + " paused " + std::to_string(game::PlayState(const_cast<std::uint8_t*>(rdram), game::kPlayState).pause()) +
           " pause-screen " + std::to_string(screen);
}
// The graphics settings changed at the wall, one after another, as the PC menu changes them (the
// record to the runtime, then to the file), each kSettingsStep frames after the one before: the
// anti-aliasing None, 2x, 4x and None again; the render resolution 2x, 4x, fit to the window; the
// aspect fitted to the window and back to 4:3; the window 960 x 540 and back to 640 x 360; the
// resolution back to the runs' 1x, with which the run goes on. kSettingsShotAfter frames after
// each change a shot shows what the window shows with it, and its golden is the shot at the same
// game time of a run that started with the settings the change leads to (kStartedRuns, which
// tools/update-goldens.sh plays): a change while the game runs shows the picture of a start with
// the value. Each value's settings file members, as a start with it reads them:
using Members = std::map<std::string, std::string>;
const Members kBase = {}, kFit = {{"render_resolution", "\"Auto\""}};
struct SettingsChange {
    const char* shot;
    void (*change)(n64os::renderer::GraphicsConfig& graphics);
    Members leads_to;
};
const std::array<SettingsChange, kSettingsChangeCount> kSettingsChanges = {{
    {"settings_msaa2x", [](n64os::renderer::GraphicsConfig& g) { g.antialiasing = 1; }, {{"antialiasing", "\"MSAA2X\""}}},
    {"settings_msaa4x", [](n64os::renderer::GraphicsConfig& g) { g.antialiasing = 2; }, {{"antialiasing", "\"MSAA4X\""}}},
    {"settings_msaa_none", [](n64os::renderer::GraphicsConfig& g) { g.antialiasing = 0; }, kBase},
    {"settings_resolution_2x", [](n64os::renderer::GraphicsConfig& g) { g.render_resolution = 1; },
     {{"render_resolution", "\"Original2x\""}}},
    {"settings_resolution_4x", [](n64os::renderer::GraphicsConfig& g) { g.render_resolution = 3; },
     {{"render_resolution", "\"Original4x\""}}},
    {"settings_resolution_fit", [](n64os::renderer::GraphicsConfig& g) { g.render_resolution = 2; }, kFit},
    {"settings_aspect_fit", [](n64os::renderer::GraphicsConfig& g) { g.aspect_ratio = 1; },
     {{"render_resolution", "\"Auto\""}, {"aspect_ratio", "\"Expand\""}}},
    {"settings_aspect_4x3", [](n64os::renderer::GraphicsConfig& g) { g.aspect_ratio = 0; }, kFit},
    {"settings_window_960", [](n64os::renderer::GraphicsConfig& g) { g.display_width = 960, g.display_height = 540; },
     {{"render_resolution", "\"Auto\""}, {"display_width", "960"}, {"display_height", "540"}}},
    {"settings_window_640", [](n64os::renderer::GraphicsConfig& g) { g.display_width = 640, g.display_height = 360; }, kFit},
    {"settings_resolution_1x", [](n64os::renderer::GraphicsConfig& g) { g.render_resolution = 0; }, kBase},
}};
int settings_change_frame(std::size_t k) { return kSettingsFrom + static_cast<int>(k) * kSettingsStep; }
std::vector<RdramPoke> settings_changes() {
    std::vector<RdramPoke> pokes;
    for (std::size_t k = 0; k < kSettingsChanges.size(); k++) {
        RdramPoke poke;
        // Each counts from play's first frame: they are due one after another.
        poke.frame = settings_change_frame(k);
        poke.mode = kPlayMode;
        poke.write = [k](std::uint8_t*) {
            zentorik::settings::PcSettings& settings = zentorik::settings::pc_settings();
            kSettingsChanges[k].change(settings.graphics);
            n64os::renderer::apply_graphics_config(settings.graphics);
            zentorik::settings::save();
        };
        poke.name = kSettingsChanges[k].shot;
        pokes.push_back(poke);
    }
    return pokes;
}
// The shots of the changes whose settings lead to these members (every one of them for none).
std::vector<ChosenFrame> settings_shots(const Members* leading_to = nullptr) {
    std::vector<ChosenFrame> shots;
    for (std::size_t k = 0; k < kSettingsChanges.size(); k++) {
        if (leading_to != nullptr && kSettingsChanges[k].leads_to != *leading_to) continue;
        shots.push_back({settings_change_frame(k) + kSettingsShotAfter, kSettingsChanges[k].shot, -1, kPlayMode});
    }
    return shots;
}
std::vector<std::string> settings_shot_names() {
    std::vector<std::string> names;
    for (const SettingsChange& c : kSettingsChanges) names.push_back(c.shot);
    return names;
}

// The menu run's shots: the menu's pages, play standing, at the wall, after each settings change and
// paused. In play (one frame a VI there): the character standing where it starts, and standing at
// the wall with the camera caught up; the walk and the jump are checked from RDRAM frame by frame.
std::vector<ChosenFrame> menu_run_shots() {
    std::vector<ChosenFrame> shots = {{10, "mode300_menu", -1, 0, menu_shown(0)},
                                      {12, "mode300_options", -1, 0, options_active},
                                      {kStandingShot, "mode500_standing", -1, kPlayMode},
                                      {kAtWallShot, "mode500_at_wall", -1, kPlayMode}};
    for (const ChosenFrame& shot : settings_shots(nullptr)) shots.push_back(shot);
    shots.push_back({8, "mode500_paused", -1, 0, pause_screen_active});
    return shots;
}
std::vector<std::string> menu_run_shifted_shots() {
    std::vector<std::string> names = {"mode500_standing", "mode500_at_wall"};
    for (const std::string& name : settings_shot_names()) names.push_back(name);
    return names;
}

const RunPlan kMenuRun = {
    .name = "MenuToPlay",
    .stop_at = "",
    .frames = 2400,
    .end_mode = 500,
    .frames_in_end_mode = kMenuRunPlayFrames,
    // While the menu saves, the current mode reads 2000 (no controller read starts).
    .expected_modes = kRoadIntoPlayModes,
    .script = menu_run_script(),
    // Page 0 once the menu has faded in, and the options screen before its cursor's row first
    // blinks off (32 frames after it opens). The pages with the bobbing pointer get no shot: where
    // the pointer is at a given frame moves with the game's lag.
    // In play (one frame a VI there): the character standing where it starts, and standing at the
    // wall with the camera caught up; the walk and the jump are checked from RDRAM frame by frame.
    // The pause screen once it has brightened, before its cursor's row first blinks off.
    .screenshots = menu_run_shots(),
    .fading_shots = {},
    .shifted_shots = menu_run_shifted_shots(),
    .music_heard = {},
    .silent_modes = {99},
    .save_file = road_into_play_save(),
    .watch = menu_run_watch,
    .pokes = settings_changes(),
    .compared_only = settings_shot_names(),
    .left_of_the_slope = settings_shot_names(),
};

// The runs that start with the settings the menu run's changes lead to, one for each value, each
// the menu run without the changes and with the shots of the changes that lead to its value alone
// (their goldens). They play only when the goldens are updated (no ctest names them).
std::vector<RunPlan> started_runs() {
    std::vector<RunPlan> runs;
    std::vector<Members> values;
    for (const SettingsChange& c : kSettingsChanges) {
        if (std::find(values.begin(), values.end(), c.leads_to) != values.end()) continue;
        values.push_back(c.leads_to);
        RunPlan plan = kMenuRun;
        plan.name = "MenuToPlayStartedWith" + std::string(c.shot).substr(std::string_view("settings").size());
        plan.settings = run_settings(c.leads_to);
        plan.screenshots = settings_shots(&c.leads_to);
        plan.shifted_shots = settings_shot_names();
        plan.pokes = {};
        plan.compared_only = {};
        runs.push_back(plan);
    }
    return runs;
}
const std::vector<RunPlan> kStartedRuns = started_runs();


// The menu run's road into play on the small stage once more, without drawing, and on for the 900
// frames the creatures the stage places need: each leaves its first state and stays.
const RunPlan kSmallStagePlay = headless_play_plan("PlayOnTheSmallStage", kMenuScript, kCreaturePlayFrames);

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
            // Another run writes it (a run that started with the setting this one changed to).
            if (std::find(plan().compared_only.begin(), plan().compared_only.end(), name) != plan().compared_only.end()) {
                continue;
            }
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
        const bool left_of_the_slope = std::find(plan().left_of_the_slope.begin(), plan().left_of_the_slope.end(), name) !=
                                       plan().left_of_the_slope.end();
        const auto compared_columns = static_cast<std::size_t>(left_of_the_slope ? kLeftOfTheSlope * sw : sw);
        std::size_t off = 0;
        int worst = 0;
        for (std::size_t i = 0; i < got->size(); i++) {
            if ((i / 4) % sw >= compared_columns) continue;
            int d = difference(i, i);
            if (d > tolerance && shifted && i % 4 != 3) {
                // The pixel may lie anywhere between the darkest and the brightest of its golden's
                // 3 x 3 neighbourhood (an edge a fraction of a pixel away blends its two sides).
                const test::ChannelRange range = test::neighbourhood_range(
                    *want, sw, sh, static_cast<std::int64_t>((i / 4) % sw), static_cast<std::int64_t>((i / 4) / sw), i % 4);
                const int v = (*got)[i];
                d = v < range.lo ? range.lo - v : v > range.hi ? v - range.hi : 0;
            }
            worst = std::max(worst, d);
            off += d > tolerance ? 1 : 0;
        }
        EXPECT_EQ(off, 0u) << name << ": " << off << " channels differ by more than " << tolerance
                           << " (worst " << worst << "); the screenshot is " << w.at(2);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CartridgeRun, ::testing::Values(&kAttractRun, &kMenuRun, &kSmallStagePlay),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });
std::vector<const RunPlan*> started_run_plans() {
    std::vector<const RunPlan*> plans;
    for (const RunPlan& plan : kStartedRuns) plans.push_back(&plan);
    return plans;
}
INSTANTIATE_TEST_SUITE_P(StartedRuns, CartridgeRun, ::testing::ValuesIn(started_run_plans()),
                         [](const ::testing::TestParamInfo<const RunPlan*>& info) { return info.param->name; });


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
    const auto before = frames_.find(kWalkFrom - 5), after = frames_.find(kAtWallShot);
    ASSERT_TRUE(before != frames_.end() && after != frames_.end());
    EXPECT_LT(after->second.eye[2], before->second.eye[2] - 50.0f) << "the eye did not come along";
    float highest_target = 0.0f;
    for (const auto& [n, f] : between(kJumpAt, kJumpAt + 60)) highest_target = std::max(highest_target, f.target[1]);
    EXPECT_GT(highest_target, after->second.target[1] + 10.0f) << "the camera did not rise with the jump";
}

// Start pauses play: the pause screen opens and takes its input while the character stays where
// it stood; Start again resumes play, and the stick walks the character again, on the floor.
TEST_F(MenuRunPlay, StartPausesPlayAndStartAgainResumesIt) {
    for (const auto& [n, f] : between(kPlayFrames - 20, kPauseAt)) EXPECT_EQ(f.state("paused"), 0) << "frame " << n;
    bool screen_up = false;
    const auto paused = between(kPauseAt + 2, kResumeAt);
    ASSERT_FALSE(paused.empty());
    for (const auto& [n, f] : paused) {
        EXPECT_EQ(f.state("paused"), 1) << "frame " << n;
        EXPECT_NEAR(f.pos[2], paused.front().second.pos[2], 0.01f) << "the character moved while paused, frame " << n;
        screen_up = screen_up || f.state("pause-screen") == 2;
    }
    EXPECT_TRUE(screen_up) << "the pause screen never took its input";
    const auto walk_back = between(kResumeAt + 50, kMenuRunPlayFrames);
    ASSERT_FALSE(walk_back.empty());
    for (const auto& [n, f] : walk_back) {
        EXPECT_EQ(f.state("paused"), 0) << "frame " << n;
        EXPECT_EQ(f.state("pause-screen"), -1) << "frame " << n;
        EXPECT_EQ(f.grounded, 1) << "frame " << n;
    }
    EXPECT_GT(walk_back.back().second.pos[2], walk_back.front().second.pos[2] + 40.0f) << "the stick walked nothing after the resume";
}

// Each creature the stage places is there from play's first watched frames to its end and leaves
// its first state (0); the erupting mound goes through its whole cycle (resting, trembling, the
// squash, the eruption) and rests again, its constants read from the cartridge.
using PlayOnTheSmallStage = OneRun<kSmallStagePlay>;

TEST_F(PlayOnTheSmallStage, EachPlacedCreatureLeavesItsFirstStateAndStays) {
    const auto creatures = test::cartridge::placed_creatures();
    const std::map<int, PlayFrame> frames = play_frames(run());
    ASSERT_GE(frames.size(), static_cast<std::size_t>(kCreaturePlayFrames - 5)) << "play was not watched" << output();
    std::vector<std::pair<int, PlayFrame>> seen(frames.begin(), frames.lower_bound(kCreaturePlayFrames));
    ASSERT_FALSE(seen.empty());
    std::vector<bool> left_first(creatures.size(), false);
    for (const auto& [n, f] : seen) {
        ASSERT_EQ(f.things.size(), creatures.size()) << "frame " << n;
        for (std::size_t i = 0; i < creatures.size(); i++) {
            const int state = f.state(creatures[i].name);
            EXPECT_NE(state, -1) << creatures[i].name << " is not there at frame " << n;
            left_first[i] = left_first[i] || state > 0;
        }
    }
    for (std::size_t i = 0; i < creatures.size(); i++) {
        EXPECT_TRUE(left_first[i]) << creatures[i].name << " never left its first state";
        EXPECT_GT(seen.back().second.state(creatures[i].name), 0) << creatures[i].name << " is back in its first state at play's end";
    }
    // Resting, trembling, the squash steps and the pause, the eruption, resting again.
    const std::vector<int> mound_states = states_of(play_updates(run()), "erupting-mound");
    EXPECT_TRUE(in_order(mound_states, {1, 2, 3, 4, 5, 6, 7, 8, 1}))
        << "the erupting mound did not go through its cycle: " << listed(mound_states);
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
