// The SPIR-V specialisation optimizer over arbitrary bytes: parse, then (when the module is
// accepted) run with and without optimisation. Messages go to stderr; nothing may crash, and a
// module that the validator of SPIR-V Tools accepts gives outputs that it accepts too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <spirv-tools/libspirv.hpp>

#include "opal/spirv_specialization_optimizer.hpp"

namespace {

// The widest environment: every SPIR-V version the optimizer reads.
bool valid(const std::vector<uint32_t>& words) {
    static spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_6);
    static const bool quiet = [] {
        tools.SetMessageConsumer([](spv_message_level_t, const char*, const spv_position_t&, const char*) {});
        return true;
    }();
    (void)quiet;
    return tools.Validate(words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The optimizer reads the module in place as 32-bit words.
    std::vector<uint32_t> words((size + 3) / 4);
    if (size > 0) memcpy(words.data(), data, size);
    Opal::SpirvShader shader;
    if (!Opal::SpirvSpecializationOptimizer::parse(shader, words.data(), size)) return 0;
    const bool validInput = size % 4 == 0 && valid(words);
    std::vector<Opal::SpirvSpecialization> entries;
    for (uint32_t id = 0; id < 5; id++) entries.push_back({id, {id * 0x01010101u}});
    std::vector<uint32_t> output;
    for (bool optimize : {false, true}) {
        if (Opal::SpirvSpecializationOptimizer::run(shader, entries.data(), 5, output, optimize) && validInput &&
            !valid(output)) {
            std::fprintf(stderr, "A valid module gave an invalid one (optimisation %s).\n", optimize ? "on" : "off");
            std::abort();
        }
    }
    return 0;
}
