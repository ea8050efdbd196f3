#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {
class FileLock;
}

// One copy of the program at a time on a configuration folder: each reads the save at its start
// and writes its own progress, so a second copy's writes would replace the first's unseen. The
// folder's lock is platform::FileLock on kLockFileName in it, which the system releases when the
// program ends however it ends.
namespace zentorik::app {

inline constexpr const char* kLockFileName = "zento64.lock";

// Main thread, before the settings start: takes the folder's lock into lock, which main keeps for
// the life of the process. When another copy holds it, says so on standard error and in a box
// that waits (folder_in_use_text) and returns false: main then ends with status 1 before any file
// of the folder is read or written. A folder whose lock cannot be taken (it cannot hold the lock
// file) is named on standard error with the reason, and the program goes on.
bool take_config_folder(const std::filesystem::path& config, platform::FileLock& lock);

// "Zento64 is already running with this folder (process <holder>)." and the folder; without the
// process when holder is 0 (the holder had not written it yet).
std::string folder_in_use_text(const std::filesystem::path& config, std::uint64_t holder);

}  // namespace zentorik::app
