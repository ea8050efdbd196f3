/*
 * Draws the in-game editor with Dear ImGui and passes the user's edits on to the rest of the
 * renderer. drawFrame hands a callback to the inspector slot; inside the slot's frame it moves the
 * free camera, handles picking with the right mouse button, and draws the tabs and the preset
 * library window. The widgets write straight into the shared configuration objects and raise flags
 * in changes_. Once the slot's frame has returned, publishChanges reads those flags and calls the
 * matching services. The screen rectangles of chosen controls are kept by label for lookup.
 */
#include "opal/inspector/game_editor.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "opal/video_interface.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

namespace {

// pickAtMouse opens this popup and drawCallListPopup draws it. ImGui hashes the name with the
// current ID stack, so both must run at the same window and ID level, which is why neither is
// called inside the "Game editor" window.
constexpr const char* kCallListPopup = "##popupCallindices";


const char* apiName(UserConfiguration::GraphicsAPI api) {
    switch (api) {
    case UserConfiguration::GraphicsAPI::D3D12: return "Graphics API: D3D12";
    case UserConfiguration::GraphicsAPI::Vulkan: return "Graphics API: Vulkan";
    case UserConfiguration::GraphicsAPI::Metal: return "Graphics API: Metal";
    default: return "Graphics API: Unknown";
    }
}

// Automatic is Vulkan on this host; the other values stand.
UserConfiguration::GraphicsAPI resolvedAPI(UserConfiguration::GraphicsAPI api) {
    return api == UserConfiguration::GraphicsAPI::Automatic ? UserConfiguration::GraphicsAPI::Vulkan : api;
}

}  // namespace

// Moves the camera by how far the cursor went since the last call, while the middle button is held
// and ImGui doesn't want the mouse. The previous position is updated even when nothing moves, so a
// later drag starts from the latest cursor and doesn't jump.
void updateFreeCamera(DebuggerCamera& camera, std::array<std::int32_t, 2>& previous, std::array<std::int32_t, 2> current,
                      std::array<std::int32_t, 2> displaySize, bool middleDown, bool wantsMouse, bool ctrl, bool alt) {
    if (camera.freeCameraEnabled && !wantsMouse && middleDown) {
        // Movement scales with the depth range so that it suits small and large scenes alike. With
        // near 100 and far 1100 the step is 200, and a drag over half the display width moves the
        // camera by 100.
        const float step = (camera.farPlane - camera.nearPlane) / 5.0f;
        // Cursor movement is taken as a fraction of the display, so the speed doesn't depend on
        // resolution: 192 pixels on a width of 1920 is 0.1.
        const float dx = static_cast<float>(current[0] - previous[0]) / static_cast<float>(displaySize[0]);
        const float dy = static_cast<float>(current[1] - previous[1]) / static_cast<float>(displaySize[1]);
        // Ctrl is tested first and wins when both keys are held. It moves along the depth axis,
        // and adding dx and dy lets a drag in either direction drive it.
        if (ctrl) {
            translateCamera(camera, {0.0f, 0.0f, step * (dx + dy)});
        } else if (alt) {
            rotateCamera(camera, 5.0f * dx, 5.0f * dy);
        } else {
            // Screen y grows downwards, so dy is negated to turn an upward drag into a positive y
            // movement.
            translateCamera(camera, {step * dx, -step * dy, 0.0f});
        }
    }
    previous = current;
}

GameEditor::GameEditor(Setup setup) : setup_(std::move(setup)) {}

// A combo over an enumeration of consecutive values from 0; true when an item was chosen. The
// combo is noted under its label, each item of its open list as "label/item".
template <typename Enum>
bool GameEditor::enumCombo(const char* label, Enum& value, const char* const* items, int count) {
    // Read once before the list is drawn, so the highlighted item stays the old one for this frame
    // even after a click has changed value. A value outside the items gives an empty preview
    // instead of an index past the array.
    const int current = static_cast<int>(value);
    bool chosen = false;
    const bool open = ImGui::BeginCombo(label, current >= 0 && current < count ? items[current] : "");
    noteControl(label);
    if (open) {
        for (int i = 0; i < count; ++i) {
            const bool selected = i == current;
            if (ImGui::Selectable(items[i], selected)) {
                value = static_cast<Enum>(i);
                chosen = true;
            }
            noteControl(std::string(label) + "/" + items[i]);
            if (selected) ImGui::SetItemDefaultFocus();
        }
        // ImGui requires EndCombo only when BeginCombo returned true, so it stays inside this
        // branch.
        ImGui::EndCombo();
    }
    return chosen;
}

// Uses the rectangle of the item ImGui handled last, so it has to be called straight after the
// widget it names. The result is left, top, right, bottom in screen coordinates, and a repeated
// label overwrites the earlier entry.
void GameEditor::noteControl(const std::string& label) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    controls_[label] = {min.x, min.y, max.x, max.y};
}

// drawFrame doesn't clear the map, so a control that was drawn once, but is now on a hidden tab,
// still reports its last rectangle. A label that was never noted gives nullopt.
std::optional<std::array<float, 4>> GameEditor::controlRect(const std::string& label) const {
    const auto it = controls_.find(label);
    if (it == controls_.end()) return std::nullopt;
    return it->second;
}

void GameEditor::drawFrame(GraphicsState& state) {
    if (setup_.slot == nullptr) return;
    const UserConfiguration* user = state.shared().userConfiguration;
    // Taken before any widget can run, because the antialiasing combo edits the configuration in
    // place and publishChanges needs the old count to notice a change.
    const std::int32_t samplesBefore = user != nullptr ? user->msaaSampleCount() : 1;
    changes_ = {};
    InspectorSlot::FrameCallbacks callbacks;
    callbacks.input = setup_.input;
    callbacks.frameDraw = setup_.frameDraw;
    // Captures the local state reference and this, so the callback may run only while this
    // function is active.
    callbacks.developerWindows = [&] {
        // Inside the frame, under the slot's mutex.
        const bool justOpened = setup_.slot->inspectorJustOpened;
        setup_.slot->inspectorJustOpened = false;
        drawDeveloperWindows(state, justOpened);
    };
    setup_.slot->drawFrame(callbacks);
    // Publishing waits until the slot's frame is over, so services are called after all windows
    // have been drawn and not from the middle of a widget.
    publishChanges(state, samplesBefore);
}

// Sets the position and size for the next ImGui::Begin, editor on the left and library on the
// right. The first-use condition leaves a window alone once ImGui has saved settings for it, so
// the user's own layout survives.
void GameEditor::placeOnFirstUse(FirstPlace place) {
    constexpr float kMargin = 16.0f, kLibraryWidth = 440.0f, kLibraryHeight = 420.0f, kEditorWidth = 640.0f;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 origin = viewport->WorkPos;
    const ImVec2 size = viewport->WorkSize;
    // Half the work area less one and a half margins leaves a full margin at both sides and one
    // between the windows. At a width of 800 this is 376: the editor spans 16 to 392 and the
    // library 408 to 784. The lower bound of 1 keeps sizes positive in tiny windows.
    const float half = std::max(size.x / 2 - 1.5f * kMargin, 1.0f);
    const float height = std::max(size.y - 2 * kMargin, 1.0f);
    if (place == FirstPlace::editor) {
        ImGui::SetNextWindowPos(ImVec2(origin.x + kMargin, origin.y + kMargin), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(std::min(half, kEditorWidth), height), ImGuiCond_FirstUseEver);
        return;
    }
    const float width = std::min(half, kLibraryWidth);
    ImGui::SetNextWindowPos(ImVec2(origin.x + size.x - kMargin - width, origin.y + kMargin), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(width, std::min(height, kLibraryHeight)), ImGuiCond_FirstUseEver);
}

// The order matters within a frame: a click first fills the list of picked calls, then the popup
// shows it, and the popup's result decides whether the Debugger tab is selected when the tab bar
// is drawn afterwards.
void GameEditor::drawDeveloperWindows(GraphicsState& state, bool justOpened) {
    Workload& w = state.workload();
    ImGuiIO& io = ImGui::GetIO();
    DebuggerState& debugger = state.debugger;
    // A newly opened inspector starts from the game's own view, even if the free camera was left
    // on.
    if (justOpened) debugger.camera.freeCameraEnabled = false;
    if (debugger.camera.freeCameraEnabled) {
        // updateFreeCamera works on a local array, so the stored cursor is copied in here and
        // written back after the call.
        std::array<std::int32_t, 2> previous{state.cursorPrevious[0], state.cursorPrevious[1]};
        updateFreeCamera(debugger.camera, previous,
                         {static_cast<std::int32_t>(io.MousePos.x), static_cast<std::int32_t>(io.MousePos.y)},
                         {static_cast<std::int32_t>(io.DisplaySize.x), static_cast<std::int32_t>(io.DisplaySize.y)},
                         ImGui::IsMouseDown(ImGuiMouseButton_Middle), io.WantCaptureMouse, io.KeyCtrl, io.KeyAlt);
        state.cursorPrevious[0] = previous[0];
        state.cursorPrevious[1] = previous[1];
    }
    // The capture test keeps a right click on an editor window from also picking draw calls behind
    // it. The false argument turns off key-repeat style clicks while the button is held.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right, false) && !io.WantCaptureMouse) {
        pickAtMouse(state, w);
    }
    const bool focus = drawCallListPopup(state, w);

    // drawDebuggerPanel receives both by reference, and they are acted on only after End, so the
    // preset editor isn't opened from inside this window. They keep their initial values when the
    // Debugger tab isn't showing.
    DrawCallKey key;
    bool created = false;
    placeOnFirstUse(FirstPlace::editor);
    if (ImGui::Begin("Game editor")) {
        if (ImGui::BeginTabBar("##tabs")) {
            if (ImGui::BeginTabItem("Configuration")) {
                drawConfigurationTab(state);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Textures")) {
                drawTexturesTab(setup_.services.texturePacks, state.textureDumpPath, setup_.services.setTextureDumpFolder,
                                [this](const std::string& label) { noteControl(label); });
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Debugger", nullptr, focus ? ImGuiTabItemFlags_SetSelected : 0)) {
                drawDebuggerPanel(state, key, created);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Render")) {
                drawRenderTab();
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    // End must be called whatever Begin returned, unlike EndTabBar and EndTabItem, which are
    // called only after a true result.
    ImGui::End();
    if (created) state.drawCallPresetEditor.openWithDrawCall(key);
    drawPresetLibraryWindow(state);
}

// Converts the mouse position from window pixels to framebuffer coordinates and asks the debugger
// for the calls there. It goes through the same viewport calculation as the video output, with the
// last VI state, so that borders and scaling are accounted for.
void GameEditor::pickAtMouse(GraphicsState& state, const Workload& w) {
    std::array<float, 2> scale{1.0f, 1.0f};
    bool useVISize = false;
    if (setup_.services.readOutputScale) setup_.services.readOutputScale(scale, useVISize);
    const UserConfiguration* user = state.shared().userConfiguration;
    // Clamped to at least 1 before the cast, because a negative multiplier would turn into a huge
    // unsigned divisor.
    const auto divisor = static_cast<std::uint32_t>(user != nullptr ? std::max(1, user->downsampleMultiplier) : 1);
    const ImGuiIO& io = ImGui::GetIO();
    rhi::Viewport viewport;
    rhi::Rect scissor;
    computeVideoOutputViewport(static_cast<std::uint32_t>(io.DisplaySize.x), static_cast<std::uint32_t>(io.DisplaySize.y),
                               state.lastVI, scale, divisor, useVISize, viewport, scissor);
    const FramebufferSize size = state.lastVI.framebufferSize();
    // The lines below divide by the viewport's size and by scale[1], so a zero in any of them ends
    // the pick here.
    if (viewport.width <= 0.0f || viewport.height <= 0.0f || scale[1] == 0.0f) return;
    // Gives a position from -1 to 1 around the viewport's center, then maps it to the framebuffer.
    // With equal scales, a 960 by 720 viewport at the origin and a 320 by 240 framebuffer, the
    // mouse at (720, 180) gives 0.5 and -0.5, hence the cursor (240, 60). With scales of 4 and 3,
    // x is stretched by 1.333 and may fall outside the framebuffer.
    const float nx = (io.MousePos.x - (viewport.x + viewport.width / 2)) / (viewport.width / 2) * (scale[0] / scale[1]);
    const float ny = (io.MousePos.y - (viewport.y + viewport.height / 2)) / (viewport.height / 2);
    const std::array<float, 2> cursor{(nx + 1.0f) * static_cast<float>(size.width) / 2.0f,
                                      (ny + 1.0f) * static_cast<float>(size.height) / 2.0f};
    if (state.debugger.pickCalls(w, cursor)) ImGui::OpenPopup(kCallListPopup);
}

bool GameEditor::drawCallListPopup(GraphicsState& state, Workload& w) {
    DebuggerState& debugger = state.debugger;
    // Hovering is worked out afresh each frame, so the mark disappears as soon as the cursor
    // leaves the list.
    debugger.hovered = {};
    if (!ImGui::BeginPopup(kCallListPopup)) {
        // A closed popup drops its list, so old references aren't kept into later frames. The
        // pending focus is still returned, since it doesn't depend on the popup being open.
        debugger.pickedCalls.clear();
        return debugger.focusPending;
    }
    static const char* const kTypes[] = {"Unknown", "Perspective", "Orthographic", "Rectangle", "Triangle"};
    for (std::size_t i = 0; i < debugger.pickedCalls.size(); ++i) {
        const CallReference entry = debugger.pickedCalls[i];
        // The popup can stay open over several frames while the workload changes, so each
        // reference is checked before it is used as an index below.
        if (!DebuggerState::exists(w, entry)) continue;
        Projection& projection = w.framebufferPairs[entry.pair].projections[entry.projection];
        // Types above 4 fall back to index 0, "Unknown", which keeps the lookup in kTypes within
        // its five names.
        const std::uint32_t type = projection.type <= 4 ? projection.type : 0;
        char label[128];
        std::snprintf(label, sizeof(label), "Framebuffers #%u - %s #%u - Call #%u", entry.pair, kTypes[type],
                      entry.projection, entry.call);
        // The index makes each row's ImGui ID unique even if two rows have the same label.
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = ImGui::Selectable(label);
        noteControl(label);
        if (ImGui::IsItemHovered()) {
            // Written into the workload's own draw call, so the highlight reaches whatever later
            // reads that call.
            projection.drawCalls[entry.call].highlightColor = highlightColors().hovered;
            debugger.hovered = entry;
        }
        // Done before the click is handled, because the break below would otherwise leave an ID on
        // the stack.
        ImGui::PopID();
        if (clicked) {
            debugger.selectCall(entry);
            ImGui::CloseCurrentPopup();
            break;
        }
    }
    ImGui::EndPopup();
    return debugger.focusPending;
}

// Edits the shared objects in place and records in changes_ what has to be published. Any of the
// three may be null; its heading is still drawn but its controls are left out.
void GameEditor::drawConfigurationTab(GraphicsState& state) {
    UserConfiguration* user = state.shared().userConfiguration;
    DebugToggles* emulator = state.shared().debugToggles;
    HostOptions* host = state.shared().hostOptions;
    using U = UserConfiguration;
    ImGui::NewLine();
    ImGui::Separator();
    ImGui::Text("User Configuration (persistent)");
    ImGui::Separator();
    if (user != nullptr) {
        // The value 3 lies past the three choices of the color format combo and stands for "not
        // recorded yet". The first draw stores the current format, which is then the reference for
        // the restart message further down.
        if (firstColorFormat_ == 3) firstColorFormat_ = static_cast<std::uint32_t>(user->internalColorFormat);
        static const char* const kApis[] = {"D3D12", "Vulkan", "Metal", "Automatic"};
        // The item order must match the enumeration's values, as enumCombo casts the index
        // directly. The |= operator doesn't short-circuit, so the widget is still drawn when the
        // flag is already set.
        changes_.configuration |= enumCombo("Graphics API", user->graphicsAPI, kApis, 4);
        if (user->graphicsAPI == U::GraphicsAPI::Metal) {
            // Compares what the choice resolves to, so switching between Vulkan and Automatic asks
            // for no restart when Vulkan was created.
            ImGui::Text("This API is not available on this platform!");
        } else if (resolvedAPI(user->graphicsAPI) != setup_.createdAPI) {
            ImGui::Text("You must restart the application for this change to be applied.");
        }
        static const char* const kResolutions[] = {"Original", "Window Integer Scale", "Manual"};
        // Changes that affect the output size go to the resolution flag instead of configuration.
        // Either flag causes the user configuration to be published, but this one is also passed
        // along so that the receiver can tell the two apart.
        changes_.resolution |= enumCombo("Resolution Mode", user->resolution, kResolutions, 3);
        if (user->resolution == U::Resolution::Manual) {
            changes_.resolution |= ImGui::InputDouble("Resolution Multiplier", &user->resolutionMultiplier, 0.0, 0.0, "%.6f");
        }
        changes_.configuration |= ImGui::InputInt("Downsample Multiplier", &user->downsampleMultiplier, 1, 100);

        static const char* const kAntialiasing[] = {"None", "MSAA 2X", "MSAA 4X", "MSAA 8X"};
        const bool sampleLocations = setup_.device != nullptr && setup_.device->get_capabilities().sampleLocations;
        // Without a device, or without sample locations, the combo is shown but can't be changed.
        // EndDisabled has to follow in either case.
        ImGui::BeginDisabled(!sampleLocations);
        const int currentAA = std::clamp(static_cast<int>(user->antialiasing), 0, 3);
        // Written out instead of using enumCombo, because unsupported sample counts have to be
        // left out of the list.
        if (ImGui::BeginCombo("Antialiasing", kAntialiasing[currentAA])) {
            const rhi::PixelFormat colorFormat = setup_.services.highPrecisionColor
                                                     ? static_cast<rhi::PixelFormat>(11)
                                                     : static_cast<rhi::PixelFormat>(20);
            const auto depthFormat = static_cast<rhi::PixelFormat>(32);
            // Each bit of the mask stands for the sample count of the same value, and a count must
            // work for both color and depth. Masks of 15 and 7 leave 7, which offers 1, 2 and 4
            // samples but not 8. Without a device only a single sample remains.
            const std::uint32_t supported = setup_.device == nullptr ? 1u
                                                                     : setup_.device->get_sample_counts(colorFormat) &
                                                                           setup_.device->get_sample_counts(depthFormat);
            for (int i = 0; i < 4; ++i) {
                const auto count = static_cast<std::uint32_t>(U::sampleCountOf(static_cast<U::Antialiasing>(i)));
                if ((supported & count) == 0) continue;
                const bool selected = i == currentAA;
                if (ImGui::Selectable(kAntialiasing[i], selected)) {
                    user->antialiasing = static_cast<U::Antialiasing>(i);
                    changes_.configuration = true;
                }
                if (selected) ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
        }
        ImGui::EndDisabled();

        static const char* const kFiltering[] = {"Nearest", "Linear", "Pixel Scaling"};
        changes_.configuration |= enumCombo("Filtering", user->filtering, kFiltering, 3);
        static const char* const kAspect[] = {"Original", "Expand", "Manual"};
        changes_.resolution |= enumCombo("Aspect Ratio Mode", user->aspectRatio, kAspect, 3);
        if (user->aspectRatio == U::AspectRatio::Manual) {
            changes_.resolution |= ImGui::InputDouble("Aspect Ratio", &user->aspectTarget, 0.0, 0.0, "%.6f");
        }
        changes_.configuration |= enumCombo("Extended GBI Aspect Ratio Mode", user->extAspectRatio, kAspect, 3);
        if (user->extAspectRatio == U::AspectRatio::Manual) {
            changes_.configuration |= ImGui::InputDouble("Extended GBI Aspect Ratio", &user->extAspectTarget, 0.0, 0.0, "%.6f");
        }
        static const char* const kUpscale[] = {"Original", "Scaled Only", "All"};
        changes_.configuration |= enumCombo("Upscale 2D Mode", user->upscale2D, kUpscale, 3);
        static const char* const kRefresh[] = {"Original", "Display", "Manual"};
        changes_.configuration |= enumCombo("Refresh Rate Mode", user->refreshRate, kRefresh, 3);
        if (user->refreshRate == U::RefreshRate::Manual) {
            changes_.configuration |= ImGui::InputInt("Refresh Rate Target", &user->refreshRateTarget, 1, 100);
        }
        static const char* const kColor[] = {"Standard", "High", "Automatic"};
        changes_.configuration |= enumCombo("Color Format", user->internalColorFormat, kColor, 3);
        // Stays visible for as long as the choice differs from the recorded one, and disappears
        // when the user goes back to it.
        if (static_cast<std::uint32_t>(user->internalColorFormat) != firstColorFormat_) {
            ImGui::Text("You must restart the application for this change to be applied.");
        }
        static const char* const kResolve[] = {"Disabled", "Enabled", "Automatic"};
        // This setting is also passed to its own service at once, without waiting for
        // publishChanges. Automatic counts as enabled here, as only Disabled sends false.
        if (enumCombo("Hardware Resolve", user->hardwareResolve, kResolve, 3)) {
            changes_.configuration = true;
            if (setup_.services.setHardwareResolve) {
                setup_.services.setHardwareResolve(user->hardwareResolve != U::HardwareResolve::Disabled);
            }
        }
        changes_.configuration |= ImGui::Checkbox("Three-Point Filtering", &user->threePointFiltering);
        changes_.configuration |= ImGui::Checkbox("High Performance State", &user->idleWorkActive);
    }

    ImGui::NewLine();
    ImGui::Separator();
    ImGui::Text("Emulator Configuration (not persistent)");
    ImGui::Separator();
    if (emulator != nullptr) {
        ImGui::Text("Dither");
        ImGui::Indent();
        changes_.toggles |= ImGui::Checkbox("Post Blend Noise", &emulator->postBlendNoise);
        changes_.toggles |= ImGui::Checkbox("Post Blend Noise Negative", &emulator->postBlendNoiseNegative);
        ImGui::Unindent();
        ImGui::Text("Framebuffer");
        ImGui::Indent();
        changes_.toggles |= ImGui::Checkbox("Render to RAM", &emulator->renderToRAM);
        noteControl("Render to RAM");
        changes_.toggles |= ImGui::Checkbox("Copy with GPU", &emulator->copyWithGPU);
        ImGui::Unindent();
    }

    ImGui::NewLine();
    ImGui::Separator();
    ImGui::Text("Enhancement Configuration (not persistent)");
    ImGui::Separator();
    if (host != nullptr) {
        ImGui::Text("Framebuffer");
        ImGui::Indent();
        // Edited in place without raising the hostOptions flag, so this box alone doesn't cause
        // publishHostOptions to be called. The Force Branch and S2DEX boxes below work the same
        // way.
        ImGui::Checkbox("Reinterpretation Fix ULS", &host->reinterpretationFixULS);
        ImGui::Unindent();
        ImGui::Text("Presentation");
        ImGui::Indent();
        static const char* const kModes[] = {"Console", "Skip Buffering", "Present Early"};
        // Stored values above 2 are shown as the last mode, which keeps the index within the three
        // names. The stored value itself changes only when the user picks an item.
        int mode = static_cast<int>(std::min<std::uint32_t>(host->presentationMode, 2));
        if (ImGui::Combo("Mode##Presentation", &mode, kModes, 3)) {
            host->presentationMode = static_cast<std::uint32_t>(mode);
            changes_.hostOptions = true;
        }
        changes_.hostOptions |= ImGui::Checkbox("Remove Black Borders", &host->removeBorders);
        ImGui::Unindent();
        ImGui::Text("Rect");
        ImGui::Indent();
        changes_.hostOptions |= ImGui::Checkbox("Fix LR with Scissor", &host->fixRectLR);
        ImGui::Unindent();
        ImGui::Text("F3DEX");
        ImGui::Indent();
        ImGui::Checkbox("Force Branch", &host->f3dexForceBranch);
        noteControl("Force Branch");
        ImGui::Unindent();
        ImGui::Text("S2DEX");
        ImGui::Indent();
        ImGui::Checkbox("Fix Bilerp Mismatch", &host->s2dexFixBilerpMismatch);
        ImGui::Checkbox("Framebuffer Fast Path", &host->s2dexFramebufferFastPath);
        ImGui::Unindent();
        ImGui::Text("Textures");
        ImGui::Indent();
        changes_.hostOptions |= ImGui::Checkbox("Scale LOD", &host->textureScaleLOD);
        noteControl("Scale LOD");
        ImGui::Unindent();
    }
}

void GameEditor::drawRenderTab() {
    const GameEditorServices& services = setup_.services;
    // No plotting library here: one line graph per timer stands in for the frame-time plot.
    for (const auto& [name, timer] : services.timers) {
        if (timer == nullptr) continue;
        const std::vector<double>& samples = timer->samples();
        std::vector<float> ordered;
        ordered.reserve(samples.size());
        // The samples form a ring, so reading starts at the write index and wraps: with four
        // samples and index 2 the order is 2, 3, 0, 1. An empty buffer skips the loop, and with it
        // the modulo by zero.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ordered.push_back(static_cast<float>(samples[(timer->writeIndex() + i) % samples.size()]));
        }
        ImGui::PlotLines(name.c_str(), ordered.data(), static_cast<int>(ordered.size()), 0, nullptr, 0.0f, 20.0f);
    }
    for (const auto& [name, timer] : services.timers) {
        if (timer == nullptr) continue;
        const double average = timer->average();
        // Turns milliseconds per frame into frames per second, so 16.667 gives about 60. An
        // average of zero prints 0 instead of dividing by it.
        ImGui::Text("Average %s: %fms (%.1f FPS)\n", name.c_str(), average, average > 0.0 ? 1000.0 / average : 0.0);
    }
    ImGui::NewLine();
    ImGui::Text("Specialized Shaders: %u", services.specializedShaderCount ? services.specializedShaderCount() : 0u);
    ImGui::NewLine();
    for (auto [label, flag] : {std::pair{"Ubershaders Only", services.ubershadersOnly},
                               std::pair{"Ubershaders Visible", services.ubershadersVisible}}) {
        if (flag == nullptr) continue;
        // Checkbox needs a plain bool, so the flag is loaded into a copy and stored back as 0 or 1
        // on each frame the tab is drawn.
        bool value = flag->load() != 0;
        ImGui::Checkbox(label, &value);
        noteControl(label);
        flag->exchange(value ? 1 : 0);
    }
    ImGui::NewLine();
    // Shows the API that was actually created, which can differ from the choice on the
    // Configuration tab until a restart.
    ImGui::Text("%s", apiName(setup_.createdAPI));
    ImGui::Text("Display Refresh Rate (OS): %d\n", static_cast<int>(services.displayRefreshRate));
    if (setup_.device != nullptr) {
        const rhi::DeviceDescription& description = setup_.device->get_description();
        const rhi::DeviceCapabilities& caps = setup_.device->get_capabilities();
        ImGui::Text("Vendor ID: 0x%08x", description.vendor);
        ImGui::Text("Driver Version: 0x%016llx", static_cast<unsigned long long>(description.driverVersion));
        ImGui::Text("Raytracing: %d", caps.raytracing ? 1 : 0);
        ImGui::Text("Raytracing State Update: %d", caps.raytracingStateUpdate ? 1 : 0);
        ImGui::Text("Sample Locations: %d", caps.sampleLocations ? 1 : 0);
        ImGui::Text("Descriptor Indexing: %d", caps.descriptorIndexing ? 1 : 0);
        ImGui::Text("Scalar Block Layout: %d", caps.scalarBlockLayout ? 1 : 0);
        ImGui::Text("Sampler Mirror Clamp To Edge: %d", caps.samplerMirrorClampToEdge ? 1 : 0);
        ImGui::Text("Present Wait: %d", caps.presentWait ? 1 : 0);
        ImGui::Text("Display Timing: %d", caps.displayTiming ? 1 : 0);
        ImGui::Text("Prefer HDR: %d", caps.preferHDR ? 1 : 0);
    }
}

// Turns the flags gathered during the frame into service calls and then clears them. A service
// that isn't set is skipped, but the edits stay in the shared objects.
void GameEditor::publishChanges(GraphicsState& state, std::int32_t samplesBefore) {
    UserConfiguration* user = state.shared().userConfiguration;
    const GameEditorServices& services = setup_.services;
    // The sample count is compared directly instead of relying on a flag, so other configuration
    // changes don't cause a multisampling update.
    if (user != nullptr && user->msaaSampleCount() != samplesBefore && services.updateMultisampling) {
        services.updateMultisampling();
    }
    if (user != nullptr && (changes_.configuration || changes_.resolution)) {
        state.userConfigChanged = true;
        // Runs before publishing, so the service receives the settings as validate leaves them.
        user->validate();
        if (services.publishUserConfiguration) services.publishUserConfiguration(*user, changes_.resolution);
    }
    if (changes_.hostOptions && state.shared().hostOptions != nullptr && services.publishHostOptions) {
        services.publishHostOptions(*state.shared().hostOptions);
    }
    if (changes_.toggles && state.shared().debugToggles != nullptr && services.publishToggles) {
        services.publishToggles(*state.shared().debugToggles);
    }
    changes_ = {};
}

}  // namespace Opal
