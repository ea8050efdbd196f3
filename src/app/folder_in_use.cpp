/*
 * Turns one attempt at the folder's lock into a go or stop answer, where only a lock held by
 * another copy stops the start.
 */
#include "app/folder_in_use.hpp"

#include <cstdio>

#include "app/error_reports.hpp"
#include "platform/file_lock.hpp"

namespace zentorik::app {

std::string folder_in_use_text(const std::filesystem::path& config, std::uint64_t holder) {
    // u8string gives UTF-8 on every platform, but in char8_t units from C++20 on, so the bytes are
    // copied one by one into a std::string below.
    const std::u8string folder = config.u8string();
    return std::string("Zento64 is already running with this folder") +
           (holder != 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
           ".\n\nConfiguration folder:\n" + std::string(folder.begin(), folder.end()) +
           "\n\nTwo copies on one folder would each write their own progress over the other's: close the other "
           "copy first.";
}

bool take_config_folder(const std::filesystem::path& config, platform::FileLock& lock) {
    std::uint64_t holder = 0;
    std::string reason;
    switch (lock.take(config / kLockFileName, holder, reason)) {
        case platform::FileLock::Outcome::taken:
            return true;
        case platform::FileLock::Outcome::failed:
            std::fprintf(stderr, "The configuration folder could not be locked (%s); a second copy of Zento64 on it "
                                 "would go unnoticed.\n",
                         reason.c_str());
            std::fflush(stderr);
            return true;
        case platform::FileLock::Outcome::held_elsewhere:
            break;
    }
    const std::string text = folder_in_use_text(config, holder);
    // Printed and flushed first, since the box call blocks and adds only the reason when no box
    // can be shown.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    // The queued reports wait until the game is entered, which this start never reaches, so the
    // waiting box is used.
    show_error_box_now(text);
    return false;
}

}  // namespace zentorik::app
