// The game played from boot on the test cartridge, in one child process (the runtime runs once per
// process), and the checkpoints of that run, each a test: the game modes reached in order, no
// function reached that is not built, nothing reported by a bounds check (the data are well
// formed, so a report is a fault), every ROM read inside a block the cartridge placed, the frames'
// display lists decoded without unknown commands, the scripted input seen by the game, screenshots
// at chosen frames against their reviewed goldens, and the music each mode asks for heard.
//
// Goldens: goldens/<name>.png beside this file. Run with --update-goldens (tools/update-goldens.sh)
// to rewrite them from this run, and review the images before committing them.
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
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cartridge/stand_ins.hpp"
#include "cartridge_session.hpp"
#include "support/gpu_device.hpp"
#include "support/png_image.hpp"
#include "support/rom_files.hpp"

namespace {

using test::cartridge::ChosenFrame;
using test::cartridge::RunOptions;
using test::cartridge::ScriptedPress;

// The run: how far it goes, what it presses and what it shows. Later game issues extend it.
// The checkpoint: the logo scene (mode 99) runs its fades and its time and asks for mode 110;
// the attract scenes 110, 120 and 130 run with their models and ask for the next mode; mode 140
// fades in its figures and the large model, and Start (the console's Start, the scenes' action
// 12) skips through its skip object to the title, mode 100. The title brings in its opening
// model, and Start there brings in its figure, ramps the sky up and builds its backdrop; the run
// ends once the title has drawn its frames. No function the run reaches is unbuilt: kStopAt is
// empty, and the end mode's frames end the run.
const std::string kStopAt = "";
constexpr int kFrames = 5000;  // the most frames drawn before the run quits (the title begins near 2800 to 3000)
constexpr int kEndMode = 100, kFramesInEndMode = 420;
// The game modes the run passes through, in order; the run must reach each of them.
const std::vector<int> kExpectedModes = {99, 110, 120, 130, 140, 100};
// Left shoulder (the console's L) held for ten frames while the logo screen shows; Start held for
// ten frames once mode 140's figures have shown for a while, and again once the title's opening
// model has come in (each counted from its mode's first frame).
constexpr std::uint32_t kStart = 1u << SDL_CONTROLLER_BUTTON_START;
const std::vector<ScriptedPress> kScript = {{30, 1u << SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
                                            {40, 0},
                                            {150, kStart, 140},
                                            {160, 0, 140},
                                            {330, kStart, 100},
                                            {340, 0, 100}};
constexpr std::uint16_t kScriptedButton = 0x0020;  // the console's L
// The logo screen shown (the real program's run looks for this picture too), and fading out: the
// first frame built once the fade out has taken 20 of its 60 steps; the title's opening model,
// 300 VIs into the title (it comes in on the scene's 200th frame and stands until the press).
const std::vector<ChosenFrame> kScreenshots = {
    {175, "mode99_logo"}, {200, "mode99_fading_out", 20}, {300, "mode100_opening", -1, 100}};
// The shots taken while the screen fades: the frame shown may still lie a fade step or two from
// the golden's (the fade steps on the scheduler while the frame is built). Such a shot is
// compared with the golden scaled by the one brightness factor that fits it best; every pixel
// must still match the scaled golden, so a wrong picture fails as it would unscaled.
const std::vector<std::string> kFadingShots = {"mode99_fading_out"};
constexpr double kFadeFactorLimit = 4.0;  // the brightest and darkest a fading shot may be, relative to its golden
// The largest difference of a colour channel from the golden that a pixel may show.
constexpr int kPixelTolerance = 8;

bool g_update_goldens = false;

std::filesystem::path goldens_folder() { return std::filesystem::path(ZENTO_CARTRIDGE_GOLDENS); }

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

RunResult play_in_child() {
    RunResult result;
    result.folder = std::filesystem::temp_directory_path() / ("zento64-cartridge-" + std::to_string(::getpid()));
    std::filesystem::remove_all(result.folder);
    std::filesystem::create_directories(result.folder);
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
        options.frames = kFrames;
        options.end_mode = kEndMode;
        options.frames_in_end_mode = kFramesInEndMode;
        options.script = kScript;
        options.screenshots = kScreenshots;
        options.stand_ins = test::cartridge::kStandIns;
        options.stop_at = kStopAt;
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

class CartridgeRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") != nullptr) run_ = std::make_unique<RunResult>(play_in_child());
    }
    static void TearDownTestSuite() {
        // A failed run keeps its folder (report, output, screenshots) for a look, as every run does
        // with ZENTO_KEEP_CARTRIDGE_RUN set.
        const bool keep = ::testing::UnitTest::GetInstance()->Failed() || std::getenv("ZENTO_KEEP_CARTRIDGE_RUN") != nullptr;
        if (run_ && !keep) std::filesystem::remove_all(run_->folder);
        run_.reset();
    }
    void SetUp() override {
        if (!run_) GTEST_SKIP() << "DISPLAY is not set: the game's window needs an X server";
    }
    const RunResult& run() const { return *run_; }
    // What the run printed, for failure messages.
    std::string output() const { return "\nstdout:\n" + run_->out + "\nstderr:\n" + run_->err; }

    static std::unique_ptr<RunResult> run_;
};
std::unique_ptr<RunResult> CartridgeRun::run_;

TEST_F(CartridgeRun, TheGameReachesItsModesInOrder) {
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
    EXPECT_EQ(modes, kExpectedModes) << output();
}

// The run ends at its checkpoint's stop, the one function not built yet that the game reaches
// with this cartridge, or (no stop) once its frames are drawn, after drawing the frames the
// screenshots need; no other function not built is reached.
TEST_F(CartridgeRun, EndsAtItsStopWithoutReachingAnotherFunctionNotBuilt) {
    EXPECT_EQ(run().out.find("is not built yet"), std::string::npos) << output();
    EXPECT_EQ(run().err.find("is not built yet"), std::string::npos) << output();
    const auto stop = run().lines("stop");
    if (kStopAt.empty()) {
        EXPECT_TRUE(stop.empty()) << output();
        ASSERT_EQ(run().lines("end").size(), 1u) << "the run did not end after its frames" << output();
    } else {
        ASSERT_EQ(stop.size(), 1u) << "the run did not end at " << kStopAt << output();
        EXPECT_EQ(stop[0].at(1), kStopAt);
        EXPECT_TRUE(run().lines("end").empty()) << output();
    }
    EXPECT_EQ(run().lines("screenshot").size(), kScreenshots.size()) << output();
    EXPECT_EQ(run().status, 0) << output();
}

// Once the first frame is shown the scheduler ends the VI's blanking: the presents that follow
// show the game's pictures.
TEST_F(CartridgeRun, TheScreenIsShownOnceTheFirstFrameIs) {
    const auto presents = run().lines("presents");
    ASSERT_EQ(presents.size(), 1u) << output();
    EXPECT_GE(std::stoi(presents[0].at(1)), kScreenshots.back().frame / 2);
    EXPECT_GE(std::stoi(presents[0].at(2)), kScreenshots.back().frame / 2) << "the screen stayed blanked";
    EXPECT_EQ(std::stoi(presents[0].at(3)), 0) << "the screen was blanked again";
}

// The run's standard error holds only what the renderer says of this platform and of the
// microcode: anything else is a report of damaged data or a failure.
TEST_F(CartridgeRun, NothingIsReportedOnStandardError) {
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

TEST_F(CartridgeRun, TheValidationLayerReportsNothing) {
    for (const auto& w : run().lines("validation")) {
        std::string message;
        for (std::size_t i = 1; i < w.size(); i++) message += w[i] + " ";
        ADD_FAILURE() << message;
    }
}

TEST_F(CartridgeRun, EveryRomReadLiesInABlockTheCartridgePlaced) {
    for (const auto& w : run().lines("rom-read")) ADD_FAILURE() << "a read of " << w.at(2) << " bytes at " << w.at(1);
    EXPECT_FALSE(run().lines("rom-reads").empty()) << "no ROM read was seen";
}

TEST_F(CartridgeRun, TheFramesDisplayListsHoldOnlyKnownCommands) {
    for (const std::string& line : run().report) {
        if (line.rfind("list ", 0) == 0) ADD_FAILURE() << line;
    }
}

TEST_F(CartridgeRun, TheScriptedInputReachesTheGamesControllerRead) {
    bool seen = false;
    for (const auto& w : run().lines("input")) {
        const int frame = std::stoi(w.at(1));
        const auto buttons = static_cast<std::uint16_t>(std::stoul(w.at(2), nullptr, 16));
        if ((buttons & kScriptedButton) != 0) {
            seen = true;
            EXPECT_GE(frame, kScript[0].frame);
            EXPECT_LE(frame, kScript[1].frame + 2);
        }
    }
    EXPECT_TRUE(seen) << "the game never saw the scripted button";
}

// The sound: the music each mode of the run asks for (mode 140 its number 52, the title 17 once
// its opening model comes in), and the modes that play nothing at all (the logo scene asks for no
// music and plays no sound effect). Samples reach the capture as 16-bit values, finite by their
// kind; the program's run checks the float samples SDL's driver writes.
struct HeardMusic {
    int mode, number;
};
const std::vector<HeardMusic> kMusicHeard = {{140, 52}, {100, 17}};
const std::vector<int> kSilentModes = {99};
// A part where music plays keeps its level (about the mean, full scale 32,768) above this, a
// fortieth of full scale, which the cartridge's pieces pass some twice over and silence or a
// stuck value does not; its sample-to-sample movement stays below a tune's bound (noise or
// garbage comes near 1.4).
constexpr double kAudibleLevel = 800, kTuneMovement = 0.5;

TEST_F(CartridgeRun, TheSoundPathRunsAndEachModesMusicIsHeard) {
    const auto audio = run().lines("audio");
    ASSERT_EQ(audio.size(), 1u) << output();
    EXPECT_GT(std::stoull(audio[0].at(1)), 0u) << "no samples reached the audio interface";
    EXPECT_GE(std::stoi(audio[0].at(4)), 0) << "no sequence played";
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
    for (const int mode : kSilentModes) {
        const auto part = parts.find({mode, -1});
        ASSERT_NE(part, parts.end()) << "no sound came in mode " << mode << output();
        EXPECT_EQ(part->second.peak, 0) << "mode " << mode << " plays nothing, yet its sound is not silent";
    }
    for (const HeardMusic& music : kMusicHeard) {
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

TEST_F(CartridgeRun, ScreenshotsMatchTheirReviewedGoldens) {
    const auto shots = run().lines("screenshot");
    ASSERT_EQ(shots.size(), kScreenshots.size()) << output();
    for (const auto& w : shots) {
        const std::string& name = w.at(1);
        ASSERT_EQ(w.size(), 3u) << "screenshot " << name << ": " << w.at(2);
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
        if (std::find(kFadingShots.begin(), kFadingShots.end(), name) != kFadingShots.end()) {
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
        std::size_t off = 0;
        int worst = 0;
        for (std::size_t i = 0; i < got->size(); i++) {
            const double expected = i % 4 == 3 || !faded(i) ? (*want)[i] : std::min(255.0, (*want)[i] * factor);
            const int d = static_cast<int>(std::lround(std::abs(static_cast<double>((*got)[i]) - expected)));
            worst = std::max(worst, d);
            off += d > tolerance ? 1 : 0;
        }
        EXPECT_EQ(off, 0u) << name << ": " << off << " channels differ by more than " << tolerance
                           << " (worst " << worst << "); the screenshot is " << w.at(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++) {
        if (std::string(argv[i]) == "--update-goldens") g_update_goldens = true;
    }
    return RUN_ALL_TESTS();
}
