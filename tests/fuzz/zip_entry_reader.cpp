// Zip texture packs: any archive bytes index without a crash, and every listed entry reads whole
// (growing with its data) or fails cleanly with no bytes; an entry small enough is loaded into a
// buffer of its declared size too, with the same result. The first byte chooses whether the
// archive is narrowed to the base path "pack".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_scratch_folder.hpp"
#include "opal/textures/file_system.hpp"

namespace {

const std::filesystem::path& archivePath() {
    static const std::filesystem::path path = fuzz_scratch_folder("zip-entry") / "pack.zip";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::string base = (data[0] & 1) ? "pack" : "";
    {
        std::ofstream out(archivePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    auto zip = Opal::FileSystemZip::create(archivePath(), base);
    if (!zip) return 0;
    std::vector<std::string> names;
    for (auto it = zip->begin(), end = zip->end(); !(it == end); ++it) names.push_back(*it);
    std::vector<std::uint8_t> whole, buffer;
    for (const std::string& name : names) {
        if (!zip->exists(name)) std::abort();
        const std::uint64_t entrySize = zip->getSize(name);
        const bool read = zip->read(name, whole);
        if (read ? whole.size() != entrySize : !whole.empty()) std::abort();
        if (entrySize > (1u << 22)) continue;
        buffer.assign(entrySize, 0);
        if (zip->load(name, buffer.data(), buffer.size()) != read || (read && buffer != whole)) std::abort();
        if (entrySize > 0) {
            // One byte too small is always refused.
            if (zip->load(name, buffer.data(), entrySize - 1)) std::abort();
        }
    }
    return 0;
}
