#pragma once

// The read-only file systems of texture packs: a folder on disk or a zip archive (optionally
// narrowed to a folder inside it). Paths are UTF-8, relative to the file system's root.
//
// Threads: load, getSize and exists may run on several threads at once on one file system (the
// stream threads do); iteration runs on the one thread that loads the pack. No call takes a lock
// of the texture cache.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>


namespace Opal {

// One step of a walk over the files of a file system.
class FileSystemIteratorImplementation {
public:
    virtual ~FileSystemIteratorImplementation() = default;
    // The current file's path; valid until the next advance.
    virtual const std::string& current() = 0;
    virtual void advance() = 0;
    virtual bool equals(const FileSystemIteratorImplementation& other) const = 0;
};

// A value iterator over the files of a file system; dereferencing gives the file's path.
class FileSystemIterator {
public:
    explicit FileSystemIterator(std::shared_ptr<FileSystemIteratorImplementation> implementation)
        : implementation(std::move(implementation)) {}
    const std::string& operator*() const { return implementation->current(); }
    FileSystemIterator& operator++() {
        implementation->advance();
        return *this;
    }
    bool operator==(const FileSystemIterator& other) const { return implementation->equals(*other.implementation); }

private:
    std::shared_ptr<FileSystemIteratorImplementation> implementation;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual FileSystemIterator begin() = 0;
    virtual FileSystemIterator end() = 0;
    // Reads the whole file into destination, which must hold at least the file's size. False when
    // the file is missing, does not fit, or cannot be read completely.
    virtual bool load(const std::string& path, std::uint8_t* destination, std::uint64_t destinationSize) = 0;
    // The file's size in bytes, 0 when it is missing.
    virtual std::uint64_t getSize(const std::string& path) = 0;
    // Reads the whole file into bytes (replaced; its capacity is kept for the next read). False,
    // with bytes empty, when the file is missing, larger than maxReplacementFileSize, or cannot be
    // read completely. This form sizes bytes by getSize and loads; the zip form grows them with
    // the data and checks it.
    virtual bool read(const std::string& path, std::vector<std::uint8_t>& bytes);
    virtual bool exists(const std::string& path) = 0;
    // The path in the file system's own canonical form; empty when the file cannot be found.
    virtual std::string makeCanonical(const std::string& path) = 0;
};

// Reads a whole file of a pack into bytes (resized to its size, reused by callers that read many)
// through FileSystem::read. False when the file is missing or empty, larger than the largest file a
// pack may hold, does not fit in memory, or does not read completely.
bool readWholeFile(FileSystem& fileSystem, const std::string& path, std::vector<std::uint8_t>& bytes);

// A folder on disk. Holds no open handles between calls.
class FileSystemDirectory final : public FileSystem {
public:
    explicit FileSystemDirectory(std::filesystem::path root);
    FileSystemIterator begin() override;
    FileSystemIterator end() override;
    bool load(const std::string& path, std::uint8_t* destination, std::uint64_t destinationSize) override;
    std::uint64_t getSize(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::string makeCanonical(const std::string& path) override;

private:
    std::filesystem::path join(const std::string& path) const;

    std::filesystem::path root;
    std::shared_ptr<FileSystemIteratorImplementation> endIterator;
};

// A zip archive, kept open and indexed once through platform::ZipReader, which reads its entries
// through the file: an archive cut short or written over while the pack is loaded fails the loads
// it spoils (said once on standard error) and never ends the process, as a read of a mapping past
// the file's new end would. Entries may be stored, deflated or compressed with Zstandard; entries
// of other methods are left out, and so are entries that declare more bytes than their compressed
// bytes can produce or than maxReplacementFileSize. Every load checks the entry's size and CRC-32.
class FileSystemZip final : public FileSystem {
public:
    // Null when the archive cannot be opened ("CreateFileW for <path> failed with error <n>." on
    // standard error) or its central directory cannot be read. basePath, when not empty, narrows
    // the file system to that folder of the archive.
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& archivePath,
                                                 const std::string& basePath);
    ~FileSystemZip() override;
    FileSystemIterator begin() override;
    FileSystemIterator end() override;
    bool load(const std::string& path, std::uint8_t* destination, std::uint64_t destinationSize) override;
    std::uint64_t getSize(const std::string& path) override;
    bool read(const std::string& path, std::vector<std::uint8_t>& bytes) override;
    bool exists(const std::string& path) override;
    std::string makeCanonical(const std::string& path) override;

    struct Implementation;

private:
    explicit FileSystemZip(std::unique_ptr<Implementation> implementation);
    std::unique_ptr<Implementation> implementation;
};

}  // namespace Opal
