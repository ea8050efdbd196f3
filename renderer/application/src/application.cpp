/*
 * Builds the renderer out of its parts, passes the host's calls on to them and takes them down
 * again. Set-up goes from configuration to window, device, swap chain, shaders, caches and queues,
 * and ends by giving the graphics state pointers to what the Application owns. From then on
 * command lists go through the interpreter, and screen updates go to the graphics state with a
 * copy of the video registers. The queues read their settings from a shared record under its
 * mutexes, so a change made here reaches them once it is pushed. The parts hold plain pointers to
 * each other, so tear-down is one explicit sequence.
 */
#include "opal/application/application.hpp"

#include <atomic>
#include <cstdio>

#include <SDL2/SDL.h>

#include "opal/application_services/configuration_file.hpp"
#include "opal/application_services/draw_data_uploaders.hpp"
#include "opal/buffer_uploader.hpp"
#include "opal/display_list_interpreter.hpp"
#include "opal/framebuffer_change_uploads.hpp"
#include "opal/framebuffer_manager.hpp"
#include "opal/graphics_state.hpp"
#include "opal/inspector/file_dialog.hpp"
#include "opal/inspector/game_editor.hpp"
#include "opal/inspector/inspector.hpp"
#include "opal/inspector/texture_pack_control.hpp"
#include "opal/present_queue.hpp"
#include "opal/raster_pipelines.hpp"
#include "opal/raster_shader_cache.hpp"
#include "opal/render_to_ram_renderer.hpp"
#include "opal/screen_upload.hpp"
#include "opal/render_worker.hpp"
#include "opal/textures/texture_cache.hpp"
#include "opal/textures/texture_manager.hpp"
#include "opal/workload_queue.hpp"
#include "opal/embedded_shaders.hpp"
#include "rhi/vulkan/vulkan_interface.hpp"
#if defined(_WIN32)
#include "rhi/d3d12/d3d12_interface.hpp"
#endif

namespace Opal {
namespace {

// Process-wide render hooks; written by the host before set-up, read when they are called.
RenderInitHook g_initHook = nullptr;
// Atomic because the present queue's draw callback loads it on each call, possibly while the host
// stores another. The two plain pointers are read by set-up and shutdown.
std::atomic<RenderDrawHook> g_drawHook{nullptr};
RenderDeinitHook g_deinitHook = nullptr;

// The flush's shader requests, handed to the raster shader cache.
class RasterShaderRequests final : public ShaderRequestSink {
public:
    explicit RasterShaderRequests(RasterShaderCache& cache) : cache(cache) {}
    void request(const RenderParams& params) override { cache.request(params); }

private:
    // Borrowed, so the cache must outlive this object: shutdown resets the requests just before
    // the cache.
    RasterShaderCache& cache;
};

// Whether this build carries the Direct3D 12 form of its shaders (a DXIL compiler made them).
bool d3d12ShadersAvailable() { return EmbeddedShaders::fullScreenVS.dxil.size != 0; }

// F1, F3 and F4 act as the debug keys 0, 2 and 3.
DeveloperKeyActions developerKeyActions(Application& application) {
    DeveloperKeyActions actions;
    // The callbacks capture nothing. The application reaches them as this untyped context, so the
    // pointer stored here must be the Application that each of them casts back to.
    actions.context = &application;
    actions.toggleInspector = [](void* self) { static_cast<Application*>(self)->handleDebugKey(0); };
    actions.togglePresentFromRam = [](void* self) { static_cast<Application*>(self)->handleDebugKey(2); };
    actions.toggleReplacements = [](void* self) { static_cast<Application*>(self)->handleDebugKey(3); };
    return actions;
}

// Set-up and updateMultisampling ask the device for this format's sample counts, so it has to be
// the format of the depth targets really drawn to, or the answer says nothing about them.
constexpr rhi::PixelFormat kDepthFormat = rhi::PixelFormat::D32_FLOAT;

}  // namespace

// Replaces all three hooks at once; null stands for no hook, and the places that call one test for
// it. The init hook runs inside set-up, so one stored after that is not called for the device
// already made.
void setRenderHooks(RenderInitHook init, RenderDrawHook draw, RenderDeinitHook deinit) {
    g_initHook = init;
    g_drawHook.store(draw);
    g_deinitHook = deinit;
}
RenderInitHook getRenderInitHook() { return g_initHook; }
RenderDrawHook getRenderDrawHook() { return g_drawHook.load(); }
RenderDeinitHook getRenderDeinitHook() { return g_deinitHook; }

// Turns the antialiasing setting into the sample pattern that pipelines and targets are built
// with. For a setting of four samples, a device with custom sample locations gets build(4, true);
// one without gets a default record whose sampleCount is 4.
Multisampling multisamplingFor(UserConfiguration::Antialiasing antialiasing, const rhi::DeviceCapabilities& caps) {
    const auto count = static_cast<std::uint32_t>(UserConfiguration::sampleCountOf(antialiasing));
    if (caps.sampleLocations) return Multisampling::build(count, true);
    // The library's record would fall back to one sample here; keep the count, at the device's
    // default positions.
    Multisampling defaults;
    defaults.sampleCount = count;
    return defaults;
}

// Takes one snapshot of the video registers. The array's order is fixed by the indices below, from
// status at 0 to yScale at 13, so the host must fill it in that order.
VideoInterfaceRegisters readVideoInterface(const std::array<std::uint32_t*, 14>& viRegs) {
    // A register the host gave no pointer for reads as 0.
    auto read = [&](std::size_t i, std::uint32_t mask) { return viRegs[i] != nullptr ? *viRegs[i] & mask : 0u; };
    VideoInterfaceRegisters vi;
    vi.status = read(0, 0xFFFFFFFFu);
    // The mask keeps the low 24 bits, which drops the segment part of an address: 0x80200000
    // becomes 0x200000.
    vi.origin = read(1, 0xFFFFFFu);
    vi.width = read(2, 0xFFFu);
    vi.intr = read(3, 0x3FFu);
    vi.current = read(4, 0x3FFu);
    vi.burst = read(5, 0xFFFFFFFFu);
    vi.vSync = read(6, 0x3FFu);
    vi.hSync = read(7, 0xFFFFFFFFu);
    vi.leap = read(8, 0xFFFFFFFFu);
    vi.hStart = read(9, 0xFFFFFFFFu);
    vi.vStart = read(10, 0xFFFFFFFFu);
    vi.vBurst = read(11, 0xFFFFFFFFu);
    vi.xScale = read(12, 0xFFFFFFFFu);
    vi.yScale = read(13, 0xFFFFFFFFu);
    return vi;
}

// Stores the host's pointers and options and prepares the user folder. No window or device is made
// before setup().
Application::Application(const EmulatorPointers& pointers, const ApplicationOptions& options)
    : emulatorPointers(pointers),
      appId(options.appId),
      useLocalAppData(options.useLocalAppData),
      useConfigurationFile(options.useConfigurationFile),
      imguiInputCallback(options.imguiInputCallback),
      imguiDrawCallback(options.imguiDrawCallback),
      awaitSpecialisedShaders(options.awaitSpecialisedShaders),
      threadsAvailable(hardwareThreads()) {
    // The factories are stored here and called later, through chooseDevice in set-up. Away from
    // Windows the Direct3D 12 one keeps its default value.
    interfaceFactories.vulkan = [] { return rhi::create_vulkan_interface(); };
#if defined(_WIN32)
    interfaceFactories.d3d12 = [] { return rhi::create_d3d12_interface(); };
#endif
    FileDialog::init();  // without a chooser the dialogs simply return nothing
    // useLocalAppData wins: options.userFolder is then ignored and the folder follows from appId.
    const std::filesystem::path folder = useLocalAppData ? getUserFolder(appId) : options.userFolder;
    userPaths.set(folder);
    if (!folder.empty()) {
        try {
            // A folder that cannot be created is reported and construction goes on, so later code
            // must not assume that the folder exists.
            createDirectories(folder);
        } catch (const std::filesystem::filesystem_error& error) {
            std::fprintf(stderr, "Unable to create the user folder %s: %s\n", pathText(folder).c_str(), error.what());
        }
    }
}

// shutdown() leaves these three objects standing, so they are released here, after the device and
// what was built on it. The interpreter and the graphics state were given pointers to each other
// in set-up, so neither may be used once the first of them is gone.
Application::~Application() {
    shutdown();
    appWindow.reset();
    graphicsState.reset();
    interpreter.reset();
}

// Runs once the host is ready for a window and a device. The order matters, because most steps
// take pointers to the results of earlier ones. An early return leaves the finished parts in their
// members for shutdown() to release.
SetupResult Application::setup(std::uint32_t threadId) {
    // Without Direct3D 12 shaders in this build, a Direct3D 12 setting goes to Vulkan.
    const GraphicsAPI apiToTry = apiSettingToTry(userConfig.graphicsAPI, d3d12ShadersAvailable());
    // Comes before anything is made, so a failure here leaves no window, interpreter or device
    // behind.
    if (!loadDynamicLibraries(resolveGraphicsAPI(apiToTry))) {
        std::fprintf(stderr, "Failed to load dynamic libraries. Make sure the dependencies are next to the Plugin's DLL.\n");
        return SetupResult::LibrariesNotLoaded;
    }
    // A damaged file is reported and set aside; the defaults it restored are used. One that must
    // stay where it is (unreadable) is never saved over.
    configurationFileKept =
        loadConfigurationFile(userPaths, useConfigurationFile, userConfig) == ConfigurationFileState::Kept;

    interpreter = std::make_unique<DisplayListInterpreter>();
    // Made long before its own setup() at the end, because the RAM renderer and the upload objects
    // below take its framebuffer manager and its RDRAM pointer and size.
    graphicsState = std::make_unique<GraphicsState>(emulatorPointers.rdram, emulatorPointers.miIntrReg,
                                                    emulatorPointers.checkInterrupts);
    interpreter->setGraphicsState(graphicsState.get());

    // The window: the host's (its SDL window when SDL knows it), or one of our own titled "Opal".
    appWindow = std::make_unique<ApplicationWindow>();
    if (emulatorPointers.windowHandle.window != 0) {
        appWindow->attach(emulatorPointers.windowHandle, this, threadId);
    } else {
        appWindow->create("Opal", this);
    }
    const rhi::RenderWindow native = appWindow->windowHandle();
    appWindow->detectRefreshRate();

    // The copy carries the API to try, so a substitution made for this build does not end up in
    // userConfig, which is the record saveConfiguration() writes.
    UserConfiguration deviceConfig = userConfig;
    deviceConfig.graphicsAPI = apiToTry;
    ChosenDevice chosen = chooseDevice(deviceConfig, interfaceFactories, hardwareResolve);
    // The members take over the choice before the result is tested, so whatever chooseDevice
    // returned is released by shutdown() even on failure. From here on activeGraphicsAPI, not the
    // setting, says which API is in use.
    activeGraphicsAPI = chosen.api;
    renderInterface = std::move(chosen.renderInterface);
    device = std::move(chosen.device);
    if (chosen.result != SetupResult::Success) return chosen.result;
    const rhi::DeviceCapabilities& caps = device->get_capabilities();
    // Decided once. The sample count queries, the shader library, the render targets, the graphics
    // state and the editor all take this one value, and updateMultisampling reuses it; if they
    // disagreed, pipelines and targets would have different colour formats.
    highPrecisionColor = Opal::highPrecisionColor(userConfig.internalColorFormat, caps);

    // Called as soon as the device exists, before the workers, the swap chain and the shaders, so
    // the hook cannot count on any of those.
    if (RenderInitHook hook = getRenderInitHook(); hook != nullptr) hook(renderInterface.get(), device.get());

    for (auto& uploader : bufferUploaders) uploader = std::make_unique<BufferUploader>(*device);
    // Work is split by user: this worker serves RAM rendering, screen uploads and framebuffer
    // changes, the texture cache is built on the Texture Direct one, and the workload and present
    // queues submit to one each.
    framebufferGraphicsWorker = std::make_unique<RenderWorker>(*device, "Framebuffer Graphics", rhi::CommandListType::DIRECT);
    textureDirectWorker = std::make_unique<RenderWorker>(*device, "Texture Direct", rhi::CommandListType::DIRECT);
    textureCopyWorker = std::make_unique<RenderWorker>(*device, "Texture Copy", rhi::CommandListType::COPY);
    workloadGraphicsWorker = std::make_unique<RenderWorker>(*device, "Workload Graphics", rhi::CommandListType::DIRECT);
    presentGraphicsWorker = std::make_unique<RenderWorker>(*device, "Present Graphics", rhi::CommandListType::DIRECT);

    rhi::SwapChainDescription swapDesc;
    swapDesc.window = native;
    // createInspector() names the same format for the interface's drawing, so the two must change
    // together.
    swapDesc.format = rhi::PixelFormat::B8G8R8A8_UNORM;
    swapDesc.textureCount = swapChainBufferCount(userConfig);
    swapDesc.presentWait = caps.presentWait;
    swapDesc.maxFrameLatency = maxFrameLatency(caps.presentWait, activeGraphicsAPI);
    swapChain = presentGraphicsWorker->queue().create_swap_chain(swapDesc);
    if (swapChain == nullptr) {
        std::fprintf(stderr, "Unable to create the swap chain.\n");
        return SetupResult::NoCompatibleDevice;
    }

    // The supported setting replaces the wanted one in userConfig before anything is built from
    // it. The sample pattern, the published configuration and a later save therefore all carry the
    // count in use.
    userConfig.antialiasing = supportedAntialiasing(userConfig.antialiasing,
                                                    device->get_sample_counts(colorFormatCode(highPrecisionColor)),
                                                    device->get_sample_counts(kDepthFormat));
    multisampling = multisamplingFor(userConfig.antialiasing, caps);

    shaderLibrary = std::make_unique<ShaderLibrary>(highPrecisionColor, hardwareResolve);
    shaderLibrary->setupCommon(*renderInterface, *device);
    // Kept apart from the common part because it depends on the sample count: updateMultisampling
    // repeats this call and leaves the common pipelines alone.
    shaderLibrary->setupMultisampled(*renderInterface, *device, multisampling);

    const WorkerCounts counts = workerCounts(threadsAvailable);
    rasterShaderCache = std::make_unique<RasterShaderCache>(counts.compileWorkers, counts.uberShaderThreads);
    // On a software rasteriser the uber shader is the slow path, not the fallback: the driver
    // compiles its large pixel shader again for each new draw state at the draw (tens of seconds a
    // state), where a specialised pipeline compiles in a second or two. There every draw waits for
    // its specialised pipeline (the test cartridge's first start on two quiet cores: its logo
    // scene, 3.5 s long, passed unseen in one of two starts through the uber pipelines, and showed
    // after 3 to 5 s in each of four starts so).
    const bool softwareDevice = chosen.description.type == rhi::DeviceType::CPU;
    rasterShaderCache->setFindWaitsForBuilds(awaitSpecialisedShaders || softwareDevice);
    rasterShaderCache->setupUber(*device, renderInterface->get_capabilities().shaderFormat, *shaderLibrary, multisampling);
    shaderRequests = std::make_unique<RasterShaderRequests>(*rasterShaderCache);
    // The uber pipelines compile while set-up goes on; the graphics state's flush waits for them
    // before the first frame's draw calls (see stateSetup.waitForUberPipelines), so the screens
    // shown before the game's first frame do not wait.

    textureCache = std::make_unique<TextureCache>(
        textureDirectWorker->device(), counts.streamThreads,
        TextureDecodePipeline{shaderLibrary->textureDecodePipeline.get(), shaderLibrary->textureDecodeLayout.get()});
    textureCache->setReplacementMemoryBudget(replacementMemoryBudget(chosen.description.dedicatedVideoMemory));
    textureManager = std::make_unique<TextureManager>(*textureCache);

    workloadQueue = std::make_unique<WorkloadQueue>();
    presentQueue = std::make_unique<PresentQueue>();
    sharedResources = std::make_unique<SharedResources>();
    renderTargets = std::make_unique<RenderTargetManager>();
    sharedFramebuffers = std::make_unique<FramebufferManager>();
    // Each workload slot has its own uploader, so draw data written for one slot does not
    // overwrite buffers that another slot's workload still draws from. The same uploaders are
    // listed twice: as sinks for the flush, and as concrete objects for the renderers.
    std::array<BufferUploader*, WorkloadQueue::kSlotCount> drawDataSlots{};
    std::array<BufferUploadSink*, WorkloadQueue::kSlotCount> drawDataSinks{};
    for (std::uint32_t i = 0; i < WorkloadQueue::kSlotCount; ++i) {
        drawDataUploaderSlots[i] = std::make_unique<BufferUploader>(*device);
        drawDataSlots[i] = drawDataUploaderSlots[i].get();
        drawDataSinks[i] = drawDataSlots[i];
    }
    WorkloadQueue* workloads = workloadQueue.get();
    // Finds the index of the slot being written by comparing addresses. If the third slot is the
    // one, indices 0 and 1 fail to match and the loop stops at 2. The last slot is not compared:
    // it is the answer when no earlier one matches, so the result stays in range. The queue is
    // captured as a plain pointer, so this must not be called after the queue is reset.
    const auto writtenSlot = [workloads] {
        const Workload* written = &workloads->writeSlot();
        std::uint32_t slot = 0;
        while (slot + 1 < WorkloadQueue::kSlotCount && &workloads->slot(slot) != written) ++slot;
        return slot;
    };
    drawDataUploaders = std::make_unique<DrawDataUploaders>(drawDataSinks, writtenSlot);
    // Frames rendered to RAM record the copies of the draw data the flush gave the written slot.
    RenderToRAMSetup toRAM;
    toRAM.worker = framebufferGraphicsWorker.get();
    toRAM.shaderLibrary = shaderLibrary.get();
    toRAM.shaderCache = rasterShaderCache.get();
    // RAM rendering works on the graphics state's own framebuffer records. The workload renderer
    // and the present queue share the separate sharedFramebuffers instead.
    toRAM.framebuffers = &graphicsState->framebufferManager;
    toRAM.rdram = {graphicsState->rdram, graphicsState->rdramSize};
    toRAM.textureCache = textureCache.get();
    // Asks for the slot at each call, because the written slot moves on from workload to workload.
    toRAM.drawDataUploader = [writtenSlot, drawDataSlots] { return drawDataSlots[writtenSlot()]; };
    toRAM.debugToggles = &debugToggles;
    renderToRAMRenderer = std::make_unique<RenderToRAMFrameRenderer>(toRAM);
    renderToRAMRenderer->setMultisampling(multisampling.description());
    screenUploads = std::make_unique<ScreenFramebufferUploads>(
        *framebufferGraphicsWorker, *shaderLibrary, graphicsState->framebufferManager,
        RdramWindow{graphicsState->rdram, graphicsState->rdramSize});
    framebufferChanges = std::make_unique<FramebufferChangeUploads>(
        *framebufferGraphicsWorker, *shaderLibrary, RdramWindow{graphicsState->rdram, graphicsState->rdramSize});
    inspectorSlot = std::make_unique<InspectorSlot>();

    // The shared record is filled before the queues are set up, since their callbacks read the
    // configuration, the swap chain size and the refresh rate from it.
    sharedResources->setUserConfiguration(userConfig, false);
    sharedResources->setDebugToggles(debugToggles);
    sharedResources->setHostOptions(hostOptions);
    sharedResources->setSwapChainSize(swapChain->get_width(), swapChain->get_height());
    sharedResources->setDisplayRefreshRate(appWindow->getRefreshRate());
    renderTargets->setMultisampling(multisampling.description());
    renderTargets->setHighPrecisionColor(highPrecisionColor);

    // These are borrowed pointers. The renderer must not run once one of them is released, so
    // shutdown first removes its two users, the workload and present queues, then the renderer,
    // then the resources.
    WorkloadRendererResources rendererResources;
    rendererResources.device = device.get();
    rendererResources.queue = &workloadGraphicsWorker->queue();
    rendererResources.worker = workloadGraphicsWorker.get();
    rendererResources.drawDataUploaders = drawDataSlots;
    rendererResources.framebuffers = sharedFramebuffers.get();
    rendererResources.recentlyDrawn = &recentlyDrawn;
    // Entries 3 to 5 belong to the workload renderer; 1 and 2 go to the graphics state further
    // down. Giving one index to two users would make them write through the same uploader.
    rendererResources.uploaders = {bufferUploaders[3].get(), bufferUploaders[4].get(), bufferUploaders[5].get()};
    rendererResources.presentQueue = presentQueue.get();
    rendererResources.sharedResources = sharedResources.get();
    rendererResources.renderTargets = renderTargets.get();
    rendererResources.rasterShaderCache = rasterShaderCache.get();
    rendererResources.textureCache = textureCache.get();
    rendererResources.shaderLibrary = shaderLibrary.get();
    rendererResources.api = activeGraphicsAPI;
    workloadRenderer = createWorkloadRenderer(rendererResources);

    SharedResources* shared = sharedResources.get();
    FramebufferManager* framebuffers = sharedFramebuffers.get();
    WorkloadQueueSetup workloadSetup;
    workloadSetup.device = device.get();
    workloadSetup.queue = &workloadGraphicsWorker->queue();
    workloadSetup.shaderLibrary = shaderLibrary.get();
    workloadSetup.presentQueue = presentQueue.get();
    workloadSetup.renderer = workloadRenderer.get();
    workloadSetup.sampleCount = multisampling.sampleCount;
    workloadSetup.microseconds = workloadClock;
    workloadSetup.frameProgress = &frameProgress;
    // Copies what the frame settings depend on under one lock, so that a configuration pushed
    // meanwhile is seen either whole or not at all.
    workloadSetup.frameSettingsInputs = [shared] {
        std::lock_guard<std::mutex> lock(shared->configurationMutex);
        const UserConfiguration& c = shared->userConfig;
        FrameSettingsInputs in;
        in.swapChainWidth = shared->swapChainWidth;
        in.swapChainHeight = shared->swapChainHeight;
        // Called with configurationMutex held. That mutex is not recursive, so this method must
        // not take it itself.
        in.displayRefreshRate = shared->readDisplayRefreshRate();
        // Enumerations travel as plain numbers from here, so reordering their enumerators changes
        // what the receiver of these inputs sees.
        in.resolution = static_cast<std::uint32_t>(c.resolution);
        in.resolutionMultiplier = c.resolutionMultiplier;
        in.downsampleMultiplier = static_cast<std::uint32_t>(c.downsampleMultiplier);
        in.aspectRatio = static_cast<std::uint32_t>(c.aspectRatio);
        in.aspectTarget = c.aspectTarget;
        in.extAspectRatio = static_cast<std::uint32_t>(c.extAspectRatio);
        in.extAspectTarget = c.extAspectTarget;
        in.refreshRate = static_cast<std::uint32_t>(c.refreshRate);
        in.refreshRateTarget = static_cast<std::uint32_t>(c.refreshRateTarget);
        in.debugToggles = {shared->debugToggles.postBlendNoise, shared->debugToggles.postBlendNoiseNegative};
        in.newUserConfig = shared->newUserConfig;
        in.idleWorkActive = c.idleWorkActive;
        in.resetTargets = shared->resetTargets;
        in.swapChainSizeChanged = shared->swapChainSizeChanged;
        // The flags are one-shot: they were copied into the snapshot above and are cleared under
        // the same lock. A change is thus reported by one snapshot and absent from the next, and
        // one pushed between two calls is not lost.
        shared->resetTargets = false;
        shared->swapChainSizeChanged = false;
        // Taking the new configuration also records that it was applied, which leaves a mark after
        // newUserConfig itself has been cleared.
        if (shared->newUserConfig) {
            shared->newUserConfig = false;
            shared->userConfigApplied = true;
        }
        return in;
    };
    // The way back from the workload side: the computed scale and rate go into the shared record,
    // where the present queue's rates callback and the editor's output scale read them under the
    // same mutex.
    workloadSetup.frameSettingsComputed = [shared](const FrameSettings& settings) {
        std::lock_guard<std::mutex> lock(shared->configurationMutex);
        shared->resolutionScale = {settings.resolutionScale[0], settings.resolutionScale[1]};
        shared->targetRate = settings.targetRate;
    };
    // The lookup and the read of the flag both happen under presentMutex, and a plain bool leaves
    // the callback, so no framebuffer pointer is used outside the lock. An address without a
    // framebuffer counts as not shown.
    workloadSetup.shownByPresent = [shared, framebuffers](std::uint32_t address) {
        std::lock_guard<std::mutex> lock(shared->presentMutex);
        const Framebuffer* framebuffer = framebuffers->findFramebuffer(address);
        return framebuffer != nullptr && framebuffer->presented;
    };
    // Both queue objects were created earlier, so each set-up record can name the other queue
    // although only one is set up at this point.
    workloadQueue->setup(workloadSetup);

    PresentQueueSetup presentSetup;
    presentSetup.device = device.get();
    presentSetup.queue = &presentGraphicsWorker->queue();
    presentSetup.swapChain = swapChain.get();
    presentSetup.workloadQueue = workloadQueue.get();
    // The render draw hook, then the interface host: the interface is the last thing drawn.
    InspectorSlot* slot = inspectorSlot.get();
    presentSetup.drawHook = [slot](rhi::RenderCommandList& list, const rhi::RenderFramebuffer& framebuffer) {
        // The hook is loaded once into a local, so the pointer tested is the pointer called even
        // if the host stores another in between.
        if (RenderDrawHook hook = getRenderDrawHook(); hook != nullptr) hook(&list, &framebuffer);
        slot->draw(list, framebuffer);
    };
    // The target rate and the scale are read under one lock, so they come from the same computed
    // settings; the game's frame rate is loaded on its own.
    presentSetup.rates = [shared] {
        std::lock_guard<std::mutex> lock(shared->configurationMutex);
        return PresentRates{shared->targetRate, shared->gameFrameRate.load(), shared->resolutionScale};
    };
    presentSetup.swapChainResized = [shared](std::uint32_t width, std::uint32_t height) {
        shared->setSwapChainSize(width, height);
    };
    presentSetup.shaderLibrary = shaderLibrary.get();
    // Read from the shared record at each call, so a published filtering change needs no new
    // set-up of the present queue.
    presentSetup.filter = [shared] {
        std::lock_guard<std::mutex> lock(shared->configurationMutex);
        VideoInterfaceFilter filter;
        filter.filtering = static_cast<std::uint32_t>(shared->userConfig.filtering);
        return filter;
    };
    presentSetup.screenUploads = screenUploads.get();
    presentSetup.targets.framebuffers = framebuffers;
    presentSetup.targets.renderTargets = renderTargets.get();
    // The same mutex that guards shownByPresent above and the new sample pattern in
    // updateMultisampling, so all of them must keep using this one for the targets.
    presentSetup.targets.renderTargetLock = &shared->presentMutex;
    std::vector<std::uint32_t>* drawn = &recentlyDrawn;
    // Returns a copy, so later changes by the workload renderer do not reach the list the present
    // side is going through. The callback takes no lock itself.
    presentSetup.targets.recentlyDrawn = [drawn] { return *drawn; };
    presentSetup.frameProgress = &frameProgress;
    presentSetup.multisampling = multisampling.description();
    ApplicationWorkloadRenderer* generatedFrames = workloadRenderer.get();
    presentSetup.interpolationTarget = [generatedFrames](std::uint32_t k) {
        return generatedFrames->interpolationTarget(k);
    };
    presentSetup.framePresented = framePresented;
    presentQueue->setup(presentSetup);

    // With a frame-draw callback the interface host lives from here to shutdown.
    if (imguiDrawCallback) {
        // The present queue is already set up and its draw hook uses this slot, so the inspector
        // is put in under the slot's mutex. Without a frame-draw callback it is made on demand by
        // toggleInspector().
        std::lock_guard<std::mutex> lock(inspectorSlot->mutex);
        inspectorSlot->inspector = createInspector();
    }

    GraphicsStateSetup stateSetup;
    stateSetup.application = this;
    stateSetup.window = appWindow.get();
    stateSetup.interpreter = interpreter.get();
    stateSetup.renderDevice = device.get();
    stateSetup.swapChain = swapChain.get();
    stateSetup.framebufferWorker = framebufferGraphicsWorker.get();
    stateSetup.shaderLibrary = shaderLibrary.get();
    stateSetup.drawDataUploader = drawDataUploaders.get();
    stateSetup.framebufferPassUploader = bufferUploaders[1].get();
    stateSetup.renderToRAMUploader = bufferUploaders[2].get();
    stateSetup.renderToRAMRenderer = renderToRAMRenderer.get();
    stateSetup.screenUploader = screenUploads.get();
    stateSetup.framebufferChanges = framebufferChanges.get();
    stateSetup.workloadQueue = workloadQueue.get();
    stateSetup.presentQueue = presentQueue.get();
    stateSetup.sharedResources = sharedResources.get();
    stateSetup.rasterShaderCache = rasterShaderCache.get();
    RasterShaderCache* shaders = rasterShaderCache.get();
    // Captures the cache and asks for uber() at each call, so after updateMultisampling it waits
    // for the rebuilt pipelines, not for those the cache had at set-up. Without uber pipelines
    // there is nothing to wait for.
    stateSetup.waitForUberPipelines = [shaders] {
        if (shaders->uber() != nullptr) shaders->uber()->join();
    };
    stateSetup.shaderRequests = shaderRequests.get();
    stateSetup.textureUploads = textureManager.get();
    stateSetup.textureCache = textureCache.get();
    stateSetup.textureReplacements = textureCache.get();
    // The next three are addresses of the Application's own records, so a change made in place is
    // visible through them at once. The queues see it after publishHostOptions() or
    // pushUserConfiguration() has copied it into the shared record.
    stateSetup.debugToggles = &debugToggles;
    stateSetup.hostOptions = &hostOptions;
    stateSetup.userConfiguration = &userConfig;
    stateSetup.applicationTimerA = &displayListTimer;
    stateSetup.applicationTimerB = &screenUpdateTimer;
    stateSetup.graphicsAPI = static_cast<std::uint32_t>(activeGraphicsAPI);
    // Made before the editor, which is handed this pointer. The editor also takes addresses inside
    // the workload queue and the graphics state, so it comes after all of them.
    texturePacks = std::make_unique<TextureCachePackControl>(*textureCache);
    gameEditor = createGameEditor();
    stateSetup.inspector = gameEditor.get();
    graphicsState->setup(stateSetup);
    graphicsState->setPresentQueue(presentQueue.get());
    graphicsState->setSampleCount(multisampling.sampleCount);
    graphicsState->setHighPrecisionColor(highPrecisionColor);
    graphicsState->rdp.setRawCommandTable(interpreter->gbiRegistry.rdpTable());
    return SetupResult::Success;
}

// Refuses while configurationFileKept is set, which set-up decides when it loads the file;
// otherwise the result is that of the save itself.
bool Application::saveConfiguration() {
    if (configurationFileKept) {
        std::fprintf(stderr, "The configuration is not saved: the file %s could not be read and is kept as it is.\n",
                     pathText(userPaths.configurationPath).c_str());
        return false;
    }
    return saveConfigurationFile(userPaths, useConfigurationFile, userConfig);
}

// Can follow a complete set-up, one that returned early, or none: calls through a pointer stand
// behind a null test, and resetting an empty pointer does nothing. The window, the graphics state
// and the interpreter stay for the destructor.
void Application::shutdown() {
    // The graphics state goes first and the present queue stops before the workload queue: a
    // workload thread waiting for a present returns only once the present queue stops.
    if (graphicsState != nullptr) {
        // The graphics state lives on until the destructor, so it is detached from objects that
        // are about to go; its pointers to them would dangle otherwise.
        graphicsState->setWorkloadQueue(nullptr);
        graphicsState->setPresentQueue(nullptr);
        graphicsState->setInspector(nullptr);
    }
    // Goes before the pack control, the workload queue and the inspector slot, because its
    // services hold plain pointers to them.
    gameEditor.reset();
    texturePacks.reset();
    // Stops the thread but keeps the object: the workload queue holds a pointer to it and must be
    // gone before it is freed.
    if (presentQueue != nullptr) presentQueue->stop();
    workloadQueue.reset();
    presentQueue.reset();
    // The present thread is gone and waited for its last submission: the host's GPU objects are idle.
    inspectorSlot.reset();
    workloadRenderer.reset();
    const bool hadDevice = device != nullptr;
    if (hadDevice) {
        // Runs after both queues are gone but while the device still exists, so the host can
        // release what it made on the device. Without a device the hook is not called.
        if (RenderDeinitHook hook = getRenderDeinitHook(); hook != nullptr) hook();
    }
    renderToRAMRenderer.reset();
    screenUploads.reset();
    framebufferChanges.reset();
    // The graphics state outlives the device: the GPU transfers and textures that frames rendered
    // to RAM and screen uploads gave its framebuffer records go first.
    if (graphicsState != nullptr) {
        for (auto& entry : graphicsState->framebufferManager.framebuffers) entry.second.ramTransfer.reset();
        graphicsState->framebufferManager.textures.clear();
    }
    for (auto& uploader : bufferUploaders) uploader.reset();
    // Holds plain pointers to the uploaders in the slots, so it is released before them.
    drawDataUploaders.reset();
    for (auto& uploader : drawDataUploaderSlots) uploader.reset();
    renderTargets.reset();
    sharedFramebuffers.reset();
    recentlyDrawn.clear();
    sharedResources.reset();
    shaderRequests.reset();
    rasterShaderCache.reset();
    // Refers to the texture cache and therefore goes first; the cache in turn goes before the
    // worker whose device it was built with.
    textureManager.reset();
    textureCache.reset();
    framebufferGraphicsWorker.reset();
    textureDirectWorker.reset();
    textureCopyWorker.reset();
    // Was created from the present worker's queue, so it has to go before that worker.
    swapChain.reset();
    workloadGraphicsWorker.reset();
    presentGraphicsWorker.reset();
    // The last three go in reverse order of creation: the library's pipelines were made with the
    // device, and the device came with the interface.
    shaderLibrary.reset();
    device.reset();
    renderInterface.reset();
    FileDialog::quit();
}

// Pushes both records together, which lets the editor's two callbacks share it and ignore their
// arguments. Before set-up it does nothing and loses nothing, because set-up publishes the members
// itself.
void Application::publishHostOptions() {
    if (sharedResources != nullptr) {
        sharedResources->setHostOptions(hostOptions);
        sharedResources->setDebugToggles(debugToggles);
    }
}

// Runs one task from the host: a display list through the interpreter's list path, or a raw range
// of RDP commands. Before set-up the call is ignored.
void Application::processDisplayLists(std::uint8_t* rdram, std::uint32_t start, std::uint32_t end,
                                      bool isDisplayList) {
    if (graphicsState == nullptr) return;
    if (graphicsState->debugger.paused) {
        // Paused by the debugger: the task is acknowledged and nothing is read.
        graphicsState->raiseDPInterrupt();
        // A game waiting for these interrupts would hang if a skipped task raised none. A display
        // list gets both here, a raw RDP range just the DP one.
        if (isDisplayList) graphicsState->raiseSPInterrupt();
        return;
    }
    if (isDisplayList) {
        displayListTimer.logAndRestart();
        // A display list's start goes through the graphics state's address resolution, while the
        // raw branch below uses start and end directly as offsets into rdram.
        const auto* commands = reinterpret_cast<const GfxCommand*>(graphicsState->resolveAddress(start));
        interpreter->runDisplayList(start, commands);
        // Raised after the interpreter has returned, so the game is not told that the list is
        // finished while it is still being read.
        graphicsState->raiseSPInterrupt();
    } else {
        // An end of 0 means that no end is known and is passed as null. With start 0x1000 and end
        // 0x1800 the range runs from rdram + 0x1000 to rdram + 0x1800.
        interpreter->runRDPCommands(start, rdram + start, end != 0 ? rdram + end : nullptr);
    }
}

void Application::updateScreen() {
    if (graphicsState == nullptr) return;
    appWindow->installSdlEventFilter();
    screenUpdateTimer.logAndRestart();
    // Until the game publishes its first frame, every update presents (the cleared screen) with
    // an interface frame over it, so that the host's menu and the inspector show before it draws.
    const bool beforeFirstFrame = graphicsState->workloadCounter == 0;
    // The interface frame is made before the update that presents it; the other way round it would
    // show one update late.
    if (beforeFirstFrame && graphicsState->wantsInspectorFrames()) graphicsState->drawInspector();
    graphicsState->updateScreen(readVideoInterface(emulatorPointers.viRegs), beforeFirstFrame);
}

// Serves both set-up and the on-demand path of toggleInspector(). It needs the device, the swap
// chain and the window to exist.
std::unique_ptr<Inspector> Application::createInspector() {
    auto inspector = std::make_unique<Inspector>(*device, swapChain.get(), rhi::PixelFormat::B8G8R8A8_UNORM,
                                                 activeGraphicsAPI, appWindow->sdlWindow(), appWindow->windowHandle().window);
    // With no user folder the settings path is left as it is.
    if (!userPaths.isEmpty()) Inspector::setIniPath(userPaths.imguiIniPath);
    return inspector;
}

// Gathers what the editor may read and change. The callbacks capture plain pointers, so the parts
// must exist before this call and outlive the editor. The refresh rate and highPrecisionColor are
// copied once and do not follow later changes.
std::unique_ptr<GameEditor> Application::createGameEditor() {
    GameEditor::Setup setup;
    setup.slot = inspectorSlot.get();
    setup.input = imguiInputCallback;
    setup.frameDraw = imguiDrawCallback;
    setup.device = device.get();
    setup.createdAPI = activeGraphicsAPI;
    GameEditorServices& services = setup.services;
    SharedResources* shared = sharedResources.get();
    services.publishUserConfiguration = [shared](const UserConfiguration& config, bool resolutionChanged) {
        shared->setUserConfiguration(config, resolutionChanged);
    };
    // The editor changes the Application's own records in place; these push them.
    services.publishHostOptions = [this](const HostOptions&) { publishHostOptions(); };
    services.publishToggles = [this](const DebugToggles&) { publishHostOptions(); };
    services.updateMultisampling = [this] { updateMultisampling(); };
    // Fills in the scale and leaves the second output as the caller set it.
    services.readOutputScale = [shared](std::array<float, 2>& scale, bool&) {
        std::lock_guard<std::mutex> lock(shared->configurationMutex);
        scale = shared->resolutionScale;
    };
    RasterShaderCache* shaders = rasterShaderCache.get();
    services.specializedShaderCount = [shaders] { return shaders->shaderCount(); };
    services.highPrecisionColor = highPrecisionColor;
    // The developer switches: the workload thread reads the two ubershader bytes per workload,
    // the resolves of every later frame take the library's option.
    services.ubershadersOnly = &workloadQueue->ubershadersOnly;
    services.ubershadersVisible = &workloadQueue->ubershadersVisible;
    ShaderLibrary* library = shaderLibrary.get();
    services.setHardwareResolve = [library](bool enabled) { library->hardwareResolve = enabled; };
    // Addresses of live timers, so the editor shows current values; the workload queue and the
    // graphics state that own some of them must outlive it.
    services.timers = {{"Matching", &workloadQueue->matchTimer()},
                       {"Display List (API)", &displayListTimer},
                       {"Display List (CPU)", &graphicsState->displayListTimer},
                       {"Update Screen (API)", &screenUpdateTimer},
                       {"Update Screen (VI Changed)", &graphicsState->viChangeTimer},
                       {"Update Screen (CPU)", &graphicsState->screenUpdateTimer}};
    services.displayRefreshRate = appWindow->getRefreshRate();
    services.texturePacks = texturePacks.get();
    TextureManager* textures = textureManager.get();
    GraphicsState* state = graphicsState.get();
    // The new source is in place before the known textures are forgotten, so a texture met again
    // afterwards is dumped to the new folder. The source points into the graphics state, which
    // outlives the texture manager.
    services.setTextureDumpFolder = [textures, state](const std::filesystem::path& folder, bool forgetKnownTextures) {
        TextureDumpSource source;
        source.folder = folder;
        source.rdram = {state->rdram, static_cast<std::size_t>(state->rdramSize)};
        source.loadHistory = &state->rdp.loadHistory;
        textures->setDumpSource(std::move(source));
        if (forgetKnownTextures) textures->forgetDumpedTextures();
    };
    // The texts of the current sample count (the editor and updateMultisampling share the Gfx Thread).
    services.shaderText = [this](const RenderParams& params) {
        // The count is read when the text is asked for, so it follows updateMultisampling: 1
        // sample gives the plain text, 4 samples the multisampled one.
        return RasterShader::generateText(params, multisampling.sampleCount > 1);
    };
    return std::make_unique<GameEditor>(std::move(setup));
}

// Unlike updateScreen(), this passes false whatever the workload counter says, draws no interface
// frame and leaves the API timer alone.
void Application::updateScreenIfChanged() {
    if (graphicsState == nullptr) return;
    graphicsState->updateScreen(readVideoInterface(emulatorPointers.viRegs), false);
}

// Before set-up nothing is pushed; set-up publishes userConfig itself.
void Application::pushUserConfiguration(bool resetTargets) {
    if (sharedResources != nullptr) sharedResources->setUserConfiguration(userConfig, resetTargets);
}

// Applies the antialiasing setting in userConfig to a running renderer. Before set-up it returns
// at once, because set-up builds everything from that setting anyway.
void Application::updateMultisampling() {
    if (device == nullptr || workloadQueue == nullptr || presentQueue == nullptr) return;
    // The threads finish what the graphics state handed them (the Gfx Thread, here, is their only
    // producer), then are held between a workload and a record while the pipelines, the targets
    // and every object made for the old sample count are made again: nothing draws with one of
    // them meanwhile, and no frame in flight still names one (both threads wait for their frames).
    workloadQueue->waitForWorkloadId(graphicsState->workloadId);
    presentQueue->waitForPresentId(graphicsState->presentCounter);
    {
        // The waits above must come before the holds: a held thread makes no progress, so waiting
        // for its work here would not end. Workloads are held first because a workload thread can
        // itself be waiting for a present, which needs the present side still running.
        const std::unique_lock<std::mutex> workloads = workloadQueue->holdBetweenWorkloads();
        const std::unique_lock<std::mutex> presents = presentQueue->holdBetweenRecords();
        // Waiting requests are dropped before the finished shaders, so none of them is built for
        // the old count and put into the emptied cache.
        rasterShaderCache->discardQueue();
        rasterShaderCache->clear();

        // An unsupported count falls back to one sample, as at set-up. A device without custom
        // sample locations is rebuilt with the default positions rather than left on the old count.
        userConfig.antialiasing = supportedAntialiasing(userConfig.antialiasing,
                                                        device->get_sample_counts(colorFormatCode(highPrecisionColor)),
                                                        device->get_sample_counts(kDepthFormat));
        multisampling = multisamplingFor(userConfig.antialiasing, device->get_capabilities());
        // The library comes before the uber pipelines, which are built from it with the same
        // sample pattern.
        shaderLibrary->setupMultisampled(*renderInterface, *device, multisampling);
        rasterShaderCache->setupUber(*device, renderInterface->get_capabilities().shaderFormat, *shaderLibrary,
                                     multisampling);
        frameProgress.finish();
        workloadRenderer->resetTargets();
        {
            std::lock_guard<std::mutex> lock(sharedResources->presentMutex);
            renderTargets->setMultisampling(multisampling.description());
        }
        // The render targets, both queues, the RAM renderer and the graphics state are each told
        // the count separately. Missing one would leave it drawing with a count that its pipelines
        // or targets no longer have.
        workloadQueue->setSampleCount(multisampling.sampleCount);
        presentQueue->setMultisampling(multisampling.description());
        // Published again because the antialiasing setting may have fallen back above. The flag is
        // false since the targets were already reset under the holds.
        sharedResources->setUserConfiguration(userConfig, false);
    }
    if (renderToRAMRenderer != nullptr) renderToRAMRenderer->setMultisampling(multisampling.description());
    graphicsState->setSampleCount(multisampling.sampleCount);
    // Waits outside the holds, so the queues' threads are free again while the pipelines compile.
    // Set-up leaves the same wait to the first flush.
    if (rasterShaderCache->uber() != nullptr) rasterShaderCache->uber()->join();
}

bool Application::setFullScreen(bool fullscreen, int displayIndex, int width, int height) {
    return appWindow != nullptr && appWindow->setFullScreen(fullscreen, displayIndex, width, height);
}

// The slot decides whether the inspector can be shown, from developer mode and the frame-draw
// callback, and makes one through the given function when it needs it.
void Application::toggleInspector() {
    if (inspectorSlot == nullptr) return;
    inspectorSlot->toggleInspector(userConfig.developerMode, static_cast<bool>(imguiDrawCallback),
                                   [this] { return createInspector(); });
    // The result is read back from the slot instead of being flipped here, so inspectorVisible
    // stays right when the slot refused. inspectorOpened is never cleared here: it tells that the
    // inspector has been shown at least once.
    std::lock_guard<std::mutex> lock(inspectorSlot->mutex);
    inspectorVisible = inspectorSlot->inspectorShown;
    if (inspectorVisible) inspectorOpened = true;
}

// Without a texture cache the flag is not flipped either, so it cannot drift from what the cache
// was told.
void Application::toggleReplacements() {
    if (textureCache == nullptr) return;
    replacementsEnabled = !replacementsEnabled;
    textureCache->setReplacementsEnabled(replacementsEnabled);
}

// Key numbers without a case, such as 1, do nothing. Key 0 checks developer mode itself; for keys
// 2 and 3 the setting is applied by the event filters, which pass it along with the key.
void Application::handleDebugKey(int key) {
    switch (key) {
    case 0:
        if (!userConfig.developerMode) {
            std::printf("Inspector is not available: developer mode is not enabled in the configuration.\n");
            return;
        }
        toggleInspector();
        break;
    case 2:
        if (presentQueue != nullptr) presentQueue->presentFromRam.exchange(!presentQueue->presentFromRam.load());
        break;
    case 3: toggleReplacements(); break;
    default: break;
    }
}

// True for developer mode or for a host that draws its own interface; with neither, both filters
// below skip the interface host.
bool Application::wantsInputEvents() { return userConfig.developerMode || static_cast<bool>(imguiDrawCallback); }

// Returns true when the event was used up. The null tests come before the slot is called, so
// events that arrive before set-up or after shutdown pass it by.
bool Application::sdlEventFilter(const SDL_Event& event) {
    // The interface host sees each event first; what it takes goes no further. While a modal
    // file dialog holds the inspector's frame mutex the host is bypassed instead of waited for.
    if (wantsInputEvents() && !FileDialog::isOpen.load() && presentQueue != nullptr && graphicsState != nullptr && inspectorSlot != nullptr &&
        inspectorSlot->handleSdlEvent(event)) {
        return true;
    }
    const DeveloperKeyActions actions = developerKeyActions(*this);
    // An event the interface did not take can still be a developer key: F4 calls
    // toggleReplacements in the actions, which ends in handleDebugKey(3).
    return filterDeveloperSdlEvent(userConfig.developerMode, event, actions);
}

bool Application::windowMessageFilter(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // As for SDL events: the interface host first, then the developer keys.
    if (wantsInputEvents() && !FileDialog::isOpen.load() && presentQueue != nullptr && graphicsState != nullptr && inspectorSlot != nullptr &&
        inspectorSlot->handleWindowMessage(message, wParam, lParam)) {
        return true;
    }
    constexpr std::uint32_t kKeyDown = 0x0100;  // the window message of a key press
    const DeveloperKeyActions actions = developerKeyActions(*this);
    // wParam is a virtual key code just for key messages, so the filter is also told whether this
    // is a press. A release, 0x0101, arrives there with false.
    return filterDeveloperKey(userConfig.developerMode, message == kKeyDown, developerKeyOfVirtualKey(wParam), actions);
}

}  // namespace Opal
