#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "opal/graphics_state.hpp"
#include "opal/inspector/inspector.hpp"
#include "opal/inspector/texture_panels.hpp"
#include "opal/inspector_frames.hpp"
#include "opal/profiling_timer.hpp"
#include "opal/render_switches.hpp"
#include "opal/user_configuration.hpp"

// The graphics state's developer windows: the "Game editor" window (renderer configuration,
// textures, debugger and render tabs), the call list of a right-click pick, the free camera and
// the "Draw call library" preset window, built in the inspector host's interface frames on the
// Gfx Thread. The configuration records are edited in place (they belong to the Gfx Thread); what
// changed is published through the services after each frame, outside the inspector lock.
namespace Opal {

// What the editor needs of the application; each may be absent (then nothing is done for it).
struct GameEditorServices {
    // Publication after an interface frame (the shared resources copy them under their lock).
    std::function<void(const UserConfiguration&, bool resolutionChanged)> publishUserConfiguration;
    std::function<void(const HostOptions&)> publishHostOptions;
    std::function<void(const DebugToggles&)> publishToggles;
    // Drains the queues and rebuilds the multisampling resources for the configured antialiasing.
    std::function<void()> updateMultisampling;
    // The workload thread's resolution scale pair and the VI-size flag, read under their lock.
    std::function<void(std::array<float, 2>& scale, bool& useVISize)> readOutputScale;
    // The shader library's hardware-resolve option, set at once when the setting changes.
    std::function<void(bool)> setHardwareResolve;
    std::function<std::uint32_t()> specializedShaderCount;
    bool highPrecisionColor = false;  // the shader library's colour precision (antialiasing choices)
    // The workload queue's "Ubershaders Only" and "Ubershaders Visible" bytes.
    std::atomic<std::uint8_t>* ubershadersOnly = nullptr;
    std::atomic<std::uint8_t>* ubershadersVisible = nullptr;
    // The timers of the frame-time lines, in the order they are listed, with their names.
    std::vector<std::pair<std::string, const ProfilingTimer*>> timers;
    std::uint32_t displayRefreshRate = 0;  // of the application window
    // The texture cache's packs and textures ("Textures" tab, replacement blocks, TMEM dumps).
    TexturePackControl* texturePacks = nullptr;
    // The texture manager's dump folder.
    DumpFolderSetter setTextureDumpFolder;
    // The specialised shader texts (vertex, pixel) the frame renderer compiles for these params.
    std::function<std::pair<std::string, std::string>(const RenderParams&)> shaderText;
};

class GameEditor final : public InspectorFrames {
public:
    struct Setup {
        InspectorSlot* slot = nullptr;          // the host's slot; frames are built only while it holds one
        std::function<void()> input;            // the host's input callback
        std::function<void()> frameDraw;        // the host's own interface (the port's menu)
        rhi::RenderDevice* device = nullptr;    // capabilities for the configuration and render tabs
        UserConfiguration::GraphicsAPI createdAPI = UserConfiguration::GraphicsAPI::Vulkan;
        GameEditorServices services;
    };

    explicit GameEditor(Setup setup);

    bool hostDrawsInterface() const override { return static_cast<bool>(setup_.frameDraw); }
    // One interface frame through the slot, then the publication of what changed.
    void drawFrame(GraphicsState& state) override;

    // Inside an ImGui frame: the developer windows. justOpened: the developer windows were just
    // shown (the free camera is then switched off).
    void drawDeveloperWindows(GraphicsState& state, bool justOpened);
    // After the frame: multisampling rebuilt when the sample count changed since samplesBefore,
    // and the changed records published.
    void publishChanges(GraphicsState& state, std::int32_t samplesBefore);

    // Where the control with this label was drawn in the last frame (tests click through it).
    std::optional<std::array<float, 4>> controlRect(const std::string& label) const;
    const GameEditorServices& services() const { return setup_.services; }

private:
    // Where a developer window opens the first time (when the interface's saved layout has no
    // place for it): the "Game editor" on the display's left half, the "Draw call library" at the
    // top of its right half, so that neither covers the other.
    enum class FirstPlace { editor, presetLibrary };
    static void placeOnFirstUse(FirstPlace place);

    struct ChangeFlags {
        bool resolution = false;
        bool configuration = false;
        bool hostOptions = false;
        bool toggles = false;
    };
    void noteControl(const std::string& label);
    template <typename Enum>
    bool enumCombo(const char* label, Enum& value, const char* const* items, int count);
    void drawConfigurationTab(GraphicsState& state);
    void drawRenderTab();
    void drawDebuggerPanel(GraphicsState& state, DrawCallKey& key, bool& created);
    void drawVIRegisters(const VideoInterfaceRegisters& vi);
    void drawPairTree(GraphicsState& state, Workload& w, DrawCallKey& key, bool& created);
    void drawFramebufferOperations(const FramebufferPair& pair);
    void drawProjectionTransforms(const Workload& w, const Projection& projection);
    void drawS2DCommands(Workload& w);
    void drawRSPLists(const Workload& w);
    void drawCallBody(GraphicsState& state, const Workload& w, const FramebufferPair& pair, const Projection& projection,
                      const DrawCall& call, DrawCallKey& key, bool& created);
    void drawCallGeometry(const Workload& w, const Projection& projection, const DrawCall& call);
    void drawCallLoads(const Workload& w, const DrawCall& call, const DebuggerState& debugger);
    void drawCallTiles(GraphicsState& state, const Workload& w, const DrawCall& call);
    void drawCallModes(const DrawCall& call);
    void drawCallConstants(const FramebufferPair& pair, const DrawCall& call);
    void dumpShader(const DrawCall& call, bool pixel);
    TextureReplacementPanel replacementPanel();
    bool drawCallListPopup(GraphicsState& state, Workload& w);
    void drawPresetLibraryWindow(GraphicsState& state);
    void pickAtMouse(GraphicsState& state, const Workload& w);

    Setup setup_;
    ChangeFlags changes_;
    std::uint32_t firstColorFormat_ = 3;  // 3: none seen yet
    std::map<std::string, std::array<float, 4>> controls_;
    std::string presetMessage_;  // the outcome of the last preset file load or save
    std::array<char, 64> newPresetBuffer_{};
    std::array<char, 64> materialBuffer_{};
    std::array<char, 64> deletePresetBuffer_{};
};

// The free camera's mouse step (middle-button drags over the picture): previous and current
// cursor and the display size in pixels; ctrl and alt are the left modifier keys.
void updateFreeCamera(DebuggerCamera& camera, std::array<std::int32_t, 2>& previous, std::array<std::int32_t, 2> current,
                      std::array<std::int32_t, 2> displaySize, bool middleDown, bool wantsMouse, bool ctrl, bool alt);

}  // namespace Opal
