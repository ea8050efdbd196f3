#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

std::string failure(const char* step, const std::filesystem::path& path, int error) {
    return std::string(step) + " " + path.string() + ": " + std::strerror(error);
}

// The process id at the start of the file, or 0.
std::uint64_t read_holder(int fd) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) {
        return 0;
    }
    return std::strtoull(text, nullptr, 10);
}

}  // namespace

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(getpid()); }

FileLock::~FileLock() {
    if (handle_ >= 0) {
        close(static_cast<int>(handle_));  // releases the lock
    }
}

FileLock::Outcome FileLock::take(const std::filesystem::path& path, std::uint64_t& holder, std::string& reason) {
    holder = 0;
    bool writable = true;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A folder that refuses writes may still hold the file: its lock works as well.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        writable = false;
    }
    if (fd < 0) {
        reason = failure("open", path, errno);
        return Outcome::failed;
    }
    handle_ = fd;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            holder = read_holder(fd);
            return Outcome::held_elsewhere;
        }
        reason = failure("lock", path, errno);
        return Outcome::failed;
    }
    held_ = true;
    if (writable) {
        const std::string text = std::to_string(current_process_id()) + "\n";
        if (ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = pwrite(fd, text.data(), text.size(), 0);
        }
    }
    return Outcome::taken;
}

}  // namespace platform
