#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// What the two settings files of the port share: the checked readers of JSON values, the writer
// (four-space indentation, one final line break, replaced durably through a temporary file) and
// the handling of a damaged file. The callers' own locks serialise the calls for one file.
namespace zentorik::settings {

// The serialisation both files use.
std::string settings_text(const nlohmann::json& root);

// Writes root durably to path, or, when path is a link, to the file it names, keeping the link
// (platform::write_target_of). On failure prints "Unable to save <what>: <reason>" (the system's
// reason) on standard error, and the first failure of a run of failures for that path is shown in
// the error reports' box too; returns false. The in-memory settings are the caller's and stay.
bool write_settings_file(const std::filesystem::path& path, const nlohmann::json& root, const char* what);

// Main thread, once the game has quit: writes each settings file whose last write failed once
// more; one that still fails is reported as lost ("Unable to save <what>: the file <path> could
// not be written (... <reason>) ...", on standard error and in the error reports' box). False when
// any was lost: the program then ends with a failure status.
bool write_pending_settings_files();

// True when path names an existing entry (a link: the entry it names), or when its status cannot
// be read for a reason other than its absence.
bool settings_file_exists(const std::filesystem::path& path);

// Sets a settings file that could not be read aside (".damaged", ".damaged-2", ...; a link's file
// beside that file, the link kept) so that a later save cannot replace it. Reports each error
// ("Unable to load <what>: <error>") and where the file went, on standard error and in the error
// reports' box. True when it was set aside (the reader may then write the values it kept); false
// when it stays in place.
bool keep_damaged_settings_file(const std::filesystem::path& path, const char* what,
                                const std::vector<std::string>& errors);

// Reads the members of one object of a settings file, each on its own: a member of the wrong type
// is named in the error list ("camera"."invert_x" must be a boolean, not string) and takes the
// value given for a member that cannot be read (a first start's value); every other member is
// read. The callers' own locks apply.
class MemberReader {
public:
    MemberReader(const nlohmann::json& object, std::vector<std::string>& errors, std::string prefix = {});

    // The member's value when present and of the right type; absent when it is missing, unreadable
    // when it has another type (the one-fallback forms use fallback for both).
    bool boolean(const char* key, bool absent, bool unreadable) const;
    float number(const char* key, float absent, float unreadable) const;
    bool boolean(const char* key, bool fallback) const { return boolean(key, fallback, fallback); }
    float number(const char* key, float fallback) const { return number(key, fallback, fallback); }
    std::int64_t integer(const char* key, std::int64_t fallback) const;
    // The member, or null when absent (for values read by rules of their own, which never fail).
    const nlohmann::json* find(const char* key) const;
    // A member that must be an object: its reader; nothing when absent or (named) of another type.
    std::optional<MemberReader> object(const char* key) const;

private:
    template <typename T, typename Read>
    T read(const char* key, T absent, T unreadable, Read read) const;
    std::string name_of(const char* key) const;

    const nlohmann::json* object_;
    std::vector<std::string>* errors_;
    std::string prefix_;
};

// Checked value readers: each throws std::runtime_error naming the key (as the message shows it,
// quotes included: "\"show_fps\"") when the value has the wrong type. Integers may be of any size (they are clamped to the int64 range and then by the
// caller); a fractional number is not an integer.
bool read_bool(const nlohmann::json& value, const char* key);
std::int64_t read_integer(const nlohmann::json& value, const char* key);
float read_float(const nlohmann::json& value, const char* key);
std::string read_string(const nlohmann::json& value, const char* key);
// The root, or a member that must be an object.
const nlohmann::json& require_object(const nlohmann::json& value, const char* key);

// What a settings file's path held for its reader.
enum class SettingsFileRead {
    parsed,      // out holds the whole file
    absent,      // nothing has its name
    not_a_file,  // a folder (or another entry that is not a file) has its name: reported and left
};

// The whole file parsed (no comments) into out. An entry that is not a regular file is reported
// ("Unable to load <what>:", its path, "is a folder, not a file; ...", on standard error and in the
// error reports' box) and never set aside or replaced: the reader takes its first start's values,
// and each change fails to save as a write over a folder does (write_settings_file). Throws
// nlohmann's parse error, or std::runtime_error with the system's reason for a file that cannot be
// read, for the reader to report and set aside as a damaged file.
SettingsFileRead parse_settings_file(const std::filesystem::path& path, const char* what, nlohmann::json& out);

}  // namespace zentorik::settings
