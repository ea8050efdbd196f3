#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The built program run as a user runs it: a copy (a hard link) beside the synthetic ROM in a
// folder of its own, its standard output and error on a terminal of their own (a pseudo-terminal,
// so that it writes line by line as on a user's console), SDL's dummy audio driver, and the test
// command's X server or no display at all.
namespace program {

// The programs and the image the build made for these tests (paths from the build).
std::filesystem::path real_program();  // zento64 built for the synthetic image's digest
std::filesystem::path synthetic_rom();

// A fresh folder under the build's folder of runs, named after the running test and a suffix;
// removed when the test passes, kept for a look when it fails.
class RunFolder {
public:
    explicit RunFolder(const std::string& suffix = {});
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Puts the program (hard link) and, unless told otherwise, the ROM as game.z64 in the folder.
    std::filesystem::path place_program(const std::filesystem::path& program, bool with_rom = true) const;

private:
    std::filesystem::path path_;
};

struct RunOptions {
    std::vector<std::string> arguments;
    bool display = true;  // the test command's X server (DISPLAY), or none
    // As a user whom the permissions of the run's files bind: when the tests run as root, whom no
    // folder refuses, the program runs as nobody (65534) through setpriv.
    bool bound_by_permissions = false;
};

enum class Outcome { exited, signalled, timed_out };

// One run of the program. Its output is collected as it comes, by a reader thread. A run with a
// display draws under the Khronos validation layer (loaded by the loader's environment); every
// message it logged fails the test when the run ends.
class ProgramRun {
public:
    ProgramRun(const std::filesystem::path& program, const RunOptions& options = {});
    ~ProgramRun();  // ends a program still running (SIGKILL), collects it and reads the layer's log
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the output holds text (from the start of the run); false at the timeout or when
    // the program ended without it.
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout);
    // Time since the start at which text first showed; empty if it never did.
    std::optional<std::chrono::milliseconds> time_of(const std::string& text);
    void send_signal(int signal_number) const;
    // Waits for the end; at the timeout the program is killed and timed_out returned.
    Outcome wait_exit(std::chrono::milliseconds timeout);
    // Whether the program still runs after `time` (it is left running; one that ended is collected).
    bool runs_after(std::chrono::milliseconds time);
    int exit_code() const { return code_; }  // the status, or the signal when signalled
    std::chrono::milliseconds run_time() const { return run_time_; }
    std::string output();  // everything written so far, line breaks as '\n'
    // The processes this one started that still run (the report box and its helper).
    std::vector<pid_t> children() const;

private:
    void read_output();

    pid_t pid_ = -1;
    int terminal_ = -1;
    std::chrono::steady_clock::time_point start_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;                                  // guarded by mutex_
    std::vector<std::pair<std::size_t, std::chrono::milliseconds>> arrivals_;  // offset, time
    bool closed_ = false;                                 // guarded by mutex_
    std::atomic<bool> stop_reading_{false};
    bool collected_ = false;
    void collect(int status);
    int code_ = 0;
    Outcome outcome_ = Outcome::exited;
    std::chrono::milliseconds run_time_{0};
    std::filesystem::path validated_folder_;  // where the layer logs (empty: the run has no display)
};

// A process that still exists (not yet reaped or a zombie counts as ended).
bool process_alive(pid_t pid);
// The direct children of a process, from /proc.
std::vector<pid_t> child_processes(pid_t parent);

// Helpers for the files of a run.
std::string read_text(const std::filesystem::path& path);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace program
