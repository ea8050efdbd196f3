#include "platform/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

bool fail(std::string* reason, const char* step, const std::filesystem::path& path, int error) {
    if (reason != nullptr) {
        *reason = std::string(step) + " " + path.string() + ": " + std::generic_category().message(error);
    }
    return false;
}

// Removes a temporary file left by a failed write; never a folder that happens to have its name.
void remove_temporary(const std::filesystem::path& temporary) { ::unlink(temporary.c_str()); }

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// fsync of an open descriptor, then close; errno of the first failure.
int sync_and_close(int fd) {
    int error = 0;
    if (::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    return error;
}

// Flushes a closed file's data to disk.
int sync_file(const std::filesystem::path& path, int open_flags) {
    int fd = open_retrying(path.c_str(), open_flags);
    return fd < 0 ? errno : sync_and_close(fd);
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    temporary += ".temp";
    return temporary;
}

bool write_file_durably(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* reason) {
    std::filesystem::path temporary = temporary_path_for(path);
    int fd = open_retrying(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        return fail(reason, "create", temporary, errno);
    }
    if (!write_all(fd, bytes)) {
        int error = errno;
        ::close(fd);
        remove_temporary(temporary);
        return fail(reason, "write", temporary, error);
    }
    if (int error = sync_and_close(fd); error != 0) {
        remove_temporary(temporary);
        return fail(reason, "flush", temporary, error);
    }
    return replace_file_durably(temporary, path, reason);
}

bool replace_file_durably(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          std::string* reason) {
    if (int error = sync_file(temporary, O_RDONLY); error != 0) {
        remove_temporary(temporary);
        return fail(reason, "flush", temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        remove_temporary(temporary);
        return fail(reason, "replace", path, error);
    }
    std::filesystem::path folder = folder_of(path);
    if (int error = sync_file(folder, O_RDONLY | O_DIRECTORY); error != 0) {
        return fail(reason, "sync the folder", folder, error);
    }
    return true;
}

}  // namespace platform
