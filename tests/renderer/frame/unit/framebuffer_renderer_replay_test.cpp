// The replay of prepared commands into a command list, on the recording GPU back end: clears of
// the whole target or of a rectangle, the framebuffer variants of decal and depth-writing draws,
// draws with an empty scissor, and passes without a colour target.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "opal/framebuffer_renderer.hpp"
#include "opal/raster_shader_cache.hpp"
#include "opal/render_target.hpp"
#include "opal/render_worker.hpp"
#include "support/recording_render_device.hpp"

using namespace Opal;

namespace {
namespace framebuffer_renderer_replay_test {

// The rectangle type counts in quarter pixels, so each pixel edge is multiplied by 4: a right edge
// of 320 is stored as 1280.
QuarterPixelRect pixels(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return QuarterPixelRect(l * 4, t * 4, r * 4, b * 4);
}

class Replay : public testing::Test {
protected:
    // The samplers are created before setupUber is handed the library, and the join completes the
    // cache's background work before a test can replay anything. The pair gets one rectangle
    // projection covering the 320 x 240 target, which the helpers below fill with draw calls.
    Replay() {
        library.linearSamplers.create(device, rhi::Filter::LINEAR, false);
        library.nearestSamplers.create(device, rhi::Filter::NEAREST, false);
        cache.setupUber(device, rhi::ShaderFormat::SPIRV, library, Multisampling());
        cache.uber()->join();
        renderer = std::make_unique<FramebufferRenderer>(worker, library);
        color.ensureSize(worker, 320, 240);
        depth.ensureSize(worker, 320, 240);
        FramebufferPair& pair = workload.framebufferPairs[0];
        pair.colorWidth = 320;
        pair.colorSiz = 2;
        pair.scissorRect = pixels(0, 0, 320, 240);
        pair.projections.resize(1);
        pair.projectionCount = 1;
        pair.projections[0].type = kProjectionRectangle;
        pair.projections[0].drawRect = pixels(0, 0, 320, 240);
        workload.framebufferPairCount = 1;
    }

    // The returned reference points into the projection's vector. The next addCall may resize that
    // vector and move its elements, so finish editing one call before adding another.
    DrawCall& addCall() {
        Projection& p = workload.framebufferPairs[0].projections[0];
        p.drawCalls.resize(p.drawCallCount + 1);
        DrawCall& call = p.drawCalls[p.drawCallCount++];
        call.rect = pixels(0, 0, 320, 240);
        call.scissorRect = pixels(0, 0, 320, 240);
        call.triangleCount = 2;
        return call;
    }
    void fill(QuarterPixelRect rect) {
        DrawCall& call = addCall();
        call.otherMode[1] = 3u << 20;
        call.rect = rect;
    }
    // The mode word goes both into the call and into its render parameters, so the two copies
    // agree whichever one is read.
    void draw(std::uint32_t omL) {
        DrawCall& call = addCall();
        call.otherMode[0] = omL;
        call.renderParams.omL = omL;
    }

    // Prepares and replays the pair; returns the calls the replay logged.
    std::vector<std::string> replay(bool withColor = true) {
        renderer->beginFrame(worker, 0, 1.0f, rhi::MultisamplingDescription());
        FramebufferRenderer::PairParams params;
        params.worker = &worker;
        params.colorTarget = withColor ? &color : nullptr;
        params.depthTarget = &depth;
        params.workload = &workload;
        params.nativeWidth = 320;
        params.nativeHeight = 240;
        params.shaderCache = &cache;
        params.maxDrawCalls = 100;
        renderer->recordFramebufferPair(params);
        renderer->uploadBuffers(worker, workload);
        renderer->waitForUploads();  // the uploader's thread logs too
        {
            // The inner scope releases the mutex before the pass is recorded. Without it, the lock
            // taken below would lock the same std::mutex twice on one thread. Clearing here drops
            // what preparation and uploads logged, leaving only the calls of recordPass.
            std::lock_guard<std::mutex> lock(device.callsMutex);
            device.calls.clear();
        }
        renderer->recordPass(worker, 0);
        std::lock_guard<std::mutex> lock(device.callsMutex);
        return device.calls;
    }
    // Entries are compared as whole strings, arguments included, so "clear_color 0 1" does not
    // count towards "clear_color 0 0".
    static std::size_t count(const std::vector<std::string>& calls, const std::string& call) {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }

    // Declaration order matters: the worker is built on the device, and the renderer on the worker
    // and the library. Members are destroyed in reverse, so the device outlives everything created
    // from it.
    test::RecordingRenderDevice device;
    RenderWorker worker{device, "replay"};
    ShaderLibrary library{false, false};
    RasterShaderCache cache{1, 1};
    std::unique_ptr<FramebufferRenderer> renderer;
    RenderTarget color{0x100000, 1, rhi::MultisamplingDescription(), false};
    RenderTarget depth{0x200000, 2, rhi::MultisamplingDescription(), false};
    Workload workload;
};

// The first fill equals the 320 x 240 target and is logged with a final argument of 0. The second
// covers only 10 x 10 pixels and is logged with 1, its single rectangle.
TEST_F(Replay, AClearOfTheWholeTargetPassesNoRectangle) {
    fill(pixels(0, 0, 320, 240));
    fill(pixels(10, 10, 20, 20));
    const std::vector<std::string> calls = replay();
    EXPECT_EQ(count(calls, "commandList.clear_color 0 0"), 1u);
    EXPECT_EQ(count(calls, "commandList.clear_color 0 1"), 1u);
}

// The second decal draw needs no switch because the read-only framebuffer is already bound, so
// four draws cause only two switches.
TEST_F(Replay, DecalDrawsUseTheReadOnlyDepthFramebufferUntilADepthWritingDraw) {
    constexpr std::uint32_t kDecal = 0x10 | (3u << 10);
    constexpr std::uint32_t kDepthWriting = 0x10 | 0x20;
    draw(kDepthWriting);
    draw(kDecal);
    draw(kDecal);
    draw(kDepthWriting);
    const std::vector<std::string> calls = replay();
    // The pass's framebuffer, the switch to read-only depth and the switch back (and the end).
    EXPECT_EQ(count(calls, "commandList.set_framebuffer"), 4u);
    // Set B at the group's start, set A at the switch, set B at the switch back.
    EXPECT_EQ(count(calls, "commandList.set_graphics_descriptor_set 3"), 3u);
    // Two triangles per call make 6 vertices, drawn as one instance. All four calls must still be
    // drawn despite the switches.
    EXPECT_EQ(count(calls, "commandList.draw_instanced 6 1"), 4u);
}

TEST_F(Replay, ADrawWithAnEmptyScissorRecordsNothing) {
    DrawCall& call = addCall();
    // Left and right are both 50, so the scissor has no width although it is 30 rows high. One
    // empty dimension is enough to drop the draw.
    call.scissorRect = pixels(50, 50, 50, 80);
    const std::vector<std::string> calls = replay();
    EXPECT_EQ(count(calls, "commandList.draw_instanced 6 1"), 0u);
    EXPECT_EQ(count(calls, "commandList.set_scissors 1"), 0u);
}

// Without a colour target the full-size fill turns into a depth clear, while the ordinary draw
// after it leaves neither a pipeline layout nor a draw in the log.
TEST_F(Replay, APassWithoutAColourTargetClearsDepthAndSetsNoRasterState) {
    fill(pixels(0, 0, 320, 240));
    draw(0x30);
    const std::vector<std::string> calls = replay(false);
    EXPECT_EQ(count(calls, "commandList.clear_depth_stencil 0"), 1u);
    EXPECT_EQ(count(calls, "commandList.set_graphics_pipeline_layout"), 0u);
    EXPECT_EQ(count(calls, "commandList.draw_instanced 6 1"), 0u);
}

}  // namespace framebuffer_renderer_replay_test
}  // namespace
