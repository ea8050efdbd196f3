// Mod configuration storage files: any bytes in the file load (as values, the defaults, or a
// refusal) and never crash; what loads serialises again; a damaged file is set aside, never lost.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_scratch_folder.hpp"
#include "recomp/mods/manifest.hpp"

namespace {

// The options cover Enum, Number with precision 0 and 2, String and Bool, and e and b refer to
// each other through hidden_from and disabled_from.
const char kSchema[] = R"({"game_id": "g", "id": "m", "display_name": "M", "authors": [], "version": "1.0.0",
    "minimum_recomp_version": "0.0.0", "config_schema": {"options": [
    {"id": "e", "name": "E", "type": "Enum", "options": ["Off", "Low", "High"], "hidden_from": {"id": "b", "matches": true}},
    {"id": "n", "name": "N", "type": "Number", "precision": 0},
    {"id": "f", "name": "F", "type": "Number", "precision": 2},
    {"id": "s", "name": "S", "type": "String"},
    {"id": "b", "name": "B", "type": "Bool", "disabled_from": {"id": "e", "matches": ["Low", "High"]}}]}})";

const std::filesystem::path& folder() { return fuzz_scratch_folder("mod-config"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recomp::config::Config config;
    recomp::mods::ManifestInfo manifest;
    std::string detail;
    // The array's size counts the terminating NUL, which is not part of the JSON.
    auto schema = std::span(reinterpret_cast<const std::uint8_t*>(kSchema), sizeof(kSchema) - 1);
    if (recomp::mods::parse_manifest(schema, manifest, detail, config) != recomp::mods::OpenErrorCode::Good) std::abort();
    // load_storage gets the folder but no file name, so the id has to agree with m.json below.
    config.set_id("m");
    std::filesystem::path file = folder() / "m.json";
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the load.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    recomp::config::load_storage(config, folder(), [](const nlohmann::json& document) {
        // The order matters: operator[] on a const document needs an object that has the key.
        // {"mod_id": "m"} fails for want of "storage".
        return document.is_object() && document.contains("mod_id") && document["mod_id"] == "m" &&
               document.contains("storage") && document["storage"].is_object();
    });
    // Index 0 is the variant's first alternative, which no option may hold after a load, even a
    // refused one.
    for (const auto& option : config.get_options()) {
        if (config.get_option_value(option.id).index() == 0) std::abort();
    }
    std::string text = config.to_json().dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    if (nlohmann::json::parse(text, nullptr, false).is_discarded()) std::abort();
    std::error_code ec;
    std::filesystem::path damaged = file;
    damaged += ".damaged";
    // Exactly one of the two may exist: equal answers mean the file was lost or was copied instead
    // of moved.
    if (std::filesystem::exists(damaged, ec) == std::filesystem::exists(file, ec)) std::abort();
    // A leftover would fail the check above on the next input that loads.
    std::filesystem::remove(damaged, ec);
    return 0;
}
