#include "app/rom_search.hpp"

#include <SDL.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "recomp/game_registry.hpp"

namespace zentorik::app {
namespace {

std::filesystem::path without_trailing_separator(std::filesystem::path path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return std::filesystem::path(text);
}

}  // namespace

std::filesystem::path get_program_folder() {
    char* base = SDL_GetBasePath();
    if (base == nullptr) {
        return {};
    }
    std::filesystem::path folder = std::filesystem::path(reinterpret_cast<const char8_t*>(base)).lexically_normal();
    SDL_free(base);
    return without_trailing_separator(folder);
}

std::filesystem::path find_supported_rom(const std::filesystem::path& folder, std::uint64_t digest) {
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec);
    for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) {
            continue;
        }
        std::u8string extension = it->path().extension().u8string();
        if (extension == u8".z64" || extension == u8".Z64") {
            candidates.push_back(it->path());
        }
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& candidate : candidates) {
        if (check_rom_file(candidate, digest)) {
            return candidate;
        }
    }
    return {};
}

bool check_rom_file(const std::filesystem::path& path, std::uint64_t digest) {
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size != kSupportedRomSize) {
        return false;
    }
    std::vector<std::uint8_t> bytes = recomp::read_file_bytes(path);
    return bytes.size() == kSupportedRomSize && recomp::rom_digest(bytes) == digest;
}

std::filesystem::path config_folder_for_rom(const std::filesystem::path& rom) {
    return without_trailing_separator(rom.parent_path());
}

}  // namespace zentorik::app
