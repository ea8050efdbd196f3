#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "opal/debugger_view.hpp"
#include "opal/matrix_math.hpp"
#include "opal/presets.hpp"

// What the renderer's debugger remembers between frames: the selected and hovered draw calls, the
// calls under the last right-click, the pause flag, the views that make the frame renderer show one
// framebuffer or stop after one draw call, and the free camera. The graphics state owns one for its
// whole life; the developer windows edit it inside an interface frame on the Gfx Thread, and the
// graphics state reads it there too (screen updates, the workload header). No lock of its own.
namespace Opal {

struct Workload;

// A draw call by its place in the frame.
struct CallReference {
    std::uint32_t pair = 0;
    std::uint32_t projection = 0;
    std::uint32_t call = 0;
    bool operator==(const CallReference&) const = default;
};

// The colours the debugger marks draw calls with (packed RGBA8, red in the top byte).
struct HighlightColors {
    std::uint32_t hovered;
    std::uint32_t allNative;
    std::uint32_t someNative;
    std::uint32_t noneNative;
    std::uint32_t noTiles;
    std::uint32_t ungrouped;
    float4 unnamedGroupBase;  // group id -1
    float4 groupBase;         // any other group id
};
const HighlightColors& highlightColors();

struct DebuggerState {
    std::int32_t selectedLoadOperation = -1;
    std::int32_t selectedTextureTile = -1;
    CallReference selected;
    CallReference hovered;  // the call-list line under the mouse in this frame
    bool focusPending = false;
    std::vector<CallReference> pickedCalls;  // nearest first, no duplicates
    bool paused = false;
    DebuggerView view;
    DebuggerCamera camera;
    bool viewTransformGroups = false;
    bool viewNativeSamplers = false;

    // The right-click pick: cursor in the shown framebuffer's pixels. Refills pickedCalls with
    // every call under it and returns true (the call list opens); false and nothing changed when
    // nothing is hit.
    bool pickCalls(const Workload& workload, std::array<float, 2> cursor);
    // A click on a call-list line: selects the call, drops the load and tile selections and asks
    // the next panel draw to open the way to it.
    void selectCall(const CallReference& call);
    // Seeds the free camera from projection projection of pair pair and turns it on.
    void enableFreeCamera(const Workload& workload, std::uint32_t pair, std::uint32_t projection);
    // Gives every call but the hovered one its highlight colour for the current view modes.
    void applyHighlightColors(Workload& workload) const;
    // Whether the reference names a call of the workload.
    static bool exists(const Workload& workload, const CallReference& call);
};

// The inspector's state for making draw-call presets: two label buffers, their strings, a text
// buffer, a flag, a file path, and (the draw-call editor only) a window title and the template
// that "Create draw call mod" fills. Gfx Thread only.
struct PresetEditor {
    std::array<char, 32> newPresetLabel{"New preset name"};
    std::array<char, 32> deletePresetLabel{"Delete preset"};
    std::string newPresetName;
    std::string deletePresetName;
    std::array<char, 256> text{};
    bool flag = false;
    std::string path;  // the preset file last loaded or saved
};

struct DrawCallPresetEditor : PresetEditor {
    static constexpr const char* kWindowTitle = "Draw call library";
    std::array<char, 32> title{"Draw call library"};
    PresetDrawCall templatePreset = makeTemplate();
    bool pending = false;  // the template was just filled from a draw call
    bool focusRequested = false;  // the window is to be uncollapsed and focused by the next frame

    // The template compares every property of key in full; the window is brought forward.
    void openWithDrawCall(const DrawCallKey& key);

private:
    static PresetDrawCall makeTemplate() {
        PresetDrawCall preset;
        preset.enabled = true;
        return preset;
    }
};

}  // namespace Opal
