#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "recomp/mods/manifest.hpp"
#include "support/rom_files.hpp"
#include "support/text_files.hpp"

// Mod packages of the mod tests, made at test time: zip files written through libzip (stored or
// deflated entries) and folders.
namespace test {

using ZipEntries = std::map<std::string, std::string>;

// Writes a zip with one entry per (name, content); deflated unless stored is set. Returns false
// when libzip refuses.
inline bool write_zip(const std::filesystem::path& path, const ZipEntries& entries, bool stored = false) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return false;
    }
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    return zip_close(archive) == 0;
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::string text = read_text(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline void write_folder(const std::filesystem::path& root, const ZipEntries& entries) {
    for (const auto& [name, content] : entries) {
        std::filesystem::create_directories((root / name).parent_path());
        write_text(root / name, content);
    }
}

// A minimal valid manifest of a mod for game "game".
inline std::string manifest_text(const std::string& id, const std::string& extra = "") {
    return R"({"game_id": "game", "id": ")" + id + R"(", "display_name": ")" + id +
           R"(", "authors": [], "version": "1.2.3", "minimum_recomp_version": "0.0.0")" +
           (extra.empty() ? "" : ", " + extra) + "}";
}

// parse_manifest over the bytes of text.
inline recomp::mods::OpenErrorCode parse_manifest_text(const std::string& text, recomp::mods::ManifestInfo& manifest,
                                                       std::string& detail, recomp::config::Config& config) {
    return recomp::mods::parse_manifest(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                        manifest, detail, config);
}

}  // namespace test
