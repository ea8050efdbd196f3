/*
 * Holds the state shared by the threads of a run: game status, quit, reset and failure flags,
 * configuration path and project version. The flags are atomics, so polling them needs no lock.
 * Status, quit and reset are still written under the mutex that belongs to their condition
 * variable and notified afterwards, so a waiter cannot miss a change between its test and its
 * sleep. The path and version are copied in and out under their own mutex.
 */
#include "recomp/runtime_state.hpp"

#include <vector>

#include <charconv>

namespace recomp {
namespace {

std::atomic<int> g_game_status{static_cast<int>(GameStatus::none)};  // written under g_status_mutex
std::mutex g_status_mutex;
std::condition_variable g_status_changed;
std::atomic<bool> g_quit{false};
std::atomic<bool> g_reset{false};
std::atomic<bool> g_run_failed{false};
std::atomic<bool> g_game_entered{false};

std::mutex g_reset_mutex;
std::condition_variable g_reset_condition;

std::mutex g_state_mutex;  // guards the configuration folder and the project version
std::filesystem::path g_config_path;
ProjectVersion g_project_version;

platform::Semaphore g_main_loop_exit{0};

// An unsigned 16-bit decimal number filling exactly [first, last).
bool parse_u16_field(const char* first, const char* last, std::int32_t& out) {
    if (first == last) {
        return false;
    }
    for (const char* p = first; p != last; p++) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    unsigned value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // 65535 passes and 65536 fails the range test; a number too large even for unsigned is caught
    // through ec.
    if (ec != std::errc{} || end != last || value > 65535u) {
        return false;
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

GameStatus game_status() { return static_cast<GameStatus>(g_game_status.load(std::memory_order_acquire)); }

void set_game_status(GameStatus status) {
    {
        std::lock_guard lock(g_status_mutex);
        g_game_status.store(static_cast<int>(status), std::memory_order_release);
    }
    g_status_changed.notify_all();
}

// Test and store share one lock, so no other writer can slip in between. On a mismatch the status
// stays as it is and nobody is woken.
bool replace_game_status(GameStatus expected, GameStatus desired) {
    {
        std::lock_guard lock(g_status_mutex);
        if (game_status() != expected) {
            return false;
        }
        g_game_status.store(static_cast<int>(desired), std::memory_order_release);
    }
    g_status_changed.notify_all();
    return true;
}

// Returns at once if the status already differs, otherwise sleeps until it does. A quit request
// alone does not end this wait; the status has to change.
GameStatus wait_while_game_status(GameStatus status) {
    std::unique_lock lock(g_status_mutex);
    g_status_changed.wait(lock, [status] { return game_status() != status; });
    return game_status();
}

bool game_started() { return game_status() == GameStatus::running; }

bool quit_requested() { return g_quit.load(std::memory_order_acquire); }

// Built on the first call, as is the list below, so listeners can be added even while other
// sources run their static initialisers.
std::mutex& quit_listener_mutex() {
    static std::mutex m;
    return m;
}
std::vector<void (*)()>& quit_listeners() {
    static std::vector<void (*)()> listeners;
    return listeners;
}

void set_quit_requested() {
    {
        std::lock_guard lock(g_reset_mutex);
        g_quit.store(true, std::memory_order_release);
    }
    g_reset_condition.notify_all();
    // The reset mutex is already released here, so a listener may take it. The listener mutex is
    // held during the calls, so a listener must not add another or request the quit again, which
    // would lock it twice.
    std::lock_guard lock(quit_listener_mutex());
    for (auto* listener : quit_listeners()) {
        listener();
    }
}

// A listener added after the quit is not called for it, so late callers have to check
// quit_requested themselves.
void add_quit_listener(void (*listener)()) {
    std::lock_guard lock(quit_listener_mutex());
    quit_listeners().push_back(listener);
}

void set_game_entered() { g_game_entered.store(true, std::memory_order_release); }

bool game_entered() { return g_game_entered.load(std::memory_order_acquire); }

void set_run_failed() { g_run_failed.store(true, std::memory_order_release); }

bool run_failed() { return g_run_failed.load(std::memory_order_acquire); }

// Waiters on reset_condition hold this mutex while testing their flags. The condition is notified
// for a quit as well as a reset, so a wakeup does not say which one happened.
std::mutex& reset_mutex() { return g_reset_mutex; }
std::condition_variable& reset_condition() { return g_reset_condition; }

bool reset_requested() { return g_reset.load(std::memory_order_acquire); }

// Clearing the request notifies too, which also wakes threads waiting for the reset to end.
void set_reset_requested(bool requested) {
    {
        std::lock_guard lock(g_reset_mutex);
        g_reset.store(requested, std::memory_order_release);
    }
    g_reset_condition.notify_all();
}

void set_config_path(const std::filesystem::path& path) {
    std::lock_guard lock(g_state_mutex);
    g_config_path = path;
}

// Returns a copy, so the caller's path stays intact if set_config_path runs meanwhile.
std::filesystem::path get_config_path() {
    std::lock_guard lock(g_state_mutex);
    return g_config_path;
}

std::filesystem::path get_mods_folder() { return get_config_path() / "mods"; }

void set_project_version(const ProjectVersion& version) {
    std::lock_guard lock(g_state_mutex);
    g_project_version = version;
}

ProjectVersion project_version() {
    std::lock_guard lock(g_state_mutex);
    return g_project_version;
}

std::string ProjectVersion::to_string() const {
    // The suffix brings its own sign: 1, 2, 3 and "-beta" give "1.2.3-beta".
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + suffix;
}

// Reads major.minor.patch with an optional suffix, and writes out only on success. "1.2.3-beta"
// gives 1, 2, 3 and "-beta", while "1.2" lacks its second dot and "1..2" has an empty minor field.
bool parse_project_version(std::string_view text, ProjectVersion& out) {
    std::size_t first_dot = text.find('.');
    if (first_dot == std::string_view::npos) {
        return false;
    }
    std::size_t second_dot = text.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos) {
        return false;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    ProjectVersion parsed;
    if (!parse_u16_field(begin, begin + first_dot, parsed.major) ||
        !parse_u16_field(begin + first_dot + 1, begin + second_dot, parsed.minor)) {
        return false;
    }
    const char* patch_begin = begin + second_dot + 1;
    const char* patch_end = patch_begin;
    while (patch_end != end && *patch_end >= '0' && *patch_end <= '9') {
        patch_end++;
    }
    if (!parse_u16_field(patch_begin, patch_end, parsed.patch)) {
        return false;
    }
    if (patch_end != end) {
        if (*patch_end != '+' && *patch_end != '-') {
            return false;
        }
        parsed.suffix.assign(patch_end, end);
    }
    out = std::move(parsed);
    return true;
}

// Starts at zero and is released by run_recomp_runtime once its loop has seen the quit, so
// acquiring it waits for the main loop to end.
platform::Semaphore& main_loop_exit_signal() { return g_main_loop_exit; }

}  // namespace recomp
