/*
 * Reads the files inside a mod package, either from a loose folder or from a zip archive. Both
 * handles first pass the name through is_safe_entry_name, so a name can't lead out of the package,
 * and both report a missing or unreadable entry through found instead of an exception of their
 * own.
 */
#include "recomp/mods/mod_files.hpp"

#include <fstream>
#include <system_error>

#include "platform/zip_reader.hpp"

namespace recomp::mods {

// Refuses empty names, absolute paths, embedded zeros, ".." parts and colons, which name drives or
// streams on Windows. Both slashes separate parts on any platform, so "a\..\b" is refused on Linux
// too, while "a..b" passes.
bool is_safe_entry_name(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string_view part(name.data() + start, end - start);
        if (part == ".." || part.find(':') != std::string_view::npos) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Joins the parts one by one and leaves out empty ones, so "a//b" becomes a/b under the root. The
// name is not checked here; has_entry does that before the file is opened.
std::filesystem::path LooseModFileHandle::entry_path(const std::string& name) const {
    std::filesystem::path path = root_;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (end > start) {
            path /= name.substr(start, end - start);
        }
        start = end + 1;
    }
    return path;
}

bool LooseModFileHandle::has_entry(const std::string& name) {
    if (!is_safe_entry_name(name)) {
        return false;
    }
    std::error_code ec;
    // With an error code, a failed lookup counts as "not there" instead of throwing.
    return std::filesystem::is_regular_file(entry_path(name), ec);
}

std::vector<std::uint8_t> LooseModFileHandle::read_entry(const std::string& name, bool& found) {
    found = false;
    if (!has_entry(name)) {
        return {};
    }
    // Opened at its end, so that tellg gives the size; the seek below goes back to the start.
    std::ifstream file(entry_path(name), std::ios::binary | std::ios::ate);
    if (!file) {
        return {};
    }
    std::streamoff size = file.tellg();
    if (size < 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    // An empty file skips the read and still counts as found, with no bytes. A short read returns
    // with found still false.
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return {};
    }
    found = true;
    return bytes;
}

ZipModFileHandle::ZipModFileHandle(std::unique_ptr<platform::ZipReader> reader) : reader_(std::move(reader)) {}

// Defined here, where ZipReader is a complete type, because unique_ptr needs that to delete it.
ZipModFileHandle::~ZipModFileHandle() = default;

namespace {

// A package's archive: its local headers must agree with its central directory.
constexpr platform::ZipReaderOptions kPackageArchive{.check_consistency = true};

}  // namespace

std::unique_ptr<ZipModFileHandle> ZipModFileHandle::open_file(const std::filesystem::path& path, std::string& error) {
    std::unique_ptr<platform::ZipReader> reader = platform::ZipReader::open_file(path, error, kPackageArchive);
    return reader ? std::unique_ptr<ZipModFileHandle>(new ZipModFileHandle(std::move(reader))) : nullptr;
}

std::unique_ptr<ZipModFileHandle> ZipModFileHandle::open_memory(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<platform::ZipReader> reader = platform::ZipReader::open_memory(data, size, kPackageArchive);
    return reader ? std::unique_ptr<ZipModFileHandle>(new ZipModFileHandle(std::move(reader))) : nullptr;
}

// Both has_entry and read_entry look names up here, so they agree on which entries exist. The
// result points into the reader and is null for a refused name.
const platform::ZipEntryInfo* ZipModFileHandle::entry_named(const std::string& name) const {
    if (!is_safe_entry_name(name)) {
        return nullptr;
    }
    const platform::ZipEntryInfo* entry = reader_->find(name);
    // A package holds stored and deflated files only.
    return entry != nullptr && entry->method != platform::ZipMethod::zstandard ? entry : nullptr;
}

bool ZipModFileHandle::has_entry(const std::string& name) { return entry_named(name) != nullptr; }

std::vector<std::uint8_t> ZipModFileHandle::read_entry(const std::string& name, bool& found) {
    std::vector<std::uint8_t> bytes;
    const platform::ZipEntryInfo* entry = entry_named(name);
    // An entry that exists but can't be unpacked also counts as not found, so callers must test
    // found before using the bytes.
    found = entry != nullptr && reader_->read(*entry, bytes);
    return bytes;
}

}  // namespace recomp::mods
