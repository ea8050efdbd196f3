#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A private folder under the system's temporary folder for fuzz targets that read files, named
// after the target and the process, removed at exit.
inline const std::filesystem::path& fuzz_scratch_folder(const char* name) {
    static const std::filesystem::path path = [name] {
        auto p = std::filesystem::temp_directory_path() / ("zento64-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    // Registered after the path is built, so it runs before the path is destroyed.
    static const bool removed_at_exit = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }) == 0;
    (void)removed_at_exit;
    return path;
}
