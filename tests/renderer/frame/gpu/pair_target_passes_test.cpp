// The first walk over a workload's pairs on lavapipe: growth of the native targets, the spare
// depth target and the pair cache entries of resized targets.
#include "frame_gpu_fixture.hpp"
#include "opal/pair_target_passes.hpp"

using namespace Opal;
using frame_test::FrameGpuTest;

namespace {

FramebufferPair& addPair(Workload& workload, std::uint32_t colorAddress, std::uint16_t width, std::int32_t rows,
                         bool depth) {
    // The workload's pair storage holds framebufferPairCount pairs in use.
    if (workload.framebufferPairCount == workload.framebufferPairs.size()) workload.framebufferPairs.emplace_back();
    FramebufferPair& pair = workload.framebufferPairs[workload.framebufferPairCount++];
    pair.colorAddress = colorAddress;
    pair.colorSiz = 2;
    pair.colorWidth = width;
    pair.depthAddress = 0x00200000;
    pair.depthWrite = depth;
    pair.drawColorRect = QuarterPixelRect(0, 0, width * 4, rows * 4);
    return pair;
}

}  // namespace

TEST_F(FrameGpuTest, PairTargetsGrowOncePerSizeAndPairWithTheSpareDepthTarget) {
    Workload workload;
    FrameSettings settings;
    FramebufferManager framebuffers;
    RenderTargetManager targets;
    FramebufferOperations operations;
    RenderTargetPairCache pairCache(device());
    PairTargetPasses passes;
    const PairSetupContext context{workload, settings, framebuffers, targets, nullptr, 0};

    addPair(workload, 0x00100000, 320, 240, false);
    addPair(workload, 0x00180000, 640, 100, true);
    addPair(workload, 0x00300000, 64, 0, false).drawColorRect = QuarterPixelRect();  // drew nothing
    addPair(workload, 0x00380000, 64, 300, false);

    begin();
    passes.prepareTargets(worker(), context, 4, operations, pairCache);
    submitAndWait();
    RenderTarget* spare = passes.spareDepthTarget();
    ASSERT_NE(spare, nullptr);
    RenderTarget& color0 = targets.get({0x00100000, 320, 2, 1});
    RenderTarget& color1 = targets.get({0x00180000, 640, 2, 1});
    RenderTarget& depth1 = targets.get({0x00200000, 640, 2, 2});
    RenderTarget& color3 = targets.get({0x00380000, 64, 2, 1});
    EXPECT_EQ(passes.resizedTargets, (std::unordered_set<RenderTarget*>{&color0, &color1, &depth1, &color3, spare}));
    ASSERT_EQ(passes.targetPairs.size(), 3u);
    EXPECT_EQ(passes.targetPairs[0].color, &color0);
    EXPECT_EQ(passes.targetPairs[0].depth, spare);
    EXPECT_EQ(passes.targetPairs[1].depth, &depth1);
    EXPECT_EQ(passes.targetPairs[2].depth, spare);
    EXPECT_EQ(spare->width, 320u);  // grown per axis by every pair that uses it
    EXPECT_EQ(spare->height, 300u);
    EXPECT_EQ(spare->format, rhi::PixelFormat::D32_FLOAT);
    EXPECT_EQ(depth1.width, 640u);
    EXPECT_EQ(depth1.height, 100u);
    EXPECT_EQ(targets.targets.size(), 4u);  // none for the pair that drew nothing

    // The same sizes again: nothing is recreated and the pair cache keeps its framebuffers.
    const std::optional<PairTargets> first = setupFramebufferPair(context, 0);
    pairCache.get(first->pairKey(), first->colorTarget, spare);
    first->colorFramebuffer->loadedRows = 240;
    passes.prepareTargets(worker(), context, 4, operations, pairCache);
    EXPECT_TRUE(passes.resizedTargets.empty());
    EXPECT_EQ(pairCache.size(), 1u);
    EXPECT_EQ(first->colorFramebuffer->loadedRows, 240u);

    // A taller first pair, limited to that pair: its target and the spare grow, the cache entry goes.
    workload.framebufferPairs[0].drawColorRect = QuarterPixelRect(0, 0, 320 * 4, 400 * 4);
    begin();
    passes.prepareTargets(worker(), context, 1, operations, pairCache);
    submitAndWait();
    EXPECT_EQ(passes.resizedTargets, (std::unordered_set<RenderTarget*>{&color0, spare}));
    EXPECT_EQ(passes.targetPairs.size(), 1u);
    EXPECT_EQ(pairCache.size(), 0u);
    EXPECT_EQ(first->colorFramebuffer->loadedRows, 0u);
    EXPECT_EQ(spare->height, 400u);
}
