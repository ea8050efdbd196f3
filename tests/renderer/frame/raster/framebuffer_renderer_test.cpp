// The framebuffer renderer's preparation of a pair's draw commands, on the shared lavapipe device
// with the test cache's uber shader: the draw-call limit, the pipeline choice, fills, vertex
// depth-test blocks, and the placement helpers of the replay.
#include <gtest/gtest.h>

#include "frame_gpu.hpp"
#include "opal/framebuffer_renderer.hpp"
#include "opal/render_target.hpp"
#include "opal/render_worker.hpp"

using namespace Opal;

namespace {

constexpr std::uint32_t kFillCycle = 3u << 20;
constexpr std::uint32_t kDepthCompare = 0x10;
constexpr std::uint32_t kDepthUpdate = 0x20;

// The workload's rectangles are in quarter pixels: pixels(10, 20, 100, 200) stores 40, 80, 400,
// 800. The commands' scissors and clear rectangles are expected in whole pixels again.
QuarterPixelRect pixels(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return QuarterPixelRect(l * 4, t * 4, r * 4, b * 4);
}

class FramebufferRendererTest : public frame_test::GpuTest {
protected:
    void SetUp() override {
        frame_test::GpuTest::SetUp();
        worker = std::make_unique<RenderWorker>(*frame_test::gpu().device, *frame_test::gpu().queue,
                                                *frame_test::gpu().list, *frame_test::gpu().fence, "test");
        renderer = std::make_unique<FramebufferRenderer>(*worker, frame_test::library());
        // Both targets have the native size given in params(), 320 x 240, so at scale 1 a native
        // pixel is a target pixel and the expected rectangles can be read directly in game
        // coordinates.
        depth.ensureSize(*worker, 320, 240);
        color.ensureSize(*worker, 320, 240);
        FramebufferPair& pair = workload.framebufferPairs[0];
        pair.colorSiz = 2;
        pair.colorWidth = 320;
        pair.scissorRect = pixels(0, 0, 320, 240);
        workload.framebufferPairCount = 1;
        renderer->beginFrame(*worker, 0, 1.0f, rhi::MultisamplingDescription());
    }
    void TearDown() override {
        // The renderer is destroyed before the base class reads the log, so a validation message
        // caused by its destruction still fails the test that made it.
        renderer.reset();
        frame_test::GpuTest::TearDown();
    }

    // Appends to the one pair of the workload. The resize may move the elements, so a returned
    // reference holds only until the next projection is added: finish one projection, calls
    // included, before adding another.
    Projection& addProjection(std::uint32_t type) {
        FramebufferPair& pair = workload.framebufferPairs[0];
        pair.projections.resize(pair.projectionCount + 1);
        Projection& p = pair.projections[pair.projectionCount++];
        p.type = type;
        p.drawRect = pixels(0, 0, 320, 240);
        return p;
    }
    // The same rule holds here: set up a call before adding the next one to its projection. The
    // defaults are a full-screen rectangle and scissor and two triangles, which is six indices or
    // six raw vertices.
    static DrawCall& addCall(Projection& projection) {
        projection.drawCalls.resize(projection.drawCallCount + 1);
        DrawCall& call = projection.drawCalls[projection.drawCallCount++];
        call.rect = pixels(0, 0, 320, 240);
        call.scissorRect = pixels(0, 0, 320, 240);
        call.triangleCount = 2;
        return call;
    }
    // The default limit of 100 is above the number of calls in every test here, the largest having
    // 18, so it matters only where a test passes its own. Tests change the returned copy to set
    // aspects or other options.
    FramebufferRenderer::PairParams params(std::uint32_t maxDrawCalls = 100) {
        FramebufferRenderer::PairParams p;
        p.worker = worker.get();
        p.colorTarget = &color;
        p.depthTarget = &depth;
        p.workload = &workload;
        p.nativeWidth = 320;
        p.nativeHeight = 240;
        p.shaderCache = &frame_test::cache();
        p.maxDrawCalls = maxDrawCalls;
        return p;
    }

    // Members are destroyed in reverse order of declaration, so the worker outlives the renderer
    // and the targets that were sized with it.
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<FramebufferRenderer> renderer;
    RenderTarget color{0x100000, 1, rhi::MultisamplingDescription(), false};
    RenderTarget depth{0x200000, 2, rhi::MultisamplingDescription(), false};
    Workload workload;
};

TEST_F(FramebufferRendererTest, StopsPreparingAtTheDrawCallLimitInsideAProjection) {
    Projection& first = addProjection(kProjectionRectangle);
    // Two triangles take six raw vertices, so the calls start at 0, 6 and 12. With a limit of 2
    // the third call and the whole second projection are left out, and the second command's start
    // of 6 shows that the first two calls were kept in order.
    for (int i = 0; i < 3; ++i) addCall(first).rawVertexStart = 6u * i;
    Projection& second = addProjection(kProjectionRectangle);
    addCall(second);
    renderer->recordFramebufferPair(params(2));
    ASSERT_EQ(renderer->commands().size(), 2u);
    EXPECT_EQ(renderer->renderIndices().size(), 2u) << "one RenderIndices record per prepared command";
    EXPECT_EQ(renderer->commands()[1].first, 6u);
    // Reaching the limit in the middle of a projection must still leave a complete pass: the two
    // prepared commands are held by one entry of one pass.
    EXPECT_EQ(renderer->passCount(), 1u);
    EXPECT_EQ(renderer->pass(0).entries.size(), 1u);
}

TEST_F(FramebufferRendererTest, DrawsGoThroughTheUberPipelineOfTheirDepthModes) {
    Projection& p = addProjection(kProjectionOrthographic);
    // The pipeline index adds 1 for compare and 2 for update, so the cases expect pipelines 0, 1,
    // 3 and 0. The last one sets the compare bit, but the decal mode bits take the fixed-function
    // compare away.
    const struct {
        std::uint32_t omL;
        bool compare, update;
    } cases[] = {{0, false, false}, {kDepthCompare, true, false}, {kDepthCompare | kDepthUpdate, true, true},
                 {kDepthCompare | (3u << 10), false, false}};  // decal: no compare in the pipeline
    for (const auto& c : cases) {
        DrawCall& call = addCall(p);
        // A call carries the low mode word twice, in its other mode and in its render parameters;
        // the test keeps the two equal.
        call.otherMode[0] = c.omL;
        call.renderParams.omL = c.omL;
    }
    FramebufferRenderer::PairParams record = params();
    // The expected pipelines below are the uber shader's, so the pair is recorded with uber
    // shaders only.
    record.ubershadersOnly = true;
    renderer->recordFramebufferPair(record);
    ASSERT_EQ(renderer->commands().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const DrawCommand& command = renderer->commands()[i];
        EXPECT_EQ(command.kind, DrawCommand::kIndexedDraw);
        EXPECT_EQ(command.pipeline,
                  frame_test::cache().uber()->pipeline(UberRasterShader::selectPipeline(cases[i].compare, cases[i].update, false)))
            << "case " << i;
    }
}

TEST_F(FramebufferRendererTest, FillsBecomeClearsOfTheFillColourOrOfDepthWithoutAColourTarget) {
    Projection& p = addProjection(kProjectionRectangle);
    DrawCall& fill = addCall(p);
    // The fill cycle type in the high mode word is what makes this rectangle a clear instead of a
    // draw.
    fill.otherMode[1] = kFillCycle;
    // The word holds two equal 16-bit pixels. 0xF801 is 11111 00000 00000 1 in binary: full red,
    // no green, no blue, alpha set, hence the clear value (1, 0, 0, 1).
    fill.fillColor = 0xF801F801;  // red, RGBA5551
    fill.rect = pixels(10, 20, 100, 200);
    renderer->recordFramebufferPair(params());
    ASSERT_EQ(renderer->commands().size(), 1u);
    const DrawCommand& clear = renderer->commands()[0];
    EXPECT_EQ(clear.kind, DrawCommand::kClear);
    EXPECT_EQ(clear.clearValue, (Color4{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(clear.clearRect, (ScissorRect{10, 20, 100, 200}));

    // A new frame drops the commands of the first recording, so the size of 1 below counts the
    // second recording alone. The reference to the fill stays valid, as no call was added since.
    renderer->beginFrame(*worker, 0, 1.0f, rhi::MultisamplingDescription());
    FramebufferRenderer::PairParams depthOnly = params();
    depthOnly.colorTarget = nullptr;
    // With no colour target the same fill clears depth. The upper 14 bits of 0xFFFC are all set,
    // the largest console depth, which becomes 1.0 within the tolerance.
    fill.fillColor = 0xFFFC;
    renderer->recordFramebufferPair(depthOnly);
    ASSERT_EQ(renderer->commands().size(), 1u);
    EXPECT_NEAR(renderer->commands()[0].clearValue[0], 1.0f, 1e-3f) << "the fill colour as console depth";
}

TEST_F(FramebufferRendererTest, AVertexDepthTestBlockFiltersItsDrawsAndSumsTheirIndices) {
    Projection& p = addProjection(kProjectionPerspective);
    // State 1 opens a block and state 2 closes it; the calls between are drawn from indices that
    // the test on vertex 7 writes. Five calls give five commands: the test, two filtered draws, an
    // empty command for the closing call and a normal draw.
    DrawCall& open = addCall(p);
    open.vertexTestState = 1;
    open.vertexTestIndex = 7;
    open.faceIndicesStart = 30;
    addCall(p).triangleCount = 2;
    addCall(p).triangleCount = 3;
    addCall(p).vertexTestState = 2;
    DrawCall& after = addCall(p);
    after.faceIndicesStart = 90;
    renderer->recordFramebufferPair(params());
    const std::vector<DrawCommand>& c = renderer->commands();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].kind, DrawCommand::kVertexTest);
    EXPECT_EQ(c[0].testConstants.vertexIndex, 7u);
    // The source range starts three indices after the opening call's own start: 30 + 3 = 33.
    EXPECT_EQ(c[0].testConstants.srcIndexStart, 33u);
    EXPECT_EQ(c[0].testConstants.dstIndexStart, 0u);
    // The sum takes only the draws inside the block, 3 x (2 + 3) = 15. The opening and closing
    // calls also have two triangles each from addCall, and these must not be counted.
    EXPECT_EQ(c[0].testConstants.indexCount, 15u);
    EXPECT_EQ(c[1].flags & DrawCommand::kFilteredIndices, DrawCommand::kFilteredIndices);
    EXPECT_EQ(c[1].first, 0u);
    // Filtered draws start at their place in the test's output, not at their own face indices: the
    // first at 0, the second after the first one's 2 x 3 = 6 indices.
    EXPECT_EQ(c[2].first, 6u) << "after the block's earlier draws";
    EXPECT_EQ(c[3].kind, DrawCommand::kNothing);
    // After the closing call a draw reads its own indices again, here from 90.
    EXPECT_EQ(c[4].flags & DrawCommand::kFilteredIndices, 0u);
    EXPECT_EQ(c[4].first, 90u);
}

// The result holds the x and y factors, then the x and y offsets. For the identity that is 2 / 320
// and -1 across, and -2 / 240 and 1 down: y is flipped because pixel rows count downwards while
// normalised y points up.
TEST(ReplayPlacement, ScreenPixelsMapToNormalisedCoordinates) {
    // The identity placement: pixel (0, 0) at the top-left corner, (320, 240) at the bottom right.
    const std::array<float, 4> p = screenPixelPlacement({1.0f, 1.0f}, {0.0f, 0.0f}, {320.0f, 240.0f});
    EXPECT_FLOAT_EQ(0.0f * p[0] + p[2], -1.0f);
    EXPECT_FLOAT_EQ(0.0f * p[1] + p[3], 1.0f);
    EXPECT_FLOAT_EQ(320.0f * p[0] + p[2], 1.0f);
    EXPECT_FLOAT_EQ(240.0f * p[1] + p[3], -1.0f);
    // A horizontal squeeze around the centre keeps the centre.
    const std::array<float, 4> q = screenPixelPlacement({0.5f, 1.0f}, {0.0f, 0.0f}, {320.0f, 240.0f});
    // At half scale the x factor is 1 / 320 and the offset -0.5, so x = 160 gives 0.5 - 0.5 = 0
    // and the left edge moves in from -1 to -0.5.
    EXPECT_FLOAT_EQ(160.0f * q[0] + q[2], 0.0f);
    EXPECT_FLOAT_EQ(0.0f * q[0] + q[2], -0.5f);
}

TEST(ReplayPlacement, RepetitionsStepAcrossThePassViewport) {
    DrawCommand c;
    c.screenScale = {0.25f, 1.0f};
    c.screenOffset = {0.5f, 0.0f};
    // A step of 0 means no repetition: the command's own scale and offset come back whatever the
    // index, here 3.
    EXPECT_EQ(repetitionPlacement(c, 3, 640.0f), (std::array<float, 2>{0.25f, 0.5f})) << "no step: unchanged";
    c.repeatStep = 96.0f;
    // Left and right are measured from the centre of the viewport, which is why the formula below
    // adds 320, half of 640.
    c.repeatLeft = -160.0f;
    c.repeatRight = -64.0f;
    c.repeatScale = 2.0f;
    // t = nearest((i x 96 - 160) x 2 + 320), u = nearest((i x 96 - 64) x 2 + 320) for o = 640.
    const std::array<float, 2> first = repetitionPlacement(c, 0, 640.0f);
    EXPECT_FLOAT_EQ(first[0], 192.0f / 640.0f);
    EXPECT_FLOAT_EQ(first[1], (0.0f + 1.0f + 192.0f - 640.0f) / 640.0f);
    // The second repetition spans (96 - 160) x 2 + 320 = 192 to (96 - 64) x 2 + 320 = 384. It
    // starts at the 192 where the first one ends, because the step of 96 equals the tile's width,
    // -64 + 160, so no gap or overlap appears.
    const std::array<float, 2> next = repetitionPlacement(c, 1, 640.0f);
    EXPECT_FLOAT_EQ(next[0], 192.0f / 640.0f);
    EXPECT_FLOAT_EQ(next[1], (192.0f + 1.0f + 384.0f - 640.0f) / 640.0f);
}

}  // namespace

namespace {

TEST_F(FramebufferRendererTest, WideScreensStretchTheGamesFullWidthElementsAcrossTheTarget) {
    // A rectangle over its own scissor, narrower than the pair: squeezed by the stretch (4:3 in
    // 16:9) unless its first tile is one of the elements drawn across the whole width.
    workload.drawData.drawCallTiles.resize(1);
    Projection& p = addProjection(kProjectionRectangle);
    DrawCall& call = addCall(p);
    call.rect = pixels(41, 0, 279, 240);
    call.scissorRect = call.rect;
    call.tileIndex = 0;
    call.tileCount = 1;
    // The squeeze is (4/3) / (16/9) = 0.75, which puts the edges 41 and 279 at 70.75 and 249.25.
    // The expected scissor rounds them outwards to 70 and 250, while the expected scale fits edges
    // rounded to the nearest pixel, 249 - 71 = 178 of 320. The two listed hashes skip the squeeze
    // and open the scissor to the full width.
    const struct {
        std::uint64_t hash;
        float scaleX;
        ScissorRect scissor;
    } cases[] = {
        {0x1234, 178.0f / 320.0f, {70, 0, 250, 240}},  // edges at 160 + (x - 160) x 0.75
        {0x764dfad2de1ccff8ull, 1.0f, {0, 0, 320, 240}},
        {0xa7885397fc5fad93ull, 1.0f, {0, 0, 320, 240}},
    };
    for (const auto& c : cases) {
        // Only the tile's hash changes between the cases; the geometry stays the same, so a
        // different result can come only from the lookup of the first tile.
        workload.drawData.drawCallTiles[0].tmemHash = c.hash;
        renderer->beginFrame(*worker, 0, 1.0f, rhi::MultisamplingDescription());
        FramebufferRenderer::PairParams record = params();
        record.gameAspect = 4.0f / 3.0f;
        record.targetAspect = 16.0f / 9.0f;
        renderer->recordFramebufferPair(record);
        ASSERT_EQ(renderer->commands().size(), 1u);
        const DrawCommand& command = renderer->commands()[0];
        EXPECT_FLOAT_EQ(command.screenScale[0], c.scaleX) << std::hex << c.hash;
        EXPECT_EQ(command.scissor, c.scissor) << std::hex << c.hash;
    }
}

}  // namespace

namespace {

// A rectangle over the whole picture in a frame of 2D elements only, behind the game's overscan
// scissor (16, 12)-(303, 227), as a screen fade draws it: on a wide target its scissor spans the
// whole width, as the fill under the picture does; scissored to a box it keeps the box, and an
// element inside the border is still squeezed.
TEST_F(FramebufferRendererTest, AWideTargetShowsAScreenCoveringRectangleAcrossItsWholeWidth) {
    Projection& p = addProjection(kProjectionRectangle);
    DrawCall& call = addCall(p);
    // The first and third cases share rectangle and aspect and differ only in the scissor, which
    // decides between widening and keeping the box. Widening changes x alone: top and bottom stay
    // at 12 and 227. At 4:3 there is nothing to widen. The last rectangle starts at 16, so it does
    // not cover the picture and is squeezed: 18 and 302 go to 53.5 and 266.5, rounded outwards to
    // 53 and 267.
    const struct {
        const char* what;
        QuarterPixelRect rect, scissor;
        float targetAspect;
        ScissorRect expected;
    } cases[] = {
        {"a fade", pixels(0, 0, 320, 240), pixels(16, 12, 303, 227), 16.0f / 9.0f, {0, 12, 320, 227}},
        {"a fade at 4:3", pixels(0, 0, 320, 240), pixels(16, 12, 303, 227), 4.0f / 3.0f, {16, 12, 303, 227}},
        {"a box filled by a big rectangle", pixels(0, 0, 320, 240), pixels(100, 80, 220, 160), 16.0f / 9.0f,
         {100, 80, 220, 160}},
        {"a picture inside the border", pixels(16, 12, 304, 228), pixels(18, 12, 302, 227), 16.0f / 9.0f,
         {53, 12, 267, 227}},  // edges at 160 + (x - 160) x 0.75
    };
    for (const auto& c : cases) {
        call.rect = c.rect;
        call.scissorRect = c.scissor;
        renderer->beginFrame(*worker, 0, 1.0f, rhi::MultisamplingDescription());
        FramebufferRenderer::PairParams record = params();
        record.gameAspect = 4.0f / 3.0f;
        record.targetAspect = c.targetAspect;
        renderer->recordFramebufferPair(record);
        ASSERT_EQ(renderer->commands().size(), 1u);
        EXPECT_EQ(renderer->commands()[0].scissor, c.expected) << c.what;
    }
}

TEST_F(FramebufferRendererTest, MarkedIconsAfterTheSceneMoveToTheWideEdges) {
    // The scene, then a rectangle projection: a draw of the marker tile and an icon of 16 pixels
    // near the top-left corner, at full extension of a 16:9 presentation.
    workload.drawData.drawCallTiles.resize(2);
    workload.drawData.drawCallTiles[1].tmemHash = 0xb70cd06bfd5c83d4ull;
    // The order of the projections matters: the perspective one stands for the scene, and the
    // icons that move are those of a rectangle projection after it.
    addCall(addProjection(kProjectionPerspective));
    Projection& hud = addProjection(kProjectionRectangle);
    DrawCall& marker = addCall(hud);
    marker.tileIndex = 1;
    marker.tileCount = 1;
    marker.rect = pixels(100, 100, 200, 150);
    DrawCall& icon = addCall(hud);
    icon.rect = pixels(20, 10, 36, 26);
    icon.scissorRect = icon.rect;
    // Records the same frame with the given marker hash and returns a copy of the last command,
    // which is the icon's. It must be a copy, since the next call begins a new frame and replaces
    // the commands.
    const auto iconCommand = [&](std::uint64_t markerHash) {
        workload.drawData.drawCallTiles[1].tmemHash = markerHash;
        renderer->beginFrame(*worker, 0, 1.0f, rhi::MultisamplingDescription());
        FramebufferRenderer::PairParams record = params();
        record.gameAspect = 4.0f / 3.0f;
        record.targetAspect = 16.0f / 9.0f;
        record.extendedFraction = 1.0f;
        renderer->recordFramebufferPair(record);
        return renderer->commands().back();
    };
    const DrawCommand unmarked = iconCommand(0x1234);
    const DrawCommand shifted = iconCommand(0xb70cd06bfd5c83d4ull);
    // 16 native pixels to the left (no side band: the target is the game's width here).
    EXPECT_FLOAT_EQ(shifted.screenOffset[0] - unmarked.screenOffset[0], -16.0f / 160.0f);
    // The move must not resize the icon, so the scale is equal. The scissor opens to the full
    // width, as the squeezed one, which starts near 160 + (20 - 160) x 0.75 = 55, would cut off an
    // icon moved 16 pixels to the left.
    EXPECT_EQ(shifted.screenScale, unmarked.screenScale);
    EXPECT_EQ(shifted.scissor[0], 0);
    EXPECT_EQ(shifted.scissor[2], 320);
    EXPECT_GT(unmarked.scissor[0], 0);
}

}  // namespace

namespace {

TEST_F(FramebufferRendererTest, ATiledBackgroundRepeatsItsFirstColumnsAcrossAWideTarget) {
    // Two halves of 3 x 3 tiles of 48 x 72 pixels, interleaved by columns, each half its texture.
    workload.drawData.drawCallTiles.resize(2);
    workload.drawData.drawCallTiles[0].tmemHash = 0xA;
    workload.drawData.drawCallTiles[1].tmemHash = 0xB;
    Projection& background = addProjection(kProjectionRectangle);
    for (std::int32_t h = 0; h < 2; ++h) {
        for (std::int32_t m = 0; m < 3; ++m) {
            for (std::int32_t c = 0; c < 3; ++c) {
                DrawCall& tile = addCall(background);
                // In pixels the first half has its columns at 0, 96 and 192 and the second at 48,
                // 144 and 240, with rows 72 apart. Columns are the innermost loop, so commands 0
                // to 2 are the first row of the first half and command 3 begins its second row.
                const std::int32_t x = 192 * h + 384 * c, y = 288 * m;
                tile.rect = QuarterPixelRect(x, y, x + 192, y + 288);
                tile.tileIndex = static_cast<std::uint32_t>(h);
                tile.tileCount = 1;
            }
        }
    }
    // Returns the command list by value, so the result stays usable when the next preparation
    // begins a new frame.
    const auto prepare = [&] {
        renderer->beginFrame(*worker, 0, 1.0f, rhi::MultisamplingDescription());
        FramebufferRenderer::PairParams record = params();
        record.gameAspect = 4.0f / 3.0f;
        record.targetAspect = 16.0f / 9.0f;
        renderer->recordFramebufferPair(record);
        return renderer->commands();
    };
    std::vector<DrawCommand> c = prepare();
    ASSERT_EQ(c.size(), 18u);
    // The first tile at a stretch of 0.75: d1 = 0.75 x (0 - 160) + 160 = 40, step 72 pixels.
    EXPECT_EQ(c[0].repeatStep, 96.0f);
    // A tile is 48 x 0.75 = 36 target pixels wide. Repetition -1 covers -32 to 4 and repetition 3
    // covers 256 to 292, both partly or wholly visible; -2 would end at -68 and 4 would start at
    // 328, outside the 320 pixels.
    EXPECT_EQ(c[0].repeatFirst, -1);
    EXPECT_EQ(c[0].repeatLast, 3);
    EXPECT_EQ(c[0].scissor[0], 0);
    EXPECT_EQ(c[0].scissor[2], 320);
    // A last repetition one below the first is an empty range. The repeated first column already
    // covers the places of the other columns, so they must not be drawn again.
    EXPECT_EQ(c[1].repeatLast, c[1].repeatFirst - 1) << "the other columns draw nothing";
    EXPECT_GE(c[3].repeatLast, c[3].repeatFirst) << "the first column of the next row repeats";

    workload.drawData.drawCallTiles[1].tmemHash = 0xA;  // both halves alike: no pattern
    c = prepare();
    EXPECT_EQ(c[0].repeatStep, 0.0f);
    // Without the pattern each tile is an ordinary draw: no step, and a range of exactly one
    // repetition.
    EXPECT_EQ(c[1].repeatFirst, c[1].repeatLast);
}

}  // namespace
