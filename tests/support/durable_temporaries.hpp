#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

// What durable writes of a file leave beside it when they do not finish, for the tests that check
// that none is left.
namespace test {

// The names of the entries beside path that are its temporary files: path + ".temp" (a streamed
// writer's) and path + ".temp-" followed by anything (write_file_durably's own: 16 hex digits).
inline std::set<std::string> temporaries_of(const std::filesystem::path& path) {
    const std::string file_name = path.filename().string();
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::set<std::string> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == file_name + ".temp" || name.rfind(file_name + ".temp-", 0) == 0) found.insert(name);
    }
    return found;
}

// Makes an entry look last written an hour ago: long enough for a temporary file to count as left
// by a killed write (platform::kStaleTemporaryAge is less).
inline void make_stale(const std::filesystem::path& path) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

}  // namespace test
