#include "recomp/mods/mod_files.hpp"

#include <cstdio>
#include <fstream>
#include <system_error>

#include <zip.h>

namespace recomp::mods {
namespace {

constexpr std::size_t kEndOfCentralDirectorySize = 22;
constexpr std::size_t kReadChunk = 1 << 16;

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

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
    return std::filesystem::is_regular_file(entry_path(name), ec);
}

std::vector<std::uint8_t> LooseModFileHandle::read_entry(const std::string& name, bool& found) {
    found = false;
    if (!has_entry(name)) {
        return {};
    }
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
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return {};
    }
    found = true;
    return bytes;
}

struct ZipModFileHandle::Archive {
    std::unique_ptr<zip_t, ZipCloser> zip;
};

ZipModFileHandle::ZipModFileHandle(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}

ZipModFileHandle::~ZipModFileHandle() = default;

namespace {

// Opens the archive over source; the source is freed when the open fails.
zip_t* open_from_source(zip_source_t* source) {
    if (source == nullptr) {
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
    }
    return archive;
}

}  // namespace

std::unique_ptr<ZipModFileHandle> ZipModFileHandle::open_file(const std::filesystem::path& path, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "file";
        return nullptr;
    }
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size < kEndOfCentralDirectorySize) {
        std::fclose(file);
        error = ec ? "file" : "zip";
        return nullptr;
    }
    zip_error_t source_error;
    zip_error_init(&source_error);
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &source_error);
    zip_error_fini(&source_error);
    if (source == nullptr) {
        std::fclose(file);
        error = "zip";
        return nullptr;
    }
    // From here the source owns the file.
    zip_t* archive = open_from_source(source);
    if (archive == nullptr) {
        error = "zip";
        return nullptr;
    }
    auto holder = std::make_unique<Archive>();
    holder->zip.reset(archive);
    return std::unique_ptr<ZipModFileHandle>(new ZipModFileHandle(std::move(holder)));
}

std::unique_ptr<ZipModFileHandle> ZipModFileHandle::open_memory(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < kEndOfCentralDirectorySize) {
        return nullptr;
    }
    zip_error_t source_error;
    zip_error_init(&source_error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &source_error);
    zip_error_fini(&source_error);
    zip_t* archive = open_from_source(source);
    if (archive == nullptr) {
        return nullptr;
    }
    auto holder = std::make_unique<Archive>();
    holder->zip.reset(archive);
    return std::unique_ptr<ZipModFileHandle>(new ZipModFileHandle(std::move(holder)));
}

bool ZipModFileHandle::has_entry(const std::string& name) {
    return is_safe_entry_name(name) && zip_name_locate(archive_->zip.get(), name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::vector<std::uint8_t> ZipModFileHandle::read_entry(const std::string& name, bool& found) {
    found = false;
    if (!is_safe_entry_name(name)) {
        return {};
    }
    zip_t* archive = archive_->zip.get();
    zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) {
        return {};
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        return {};
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        return {};
    }
    // The stored size is only believed as far as the data goes: the buffer grows with what is read.
    std::vector<std::uint8_t> bytes;
    bool ok = true;
    while (true) {
        std::size_t have = bytes.size();
        bytes.resize(have + kReadChunk);
        zip_int64_t got = zip_fread(file, bytes.data() + have, kReadChunk);
        if (got < 0) {
            ok = false;
            break;
        }
        bytes.resize(have + static_cast<std::size_t>(got));
        if (got == 0 || bytes.size() > stat.size) {
            break;
        }
    }
    if (zip_fclose(file) != 0) {
        ok = false;
    }
    if (!ok || bytes.size() != stat.size) {
        return {};
    }
    found = true;
    return bytes;
}

}  // namespace recomp::mods
