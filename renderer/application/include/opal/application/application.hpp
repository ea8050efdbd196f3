#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "opal/application_services/application_window.hpp"
#include "opal/application_services/device_choice.hpp"
#include "opal/application_services/host_utilities.hpp"
#include "opal/application_services/shared_resources.hpp"
#include "opal/frame_progress.hpp"
#include "opal/profiling_timer.hpp"
#include "opal/render_switches.hpp"
#include "opal/render_target.hpp"
#include "opal/shader_library.hpp"
#include "opal/video_interface.hpp"
#include "opal/workload_queue.hpp"
#include "rhi/render_interface.hpp"

// The renderer's top object. The host constructs it with the two records below, calls setup once
// on the thread that will drive it (the runtime's Gfx Thread), then drives it through the
// operations and ends it with shutdown.
//
// Ownership: the Application owns every renderer object it builds (interface, device, workers,
// swap chain, shader library, caches, queues, shared resources, the window wrapper and, when the
// host gave it none, its own SDL window). shutdown releases them in dependency order (the graphics
// state and both queues first, so that no renderer thread outlives what it uses); the interpreter
// and the window stay until destruction.
// Threads: construction, setup, shutdown and every operation run on the host's graphics thread;
// the listener operations (wantsInputEvents, sdlEventFilter, windowMessageFilter) on the thread
// that delivers window input. Set-up starts "Opal Workload", "Opal Idle", "Opal Present",
// "Opal Texture", the "Opal Stream" and "Opal Shader" pools and one "Opal Buffer" per uploader.
namespace Opal {

class BufferUploader;
class DisplayListInterpreter;
class DrawDataUploaders;
class FramebufferManager;
class GraphicsState;
class PresentQueue;
class RasterShaderCache;
class RenderToRAMFrameRenderer;
class ScreenFramebufferUploads;
class FramebufferChangeUploads;
class RenderWorker;
class ShaderRequestSink;
class TextureCache;
class TextureManager;
class GameEditor;
class Inspector;
class InspectorSlot;
class TexturePackControl;

// What the host tells the renderer about the emulated machine; copied whole.
struct EmulatorPointers {
    // The window the host owns (here the X11 display and window of its SDL window); empty: set-up
    // opens a window of its own.
    rhi::RenderWindow windowHandle;
    std::uint8_t* header = nullptr;
    std::uint8_t* rdram = nullptr;
    std::uint8_t* dmem = nullptr;
    std::uint8_t* imem = nullptr;
    std::uint32_t* miIntrReg = nullptr;
    // start, end, current, status, clock, buffer busy, pipe busy, TMEM.
    std::array<std::uint32_t*, 8> dpcRegs{};
    // status, origin, width, v_intr, v_current, burst, v_sync, h_sync, leap, h_start, v_start,
    // v_burst, x_scale, y_scale.
    std::array<std::uint32_t*, 14> viRegs{};
    void (*checkInterrupts)() = nullptr;
};

struct ApplicationOptions {
    std::string appId = "opal";
    std::filesystem::path userFolder;
    bool useLocalAppData = true;
    bool useConfigurationFile = true;
    std::function<void()> imguiInputCallback;
    std::function<void()> imguiDrawCallback;
    // For runs whose pictures are compared with references: every draw waits for its specialised
    // raster shader instead of drawing with the uber shader until it exists, so that each frame
    // is drawn the same way in every run (RasterShaderCache::setFindWaitsForBuilds).
    bool awaitSpecialisedShaders = false;
};

// The process-wide render hooks: init once set-up settled the device, draw for every presented
// frame (present thread), deinit at shutdown once both queues are gone.
using RenderInitHook = void (*)(rhi::RenderInterface* renderInterface, rhi::RenderDevice* device);
using RenderDrawHook = void (*)(rhi::RenderCommandList* commandList, const rhi::RenderFramebuffer* framebuffer);
using RenderDeinitHook = void (*)();
void setRenderHooks(RenderInitHook init, RenderDrawHook draw, RenderDeinitHook deinit);
RenderInitHook getRenderInitHook();
RenderDrawHook getRenderDrawHook();
RenderDeinitHook getRenderDeinitHook();

// The objects the workload thread's frame renderer draws with; handed to the factory below.
struct WorkloadRendererResources {
    rhi::RenderDevice* device = nullptr;
    rhi::RenderCommandQueue* queue = nullptr;  // of "Workload Graphics"
    RenderWorker* worker = nullptr;            // "Workload Graphics"
    std::array<BufferUploader*, 3> uploaders{};
    // The uploader the flush hands each workload slot's draw data to, by slot.
    std::array<BufferUploader*, 4> drawDataUploaders{};
    PresentQueue* presentQueue = nullptr;
    SharedResources* sharedResources = nullptr;
    RenderTargetManager* renderTargets = nullptr;
    FramebufferManager* framebuffers = nullptr;  // the shared manager, under the present mutex
    std::vector<std::uint32_t>* recentlyDrawn = nullptr;  // written under the present mutex
    RasterShaderCache* rasterShaderCache = nullptr;
    TextureCache* textureCache = nullptr;
    ShaderLibrary* shaderLibrary = nullptr;
    GraphicsAPI api = GraphicsAPI::Vulkan;
};
// The workload queue's renderer as the Application holds it: the present path also reads the
// interpolation targets its generated frames were drawn into (index k: interpolation index k + 1;
// null before the first such frame), under the present mutex.
class ApplicationWorkloadRenderer : public WorkloadRenderer {
public:
    virtual RenderTarget* interpolationTarget(std::uint32_t index) const = 0;
};
// The one place the workload queue's renderer is made (application_renderer_seam.cpp): the
// frame renderer's workload processing over the resources. After each frame it publishes the
// colour addresses the frame drew (newest first) for the present path, under the present mutex.
std::unique_ptr<ApplicationWorkloadRenderer> createWorkloadRenderer(const WorkloadRendererResources& resources);

// The render targets' multisampling for the configured antialiasing. A device without custom
// sample locations gets the count with the default positions (it is never silently dropped).
Multisampling multisamplingFor(UserConfiguration::Antialiasing antialiasing, const rhi::DeviceCapabilities& caps);

// The VI register snapshot the screen updates pass on, read through the host's pointers and
// masked as the registers' widths are (null pointers read 0).
VideoInterfaceRegisters readVideoInterface(const std::array<std::uint32_t*, 14>& viRegs);

class Application final : public ApplicationWindowListener {
public:
    Application(const EmulatorPointers& pointers, const ApplicationOptions& options);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Before setup: the interface factories set-up tries (tests hand in validated ones). By
    // default Vulkan is the loader's interface and Direct3D 12 is not available on this host.
    void setInterfaceFactories(GraphicsInterfaceFactories factories) { interfaceFactories = std::move(factories); }
    // Before setup: the workload thread's clock in microseconds (the deadlines that drop generated
    // frames; the steady clock when empty), and a call on the present thread after each presented
    // frame of a record (frame 0 is the workload's own). Tests stand the clock still and count.
    std::function<std::int64_t()> workloadClock;
    std::function<void(const PresentRecord&, std::uint32_t frameIndex)> framePresented;

    SetupResult setup(std::uint32_t threadId);
    bool saveConfiguration();
    void shutdown();

    // Operations after a successful set-up (graphics thread).
    void processDisplayLists(std::uint8_t* rdram, std::uint32_t start, std::uint32_t end, bool isDisplayList);
    // A VI update; until the game's first published frame each one presents the cleared screen
    // with the interface (the host's menu, the inspector) drawn over it.
    void updateScreen();
    void updateScreenIfChanged();
    void pushUserConfiguration(bool resetTargets);
    // After the antialiasing setting changed: drains both queues, then rebuilds the shader
    // cache, the multisampled pipelines and the render targets for the new sample count.
    void updateMultisampling();
    bool setFullScreen(bool fullscreen, int displayIndex, int width, int height);
    void handleDebugKey(int key);

    bool wantsInputEvents() override;
    bool sdlEventFilter(const SDL_Event& event) override;
    bool windowMessageFilter(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // Pushes hostOptions and debugToggles into the shared resources (the graphics state reads these
    // two, the Application's own, in place).
    void publishHostOptions();

    EmulatorPointers emulatorPointers;
    UserConfiguration userConfig;
    // The one copy of each that counts (opal/render_switches.hpp); the host may change them, then
    // calls publishHostOptions.
    DebugToggles debugToggles;
    HostOptions hostOptions;
    std::string appId;
    bool useLocalAppData = true;
    bool useConfigurationFile = true;
    std::function<void()> imguiInputCallback;
    std::function<void()> imguiDrawCallback;
    bool awaitSpecialisedShaders = false;
    GraphicsAPI activeGraphicsAPI = GraphicsAPI::Vulkan;
    bool inspectorOpened = false;
    bool inspectorVisible = false;
    UserPaths userPaths;
    // The configuration file could not be read or set aside at set-up: saves leave it alone.
    bool configurationFileKept = false;
    bool highPrecisionColor = false;
    bool hardwareResolve = false;
    Multisampling multisampling;

    std::unique_ptr<DisplayListInterpreter> interpreter;
    std::unique_ptr<GraphicsState> graphicsState;
    std::unique_ptr<ApplicationWindow> appWindow;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderSwapChain> swapChain;
    std::unique_ptr<RenderWorker> framebufferGraphicsWorker;
    std::array<std::unique_ptr<BufferUploader>, 6> bufferUploaders;
    std::unique_ptr<RenderWorker> textureDirectWorker;
    std::unique_ptr<RenderWorker> textureCopyWorker;
    std::unique_ptr<RenderWorker> workloadGraphicsWorker;
    std::unique_ptr<RenderWorker> presentGraphicsWorker;
    std::unique_ptr<RasterShaderCache> rasterShaderCache;
    std::unique_ptr<TextureCache> textureCache;
    std::unique_ptr<TextureManager> textureManager;
    std::unique_ptr<ShaderLibrary> shaderLibrary;
    // The hand-over of generated frames between the two queues; both queues' stop release its
    // waits, and it outlives them.
    FrameProgressRecords frameProgress;
    std::unique_ptr<ApplicationWorkloadRenderer> workloadRenderer;
    std::unique_ptr<WorkloadQueue> workloadQueue;
    std::unique_ptr<PresentQueue> presentQueue;
    std::unique_ptr<SharedResources> sharedResources;
    // The render targets and framebuffers the workload and present threads share (under
    // presentMutex), and the colour addresses the last rendered frame drew, newest first.
    std::unique_ptr<RenderTargetManager> renderTargets;
    std::unique_ptr<FramebufferManager> sharedFramebuffers;
    std::vector<std::uint32_t> recentlyDrawn;
    // One draw-data uploader per workload slot: the flush fills the one of the slot it writes
    // while the workload thread records the copies of another slot's.
    std::array<std::unique_ptr<BufferUploader>, 4> drawDataUploaderSlots;
    std::unique_ptr<DrawDataUploaders> drawDataUploaders;
    // The flush's path for frames the game reads back (Gfx Thread, on framebufferGraphicsWorker).
    std::unique_ptr<RenderToRAMFrameRenderer> renderToRAMRenderer;
    // Screen updates' uploads of CPU-written shown framebuffers, drawn by the present thread.
    std::unique_ptr<ScreenFramebufferUploads> screenUploads;
    // The uploads of framebuffers the CPU changed between display lists (Gfx Thread).
    std::unique_ptr<FramebufferChangeUploads> framebufferChanges;
    // The interface host's slot: its draw hook runs on the present thread after the render draw
    // hook; the Gfx Thread draws one interface frame per screen update.
    std::unique_ptr<InspectorSlot> inspectorSlot;
    // The graphics state's interface frames: the host's own interface and, while the developer
    // windows are shown, the "Game editor" window over the texture cache's packs. Gfx Thread.
    std::unique_ptr<TexturePackControl> texturePacks;
    std::unique_ptr<GameEditor> gameEditor;

    std::uint32_t threadsAvailable = 1;
    ProfilingTimer displayListTimer{120};
    ProfilingTimer screenUpdateTimer{120};

private:
    void toggleInspector();
    void toggleReplacements();
    std::unique_ptr<Inspector> createInspector();
    // The graphics-state editor with every service it reads of the renderer (after the queues,
    // the caches and the inspector slot exist).
    std::unique_ptr<GameEditor> createGameEditor();

    GraphicsInterfaceFactories interfaceFactories;
    std::unique_ptr<ShaderRequestSink> shaderRequests;
    bool replacementsEnabled = true;
};

}  // namespace Opal
