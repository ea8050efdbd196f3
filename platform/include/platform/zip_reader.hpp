#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Read access to zip archives, for every reader of them (texture packs, mod packages). An
// archive is listed once when it opens; each entry is then read whole and checked: its bytes must
// decompress to exactly its declared size and match its CRC-32, or it reads as nothing.
//
// Archives come from strangers, so a declared size is believed only as far as it can be true:
// an entry is left out when its method could not produce that many bytes from its compressed
// bytes (zip_output_bound) or when it declares more than the caller's largest file, and a read
// grows its output with the data instead of allocating what the entry claims.
//
// An archive opened from a file is read through the file (never a mapping of it), so that a file
// cut short or written over while open fails the reads it spoils instead of ending the process.
// Each read first compares the file's size and modification time with those it had when it was
// opened: once they differ, every read fails, and the first failed read says so once on standard
// error ("The zip archive <path> changed on disk while it was open: ...").
//
// Threads: entries and find from any thread once open; read and read_into from several threads at
// once (the compressed bytes are copied out under the reader's lock, decompressed outside it).
namespace platform {

enum class ZipMethod : std::uint8_t { stored, deflate, zstandard };

struct ZipEntryInfo {
    std::string name;  // as the archive stores it
    std::uint64_t index = 0;  // position in the central directory
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;  // declared, and checked by every read
    std::uint32_t crc = 0;
    ZipMethod method = ZipMethod::stored;
};

// The most bytes method can produce from compressed bytes of data: the same count when stored,
// 1032 per byte for deflate, 32768 per byte for Zstandard (a 4-byte block of 128 KiB).
std::uint64_t zip_output_bound(ZipMethod method, std::uint64_t compressed);

struct ZipReaderOptions {
    // Entries that declare more bytes are left out (the caller's largest file).
    std::uint64_t max_entry_size = std::numeric_limits<std::uint64_t>::max();
    // Also compare every local header with the central directory when the archive opens.
    bool check_consistency = false;
};

class ZipReader {
public:
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // An archive held in memory; the bytes must stay valid while the reader lives. Null when they
    // are not a valid archive.
    static std::unique_ptr<ZipReader> open_memory(const std::uint8_t* data, std::size_t size,
                                                  const ZipReaderOptions& options = {});
    // The zip file at path. Null with error set to "file" when it cannot be opened for reading (and
    // system_error, when given, to the system's error number), to "zip" when it is not a valid
    // archive.
    static std::unique_ptr<ZipReader> open_file(const std::filesystem::path& path, std::string& error,
                                                const ZipReaderOptions& options = {}, int* system_error = nullptr);

    // The files of the archive that can be read, in central-directory order: stored, deflated or
    // Zstandard, not encrypted, with possible sizes. Folders, other methods and encrypted entries
    // are left out silently; impossible sizes with one line on standard error naming the entry.
    const std::vector<ZipEntryInfo>& entries() const { return entries_; }
    // The first listed entry stored under exactly name, or null.
    const ZipEntryInfo* find(std::string_view name) const;

    // The entry's bytes in bytes (replaced; grown as they decompress). False, with bytes empty,
    // when they do not read, decompress to exactly the declared size or match the CRC-32, or when
    // the archive's file changed since it was opened.
    bool read(const ZipEntryInfo& entry, std::vector<std::uint8_t>& bytes);
    // The same into destination, which holds exactly entry.size bytes; on failure its contents
    // are unspecified.
    bool read_into(const ZipEntryInfo& entry, std::uint8_t* destination);

    struct Archive;

private:
    explicit ZipReader(std::unique_ptr<Archive> archive);
    bool list(std::uint64_t archive_size, const ZipReaderOptions& options);

    std::unique_ptr<Archive> archive_;
    std::vector<ZipEntryInfo> entries_;
    std::unordered_map<std::string_view, std::size_t> by_name_;
};

}  // namespace platform
