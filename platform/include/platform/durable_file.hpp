#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// Durable replacement of whole files, for every writer of the configuration folder (saves,
// settings, mod lists, texture databases): after a crash or a power loss the path holds either
// the old file or the new one, complete, never a mix or a truncated file.
//
// POSIX: the bytes go to a temporary file beside the path, which is flushed and fsync'ed, renamed
// over the path, and then the folder is fsync'ed so that the rename itself is on disk. Win32: a
// write-through replace (the temporary file opened write-through and flushed, then moved over the
// path with write-through).
//
// Threads: any. Calls for different paths may run at once; calls for one path are serialised by
// its writer (each file has one writer: the save writer thread, the settings writer, ...).
namespace platform {

// The temporary file used for path: path + ".temp", in the same folder.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

// Writes bytes to temporary_path_for(path) and replaces path with it durably. On failure returns
// false and sets reason (when given) to the failed step, the file and the system's error text;
// the temporary file is then removed and path is left as it was, unless only the final folder
// sync failed (path then already holds the new bytes).
bool write_file_durably(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        std::string* reason = nullptr);

// The second half of write_file_durably, for writers that stream their temporary file out
// themselves: flushes temporary (a closed file in path's folder) to disk, renames it over path
// and syncs the folder. Failures as for write_file_durably.
bool replace_file_durably(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          std::string* reason = nullptr);

}  // namespace platform
