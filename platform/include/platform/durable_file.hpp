#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// Durable replacement of whole files, for every writer of the configuration folder (saves,
// settings, mod lists, texture databases): after a crash or a power loss the path holds either
// the old file or the new one, complete, never a mix or a truncated file.
//
// POSIX: the bytes go to a temporary file beside the path, which is flushed and fsync'ed, renamed
// over the path, and then the folder is fsync'ed so that the rename itself is on disk; the new
// file keeps the permission bits of the file it replaces. Win32: a write-through replace (the
// temporary file opened write-through and flushed, then moved over the path with write-through).
//
// Threads: any. Calls for different paths may run at once; calls for one path are serialised by
// its writer (each file has one writer: the save writer thread, the settings writer, ...), and two
// writers of one path that do meet never share a temporary file: each leaves one whole file.
//
// A write killed before its rename leaves its temporary file behind. The next write of the path
// removes such leftovers before it writes (remove_stale_temporaries), and the owners of the saves
// and the settings files remove them at start, so that they do not pile up beside the file.
namespace platform {

// The file that a write of path replaces in the user's eyes. POSIX: path itself, or, when path is
// a symbolic link, the file it finally names, as an absolute path through no link: each link's
// target in turn (a relative one from the link's own folder), a target that does not exist yet
// included, at most 40 links (path itself past that, or when a link cannot be read). Win32: the
// final path of the file that path opens (through links and junctions), or path itself when it
// opens none. The writers of the user's files (the saves, the settings) write there, so that a
// link in the configuration folder (into a synced folder, say) stays and goes on naming the file,
// and keep their ".bak" and damaged copies beside that file. The durable writes below replace the
// path they are given, a link too: a backup is a file of its own. Threads: any.
std::filesystem::path write_target_of(const std::filesystem::path& path);

// The temporary file of the writers that stream theirs out themselves (replace_file_durably):
// path + ".temp", in the same folder.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

// Writes bytes to a new temporary file beside path and replaces path with it durably (a link at
// path too: write_target_of gives the file a link names). The temporary file's name is path +
// ".temp-" and 16 hex digits, unique to this call: it is created exclusively and never through a
// link planted under its name. On failure returns false and sets reason (when given) to the failed
// step, the file and the system's error text; the temporary file is then removed and path is left
// as it was, unless only the final folder sync failed (path then already holds the new bytes).
bool write_file_durably(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        std::string* reason = nullptr);

// Copies the file at from to a new file at to, as write_file_durably writes one, with from's
// permission bits (a backup copy). Failures as for write_file_durably ("read" when from cannot be
// read; to is then left as it was).
bool copy_file_durably(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string* reason = nullptr);

// The second half of write_file_durably, for writers that stream their temporary file out
// themselves: flushes temporary (a closed regular file in path's folder, not a link) to disk with
// the mode of the file it replaces, renames it over path and syncs the folder. Failures as for
// write_file_durably.
bool replace_file_durably(const std::filesystem::path& temporary, const std::filesystem::path& path,
                          std::string* reason = nullptr);

// How long a temporary file of write_file_durably must have gone unwritten before it counts as left
// by a killed write: far longer than any write in progress takes to sync and rename its file, so
// that not even another process's write under way loses its temporary file.
inline constexpr std::chrono::minutes kStaleTemporaryAge{10};

// Removes what killed writes of path left: entries of path's folder named path + ".temp-" and
// exactly 16 lower-case hex digits that are regular files (never a link, which is not followed,
// nor a folder), last written kStaleTemporaryAge or more ago, and not the temporary file of a write
// of this process still under way. Nothing else is touched: not the streamed writers' path +
// ".temp", nor other files' temporaries, nor names that only look alike. Returns how many were
// removed. write_file_durably and copy_file_durably call it for their path before they write.
// Threads: any, as for write_file_durably.
std::size_t remove_stale_temporaries(const std::filesystem::path& path);

// Test seam: called on the writing thread once write_file_durably's (or copy_file_durably's)
// temporary file is written and flushed, before it is renamed over the path; a test may end the
// process there to leave a temporary file as a killed write does. Null (the default): nothing.
using DurableWriteObserver = void (*)(const std::filesystem::path& temporary);
void set_durable_write_observer(DurableWriteObserver observer);

// The one policy for a file that fails to load (a save, a settings file, the renderer's
// configuration, a preset file): it is renamed to path + ".damaged", or ".damaged-2",
// ".damaged-3", ... when that name is taken, so that neither the next write of path nor a later
// damaged file replaces it, and the rename is synced with the folder. Returns the new name; empty
// (and the file left where it was) when the rename fails. The caller reports the outcome.
std::filesystem::path set_damaged_file_aside(const std::filesystem::path& path);

}  // namespace platform
