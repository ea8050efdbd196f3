#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/semaphore.hpp"

// Runtime-wide state that ties the runtime's threads together. Everything here lives for the
// whole process.
namespace recomp {

// The runtime-wide game status.
enum class GameStatus : int {
    none = 0,                // no game requested yet (also after a failed mod load)
    running = 1,             // a game start was requested, or the game runs
    resetting = 2,           // a soft reset is in progress
    quit_before_start = 3,   // quit was requested while no game had been requested
};

// Any thread. The status is changed under its own mutex, which wait_while_game_status sleeps
// with, so no change is missed.
GameStatus game_status();
// Stores the status and wakes every waiter.
void set_game_status(GameStatus status);
// Sets desired when the status is expected (and wakes every waiter); false, changing nothing,
// when it is not.
bool replace_game_status(GameStatus expected, GameStatus desired);
// Waits until the status is other than `status` and gives the new one.
GameStatus wait_while_game_status(GameStatus status);
// True while the status is running (VI Thread).
bool game_started();

// The quit flag: set once, never cleared. Any thread. set_quit_requested writes the flag under the
// reset mutex and then wakes every waiter of the reset condition, so a thread that checks the
// flag under that mutex before it sleeps cannot miss the wake-up.
bool quit_requested();
void set_quit_requested();
// Adds a function that set_quit_requested calls (on its caller's thread, after the flag is set),
// so that a thread blocked on a queue can be woken for the quit. For the life of the process; the
// listener must not call add_quit_listener. Any thread.
void add_quit_listener(void (*listener)());

// Set once by the game session right before it first calls the game's entry routine (the boot's
// save data has been opened by then); never cleared. Any thread.
void set_game_entered();
bool game_entered();

// Set, once, by a failure that ends the run (the stored ROM fails to load, console memory cannot
// be reserved); main then ends with a failure status instead of 0. Never cleared. Any thread.
void set_run_failed();
bool run_failed();

// The reset flag with its mutex and condition. The soft-reset trigger (a game thread) sets it,
// the Game Start Thread waits for it (or the quit flag) and clears it. Both writers take the
// reset mutex; reset_requested() is an atomic read that needs no lock.
std::mutex& reset_mutex();
std::condition_variable& reset_condition();
bool reset_requested();
// Writes the flag under the reset mutex, then wakes every waiter of the reset condition.
void set_reset_requested(bool requested);

// The configuration folder: set once by main before the runtime starts; read by any thread.
void set_config_path(const std::filesystem::path& path);
std::filesystem::path get_config_path();
std::filesystem::path get_mods_folder();

// The program's version: major.minor.patch and an optional suffix that begins with '+' or '-'.
struct ProjectVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    std::string suffix;

    // major "." minor "." patch in decimal, then the suffix as stored.
    std::string to_string() const;
};

// Stored once by the start routine; read by any thread afterwards.
void set_project_version(const ProjectVersion& version);
ProjectVersion project_version();

// Parses "major.minor.patch" with an optional "+..." or "-..." suffix; each number is 0 to 65535,
// digits only. On failure returns false and leaves out unchanged.
bool parse_project_version(std::string_view text, ProjectVersion& out);

// Released once by the start routine when its service loop ends; the Gfx Thread waits on it
// before it releases the renderer.
platform::Semaphore& main_loop_exit_signal();

}  // namespace recomp
