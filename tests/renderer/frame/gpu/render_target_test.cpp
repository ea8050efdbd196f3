// Render targets on lavapipe: growth, multisampled targets and their resolve, depth and colour
// conversions, and the pair cache.
#include "frame_gpu_fixture.hpp"
#include "opal/render_target.hpp"

using namespace Opal;
using frame_test::FrameGpuTest;

TEST_F(FrameGpuTest, TargetsOnlyGrowAndCountTheirGenerations) {
    RenderTargetManager manager;
    RenderTarget& target = manager.get({0x1000, 64, 2, 1});
    EXPECT_TRUE(target.ensureSize(worker(), 64, 48));
    EXPECT_EQ(target.generation, 1u);
    EXPECT_FALSE(target.ensureSize(worker(), 32, 24));
    EXPECT_TRUE(target.ensureSize(worker(), 80, 20));  // the larger size per axis
    EXPECT_EQ(target.width, 80u);
    EXPECT_EQ(target.height, 48u);
    EXPECT_EQ(target.generation, 2u);
    EXPECT_EQ(target.format, rhi::PixelFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(target.resolvedTexture, nullptr);

    RenderTarget& depth = manager.get({0x1000, 64, 2, 2});
    EXPECT_TRUE(depth.ensureSize(worker(), 80, 48));
    EXPECT_EQ(depth.format, rhi::PixelFormat::D32_FLOAT);

    RenderTargetPairCache pairs(device());
    const std::array<std::uint32_t, 9> key = {0x1000, 64, 2, 0x1000, 1, 0, 0, 0, 7};
    RenderTargetPairCache::Entry& entry = pairs.get(key, &target, &depth);
    EXPECT_NE(entry.framebuffer, nullptr);
    EXPECT_NE(entry.readOnlyDepthFramebuffer, nullptr);
    EXPECT_EQ(entry.colorGeneration, 2u);
    EXPECT_EQ(&pairs.get(key, nullptr, nullptr), &entry);  // later requests return the stored entry
    // Another interpolation index (the ninth word) is another pair: a generated frame's target.
    std::array<std::uint32_t, 9> interpolated = key;
    interpolated[8] = 9;
    RenderTargetPairCache::Entry& other = pairs.get(interpolated, &target, nullptr);
    EXPECT_NE(&other, &entry);
    EXPECT_EQ(other.readOnlyDepthFramebuffer, nullptr);
    EXPECT_EQ(pairs.size(), 2u);
    pairs.removeTarget(&depth);
    EXPECT_EQ(pairs.size(), 1u);
}

TEST_F(FrameGpuTest, MultisampledTargetsResolveOnlyAfterADraw) {
    RenderTargetManager manager;
    rhi::MultisamplingDescription four;
    four.sampleCount = 4;
    manager.setMultisampling(four);
    RenderTarget& target = manager.get({0x2000, 16, 2, 1});
    begin();
    target.ensureSize(worker(), 16, 8);
    ASSERT_NE(target.resolvedTexture, nullptr);
    EXPECT_EQ(target.currentTexture(), target.resolvedTexture.get());
    target.resolve(worker(), library());  // nothing drawn: nothing recorded
    EXPECT_FALSE(target.needsResolve);
    target.clearColor(worker());
    EXPECT_TRUE(target.needsResolve);
    submitAndWait();
}
