// A code mod's symbol file and code image are outside data: any pair is read, placed in RDRAM
// from 0x81000000 and relocated, or refused with a code, never written outside RDRAM's window.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_rdram.hpp"
#include "recomp/mods/mod_code_placement.hpp"

namespace {

// The two files of the package, from memory.
class MemoryFiles final : public recomp::mods::ModFileHandle {
public:
    MemoryFiles(std::vector<std::uint8_t> symbols, std::vector<std::uint8_t> binary)
        : symbols_(std::move(symbols)), binary_(std::move(binary)) {}
    std::vector<std::uint8_t> read_entry(const std::string& name, bool& found) override {
        found = name == "mod_syms.bin" || name == "mod_binary.bin";
        return name == "mod_syms.bin" ? symbols_ : name == "mod_binary.bin" ? binary_ : std::vector<std::uint8_t>{};
    }
    bool has_entry(const std::string& name) override { return name == "mod_syms.bin" || name == "mod_binary.bin"; }

private:
    std::vector<std::uint8_t> symbols_;
    std::vector<std::uint8_t> binary_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first two bytes give the symbol file's length; the rest is the code image.
    if (size < 2) return 0;
    const std::size_t symbols_size = std::min<std::size_t>(size - 2, (std::size_t{data[0]} << 8) | data[1]);
    std::vector<std::uint8_t> symbols(data + 2, data + 2 + symbols_size);
    std::vector<std::uint8_t> binary(data + 2 + symbols_size, data + size);

    static recomp::mods::ModManager manager(std::chrono::hours(1));
    recomp::mods::ModRecord mod;
    mod.manifest.file_handle = std::make_unique<MemoryFiles>(std::move(symbols), std::move(binary));
    std::uint32_t used = 0;
    const recomp::SectionsByRomMap game_sections;
    recomp::mods::load_mod_code(manager, test::process_rdram(), game_sections, mod, 0x81000000, true, used);
    return 0;
}
