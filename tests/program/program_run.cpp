/*
 * Starts a program as a child process on a pseudo-terminal, inside a folder made for the current
 * test, and lets the test watch its output, timing and end. The constructor spawns the child and
 * then a reader thread, which fills output_ and arrivals_ under mutex_ and signals changed_ so
 * that waiting calls wake up. The child is reaped once, by whichever of wait_exit, runs_after or
 * the destructor sees it end, and collected_ records this. The folder has to outlive the run,
 * because the destructor still reads validation messages from it.
 */
#include "program/program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/program_validation.hpp"
#include "support/software_driver.hpp"

extern char** environ;

namespace program {
namespace {

using namespace std::chrono_literals;

std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "run";
    // Parameterized tests have slashes in their names, and the result has to be a single folder
    // name: "All/Run.Start/0" becomes "All_Run.Start_0".
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return name;
}

bool test_failed() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr && info->result()->Failed();
}

// The environment of a run: the caller's, with the dummy audio driver, the run folder's own data
// and configuration folders, and DISPLAY and the validation layer only when the run has a display.
std::vector<std::string> run_environment(const std::filesystem::path& folder, bool display) {
    test::tune_software_driver();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; entry++) {
        const std::string_view text(*entry);
        // Each prefix ends in "=", so only the exact variable is dropped and a longer name that
        // merely starts the same is kept.
        for (const char* dropped : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=", "SDL_VIDEODRIVER=", "VK_INSTANCE_LAYERS=",
                                    "VK_LAYER_SETTINGS_PATH=", "VK_LAYER_ENABLES=",
                                    "XDG_DATA_HOME=", "XDG_CONFIG_HOME="}) {
            if (text.starts_with(dropped)) {
                // Leaves both loops at once, so the entry is not copied.
                goto skip;
            }
        }
        environment.emplace_back(text);
    skip:;
    }
    environment.push_back("SDL_AUDIODRIVER=dummy");
    environment.push_back("XDG_DATA_HOME=" + (folder / "user-data").string());
    environment.push_back("XDG_CONFIG_HOME=" + (folder / "user-config").string());
    if (display) {
        const char* name = std::getenv("DISPLAY");
        environment.push_back(std::string("DISPLAY=") + (name != nullptr ? name : ":0"));
        for (const auto& [variable, value] : test::validation_layer_environment(folder, true)) {
            environment.push_back(variable + "=" + value);
        }
    }
    return environment;
}

}  // namespace

std::filesystem::path real_program() { return ZENTO64_PROGRAM; }
std::filesystem::path synthetic_rom() { return ZENTO64_SYNTHETIC_ROM; }

RunFolder::RunFolder(const std::string& suffix) {
    path_ = std::filesystem::path(ZENTO64_RUNS_FOLDER) / (test_name() + (suffix.empty() ? "" : "-" + suffix));
    // A folder left by an earlier failed run would mix its files with the new ones and make the
    // hard links of place_program fail.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

// The folder of a failed test is kept for inspection. A failure reported by the destructor of a
// ProgramRun counts only if that object is destroyed first, so declare the RunFolder before it.
RunFolder::~RunFolder() {
    if (!test_failed()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

std::filesystem::path RunFolder::place_program(const std::filesystem::path& program, bool with_rom) const {
    const std::filesystem::path copy = path_ / "zento64";
    // A hard link needs no copying but shares its contents with the source, so writing into it in
    // place would change the built program too. It requires both paths on one file system and
    // throws if the name is already taken.
    std::filesystem::create_hard_link(program, copy);
    if (with_rom) {
        std::filesystem::create_hard_link(synthetic_rom(), path_ / "game.z64");
    }
    return copy;
}

ProgramRun::ProgramRun(const std::filesystem::path& program, const RunOptions& options) {
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test process, and
    // O_CLOEXEC keeps the child from inheriting this end.
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return;
    }
    const std::string terminal_name = ptsname(terminal_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, terminal_name.c_str(), O_RDWR | O_NOCTTY, 0);
    // File actions run in the order they are added, so stdout must be open on the terminal before
    // stderr is duplicated from it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    // The child would otherwise inherit signals that the test process blocks or ignores, and
    // send_signal might then have no effect.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::filesystem::path folder = program.parent_path();
    std::vector<std::string> environment = run_environment(folder, options.display);
    if (options.display) validated_folder_ = folder;
    // These pointers lead into the strings of environment, which must not change or go away before
    // posix_spawn returns. The same holds for argv and arguments below.
    std::vector<char*> env;
    for (std::string& entry : environment) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);
    std::vector<std::string> arguments{program.string()};
    // Root passes over file permission checks, so a test about permissions needs another user.
    // setpriv replaces itself with the program, so pid_ still names the program.
    if (options.bound_by_permissions && geteuid() == 0) {
        arguments = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", program.string()};
    }
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // The program path is looked up after this change of folder, so a relative one would be
    // resolved from the run's folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());  // the run's folder is its working folder
    start_ = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number instead of setting errno. A pid_ of -1 makes the other
    // methods treat the run as not running.
    if (spawned != 0) {
        pid_ = -1;
        ADD_FAILURE() << "could not start " << program << ": " << std::strerror(spawned);
        return;
    }
    // Started last, because the thread uses terminal_ and start_ without a lock.
    reader_ = std::thread([this] { read_output(); });
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0 && !collected_) {
        kill(pid_, SIGKILL);
        wait_exit(10s);
    }
    // The reader notices this flag within one poll timeout, 100 ms, and is joined before the
    // terminal is closed so that it never polls a closed descriptor.
    stop_reading_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
    if (terminal_ >= 0) {
        close(terminal_);
    }
    if (!validated_folder_.empty()) {
        for (const std::string& message : test::validation_messages(validated_folder_)) {
            ADD_FAILURE() << "the validation layer reports " << message;
        }
    }
}

// The reader thread: appends what the terminal gives until every writer has closed it, or until
// the run is destroyed (a process the program left behind may keep it open).
void ProgramRun::read_output() {
    char buffer[4096];
    while (!stop_reading_) {
        pollfd fd{terminal_, POLLIN, 0};
        if (poll(&fd, 1, 100) < 0 && errno != EINTR) {
            break;
        }
        // Also covers a poll that timed out or was interrupted, since revents is then still 0. A
        // hang-up has to go on to read, whose failure ends the loop.
        if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        const ssize_t n = read(terminal_, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // EIO: the program and every process it started have closed the terminal
        }
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        // Stores where this chunk begins in output_, so offsets never decrease. With "ab\r\n" and
        // then "cd\r\n" read, the offsets are 0 and 3, as carriage returns are not kept.
        arrivals_.push_back({output_.size(), now});
        for (ssize_t i = 0; i < n; i++) {
            // The terminal turns "\n" into "\r\n"; dropping "\r" lets tests search for the text as
            // the program wrote it.
            if (buffer[i] != '\r') {
                output_ += buffer[i];
            }
        }
        changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

// Searches everything received so far, so text that came before the call counts. The wait also
// ends when the output closes, hence the second search to tell a match from an end without one.
bool ProgramRun::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return output_.find(text) != std::string::npos || closed_; }) &&
           output_.find(text) != std::string::npos;
}

// Gives the arrival time of the chunk holding the first character of the first match. With chunks
// at offsets 0 and 3, a match at 4 gets the second time, and one at 1 gets the first even if it
// runs on into the second chunk.
std::optional<std::chrono::milliseconds> ProgramRun::time_of(const std::string& text) {
    std::lock_guard lock(mutex_);
    const std::size_t at = output_.find(text);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::chrono::milliseconds when{0};
    for (const auto& [offset, time] : arrivals_) {
        if (offset > at) {
            break;
        }
        when = time;
    }
    return when;
}

void ProgramRun::send_signal(int signal_number) const {
    // Once the child is reaped its process id may be given to another process, which must not get
    // the signal.
    if (pid_ > 0 && !collected_) {
        kill(pid_, signal_number);
    }
}

// Returns timed_out for a program that never started, and the stored outcome once the child is
// collected. The child is checked before the deadline, so even a zero timeout collects one that
// has already ended. On timeout the program is killed and reaped, and later calls return timed_out
// as well.
Outcome ProgramRun::wait_exit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) {
        return Outcome::timed_out;
    }
    if (collected_) {
        return outcome_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            outcome_ = Outcome::timed_out;
            collected_ = true;
            run_time_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
            return outcome_;
        }
        std::this_thread::sleep_for(5ms);
    }
    collect(status);
    return outcome_;
}

// Takes the run time first, so that waiting for the last output does not add to it. code_ holds
// the exit code or the signal number, depending on outcome_: exit(3) gives exited and 3, a SIGKILL
// gives signalled and 9.
void ProgramRun::collect(int status) {
    run_time_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    collected_ = true;
    if (WIFEXITED(status)) {
        outcome_ = Outcome::exited;
        code_ = WEXITSTATUS(status);
    } else {
        outcome_ = Outcome::signalled;
        code_ = WTERMSIG(status);
    }
    // What it wrote last is read before the result is looked at.
    std::unique_lock lock(mutex_);
    // Limited to 2 s because a process left behind by the program can hold the terminal open.
    changed_.wait_for(lock, 2s, [this] { return closed_; });
}

// True if the program is still running when the time is up. If it ends sooner it is collected
// here, so a later wait_exit returns its outcome without calling waitpid again.
bool ProgramRun::runs_after(std::chrono::milliseconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (pid_ > 0 && !collected_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            collect(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

std::string ProgramRun::output() {
    std::lock_guard lock(mutex_);
    return output_;
}

std::vector<pid_t> ProgramRun::children() const { return child_processes(pid_); }

bool process_alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The name in parentheses may itself contain spaces and parentheses, so the last one is the
    // end of it: in "42 (a) b) S 7" the state is S, two characters further on. A zombie, state Z,
    // does not count as alive.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Finds direct children only, leaving out zombies.
std::vector<pid_t> child_processes(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process can end between the listing and this read, and is then passed over.
        if (!std::getline(stat, line)) {
            continue;
        }
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent && state != "Z") {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take every byte, including those that formatted input would skip as
    // whitespace.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace program
