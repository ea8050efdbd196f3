// The real program on the test cartridge as a person plays it: zento64 built for the cartridge's
// digest, started in a folder of its own in a window of an X server, driven only by key presses
// and mouse clicks that the X server makes as a keyboard and a mouse do (XTEST), each once the
// window shows the screen that takes it, and watched only through the window's picture. Each new
// game goes from the logo scene through the title, the save-slot menu and the options screen of
// a file never started into the first scene and, Start skipping it, into play: the character
// stands on the floor, walks to the wall and jumps there, the game pauses and resumes; then the
// PC menu opens, each of its tabs shows its own controls, and the master volume set on the Audio
// tab is found in the settings file. The menu's Reset starts the next new game, the last of a
// start ends the program through the menu's Exit or the window's close, and the program ends with
// status 0, having printed nothing unexpected on standard error.
//
// The program starts with the in-process runs' settings file (the console's resolution, frame
// rate and aspect in a 640 x 360 window, the game's own camera: cartridge/run_settings.hpp, which
// make_cartridge writes) and the menu run's save (files 1 and 2 played, 3 and 4 never started), so
// that the in-process runs' goldens apply to its window, within their tolerance (goldens/). A frozen game, a black window, a screen that
// never comes and a program that ends early each fail the step that waits, naming it, with the
// window's last picture written beside the run.
//
// ZENTO_PLAY_GAMES sets the number of new games (6 by default, three to a start of the program);
// ZENTO_PLAY_KEEP_GOING=1 plays them all whatever fails (the soak, tools/soak-program-play.sh),
// where by default the test ends at the first game that fails.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cartridge/program/cartridge_program.hpp"
#include "cartridge/program/window_picture.hpp"
#include "program/x11_client.hpp"
#include "support/picture_match.hpp"
#include "support/png_image.hpp"
#include "support/program_validation.hpp"
#include "support/rom_files.hpp"
#include "support/software_driver.hpp"
#include "support/x11_window.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using program_play::Box;
using program_play::PcMenu;
using program_play::Picture;
using program_play::Tab;

// ---- the run's limits ----

// The first game of each start draws while the renderer's pipelines are compiled as the screens
// need them (on a software device every draw waits for its own pipeline): with the test's empty
// driver cache in the first start that took minutes on two busy processors before the logo showed
// (the first-start test's experience, cartridge_program_tests), and the later starts compile again,
// since the driver's cache keeps what its compiler reads, not what it makes (the first scene of a
// second start has been black for 30 s beside the test command's builds). Every wait ends as soon
// as what it waits for shows; the limits only bound a run that went wrong.
constexpr auto kWindowTimeout = 60s;
constexpr auto kColdStepLimit = 420s;  // a step of the first game of a start
// A step of any later game: a logo scene that passed unseen is followed by the attract scenes
// before the title comes (a minute and a half on two busy processors).
constexpr auto kStepLimit = 300s;
// A step whose picture has not changed for this long, or has been black this long, waits on a
// frozen game (the game's own still screens are what a step waits for, so they end the wait).
constexpr auto kStillLimit = 60s;
constexpr auto kBlackLimit = 30s;
constexpr auto kQuitTimeout = 60s;  // a frame being drawn ends first
// A screen other than the awaited one that shows this long ends the wait (a frame or two of it on
// the way does not).
constexpr auto kWrongFor = 2s;
// Between two looks at the window: each takes the test some 5 ms to read and as much to compare.
constexpr auto kPoll = 100ms;

// ---- a person's hands ----

constexpr auto kHeld = 120ms;        // a key press
constexpr auto kReaction = 300ms;    // from seeing a screen to pressing its key
constexpr auto kTakenWithin = 5s;    // a press the game took shows on the screen by then
constexpr int kPresses = 3;          // a press that shows nothing is made again, as a person does
// The attract scenes shown this long: the logo scene passed unseen (it is 3.5 s long with its fades).
constexpr auto kAttractSeen = 6s;
// Screens whose readiness the picture does not show (the title's prompt opens for its press once
// its backdrop is built; the start prompt of the menu after its slide) get a press this often
// until the next screen shows.
constexpr auto kPressAgainEvery = 2500ms;
// The stick held toward the wall: the character reaches it in some 70 frames.
constexpr auto kWalk = 2500ms;

// The keys of the default bindings: Start, A, the stick up and down, the PC menu.
constexpr unsigned long kStartKey = XK_Return, kAKey = XK_space, kUpKey = XK_w, kDownKey = XK_s, kMenuKey = XK_Escape;

// ---- what the window shows ----

constexpr int kPixelTolerance = 8;
// Play: the small stage's scripted slope moves on its own at the right of the picture (its place
// at a moment differs from run to run), so play's pictures are compared left of it. The camera
// eases toward its place and the standing eye still creeps up a little, so the frame the window
// shows at a moment lies some frames from the golden's: a picture of play shows its golden when
// no more than this share of its channels lie outside the tolerance of the in-process runs'
// shifted shots (a missing character leaves some 2 %, a missing floor far more).
constexpr std::uint32_t kLeftOfTheSlope = 430;
constexpr double kStandingShare = 0.01, kAtTheWallShare = 0.002;
// The pause screen blinks its cursor's row (some 0.4 % of the channels).
constexpr double kPausedShare = 0.01;
constexpr double kBlack = 0.001;  // the lit share of a black window
// A screen is left when more than this share of its channels change: the menu's page 0 stands
// still but for the cursor's frame, the options screen blinks its cursor's row (some 0.3 %).
constexpr double kCursorMoved = 0.002, kLeftScreen = 0.02;
// The jump shows as a picture this far from the one at the wall.
constexpr double kJumpShare = 0.003;

std::string seconds_text(Clock::duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(d).count());
    return text;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

Picture left_of(const Picture& p, std::uint32_t width) {
    Picture crop;
    crop.width = std::min(width, p.width);
    crop.height = p.height;
    for (std::uint32_t y = 0; y < p.height; y++) {
        const auto row = p.rgba.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * p.width * 4);
        crop.rgba.insert(crop.rgba.end(), row, row + static_cast<std::ptrdiff_t>(std::size_t{crop.width} * 4));
    }
    return crop;
}

// A screen of the goldens, as the window shows it.
struct Screen {
    std::string name;
    Picture golden;  // the part compared
    test::PictureTolerance tolerance;
    std::uint32_t columns = 0;  // compared left of this column (0: the whole picture)
    double share = 0.0;         // of the channels that may lie outside the tolerance
    std::uint32_t width = 0;    // the whole golden's

    test::PictureDifference difference(const Picture& p) const {
        if (p.width != width) return {};
        const Picture compared = columns == 0 ? p : left_of(p, columns);
        return test::compare_picture(compared.rgba, golden.rgba, golden.width, golden.height, tolerance);
    }
    std::size_t allowed() const { return static_cast<std::size_t>(share * double(golden.rgba.size())); }
    bool shows(const Picture& p) const {
        const test::PictureDifference d = difference(p);
        return d.comparable && d.off <= allowed();
    }
    std::string nearness(const Picture& p) const {
        const test::PictureDifference d = difference(p);
        if (!d.comparable) return "a picture of another size";
        return std::to_string(d.off) + " channels outside the tolerance (worst " + std::to_string(d.worst) + ")";
    }
};

// A golden of the in-process runs (goldens/).
std::optional<Screen> load_screen(const std::string& name, test::PictureTolerance tolerance, std::uint32_t columns = 0,
                                  double share = 0.0) {
    Picture whole;
    const auto rgba = test::decode_png(test::read_file(std::filesystem::path(ZENTO_CARTRIDGE_GOLDENS) / (name + ".png")),
                                       whole.width, whole.height);
    if (!rgba) return std::nullopt;
    whole.rgba = *rgba;
    return Screen{name, columns == 0 ? whole : left_of(whole, columns), tolerance, columns, share, whole.width};
}

// What the test saw of the run, for its summary and its failures.
struct Journal {
    std::vector<std::string> lost_presses;  // presses the game did not take (made again)
    std::vector<std::string> unseen_logos;  // games that showed no logo scene, and how the title came
    int logos_seen = 0;
    std::vector<std::string> games;         // one line per game: where each step ended
    std::vector<std::string> failures;
};

// One start of the program in its folder, played through its window.
class ProgramRun {
public:
    ProgramRun(std::filesystem::path folder, const program::X11Client& client, Journal& journal)
        : folder_(std::move(folder)), client_(client), journal_(journal) {}
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun() { end(); }

    // Starts the program and waits for its window.
    bool start(const std::filesystem::path& program) {
        std::vector<std::pair<std::string, std::string>> environment = test::validation_layer_environment(folder_, true);
        environment.emplace_back("SDL_AUDIODRIVER", "dummy");
        const pid_t pid = cartridge_program::start_in_folder(program, folder_, environment);
        if (pid < 0) return false;
        pid_ = pid;
        began_ = Clock::now();
        const auto deadline = began_ + kWindowTimeout;
        while (!exited() && Clock::now() < deadline) {
            if (const auto found = client_.wait_for_window(pid_, "Zento64", 0ms)) {
                window_ = found->id;
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // The exit status once the program has ended.
    std::optional<int> exited() {
        if (!status_ && pid_ > 0) status_ = cartridge_program::exited(pid_, raw_);
        return status_;
    }
    // Waits up to the limit for the program to end.
    std::optional<int> wait_for_exit(Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (!exited() && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
        return status_;
    }
    void end() {
        if (pid_ > 0 && !exited()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &raw_, 0);
            status_ = 128 + SIGKILL;
        }
    }

    Picture picture() const {
        Picture p;
        if (window_ == 0) return p;
        if (auto rgba = test::window_rgba(test::shared_display(), window_, p.width, p.height)) p.rgba = std::move(*rgba);
        return p;
    }
    const Picture& last_picture() const { return last_; }

    // The limits of the steps that follow: the first game of a start compiles as the screens come.
    void set_cold(bool cold) { cold_ = cold; }
    void set_context(std::string context) { context_ = std::move(context); }

    // Polls the window until `shows` accepts its picture. Fails the step when the program ends,
    // when the picture stays unchanged (or black) too long, or when the step's limit passes; the
    // failure names the step, says how near the picture came (`nearness`) and writes the window's
    // last picture beside the run.
    // A screen that, once it has shown for kWrongFor, ends the wait at once: the text says what it
    // means.
    struct Wrong {
        std::function<bool(const Picture&)> shows;
        std::string text;
    };
    bool wait_for(const std::string& step, const std::string& what, const std::function<bool(const Picture&)>& shows,
                  const std::function<std::string(const Picture&)>& nearness = nullptr,
                  std::optional<Clock::duration> limit = std::nullopt, const std::optional<Wrong>& wrong = std::nullopt) {
        const auto started = Clock::now();
        const Clock::duration step_limit = limit.value_or(cold_ ? kColdStepLimit : kStepLimit);
        const Clock::duration still_limit = cold_ ? kColdStepLimit : kStillLimit;
        const Clock::duration black_limit = cold_ ? kColdStepLimit : kBlackLimit;
        auto changed = started;
        auto black_since = started, wrong_since = started;
        bool black = false, wrong_shown = false;
        for (;;) {
            if (const auto status = exited()) {
                return fail(step, "the program ended (status " + std::to_string(*status) + ") while the window should show " +
                                      what);
            }
            Picture p = picture();
            const auto now = Clock::now();
            if (!p.empty()) {
                if (p.rgba != last_.rgba) changed = now;
                const bool now_black = program_play::lit_share(p) < kBlack;
                if (now_black && !black) black_since = now;
                black = now_black;
                last_ = std::move(p);
                if (shows(last_)) return true;
                const bool now_wrong = wrong && wrong->shows(last_);
                if (now_wrong && !wrong_shown) wrong_since = now;
                wrong_shown = now_wrong;
                if (wrong_shown && now - wrong_since >= kWrongFor) {
                    return fail(step, "the window shows " + wrong->text + ", where it should show " + what);
                }
            }
            const std::string near = nearness && !last_.empty() ? " (the nearest: " + nearness(last_) + ")" : "";
            if (black && now - black_since >= black_limit) {
                return fail(step, "the window has been black for " + seconds_text(now - black_since) +
                                      " where it should show " + what + ": the game froze" + near);
            }
            if (now - changed >= still_limit) {
                return fail(step, "the window's picture has not changed for " + seconds_text(now - changed) +
                                      " where it should show " + what + " (the game froze, or stays on another screen)" +
                                      near);
            }
            if (now - started >= step_limit) {
                return fail(step, "the window did not show " + what + " within " + seconds_text(step_limit) + near);
            }
            std::this_thread::sleep_for(kPoll);
        }
    }

    // A person's key press once the screen that takes it shows.
    void press(unsigned long key) {
        std::this_thread::sleep_for(kReaction);
        client_.hold_key(window_, key, kHeld);
    }
    void hold(unsigned long key, Clock::duration held) {
        client_.hold_key(window_, key, std::chrono::duration_cast<std::chrono::milliseconds>(held));
    }
    void click(const Box& b) {
        client_.click(window_, b.centre_x(), b.centre_y());
    }
    void click_at(int x, int y) { client_.click(window_, x, y); }
    void request_close() { client_.request_close(window_); }
    // The pointer away from the menu's controls (a hovered control changes its colour).
    void rest_pointer(const PcMenu& menu) { client_.move_pointer(window_, menu.window.x1 - 12, menu.window.y0 + 6); }
    // The pointer in the window's corner, outside the menu (which the window centres).
    void rest_pointer_aside() { client_.move_pointer(window_, 2, 2); }

    // Presses the key until `shows` accepts the picture: once, and again (at most kPresses in
    // all) when the screen shows nothing of it within `within`; each press made again is noted as
    // a press the game did not take.
    bool press_until(const std::string& step, unsigned long key, const std::string& what,
                     const std::function<bool(const Picture&)>& shows, Clock::duration within = kTakenWithin) {
        for (int n = 1; n <= kPresses; n++) {
            press(key);
            const bool last_press = n == kPresses;
            if (wait_for(step, what, shows, nullptr, last_press ? std::nullopt : std::optional<Clock::duration>(within))) {
                return true;
            }
            if (last_press || exited()) return false;
            journal_.failures.pop_back();  // not yet: the press was lost
            journal_.lost_presses.push_back(context_ + ", " + step + ": press " + std::to_string(n) +
                                            " showed nothing within " + seconds_text(within));
        }
        return false;
    }

    // Notes the lines standard error gained since the last look with the step they came by.
    void note_errors(const std::string& step) {
        const std::string text = read_text(folder_ / "stderr.txt");
        const std::size_t end = text.rfind('\n');
        if (end == std::string::npos || end + 1 <= errors_read_) return;
        std::istringstream lines(text.substr(errors_read_, end + 1 - errors_read_));
        errors_read_ = end + 1;
        for (std::string line; std::getline(lines, line);) errors_.emplace_back(line, context_ + ", by the step \"" + step + "\"");
    }
    // Each line of standard error and the step it came by.
    const std::vector<std::pair<std::string, std::string>>& errors() const { return errors_; }

    const std::filesystem::path& folder() const { return folder_; }
    Clock::time_point began() const { return began_; }

private:
    bool fail(const std::string& step, const std::string& text) {
        note_errors(step);
        std::string name = context_ + "-" + step;
        std::replace(name.begin(), name.end(), ' ', '-');
        const std::filesystem::path shot = folder_ / (name + ".png");
        if (!last_.empty()) test::write_file(shot, test::encode_png(last_.width, last_.height, last_.rgba));
        journal_.failures.push_back(context_ + ", step \"" + step + "\": " + text + "; the window's last picture is " +
                                    shot.string());
        return false;
    }

    std::filesystem::path folder_;
    const program::X11Client& client_;
    Journal& journal_;
    pid_t pid_ = -1;
    int raw_ = 0;
    std::optional<int> status_;
    unsigned long window_ = 0;
    Clock::time_point began_;
    Picture last_;
    bool cold_ = false;
    std::string context_;
    std::size_t errors_read_ = 0;
    std::vector<std::pair<std::string, std::string>> errors_;
};

// The screens of the road, from the in-process runs' goldens.
struct Screens {
    Screen logo, opening, menu, options, standing, at_wall, paused;
    // At the wall with a setting the PC menu changed (the in-process run that started with it).
    Screen msaa2x, resolution_fit;
};

std::optional<Screens> load_screens() {
    const test::PictureTolerance plain{.channel = kPixelTolerance};
    const test::PictureTolerance shifted{.channel = kPixelTolerance, .shifted = true};
    auto logo = load_screen("mode99_logo", plain), opening = load_screen("mode100_opening", plain),
         menu = load_screen("mode300_menu", plain), options = load_screen("mode300_options", plain),
         standing = load_screen("mode500_standing", shifted, kLeftOfTheSlope, kStandingShare),
         at_wall = load_screen("mode500_at_wall", shifted, kLeftOfTheSlope, kAtTheWallShare),
         paused = load_screen("mode500_paused", plain, 0, kPausedShare),
         msaa2x = load_screen("settings_msaa2x", shifted, kLeftOfTheSlope, kAtTheWallShare),
         resolution_fit = load_screen("settings_resolution_fit", shifted, kLeftOfTheSlope, kAtTheWallShare);
    if (!logo || !opening || !menu || !options || !standing || !at_wall || !paused || !msaa2x || !resolution_fit) {
        return std::nullopt;
    }
    return Screens{*logo, *opening, *menu, *options, *standing, *at_wall, *paused, *msaa2x, *resolution_fit};
}

// The share of the channels of two pictures of one size that differ by more than the tolerance.
double changed_share(const Picture& a, const Picture& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1.0;
    std::size_t off = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i++) off += std::abs(a.rgba[i] - b.rgba[i]) > kPixelTolerance ? 1 : 0;
    return double(off) / double(a.rgba.size());
}

std::optional<double> master_volume(const std::filesystem::path& settings) {
    try {
        const nlohmann::json root = nlohmann::json::parse(read_text(settings));
        if (root.contains("master_volume") && root["master_volume"].is_number()) return root["master_volume"].get<double>();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// How a game of a start ends.
enum class GameEnd { Reset, ExitButton, WindowClose };

// One new game, from the logo scene to the PC menu's end of it. Each step waits for its screen
// and notes when it ended; false at the first step that failed (the journal says why).
class NewGame {
public:
    // changes_settings: at the wall the game's graphics settings are changed through the PC menu.
    NewGame(ProgramRun& run, const Screens& screens, Journal& journal, int number, bool changes_settings)
        : run_(run), s_(screens), journal_(journal), number_(number), changes_settings_(changes_settings) {}

    bool play(GameEnd end) {
        run_.set_context("game " + std::to_string(number_));
        const bool ok = road_to_play() && in_play() && pc_menu(end);
        std::string line = "game " + std::to_string(number_) + (ok ? "" : " (failed)") + ":";
        for (const auto& [step, at] : ended_) line += " " + step + " " + seconds_text(at - run_.began());
        journal_.games.push_back(line);
        return ok;
    }

private:
    std::function<bool(const Picture&)> showing(const Screen& screen) const {
        return [&screen](const Picture& p) { return screen.shows(p); };
    }
    std::function<std::string(const Picture&)> near(const Screen& screen) const {
        return [&screen](const Picture& p) { return screen.nearness(p); };
    }
    // `shows`, or the attract scenes: a lit picture that is neither the logo nor the title's
    // opening, shown without a break for kAttractSeen (longer than the whole logo scene with its
    // fades).
    std::function<bool(const Picture&)> attract_or(std::function<bool(const Picture&)> shows) const {
        auto since = std::make_shared<std::optional<Clock::time_point>>();
        return [shows = std::move(shows), since](const Picture& p) {
            if (shows(p)) return true;
            if (program_play::lit_share(p) < kBlack) {
                since->reset();
                return false;
            }
            const auto now = Clock::now();
            if (!*since) *since = now;
            return now - **since >= kAttractSeen;
        };
    }
    // The screen left: more than `share` of its channels changed (its own small changes, such as
    // the options screen's blinking cursor row, stay below).
    std::function<bool(const Picture&)> leaving(const Screen& screen, double share) const {
        return [&screen, share](const Picture& p) {
            const test::PictureDifference d = screen.difference(p);
            return !d.comparable || double(d.off) > share * double(screen.golden.rgba.size());
        };
    }
    void ended(const std::string& step) {
        ended_.emplace_back(step, Clock::now());
        run_.note_errors(step);
    }
    bool wait_for_screen(const std::string& step, const Screen& screen, const std::string& what) {
        const bool ok = run_.wait_for(step, what, showing(screen), near(screen));
        if (ok) ended(step);
        return ok;
    }

    // The logo scene, the title, the menu, a file never started, its options and the first scene.
    bool road_to_play() {
        // The logo at full brightness: its skip object waits once the fade-in is over. A machine
        // too slow to draw it in its three seconds shows the attract scenes instead (at least one
        // game of the run must show the logo): once they have shown for kAttractSeen, Start, as a
        // person presses it there, and each scene's skip object brings the title. A press the
        // scene did not take (mode 130 spawns its skip object late) leaves the attract scenes to
        // run on to the title, which comes by itself.
        const Screen& logo = s_.logo;
        const Screen& opening = s_.opening;
        const auto logo_or_opening = [&logo, &opening](const Picture& p) { return logo.shows(p) || opening.shows(p); };
        const auto unseen = [this](const std::string& how) {
            journal_.unseen_logos.push_back("game " + std::to_string(number_) + ": the logo scene passed unseen (" + how + ")");
        };
        if (!run_.wait_for("logo", "the logo scene (mode99_logo)", attract_or(logo_or_opening), near(logo))) return false;
        if (!logo_or_opening(run_.last_picture())) {
            run_.press(kStartKey);
            if (!run_.wait_for("logo", "the title's opening model (mode100_opening) after Start at the attract scenes",
                               logo_or_opening, near(opening))) {
                return false;
            }
            if (opening.shows(run_.last_picture())) unseen("Start at the attract scenes brought the title");
        } else if (opening.shows(run_.last_picture())) {
            unseen("the title's opening model came first");
        }
        if (logo.shows(run_.last_picture())) {
            journal_.logos_seen++;
            ended("logo");
            // Start skips the logo scene to the title, whose opening model comes in on its 200th
            // frame: the logo fades at once (untaken, it would stand for some 3 s more).
            if (!run_.press_until("logo's Start", kStartKey, "the logo fading out", leaving(logo, kLeftScreen), 1500ms)) {
                return false;
            }
            if (!run_.wait_for("title", "the title's opening model (mode100_opening) after Start on the logo",
                               showing(opening), near(opening))) {
                return false;
            }
        }
        ended("title");
        // Start brings in the title's figure; its prompt takes a second Start once the backdrop is
        // built, which no picture tells apart: Start again until the menu shows.
        if (!run_.press_until("title's first Start", kStartKey, "the title's figure coming in", leaving(s_.opening, kLeftScreen))) {
            return false;
        }
        if (!press_every(kStartKey, "title's prompt", s_.menu, "the save-slot menu (mode300_menu)")) return false;
        ended("menu");
        // The stick down moves the cursor from file 1 to file 3, never started.
        if (!run_.press_until("file 3", kDownKey, "the cursor moving to file 3", leaving(s_.menu, kCursorMoved))) return false;
        std::this_thread::sleep_for(1s);  // the cursor's move
        // A starts file 3: its panel slides and the start prompt opens, which takes A after the slide.
        if (!run_.press_until("start file 3", kAKey, "the file's panel sliding", leaving(s_.menu, kLeftScreen))) return false;
        if (!press_every(kAKey, "start prompt", s_.options, "the options screen before the first game (mode300_options)")) {
            return false;
        }
        ended("options");
        // A on the options screen starts the new game: the first scene of play, mode 151.
        if (!run_.press_until("new game", kAKey, "the options screen ending", leaving(s_.options, kLeftScreen))) return false;
        const auto lit_for = std::make_shared<std::optional<Clock::time_point>>();
        if (!run_.wait_for("first scene", "the first scene", [lit_for](const Picture& p) {
                if (program_play::lit_share(p) < 0.2) {
                    lit_for->reset();
                    return false;
                }
                if (!*lit_for) *lit_for = Clock::now();
                return Clock::now() - **lit_for >= 1500ms;  // its fade-in over
            })) {
            return false;
        }
        ended("first scene");
        // Start skips the first scene into play: the character stands where it starts. (Its picture
        // is compared left of the slope, which moves on its own.)
        const Picture scene = left_of(run_.last_picture(), kLeftOfTheSlope);
        if (!run_.press_until("first scene's Start", kStartKey, "the first scene ending", [scene](const Picture& p) {
                return changed_share(left_of(p, kLeftOfTheSlope), scene) > kLeftScreen;
            })) {
            return false;
        }
        const bool ok = run_.wait_for(
            "play", "play after Start in the first scene: the floor and the character standing (mode500_standing)",
            showing(s_.standing), near(s_.standing), std::nullopt,
            ProgramRun::Wrong{showing(s_.paused), "the pause screen (Start paused the first scene instead of skipping it)"});
        if (ok) ended("play");
        return ok;
    }

    // Presses the key every kPressAgainEvery until the screen shows.
    bool press_every(unsigned long key, const std::string& step, const Screen& screen, const std::string& what) {
        const auto deadline = Clock::now() + kStepLimit;
        for (;;) {
            run_.press(key);
            if (run_.wait_for(step, what, showing(screen), near(screen), kPressAgainEvery)) return true;
            if (run_.exited() || Clock::now() >= deadline) return false;
            journal_.failures.pop_back();  // a press the screen was not ready for
        }
    }

    // The walk to the wall, the jump there, the pause and the resume.
    bool in_play() {
        // The stick up walks the character to the wall, which stops it; a person holds it until
        // the character stands there (the camera catches up once the stick is let go).
        bool at_wall = false;
        for (int n = 1; n <= kPresses && !at_wall; n++) {
            run_.hold(kUpKey, n == 1 ? kWalk : kWalk / 2);
            at_wall = run_.wait_for("walk to the wall", "the character standing at the wall (mode500_at_wall)",
                                    showing(s_.at_wall), near(s_.at_wall),
                                    n == kPresses ? std::nullopt : std::optional<Clock::duration>(10s));
            if (!at_wall && n < kPresses && !run_.exited()) {
                journal_.failures.pop_back();
                journal_.lost_presses.push_back("game " + std::to_string(number_) + ", walk: the stick held " +
                                                std::to_string(n) + " times, not yet at the wall");
            }
        }
        if (!at_wall) return false;
        ended("at the wall");
        if (changes_settings_ && !change_graphics()) return false;
        const Picture wall = run_.last_picture();
        // A jumps: the character and the camera rise, then land where they were.
        if (!run_.press_until("jump", kAKey, "the jump", [wall](const Picture& p) { return changed_share(p, wall) > kJumpShare; },
                              2s)) {
            return false;
        }
        if (!wait_for_screen("landed", s_.at_wall, "the character landed at the wall (mode500_at_wall)")) return false;
        // Start pauses: the pause screen takes the stage's place; Start again resumes play.
        if (!run_.press_until("pause", kStartKey, "the pause screen (mode500_paused)", showing(s_.paused))) return false;
        ended("paused");
        std::this_thread::sleep_for(1s);  // a look at the pause screen
        if (!run_.press_until("resume", kStartKey, "play resumed at the wall (mode500_at_wall)", showing(s_.at_wall))) {
            return false;
        }
        ended("resumed");
        return true;
    }

    // At the wall, the graphics settings a person changes while the game runs, through the PC menu
    // with the mouse: the anti-aliasing to 2x and back to none, the render resolution fitted to the
    // window and back to the console's. Each time the menu closes the game goes on drawing, and the
    // window shows the in-process runs' picture of that value (of their run that started with it).
    bool change_graphics() {
        struct Change {
            const char* step;
            std::size_t from_bottom;  // the combo, counted from the Graphics tab's last one (1)
            std::size_t entries, entry;
            const Screen& screen;
        };
        const Change changes[] = {{"anti-aliasing 2x", 2, 3, 1, s_.msaa2x},
                                  {"anti-aliasing none", 2, 3, 0, s_.at_wall},
                                  {"render resolution fit", 5, 4, 3, s_.resolution_fit},
                                  {"render resolution 1x", 5, 4, 0, s_.at_wall}};
        for (const Change& change : changes) {
            const std::string step = change.step;
            std::optional<PcMenu> menu = open_graphics_tab(step);
            if (!menu) return false;
            const std::vector<Box> combos = program_play::graphics_combos(run_.last_picture(), *menu);
            if (combos.size() < 5) {
                journal_.failures.push_back("game " + std::to_string(number_) + ", step \"" + step +
                                            "\": the Graphics tab shows " + std::to_string(combos.size()) + " combos");
                return false;
            }
            const Box combo = combos[combos.size() - change.from_bottom];
            run_.click(combo);
            run_.rest_pointer(*menu);
            if (!run_.wait_for(step + ": the list", "the combo's list of " + std::to_string(change.entries) + " entries",
                               [&](const Picture& p) { return program_play::open_list(p, combo).size() == change.entries; },
                               nullptr, kTakenWithin)) {
                return false;
            }
            run_.click(program_play::open_list(run_.last_picture(), combo)[change.entry]);
            run_.rest_pointer(*menu);
            if (!run_.wait_for(step + ": chosen", "the list closed", [&](const Picture& p) {
                    return program_play::find_pc_menu(p).has_value() && program_play::open_list(p, combo).empty();
                }, nullptr, kTakenWithin)) {
                return false;
            }
            if (!run_.press_until(step + ": the menu closed", kMenuKey, "the PC menu closed",
                                  [](const Picture& p) { return !program_play::find_pc_menu(p).has_value(); })) {
                return false;
            }
            if (!wait_for_screen(step, change.screen, "play at the wall (" + change.screen.name + ")")) return false;
        }
        return true;
    }

    // Escape opens the PC menu, and its Graphics tab shows (the menu opens on the tab it showed last).
    std::optional<PcMenu> open_graphics_tab(const std::string& step) {
        run_.rest_pointer_aside();
        if (!run_.press_until(step + ": the PC menu", kMenuKey, "the PC menu",
                              [](const Picture& p) { return program_play::find_pc_menu(p).has_value(); })) {
            return std::nullopt;
        }
        std::optional<PcMenu> menu = program_play::find_pc_menu(run_.last_picture());
        const auto graphics = static_cast<int>(Tab::Graphics);
        if (menu->active_tab != graphics) {
            run_.click(menu->tabs[static_cast<std::size_t>(graphics)]);
            run_.rest_pointer(*menu);
            std::string found;
            if (!run_.wait_for(step + ": the Graphics tab", "the Graphics tab with its combos", [&](const Picture& p) {
                    const std::optional<PcMenu> m = program_play::find_pc_menu(p);
                    return m && m->active_tab == graphics && program_play::shows_tab_controls(p, *m, Tab::Graphics, found);
                }, nullptr, kTakenWithin)) {
                return std::nullopt;
            }
            menu = program_play::find_pc_menu(run_.last_picture());
        }
        run_.rest_pointer(*menu);
        return menu;
    }

    // Escape opens the PC menu; each tab, clicked, shows its own controls; the master volume
    // set on the Audio tab reaches the settings file; then the menu's Reset, Exit or Continue.
    bool pc_menu(GameEnd end) {
        run_.rest_pointer_aside();
        if (!run_.press_until("PC menu", kMenuKey, "the PC menu",
                              [](const Picture& p) { return program_play::find_pc_menu(p).has_value(); })) {
            return false;
        }
        ended("PC menu");
        std::optional<PcMenu> menu = program_play::find_pc_menu(run_.last_picture());
        for (int t = 0; t < program_play::kTabCount; t++) {
            const Tab tab = static_cast<Tab>(t);
            const std::string step = "the " + program_play::tab_name(tab) + " tab";
            run_.click(menu->tabs[static_cast<std::size_t>(t)]);
            run_.rest_pointer(*menu);
            auto found = std::make_shared<std::string>();
            if (!run_.wait_for(
                    step, "the " + program_play::tab_name(tab) + " tab with its own controls",
                    [tab, t, found](const Picture& p) {
                        const std::optional<PcMenu> m = program_play::find_pc_menu(p);
                        if (!m) {
                            *found = "no PC menu";
                            return false;
                        }
                        std::string controls;
                        const bool shown = program_play::shows_tab_controls(p, *m, tab, controls);
                        *found = "the " + program_play::tab_name(static_cast<Tab>(m->active_tab)) + " tab active, " + controls;
                        return m->active_tab == t && shown;
                    },
                    [found](const Picture&) { return *found; }, kTakenWithin)) {
                return false;
            }
            menu = program_play::find_pc_menu(run_.last_picture());
            if (tab == Tab::Audio && !set_volume(*menu)) return false;
        }
        ended("tabs");
        const std::size_t button = end == GameEnd::Reset ? 1 : end == GameEnd::ExitButton ? 2 : 0;
        run_.click(menu->bottom_buttons[button]);
        if (end == GameEnd::WindowClose) {
            // Continue closes the menu over play.
            return run_.wait_for("Continue", "play at the wall again once the menu closed", showing(s_.at_wall),
                                 near(s_.at_wall), kTakenWithin);
        }
        const std::string popup = end == GameEnd::Reset ? "the \"Reset game?\" popup" : "the \"Exit game?\" popup";
        if (!run_.wait_for(end == GameEnd::Reset ? "Reset game" : "Exit game", popup,
                           [](const Picture& p) { return program_play::popup_buttons(p).has_value(); }, nullptr,
                           kTakenWithin)) {
            return false;
        }
        run_.click(program_play::popup_buttons(run_.last_picture())->first);
        ended(end == GameEnd::Reset ? "reset" : "exit");
        return true;
    }

    // Clicks the volume slider at a quarter of its width (odd games) or three quarters (even
    // ones) and waits for the settings file to hold about that volume.
    bool set_volume(const PcMenu& menu) {
        const std::optional<Box> slider = program_play::volume_slider(run_.last_picture(), menu);
        const double wanted = number_ % 2 == 1 ? 0.25 : 0.75;
        run_.click_at(slider->x0 + static_cast<int>(wanted * slider->width()), slider->centre_y());
        run_.rest_pointer(menu);
        const std::filesystem::path settings = run_.folder() / "zentorik_pc_settings.json";
        const auto deadline = Clock::now() + kTakenWithin;
        std::optional<double> volume;
        while (Clock::now() < deadline) {
            volume = master_volume(settings);
            if (volume && std::abs(*volume - wanted) <= 0.1) return true;
            std::this_thread::sleep_for(100ms);
        }
        journal_.failures.push_back("game " + std::to_string(number_) + ", step \"master volume\": the volume slider, clicked at " +
                                    std::to_string(wanted) + " of its width, left " +
                                    (volume ? std::to_string(*volume) : std::string("no master_volume")) +
                                    " in the settings file");
        return false;
    }

    ProgramRun& run_;
    const Screens& s_;
    Journal& journal_;
    int number_;
    bool changes_settings_;
    std::vector<std::pair<std::string, Clock::time_point>> ended_;
};

int games_to_play() {
    const char* n = std::getenv("ZENTO_PLAY_GAMES");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 6;
}
constexpr int kGamesPerStart = 3;

TEST(PlayingTheProgramOnTheCartridge, EachNewGameReachesPlayPausesShowsEveryMenuTabAndTheProgramEndsWithStatusZero) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "DISPLAY is not set: the program's window needs an X server";
    const program::X11Client client;
    ASSERT_TRUE(client.ok() && test::shared_display() != nullptr);
    ASSERT_TRUE(client.has_device_input()) << "the X server has no XTEST extension: no keyboard or mouse to play with";
    const std::optional<Screens> screens = load_screens();
    ASSERT_TRUE(screens) << "a golden of " << ZENTO_CARTRIDGE_GOLDENS << " is missing";

    // Drawing dominates at the console's resolution, as in the in-process runs (the driver's
    // compiler defaults, drawing on its queue thread); the first start compiles into a driver cache
    // of the test's own, empty as on a fresh machine, which the later starts read.
    test::tune_software_driver(test::SoftwareDriverWork::kDrawBound);
    const std::filesystem::path top =
        std::filesystem::temp_directory_path() / ("zento64-play-" + std::to_string(::getpid()));
    std::filesystem::remove_all(top);
    std::filesystem::create_directories(top);
    setenv("MESA_SHADER_CACHE_DIR", (top / "driver-cache").c_str(), 1);

    const int games = games_to_play();
    const bool keep_going = std::getenv("ZENTO_PLAY_KEEP_GOING") != nullptr;
    Journal journal;
    int played = 0, failed = 0, start_number = 0;
    while (played < games && (keep_going || failed == 0)) {
        start_number++;
        const std::filesystem::path folder = top / ("start-" + std::to_string(start_number));
        std::filesystem::create_directories(folder / "saves");
        const std::filesystem::path program = folder / "zento64";
        std::filesystem::copy_file(ZENTO_CARTRIDGE_PROGRAM, program);
        const std::filesystem::path cartridge = ZENTO_CARTRIDGE_FOLDER;
        std::filesystem::copy_file(cartridge / "cartridge.z64", folder / "cartridge.z64");
        std::filesystem::copy_file(cartridge / "starting_save.bin", folder / "saves" / "zentorik.n64.jp.bin");
        std::filesystem::copy_file(cartridge / "zentorik_pc_settings.json", folder / "zentorik_pc_settings.json");

        ProgramRun run(folder, client, journal);
        run.set_context("start " + std::to_string(start_number));
        if (!run.start(program)) {
            journal.failures.push_back("start " + std::to_string(start_number) + ": no window named Zento64 appeared");
            failed++;
            continue;
        }
        const int in_this_start = std::min(kGamesPerStart, games - played);
        std::size_t resets = 0;
        bool start_ok = true;
        GameEnd end = GameEnd::Reset;
        for (int g = 1; g <= in_this_start && start_ok; g++) {
            // The last game of odd starts ends through the menu's Exit, of even ones through the
            // window's close.
            end = g < in_this_start ? GameEnd::Reset : start_number % 2 == 1 ? GameEnd::ExitButton : GameEnd::WindowClose;
            // The first game of a start compiles the pipelines of every screen; the second (or the
            // only one) changes the graphics settings at the wall.
            run.set_cold(g == 1);
            const bool changes_settings = g == std::min(2, in_this_start);
            start_ok = NewGame(run, *screens, journal, played + 1, changes_settings).play(end);
            played++;
            if (!start_ok) failed++;
            if (start_ok && end == GameEnd::Reset) resets++;
        }
        const std::string context = "start " + std::to_string(start_number);
        if (start_ok) {
            if (end == GameEnd::WindowClose) run.request_close();
            const std::optional<int> status = run.wait_for_exit(kQuitTimeout);
            if (status != std::optional<int>(0)) {
                failed++;
                journal.failures.push_back(context + ": the program " +
                                           (status ? "ended with status " + std::to_string(*status)
                                                   : "did not end within " + seconds_text(kQuitTimeout)) +
                                           (end == GameEnd::WindowClose ? " after its window was closed" : " after Exit"));
            }
        }
        run.end();
        const std::string out = read_text(folder / "stdout.txt");
        if (start_ok && count_of(out, "Game soft reset complete: cold boot restarted") != resets) {
            failed++;
            journal.failures.push_back(context + ": " + std::to_string(resets) + " resets asked for, standard output says " +
                                       std::to_string(count_of(out, "Game soft reset complete")) + " were made");
        }
        run.note_errors("the program's end");
        for (const std::string& message : test::validation_messages(folder)) {
            journal.failures.push_back(context + ": the validation layer reports " + message);
            failed++;
        }
        for (const auto& [line, by] : run.errors()) {
            if (!cartridge_program::expected_error(line)) {
                journal.failures.push_back(by + ": standard error says \"" + line + "\"");
                failed++;
            }
        }
    }

    rusage self{}, children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    const auto cpu = [](const rusage& u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    std::printf("%d of %d new games played, in %d starts of the program (processor seconds: the programs %.0f, "
                "the test %.0f)\n", played, games, start_number, cpu(children), cpu(self));
    for (const std::string& line : journal.games) std::printf("  %s\n", line.c_str());
    for (const std::string& line : journal.lost_presses) std::printf("  a press not taken: %s\n", line.c_str());
    for (const std::string& line : journal.unseen_logos) std::printf("  %s\n", line.c_str());
    if (played > 0 && journal.logos_seen == 0 && !journal.unseen_logos.empty()) {
        journal.failures.push_back("the window showed the logo scene in none of the games");
    }
    std::fflush(stdout);
    for (const std::string& failure : journal.failures) ADD_FAILURE() << failure;
    if (!HasFailure()) std::filesystem::remove_all(top);
}

}  // namespace
