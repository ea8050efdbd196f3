// A mod's code is outside data: any words of one function (with a data tail the jump-table
// analysis reads) go through the decoder, the analysis, the translation and the live generator,
// which either produce a module or refuse it, never crash. The code is generated, not run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "recompiler/live_generator.hpp"
#include "recompiler/translation.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte gives the function's length in words; the rest of the input is the binary.
    if (size < 1) return 0;
    const std::size_t binary_size = std::min<std::size_t>(size - 1, 4096) & ~std::size_t{3};
    const std::size_t words = std::min<std::size_t>(data[0], binary_size / 4);

    recompiler::ModuleContext context;
    context.module_binary.assign(data + 1, data + 1 + binary_size);
    recompiler::ModuleSection section;
    section.vram = 0x80000000;
    section.size = static_cast<std::uint32_t>(binary_size);
    section.relocatable = true;
    context.sections.push_back(section);
    context.all_reference_sections_relocatable = true;
    context.mod_mode = true;
    recompiler::ModuleFunction function;
    function.vram = 0x80000000;
    function.words.resize(words);
    if (words != 0) std::memcpy(function.words.data(), data + 1, words * 4);
    context.functions_by_vram[function.vram].push_back(0);
    context.functions.push_back(std::move(function));

    static const std::int32_t addresses[1] = {static_cast<std::int32_t>(0x80000000u)};
    recompiler::LiveGeneratorInputs inputs;
    inputs.section_addresses = addresses;
    inputs.reference_section_addresses = addresses;
    recompiler::LiveGenerator generator(1, inputs);
    std::ostringstream text;
    recompiler::StaticFunctionLists lists(1);
    if (recompiler::translate_function(generator, context, 0, text, lists, true)) {
        const recompiler::GeneratedModule module = generator.finish_module();
        if (module.success() && module.function_entry(0) == nullptr) __builtin_trap();
    }
    return 0;
}
