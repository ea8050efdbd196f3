#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A private folder under the system's temporary folder for fuzz targets that read files, one per
// process (the first call's name gives it its prefix), removed at exit. Its name is made by
// mkdtemp: unique among the processes that share the temporary folder, and of the same length in
// every run. A name with the process id spelled out by the target's own code made the runs of one
// seed differ: the fuzzer traced that code's comparisons of the id and mutated with them.
inline const std::filesystem::path& fuzz_scratch_folder(const char* name) {
    static const std::filesystem::path path = [name] {
        std::string pattern = (std::filesystem::temp_directory_path() / ("zento64-fuzz-" + std::string(name) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror(pattern.c_str());
            std::abort();
        }
        return std::filesystem::path(pattern);
    }();
    // Registered after the path is built, so it runs before the path is destroyed.
    static const bool removed_at_exit = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }) == 0;
    (void)removed_at_exit;
    return path;
}
