// The graphics state's developer windows on a headless ImGui context: publication after a frame,
// the debugger's pause key, the right-click pick and its call list, "Create draw call mod" into the
// preset window, and the free camera's mouse step.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "fake_texture_packs.hpp"
#include "scripted_file_dialog.hpp"

#include "opal/inspector/game_editor.hpp"
#include "opal/render_switches.hpp"
#include "renderer/interpreter/interpreter_fixture.hpp"
#include "support/test_rdram.hpp"

namespace test {
namespace {

using namespace Opal;

// A tall display: every control of a tab stays inside it. The 320 x 240 frame is shown 640 x 480,
// centred: framebuffer pixel (x, y) is display point (2x, kTop + 2y).
constexpr float kWidth = 640.0f, kHeight = 2400.0f, kTop = (kHeight - 480.0f) / 2;

class GameEditorWindows : public ::testing::Test {
protected:
    GameEditorWindows() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        for (int key = 0; key < ImGuiKey_COUNT; key++) io.KeyMap[key] = 400 + key;
        io.Fonts->Build();
        GraphicsStateSetup setup;
        setup.userConfiguration = &user;
        setup.debugToggles = &emulator;
        setup.hostOptions = &enhancements;
        state.setup(setup);
        GameEditor::Setup editorSetup;
        editorSetup.services.publishHostOptions = [this](const HostOptions&) { ++hostPublications; };
        editorSetup.services.publishToggles = [this](const DebugToggles&) { ++togglePublications; };
        editorSetup.services.publishUserConfiguration = [this](const UserConfiguration&, bool) { ++userPublications; };
        editorSetup.services.texturePacks = &packs;
        editorSetup.services.shaderText = [](const RenderParams&) {
            return std::pair<std::string, std::string>{"vertex text", "pixel text"};
        };
        editor.emplace(std::move(editorSetup));
        state.lastVI = ntsc(2, 0x100000 + 640);
    }
    ~GameEditorWindows() override { ImGui::DestroyContext(context); }

    void frame() {
        ImGui::NewFrame();
        // A tall editor window on the right, so every control of a tab can be clicked, and the
        // preset window below the picture's top left.
        ImGui::SetNextWindowPos(ImVec2(kWidth / 2, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth / 2, kHeight));
        ImGui::Begin("Game editor");
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(0, 300));
        ImGui::SetNextWindowSize(ImVec2(300, 170));
        ImGui::Begin("Draw call library");
        ImGui::End();
        editor->drawDeveloperWindows(state, false);
        ImGui::Render();
        editor->publishChanges(state, user.msaaSampleCount());
    }
    void press(int button, ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame();
        io.MouseDown[button] = true;
        frame();
        io.MouseDown[button] = false;
        frame();
    }
    void click(const std::string& label) {
        frame();
        const std::optional<std::array<float, 4>> r = editor->controlRect(label);
        ASSERT_TRUE(r.has_value()) << label << " was not drawn";
        press(0, ImVec2(((*r)[0] + (*r)[2]) / 2, ((*r)[1] + (*r)[3]) / 2));
    }
    // Brings a tab of the "Game editor" forward (a headless click does not reach the tab bar).
    void selectTab(const char* name) {
        frame();
        ImGuiWindow* window = ImGui::FindWindowByName("Game editor");
        ASSERT_NE(window, nullptr);
        ImGuiTabBar* tabs = ImGui::GetCurrentContext()->TabBars.GetByKey(ImHashStr("##tabs", 0, window->ID));
        ASSERT_NE(tabs, nullptr);
        for (const ImGuiTabItem& tab : tabs->Tabs) {
            if (std::string(tabs->GetTabName(&tab)) == name) tabs->NextSelectedTabId = tab.ID;
        }
        frame();
    }
    // A frame of one rectangle projection whose call covers framebuffer pixels 0..40.
    void stageRectangleFrame() {
        Workload& w = state.workload();
        w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        w.framebufferPairCount = 1;
        FramebufferPair& pair = w.framebufferPairs[0];
        pair.addProjection(0, kProjectionRectangle);
        DrawCall call;
        call.rect = {0, 0, 320 * 4, 240 * 4};
        call.colorCombiner = {0xFC000001u, 0x2u};
        call.otherMode = {3, 4};
        pair.projections[0].addDrawCall(call);
    }

    ImGuiContext* context = nullptr;
    TestRdram memory;
    std::uint32_t mi = 0;
    GraphicsState state{memory.base(), &mi, nullptr};
    UserConfiguration user;
    DebugToggles emulator;
    HostOptions enhancements;
    FakeTexturePacks packs;
    ScriptedFileDialog dialog;
    std::optional<GameEditor> editor;
    int hostPublications = 0, togglePublications = 0, userPublications = 0;
};

TEST_F(GameEditorWindows, OnlyOptionsOutsideTheSharedRecordArePublishedAfterTheFrame) {
    click("Force Branch");
    EXPECT_TRUE(enhancements.f3dexForceBranch);
    EXPECT_EQ(hostPublications, 0);  // read in place, nothing to publish
    click("Scale LOD");
    EXPECT_TRUE(enhancements.textureScaleLOD);
    EXPECT_EQ(hostPublications, 1);
    click("Render to RAM");
    EXPECT_FALSE(emulator.renderToRAM);  // on by default: the click turns it off
    EXPECT_EQ(togglePublications, 1);
    EXPECT_EQ(userPublications, 0);
    EXPECT_FALSE(state.userConfigChanged);
}

// The render switches: the two ubershader bytes the workload thread reads follow their
// checkboxes, and a choice of "Hardware Resolve" sets the library's option at once (and is a
// configuration change, published after the frame).
TEST_F(GameEditorWindows, UbershaderSwitchesAndHardwareResolveReachTheirSettings) {
    std::atomic<std::uint8_t> only{0}, visible{0};
    std::vector<bool> resolves;
    GameEditor::Setup setup;
    setup.services.ubershadersOnly = &only;
    setup.services.ubershadersVisible = &visible;
    setup.services.setHardwareResolve = [&resolves](bool enabled) { resolves.push_back(enabled); };
    setup.services.publishUserConfiguration = [this](const UserConfiguration&, bool) { ++userPublications; };
    editor.emplace(std::move(setup));
    selectTab("Render");
    click("Ubershaders Only");
    EXPECT_EQ(only.load(), 1u);
    EXPECT_EQ(visible.load(), 0u);
    click("Ubershaders Visible");
    click("Ubershaders Only");
    EXPECT_EQ(only.load(), 0u);
    EXPECT_EQ(visible.load(), 1u);

    selectTab("Configuration");
    click("Hardware Resolve");
    click("Hardware Resolve/Disabled");
    EXPECT_EQ(user.hardwareResolve, UserConfiguration::HardwareResolve::Disabled);
    click("Hardware Resolve");
    click("Hardware Resolve/Enabled");
    EXPECT_EQ(resolves, (std::vector<bool>{false, true}));
    EXPECT_EQ(userPublications, 2);
    EXPECT_TRUE(state.userConfigChanged);
}

// On first use (no saved layout) the library window has a place of its own beside the editor,
// never over its configuration tab, and both stay on the program's 1280 x 720 display.
TEST_F(GameEditorWindows, TheDrawCallLibraryFirstOpensBesideTheEditorNotOverIt) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    for (int i = 0; i < 3; i++) {
        ImGui::NewFrame();
        editor->drawDeveloperWindows(state, i == 0);
        ImGui::Render();
    }
    const ImGuiWindow* configuration = ImGui::FindWindowByName("Game editor");
    const ImGuiWindow* library = ImGui::FindWindowByName("Draw call library");
    ASSERT_NE(configuration, nullptr);
    ASSERT_NE(library, nullptr);
    const ImRect display(ImVec2(0, 0), io.DisplaySize);
    for (const ImGuiWindow* window : {configuration, library}) {
        SCOPED_TRACE(window->Name);
        EXPECT_TRUE(display.Contains(window->Rect()));
        EXPECT_GE(window->Size.x, 300.0f);
        EXPECT_GE(window->Size.y, 200.0f);
    }
    EXPECT_FALSE(configuration->Rect().Overlaps(library->Rect()))
        << "editor at " << configuration->Pos.x << "," << configuration->Pos.y << " size " << configuration->Size.x
        << "x" << configuration->Size.y << "; library at " << library->Pos.x << "," << library->Pos.y << " size "
        << library->Size.x << "x" << library->Size.y;
}

TEST_F(GameEditorWindows, F4PausesAndResumesFromTheDebuggerTab) {
    state.debugger.focusPending = true;  // a selection brings the debugger tab forward
    frame();
    frame();
    EXPECT_FALSE(state.debugger.focusPending);
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[61] = true;
    frame();
    io.KeysDown[61] = false;
    frame();
    EXPECT_TRUE(state.debugger.paused);
    click("Pause (F4)");
    EXPECT_FALSE(state.debugger.paused);
}

TEST_F(GameEditorWindows, ARightClickOnTheImageListsTheCallsUnderItAndAClickSelectsOne) {
    stageRectangleFrame();
    press(1, ImVec2(20, kTop + 20));  // framebuffer pixel (10, 10)
    EXPECT_EQ(state.debugger.pickedCalls, (std::vector<CallReference>{{0, 0, 0}}));
    click("Framebuffers #0 - Rectangle #0 - Call #0");
    EXPECT_EQ(state.debugger.selected, (CallReference{0, 0, 0}));
    frame();
    EXPECT_TRUE(state.debugger.pickedCalls.empty());  // emptied once the list is found closed

    // A right-click over an interface window picks nothing.
    press(1, ImVec2(kWidth * 0.75f, kTop + 20));
    EXPECT_TRUE(state.debugger.pickedCalls.empty());
}

TEST_F(GameEditorWindows, CreateDrawCallModFillsTheTemplateThatTheLibraryWindowTurnsIntoAPreset) {
    stageRectangleFrame();
    state.debugger.selectCall({0, 0, 0});  // brings the tab forward, then opens the way to the call
    frame();
    click("Create draw call mod");
    const DrawCallPresetEditor& presets = state.drawCallPresetEditor;
    EXPECT_TRUE(presets.pending);
    EXPECT_EQ(presets.templatePreset.filter.combineL, 0xFC000001u);
    EXPECT_EQ(presets.templatePreset.filter.otherModeH, 4u);
    EXPECT_EQ(presets.templatePreset.mask.attribute, ~std::uint64_t{0});
    EXPECT_FALSE(presets.focusRequested);  // the preset window was brought forward
    click("Create");  // without a name nothing is made
    EXPECT_TRUE(state.drawCallPresets.presets.empty());
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(GameEditorWindows, DumpTMEMSavesTheCachedTexturesBytesWhole) {
    stageRectangleFrame();
    Workload& w = state.workload();
    w.id = 77;
    DrawCallTile tile;
    tile.tmemHash = 0xABCD;
    w.drawData.drawCallTiles.push_back(tile);
    DrawCall& call = w.framebufferPairs[0].projections[0].drawCalls[0];
    call.tileIndex = static_cast<std::uint32_t>(w.drawData.drawCallTiles.size() - 1);
    call.tileCount = 1;
    packs.tmem[0xABCD] = {0, 1, 2, 0x0A, 0x0D, 0xFF};  // bytes a text stream would change
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "tmem_dump";
    std::filesystem::create_directories(folder);
    dialog.answers = {folder / "tile.bin"};
    state.debugger.selectCall({0, 0, 0});
    state.debugger.selectedTextureTile = static_cast<std::int32_t>(call.tileIndex);  // opens the tile
    frame();
    click("Dump TMEM");
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].filters[0].name, "BIN Files");
    EXPECT_EQ(fileText(folder / "tile.bin"), std::string("\0\1\2\x0A\x0D\xFF", 6));
    EXPECT_EQ(packs.tmemReads.back(), (std::pair<std::uint64_t, std::uint64_t>{0xABCD, 77}));

    // A texture the cache no longer holds asks for no file.
    packs.tmem.clear();
    click("Dump TMEM");
    EXPECT_EQ(dialog.requests.size(), 1u);
}

TEST_F(GameEditorWindows, ShaderDumpsWriteThePixelOrTheVertexText) {
    stageRectangleFrame();
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "shader_dump";
    std::filesystem::create_directories(folder);
    dialog.answers = {folder / "ps.hlsl", folder / "vs.hlsl"};
    state.debugger.selectCall({0, 0, 0});
    frame();
    click("Dump Pixel Shader");
    click("Dump Vertex Shader");
    EXPECT_EQ(fileText(folder / "ps.hlsl"), "pixel text");
    EXPECT_EQ(fileText(folder / "vs.hlsl"), "vertex text");
    EXPECT_EQ(dialog.requests[1].filters[0].pattern, "hlsl");
    click("Dump Pixel Shader");  // cancelled: nothing written, nothing else asked
    EXPECT_EQ(dialog.requests.size(), 3u);
}

TEST_F(GameEditorWindows, HoveringTheS2DHeaderTintsTheCallsOfEveryCommand) {
    stageRectangleFrame();
    Workload& w = state.workload();
    Projection& projection = w.framebufferPairs[0].projections[0];
    projection.addDrawCall(DrawCall{});
    projection.addDrawCall(DrawCall{});
    w.tileOverrideRecords.push_back({0, 0, 1, 1, 0x55});
    w.tileOverrideRecords.push_back({0, 0, 9, 4, 0x66});  // past the projection's calls: ignored
    state.debugger.focusPending = true;  // brings the debugger tab forward
    frame();
    frame();
    const auto r = editor->controlRect("S2D Commands");
    ASSERT_TRUE(r.has_value());
    ImGui::GetIO().MousePos = ImVec2(((*r)[0] + (*r)[2]) / 2, ((*r)[1] + (*r)[3]) / 2);
    frame();
    EXPECT_NE(projection.drawCalls[0].highlightColor, highlightColors().hovered);
    EXPECT_EQ(projection.drawCalls[1].highlightColor, highlightColors().hovered);
    EXPECT_NE(projection.drawCalls[2].highlightColor, highlightColors().hovered);
    // Open, each command shows the replacement block of its texture hash.
    click("S2D Commands");
    EXPECT_TRUE(editor->controlRect("Command #1").has_value());
}

TEST_F(GameEditorWindows, AWarningSelectsTheCallWhoseRangeHoldsItsIndex) {
    stageRectangleFrame();
    Workload& w = state.workload();
    Projection& projection = w.framebufferPairs[0].projections[0];
    DrawCall second;
    second.loadIndex = 4;
    second.loadCount = 2;
    projection.addDrawCall(second);
    w.warnings.push_back({kWarningLoad, "load 5", {5, 0, 0}});
    w.warnings.push_back({kWarningTextureTile, "tile 9", {9, 0, 0}});  // in no call's range
    w.warnings.push_back({kWarningBlender, "blender", {0, 0, 0}});
    state.debugger.focusPending = true;  // brings the debugger tab forward
    frame();
    click("Warnings");
    click("load 5");
    EXPECT_EQ(state.debugger.selected, (CallReference{0, 0, 1}));
    EXPECT_EQ(state.debugger.selectedLoadOperation, 5);
    state.debugger.selected = {};
    click("tile 9");
    EXPECT_EQ(state.debugger.selected, (CallReference{}));
    EXPECT_EQ(state.debugger.selectedTextureTile, -1);
    click("blender");
    EXPECT_EQ(state.debugger.selectedLoadOperation, -1);
}

TEST_F(GameEditorWindows, GeometryOfACallIsShownOnlyWhereTheFrameHoldsIt) {
    // A perspective call whose face indices, vertices and matrices mostly lie past the frame's
    // lists, and a rectangle call whose raw vertices do: opening their geometry reads nothing outside.
    Workload& w = state.workload();
    w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    w.framebufferPairCount = 1;
    FramebufferPair& pair = w.framebufferPairs[0];
    pair.addProjection(0, kProjectionPerspective);
    pair.addProjection(0, kProjectionRectangle);
    WorkloadDrawData& d = w.drawData;
    d.faceIndices = {0, 5000000, 0xFFFFFFFFu};
    d.positions.resize(3), d.texcoords.resize(2), d.normColBytes.resize(4), d.viewProjIndices.resize(1);
    d.worldIndices.resize(1), d.fogIndices.resize(1), d.lightIndices.resize(1), d.lightCounts.resize(1);
    d.lookAtIndices.resize(1), d.transformedPositions.resize(1), d.screenPositions.resize(1);
    DrawCall perspective;
    perspective.triangleCount = 0x40000000u;
    perspective.minWorldMatrix = 0;
    perspective.maxWorldMatrix = 0xFFFF;
    pair.projections[0].addDrawCall(perspective);
    DrawCall rectangle;
    rectangle.triangleCount = 0x7FFFFFFFu;
    rectangle.rawVertexStart = 0xFFFFFFF0u;
    pair.projections[1].addDrawCall(rectangle);
    for (const std::uint32_t projection : {0u, 1u}) {
        state.debugger.selectCall({0, projection, 0});
        frame();
        for (const char* node : {"Vertex contents", "Min/Max model matrix", "Triangle contents"}) {
            frame();
            if (editor->controlRect(node).has_value()) click(node);
        }
    }
    EXPECT_TRUE(editor->controlRect("Triangle contents").has_value());
    EXPECT_TRUE(editor->controlRect("Vertex contents").has_value());
}

TEST(FreeCamera, MiddleDragsMoveOrTurnTheCameraUnlessTheInterfaceHasTheMouse) {
    struct Case {
        bool ctrl, alt, wantsMouse;
        std::array<float, 3> translation;  // expected view translation after a drag of one display width
        bool turned;
    };
    const Case cases[] = {
        {false, false, false, {199.8f, 0.0f, 0.0f}, false},
        {true, true, false, {0.0f, 0.0f, 199.8f}, false},  // Ctrl wins
        {false, true, false, {0.0f, 0.0f, 0.0f}, true},
        {false, false, true, {0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        DebuggerCamera camera;
        camera.freeCameraEnabled = true;
        camera.inverseViewMatrix = identityMatrix();
        std::array<std::int32_t, 2> previous{100, 50};
        updateFreeCamera(camera, previous, {740, 50}, {640, 480}, true, c.wantsMouse, c.ctrl, c.alt);
        EXPECT_EQ(previous, (std::array<std::int32_t, 2>{740, 50}));  // followed in every case
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.viewMatrix[3][i], c.translation[i], 1e-3f) << c.ctrl << c.alt;
        EXPECT_EQ(std::abs(camera.viewMatrix[0][0] - std::cos(5.0f)) < 1e-5f, c.turned) << c.alt;
    }
}

}  // namespace
}  // namespace test
