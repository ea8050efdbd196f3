#pragma once

#include <cstdint>
#include <filesystem>

// The names of durable writes' temporary files and of damaged files set aside, the same on every
// system (durable_file_names.cpp).
namespace platform::detail {

// How many damaged copies of one path are kept beside it at the most.
inline constexpr int kMaxDamagedCopies = 1000;

// The n-th name for a damaged copy of path (n from 1): path + ".damaged", then ".damaged-<n>".
std::filesystem::path damaged_path(const std::filesystem::path& path, int n);

// path + ".temp-" and 16 hex digits that differ from call to call: random bits, a process-wide
// sequence and the process id. Threads: any.
std::filesystem::path unique_temporary_path(const std::filesystem::path& path, std::uint64_t process_id);

// The temporary file of one write under way: its name is registered from claim (before the file
// is created) until the object is destroyed or claims another (once the file was renamed over its
// path or removed), and remove_stale_temporaries leaves every registered name alone. One writing
// thread uses an object; the registry has a mutex of its own.
class LiveTemporary {
public:
    LiveTemporary() = default;
    ~LiveTemporary() { release(); }
    LiveTemporary(const LiveTemporary&) = delete;
    LiveTemporary& operator=(const LiveTemporary&) = delete;

    // A new name from unique_temporary_path, registered in place of the one held.
    const std::filesystem::path& claim(const std::filesystem::path& path, std::uint64_t process_id);
    const std::filesystem::path& path() const { return path_; }

private:
    void release();
    std::filesystem::path path_;
};

// Calls the test seam's observer, when one is set, with a written temporary file.
void temporary_written(const std::filesystem::path& temporary);

// Removes a regular file, never a folder; a link is removed itself, not what it names. Each
// system's half defines it. False when nothing was removed.
bool remove_file_only(const std::filesystem::path& path);

}  // namespace platform::detail
