// Specialising one module: the parse happens once per module, the run once per specialised
// shader on the compile workers, so the run is what must stay fast.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "opal/spirv_specialization_optimizer.hpp"
#include "opal_bench_shaders.hpp"

namespace {

const Opal::ShaderBinary& module() { return Opal::EmbeddedShaders::specializablePixel.spirv; }

void BM_Parse(benchmark::State& state) {
    Opal::SpirvShader shader;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Opal::SpirvSpecializationOptimizer::parse(shader, module().data, module().size));
    }
}
BENCHMARK(BM_Parse);

void BM_Run(benchmark::State& state) {
    Opal::SpirvShader shader;
    if (!Opal::SpirvSpecializationOptimizer::parse(shader, module().data, module().size)) {
        state.SkipWithError("the module does not parse");
        return;
    }
    std::vector<Opal::SpirvSpecialization> entries = {{0, {0x10}}, {1, {0x20}}, {2, {3}}, {3, {9}}, {4, {8}}};
    std::vector<uint32_t> output;
    uint32_t step = 0;
    for (auto _ : state) {
        entries[0].values[0] = (step++ & 1) ? 0x10 : 0;  // alternate the folded branch
        benchmark::DoNotOptimize(Opal::SpirvSpecializationOptimizer::run(shader, entries.data(), 5, output,
                                                                          state.range(0) != 0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(module().size));
}
BENCHMARK(BM_Run)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
