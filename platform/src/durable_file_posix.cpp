#include "platform/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "durable_file_names.hpp"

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

}  // namespace

bool detail::remove_file_only(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

namespace {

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

std::filesystem::path folder_of(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Gives the open file fd the permission bits of the file at path, when path is a regular file
// (through a link too: the new file takes the place the reader sees); errno of a failure.
int keep_mode_of(const std::filesystem::path& path, int fd) {
    struct stat old {};
    if (::stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        return 0;
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Renames temporary over path, then syncs the folder so that the rename itself is on disk.
bool rename_into_place(const std::filesystem::path& temporary, const std::filesystem::path& path,
                       std::string* reason) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        remove_temporary(temporary);
        return fail(reason, "replace", path, error);
    }
    std::filesystem::path folder = folder_of(path);
    int fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (int error = fd < 0 ? errno : sync_and_close(fd); error != 0) {
        return fail(reason, "sync the folder", folder, error);
    }
    return true;
}

// A new file beside path with a name no other writer uses: path + ".temp-" and 16 random hex
// digits, created exclusively and never through a link. -1 with errno set when none can be made.
int create_unique_temporary(const std::filesystem::path& path, detail::LiveTemporary& live) {
    for (int attempt = 0; attempt < 16; attempt++) {
        const std::filesystem::path& temporary = live.claim(path, static_cast<std::uint64_t>(::getpid()));
        int fd = open_retrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// write_file_durably, with the permission bits of the regular file at mode_source (when there
// is one) in place of path's own.
bool write_durably(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                   const std::filesystem::path& mode_source, std::string* reason) {
    remove_stale_temporaries(path);
    detail::LiveTemporary live;
    int fd = create_unique_temporary(path, live);
    const std::filesystem::path& temporary = live.path();
    if (fd < 0) {
        return fail(reason, "create", temporary, errno);
    }
    if (int error = keep_mode_of(mode_source, fd); error != 0) {
        ::close(fd);
        remove_temporary(temporary);
        return fail(reason, "keep the mode of", mode_source, error);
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
    detail::temporary_written(temporary);
    return rename_into_place(temporary, path, reason);
}

}  // namespace

std::filesystem::path write_target_of(const std::filesystem::path& path) {
    constexpr int kMaxLinks = 40;  // the system's own limit for one path
    std::filesystem::path target = path;
    for (int links = 0; links <= kMaxLinks; links++) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
            if (links == 0) return path;
            // The folders resolved, so that ".." in a link goes up from the link's real folder.
            std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
            return ec ? target : resolved;
        }
        const std::filesystem::path named = std::filesystem::read_symlink(target, ec);
        if (ec || named.empty()) {
            return path;
        }
        target = named.is_absolute() ? named : target.parent_path() / named;
    }
    return path;
}

bool write_file_durably(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* reason) {
    return write_durably(path, bytes, path, reason);
}

bool copy_file_durably(const std::filesystem::path& from, const std::filesystem::path& to, std::string* reason) {
    int fd = open_retrying(from.c_str(), O_RDONLY);
    if (fd < 0) {
        return fail(reason, "read", from, errno);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int error = errno;
            ::close(fd);
            return fail(reason, "read", from, error);
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return write_durably(to, bytes, from, reason);
}

bool replace_file_durably(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          std::string* reason) {
    int fd = open_retrying(temporary.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        int error = errno;
        remove_temporary(temporary);
        return fail(reason, "flush", temporary, error);
    }
    if (int error = keep_mode_of(path, fd); error != 0) {
        ::close(fd);
        remove_temporary(temporary);
        return fail(reason, "keep the mode of", path, error);
    }
    if (int error = sync_and_close(fd); error != 0) {
        remove_temporary(temporary);
        return fail(reason, "flush", temporary, error);
    }
    return rename_into_place(temporary, path, reason);
}

std::filesystem::path set_damaged_file_aside(const std::filesystem::path& path) {
    for (int n = 1; n <= detail::kMaxDamagedCopies; n++) {
        const std::filesystem::path aside = detail::damaged_path(path, n);
        // Never over an earlier damaged file, even one that appears while we look.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) continue;
            if (errno != EINVAL && errno != ENOSYS) return {};
            // A file system without the no-replace rename: look first.
            std::error_code ec;
            if (std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found) continue;
            if (::rename(path.c_str(), aside.c_str()) != 0) return {};
        }
        std::filesystem::path folder = folder_of(path);
        int fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) sync_and_close(fd);
        return aside;
    }
    return {};
}

}  // namespace platform
