#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "opal/textures/file_system.hpp"

namespace Opal {

namespace {

enum ZipMethod : std::uint32_t { stored = 0, deflate = 1, zstandard = 2 };

struct ZipEntry {
    std::uint64_t index;  // position in the archive's central directory
    std::uint64_t compressedSize;
    std::uint64_t uncompressedSize;
    std::uint32_t crc;  // kept, never verified
    std::uint32_t method;
};

using EntryMap = std::unordered_map<std::string, ZipEntry>;

class FileSystemZipIterator final : public FileSystemIteratorImplementation {
public:
    FileSystemZipIterator(EntryMap::const_iterator position) : position(position) {}
    const std::string& current() override { return position->first; }
    void advance() override { ++position; }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        const auto* zip = dynamic_cast<const FileSystemZipIterator*>(&other);
        return zip != nullptr && position == zip->position;
    }

private:
    EntryMap::const_iterator position;
};

// Raw deflate data of exactly size bytes: the stream must end where the output is full.
bool inflateExactly(const std::uint8_t* source, std::uint64_t sourceSize, std::uint8_t* destination,
                    std::uint64_t size) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    std::uint64_t consumed = 0, produced = 0;
    bool ok = false;
    for (;;) {
        std::uint8_t spare = 0;  // room for one byte more than declared, to see a longer stream
        bool full = produced == size;
        stream.next_in = const_cast<Bytef*>(source + consumed);
        stream.avail_in = static_cast<uInt>(std::min<std::uint64_t>(sourceSize - consumed, UINT_MAX));
        stream.next_out = full ? &spare : destination + produced;
        stream.avail_out = full ? 1 : static_cast<uInt>(std::min<std::uint64_t>(size - produced, UINT_MAX));
        uInt inputBefore = stream.avail_in, outputBefore = stream.avail_out;
        int status = inflate(&stream, Z_NO_FLUSH);
        std::uint64_t used = inputBefore - stream.avail_in, written = outputBefore - stream.avail_out;
        consumed += used;
        if (full && written > 0) break;
        produced += written;
        if (status == Z_STREAM_END) {
            ok = produced == size;
            break;
        }
        if ((status != Z_OK && status != Z_BUF_ERROR) || (used == 0 && written == 0)) break;
    }
    inflateEnd(&stream);
    return ok;
}

}  // namespace

struct FileSystemZip::Implementation {
    EntryMap entries{8};
    std::shared_ptr<FileSystemIteratorImplementation> endIterator;
    std::filesystem::path archivePath;
    MappedFile mappedFile;
    std::string basePath;
    bool valid = false;
    // The archive's reader; it is not safe for concurrent use, so each raw read holds the mutex.
    zip_t* archive = nullptr;
    std::mutex archiveMutex;

    ~Implementation() {
        if (archive != nullptr) zip_discard(archive);
    }

    bool index();
    bool readRaw(const ZipEntry& entry, std::uint8_t* destination);
};

bool FileSystemZip::Implementation::index() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(mappedFile.view(), mappedFile.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return false;
    }
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return false;
    }
    zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) return false;
    constexpr zip_uint64_t needed =
        ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    for (zip_int64_t i = 0; i < count; i++) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || (stat.valid & needed) != needed) {
            return false;
        }
        std::string name = stat.name;
        if (name.empty() || name.back() == '/') continue;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!name.empty() && name.back() == '/') continue;
        if (!basePath.empty()) {
            if (name.compare(0, basePath.size(), basePath) != 0) continue;
            name.erase(0, basePath.size());
        }
        std::uint32_t method;
        switch (stat.comp_method) {
            case 0: method = stored; break;
            case 8: method = deflate; break;
            case 93: method = zstandard; break;
            default: continue;
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) continue;
        // An entry whose sizes cannot be true is refused here, so that no load trusts them.
        if (method == stored && stat.comp_size != stat.size) {
            std::fprintf(stderr, "Zip entry %s is stored with %llu bytes but declares %llu; it is left out.\n",
                         stat.name, static_cast<unsigned long long>(stat.comp_size),
                         static_cast<unsigned long long>(stat.size));
            continue;
        }
        if (stat.comp_size > mappedFile.size()) {
            std::fprintf(stderr, "Zip entry %s declares %llu compressed bytes, more than its archive holds; it is left out.\n",
                         stat.name, static_cast<unsigned long long>(stat.comp_size));
            continue;
        }
        entries[name] = ZipEntry{static_cast<std::uint64_t>(i), stat.comp_size, stat.size, stat.crc, method};
    }
    return true;
}

// Copies the entry's compressed bytes (its data as stored in the archive) to destination.
bool FileSystemZip::Implementation::readRaw(const ZipEntry& entry, std::uint8_t* destination) {
    std::lock_guard lock(archiveMutex);
    zip_file_t* file = zip_fopen_index(archive, entry.index, ZIP_FL_COMPRESSED);
    if (file == nullptr) return false;
    std::uint64_t total = 0;
    bool ok = true;
    while (total < entry.compressedSize) {
        zip_int64_t read = zip_fread(file, destination + total, entry.compressedSize - total);
        if (read <= 0) {
            ok = false;
            break;
        }
        total += static_cast<std::uint64_t>(read);
    }
    zip_fclose(file);
    return ok && total == entry.compressedSize;
}

FileSystemZip::FileSystemZip(std::unique_ptr<Implementation> implementation)
    : implementation(std::move(implementation)) {}

FileSystemZip::~FileSystemZip() = default;

std::unique_ptr<FileSystemZip> FileSystemZip::create(const std::filesystem::path& archivePath,
                                                     const std::string& basePath) {
    auto implementation = std::make_unique<Implementation>();
    implementation->archivePath = archivePath;
    if (!implementation->mappedFile.open(archivePath)) return nullptr;
    if (!basePath.empty()) implementation->basePath = basePath + "/";
    implementation->valid = implementation->index();
    if (!implementation->valid) return nullptr;
    implementation->endIterator = std::make_shared<FileSystemZipIterator>(implementation->entries.cend());
    return std::unique_ptr<FileSystemZip>(new FileSystemZip(std::move(implementation)));
}

FileSystemIterator FileSystemZip::begin() {
    return FileSystemIterator(std::make_shared<FileSystemZipIterator>(implementation->entries.cbegin()));
}

FileSystemIterator FileSystemZip::end() { return FileSystemIterator(implementation->endIterator); }

bool FileSystemZip::load(const std::string& path, std::uint8_t* destination, std::uint64_t destinationSize) {
    auto found = implementation->entries.find(path);
    if (found == implementation->entries.end()) return false;
    const ZipEntry& entry = found->second;
    if (destinationSize < entry.uncompressedSize) return false;
    if (entry.method == stored) return implementation->readRaw(entry, destination);

    std::vector<std::uint8_t> compressed(entry.compressedSize);
    if (!implementation->readRaw(entry, compressed.data())) return false;
    if (entry.method == zstandard) {
        std::size_t produced = ZSTD_decompress(destination, entry.uncompressedSize, compressed.data(), compressed.size());
        return !ZSTD_isError(produced) && produced == entry.uncompressedSize;
    }
    return inflateExactly(compressed.data(), compressed.size(), destination, entry.uncompressedSize);
}

std::uint64_t FileSystemZip::getSize(const std::string& path) {
    auto found = implementation->entries.find(path);
    return found == implementation->entries.end() ? 0 : found->second.uncompressedSize;
}

bool FileSystemZip::exists(const std::string& path) { return implementation->entries.count(path) != 0; }

std::string FileSystemZip::makeCanonical(const std::string& path) { return path; }

bool MappedFile::open(const std::filesystem::path& path) {
    close();
    platform::MapFileStep step;
    unsigned long error = 0;
    if (platform::map_file_read_only(path, mapping, step, error)) return true;
    switch (step) {
        case platform::MapFileStep::open:
            std::fprintf(stderr, "CreateFileW for %s failed with error %lu.\n",
                         reinterpret_cast<const char*>(path.u8string().c_str()), error);
            break;
        case platform::MapFileStep::size: std::fprintf(stderr, "GetFileSizeEx failed with error %lu.\n", error); break;
        case platform::MapFileStep::mapping:
            std::fprintf(stderr, "CreateFileMappingW failed with error %lu.\n", error);
            break;
        case platform::MapFileStep::view: std::fprintf(stderr, "MapViewOfFile failed with error %lu.\n", error); break;
    }
    return false;
}

void MappedFile::close() { platform::unmap_file(mapping); }

}  // namespace Opal
