#pragma once

#include <cstdint>
#include <filesystem>

// The names of durable writes' temporary files, the same on every system (durable_file_names.cpp).
namespace platform::detail {

// path + ".temp-" and 16 hex digits that differ from call to call: random bits, a process-wide
// sequence and the process id. Threads: any.
std::filesystem::path unique_temporary_path(const std::filesystem::path& path, std::uint64_t process_id);

}  // namespace platform::detail
