#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// An exclusive lock on a file that one process holds at a time, so that a second copy of the
// program can tell that a folder is in use. The system releases it when its holder ends, however
// it ends (killed, crashed): a lock file left behind never blocks the next holder. The holder's
// process id is written into the file, for the one that finds it held.
//
// POSIX: an advisory lock (flock) on the file, opened close-on-exec so that no child process
// keeps it. Win32: an exclusive byte-range lock (LockFileEx) past the end of the file, on a handle
// that no child inherits; the process id in front of it stays readable.
//
// Threads: any; one FileLock is its owner's.
namespace platform {

class FileLock {
public:
    enum class Outcome {
        taken,           // this object holds the lock until it is destroyed
        held_elsewhere,  // another holder has it (another process, or another FileLock)
        failed           // the file cannot be opened or locked: reason says why
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (or creates) the file and takes its lock without waiting. On held_elsewhere, holder is
    // the process id the holder wrote (0 when it wrote none yet); on failed, reason is the failed
    // step, the file and the system's error text. Call once.
    Outcome take(const std::filesystem::path& path, std::uint64_t& holder, std::string& reason);
    bool held() const { return held_; }

private:
    std::intptr_t handle_ = -1;  // the descriptor or HANDLE; -1 for none
    bool held_ = false;
};

// The calling process's id.
std::uint64_t current_process_id();

}  // namespace platform
