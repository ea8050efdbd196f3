// The SPIR-V specialisation optimizer over arbitrary bytes: parse, then (when the module is
// accepted) run with and without optimisation. Messages go to stderr; nothing may crash.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "opal/spirv_specialization_optimizer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The optimizer reads the module in place as 32-bit words.
    std::vector<uint32_t> words((size + 3) / 4);
    if (size > 0) memcpy(words.data(), data, size);
    Opal::SpirvShader shader;
    if (!Opal::SpirvSpecializationOptimizer::parse(shader, words.data(), size)) return 0;
    std::vector<Opal::SpirvSpecialization> entries;
    for (uint32_t id = 0; id < 5; id++) entries.push_back({id, {id * 0x01010101u}});
    std::vector<uint32_t> output;
    Opal::SpirvSpecializationOptimizer::run(shader, entries.data(), 5, output, false);
    Opal::SpirvSpecializationOptimizer::run(shader, entries.data(), 5, output, true);
    return 0;
}
