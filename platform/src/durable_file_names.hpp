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

}  // namespace platform::detail
