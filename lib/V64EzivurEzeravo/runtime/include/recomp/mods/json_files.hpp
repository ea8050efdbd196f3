#pragma once

#include <filesystem>
#include <fstream>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// The JSON files of the mod system (mods.json and the mods' configuration files): written through
// path + ".temp" with the previous file kept as path + ".bak", four-space indentation and members
// in ascending byte order of their keys; read from the file, else from its ".bak".
//
// A file that does not parse is damaged: it is reported on standard error and kept aside as
// ".damaged" (".damaged-2", ...), never overwritten and never copied over the backup. Callers
// serialise the calls for one path (each file has one writer, the configuration saving thread).
namespace recomp::mods {

// Parses the whole stream as one JSON text (no comments). False when the stream is not good or
// does not parse; the stream is closed in every case.
bool parse_json_file(std::ifstream& stream, nlohmann::json& out);

// The document of path, else of path + ".bak"; nothing when neither parses. A damaged path is
// reported and set aside first.
std::optional<nlohmann::json> read_json_file_or_backup(const std::filesystem::path& path);

// Writes document to path + ".temp" and puts it in place, keeping the current file as ".bak"; a
// current file that is damaged is set aside instead of becoming the backup (and when it cannot
// be set aside nothing is written). False when any step fails; the current file then stays.
bool write_json_file(const std::filesystem::path& path, const nlohmann::json& document);

}  // namespace recomp::mods
