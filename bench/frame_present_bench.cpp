// From the flush to the screen on the machine's Vulkan device (lavapipe here; no validation
// layers): a frame-sized F3D display list (a fill clear, then objects that each load a matrix and
// 16 vertices and draw 8 shaded, depth-tested triangles) is interpreted outside the measured time;
// the measured time runs from the full-sync flush, through the workload thread and the frame
// renderer, to the present queue having drawn the frame into a window's swap chain. Reports the
// time per frame, frames presented per second, the frame's draw calls (draw_calls, as the
// interpreter closed them) and the renderer's prepared draw commands (draw_commands: draw calls of
// equal pipeline and state merge into one), and gpu_ms, the median of the GPU times of the run's
// frames (the workload thread keeps the last 120). Needs an X server (DISPLAY).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "opal/display_list_interpreter.hpp"
#include "opal/graphics_state.hpp"
#include "opal/present_queue.hpp"
#include "opal/workload_processing.hpp"
#include "rhi/vulkan/vulkan_interface.hpp"
#include "support/display_list_builder.hpp"
#include "support/shaded_frame_list.hpp"

// Xlib last: its macros would otherwise clash.
#include "start_timing.hpp"

namespace {

constexpr std::uint32_t kMemorySize = 0x800000;
constexpr std::uint32_t kUcodeText = 0xE0000;
constexpr std::uint32_t kUcodeData = 0xE8000;
constexpr std::uint32_t kMatrices = 0x100000;
constexpr std::uint32_t kVertices = 0x180000;
constexpr std::uint32_t kObjects = 0x200000;
constexpr std::uint32_t kFrame = 0x300000;
constexpr std::uint32_t kColorImage = 0x400000;
constexpr std::uint32_t kDepthImage = 0x500000;
constexpr int kObjectCount = 150;

// Everything from the GPU device to the two queues, made once.
struct Pipeline {
    // Declared first, so closed last: everything below may use the window.
    struct XWindow {
        Display* display = nullptr;
        Window window = 0;
        ~XWindow() {
            if (display == nullptr) return;
            if (window != 0) XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    } x;
    Display*& display = x.display;
    Window& window = x.window;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderCommandQueue> queue;
    std::unique_ptr<rhi::RenderSwapChain> swapChain;
    std::unique_ptr<Opal::ShaderLibrary> library;
    std::unique_ptr<Opal::RasterShaderCache> cache;
    Opal::FramebufferManager framebuffers;
    Opal::RenderTargetManager renderTargets;
    std::mutex presentMutex;
    std::unique_ptr<Opal::BufferUploader> drawDataUploader;
    std::unique_ptr<Opal::WorkloadProcessor> processor;
    Opal::WorkloadQueue workloads;
    Opal::PresentQueue presents;

    std::vector<std::uint64_t> words = std::vector<std::uint64_t>(kMemorySize / 8);
    std::uint8_t* memory = reinterpret_cast<std::uint8_t*>(words.data());
    std::uint32_t miRegister = 0;
    std::unique_ptr<Opal::GraphicsState> state;
    Opal::DisplayListInterpreter interpreter;
    std::uint64_t frames = 0;
    std::uint64_t presentIds = 0;

    // The renderer's start-up as the Application orders it (window, Vulkan interface and device,
    // swap chain, shader library, the uber pipelines started but not waited for, queues), then the
    // frame the Application presents before the game's first frame (the cleared screen), then the
    // first game frame, whose flush waits for the uber pipelines. cacheFile: the Vulkan pipeline
    // cache file to read and write (null: none). Each step's end, from the start, is kept.
    struct TimeLine {
        double device = 0, swapChain = 0, library = 0, uberStarted = 0, setUp = 0, firstPresent = 0, uberReady = 0,
               firstGameFrame = 0;
    };
    TimeLine times;
    std::chrono::steady_clock::time_point started;
    double sinceStart() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }

    bool start(const char* cacheFile = nullptr) { return setUp(cacheFile) && presentClearedScreen() && firstGameFrame(); }
    std::string failure;  // what set-up found missing
    bool fail(const char* what) {
        failure = what;
        return false;
    }

    bool setUp(const char* cacheFile) {
        started = std::chrono::steady_clock::now();
        if (std::getenv("DISPLAY") == nullptr) return fail("no X server (DISPLAY)");
        display = bench::open_display();
        if (display == nullptr) return fail("the X server does not open");
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
        rhi::VulkanInterfaceOptions options;
        options.pipelineCacheFile = cacheFile;
        renderInterface = rhi::create_vulkan_interface(options);
        if (renderInterface == nullptr) return fail("no Vulkan interface");
        device = renderInterface->create_device("");
        if (device == nullptr) return fail("no Vulkan device");
        times.device = sinceStart();
        queue = device->create_command_queue(rhi::CommandListType::DIRECT);
        rhi::SwapChainDescription desc;
        desc.window = {display, static_cast<std::uint64_t>(window)};
        desc.format = rhi::PixelFormat::B8G8R8A8_UNORM;
        desc.textureCount = 2;
        swapChain = queue->create_swap_chain(desc);
        if (swapChain == nullptr) return fail("no swap chain");
        times.swapChain = sinceStart();
        library = std::make_unique<Opal::ShaderLibrary>(false, false);
        library->setupCommon(*renderInterface, *device);
        library->setupMultisampled(*renderInterface, *device, Opal::Multisampling());
        times.library = sinceStart();
        cache = std::make_unique<Opal::RasterShaderCache>(1, 2);
        cache->setupUber(*device, rhi::ShaderFormat::SPIRV, *library, Opal::Multisampling());
        times.uberStarted = sinceStart();
        drawDataUploader = std::make_unique<Opal::BufferUploader>(*device);
        Opal::WorkloadProcessorSetup setup;
        setup.device = device.get();
        setup.queue = queue.get();
        setup.shaderLibrary = library.get();
        setup.shaderCache = cache.get();
        setup.framebuffers = &framebuffers;
        setup.renderTargets = &renderTargets;
        setup.presentMutex = &presentMutex;
        setup.drawDataUploader = drawDataUploader.get();
        processor = std::make_unique<Opal::WorkloadProcessor>(setup);

        state = std::make_unique<Opal::GraphicsState>(memory, &miRegister, nullptr, kMemorySize);
        interpreter.setGraphicsState(state.get());
        state->rdp.setRawCommandTable(interpreter.gbiRegistry.rdpTable());
        Opal::GraphicsStateSetup shared = state->shared();
        shared.renderDevice = device.get();
        shared.drawDataUploader = drawDataUploader.get();
        Opal::RasterShaderCache* shaders = cache.get();
        shared.waitForUberPipelines = [shaders] { shaders->uber()->join(); };
        state->setup(shared);
        state->setWorkloadQueue(&workloads);

        Opal::WorkloadQueueSetup queueSetup;
        queueSetup.presentQueue = &presents;
        queueSetup.renderer = processor.get();
        queueSetup.frameSettingsInputs = [] {
            Opal::FrameSettingsInputs inputs;
            inputs.swapChainWidth = 320;
            inputs.swapChainHeight = 240;
            inputs.resolution = Opal::ResolutionMode::Original;
            inputs.refreshRate = Opal::RefreshRateMode::Original;
            return inputs;
        };
        workloads.ubershadersOnly.exchange(1);  // no specialised shaders are compiled
        workloads.setup(queueSetup);
        Opal::PresentQueueSetup presentSetup;
        presentSetup.device = device.get();
        presentSetup.queue = queue.get();
        presentSetup.swapChain = swapChain.get();
        presentSetup.workloadQueue = &workloads;
        presents.setup(presentSetup);
        times.setUp = sinceStart();
        return true;
    }

    // The screen update before the game's first frame: a present of no workload (the cleared
    // screen), done once the swap chain took it.
    bool presentClearedScreen() {
        Opal::PresentRecord& record = presents.writeSlot();
        record.presentId = ++presentIds;
        record.workloadId = 0;
        record.represent = false;
        presents.push();
        presents.waitForPresentId(presentIds);
        presents.waitForIdle();
        times.firstPresent = sinceStart();
        return true;
    }

    // The first game frame: it creates the render targets, framebuffer objects and buffers; its
    // flush waits for the uber pipelines.
    bool firstGameFrame() {
        buildFrame();
        interpret();
        cache->uber()->join();  // what the flush waits for, timed on its own
        times.uberReady = sinceStart();
        flushAndPresent();
        presents.waitForIdle();
        times.firstGameFrame = sinceStart();
        return true;
    }

    void buildFrame() {
        test::Matrix4 projection = test::identity4();
        projection[0][0] = 1.0f / 160.0f;
        projection[1][1] = 1.0f / 120.0f;
        projection[2][2] = 1.0f / 1000.0f;
        test::stageFixedMatrix(memory, kMatrices, projection);
        test::stageViewport(memory, kMatrices - 16, {640, 480, 511, 0}, {640, 480, 511, 0});
        for (int i = 0; i < kObjectCount; ++i) {
            test::Matrix4 m = test::identity4();
            m[3] = {float(i % 15) * 20.0f - 150.0f, float(i / 15) * 24.0f - 110.0f, float(i), 1.0f};
            test::stageFixedMatrix(memory, kMatrices + (i + 1) * 64, m);
        }
        for (std::uint8_t v = 0; v < 16; ++v) {
            const auto x = static_cast<std::uint8_t>((v / 2) * 3);
            const auto y = static_cast<std::uint8_t>((v % 2) * 20);
            test::stageBytes(memory, kVertices + v * 16u,
                             {0, x, 0, y, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(v * 16), 0x80, x, 0xFF});
        }
        test::DisplayListBuilder frame(memory, kFrame);
        test::beginShadedDepthFrame(frame, kColorImage, kDepthImage)
            .moveMem(test::kMoveMemViewport, kMatrices - 16)
            .matrix(kMatrices, test::kMtxProjection | test::kMtxLoad)
            .setGeometryMode(0x205);
        std::uint32_t object = kObjects;
        for (int i = 0; i < kObjectCount; ++i) {
            test::DisplayListBuilder o(memory, object);
            o.matrix(kMatrices + (i + 1) * 64, test::kMtxLoad).vertex(kVertices, 16, 0);
            for (std::uint8_t t = 0; t < 8; ++t) o.tri1(t, t + 1, t + 2);
            o.end();
            frame.call(object);
            object = o.here();
        }
        frame.end();
    }

    // Interprets the frame's list up to (not including) its full sync.
    void interpret() {
        state->rsp.reset();
        interpreter.loadUcode(kUcodeText, kUcodeData, true);
        interpreter.runDisplayList(kFrame, reinterpret_cast<const Opal::GfxCommand*>(memory + kFrame));
        // The frame's draw calls: those closed so far and the one the flush closes.
        const Opal::Workload& w = state->workload();
        drawCalls = state->drawCall.triangleCount != 0 ? 1 : 0;
        for (std::uint32_t f = 0; f < w.framebufferPairCount && f < w.framebufferPairs.size(); ++f) {
            const Opal::FramebufferPair& pair = w.framebufferPairs[f];
            for (std::uint32_t p = 0; p < pair.projectionCount && p < pair.projections.size(); ++p) {
                drawCalls += pair.projections[p].drawCallCount;
            }
        }
    }
    std::uint32_t drawCalls = 0;

    // The flush, then one present of its workload; returns once the present queue drew it.
    void flushAndPresent() {
        state->flush();
        ++frames;
        Opal::PresentRecord& record = presents.writeSlot();
        record.presentId = ++presentIds;
        record.workloadId = frames;
        record.represent = false;
        presents.push();
        presents.waitForPresentId(presentIds);
    }
};

std::unique_ptr<Pipeline> g_pipeline;
bool g_started = false;

void BM_FlushToPresent(benchmark::State& s) {
    if (!g_started) {
        g_started = true;
        g_pipeline = std::make_unique<Pipeline>();
        if (!g_pipeline->start()) g_pipeline.reset();
    }
    Pipeline* pipeline = g_pipeline.get();
    if (pipeline == nullptr) {
        s.SkipWithError("needs an X server (DISPLAY) and a Vulkan device");
        return;
    }
    for (auto _ : s) {
        s.PauseTiming();
        pipeline->interpret();
        s.ResumeTiming();
        pipeline->flushAndPresent();
    }
    const double frames = static_cast<double>(s.iterations());
    s.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    s.counters["draw_calls"] = pipeline->drawCalls;
    s.counters["draw_commands"] = static_cast<double>(pipeline->processor->framebufferRenderer().commands().size());
    // The queues are idle here (each frame was waited for): the GPU times of this run's frames.
    std::vector<double> gpu;
    const Opal::ProfilingTimer& timer = pipeline->processor->gpuTimer();
    const std::uint64_t measured = std::min<std::uint64_t>(static_cast<std::uint64_t>(s.iterations()), timer.sampleCount());
    for (std::uint64_t k = 1; k <= measured; ++k) {
        gpu.push_back(timer.sample((timer.writeIndex() + timer.sampleCount() - static_cast<std::uint32_t>(k)) % timer.sampleCount()));
    }
    if (!gpu.empty()) {
        std::nth_element(gpu.begin(), gpu.begin() + static_cast<std::ptrdiff_t>(gpu.size() / 2), gpu.end());
        s.counters["gpu_ms"] = gpu[gpu.size() / 2];
    }
}
BENCHMARK(BM_FlushToPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the renderer's start (the window, the Vulkan interface and device) to its first presented
// frame, the cleared screen shown before the game's first frame; each iteration a whole start-up
// and shut-down (the shut-down not timed; it writes the pipeline cache file). The argument: 0 starts
// with no cache, 1 with the caches the iteration before left (the first iteration of 1 warms them):
// the Vulkan pipeline cache file (cache_bytes: its size) and the driver's own on-disk shader cache,
// which the run keeps in a folder of its own (MESA_SHADER_CACHE_DIR; driver_cache_bytes). The time
// line, each from the start, in medians over the iterations: device_ms (interface and device),
// swap_chain_ms, library_ms (the shader library's pipelines), uber_started_ms (the uber pipelines'
// compile threads started), set_up_ms (the queues running: set-up done), then the first present;
// uber_ready_ms (all uber pipelines built) and first_game_frame_ms (the first frame with draw calls
// presented, its flush having waited for them) follow it.
void BM_StartToFirstFrame(benchmark::State& s) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zento64-first-frame";
    const std::filesystem::path file = folder / "pipeline-cache";
    const std::filesystem::path driverCache = folder / "driver-cache";
    const bool warm = s.range(0) != 0;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(driverCache, ignored);
    const char* previousDriverCache = std::getenv("MESA_SHADER_CACHE_DIR");
    const std::string keptDriverCache = previousDriverCache != nullptr ? previousDriverCache : "";
    setenv("MESA_SHADER_CACHE_DIR", driverCache.c_str(), 1);
    if (warm) {
        auto warming = std::make_unique<Pipeline>();
        if (!warming->start(file.c_str())) {
            s.SkipWithError(warming->failure.c_str());
            return;
        }
    }
    std::vector<Pipeline::TimeLine> lines;
    for (auto _ : s) {
        if (!warm) {
            std::filesystem::remove(file, ignored);
            std::filesystem::remove_all(driverCache, ignored);
            std::filesystem::create_directories(driverCache, ignored);
        }
        auto pipeline = std::make_unique<Pipeline>();
        if (!pipeline->setUp(file.c_str()) || !pipeline->presentClearedScreen()) {
            s.SkipWithError(pipeline->failure.c_str());
            break;
        }
        s.PauseTiming();
        pipeline->firstGameFrame();
        lines.push_back(pipeline->times);
        pipeline.reset();
        s.ResumeTiming();
    }
    const auto counter = [&](const char* name, double Pipeline::TimeLine::*member) {
        std::vector<double> values;
        for (const Pipeline::TimeLine& line : lines) values.push_back(line.*member);
        s.counters[name] = bench::median(values);
    };
    counter("device_ms", &Pipeline::TimeLine::device);
    counter("swap_chain_ms", &Pipeline::TimeLine::swapChain);
    counter("library_ms", &Pipeline::TimeLine::library);
    counter("uber_started_ms", &Pipeline::TimeLine::uberStarted);
    counter("set_up_ms", &Pipeline::TimeLine::setUp);
    counter("first_present_ms", &Pipeline::TimeLine::firstPresent);
    counter("uber_ready_ms", &Pipeline::TimeLine::uberReady);
    counter("first_game_frame_ms", &Pipeline::TimeLine::firstGameFrame);
    s.counters["cache_bytes"] = static_cast<double>(std::filesystem::exists(file, ignored) ? std::filesystem::file_size(file, ignored) : 0);
    s.counters["driver_cache_bytes"] = static_cast<double>(bench::folder_bytes(driverCache));
    if (previousDriverCache != nullptr) {
        setenv("MESA_SHADER_CACHE_DIR", keptDriverCache.c_str(), 1);
    } else {
        unsetenv("MESA_SHADER_CACHE_DIR");
    }
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_StartToFirstFrame)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

// The queues' threads stop before the objects they use go away: the present queue first, then
// the workload queue (the members' order).
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_pipeline.reset();
    return 0;
}
