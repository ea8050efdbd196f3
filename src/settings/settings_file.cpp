/*
 * Reads settings files into JSON, checks their members one at a time, and writes them back
 * durably. The checked readers throw on a wrong type, and MemberReader turns each throw into an
 * entry in an error list plus a fallback, so one bad member does not stop the rest. A failed write
 * leaves its text in a shared map, guarded by a mutex, until a later write of that path succeeds
 * or the attempt at the quit takes it. Files are written and reports are made without holding that
 * mutex.
 */
#include "settings/settings_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <map>
#include <span>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/error_reports.hpp"
#include "platform/durable_file.hpp"

namespace zentorik::settings {
namespace {

// key is the member's name as the message shows it, quotes included.
[[noreturn]] void wrong_type(const char* key, const char* wanted, const nlohmann::json& value) {
    throw std::runtime_error(std::string(key) + " must be " + wanted + ", not " + value.type_name());
}

// A settings file whose last write failed: what it was to hold, for the last chance at the quit.
struct FailedWrite {
    // Empty when the settings could not even be turned into text, in which case there is nothing
    // to write at the quit.
    std::string text;
    std::string what;
};

// The settings files whose last write failed: the box hears of the first failure of each run
// of failures. Written by every writer of a settings file.
std::mutex g_failing_mutex;
// Keyed by the path the caller gave, not by a link's target. An entry means that the last write of
// this path failed.
std::map<std::filesystem::path, FailedWrite> g_failing;  // guarded by g_failing_mutex

// Writes text durably to path, or, when path is a link, to the file it names (the link kept);
// false with the system's reason.
bool write_text(const std::filesystem::path& path, const std::string& text, std::string& reason) {
    // Only a view of the string's bytes, so text must stay unchanged until the write returns.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return platform::write_file_durably(platform::write_target_of(path), bytes, &reason);
}

}  // namespace

// dump throws when a string is not valid UTF-8; write_settings_file catches that and treats it as
// a failed save.
std::string settings_text(const nlohmann::json& root) { return root.dump(4) + "\n"; }

bool write_settings_file(const std::filesystem::path& path, const nlohmann::json& root, const char* what) {
    std::string reason;
    std::string text;
    try {
        // Declared outside the try so that the text survives a failed write and can be kept for
        // the quit. If this line throws, it stays empty.
        text = settings_text(root);
        if (write_text(path, text, reason)) {
            std::lock_guard lock(g_failing_mutex);
            // Ends the run of failures: the next failure for this path counts as a first one and
            // is shown in the box again.
            g_failing.erase(path);
            return true;
        }
    } catch (const std::exception& e) {
        reason = e.what();
    }
    const std::string message = "Unable to save " + std::string(what) + ": " + reason;
    bool first_failure = false;
    {
        std::lock_guard lock(g_failing_mutex);
        // Must come before the assignment below, which creates the entry and would make each
        // failure look like a repeated one.
        first_failure = g_failing.find(path) == g_failing.end();
        // Replaces the text of an earlier failure, so the quit writes the newest settings.
        g_failing[path] = {std::move(text), what};
    }
    if (first_failure) {
        app::report_to_user(message + "\nThe change is kept for this run and the file is written again at the next "
                                      "change and when the game quits.");
    } else {
        // Repeated failures go to standard error only, so that a box does not appear at each
        // change.
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
    }
    return false;
}

bool write_pending_settings_files() {
    std::map<std::filesystem::path, FailedWrite> failing;
    {
        std::lock_guard lock(g_failing_mutex);
        // Takes all entries at once and leaves the map empty, so the slow writes below run without
        // the lock. Entries that fail again are not put back.
        failing.swap(g_failing);
    }
    bool kept = true;
    for (const auto& [path, write] : failing) {
        std::string reason;
        // An empty text is never written, since it would replace the existing file with an empty
        // one.
        if (!write.text.empty() && write_text(path, write.text, reason)) {
            continue;
        }
        if (write.text.empty()) {
            reason = "its settings could not be put into text";
        }
        // Each path on a line of its own, so that a box can show it whole.
        app::report_to_user("Unable to save " + write.what + ": the file\n" + path.string() +
                            "\ncould not be written (the last attempt, at the quit: " + reason +
                            "); the settings changed in this run are lost.");
        // The loop goes on, so one lost file does not keep the others from being written.
        kept = false;
    }
    return kept;
}

bool settings_file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    // Through a link: one that names no file yet is a first start, written through the link.
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    // The overload with ec does not throw. A status that fails for another reason, such as a
    // denied folder, is not not_found and so counts as existing.
    return status.type() != std::filesystem::file_type::not_found;
}

bool keep_damaged_settings_file(const std::filesystem::path& path, const char* what,
                                const std::vector<std::string>& errors) {
    // Gathers the errors and the file's fate in one text, so the user gets a single report however
    // many members were bad.
    std::string text;
    for (const std::string& error : errors) {
        text += "Unable to load " + std::string(what) + ": " + error + "\n";
    }
    // Resolves a link first, so that the file it names is moved and not the link itself.
    const std::filesystem::path file = platform::write_target_of(path);
    std::filesystem::path aside = platform::set_damaged_file_aside(file);
    if (aside.empty()) {
        text += "The damaged " + std::string(what) + " file\n" + file.string() +
                "\ncould not be kept aside; it is left unchanged until the next change.";
    } else {
        text += "The damaged " + std::string(what) + " file was kept as\n" + aside.string() +
                "\nThe values it held were kept; defaults are used for what could not be read.";
    }
    app::report_to_user(text);
    return !aside.empty();
}

// Keeps only pointers to the object and the error list, so both must outlive the reader and any
// reader that object() derives from it.
MemberReader::MemberReader(const nlohmann::json& object, std::vector<std::string>& errors, std::string prefix)
    : object_(&object), errors_(&errors), prefix_(std::move(prefix)) {}

std::string MemberReader::name_of(const char* key) const { return prefix_ + "\"" + key + "\""; }

// The pointer leads into the parsed document and is valid only while that document lives
// unchanged.
const nlohmann::json* MemberReader::find(const char* key) const {
    auto it = object_->find(key);
    return it == object_->end() ? nullptr : &*it;
}

template <typename T, typename Read>
T MemberReader::read(const char* key, T absent, T unreadable, Read reader) const {
    // A JSON null counts as present, so it goes to the reader, fails the type check and gives
    // unreadable, not absent.
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return absent;
    }
    try {
        // The temporary name lives until the end of the full expression, so the pointer stays
        // valid throughout the reader's call.
        return reader(*value, name_of(key).c_str());
    } catch (const std::exception& e) {
        errors_->push_back(e.what());
        return unreadable;
    }
}

bool MemberReader::boolean(const char* key, bool absent, bool unreadable) const {
    return read(key, absent, unreadable, read_bool);
}
float MemberReader::number(const char* key, float absent, float unreadable) const {
    return read(key, absent, unreadable, read_float);
}
std::int64_t MemberReader::integer(const char* key, std::int64_t fallback) const {
    // Absent and unreadable share one fallback here, though an unreadable member is still named in
    // the error list.
    return read(key, fallback, fallback, read_integer);
}

std::optional<MemberReader> MemberReader::object(const char* key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_object()) {
        errors_->push_back(name_of(key) + " must be an object, not " + value->type_name());
        return std::nullopt;
    }
    // The new reader adds to the same error list and extends the prefix, so errors in nested
    // objects show their full path.
    return MemberReader(*value, *errors_, name_of(key) + ".");
}

bool read_bool(const nlohmann::json& value, const char* key) {
    if (!value.is_boolean()) {
        wrong_type(key, "a boolean", value);
    }
    return value.get<bool>();
}

std::int64_t read_integer(const nlohmann::json& value, const char* key) {
    // Checked first because is_number_integer is also true for unsigned values. A number above the
    // int64 range is limited, not wrapped: 18446744073709551615 gives 9223372036854775807.
    if (value.is_number_unsigned()) {
        std::uint64_t u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    // The stored type decides, not the value: 60.0 is parsed as floating point and is refused.
    if (!value.is_number_integer()) {
        wrong_type(key, "an integer", value);
    }
    return value.get<std::int64_t>();
}

float read_float(const nlohmann::json& value, const char* key) {
    if (!value.is_number()) {
        wrong_type(key, "a number", value);
    }
    double d = value.get<double>();
    constexpr double kMax = std::numeric_limits<float>::max();
    // Limits the value while it is still a double, because converting one beyond float's range is
    // undefined: 1e300 gives the largest float. Integers are accepted too, so 5 reads as 5.0.
    return static_cast<float>(d > kMax ? kMax : (d < -kMax ? -kMax : d));
}

std::string read_string(const nlohmann::json& value, const char* key) {
    if (!value.is_string()) {
        wrong_type(key, "a string", value);
    }
    return value.get<std::string>();
}

const nlohmann::json& require_object(const nlohmann::json& value, const char* key) {
    if (!value.is_object()) {
        wrong_type(key, "an object", value);
    }
    // Returns the argument itself, not a copy, so the result lives only as long as value does.
    return value;
}

SettingsFileRead parse_settings_file(const std::filesystem::path& path, const char* what, nlohmann::json& out) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // Tested before ec, because a missing file may set ec as well and must not be treated as a
    // read error. out is left untouched here.
    if (status.type() == std::filesystem::file_type::not_found) {
        return SettingsFileRead::absent;
    }
    if (ec) {
        throw std::runtime_error(path.string() + " cannot be read: " + ec.message());
    }
    if (status.type() != std::filesystem::file_type::regular) {
        const bool folder = status.type() == std::filesystem::file_type::directory;
        // Each path on a line of its own, so that a box can show it whole.
        app::report_to_user("Unable to load " + std::string(what) + ":\n" + path.string() + "\n" +
                            (folder ? "is a folder, not a file" : "is not a file") +
                            "; it was left as it is. The " + what +
                            " start from their first start's values, and no change can be saved until " +
                            (folder ? "the folder" : "it") + " is moved away.");
        return SettingsFileRead::not_a_file;
    }
    // Cleared so that a reason found after a failed open does not stem from an earlier call; if
    // the open sets none, EIO stands in.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(path.string() + " cannot be read: " +
                                 std::generic_category().message(errno != 0 ? errno : EIO));
    }
    // The arguments mean no callback, exceptions on, comments not ignored. A comment in the file
    // is therefore a parse error, which load_file treats as damage.
    out = nlohmann::json::parse(file, nullptr, true, false);
    return SettingsFileRead::parsed;
}

}  // namespace zentorik::settings
