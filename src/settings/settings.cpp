/*
 * Keeps the configuration folder behind a mutex and hands out copies, so callers never hold a
 * reference to guarded data.
 */
#include "settings/settings.hpp"

#include <mutex>

namespace zentorik::settings {
namespace {
std::mutex g_mutex;
std::filesystem::path g_folder;
}  // namespace

void init(const std::filesystem::path& config_folder) {
    std::lock_guard lock(g_mutex);
    g_folder = config_folder;
}

std::filesystem::path config_folder() {
    // The result is copied while the lock is held; before init it is an empty path.
    std::lock_guard lock(g_mutex);
    return g_folder;
}

}  // namespace zentorik::settings
