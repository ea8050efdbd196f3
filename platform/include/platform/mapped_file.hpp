#pragma once

#include <cstdint>
#include <filesystem>

// Read-only mapping of a whole file into memory.
// POSIX: open, fstat, mmap; Win32: CreateFileW, GetFileSizeEx, CreateFileMappingW and
// MapViewOfFile, the four steps a failure names (error is errno or the Win32 error code).
//
// Threads: any; a mapping is immutable and may be read from several threads at once.
namespace platform {

// The step of map_file_read_only that failed.
enum class MapFileStep : std::uint8_t { open, size, mapping, view };

struct FileMapping {
    const std::uint8_t* view = nullptr;  // first byte of the file
    std::uint64_t size = 0;
    std::intptr_t handle = -1;  // the open file, -1 when none
};

// Opens an existing file for reading and maps all of it. On failure returns false, leaves
// mapping empty and sets failed_step and error (the system's error code). A file of zero
// bytes cannot be mapped: the mapping step fails.
bool map_file_read_only(const std::filesystem::path& path, FileMapping& mapping, MapFileStep& failed_step,
                        unsigned long& error);

// Unmaps and closes what map_file_read_only opened; an empty mapping is left as it is.
void unmap_file(FileMapping& mapping);

}  // namespace platform
