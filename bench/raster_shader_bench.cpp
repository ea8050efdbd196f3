// The raster pipelines on the machine's Vulkan device (lavapipe here; no validation layers, no
// pipeline cache file): the time until all eight uber pipelines and the noise pipelines exist
// (construction and join, with the compile-thread count the application would choose for the
// processors this process may run on), and the build of one specialised pipeline
// (specialisation, shader modules and pipeline creation). The time from start-up to the first
// presented frame is frame_present_bench's BM_StartToFirstFrame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "opal/raster_pipelines.hpp"
#include "opal/raster_shader_cache.hpp"
#include "opal/shader_compiler.hpp"
#include "rhi/vulkan/vulkan_interface.hpp"

namespace {

struct Device {
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<Opal::ShaderLibrary> library;
};

Device* device() {
    static Device* shared = [] {
        auto* d = new Device();
        d->renderInterface = rhi::create_vulkan_interface();
        if (d->renderInterface != nullptr) d->device = d->renderInterface->create_device("");
        if (d->device != nullptr) {
            d->library = std::make_unique<Opal::ShaderLibrary>(false, false);
            d->library->linearSamplers.create(*d->device, rhi::Filter::LINEAR, false);
            d->library->nearestSamplers.create(*d->device, rhi::Filter::NEAREST, false);
        }
        return d;
    }();
    return shared->device != nullptr ? shared : nullptr;
}

// The processors this process may run on (a taskset or a container limits them).
std::uint32_t usable_processors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<std::uint32_t>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Construction and join of the uber shader with the application's compile-thread count.
void BM_UberAllPipelines(benchmark::State& state) {
    Device* d = device();
    if (d == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const std::uint32_t processors = usable_processors();
    const std::uint32_t threads = Opal::RasterShaderCache::uberThreadCountFor(processors);
    for (auto _ : state) {
        Opal::UberRasterShader uber(*d->device, rhi::ShaderFormat::SPIRV, Opal::Multisampling(), *d->library, threads);
        uber.join();
        benchmark::DoNotOptimize(uber.pipeline(0));
    }
    state.counters["threads"] = threads;
    state.counters["processors"] = processors;
}
BENCHMARK(BM_UberAllPipelines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One specialised pipeline per iteration, each for a different combiner.
void BM_SpecializedBuild(benchmark::State& state) {
    Device* d = device();
    if (d == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const bool indexing = d->device->get_capabilities().descriptorIndexing;
    Opal::RasterSpecializableModules modules;
    if (!modules.parse(indexing)) {
        state.SkipWithError("the specialisable modules do not parse");
        return;
    }
    Opal::UberRasterShader uber(*d->device, rhi::ShaderFormat::SPIRV, Opal::Multisampling(), *d->library, 1);
    uber.join();
    Opal::ShaderCompiler compiler;
    std::uint32_t step = 0;
    for (auto _ : state) {
        const Opal::RenderParams params{0xFC121824u + step, 0xFF33FFFFu, 0x00550078u, 0x00000CF0u,
                                        Opal::RenderFlags::kSmoothShading | Opal::RenderFlags::kUsesTexel0};
        step++;
        auto shader = Opal::RasterShader::build(*d->device, params, *uber.layout(), rhi::ShaderFormat::SPIRV,
                                                Opal::Multisampling(), compiler, modules, indexing);
        benchmark::DoNotOptimize(shader.get());
    }
}
BENCHMARK(BM_SpecializedBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
