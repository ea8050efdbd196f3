// The debugger's record: picking calls under the cursor, seeding the free camera, highlight
// colours, and what a paused debugger does to screen updates and published workloads.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "opal/color_conversions.hpp"
#include "opal/graphics_state.hpp"
#include "opal/render_switches.hpp"
#include "opal/user_configuration.hpp"
#include "interpreter_fixture.hpp"
#include "support/test_rdram.hpp"

namespace test {
namespace {

using namespace Opal;

// A frame of one pair: a perspective projection (call 0: two triangles, call 1: one) and a
// rectangle projection (calls 0 and 1, the second one with inverted corners).
Workload pickingFrame() {
    Workload w;
    w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    w.framebufferPairCount = 1;
    FramebufferPair& pair = w.framebufferPairs[0];
    WorkloadDrawData& d = w.drawData;
    // Vertices 0-2: a big triangle at depth 0.5; 3-5: the same place at depth 2 (behind the far
    // plane); 6-8: a small triangle at depth 0.25.
    auto triangle = [&](float x, float y, float size, float z) {
        // The positions are already in screen space with w = 1, so picking can be tested without
        // any transform.
        d.screenPositions.push_back({x, y, z, 1});
        d.screenPositions.push_back({x + size, y, z, 1});
        d.screenPositions.push_back({x, y + size, z, 1});
    };
    triangle(0, 0, 100, 0.5f);
    triangle(0, 0, 100, 2.0f);
    triangle(5, 5, 20, 0.25f);
    // The far triangle comes first in call 0, so picking has to pass over a rejected triangle and
    // still look at the next one in the same call.
    d.faceIndices = {3, 4, 5, 0, 1, 2, 6, 7, 8};
    pair.addProjection(0, kProjectionPerspective);
    DrawCall twoTriangles;
    twoTriangles.triangleCount = 2;
    twoTriangles.faceIndicesStart = 0;
    pair.projections[0].addDrawCall(twoTriangles);
    DrawCall small;
    small.triangleCount = 1;
    // Counted in indices, not triangles: the two triangles before it take six.
    small.faceIndicesStart = 6;
    pair.projections[0].addDrawCall(small);
    pair.addProjection(0, kProjectionRectangle);
    DrawCall rect;
    // Rectangles are in quarter pixels, so this one covers 40 by 40 pixels.
    rect.rect = {0, 0, 40 * 4, 40 * 4};
    pair.projections[1].addDrawCall(rect);
    DrawCall inverted;
    inverted.rect = {40 * 4, 40 * 4, 0, 0};
    pair.projections[1].addDrawCall(inverted);
    return w;
}

// The cursor at (10, 10) is inside the small triangle, whose long edge is x + y = 30, inside the
// big one, whose edge is x + y = 100, and inside the 40-pixel rectangle. That makes three hits out
// of four calls.
TEST(DebuggerPick, ListsEveryCallUnderTheCursorNearestFirst) {
    const Workload w = pickingFrame();
    DebuggerState debugger;
    ASSERT_TRUE(debugger.pickCalls(w, {10.0f, 10.0f}));
    // The small triangle (0.25) before the rectangle (1 - 2/4 = 0.5 ties the big triangle, whose
    // far copy is skipped): the inverted rectangle is never hit.
    ASSERT_EQ(debugger.pickedCalls.size(), 3u);
    // A reference lists pair, projection and call, so {0, 0, 1} is the small triangle. The order
    // of the two tied calls behind it is left open.
    EXPECT_EQ(debugger.pickedCalls[0], (CallReference{0, 0, 1}));
    for (const CallReference& call : debugger.pickedCalls) EXPECT_NE(call, (CallReference{0, 1, 1}));

    // Outside every call nothing changes.
    const auto before = debugger.pickedCalls;
    // A miss returns false and keeps the earlier list, so clicking on empty space does not lose
    // the picked calls.
    EXPECT_FALSE(debugger.pickCalls(w, {300.0f, 200.0f}));
    EXPECT_EQ(debugger.pickedCalls, before);
}

TEST(DebuggerPick, LaterRectanglesAreNearerAndFaceIndicesPastTheListsStopTheCall) {
    Workload w = pickingFrame();
    w.framebufferPairs[0].projections[1].drawCalls[1].rect = {0, 0, 40 * 4, 40 * 4};
    // The frame has nine face indices, so a start of 1000 must end the call before anything is
    // read. The cursor at (30, 30) would miss the small triangle in any case, since 60 is past its
    // edge at 30.
    w.framebufferPairs[0].projections[0].drawCalls[1].faceIndicesStart = 1000;  // hostile
    DebuggerState debugger;
    ASSERT_TRUE(debugger.pickCalls(w, {30.0f, 30.0f}));
    ASSERT_EQ(debugger.pickedCalls.size(), 3u);  // the big triangle and both rectangles
    // A rectangle has no depth of its own and takes one from its place in the frame: the last of
    // four calls is number 3, so 1 - 3/4 = 0.25, in front of the earlier rectangle at 0.5.
    EXPECT_EQ(debugger.pickedCalls[0], (CallReference{0, 1, 1}));  // depth 1 - 3/4
}

TEST(DebuggerState, SelectingACallAsksForFocusAndDropsTheLoadAndTileSelections) {
    DebuggerState debugger;
    debugger.selectedLoadOperation = 3;
    debugger.selectedTextureTile = 4;
    // The call is selected without a workload at hand, so the reference is not checked and may
    // name nothing. Whether it still fits a frame is a separate question, put to exists.
    debugger.selectCall({1, 2, 3});
    EXPECT_EQ(debugger.selected, (CallReference{1, 2, 3}));
    EXPECT_EQ(debugger.selectedLoadOperation, -1);
    EXPECT_EQ(debugger.selectedTextureTile, -1);
    EXPECT_TRUE(debugger.focusPending);
    // The frame has one pair with two projections of two calls each. The three failing references
    // are each one past the end at a different level: call, projection and pair.
    const Workload w = pickingFrame();
    EXPECT_TRUE(DebuggerState::exists(w, {0, 1, 1}));
    EXPECT_FALSE(DebuggerState::exists(w, {0, 1, 2}));
    EXPECT_FALSE(DebuggerState::exists(w, {0, 2, 0}));
    EXPECT_FALSE(DebuggerState::exists(w, {1, 0, 0}));
}

TEST(DebuggerState, FreeCameraIsSeededFromTheProjectionsTransformsWithTheirLimits) {
    Workload w = pickingFrame();
    float4x4 view = identityMatrix();
    view[3] = {1, 2, 3, 1};
    float4x4 projection{};  // all terms zero: near, far and field of view take their minimums
    w.drawData.viewTransforms = {identityMatrix(), view};
    w.drawData.projTransforms = {identityMatrix(), projection};
    // Entry 0 holds identities, so a camera seeded from the wrong index would show up in the view
    // comparison.
    w.framebufferPairs[0].projections[0].transformsIndex = 1;
    DebuggerState debugger;
    // A nonzero start value makes the reset to 0 visible.
    debugger.camera.cameraWord = 7;
    debugger.enableFreeCamera(w, 0, 0);
    EXPECT_TRUE(debugger.camera.freeCameraEnabled);
    EXPECT_EQ(debugger.camera.cameraWord, 0u);
    EXPECT_EQ(debugger.camera.viewMatrix, view);
    // The view is a pure translation, so its inverse just negates the offset.
    EXPECT_EQ(debugger.camera.inverseViewMatrix[3], (float4{-1, -2, -3, 1}));
    // The lower limits also keep far above near, so a projection without usable terms still gives
    // a depth range that is not empty.
    EXPECT_EQ(debugger.camera.nearPlane, 0.00001f);
    EXPECT_EQ(debugger.camera.farPlane, 0.0001f);
    EXPECT_EQ(debugger.camera.fieldOfView, 0.01f);
}

TEST(DebuggerState, HighlightColoursFollowTheViewModesAndSpareTheHoveredCall) {
    Workload w = pickingFrame();
    WorkloadDrawData& d = w.drawData;
    d.rdpTiles.resize(2);
    d.rdpTiles[0].nativeSampler = 1;
    DrawCall& first = w.framebufferPairs[0].projections[0].drawCalls[0];
    DrawCall& second = w.framebufferPairs[0].projections[0].drawCalls[1];
    first.tileIndex = 0;
    first.tileCount = 2;  // one native tile of two
    // A recognisable colour set beforehand shows that the hovered call is skipped, not given some
    // other colour.
    second.highlightColor = 0x12345678;
    DebuggerState debugger;
    debugger.hovered = {0, 0, 1};
    debugger.viewNativeSamplers = true;
    debugger.applyHighlightColors(w);
    EXPECT_EQ(first.highlightColor, highlightColors().someNative);
    EXPECT_EQ(second.highlightColor, 0x12345678u);
    // The rectangle has no tiles, which gets a colour of its own instead of counting as a call
    // without native samplers.
    EXPECT_EQ(w.framebufferPairs[0].projections[1].drawCalls[0].highlightColor, highlightColors().noTiles);

    // Transform groups colour 3D calls by the group of their lowest matrix; the same group
    // always gets the same colour, id 0 is grey, and 2D calls get none.
    debugger.viewNativeSamplers = false;
    debugger.viewTransformGroups = true;
    d.matrixGroups.resize(2);
    d.matrixGroups[0].id = 0;
    d.matrixGroups[1].id = 42;
    // Two lookups lead to the colour: matrix 1 maps to group 1, whose id is 42. Changing
    // minWorldMatrix to 0 further down leads to id 0 by the same path.
    d.worldGroupIndices = {0, 1};
    first.minWorldMatrix = 1;
    debugger.applyHighlightColors(w);
    // The expected colour repeats the generator from the group id. The order of the two draws
    // matters, because the second one, r2, sets red (0.25 to 1) and the first sets green (up to
    // 0.25).
    std::uint32_t seed = 42;
    const float r1 = randomUnitFloat(seed);
    const float r2 = randomUnitFloat(seed);
    EXPECT_EQ(first.highlightColor, packRGBA8({0.25f + 0.75f * r2, 0.25f * r1, 0.0f, 0.5f}));
    // The 2D call still carried the colour of the sampler view, so each pass has to write 0 for
    // calls it does not highlight.
    EXPECT_EQ(w.framebufferPairs[0].projections[1].drawCalls[0].highlightColor, 0u);
    first.minWorldMatrix = 0;
    debugger.applyHighlightColors(w);
    EXPECT_EQ(first.highlightColor, highlightColors().ungrouped);
}

TEST(DrawCallPresetEditor, OpeningWithADrawCallMakesATemplateThatComparesEverything) {
    DrawCallPresetEditor editor;
    EXPECT_TRUE(editor.templatePreset.enabled);
    EXPECT_STREQ(editor.title.data(), "Draw call library");
    DrawCallKey key;
    // Two fields away from their defaults make sure that a filter left untouched would hash
    // differently from the key.
    key.tmemHashes[0] = 9;
    key.combineL = 5;
    editor.openWithDrawCall(key);
    EXPECT_EQ(hashDrawCallKey(editor.templatePreset.filter), hashDrawCallKey(key));
    // A mask with all bits set compares every bit of its field, so the template starts out
    // matching this draw call closely and can be loosened by clearing bits.
    EXPECT_EQ(editor.templatePreset.mask.attribute, ~std::uint64_t{0});
    EXPECT_EQ(editor.templatePreset.mask.otherModeL, 0xFFFFFFFFu);
    EXPECT_TRUE(editor.pending);
}

// Queues that keep what the paused path asks of them.
class PausingWorkloadQueue : public WorkloadQueueInterface {
public:
    Workload& writeSlot() override { return slots[write]; }
    // Publishes the slot just filled and flips write between 0 and 1, so last points to the slot
    // that is not being written. That holds until the next push, after which the writer returns to
    // this slot.
    void push() override {
        last = &slots[write];
        write ^= 1;
    }
    Workload* lastPublished() override { return last; }
    // Nothing runs in the background here, so waiting returns at once and the id is kept for the
    // test to check.
    void waitUntilProcessed(std::uint64_t id) override { waitedFor.push_back(id); }
    void skipToLatest() override { ++skips; }

    std::array<Workload, 2> slots;
    std::size_t write = 0;
    Workload* last = nullptr;
    std::vector<std::uint64_t> waitedFor;
    int skips = 0;
};

// Keeps a copy of each pushed record so that tests can look back at them. Changes made through
// lastPushed go into the stored copy and not into slot, which is how a paused update becomes
// visible without a new push.
class PausingPresentQueue : public PresentQueueInterface {
public:
    PresentRecord& writeSlot() override { return slot; }
    void push() override { pushed.push_back(slot); }
    bool presentsFromRDRAM() const override { return false; }
    // The pointer leads into a vector, so a later push may invalidate it.
    PresentRecord* lastPushed() override { return pushed.empty() ? nullptr : &pushed.back(); }
    void waitUntilPresented(std::uint64_t id) override { waitedFor.push_back(id); }
    void skipToLatest() override { ++skips; }

    PresentRecord slot;
    std::vector<PresentRecord> pushed;
    std::vector<std::uint64_t> waitedFor;
    int skips = 0;
};

// Stands in for the inspector and counts the frames it is asked to draw. With resumeOnFrame set it
// clears the pause from inside drawFrame, which is the point where a user would press resume.
class CountingInspector : public InspectorFrames {
public:
    bool hostDrawsInterface() const override { return hostUI; }
    void drawFrame(GraphicsState& state) override {
        ++frames;
        if (resumeOnFrame) state.debugger.paused = false;
    }
    bool hostUI = false;
    bool resumeOnFrame = false;
    int frames = 0;
};

class PausedDebugger : public ::testing::Test {
protected:
    // One row of 320 two-byte pixels past 0x100000, which is 0x100280.
    static constexpr std::uint32_t kOrigin = 0x100000 + 320 * 2;

    // Setup happens in the body because the queues, options and inspector are declared after state
    // and are not constructed until all member initialisers have run.
    PausedDebugger() {
        state.setWorkloadQueue(&workloads);
        state.setPresentQueue(&presents);
        Opal::GraphicsStateSetup setup;
        setup.hostOptions = &enhancements;
        setup.userConfiguration = &user;
        setup.inspector = &inspector;
        state.setup(setup);
    }

    TestRdram memory;
    std::uint32_t mi = 0;
    GraphicsState state{memory.base(), &mi, nullptr};
    PausingWorkloadQueue workloads;
    PausingPresentQueue presents;
    HostOptions enhancements;
    UserConfiguration user;
    CountingInspector inspector;
};

TEST_F(PausedDebugger, FlushesCopyTheViewsAndCameraAndBuildFramesOnlyWhenSomethingDrawsThem) {
    state.debugger.view.viewFramebuffer = 0;
    state.debugger.view.viewDrawCall = 5;
    state.debugger.camera.freeCameraEnabled = true;
    state.debugger.camera.nearPlane = 3.0f;
    // With neither a host interface nor developer mode there is nothing to draw into, so the
    // inspector gets no frame, but the view and camera still travel with the published workload.
    // The first flush is numbered 1.
    state.flush();
    EXPECT_EQ(inspector.frames, 0);
    ASSERT_NE(workloads.last, nullptr);
    EXPECT_EQ(workloads.last->debuggerView, state.debugger.view);
    EXPECT_EQ(workloads.last->debuggerCamera, state.debugger.camera);
    EXPECT_FALSE(workloads.last->rerender);
    EXPECT_EQ(workloads.last->workloadId, 1u);

    // Either condition is enough by itself: first the host interface alone, then developer mode
    // alone, adds one frame per flush.
    inspector.hostUI = true;
    state.flush();
    EXPECT_EQ(inspector.frames, 1);
    inspector.hostUI = false;
    user.developerMode = true;
    state.flush();
    EXPECT_EQ(inspector.frames, 2);
}

TEST_F(PausedDebugger, APausedScreenUpdateShowsTheLastFrameAgainUnderNewNumbers) {
    const VideoInterfaceRegisters r = ntsc(2, kOrigin);
    // The flush publishes workload 1 and the update pushes present 1. The paused update below has
    // these two records to show again.
    state.flush();
    state.updateScreen(r, false);
    ASSERT_EQ(presents.pushed.size(), 1u);
    EXPECT_FALSE(presents.pushed[0].overrideValid);

    state.debugger.paused = true;
    state.debugger.view.viewFramebuffer = 0;
    state.debugger.view.viewFramebufferAddress = 0x123400;
    memory.base()[0x100000] ^= 0xFF;  // a change that would present without the pause
    // The pause pushes nothing new: the count stays at 1 and the last present and workload are
    // changed in place to number 2. Since they are reused, the waits name the old number 1, and
    // each queue is told once to skip to the latest.
    state.updateScreen(r, false);
    EXPECT_EQ(inspector.frames, 0);  // neither developer mode nor a host interface
    ASSERT_EQ(presents.pushed.size(), 1u);
    const PresentRecord& again = presents.pushed[0];
    EXPECT_TRUE(again.represent);
    EXPECT_EQ(again.presentId, 2u);
    EXPECT_EQ(again.workloadId, 2u);
    // The override comes from the debugger's view, which has framebuffer 0 selected; the first
    // update, made before that, had none.
    EXPECT_TRUE(again.overrideValid);
    EXPECT_EQ(again.overrideAddress, 0x123400u);
    EXPECT_TRUE(workloads.last->rerender);
    EXPECT_EQ(workloads.last->workloadId, 2u);
    EXPECT_EQ(workloads.waitedFor, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(presents.waitedFor, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(workloads.skips, 1);
    EXPECT_EQ(presents.skips, 1);

    // Forced updates pass the pause; an inspector frame that resumes lets the update go on.
    state.updateScreen(r, true);
    EXPECT_EQ(presents.pushed.size(), 2u);
    // Changes the picture again, so an ordinary update has something new to present after the
    // forced one.
    memory.base()[0x100000] ^= 0xFF;
    user.developerMode = true;
    inspector.resumeOnFrame = true;
    // Developer mode lets the paused update draw an inspector frame, and that frame clears the
    // pause. The flag is read again afterwards, so the same call goes on to push a normal third
    // record.
    state.updateScreen(r, false);
    EXPECT_EQ(inspector.frames, 1);
    EXPECT_FALSE(state.debugger.paused);
    EXPECT_EQ(presents.pushed.size(), 3u);
    EXPECT_FALSE(presents.pushed.back().represent);
}

}  // namespace
}  // namespace test
