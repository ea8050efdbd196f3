#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "opal/debugger_state.hpp"
#include "opal/draw_call_changes.hpp"
#include "opal/frame_flush.hpp"
#include "opal/framebuffer_change_uploader.hpp"
#include "opal/framebuffer_manager.hpp"
#include "opal/gfx_command.hpp"
#include "opal/inspector_frames.hpp"
#include "opal/presets.hpp"
#include "opal/profiling_timer.hpp"
#include "opal/render_switches.hpp"
#include "opal/user_configuration.hpp"
#include "opal/rdp_state.hpp"
#include "opal/rsp_state.hpp"
#include "opal/texture_replacements.hpp"
#include "opal/video_interface.hpp"
#include "opal/workload.hpp"

namespace Opal {

class Application;
class ApplicationWindow;
class DisplayListInterpreter;
class PresentQueue;
class RasterShaderCache;
class RenderWorker;
class ShaderLibrary;
class SharedResources;
class TextureCache;
struct GBIFamilyTable;
struct UserConfiguration;

// The shared objects the graphics state works with once the GPU device exists; none is owned.
struct GraphicsStateSetup {
    Application* application = nullptr;
    ApplicationWindow* window = nullptr;
    DisplayListInterpreter* interpreter = nullptr;
    rhi::RenderDevice* renderDevice = nullptr;
    rhi::RenderSwapChain* swapChain = nullptr;
    RenderWorker* framebufferWorker = nullptr;
    ShaderLibrary* shaderLibrary = nullptr;
    BufferUploadSink* drawDataUploader = nullptr;
    BufferUploadSink* framebufferPassUploader = nullptr;
    BufferUploadSink* renderToRAMUploader = nullptr;
    RenderToRAMRenderer* renderToRAMRenderer = nullptr;  // null: frames are rendered by the workload thread
    WorkloadQueueInterface* workloadQueue = nullptr;
    PresentQueue* presentQueue = nullptr;
    SharedResources* sharedResources = nullptr;
    RasterShaderCache* rasterShaderCache = nullptr;
    ShaderRequestSink* shaderRequests = nullptr;
    TextureUploadSink* textureUploads = nullptr;
    TextureCache* textureCache = nullptr;
    TextureReplacementLookup* textureReplacements = nullptr;  // null: no replacements
    DebugToggles* debugToggles = nullptr;
    HostOptions* hostOptions = nullptr;
    UserConfiguration* userConfiguration = nullptr;
    ProfilingTimer* applicationTimerA = nullptr;
    ProfilingTimer* applicationTimerB = nullptr;
    std::uint32_t graphicsAPI = 0;
    InspectorFrames* inspector = nullptr;  // null: no interface frames are built
    ScreenFramebufferUploader* screenUploader = nullptr;  // null: shown framebuffers are not re-uploaded
    // null: the framebuffers the CPU changed between display lists are found (their new RAM hash
    // kept) but neither uploaded nor dropped.
    FramebufferChangeUploader* framebufferChanges = nullptr;
    // Returns once the uber raster pipelines exist: the frame renderer compiles them while set-up
    // goes on, and the flush calls this (on the Gfx Thread) before a frame's draw calls are
    // recorded. Empty: there is nothing to wait for.
    std::function<void()> waitForUberPipelines;
};

// A range of console physical addresses [start, end) that the host backs with memory of its own.
struct HostMemoryWindow {
    std::uint8_t* base = nullptr;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// Faults of a hostile display list; each ends the list and is reported once per graphics state.
enum class DisplayListFault : std::uint32_t { StackDepth, CommandBudget, OutsideMemory, Count };

// The S2DEX background whose draw calls are being counted.
struct S2DCommand {
    std::uint32_t pairIndex = 0;
    std::uint32_t projectionIndex = 0;
    std::uint32_t callIndex = 0;
    std::uint32_t callCount = 0;
    std::uint64_t tileOverride = 0;  // 0 when no background is open
};

// The emulated graphics state every display-list command acts on. Owns the RSP and RDP state and
// hands finished frames to the workload queue. Exactly one per renderer application; every member
// is used on the Gfx Thread only, without locks.
class GraphicsState {
public:
    static constexpr std::uint64_t kDefaultRdramSize = 0x20000000ull;  // the runtime's mapped window
    static constexpr std::size_t kMaxDisplayListDepth = 256;

    // rdram: the emulated RDRAM base with rdramSize readable bytes; the interrupt register and
    // callback belong to the host and outlive the graphics state.
    GraphicsState(std::uint8_t* rdram, std::uint32_t* miInterruptRegister, std::function<void()> checkInterrupts,
                  std::uint64_t rdramSize = kDefaultRdramSize);
    ~GraphicsState();
    GraphicsState(const GraphicsState&) = delete;
    GraphicsState& operator=(const GraphicsState&) = delete;

    // Takes the shared objects once the device exists (application set-up); the render targets'
    // sample count is the user configuration's until setSampleCount says otherwise.
    void setup(const GraphicsStateSetup& shared);
    // The render targets' sample count (1, 2, 4 or 8; another count changes nothing) and colour
    // precision, which every draw call's render flags carry. Set by the application with its render
    // target manager.
    void setSampleCount(std::uint32_t sampleCount);
    void setHighPrecisionColor(bool enabled) { highPrecisionColor = enabled; }
    void reset();

    // The host pointer of a physical address: the first host window that holds it, else what the
    // translator returns, else RDRAM. Not bounded; see resolveRange.
    std::uint8_t* resolveAddress(std::uint32_t address) const;
    // As resolveAddress, but null unless size bytes from there are readable (inside a window or
    // RDRAM; a translator's pointer is the host's promise).
    const std::uint8_t* resolveRange(std::uint32_t address, std::uint32_t size) const;
    // True when [p, p + size) lies inside RDRAM or a host window.
    bool isReadable(const void* p, std::size_t size) const;

    void setExtendedAddressing(bool enabled) { extendedAddressing = enabled; }
    void raiseSPInterrupt();
    void raiseDPInterrupt();
    void markStateChanged(std::uint32_t kind) { changes |= 1u << kind; }
    // Before each display list or RDP buffer, while RAM may have changed since the renderer last
    // looked (construction, reset, a frame rendered to RAM): snapshots the tracked framebuffer
    // regions into the workload, finds the framebuffers whose RAM changed and has their changes
    // uploaded (kind-1 operations of the next pair) or, rewritten, drops them.
    void beginDisplayList();
    // False (and nothing pushed) when the call stack is at its depth limit.
    bool pushDisplayList(const GfxCommand* command);
    const GfxCommand* popDisplayList();
    // Prints the first fault of each kind; every fault is counted.
    void reportDisplayListFault(DisplayListFault fault, std::uint32_t address);

    // S2DEX background tracking: the draw calls made under one texture override are counted and
    // recorded in the workload when the background ends.
    void beginS2DCommand(std::uint64_t tileOverride);
    void endS2DCommand();

    // Draw-call assembly: state setters mark kinds of change; geometry closes the draw call under
    // construction when anything changed and the next one takes the changed state over.
    void resetDrawState();
    bool submitIfStateChanged() {
        if (changes == 0) {
            return false;
        }
        submitPendingDrawCall();
        return true;
    }
    void updateDrawState();
    // Closes the draw call under construction (nothing when it has no triangles).
    void submitPendingDrawCall();
    void closeFramebufferPair(std::uint32_t reason);
    void movePendingOperations(FramebufferPair& pair);
    // The full sync: checks the frame's texture tiles, gives every draw call its render params
    // (requesting their shaders), uploads the draw data (when set up), replays the TMEM loads to
    // hash the textures, publishes the frame, starts the next one with the extended GBI off and
    // raises the DP interrupt. Developer mode keeps texture and blender warnings in the frame.
    void flush();

    // A VI update from the host: keeps the VI history and queues a present when the registers or
    // the shown framebuffer's RAM changed, or always when forced.
    void updateScreen(const VideoInterfaceRegisters& registers, bool force);
    // The host's check between VI changes: a screen update when the shown framebuffer is one the
    // display lists drew, with the VI's width and pixel size, and the CPU changed its RAM since.
    void checkScreenRAMWrite(const VideoInterfaceRegisters& registers);
    void setPresentQueue(PresentQueueInterface* queue) { presentQueue = queue; }

    // One interface frame of the inspector (the host's interface and the "Game editor" window);
    // nothing without an inspector. The flush and the paused screen updates call it when the
    // developer mode is on or the host draws an interface of its own.
    void drawInspector();
    bool wantsInspectorFrames() const;
    // The owner detaches its inspector before destroying it.
    void setInspector(InspectorFrames* frames) { setupObjects.inspector = frames; }
    // Numbers a workload for publication and gives it the debugger's views and free camera;
    // represent marks a frame the debugger shows again.
    void fillWorkloadHeader(Workload& w, bool represent);

    // Extended-GBI settings.
    void setDitherNoiseStrength(float strength) { ditherNoiseStrength = strength; }
    void setRefreshRateOverride(std::uint16_t rate) { refreshRateOverride = rate; }
    void setRenderToRAMOverride(std::uint8_t value) { renderToRAMOverride = value; }
    void setExtendedPoint(std::int16_t x, std::int16_t y);

    // The workload slot being filled: the queue's write slot, or the state's own slot when no
    // queue is attached.
    Workload& workload() { return workloadQueue != nullptr ? workloadQueue->writeSlot() : ownWorkload; }
    void setWorkloadQueue(WorkloadQueueInterface* queue) { workloadQueue = queue; }
    const GraphicsStateSetup& shared() const { return setupObjects; }
    const GBIFamilyTable* currentFamily() const;

    // Host access.
    std::uint8_t* rdram;
    std::uint64_t rdramSize;
    std::array<HostMemoryWindow, 3> hostMemoryWindows{};
    std::function<std::uint8_t*(std::uint32_t)> addressTranslator;
    std::uint32_t rdpHalf1 = 0;
    std::uint32_t rdpHalf2 = 0;
    std::uint32_t* miInterruptRegister;
    std::function<void()> checkInterrupts;

    RSPState rsp;
    RDP rdp;
    DisplayListInterpreter* interpreter = nullptr;

    std::uint32_t changes = kAllDrawCallChanges;
    DrawCall drawCall;  // under construction
    std::vector<FramebufferOperation> pendingOperations;
    std::vector<std::uint32_t> pendingDiscards;
    bool vertexTestActive = false;
    FramebufferManager framebufferManager;  // the display-list side's own
    std::uint64_t drawCallSubmissions = 0;
    std::vector<const GfxCommand*> dlStack;
    std::uint32_t taskStart = 0;
    std::uint64_t dlCounter = 0;
    bool ramMayHaveChanged = true;
    std::vector<Framebuffer*> changedRegions;  // the framebuffers the last beginDisplayList found changed
    std::uint64_t workloadId = 0;
    std::uint64_t workloadCounter = 0;
    std::array<std::uint64_t, static_cast<std::size_t>(DisplayListFault::Count)> faultCounts{};
    S2DCommand s2dCommand;

    // Display-list time (one flush to the next), screen-update time, time between VI changes.
    ProfilingTimer displayListTimer{120};
    ProfilingTimer screenUpdateTimer{120};
    ProfilingTimer viChangeTimer{120};

    // Screen updates; kept across resets.
    VideoInterfaceRegisters lastVI;
    VideoInterfaceHistory viHistory;
    std::uint32_t viUnchangedCount = 0;
    std::uint64_t lastScreenHash = 0;
    std::uint64_t presentCounter = 0;

    std::array<float, 2> extendedPoint{};
    std::uint16_t refreshRateOverride = 0xFFFF;
    std::uint8_t renderToRAMOverride = 0xFF;
    float ditherNoiseStrength = 1.0f;
    bool extendedAddressing = false;
    std::uint32_t msaaIndex = 0;  // 0 to 3 for 1, 2, 4 or 8 samples
    bool highPrecisionColor = false;

    // Preset libraries: filled by the developer tools, applied by every flush.
    PresetDrawCallLibrary drawCallPresets;
    MaterialPresetLibrary materialPresets;
    LightPresetLibrary lightPresets;
    ScenePresetLibrary scenePresets;  // edited by the developer tools; frames use the defaults

    // The debugger and the preset editors of the developer windows.
    DebuggerState debugger;
    std::array<std::int32_t, 4> cursorPrevious{};
    bool userConfigChanged = false;  // the developer windows changed the user configuration (to be saved)  // the free camera's last cursor (x, y first)
    DrawCallPresetEditor drawCallPresetEditor;
    std::array<PresetEditor, 3> presetEditors;
    std::filesystem::path textureDumpPath;  // the developer windows' texture dump folder (empty: none)

private:
    // Positions of the flush's replay in the frame's load and tile lists; they never go back.
    struct ReplayCursors {
        std::size_t load = 0;
        std::size_t tile = 0;
    };
    void finishDrawCalls(Workload& w, bool developer);
    void replayPairTextures(Workload& w, std::uint32_t pairIndex, ReplayCursors& cursors);
    // Gives a tile copy read with another format or size its reinterpreted framebuffer texture
    // (once per frame for each copy, step and palette), recording the reinterpretation in pair.
    void reinterpretTileCopy(DrawCallTile& tile, const DrawCall& call, FramebufferPair& pair, std::uint64_t frameId);
    // Scene lights, and each draw call's material from its defaults and the matching presets.
    void applyPresets(Workload& w);
    // Whether this frame is rendered to RAM: the extended GBI's override, else the emulator's
    // setting; never without a renderer for it.
    bool rendersToRAM() const;
    // Replays every pair's textures, handing the pairs to the render-to-RAM renderer in runs.
    void renderFrameToRAM(Workload& w, ReplayCursors& cursors);
    // With early presentation, shows the last drawn pair that a VI snapshot displays.
    void presentEarly(const Workload& w);
    void restoreExtendedDefaults();
    // While the debugger holds a frame: an interface frame, then the last workload and present
    // shown again under new numbers with the debugger's view.
    void showPausedFrame();
    // The shown framebuffer's re-upload when the display lists drew it at this width and pixel
    // size and the CPU changed its RAM since: true when the present record now carries the
    // operations that bring its render target in step.
    bool uploadShownFramebuffer(PresentRecord& record, std::uint32_t address, std::uint32_t width, std::uint8_t siz);
    void setUpTextureTiles();

    GraphicsStateSetup setupObjects;
    WorkloadQueueInterface* workloadQueue = nullptr;
    PresentQueueInterface* presentQueue = nullptr;
    Workload ownWorkload;
};

// Whether the combiner (first and second SetCombine words) with this other mode samples a texel.
bool usesTexel(std::uint32_t combinerW0, std::uint32_t combinerW1, const OtherMode& otherMode, std::uint32_t texel,
               bool strict);
// The texel-coordinate scale of a tile's shift field.
float shiftScale(std::uint8_t shift);
// Whether a tile sampled over width x height texels reads past what TMEM holds.
bool tileExceedsTMEM(const TileDescriptor& tile, std::uint32_t width, std::uint32_t height, bool tlut);

// The extended GBI's switch of the interpreter's extended opcode (0 = off).
void setExtendedOpcode(GraphicsState* state, std::uint8_t opcode);
void clearExtendedOpcode(GraphicsState* state);

}  // namespace Opal
