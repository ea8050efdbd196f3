#include "durable_file_names.hpp"

#include <atomic>
#include <cstdio>
#include <random>
#include <string>

#include "platform/durable_file.hpp"

namespace platform {

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    temporary += ".temp";
    return temporary;
}

std::filesystem::path detail::unique_temporary_path(const std::filesystem::path& path, std::uint64_t process_id) {
    static std::atomic<std::uint64_t> sequence{0};
    std::random_device entropy;
    const std::uint64_t salt = (std::uint64_t{entropy()} << 32 | entropy()) ^ sequence.fetch_add(1) ^ process_id;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".temp-%016llx", static_cast<unsigned long long>(salt));
    std::filesystem::path temporary = path;
    temporary += suffix;
    return temporary;
}

std::filesystem::path detail::damaged_path(const std::filesystem::path& path, int n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    return aside;
}

}  // namespace platform
