#include "recomp/save_storage.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <condition_variable>
#include <system_error>
#include <thread>

#include "n64os/callbacks.hpp"
#include "platform/thread.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/rdram.hpp"
#include "recomp/runtime_state.hpp"

namespace recomp {
namespace {

using namespace std::chrono_literals;

constexpr auto kQuietWindow = 10ms;
constexpr int kMaxSignalsPerBatch = 129;
// How long a save that could not be written waits before it is tried again (unless a change, a
// switch of the save file or the quit comes first), in milliseconds.
constexpr std::chrono::milliseconds kRetryDelay = 3s;
std::atomic<std::int64_t> g_retry_delay_ms{kRetryDelay.count()};
constexpr const char* kWriteFailedText =
    "Failed to write to the save file. Check your file permissions and whether the save folder has been moved to "
    "Dropbox or similar, as this can cause issues.";

std::mutex g_buffer_mutex;
std::vector<std::uint8_t> g_buffer;

std::mutex g_path_mutex;
std::filesystem::path g_save_path;

// What the writer is asked to do, under g_requests_mutex; g_requests_changed is notified at every
// change of it, at the quit (a quit listener) and when the writer ends.
std::mutex g_requests_mutex;
std::condition_variable g_requests_changed;
int g_changes = 0;                     // changes of the buffer not yet taken into a batch
std::uint64_t g_flushes_requested = 0;  // switch_save_file's requests, counted
std::uint64_t g_flushes_done = 0;       // the last request the writer has answered
std::once_flag g_quit_listener_added;

std::mutex g_writer_mutex;  // guards writer_thread() (start, join and drain)
std::atomic<bool> g_writer_running{false};
std::atomic<std::uint64_t> g_commits{0};
constinit thread_local bool t_writer = false;

// A save that could not be written: it stays pending until a write lands. The writer thread's
// while it runs; the caller's (stop_save_writer, switch_save_file) when no writer runs.
struct PendingFailure {
    int attempts = 0;  // failed writes in a row; 0: nothing pending
    std::chrono::steady_clock::time_point retry_at;
    std::string reason;
};
PendingFailure g_failure;

// The writer's handle is never destroyed: a process that ends through exit() while the writer runs
// must not end in std::terminate from a joinable thread's destructor.
std::thread& writer_thread() {
    static std::thread* thread = new std::thread();
    return *thread;
}

void notify_requests() {
    std::lock_guard lock(g_requests_mutex);
    g_requests_changed.notify_all();
}

// Writes a copy of the whole buffer durably, keeping the last good save as ".bak". The buffer
// lock is held only for the copy, so game threads never wait for the disk. A failure is reported
// on the terminal each time and in the box once for each run of failures, and stays pending; the
// write that lands after it says so. Writer thread (or the main thread once the writer has been
// joined).
void write_save_file() {
    std::filesystem::path path = current_save_path();
    std::vector<std::uint8_t> image = save_buffer_snapshot();
    std::string reason;
    if (write_save_image(path, image, reason)) {
        if (g_failure.attempts > 0) {
            std::printf("The save file %s was written after %d failed attempt%s.\n", path.string().c_str(),
                        g_failure.attempts, g_failure.attempts == 1 ? "" : "s");
            std::fflush(stdout);
        }
        g_failure = {};
        // Counted last: whoever sees the count sees all that the write did and said.
        g_commits.fetch_add(1, std::memory_order_release);
        return;
    }
    g_failure.attempts++;
    g_failure.reason = reason;
    g_failure.retry_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_retry_delay_ms.load());
    if (g_failure.attempts == 1) {
        n64os::report_error(std::string(kWriteFailedText) + "\n\n" + reason +
                            "\n\nThe save is kept and written again in a few seconds, at the next save and when "
                            "the game quits.");
    } else {
        std::fprintf(stderr, "Writing the save file failed again (attempt %d): %s\n", g_failure.attempts,
                     reason.c_str());
        std::fflush(stderr);
    }
}

// A save that never landed, at the end or at a switch of the save file: said to be lost, on the
// terminal and in the box, and no longer pending; the run has failed, so the program ends with
// status 1 (after the box shows it). The owner of g_failure.
void give_up_pending_failure() {
    if (g_failure.attempts == 0) {
        return;
    }
    n64os::report_error("The save file\n" + current_save_path().string() + "\ncould not be written (" +
                        std::to_string(g_failure.attempts) + (g_failure.attempts == 1 ? " attempt" : " attempts") +
                        ", the last: " + g_failure.reason +
                        "); the progress since the last save that was written is lost.");
    set_run_failed();
    g_failure = {};
}

// Asks a running writer to write every change made so far and waits for its answer (or its end);
// true when it answered. Any thread but the writer's.
bool flush_writer() {
    std::unique_lock lock(g_requests_mutex);
    if (!g_writer_running.load(std::memory_order_acquire)) {
        return false;
    }
    const std::uint64_t request = ++g_flushes_requested;
    g_requests_changed.notify_all();
    g_requests_changed.wait(lock, [request] {
        return g_flushes_done >= request || !g_writer_running.load(std::memory_order_acquire);
    });
    return g_flushes_done >= request;
}

// Once the writer has ended: writes the changes that came after its last batch, or a save still
// pending, and gives up one that does not land. The caller owns the pending state then.
void write_what_is_left() {
    bool pending = false;
    {
        std::lock_guard requests(g_requests_mutex);
        pending = g_changes > 0;
        g_changes = 0;
    }
    if (pending || g_failure.attempts > 0) {
        write_save_file();
    }
    give_up_pending_failure();
}

bool plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

bool plain_subfolder(const std::filesystem::path& subfolder) {
    if (subfolder.has_root_name() || subfolder.has_root_directory()) {
        return false;
    }
    for (const auto& part : subfolder) {
        if (part == "..") {
            return false;
        }
    }
    return subfolder.native().find('\\') == std::string::npos;
}

// Ends the process when the running save type has no EEPROM.
void require_eeprom(const char* function) {
    if (!eeprom_allowed(current_save_type())) {
        n64os::report_error("Attempted to use EEPROM saving with other save type");
        n64os::fatal_exit(__FILE__, __LINE__, function, 1);
    }
}

// The buffer offset of an EEPROM transfer, or -1 when it leaves the buffer. Needs g_buffer_mutex.
std::int64_t eeprom_offset(const char* function, std::uint32_t block, std::uint32_t count) {
    std::uint64_t offset = 8ull * block;
    if (offset + count > g_buffer.size()) {
        std::fprintf(stderr, "%s: block %u and %u bytes leave the %zu-byte save buffer; nothing was copied\n",
                     function, block, count, g_buffer.size());
        return -1;
    }
    return static_cast<std::int64_t>(offset);
}

enum class EepromDirection { read, write };

// One EEPROM transfer of count bytes from block a1 to or from RDRAM at a2; v0 = 0, or -1 when the
// range leaves the save buffer or RDRAM. A write wakes the save writer.
void eeprom_transfer(std::uint8_t* rdram, RegisterContext* ctx, const char* function, std::uint32_t count,
                     EepromDirection direction) {
    require_eeprom(function);
    std::uint32_t block = arg_u32(ctx, reg::a1);
    std::uint32_t dram = arg_u32(ctx, reg::a2);
    bool ok = false;
    {
        std::lock_guard lock(g_buffer_mutex);
        std::int64_t offset = eeprom_offset(function, block, count);
        if (offset >= 0) {
            std::uint8_t* bytes = g_buffer.data() + offset;
            ok = direction == EepromDirection::read ? copy_to_rdram(rdram, dram, bytes, count)
                                                    : copy_from_rdram(rdram, dram, bytes, count);
        }
    }
    if (ok && direction == EepromDirection::write) {
        std::lock_guard lock(g_requests_mutex);
        g_changes++;
        g_requests_changed.notify_all();
    }
    set_return(ctx, ok ? 0 : -1);
}

}  // namespace

void set_save_file_name(const std::filesystem::path& subfolder, const std::string& name) {
    std::filesystem::path path = get_config_path() / "saves";
    if (!subfolder.empty()) {
        path /= subfolder;
    }
    path /= name + ".bin";
    std::lock_guard lock(g_path_mutex);
    g_save_path = std::move(path);
}

std::filesystem::path current_save_path() {
    std::lock_guard lock(g_path_mutex);
    return g_save_path;
}

void load_save_file() {
    std::filesystem::path path = current_save_path();
    std::size_t size = save_buffer_size(current_save_type());
    std::vector<std::uint8_t> bytes(size, 0);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        n64os::report_error("Could not create the save folder\n" + path.parent_path().string() + "\n" + ec.message());
    } else if (size > 0) {
        bytes = read_save_or_backup(path, size);
    }
    std::lock_guard lock(g_buffer_mutex);
    g_buffer = std::move(bytes);
}

void open_save_data(std::uint8_t*) {
    std::string game_id;
    try {
        game_id = running_game_id();
    } catch (const std::bad_optional_access&) {
        return;  // a quit cleared the current game meanwhile: there is no save to open
    }
    set_save_file_name({}, game_id);
    load_save_file();
    std::call_once(g_quit_listener_added, [] { add_quit_listener(notify_requests); });
    std::lock_guard lock(g_writer_mutex);
    if (!writer_thread().joinable()) {
        g_writer_running.store(true, std::memory_order_release);
        writer_thread() = std::thread(save_writer_thread_main);
    }
}

void save_writer_thread_main() {
    platform::set_current_thread_name("Save Writer");
    t_writer = true;
    std::unique_lock lock(g_requests_mutex);
    for (;;) {
        // Woken by a change, a flush request, the quit, or the time to try a failed save again.
        const auto woken = [] { return g_changes > 0 || g_flushes_done < g_flushes_requested || quit_requested(); };
        if (g_failure.attempts > 0) {
            g_requests_changed.wait_until(lock, g_failure.retry_at, woken);
        } else {
            g_requests_changed.wait(lock, woken);
        }
        // Read before the batch: every change made before quit was set is taken by this batch or
        // an earlier one.
        const bool quitting = quit_requested();
        // A batch: changes until none has come for the quiet window, at most kMaxSignalsPerBatch.
        int taken = 0;
        while (taken < kMaxSignalsPerBatch) {
            if (g_changes == 0 && !g_requests_changed.wait_for(lock, kQuietWindow, [] { return g_changes > 0; })) {
                break;
            }
            const int take = std::min(g_changes, kMaxSignalsPerBatch - taken);
            g_changes -= take;
            taken += take;
        }
        const bool flush = g_flushes_done < g_flushes_requested;
        const bool retry_due = g_failure.attempts > 0 && std::chrono::steady_clock::now() >= g_failure.retry_at;
        if (taken > 0 || (g_failure.attempts > 0 && (flush || quitting || retry_due))) {
            lock.unlock();
            write_save_file();
            lock.lock();
        }
        if (flush) {
            // The old file's last chance: a save of it that still fails is given up at the switch.
            give_up_pending_failure();
            g_flushes_done = g_flushes_requested;
            g_requests_changed.notify_all();
        }
        if (quitting && taken < kMaxSignalsPerBatch) {
            break;
        }
    }
    g_writer_running.store(false, std::memory_order_release);
    g_requests_changed.notify_all();
}

bool switch_save_file(const std::filesystem::path& subfolder, const std::string& name) {
    if (!plain_subfolder(subfolder) || !plain_file_name(name)) {
        std::fprintf(stderr, "Refused to switch to the save file \"%s\" in \"%s\": not a plain name\n", name.c_str(),
                     subfolder.string().c_str());
        return false;
    }
    if (!flush_writer()) {
        give_up_pending_failure();  // no writer runs: the pending state is this thread's
    }
    set_save_file_name(subfolder, name);
    load_save_file();
    return true;
}

void stop_save_writer() {
    std::lock_guard lock(g_writer_mutex);
    if (!writer_thread().joinable()) {
        return;
    }
    writer_thread().join();
    write_what_is_left();
}

void drain_save_writer() {
    std::lock_guard lock(g_writer_mutex);
    if (writer_thread().joinable() && !flush_writer()) {
        write_what_is_left();  // the writer has ended on the quit
    }
}

bool on_save_writer_thread() { return t_writer; }

void set_save_retry_delay(std::chrono::milliseconds delay) { g_retry_delay_ms.store(delay.count()); }

bool save_writer_running() { return g_writer_running.load(std::memory_order_acquire); }

std::uint64_t save_file_commit_count() { return g_commits.load(std::memory_order_acquire); }

std::vector<std::uint8_t> save_buffer_snapshot() {
    std::lock_guard lock(g_buffer_mutex);
    return g_buffer;
}

}  // namespace recomp

void osEepromProbe_recomp(std::uint8_t*, RegisterContext* ctx) {
    recomp::set_return(ctx, recomp::eeprom_probe_answer(recomp::current_save_type()));
}

void osEepromRead_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::eeprom_transfer(rdram, ctx, "osEepromRead_recomp", 8, recomp::EepromDirection::read);
}

void osEepromWrite_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::eeprom_transfer(rdram, ctx, "osEepromWrite_recomp", 8, recomp::EepromDirection::write);
}

void osEepromLongRead_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::eeprom_transfer(rdram, ctx, "osEepromLongRead_recomp", recomp::arg_u32(ctx, reg::a3),
                            recomp::EepromDirection::read);
}

void osEepromLongWrite_recomp(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::eeprom_transfer(rdram, ctx, "osEepromLongWrite_recomp", recomp::arg_u32(ctx, reg::a3),
                            recomp::EepromDirection::write);
}
