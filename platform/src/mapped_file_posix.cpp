#include "platform/mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool map_file_read_only(const std::filesystem::path& path, FileMapping& mapping, MapFileStep& failed_step,
                        unsigned long& error) {
    mapping = {};
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    auto fail = [&](MapFileStep step, int code) {
        failed_step = step;
        error = static_cast<unsigned long>(code);
        if (fd >= 0) ::close(fd);
        mapping = {};
        return false;
    };
    if (fd < 0) return fail(MapFileStep::open, errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) return fail(MapFileStep::size, errno);
    if (!S_ISREG(status.st_mode)) return fail(MapFileStep::open, EISDIR);
    if (status.st_size <= 0) return fail(MapFileStep::mapping, EINVAL);
    void* view = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) return fail(MapFileStep::view, errno);
    mapping.view = static_cast<const std::uint8_t*>(view);
    mapping.size = static_cast<std::uint64_t>(status.st_size);
    mapping.handle = fd;
    return true;
}

void unmap_file(FileMapping& mapping) {
    if (mapping.view != nullptr) {
        ::munmap(const_cast<std::uint8_t*>(mapping.view), static_cast<std::size_t>(mapping.size));
    }
    if (mapping.handle >= 0) ::close(static_cast<int>(mapping.handle));
    mapping = {};
}

}  // namespace platform
