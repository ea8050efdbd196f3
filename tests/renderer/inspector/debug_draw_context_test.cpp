// The debug-drawing context's frame cycle (key edges, cull planes, emptied lists) and its
// back-to-front sort into draw lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "opal/inspector/debug_draw_context.hpp"

using namespace Opal;

namespace {

// One primitive of kind whose vertices all lie at distance d along x from the origin.
void primitiveAt(DebugDrawContext& context, DebugPrimitive kind, float d) {
    // All vertices coincide, so the distance used for sorting is the same whichever vertices it is
    // taken from. Exactly one primitive's worth is sent, since an incomplete one would be dropped.
    context.begin(kind);
    for (std::uint32_t v = 0; v < debugPrimitiveVertexCount(kind); ++v) context.vertex(d, 0.0f, 0.0f);
    context.end();
}

struct DrawRun {
    std::uint32_t layer;
    DebugPrimitive kind;
    std::uint32_t vertices;
    float firstX;
};
// Flattens the draw lists into values that are easy to compare. It reads vertices[0] of each list
// without a check, so it relies on the context never handing out an empty list.
std::vector<DrawRun> runs(const DebugDrawContext& context) {
    std::vector<DrawRun> out;
    for (const DebugDrawList& list : context.drawLists()) {
        out.push_back({list.layerId, list.kind, list.vertexCount, list.vertices[0].x});
    }
    return out;
}

}  // namespace

TEST(DebugDrawContext, AnEmptyFrameWithDefaultInputsEndsWithNothing) {
    DebugDrawContext context;
    // Repeated so that anything wrongly carried over from one frame to the next would show up.
    for (int frame = 0; frame < 3; ++frame) {
        context.newFrame();
        EXPECT_EQ(context.activeCullPlaneCount(), 0u);
        EXPECT_EQ(context.interactionMode(), 0u);
        context.endFrame();
        EXPECT_TRUE(context.frameEnded());
        EXPECT_TRUE(context.primitivesSorted());
        EXPECT_TRUE(context.drawLists().empty());
        EXPECT_TRUE(context.textDrawLists().empty());
    }
    // The default view direction (zero) stays zero rather than becoming NaN; others are normalised.
    for (float c : context.viewDirection()) EXPECT_EQ(c, 0.0f);
    // The length of (3, 0, 4) is 5, which gives 0.6 and 0.8. Inputs are picked up by newFrame, so
    // they have to be set before it.
    context.inputs.viewDirection = {3.0f, 0.0f, 4.0f};
    context.newFrame();
    EXPECT_FLOAT_EQ(context.viewDirection()[0], 0.6f);
    EXPECT_FLOAT_EQ(context.viewDirection()[2], 0.8f);
}

TEST(DebugDrawContext, KeyEdgesSetTheInteractionModeOnce) {
    DebugDrawContext context;
    // One frame's key states, indexed by key number, with the mode and local flag expected after
    // newFrame. Index 0 is not pressed in any step.
    struct Step {
        std::array<bool, 5> keys;
        std::uint32_t mode;
        bool local;
    };
    // All steps run on one context, so a row's key edges depend on the row before it and the rows
    // cannot be reordered. Key 4 selects mode 0, key 2 mode 1 and key 3 mode 2, while key 1
    // toggles the local flag. Releasing keys changes neither.
    const Step steps[] = {
        {{false, false, true, false, false}, 1, false},  // key 2 pressed: mode 1
        {{false, false, true, false, false}, 1, false},  // held: nothing new
        {{false, false, true, true, false}, 2, false},   // key 3 pressed while 2 is held
        {{false, true, false, false, true}, 0, true},    // key 4 and key 1: mode 0, local toggled
        {{false, true, true, false, true}, 1, true},     // key 2 again; 4 and 1 held
        {{false, false, false, false, false}, 1, true},
        {{false, false, true, false, true}, 0, true},    // 4 and 2 at once: 4 wins
        {{false, true, false, false, false}, 0, false},  // key 1 again toggles back
    };
    int i = 0;
    for (const Step& step : steps) {
        context.inputs.keys = step.keys;
        context.newFrame();
        EXPECT_EQ(context.interactionMode(), step.mode) << "step " << i;
        EXPECT_EQ(context.localFlag(), step.local) << "step " << i;
        // The depth is back at the largest float after each newFrame, whatever the keys did.
        EXPECT_EQ(context.interactionDepth(), std::numeric_limits<float>::max());
        context.endFrame();
        ++i;
    }
}

TEST(DebugDrawContext, FinitePlanesAreActiveAndTheFirstIsSkippedWhenOrthographic) {
    DebugDrawContext context;
    context.inputs.cullPlanes[0] = {1, 0, 0, 5};
    context.inputs.cullPlanes[3] = {0, 1, 0, -2};
    // An infinite fourth component marks this plane as unused, so only planes 0 and 3 are counted.
    context.inputs.cullPlanes[5] = {0, 0, 1, -std::numeric_limits<float>::infinity()};
    context.newFrame();
    EXPECT_EQ(context.activeCullPlaneCount(), 2u);
    // The planes stay in inputs between frames; only plane 0 drops out, taking the count from 2 to
    // 1.
    context.inputs.orthographic = true;
    context.newFrame();
    EXPECT_EQ(context.activeCullPlaneCount(), 1u);
}

TEST(DebugDrawContext, UnsortedListsComeInLayerAndKindOrderAndAreEmptiedEachFrame) {
    DebugDrawContext context;
    context.newFrame();
    primitiveAt(context, DebugPrimitive::Points, 1.0f);
    context.pushLayer(7);
    primitiveAt(context, DebugPrimitive::Lines, 2.0f);
    context.text(0, 0, 0, "seven");
    context.popLayer();
    // Submitted after the layer is popped, so it belongs to layer 0 again. Its list still comes
    // before the points sent first, because kind decides the order within a layer, not submission.
    primitiveAt(context, DebugPrimitive::Triangles, 3.0f);
    context.begin(DebugPrimitive::Lines);  // an unfinished line is dropped
    context.vertex(9, 9, 9);
    context.end();
    context.endFrame();
    const std::vector<DrawRun> got = runs(context);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, DebugPrimitive::Triangles);
    EXPECT_EQ(got[0].layer, 0u);
    EXPECT_EQ(got[1].kind, DebugPrimitive::Points);
    EXPECT_EQ(got[2].layer, 7u);
    EXPECT_EQ(got[2].vertices, 2u);
    ASSERT_EQ(context.textDrawLists().size(), 1u);
    const DebugTextDrawList& texts = context.textDrawLists()[0];
    EXPECT_EQ(texts.layerId, 7u);
    // Texts share one character buffer, and each is found by its offset as a null-terminated
    // string.
    EXPECT_STREQ(texts.buffer + texts.texts[0].offset, "seven");

    context.newFrame();
    context.endFrame();
    EXPECT_TRUE(context.drawLists().empty());
    EXPECT_TRUE(context.textDrawLists().empty());
}

TEST(DebugDrawContext, SortedPrimitivesComeFarthestFirstAndNeighboursOfOneKindShareAList) {
    DebugDrawContext context;
    context.newFrame();
    // Sorting is a pushed state that applies to the primitives submitted while it is on; the
    // sorted lists are read after endFrame.
    context.pushSorting(true);
    primitiveAt(context, DebugPrimitive::Lines, 1.0f);
    primitiveAt(context, DebugPrimitive::Triangles, 5.0f);
    primitiveAt(context, DebugPrimitive::Points, 3.0f);
    primitiveAt(context, DebugPrimitive::Triangles, 4.0f);
    primitiveAt(context, DebugPrimitive::Lines, 2.0f);
    context.popSorting();
    context.endFrame();
    const std::vector<DrawRun> got = runs(context);
    // Farthest first the order is triangles at 5 and 4, the point at 3, then lines at 2 and 1:
    // five primitives in three lists.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, DebugPrimitive::Triangles);  // 5 and 4: one list of two triangles
    EXPECT_EQ(got[0].vertices, 6u);
    EXPECT_EQ(got[0].firstX, 5.0f);
    EXPECT_EQ(got[1].kind, DebugPrimitive::Points);
    EXPECT_EQ(got[2].kind, DebugPrimitive::Lines);  // 2 then 1
    EXPECT_EQ(got[2].vertices, 4u);
    EXPECT_EQ(got[2].firstX, 2.0f);
    // Vertices 0 and 1 belong to the line at 2, so vertex 2 is the first of the line at 1.
    EXPECT_EQ(context.drawLists()[2].vertices[2].x, 1.0f);
}

TEST(DebugDrawContext, EqualKeysStayWithTheKindTakenLastAndEachLayerStartsAList) {
    DebugDrawContext context;
    context.newFrame();
    context.pushSorting(true);
    primitiveAt(context, DebugPrimitive::Lines, 5.0f);
    primitiveAt(context, DebugPrimitive::Lines, 4.0f);
    primitiveAt(context, DebugPrimitive::Triangles, 4.0f);
    context.pushLayer(1);
    // Farther away than everything in layer 0, yet expected last: distances are compared only
    // within a layer.
    primitiveAt(context, DebugPrimitive::Lines, 9.0f);
    context.endFrame();
    const std::vector<DrawRun> got = runs(context);
    // After the line at 5 the scan starts from lines, so the tie at 4 keeps the second line in the
    // first list before the triangle; the next layer starts a list of its own.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, DebugPrimitive::Lines);
    EXPECT_EQ(got[0].vertices, 4u);
    EXPECT_EQ(got[1].kind, DebugPrimitive::Triangles);
    EXPECT_EQ(got[2].layer, 1u);
    EXPECT_EQ(got[2].vertices, 2u);
}

TEST(DebugDrawContext, VerticesFollowTheStateStacks) {
    DebugDrawContext context;
    context.newFrame();
    // The translation sits in the last four elements, so the point (1, 0, 0) ends up at (11, 20,
    // 30).
    DebugDrawContext::Matrix move{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    context.pushTransform(move);
    context.pushColor(0xFF0000FFu);
    context.pushAlpha(0.5f);
    context.pushSize(3.0f);
    primitiveAt(context, DebugPrimitive::Points, 1.0f);
    context.popTransform();
    context.popColor();
    context.popAlpha();
    context.popSize();
    // One pop more than was pushed; the base size of 1 must survive it, as the second point's size
    // shows.
    context.popSize();  // the first entry stays
    primitiveAt(context, DebugPrimitive::Points, 1.0f);
    context.endFrame();
    ASSERT_EQ(context.drawLists().size(), 1u);
    const DebugDrawVertex* v = context.drawLists()[0].vertices;
    EXPECT_EQ(v[0].x, 11.0f);
    EXPECT_EQ(v[0].y, 20.0f);
    EXPECT_EQ(v[0].z, 30.0f);
    EXPECT_EQ(v[0].size, 3.0f);
    // Alpha is the lowest byte of the colour: 0xFF times 0.5 is 127.5, rounded to 0x80, with the
    // other bytes unchanged.
    EXPECT_EQ(v[0].color, 0xFF000080u);
    EXPECT_EQ(v[1].x, 1.0f);
    EXPECT_EQ(v[1].size, 1.0f);
    EXPECT_EQ(v[1].color, 0xFFFFFFFFu);
}

TEST(DebugDrawContext, TheProcessHasOneContextOnLayerZero) {
    // Both calls must return the same object. The tests above use contexts of their own, so none
    // of their pushed layers can disturb the check of layer 0.
    EXPECT_EQ(&debugDrawContext(), &debugDrawContext());
    EXPECT_EQ(debugDrawContext().currentLayerId(), 0u);
}
