// A code mod's symbol file and code image are outside data: any pair is read, placed in RDRAM
// from 0x81000000 and relocated, or refused with a code, never written outside RDRAM's window.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_rdram.hpp"
#include "fuzz_scratch_folder.hpp"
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

recomp::mods::ModManager* g_manager = nullptr;

}  // namespace

// The mod manager is made before the first input, and its saver thread has written once (a mods.json
// in the scratch folder) and waits idle when fuzzing starts: the thread's start-up, beside the first
// inputs, moved their heap blocks (whose addresses the comparison tracing records) differently from
// one run to the next. The inputs queue no saves.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::freopen("/dev/null", "w", stdout);
    static recomp::mods::ModManager manager(std::chrono::milliseconds(0));
    manager.set_mod_list_path(fuzz_scratch_folder("mod-placement") / "mods.json");
    manager.set_latest_game_mode("fuzz");
    if (!manager.wait_for_saver_writes(1, std::chrono::seconds(60))) {
        std::fprintf(stderr, "mod placement fuzz: the mod manager's saver did not write\n");
        std::abort();
    }
    g_manager = &manager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first two bytes give the symbol file's length; the rest is the code image.
    if (size < 2) return 0;
    const std::size_t symbols_size = std::min<std::size_t>(size - 2, (std::size_t{data[0]} << 8) | data[1]);
    std::vector<std::uint8_t> symbols(data + 2, data + 2 + symbols_size);
    std::vector<std::uint8_t> binary(data + 2 + symbols_size, data + size);

    recomp::mods::ModManager& manager = *g_manager;
    recomp::mods::ModRecord mod;
    mod.manifest.file_handle = std::make_unique<MemoryFiles>(std::move(symbols), std::move(binary));
    std::uint32_t used = 0;
    const recomp::SectionsByRomMap game_sections;
    recomp::mods::load_mod_code(manager, test::process_rdram(), game_sections, mod, 0x81000000, true, used);
    return 0;
}
