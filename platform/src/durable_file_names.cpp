/*
 * Builds the names that durable writes put beside their target and removes leftovers of writes
 * that never finished. A write claims a name through LiveTemporary, which registers it in a
 * process-wide set before the file exists and drops it on release. The stale sweep matches names
 * by pattern, type and age, then checks that same set under its mutex, so it spares this process's
 * own writes however old their files look.
 */
#include "durable_file_names.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <system_error>

#include "platform/durable_file.hpp"

namespace platform {
namespace {

// Must agree with the %016llx in unique_temporary_path, or the sweep would no longer recognise the
// names made there.
constexpr std::size_t kTemporaryDigits = 16;

std::atomic<DurableWriteObserver> g_observer{nullptr};

// The file names of the temporary files of this process's writes under way.
std::mutex g_live_mutex;
// Holds names without their folders, so writes in different folders may register equal ones; a
// multiset keeps one entry for each.
std::multiset<std::filesystem::path> g_live;  // guarded by g_live_mutex

// Whether name is file_name + ".temp-" and exactly 16 lower-case hex digits.
bool is_temporary_name_of(const std::filesystem::path& file_name, const std::filesystem::path& candidate) {
    const std::filesystem::path::string_type prefix = (std::filesystem::path(file_name) += ".temp-").native();
    const std::filesystem::path::string_type& name = candidate.native();
    if (name.size() != prefix.size() + kTemporaryDigits || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](auto c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    temporary += ".temp";
    return temporary;
}

std::filesystem::path detail::unique_temporary_path(const std::filesystem::path& path, std::uint64_t process_id) {
    static std::atomic<std::uint64_t> sequence{0};
    std::random_device entropy;
    const std::uint64_t salt = (std::uint64_t{entropy()} << 32 | entropy()) ^ sequence.fetch_add(1) ^ process_id;
    // The suffix takes 6 + 16 characters and a terminator, 23 of the 32.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".temp-%016llx", static_cast<unsigned long long>(salt));
    std::filesystem::path temporary = path;
    temporary += suffix;
    return temporary;
}

const std::filesystem::path& detail::LiveTemporary::claim(const std::filesystem::path& path,
                                                          std::uint64_t process_id) {
    release();
    std::filesystem::path claimed = unique_temporary_path(path, process_id);
    {
        std::lock_guard lock(g_live_mutex);
        g_live.insert(claimed.filename());
    }
    // Set only after the insert: if that throws, path_ stays empty and release has nothing to
    // undo.
    path_ = std::move(claimed);
    return path_;
}

void detail::LiveTemporary::release() {
    if (path_.empty()) return;
    std::lock_guard lock(g_live_mutex);
    auto found = g_live.find(path_.filename());
    // Erasing by iterator drops one entry; erasing by value would also unregister another write's
    // equal name.
    if (found != g_live.end()) g_live.erase(found);
    path_.clear();
}

void detail::temporary_written(const std::filesystem::path& temporary) {
    // Loaded once, so an observer cleared meanwhile cannot turn the checked pointer null before
    // the call.
    if (DurableWriteObserver observer = g_observer.load()) observer(temporary);
}

void set_durable_write_observer(DurableWriteObserver observer) { g_observer.store(observer); }

std::size_t remove_stale_temporaries(const std::filesystem::path& path) {
    const std::filesystem::path file_name = path.filename();
    if (file_name.empty()) return 0;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    const auto now = std::filesystem::file_time_type::clock::now();
    std::size_t removed = 0;
    // With an error code, a missing or unreadable folder ends the loop instead of throwing.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& candidate = it->path();
        const std::filesystem::path name = candidate.filename();
        std::error_code status_error;
        if (!is_temporary_name_of(file_name, name) ||
            it->symlink_status(status_error).type() != std::filesystem::file_type::regular) {
            continue;
        }
        const auto written = std::filesystem::last_write_time(candidate, status_error);
        // A modification time in the future gives a negative age, so that file is kept.
        if (status_error || now - written < kStaleTemporaryAge) continue;
        // Held through both the lookup and the removal, so claim cannot register this name in
        // between.
        std::lock_guard lock(g_live_mutex);
        if (g_live.count(name) == 0 && detail::remove_file_only(candidate)) removed++;
    }
    return removed;
}

std::filesystem::path detail::damaged_path(const std::filesystem::path& path, int n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    return aside;
}

}  // namespace platform
