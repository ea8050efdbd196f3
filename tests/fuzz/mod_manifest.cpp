// Mod manifests (mod.json with its configuration schema): any bytes parse or fail with a code of
// the open-error table, never crash; a parsed manifest names exactly one game and its options
// have their defaults stored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "recomp/mods/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recomp::mods::ManifestInfo manifest;
    recomp::config::Config config;
    std::string detail;
    auto code = recomp::mods::parse_manifest(std::span(data, size), manifest, detail, config);
    auto number = static_cast<std::int32_t>(code);
    if (number < 0 || number > 20) std::abort();
    if (code == recomp::mods::OpenErrorCode::Good) {
        if (manifest.mod_game_ids.size() != 1) std::abort();
        for (const auto& option : config.get_options()) {
            if (config.get_option_value(option.id).index() == 0) std::abort();
        }
        // The storage document of what was read serialises.
        (void)config.to_json().dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return 0;
}
