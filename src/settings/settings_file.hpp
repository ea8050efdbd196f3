#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

// What the two settings files of the port share: the checked readers of JSON values, the writer
// (four-space indentation, one final line break, replaced durably through a temporary file) and
// the handling of a damaged file. The callers' own locks serialise the calls for one file.
namespace zentorik::settings {

// The serialisation both files use.
std::string settings_text(const nlohmann::json& root);

// Writes root durably to path. On failure prints "Unable to save <what>: <reason>" on standard
// error and returns false; the in-memory settings are the caller's and stay.
bool write_settings_file(const std::filesystem::path& path, const nlohmann::json& root, const char* what);

// True when path names an existing entry, or when its status cannot be read for a reason other
// than its absence.
bool settings_file_exists(const std::filesystem::path& path);

// Sets a settings file that could not be read aside (".damaged", ".damaged-2", ...) so that a
// later save cannot replace it, and says so on standard error.
void keep_damaged_settings_file(const std::filesystem::path& path, const char* what);

// Checked value readers: each throws std::runtime_error naming the key when the value has the
// wrong type. Integers may be of any size (they are clamped to the int64 range and then by the
// caller); a fractional number is not an integer.
bool read_bool(const nlohmann::json& value, const char* key);
std::int64_t read_integer(const nlohmann::json& value, const char* key);
float read_float(const nlohmann::json& value, const char* key);
std::string read_string(const nlohmann::json& value, const char* key);
// The root, or a member that must be an object.
const nlohmann::json& require_object(const nlohmann::json& value, const char* key);

// The whole file parsed (no comments). Throws nlohmann's parse error; false when the file cannot
// be opened.
bool parse_settings_file(const std::filesystem::path& path, nlohmann::json& out);

}  // namespace zentorik::settings
