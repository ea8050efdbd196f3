// The raster pipelines on the machine's Vulkan device (lavapipe here; no validation layers, no
// pipeline cache file): the time until the uber pipelines can draw the first frame, and the
// build of one specialised pipeline (specialisation, shader modules and pipeline creation).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>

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

// Construction and join of the uber shader with the application's compile-thread count.
void BM_UberFirstFrame(benchmark::State& state) {
    Device* d = device();
    if (d == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const std::uint32_t threads = Opal::RasterShaderCache::uberThreadCountFor(std::thread::hardware_concurrency());
    for (auto _ : state) {
        Opal::UberRasterShader uber(*d->device, rhi::ShaderFormat::SPIRV, Opal::Multisampling(), *d->library, threads);
        uber.join();
        benchmark::DoNotOptimize(uber.pipeline(0));
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_UberFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
