#include "recomp/save_storage.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <semaphore>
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
constexpr const char* kWriteFailedText =
    "Failed to write to the save file. Check your file permissions and whether the save folder has been moved to "
    "Dropbox or similar, as this can cause issues.";

std::mutex g_buffer_mutex;
std::vector<std::uint8_t> g_buffer;

std::mutex g_path_mutex;
std::filesystem::path g_save_path;

std::counting_semaphore<> g_write_signal{0};
std::counting_semaphore<> g_flush_request{0};
std::counting_semaphore<> g_flush_ack{0};

std::mutex g_writer_mutex;  // guards writer_thread() (start and join)
std::atomic<bool> g_writer_running{false};
std::atomic<std::uint64_t> g_commits{0};

// The writer's handle is never destroyed: a process that ends through exit() while the writer runs
// must not end in std::terminate from a joinable thread's destructor.
std::thread& writer_thread() {
    static std::thread* thread = new std::thread();
    return *thread;
}

// Writes a copy of the whole buffer durably, keeping the last good save as ".bak". The buffer
// lock is held only for the copy, so game threads never wait for the disk. Writer thread (or the
// main thread once the writer has been joined).
void write_save_file() {
    std::filesystem::path path = current_save_path();
    std::vector<std::uint8_t> image = save_buffer_snapshot();
    std::string reason;
    if (write_save_image(path, image, reason)) {
        g_commits.fetch_add(1, std::memory_order_release);
        return;
    }
    std::fprintf(stderr, "Writing the save file failed: %s\n", reason.c_str());
    n64os::report_error(kWriteFailedText);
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
        g_write_signal.release();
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
    std::lock_guard lock(g_writer_mutex);
    if (!writer_thread().joinable()) {
        g_writer_running.store(true, std::memory_order_release);
        writer_thread() = std::thread(save_writer_thread_main);
    }
}

void save_writer_thread_main() {
    platform::set_current_thread_name("Save Writer");
    for (;;) {
        // Read before the batch: every change made before quit was set is taken by this batch or
        // an earlier one.
        bool quitting = quit_requested();
        int taken = 0;
        if (g_write_signal.try_acquire_for(kQuietWindow)) {
            taken = 1;
            while (taken < kMaxSignalsPerBatch && g_write_signal.try_acquire_for(kQuietWindow)) {
                taken++;
            }
        }
        if (taken > 0) {
            write_save_file();
        }
        if (g_flush_request.try_acquire()) {
            g_flush_ack.release();
        }
        if (quitting && taken < kMaxSignalsPerBatch) {
            break;
        }
    }
    g_writer_running.store(false, std::memory_order_release);
}

bool switch_save_file(const std::filesystem::path& subfolder, const std::string& name) {
    if (!plain_subfolder(subfolder) || !plain_file_name(name)) {
        std::fprintf(stderr, "Refused to switch to the save file \"%s\" in \"%s\": not a plain name\n", name.c_str(),
                     subfolder.string().c_str());
        return false;
    }
    if (g_writer_running.load(std::memory_order_acquire)) {
        g_flush_request.release();
        while (!g_flush_ack.try_acquire_for(kQuietWindow)) {
            if (!g_writer_running.load(std::memory_order_acquire)) {
                break;
            }
        }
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
    bool pending = false;
    while (g_write_signal.try_acquire()) {
        pending = true;
    }
    if (pending) {
        write_save_file();
    }
}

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
