// Zip mod packages: any bytes open as an archive or fail, never crash; every entry the mod system
// looks up reads whole or is not found, and a missing entry returns no bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "recomp/mods/mod_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto handle = recomp::mods::ZipModFileHandle::open_memory(data, size);
    if (!handle) return 0;
    for (const char* name : {"mod.json", "mod_syms.bin", "mod_binary.bin", "patch.bps", "thumb.dds", "thumb.png",
                             "dir/file.bin", "../escape"}) {
        bool found = false;
        std::vector<std::uint8_t> bytes = handle->read_entry(name, found);
        if (!found && !bytes.empty()) std::abort();
        (void)handle->has_entry(name);
    }
    return 0;
}
