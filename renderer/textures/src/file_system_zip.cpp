/*
 * Serves the entries of a zip archive through the FileSystem interface. create() opens the archive
 * and index() builds one map from normalised name to archive entry; lookups, size queries, loads
 * and iteration all go through that map afterwards. The map holds pointers into the reader's entry
 * list, so the reader has to live as long as the map is used.
 */
#include <algorithm>
#include <cstdio>
#include <new>
#include <unordered_map>
#include <vector>

#include "opal/textures/file_system.hpp"
#include "opal/textures/replacement_image.hpp"
#include "platform/zip_reader.hpp"

namespace Opal {

namespace {

// Entry name (base path removed, "/" separators) to the archive's entry.
using EntryMap = std::unordered_map<std::string, const platform::ZipEntryInfo*>;

// Walks the name map, so files come in the hash map's order, not in the archive's.
class FileSystemZipIterator final : public FileSystemIteratorImplementation {
public:
    FileSystemZipIterator(EntryMap::const_iterator position) : position(position) {}
    const std::string& current() override { return position->first; }
    void advance() override { ++position; }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        // An iterator of another file system type compares unequal, because the cast gives null.
        const auto* zip = dynamic_cast<const FileSystemZipIterator*>(&other);
        return zip != nullptr && position == zip->position;
    }

private:
    EntryMap::const_iterator position;
};

}  // namespace

struct FileSystemZip::Implementation {
    // The values point into reader->entries(); replacing the reader would leave them dangling.
    EntryMap entries{8};
    std::shared_ptr<FileSystemIteratorImplementation> endIterator;
    std::filesystem::path archivePath;
    std::string basePath;
    bool valid = false;
    // Over the open archive; it serialises its own raw reads, so loads may run on several threads.
    std::unique_ptr<platform::ZipReader> reader;

    bool index();
    const platform::ZipEntryInfo* find(const std::string& path) const {
        auto found = entries.find(path);
        return found == entries.end() ? nullptr : found->second;
    }
};

bool FileSystemZip::Implementation::index() {
    std::string error;
    int systemError = 0;
    reader = platform::ZipReader::open_file(archivePath, error, {.max_entry_size = maxReplacementFileSize}, &systemError);
    if (!reader) {
        if (error == "file") {
            std::fprintf(stderr, "CreateFileW for %s failed with error %d.\n",
                         reinterpret_cast<const char*>(archivePath.u8string().c_str()), systemError);
        }
        return false;
    }
    for (const platform::ZipEntryInfo& entry : reader->entries()) {
        std::string name = entry.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        // Tested after the separators are unified, so a directory entry ending in a backslash is
        // skipped too.
        if (name.back() == '/') continue;
        if (!basePath.empty()) {
            // With the base "pack/", "pack/ui/a.dds" is stored as "ui/a.dds" and "other/b.dds" is
            // left out.
            if (name.compare(0, basePath.size(), basePath) != 0) continue;
            name.erase(0, basePath.size());
        }
        entries[name] = &entry;  // a later entry of the same name replaces an earlier one
    }
    return true;
}

FileSystemZip::FileSystemZip(std::unique_ptr<Implementation> implementation)
    : implementation(std::move(implementation)) {}

FileSystemZip::~FileSystemZip() = default;

std::unique_ptr<FileSystemZip> FileSystemZip::create(const std::filesystem::path& archivePath,
                                                     const std::string& basePath) {
    auto implementation = std::make_unique<Implementation>();
    implementation->archivePath = archivePath;
    // The added "/" keeps the base "pack" from also matching "packed/a.dds".
    if (!basePath.empty()) implementation->basePath = basePath + "/";
    implementation->valid = implementation->index();
    if (!implementation->valid) return nullptr;
    // Taken after index() has filled the map, since an insertion can rehash it and invalidate
    // iterators.
    implementation->endIterator = std::make_shared<FileSystemZipIterator>(implementation->entries.cend());
    return std::unique_ptr<FileSystemZip>(new FileSystemZip(std::move(implementation)));
}

FileSystemIterator FileSystemZip::begin() {
    return FileSystemIterator(std::make_shared<FileSystemZipIterator>(implementation->entries.cbegin()));
}

FileSystemIterator FileSystemZip::end() { return FileSystemIterator(implementation->endIterator); }

bool FileSystemZip::load(const std::string& path, std::uint8_t* destination, std::uint64_t destinationSize) {
    const platform::ZipEntryInfo* entry = implementation->find(path);
    // read_into() is given no buffer size, so the size has to be compared here, before the call.
    if (entry == nullptr || destinationSize < entry->size) return false;
    return implementation->reader->read_into(*entry, destination);
}

bool FileSystemZip::read(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // Emptied first, so that a missing entry does not leave the caller's old bytes behind.
    bytes.clear();
    const platform::ZipEntryInfo* entry = implementation->find(path);
    if (entry == nullptr) return false;
    try {
        return implementation->reader->read(*entry, bytes);
    } catch (const std::bad_alloc&) {
        // An entry that does not fit in memory is a failed read.
        bytes = {};
        return false;
    }
}

std::uint64_t FileSystemZip::getSize(const std::string& path) {
    const platform::ZipEntryInfo* entry = implementation->find(path);
    // 0 stands for a missing entry as well as an empty one; exists() tells them apart.
    return entry == nullptr ? 0 : entry->size;
}

bool FileSystemZip::exists(const std::string& path) { return implementation->entries.count(path) != 0; }

// Names are matched exactly, including case, so there is no other spelling to map a path to.
std::string FileSystemZip::makeCanonical(const std::string& path) { return path; }

}  // namespace Opal
