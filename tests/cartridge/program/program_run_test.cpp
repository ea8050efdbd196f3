// The real program on the test cartridge, as a user starts it: zento64 built for the cartridge's
// digest (with the runs' stand-ins for the functions not built yet, stand_ins.hpp), copied with the
// cartridge into a fresh folder and started there in a window of the test command's X server, its
// sound going to SDL's disk audio driver. The script presses the console's L through its keyboard
// binding while the logo scene shows, as the in-process run does with its gamepad. The window must
// show the logo scene (the in-process run's golden of it, within the same per-pixel tolerance);
// then Start, pressed through its key, skips the attract scenes to the title, and the window must
// show the title's opening model (the in-process run's golden too). The sound written must be
// well-formed and, once the title plays its music, audible; nothing but the expected lines may
// appear on standard error, and closing the window must end the program with status 0. A start
// whose logo scene passed before the driver, compiling into an empty on-disk cache, drew any of it
// is followed by another (see kLogoPassed); where every start misses it, the title alone is checked.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cartridge/program/cartridge_program.hpp"
#include "program/x11_client.hpp"
#include "support/picture_match.hpp"
#include "support/png_image.hpp"
#include "support/program_validation.hpp"
#include "support/rom_files.hpp"
#include "support/software_driver.hpp"
#include "support/x11_window.hpp"

namespace {

using namespace std::chrono_literals;

// The program keeps no pipeline cache, so its first frames wait for their pipelines to be
// compiled on the software driver: on a loaded machine that takes tens of seconds. Each wait below
// ends as soon as what it waits for has happened; the limits only bound a run that went wrong.
// On two busy processors with an empty driver cache the title's first frames took over a minute;
// on eight processors kept busy by other work, the driver's rasteriser threads drew so slowly
// that the logo took over two and a half minutes to show; on two processors whose neighbours
// were all busy, with an empty driver cache, logo and title together took over five minutes; on
// two processors with an empty driver cache and nothing else running, the logo came after 280 s.
constexpr auto kWindowTimeout = 60s;      // the renderer's set-up compiles its pipelines
constexpr auto kLogoTimeout = 420s;       // how long the window may take to show it
constexpr auto kTitleTimeout = 300s;      // and the title, once Start was pressed
constexpr auto kQuitTimeout = 60s;        // a frame being drawn (its pipelines compiled) ends first
// The game's time runs on the VI clock while the driver compiles: the logo scene's three and a half
// seconds can pass before the first of its frames is drawn. Once the window has shown the game's
// pictures (of the golden's size and brightness) for this long without the logo, the logo scene is
// over: that start has filled the driver's cache, and the program is started again, up to kStarts
// in all (the last goes on to the title all the same, see logo_passed_unseen below). The program
// starts with a driver cache of the test's own, empty as on a fresh machine, so that every run
// begins as a user's first start does, whatever the test command's other programs
// left in the user's cache (the same uber shaders in other draw states: there the driver found the
// pipelines and compiled the logo's variants only as the game drew them). On the software
// rasteriser the program draws through specialised pipelines only (the uber shader's per-state
// compiles at the draw made first starts miss the scene), and on two quiet processors the logo
// shows after 3 to 5 s; a start that still misses it is the loaded machine's.
constexpr auto kLogoPassed = 15s;
constexpr int kStarts = 5;
constexpr int kPixelTolerance = 8;
constexpr double kLeastFadeLevel = 0.5;
constexpr const char* kLogoGolden = "mode99_logo.png";
// The title's opening model, which comes in on the title's 200th frame and stands until Start.
constexpr const char* kTitleGolden = "mode100_opening.png";
// The scripted key: the console's L (the in-process run's scripted button) on its default binding,
// pressed this long after the game's start (and held for a few frames).
constexpr unsigned long kScriptedKey = XK_q;
constexpr auto kPressAfter = 1s;
// Start's default binding (the scenes' action 12): once the logo scene shows, it skips the attract
// scenes to the title through the scene's skip object.
constexpr unsigned long kStartKey = XK_Return;
// The logo scene plays nothing (the in-process run checks that it is exactly silent); the title
// plays its music as it comes in, so a run that reached it wrote sound louder than this share of
// full scale.
constexpr float kAudibleLevel = 0.03f;
constexpr auto kMusicPlays = 3s;
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How many channels of a picture lie further than the tolerance from the golden (none: the picture
// shows it; SIZE_MAX: another size, or a brightness outside the fades' range). With `fades`, the
// golden may also be shown at a lower brightness, as the scene's fades show it, at least
// kLeastFadeLevel of it (the logo scene's whole length, not only its moment at full brightness, so
// that a loaded machine's slower frames still show it).
std::size_t channels_off(const std::vector<std::uint8_t>& picture, const std::vector<std::uint8_t>& golden,
                         std::uint32_t width, std::uint32_t height, bool fades) {
    const test::PictureDifference d = test::compare_picture(
        picture, golden, width, height, {.channel = kPixelTolerance, .fades = fades, .least_fade = kLeastFadeLevel});
    return d.comparable ? d.off : SIZE_MAX;
}

// The samples SDL's disk driver wrote (the program's output format: stereo float32).
std::vector<float> read_samples(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = test::read_file(path);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

using cartridge_program::exited;

TEST(TheProgramOnTheCartridge, ShowsTheLogoSceneAndOnStartTheTitleWithItsSoundAndEndsWithStatusZeroWhenClosed) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the program's window needs an X server";
    test::tune_software_driver();  // the program inherits it
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zento64-program-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    setenv("MESA_SHADER_CACHE_DIR", (folder / "driver-cache").c_str(), 1);  // the program inherits it
    const std::filesystem::path program = folder / "zento64";
    std::filesystem::copy_file(ZENTO_CARTRIDGE_PROGRAM, program);
    std::filesystem::copy_file(ZENTO_CARTRIDGE_ROM, folder / "cartridge.z64");
    const std::filesystem::path sound = folder / "sound.raw";
    struct Golden {
        std::optional<std::vector<std::uint8_t>> rgba;
        std::uint32_t width = 0, height = 0;
    };
    const auto load_golden = [](const char* name) {
        Golden g;
        g.rgba = test::decode_png(test::read_file(std::filesystem::path(ZENTO_CARTRIDGE_GOLDENS) / name), g.width, g.height);
        return g;
    };
    const Golden logo = load_golden(kLogoGolden), title = load_golden(kTitleGolden);
    ASSERT_TRUE(logo.rgba) << "the logo scene's golden " << kLogoGolden << " is missing; see tests/cartridge/README.md, \"Goldens\"";
    ASSERT_TRUE(title.rgba) << "the title's golden " << kTitleGolden << " is missing; see tests/cartridge/README.md, \"Goldens\"";

    const auto output = [&] {
        return "\nstdout:\n" + read_text(folder / "stdout.txt") + "\nstderr:\n" + read_text(folder / "stderr.txt");
    };
    // The user's side of the X server (it also takes X errors of a window that has gone), and a
    // connection of the process's own for the window's picture.
    const program::X11Client client;
    Display* display = test::shared_display();
    ASSERT_TRUE(client.ok() && display != nullptr);

    // One start of the program in the folder, played through the script: the window, the game's
    // start, the scripted key, the logo scene, Start and the title, then the window's close.
    struct Start {
        std::optional<int> status;  // the exit status, none when it had to be killed
        Window window = 0;
        bool logo_shown = false, title_shown = false;
        bool logo_passed = false;  // the window showed the game's pictures for kLogoPassed, none the logo
        // Seconds from the start to the window, the game's start, the logo and the title (-1: not seen).
        double window_at = -1, started_at = -1, logo_at = -1, title_at = -1;
        std::string nearest;  // how near the last picture waited for came, when it never showed
    };
    // `last`: the last start goes on to the title after a logo scene that passed unseen.
    const auto play = [&](bool last) {
        Start start;
        // Under the validation layer, without the synchronisation checks: the logo scene stands for
        // three seconds, and the first start compiles every pipeline on the processor.
        std::vector<std::pair<std::string, std::string>> environment = test::validation_layer_environment(folder, false);
        environment.insert(environment.end(), {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", sound.string()}});
        const pid_t pid = cartridge_program::start_in_folder(program, folder, environment);
        if (pid <= 0) return start;
        const auto began = std::chrono::steady_clock::now();
        const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
        int raw = 0;
        std::optional<int>& status = start.status;
        Window& window = start.window;
        // The window, then the game's start (the renderer is set up first), then a few seconds of
        // play with the scripted key.
        const auto window_deadline = std::chrono::steady_clock::now() + kWindowTimeout;
        const auto started = [&] { return read_text(folder / "stdout.txt").find("Starting Zento64...") != std::string::npos; };
        while ((window == 0 || !started()) && !(status = exited(pid, raw)) &&
               std::chrono::steady_clock::now() < window_deadline) {
            std::this_thread::sleep_for(100ms);
            if (window == 0) {
                if (const auto found = client.wait_for_window(pid, "Zento64", 0ms)) window = found->id;
                if (window != 0) start.window_at = seconds();
            }
        }
        if (window != 0 && started()) start.started_at = seconds();
        // Polls the window until it shows the golden, the program ends or the time is up; when it
        // never did, the picture nearest to the golden is kept in <shot> and `nearest` says how
        // near it came.
        const auto wait_for = [&](const Golden& golden, std::chrono::seconds timeout, const char* shot, bool fades,
                                  bool* passed = nullptr) {
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            std::optional<std::chrono::steady_clock::time_point> first_other;  // the first game picture not the golden
            std::size_t fewest = SIZE_MAX;
            std::optional<std::vector<std::uint8_t>> closest;
            std::uint32_t closest_w = 0, closest_h = 0;
            while (!(status = exited(pid, raw)) && std::chrono::steady_clock::now() < deadline) {
                std::uint32_t w = 0, h = 0;
                auto image = test::window_rgba(display, window, w, h);
                if (image) {
                    const std::size_t off =
                        w == golden.width && h == golden.height ? channels_off(*image, *golden.rgba, w, h, fades) : SIZE_MAX;
                    if (off == 0) return true;
                    if (off != SIZE_MAX && !first_other) first_other = std::chrono::steady_clock::now();
                    if (passed != nullptr && first_other && std::chrono::steady_clock::now() - *first_other >= kLogoPassed) {
                        *passed = true;
                        break;
                    }
                    if (!closest || off < fewest) {
                        fewest = off;
                        closest = std::move(image);
                        closest_w = w;
                        closest_h = h;
                    }
                }
                std::this_thread::sleep_for(100ms);
            }
            if (closest) test::write_file(folder / shot, test::encode_png(closest_w, closest_h, *closest));
            start.nearest = fewest == SIZE_MAX ? "no picture of its size and brightness"
                                               : std::to_string(fewest) + " channels further than the tolerance";
            return false;
        };
        if (window != 0 && !status) {
            std::this_thread::sleep_for(kPressAfter);
            client.press_key(window, kScriptedKey);
            // The logo stands at full brightness only briefly, and the game's time runs on the VI
            // clock whatever the load: the window is watched from the press on.
            start.logo_shown = wait_for(logo, kLogoTimeout, "logo_window.png", true, &start.logo_passed);
            if (start.logo_shown || (last && start.logo_passed)) {
                if (start.logo_shown) start.logo_at = seconds();
                client.press_key(window, kStartKey);
                start.title_shown = wait_for(title, kTitleTimeout, "title_window.png", false);
                if (start.title_shown) start.title_at = seconds();
                // The title's music begins as its opening model comes in: let it play a while
                // (SDL's disk driver writes in real time) before the close.
                if (start.title_shown) std::this_thread::sleep_for(kMusicPlays);
            }
            if (!status) client.request_close(window);
        }
        const auto quit_deadline = std::chrono::steady_clock::now() + kQuitTimeout;
        while (!status && std::chrono::steady_clock::now() < quit_deadline) {
            std::this_thread::sleep_for(50ms);
            status = exited(pid, raw);
        }
        if (!status) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
        }
        return start;
    };

    Start start;
    std::string errors_text;  // every start's standard error
    for (int n = 1; n <= kStarts; n++) {
        start = play(n == kStarts);
        std::printf("start %d: the window after %.1f s, the game's start after %.1f s, the logo after %.1f s, the title after %.1f s\n",
                    n, start.window_at, start.started_at, start.logo_at, start.title_at);
        std::fflush(stdout);
        errors_text += read_text(folder / "stderr.txt");
        for (const std::string& message : test::validation_messages(folder)) {
            ADD_FAILURE() << "start " << n << ": the validation layer reports " << message;
        }
        if (start.logo_shown || !start.logo_passed || start.status != std::optional<int>(0) || n == kStarts) break;
        std::printf("start %d: the logo scene passed before the driver drew its first frame; starting again\n", n);
        std::fflush(stdout);  // before the next start's fork
    }
    const Window window = start.window;
    const std::optional<int>& status = start.status;
    const bool logo_shown = start.logo_shown, title_shown = start.title_shown;
    // A machine too slow to draw the logo scene's first frame within its three and a half seconds
    // misses it in every start: the driver cache that a start leaves behind did not bring the logo
    // in time either (two processors shared with two busy loops: five starts of five, each showing
    // the attract scene after it). The logo is then the in-process run's check alone, and the last
    // start's title stands for the window's picture.
    const bool logo_passed_unseen = !logo_shown && start.logo_passed;
    if (logo_passed_unseen) {
        std::printf("the logo scene passed unseen in all %d starts (the driver too slow for it here); "
                    "the title checks the window's picture\n", kStarts);
    }
    const std::string& nearest = start.nearest;

    // Standard error: the expected notes, SDL's disk driver's two, and a stand-in's note for each
    // listed function reached.
    const std::vector<std::string> disk_driver = {"CRITICAL: You are using the SDL disk i/o audio driver!",
                                                  "CRITICAL:  Writing to file [" + sound.string() + "]."};
    std::istringstream errors(errors_text);
    for (std::string line; std::getline(errors, line);) {
        if (!cartridge_program::expected_error(line, disk_driver)) ADD_FAILURE() << "reported: " << line;
    }
    ASSERT_NE(window, Window{0}) << "no window named Zento64 appeared" << output();
    ASSERT_TRUE(status.has_value()) << "the program did not end after its window was closed" << output();
    EXPECT_EQ(*status, 0) << output();
    EXPECT_TRUE(logo_shown || logo_passed_unseen) << "the window never showed the logo scene; its nearest picture ("
                                             << nearest << ") is " << (folder / "logo_window.png") << output();
    EXPECT_TRUE(!(logo_shown || logo_passed_unseen) || title_shown)
        << "Start did not bring the title; the window's nearest picture (" << nearest << ") is "
        << (folder / "title_window.png") << output();

    // The sound: SDL's disk driver plays in real time, so a few seconds of play leave seconds of
    // stereo samples, each a finite value of full scale at most.
    EXPECT_NE(read_text(folder / "stdout.txt").find("driver=disk, output=48000 Hz, stereo float32"), std::string::npos)
        << output();
    const std::vector<float> samples = read_samples(sound);
    EXPECT_GE(samples.size(), std::size_t{48000} * 2) << "less than a second of sound was written";
    float peak = 0;
    for (const float v : samples) {
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f) << "a sample of " << v;
        peak = std::max(peak, std::fabs(v));
    }
    if (title_shown) {
        EXPECT_GT(peak, kAudibleLevel) << "the title's music plays, but the sound is silent";
    }
    if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
