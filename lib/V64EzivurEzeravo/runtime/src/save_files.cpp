#include <atomic>
#include <cstdio>
#include <system_error>

#include "n64os/callbacks.hpp"
#include "platform/durable_file.hpp"
#include "recomp/save_storage.hpp"

// The save file and its backup on disk: which file a load may use, where damaged files go, and
// the rotation that keeps the last good save as ".bak". The generic helpers at the end serve the
// other writers of the configuration folder.
namespace recomp {
namespace {

std::filesystem::path with_suffix(const std::filesystem::path& path, const std::string& suffix) {
    std::filesystem::path out = path;
    out += suffix;
    return out;
}

std::filesystem::path backup_path(const std::filesystem::path& path) { return with_suffix(path, ".bak"); }

std::atomic<SaveFileWriter> g_file_writer{nullptr};

bool write_durably(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& reason) {
    const SaveFileWriter writer = g_file_writer.load();
    return writer != nullptr ? writer(path, bytes, &reason) : platform::write_file_durably(path, bytes, &reason);
}

// Reports a save file that cannot be used (once, when it is found) and sets a damaged one aside.
// True when nothing of it can be lost any more: it was set aside, or it is not a regular file and
// stays where it is.
bool report_unusable(const std::filesystem::path& path, const SaveFileCheck& check, std::size_t expected_size) {
    // Each path on a line of its own, so that a box can show it whole.
    std::string what = "The save file\n" + path.string() + "\n";
    if (check.state == SaveFileState::not_a_file) {
        n64os::report_error(what + "is not a file; it was left as it is.");
        return true;
    }
    what += check.state == SaveFileState::wrong_size
                ? "is damaged: it holds " + std::to_string(check.size) + " bytes, a save holds " +
                      std::to_string(expected_size) + "."
                : "cannot be read (" + check.error + ").";
    std::filesystem::path aside = platform::set_damaged_file_aside(path);
    if (aside.empty()) {
        n64os::report_error(what + " It could not be kept aside, so it stays where it is.");
        return false;
    }
    n64os::report_error(what + " It was kept as\n" + aside.string());
    return true;
}

bool unusable_regular_file(SaveFileState state) {
    return state == SaveFileState::wrong_size || state == SaveFileState::unreadable;
}

}  // namespace

SaveFileCheck check_save_file(const std::filesystem::path& path, std::size_t expected_size) {
    SaveFileCheck check;
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        return check;
    }
    if (ec || status.type() == std::filesystem::file_type::none) {
        check.state = SaveFileState::unreadable;
        check.error = ec.message();
        return check;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        check.state = SaveFileState::not_a_file;
        return check;
    }
    check.size = std::filesystem::file_size(path, ec);
    if (ec) {
        check.state = SaveFileState::unreadable;
        check.error = ec.message();
        return check;
    }
    if (check.size != expected_size) {
        check.state = SaveFileState::wrong_size;
        return check;
    }
    std::ifstream file(path, std::ios::binary);
    check.bytes.resize(expected_size);
    file.read(reinterpret_cast<char*>(check.bytes.data()), static_cast<std::streamsize>(expected_size));
    if (!file || static_cast<std::size_t>(file.gcount()) != expected_size) {
        check.state = SaveFileState::unreadable;
        check.error = "the read failed";
        check.bytes.clear();
        return check;
    }
    if (file.peek() != std::ifstream::traits_type::eof()) {
        // It grew while it was read.
        check.state = SaveFileState::wrong_size;
        check.size = std::filesystem::file_size(path, ec);
        check.bytes.clear();
        return check;
    }
    check.state = SaveFileState::good;
    return check;
}

std::vector<std::uint8_t> read_save_or_backup(const std::filesystem::path& link_or_path, std::size_t size) {
    // A save that is a link is the file it names, with its backup beside that file.
    const std::filesystem::path path = platform::write_target_of(link_or_path);
    // What writes killed in an earlier run left beside the two files.
    platform::remove_stale_temporaries(path);
    platform::remove_stale_temporaries(backup_path(path));
    for (const std::filesystem::path& candidate : {path, backup_path(path)}) {
        SaveFileCheck check = check_save_file(candidate, size);
        if (check.state == SaveFileState::good) {
            if (candidate != path) {
                std::printf("Loaded the save backup %s\n", candidate.string().c_str());
                std::fflush(stdout);
            } else if (SaveFileCheck backup = check_save_file(backup_path(path), size);
                       unusable_regular_file(backup.state)) {
                // A damaged backup beside a good save: the next write would replace it unseen.
                report_unusable(backup_path(path), backup, size);
            }
            return std::move(check.bytes);
        }
        if (check.state != SaveFileState::missing) {
            report_unusable(candidate, check, size);
        }
    }
    return std::vector<std::uint8_t>(size, 0);
}

bool write_save_image(const std::filesystem::path& link_or_path, std::span<const std::uint8_t> bytes,
                      std::string& reason) {
    const std::filesystem::path path = platform::write_target_of(link_or_path);
    SaveFileCheck current = check_save_file(path, bytes.size());
    if (current.state == SaveFileState::good) {
        if (!write_durably(backup_path(path), current.bytes, reason)) {
            return false;
        }
    } else if (unusable_regular_file(current.state) && !report_unusable(path, current, bytes.size())) {
        reason = "the damaged save file " + path.string() + " could not be kept aside";
        return false;
    }
    return write_durably(path, bytes, reason);
}

void set_save_file_writer(SaveFileWriter writer) { g_file_writer.store(writer); }

std::ofstream open_temp_output_file(const std::filesystem::path& path, std::ios::openmode mode) {
    return std::ofstream(platform::temporary_path_for(path), mode | std::ios::out);
}

bool commit_temp_output_file(const std::filesystem::path& path) {
    std::filesystem::path temp = platform::temporary_path_for(path);
    std::error_code ec;
    if (!std::filesystem::exists(temp, ec)) {
        return false;
    }
    if (std::filesystem::exists(path, ec)) {
        // The backup is written as durably as the file itself: once the new file is in place, the
        // old bytes are on disk under the backup's name.
        if (!platform::copy_file_durably(path, backup_path(path))) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    return platform::replace_file_durably(temp, path);
}

std::ifstream open_input_file_or_backup(const std::filesystem::path& path, std::ios::openmode mode) {
    std::ifstream file(path, mode | std::ios::in);
    if (file) {
        return file;
    }
    return std::ifstream(backup_path(path), mode | std::ios::in);
}

}  // namespace recomp
