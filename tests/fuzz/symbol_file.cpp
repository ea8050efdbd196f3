// Mod symbol files and module binaries: any bytes are read whole or refused with an empty context,
// never crash; a module read whole has every function's words inside the binary.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "recompiler/module_context.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader's refusal lines would flood the run.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first two bytes give the binary's size; the binary follows, then the symbol file.
    if (size < 2) return 0;
    const std::size_t binary_size = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
    const std::span<const std::uint8_t> binary(data + 2, binary_size);
    const std::span<const std::uint8_t> file(data + 2 + binary_size, size - 2 - binary_size);
    static const std::unordered_map<std::uint32_t, std::uint16_t> base_sections = {{0x1000, 0}, {0x40000, 1}};
    recompiler::ModuleContext context;
    const auto result = recompiler::read_symbol_file(file, binary, base_sections, context);
    if (result != recompiler::SymbolFileResult::success) {
        if (!context.functions.empty() || !context.sections.empty()) std::abort();
        return 0;
    }
    for (const auto& function : context.functions) {
        if (function.rom_offset + function.words.size() * 4 > binary.size()) std::abort();
        (void)recompiler::find_function_in_section(context, function.section_index, function.vram);
    }
    return 0;
}
