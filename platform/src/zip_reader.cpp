/*
 * Opens zip archives from memory or a file, lists the entries it can read, and returns their
 * contents once size and CRC-32 have been checked. Opening builds an Archive around libzip's
 * handle, and list then drops entries whose method, encryption or sizes rule them out. A read
 * first fetches an entry's raw bytes under the archive's mutex and then decompresses them outside
 * it, through an Output that holds the data to its declared size. An archive opened from a file
 * refuses further reads once that file has changed.
 */
#include "platform/zip_reader.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <optional>

namespace platform {

namespace {

// The fixed part of a zip's end record takes 22 bytes, so anything shorter cannot be an archive.
constexpr std::size_t kEndOfCentralDirectorySize = 22;
constexpr std::uint64_t kFirstGrowth = 1 << 16;

// Where decompressed bytes go: a buffer that grows with them, or the caller's buffer of the
// declared size. Never more than the declared size is taken; one byte more shows as overflow.
class Output {
public:
    Output(std::vector<std::uint8_t>& grown, std::uint64_t declared) : grown_(&grown), declared_(declared) {
        grown.clear();
    }
    Output(std::uint8_t* fixed, std::uint64_t declared) : fixed_(fixed), declared_(declared) {}

    std::uint64_t size() const { return size_; }
    bool full() const { return size_ == declared_; }
    // Room for the next bytes (at least one, none past the declared size); when full, one spare
    // byte whose use means the data runs long.
    std::pair<std::uint8_t*, std::size_t> room() {
        if (full()) return {&spare_, 1};
        std::uint8_t* base = fixed_;
        std::uint64_t capacity = declared_;
        if (grown_ != nullptr) {
            if (size_ == grown_->size()) {
                // The buffer grows only as data really arrives, so a large declared size alone
                // costs no memory. A declared size of 200000 gives 65536, then 131072, then 200000
                // bytes.
                grown_->resize(static_cast<std::size_t>(std::min(declared_, std::max(kFirstGrowth, size_ * 2))));
            }
            base = grown_->data();
            capacity = grown_->size();
        }
        // zlib counts its room in a 32-bit uInt, so a larger buffer is handed out in pieces.
        return {base + size_, static_cast<std::size_t>(std::min<std::uint64_t>(capacity - size_, UINT_MAX))};
    }
    void produced(std::size_t count) { size_ += count; }
    const std::uint8_t* data() const { return grown_ != nullptr ? grown_->data() : fixed_; }
    // Call this last: on failure it empties a growing buffer, so data() no longer has the bytes. A
    // caller's fixed buffer is left as it is, with whatever was written.
    void finish(bool ok) {
        if (grown_ != nullptr) {
            grown_->resize(ok ? static_cast<std::size_t>(size_) : 0);
        }
    }

private:
    std::vector<std::uint8_t>* grown_ = nullptr;
    std::uint8_t* fixed_ = nullptr;
    std::uint64_t declared_;
    std::uint64_t size_ = 0;
    std::uint8_t spare_ = 0;
};

// Raw deflate data: true when the stream ends where the declared size is reached.
bool inflate_into(const std::vector<std::uint8_t>& source, Output& out) {
    z_stream stream{};
    // Negative window bits select raw deflate without the zlib header and trailer, which is how
    // zip stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    std::uint64_t consumed = 0;
    bool ok = false;
    for (;;) {
        // Must be taken before inflate runs: it records whether room() handed out the spare byte,
        // and produced() may change the answer. Even a full output goes round again, as inflate
        // may still have to read the end of the stream.
        const bool full = out.full();
        auto [next, room] = out.room();
        stream.next_in = const_cast<Bytef*>(source.data() + consumed);
        // The input count is 32 bits wide too, so pointer and count are worked out again from
        // consumed in each round.
        stream.avail_in = static_cast<uInt>(std::min<std::uint64_t>(source.size() - consumed, UINT_MAX));
        stream.next_out = next;
        stream.avail_out = static_cast<uInt>(room);
        const uInt input_before = stream.avail_in;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::uint64_t used = input_before - stream.avail_in;
        const std::size_t written = room - stream.avail_out;
        consumed += used;
        if (full && written > 0) break;  // longer than declared
        out.produced(written);
        if (status == Z_STREAM_END) {
            // A stream that ends early, with fewer bytes than declared, fails here.
            ok = out.full();
            break;
        }
        // Z_BUF_ERROR only says that this call could make no progress. A round that neither reads
        // nor writes means the input is cut short, and without this test the loop would not end.
        if ((status != Z_OK && status != Z_BUF_ERROR) || (used == 0 && written == 0)) break;
    }
    inflateEnd(&stream);
    return ok;
}

// Zstandard frames: true when the last frame ends with the input, at the declared size.
bool decompress_zstd_into(const std::vector<std::uint8_t>& source, Output& out) {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (context == nullptr) return false;
    ZSTD_inBuffer input{source.data(), source.size(), 0};
    bool ok = false;
    for (;;) {
        const bool full = out.full();
        auto [next, room] = out.room();
        ZSTD_outBuffer output{next, room, 0};
        const std::size_t input_before = input.pos;
        const std::size_t status = ZSTD_decompressStream(context, &output, &input);
        // As with inflate, a byte written while the output was already full landed in the spare
        // byte and proves the data too long.
        if (ZSTD_isError(status) || (full && output.pos > 0)) break;
        out.produced(output.pos);
        // A status of 0 means that a frame is complete and flushed. With input left over, the loop
        // goes on and the same context starts the next frame.
        if (status == 0 && input.pos == input.size) {
            ok = out.full();
            break;
        }
        if (input.pos == input_before && output.pos == 0) break;  // input ends inside a frame
    }
    ZSTD_freeDCtx(context);
    return ok;
}

// crc32_z takes a size_t length where crc32 takes a 32-bit one, so large entries need no
// splitting.
std::uint32_t crc_of(const std::uint8_t* bytes, std::uint64_t size) {
    return static_cast<std::uint32_t>(crc32_z(0, bytes, static_cast<z_size_t>(size)));
}

// What tells an open file changed: its size and its modification time.
struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(std::FILE* file) {
#if defined(_WIN32)
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0) return std::nullopt;
    // st_mtime counts whole seconds, so the nanoseconds stay 0 on both sides of a comparison.
    return FileIdentity{static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtime), 0};
#else
    struct stat status {};
    if (::fstat(fileno(file), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
                        static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
#endif
}

}  // namespace

// The most bytes that a given number of compressed bytes is accepted to yield: 1000 deflated bytes
// allow 1032000. A product that would overflow becomes the largest 64-bit value instead of
// wrapping to a small one.
std::uint64_t zip_output_bound(ZipMethod method, std::uint64_t compressed) {
    const std::uint64_t factor = method == ZipMethod::stored ? 1 : method == ZipMethod::deflate ? 1032 : 32768;
    return compressed > std::numeric_limits<std::uint64_t>::max() / factor ? std::numeric_limits<std::uint64_t>::max()
                                                                           : compressed * factor;
}

// Owns the libzip handle together with the lock that each read through it takes.
struct ZipReader::Archive {
    zip_t* zip = nullptr;
    std::mutex mutex;  // libzip's reader is not safe for concurrent use
    // An archive opened from a file: the file (owned by zip's source), its path and what it was
    // when it opened. Under mutex: changed, once a read found the file changed.
    std::FILE* file = nullptr;
    std::filesystem::path path;
    FileIdentity opened;
    bool changed = false;

    ~Archive() {
        // Closes the archive without writing anything and frees its source, which in turn closes
        // the file if there is one.
        if (zip != nullptr) zip_discard(zip);
    }

    // Under mutex: whether the archive's file is still the one listed; the first time it is not,
    // says so.
    bool unchanged() {
        // An archive in memory has no file and never becomes changed, so it passes. Once changed
        // is set it stays set, even if size and time later match again.
        if (file == nullptr || changed) return !changed;
        // If the file can no longer be queried, identity_of returns an empty optional, which
        // equals no identity and so counts as a change.
        if (identity_of(file) == opened) return true;
        changed = true;
        std::fprintf(stderr,
                     "The zip archive %s changed on disk while it was open: its files no longer read until it is "
                     "opened again.\n",
                     reinterpret_cast<const char*>(path.u8string().c_str()));
        return false;
    }

    // The entry's bytes as the archive stores them.
    bool read_raw(const ZipEntryInfo& entry, std::uint8_t* destination) {
        // Held for the whole fetch, including the check of the file, and released before the
        // caller decompresses. The destination must have room for entry.compressed_size bytes.
        std::lock_guard lock(mutex);
        if (!unchanged()) return false;
        // ZIP_FL_COMPRESSED makes libzip hand over the stored bytes without decompressing or
        // checking them, so the callers verify the CRC themselves.
        zip_file_t* file = zip_fopen_index(zip, entry.index, ZIP_FL_COMPRESSED);
        if (file == nullptr) return false;
        std::uint64_t total = 0;
        bool ok = true;
        while (total < entry.compressed_size) {
            const zip_int64_t got = zip_fread(file, destination + total, entry.compressed_size - total);
            // zip_fread may return fewer bytes than asked for, hence the loop; 0 before the total
            // is reached means that the data ends early.
            if (got <= 0) {
                ok = false;
                break;
            }
            total += static_cast<std::uint64_t>(got);
        }
        zip_fclose(file);
        return ok && total == entry.compressed_size;
    }
};

namespace {

// Opens the archive over source; the source is freed when the open fails.
zip_t* open_from_source(zip_source_t* source, const ZipReaderOptions& options) {
    if (source == nullptr) return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | (options.check_consistency ? ZIP_CHECKCONS : 0), &error);
    zip_error_fini(&error);
    // libzip takes over the source only when the open succeeds. For a source made from a file,
    // freeing it also closes the file.
    if (archive == nullptr) zip_source_free(source);
    return archive;
}


}  // namespace

ZipReader::ZipReader(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}

ZipReader::~ZipReader() = default;

// Returns null on any failure. The data is not copied and must stay valid and unchanged as long as
// the reader lives.
std::unique_ptr<ZipReader> ZipReader::open_memory(const std::uint8_t* data, std::size_t size,
                                                  const ZipReaderOptions& options) {
    if (data == nullptr || size < kEndOfCentralDirectorySize) return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays the caller's. A null source is caught
    // in open_from_source.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    zip_error_fini(&error);
    auto archive = std::make_unique<Archive>();
    archive->zip = open_from_source(source, options);
    if (archive->zip == nullptr) return nullptr;
    std::unique_ptr<ZipReader> reader(new ZipReader(std::move(archive)));
    if (!reader->list(size, options)) return nullptr;
    return reader;
}

// On failure error is "file" when the file could not be opened or queried, with the errno value in
// system_error if given, and "zip" when its contents were refused. On success neither is touched.
std::unique_ptr<ZipReader> ZipReader::open_file(const std::filesystem::path& path, std::string& error,
                                                const ZipReaderOptions& options, int* system_error) {
    const auto file_failure = [&](int code) -> std::unique_ptr<ZipReader> {
        error = "file";
        if (system_error != nullptr) *system_error = code;
        return nullptr;
    };
#if defined(_WIN32)
    FILE* file = _wfopen(path.c_str(), L"rb");  // the path's own UTF-16 form
#else
    FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (file == nullptr) return file_failure(errno);
    // Taken before libzip reads the directory, so a change made while the archive is being opened
    // shows at the first read.
    const std::optional<FileIdentity> opened = identity_of(file);
    if (!opened) {
        // Saved first, since fclose may overwrite errno.
        const int code = errno;
        std::fclose(file);
        return file_failure(code);
    }
    if (opened->size < kEndOfCentralDirectorySize) {
        std::fclose(file);
        error = "zip";
        return nullptr;
    }
    zip_error_t source_error;
    zip_error_init(&source_error);
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &source_error);
    zip_error_fini(&source_error);
    if (source == nullptr) {
        // No source exists to own the file yet, so it must be closed here.
        std::fclose(file);
        error = "zip";
        return nullptr;
    }
    // From here the source owns the file.
    auto archive = std::make_unique<Archive>();
    archive->zip = open_from_source(source, options);
    // Kept only to query the file's identity. If the open failed, the source has already closed
    // it, so this pointer must never be closed through Archive.
    archive->file = file;
    archive->path = path;
    archive->opened = *opened;
    std::unique_ptr<ZipReader> reader;
    if (archive->zip != nullptr) {
        reader.reset(new ZipReader(std::move(archive)));
        if (!reader->list(opened->size, options)) reader.reset();
    }
    if (!reader) error = "zip";
    return reader;
}

// Returns false, refusing the whole archive, when libzip cannot give an entry's name or all the
// needed fields. An entry that is merely unusable is skipped and the rest stay readable.
bool ZipReader::list(std::uint64_t archive_size, const ZipReaderOptions& options) {
    zip_t* zip = archive_->zip;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0) return false;
    constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    for (zip_int64_t i = 0; i < count; i++) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The raw flag gives the name's bytes as the archive has them, without conversion to
        // another encoding.
        const char* raw_name = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        if (raw_name == nullptr || zip_stat_index(zip, index, 0, &stat) != 0 || (stat.valid & needed) != needed) {
            return false;
        }
        ZipEntryInfo entry;
        entry.name = raw_name;
        // A trailing slash marks a directory, which has no contents to read.
        if (entry.name.empty() || entry.name.back() == '/') continue;
        switch (stat.comp_method) {
            case ZIP_CM_STORE: entry.method = ZipMethod::stored; break;
            case ZIP_CM_DEFLATE: entry.method = ZipMethod::deflate; break;
            case 93: entry.method = ZipMethod::zstandard; break;
            default: continue;
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) continue;
        const auto compressed = static_cast<unsigned long long>(stat.comp_size);
        const auto declared = static_cast<unsigned long long>(stat.size);
        // Sizes that cannot be true are refused here, so that no read trusts them.
        if (stat.comp_size > archive_size) {
            std::fprintf(stderr, "Zip entry %s declares %llu compressed bytes, more than its archive holds; it is left out.\n",
                         raw_name, compressed);
            continue;
        }
        // read_raw fills compressed_size bytes, while the readers size a stored entry's buffer by
        // size; this check is what makes the two equal.
        if (entry.method == ZipMethod::stored && stat.comp_size != stat.size) {
            std::fprintf(stderr, "Zip entry %s is stored with %llu bytes but declares %llu; it is left out.\n", raw_name,
                         compressed, declared);
            continue;
        }
        // For example, 100 deflated bytes can give at most 103200, so an entry declaring 200000 is
        // left out.
        if (stat.size > zip_output_bound(entry.method, stat.comp_size)) {
            std::fprintf(stderr, "Zip entry %s declares %llu bytes, more than its %llu compressed bytes can hold; it is left out.\n",
                         raw_name, declared, compressed);
            continue;
        }
        if (stat.size > options.max_entry_size) {
            std::fprintf(stderr, "Zip entry %s declares %llu bytes, more than the %llu a file of its archive may hold; it is left out.\n",
                         raw_name, declared, static_cast<unsigned long long>(options.max_entry_size));
            continue;
        }
        // This is libzip's index, which differs from the position in entries_ as soon as an
        // earlier entry was skipped.
        entry.index = index;
        entry.compressed_size = stat.comp_size;
        entry.size = stat.size;
        entry.crc = stat.crc;
        entries_.push_back(std::move(entry));
    }
    // The map is filled once entries_ has stopped growing, so no later push_back can move the
    // names. It holds positions, which find turns into entries.
    for (std::size_t i = 0; i < entries_.size(); i++) by_name_.emplace(entries_[i].name, i);
    return true;
}

// The pointer leads into entries_, so it is valid only while the reader lives; null means that no
// listed entry has this name.
const ZipEntryInfo* ZipReader::find(std::string_view name) const {
    auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : &entries_[found->second];
}

namespace {

// Decompresses the entry's stored bytes into out and checks the size and the CRC-32.
bool decode(const ZipEntryInfo& entry, const std::vector<std::uint8_t>& compressed, Output& out) {
    // Stored entries are handled by the callers before this point, so whatever is not deflate here
    // is Zstandard.
    bool ok = entry.method == ZipMethod::deflate ? inflate_into(compressed, out) : decompress_zstd_into(compressed, out);
    // The CRC is computed only for data of the right size, and before finish, which empties a
    // growing buffer on failure.
    ok = ok && crc_of(out.data(), out.size()) == entry.crc;
    out.finish(ok);
    return ok;
}

}  // namespace

// Replaces the contents of bytes, and leaves it empty on failure. The entry must come from this
// reader, since its index and sizes are used without another check.
bool ZipReader::read(const ZipEntryInfo& entry, std::vector<std::uint8_t>& bytes) {
    if (entry.method == ZipMethod::stored) {
        // Stored: the compressed size is the declared size and lies inside the archive.
        bytes.assign(static_cast<std::size_t>(entry.size), 0);
        if (archive_->read_raw(entry, bytes.data()) && crc_of(bytes.data(), bytes.size()) == entry.crc) return true;
        bytes.clear();
        return false;
    }
    std::vector<std::uint8_t> compressed(static_cast<std::size_t>(entry.compressed_size));
    if (!archive_->read_raw(entry, compressed.data())) {
        bytes.clear();
        return false;
    }
    Output out(bytes, entry.size);
    return decode(entry, compressed, out);
}

// The destination must hold entry.size bytes. On failure it may already contain part of the data
// or data with a wrong CRC, so use it only after true.
bool ZipReader::read_into(const ZipEntryInfo& entry, std::uint8_t* destination) {
    if (entry.method == ZipMethod::stored) {
        // Stored bytes go straight into the destination, with no temporary buffer.
        return archive_->read_raw(entry, destination) && crc_of(destination, entry.size) == entry.crc;
    }
    std::vector<std::uint8_t> compressed(static_cast<std::size_t>(entry.compressed_size));
    if (!archive_->read_raw(entry, compressed.data())) return false;
    Output out(destination, entry.size);
    return decode(entry, compressed, out);
}

}  // namespace platform
