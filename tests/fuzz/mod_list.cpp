// mods.json: any bytes in the file read (or fail) and never crash; a damaged file is set aside,
// never lost, and what was read writes back as a list that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_scratch_folder.hpp"
#include "recomp/mods/mod_manager.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& folder = fuzz_scratch_folder("mod-list");
    std::filesystem::path list = folder / "mods.json";
    std::error_code ec;
    std::filesystem::remove(folder / "mods.json.bak", ec);
    std::ofstream(list, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string latest = "before";
    std::set<std::string> enabled;
    std::vector<std::string> order;
    if (!recomp::mods::read_mod_list(list, latest, enabled, order)) {
        std::filesystem::path damaged = list;
        damaged += ".damaged";
        if (!std::filesystem::exists(damaged, ec)) std::abort();
        std::filesystem::remove(damaged, ec);
        return 0;
    }
    if (!recomp::mods::write_mod_list(list, latest, enabled, order)) std::abort();
    std::string latest_again;
    std::set<std::string> enabled_again;
    std::vector<std::string> order_again;
    if (!recomp::mods::read_mod_list(list, latest_again, enabled_again, order_again)) std::abort();
    if (enabled_again != enabled || order_again != order) std::abort();
    return 0;
}
