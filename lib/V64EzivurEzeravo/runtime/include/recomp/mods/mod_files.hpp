#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ZipReader;
struct ZipEntryInfo;
}  // namespace platform

// Read access to one mod package: a folder, a zip file, or a zip archive held in memory. The rest
// of the mod system reads packages only through ModFileHandle and never knows which form it has.
//
// Entry names are relative to the package root. A name that could leave the package (empty, with
// a root, a drive or a ".." part) names nothing in any form of package. A handle is used by one
// thread at a time (the thread that scans, then the loader on the Game Start Thread).
namespace recomp::mods {

class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;
    // All bytes of the entry; found is true when the entry was found and read whole, and then only
    // (otherwise the result is empty).
    virtual std::vector<std::uint8_t> read_entry(const std::string& name, bool& found) = 0;
    // Whether the package holds a file of that name.
    virtual bool has_entry(const std::string& name) = 0;
};

// True when name stays inside a package root: not empty, no leading separator, no drive, and no
// part that is "..", with "/" and "\" both separating parts.
bool is_safe_entry_name(const std::string& name);

// A folder package. Names use "/" or "\" between folders; a folder of the name does not count.
class LooseModFileHandle final : public ModFileHandle {
public:
    explicit LooseModFileHandle(std::filesystem::path root) : root_(std::move(root)) {}
    std::vector<std::uint8_t> read_entry(const std::string& name, bool& found) override;
    bool has_entry(const std::string& name) override;
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path entry_path(const std::string& name) const;
    std::filesystem::path root_;
};

// A zip package, read through platform::ZipReader. Names match the archive's stored names exactly
// (case-sensitive, whole path). An entry is read whole and checked against its stored size and
// checksum; an entry that fails to inflate or check, or whose declared size its compressed bytes
// cannot produce, is not found.
class ZipModFileHandle final : public ModFileHandle {
public:
    ~ZipModFileHandle() override;
    ZipModFileHandle(const ZipModFileHandle&) = delete;
    ZipModFileHandle& operator=(const ZipModFileHandle&) = delete;

    // Opens the zip file at path. Null with error set to "file" when the file cannot be opened for
    // reading, to "zip" when it is not a valid zip archive.
    static std::unique_ptr<ZipModFileHandle> open_file(const std::filesystem::path& path, std::string& error);
    // Opens a zip archive in memory; the bytes must stay valid while the handle lives. Null when
    // the buffer is shorter than one end-of-central-directory record (22 bytes) or not a valid
    // archive.
    static std::unique_ptr<ZipModFileHandle> open_memory(const std::uint8_t* data, std::size_t size);

    std::vector<std::uint8_t> read_entry(const std::string& name, bool& found) override;
    bool has_entry(const std::string& name) override;

private:
    explicit ZipModFileHandle(std::unique_ptr<platform::ZipReader> reader);
    const platform::ZipEntryInfo* entry_named(const std::string& name) const;
    std::unique_ptr<platform::ZipReader> reader_;
};

}  // namespace recomp::mods
