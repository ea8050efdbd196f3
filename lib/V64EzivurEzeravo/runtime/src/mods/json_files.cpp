/*
 * Reads JSON documents with a fallback to a .bak copy, and writes them through a temporary file
 * that is committed only once it is complete. An existing file that does not parse is moved aside
 * before the backup is read or a new file takes its place.
 */
#include "recomp/mods/json_files.hpp"

#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/durable_file.hpp"
#include "recomp/save_storage.hpp"

namespace recomp::mods {
namespace {

// Appends to the whole name, so config.json becomes config.json.bak, not config.bak.
std::filesystem::path backup_of(const std::filesystem::path& path) {
    std::filesystem::path backup = path;
    backup += ".bak";
    return backup;
}

bool parse_path(const std::filesystem::path& path, nlohmann::json& out) {
    std::ifstream stream(path, std::ios::binary);
    return parse_json_file(stream, out);
}

bool regular_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Sets a damaged file aside and says so. False when it could not be moved.
bool keep_damaged(const std::filesystem::path& path) {
    std::filesystem::path aside = platform::set_damaged_file_aside(path);
    if (aside.empty()) {
        std::fprintf(stderr, "The file %s is damaged and could not be kept aside.\n", path.string().c_str());
        return false;
    }
    std::fprintf(stderr, "The file %s is damaged; it was kept as %s.\n", path.string().c_str(), aside.string().c_str());
    return true;
}

}  // namespace

// Parses without exceptions and assigns out only on success. The stream is closed on every path.
bool parse_json_file(std::ifstream& stream, nlohmann::json& out) {
    if (!stream.good()) {
        stream.close();
        return false;
    }
    nlohmann::json parsed = nlohmann::json::parse(stream, nullptr, false);
    stream.close();
    if (parsed.is_discarded()) {
        return false;
    }
    out = std::move(parsed);
    return true;
}

// A missing file goes straight to the backup. Failing to set a damaged file aside does not stop
// the read.
std::optional<nlohmann::json> read_json_file_or_backup(const std::filesystem::path& path) {
    nlohmann::json document;
    if (parse_path(path, document)) {
        return document;
    }
    if (regular_file(path)) {
        keep_damaged(path);
    }
    if (parse_path(backup_of(path), document)) {
        std::printf("Read the backup %s\n", backup_of(path).string().c_str());
        std::fflush(stdout);
        return document;
    }
    return std::nullopt;
}

bool write_json_file(const std::filesystem::path& path, const nlohmann::json& document) {
    nlohmann::json current;
    // The write is given up if a damaged file cannot be kept, as committing would replace its
    // contents.
    if (regular_file(path) && !parse_path(path, current) && !keep_damaged(path)) {
        return false;
    }
    {
        std::ofstream temp = open_temp_output_file(path);
        if (!temp) {
            return false;
        }
        // Invalid UTF-8 is replaced; by default dump would throw.
        temp << document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
        // Closing flushes buffered output, so some write errors show only afterwards.
        temp.close();
        if (!temp) {
            std::error_code ec;
            std::filesystem::path temp_path = path;
            temp_path += ".temp";
            std::filesystem::remove(temp_path, ec);
            return false;
        }
    }
    return commit_temp_output_file(path);
}

}  // namespace recomp::mods
