/*
 * Serves the files below one root folder by relative path and walks them recursively, skipping
 * whatever is not a regular file. A walk yields paths relative to the root, the form the loading
 * calls take and join to the root again. A whole-file read asks for the size first, checks it
 * against the image limit, and only then allocates and loads exactly that many bytes.
 */
#include "opal/textures/file_system.hpp"

#include <cstdio>
#include <fstream>
#include <new>
#include <system_error>

#include "opal/textures/replacement_image.hpp"

namespace Opal {
namespace {

namespace fs = std::filesystem;

// A walk over the regular files below a root; the relative path of the current file is computed
// on first use after each move.
class FileSystemDirectoryIterator final : public FileSystemIteratorImplementation {
public:
    // The end state: no walk.
    FileSystemDirectoryIterator() = default;

    explicit FileSystemDirectoryIterator(const fs::path& root)
        : walk(std::make_shared<fs::recursive_directory_iterator>(root)), root(root) {
        skipToRegularFile();
    }

    // The returned reference stays valid, but its text changes at the first call after an advance.
    const std::string& current() override {
        if (!cacheValid) {
            // Both sides are resolved before they are compared, so a root given as a/../b still
            // yields x/y.png for the file b/x/y.png.
            fs::path entry = fs::weakly_canonical((*walk)->path());
            cachedPath = entry.lexically_relative(fs::weakly_canonical(root)).string();
            cacheValid = true;
        }
        return cachedPath;
    }

    // Must not be called at the end state, where walk is null.
    void advance() override {
        cacheValid = false;
        ++*walk;
        skipToRegularFile();
    }

    // Two iterators are equal when they share one walk or have both finished; separate walks
    // standing on the same file differ.
    bool equals(const FileSystemIteratorImplementation& other) const override {
        const auto* directory = dynamic_cast<const FileSystemDirectoryIterator*>(&other);
        return directory != nullptr && walk == directory->walk;
    }

private:
    void skipToRegularFile() {
        while (*walk != fs::recursive_directory_iterator() && !(*walk)->is_regular_file()) ++*walk;
        // Dropping the finished walk makes this equal to the default-constructed end state, so a
        // root without regular files ends at once.
        if (*walk == fs::recursive_directory_iterator()) walk.reset();
    }

    std::shared_ptr<fs::recursive_directory_iterator> walk;
    fs::path root;
    std::string cachedPath;
    bool cacheValid = false;
};

}  // namespace

FileSystemDirectory::FileSystemDirectory(fs::path root)
    : root(std::move(root)), endIterator(std::make_shared<FileSystemDirectoryIterator>()) {}

fs::path FileSystemDirectory::join(const std::string& path) const {
    // The char8_t cast has the path bytes read as UTF-8 whatever the platform's narrow encoding
    // is.
    return root / fs::path(reinterpret_cast<const char8_t*>(path.c_str()));
}

FileSystemIterator FileSystemDirectory::begin() {
    return FileSystemIterator(std::make_shared<FileSystemDirectoryIterator>(root));
}

FileSystemIterator FileSystemDirectory::end() { return FileSystemIterator(endIterator); }

bool FileSystemDirectory::load(const std::string& path, std::uint8_t* destination, std::uint64_t destinationSize) {
    std::ifstream stream(join(path), std::ios::binary);
    if (!stream.is_open()) return false;
    stream.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(destinationSize));
    // A file shorter than asked is a failed read, not a buffer with an unwritten tail.
    return !stream.bad() && static_cast<std::uint64_t>(stream.gcount()) == destinationSize;
}

// Returns 0 for a missing file, a directory or an error as well as for an empty file, so callers
// cannot tell these apart.
std::uint64_t FileSystemDirectory::getSize(const std::string& path) {
    std::error_code error;
    fs::path joined = join(path);
    if (!fs::is_regular_file(joined, error)) return 0;
    std::uintmax_t size = fs::file_size(joined, error);
    return error ? 0 : size;
}

bool FileSystemDirectory::exists(const std::string& path) {
    if (path.empty()) return false;
    return fs::exists(join(path));
}

std::string FileSystemDirectory::makeCanonical(const std::string& path) {
    std::error_code error;
    // canonical fails on a path that does not exist, which gives the empty result.
    fs::path canonical = fs::canonical(join(path), error);
    if (error) return {};
    fs::path canonicalRoot = fs::weakly_canonical(root, error);
    if (error) return {};
    return canonical.lexically_relative(canonicalRoot).string();
}

bool FileSystem::read(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::uint64_t size = getSize(path);
    if (size == 0) return false;
    if (size > maxReplacementFileSize) {
        std::fprintf(stderr, "Pack file %s holds %llu bytes, more than any replacement image; it is not read.\n",
                     path.c_str(), static_cast<unsigned long long>(size));
        return false;
    }
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        // A file that does not fit in memory is a failed read.
        bytes = {};
        return false;
    }
    if (load(path, bytes.data(), size)) return true;
    // A failed load leaves bytes empty, never partly filled.
    bytes.clear();
    return false;
}

bool readWholeFile(FileSystem& fileSystem, const std::string& path, std::vector<std::uint8_t>& bytes) {
    return fileSystem.read(path, bytes) && !bytes.empty();
}

}  // namespace Opal
