// The fixed-function decisions of the raster pipelines, the multisampling record, the uber
// compile-thread jobs and the generated DXIL wrapper texts; no GPU.
#include <gtest/gtest.h>

#include "opal/raster_params.hpp"
#include "opal/raster_pipeline_layout.hpp"
#include "opal/raster_pipelines.hpp"
#include "opal/raster_shader_cache.hpp"

using namespace Opal;

namespace {

// The cycle type is a two-bit field at bit 20 of the high mode word; the depth and blend bits
// below belong to the low mode word. The two must not be mixed up in the cases.
constexpr std::uint32_t kOneCycle = 0u << 20;
constexpr std::uint32_t kTwoCycles = 1u << 20;
constexpr std::uint32_t kCopy = 2u << 20;
constexpr std::uint32_t kFill = 3u << 20;
constexpr std::uint32_t kZCompare = 0x10, kZUpdate = 0x20, kZDecal = 3u << 10, kForceBlend = 1u << 14;

// Blender selectors of both cycles: P, A, M, B.
constexpr std::uint32_t blender(std::uint32_t p0, std::uint32_t a0, std::uint32_t m0, std::uint32_t b0,
                                std::uint32_t p1 = 0, std::uint32_t a1 = 0, std::uint32_t m1 = 0, std::uint32_t b1 = 0) {
    // Each selector takes two bits, the first cycle's above the second's, so arguments must be 0
    // to 3 or they spill into the neighbour. Everything lies in the upper 16 bits and can be
    // combined with the depth and force-blend bits. For example blender(0, 0, 1, 3) is 1 << 22 | 3
    // << 18 = 0x004C0000.
    return p0 << 30 | p1 << 28 | a0 << 26 | a1 << 24 | m0 << 22 | m1 << 20 | b0 << 18 | b1 << 16;
}

// The last column is the uber pipeline index: 1 for compare, 2 for update, 4 for coverage. A copy
// cycle drops both depth bits but keeps coverage, which gives 4; decal drops only the compare,
// which gives 2 when update is set. Coverage accumulates for the values 1 and 3 at bit 8, but not
// for 0.
TEST(RasterPipelineState, DepthAndCoverageFollowTheOtherModeExceptInCopyCycles) {
    struct Case {
        const char* name;
        std::uint32_t omL, omH;
        bool compare, update, coverage;
        std::uint32_t uber;
    } cases[] = {
        {"one cycle compare+update", kZCompare | kZUpdate, kOneCycle, true, true, false, 3},
        {"copy ignores z bits", kZCompare | kZUpdate, kCopy, false, false, false, 0},
        {"copy with wrap coverage", kZCompare | kZUpdate | (1u << 8), kCopy, false, false, true, 4},
        {"decal has no depth test", kZCompare | kZDecal, kOneCycle, false, false, false, 0},
        {"decal may still update", kZCompare | kZUpdate | kZDecal, kTwoCycles, false, true, false, 2},
        {"save coverage", 3u << 8 | kZCompare, kOneCycle, true, false, true, 5},
        {"clamp coverage accumulates nothing", 0u << 8, kOneCycle, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // The parameters are listed as the two combiner words, the low and high mode words and the
        // flags; the decisions tested here read only the mode words.
        const RasterPipelineState s = rasterPipelineState({0, 0, c.omL, c.omH, 0});
        EXPECT_EQ(s.depthCompare, c.compare) << c.name;
        EXPECT_EQ(s.depthUpdate, c.update) << c.name;
        EXPECT_EQ(s.coverageAccumulate, c.coverage) << c.name;
        EXPECT_EQ(UberRasterShader::selectPipeline({0, 0, c.omL, c.omH, 0}), c.uber) << c.name;
    }
    // The overload taking the three decisions must agree with the one taking parameters: 1 + 4 =
    // 5, the same as the save coverage case.
    EXPECT_EQ(UberRasterShader::selectPipeline(true, false, true), 5u);
}

// Selector 1 picks memory for P and M, and 3 picks zero for A and B. With force blend a memory
// input counts unless its factor is zero; without it, M from memory does not count but P does. In
// two-cycle mode a read in either cycle is enough. In one-cycle mode the first four selectors
// decide.
TEST(RasterPipelineState, BlendWithMemoryByCycleAndForceBlend) {
    struct Case {
        const char* name;
        std::uint32_t omL, omH;
        bool blends;
    } cases[] = {
        {"force blend, M memory", kForceBlend | blender(0, 0, 1, 0), kOneCycle, true},
        {"force blend, M memory with B zero", kForceBlend | blender(0, 0, 1, 3), kOneCycle, false},
        {"force blend, P memory with A zero", kForceBlend | blender(1, 3, 0, 0), kOneCycle, false},
        {"no force blend, M memory", blender(0, 0, 1, 0), kOneCycle, false},
        {"no force blend, P memory", blender(1, 0, 0, 0), kOneCycle, true},
        {"two cycles, second reads memory", kForceBlend | blender(3, 2, 0, 0, 0, 0, 1, 0), kTwoCycles, true},
        {"two cycles, only the first reads memory", kForceBlend | blender(0, 0, 1, 0), kTwoCycles, true},
        {"two cycles without force blend, P1 memory", blender(0, 0, 0, 0, 1, 0, 0, 0), kTwoCycles, true},
        {"two cycles, fog only", kForceBlend | blender(3, 2, 0, 0, 0, 0, 0, 0), kTwoCycles, false},
        {"copy never blends", kForceBlend | blender(0, 0, 1, 0), kCopy, false},
        {"fill never blends", blender(1, 0, 0, 0), kFill, false},
    };
    for (const Case& c : cases) EXPECT_EQ(blendsWithMemory(c.omL, c.omH), c.blends) << c.name;
}

TEST(RasterPipelineState, FlagsGiveCullingClipAndPrecisionButCopyNeverCulls) {
    const std::uint32_t flags = RenderFlags::kCulling | RenderFlags::kNoDepthClip | RenderFlags::kHighPrecisionColor;
    const RasterPipelineState one = rasterPipelineState({0, 0, 0, kOneCycle, flags});
    EXPECT_TRUE(one.cullFront && one.noDepthClip && one.highPrecisionColor);
    // The same flags in a copy cycle: only culling is dropped, while the depth clip setting still
    // goes through.
    const RasterPipelineState copy = rasterPipelineState({0, 0, 0, kCopy, flags});
    EXPECT_FALSE(copy.cullFront);
    EXPECT_TRUE(copy.noDepthClip);
}

TEST(RasterPipelineDescription, MemoryBlendUsesTheSecondSourceAndCoverageKeepsAlpha) {
    RasterPipelineSetup setup;
    setup.state.blendWithMemory = true;
    setup.state.coverageAccumulate = true;
    setup.state.depthCompare = true;
    const rhi::GraphicsPipelineDescription d = rasterPipelineDescription(setup);
    EXPECT_TRUE(d.renderTargetBlend[0].blendEnabled);
    // The blend factor comes from the pixel shader's second output, so the colour is source x a +
    // memory x (1 - a); a factor of 0.25 keeps three quarters of memory. The shader's first alpha
    // stays free for coverage, which is added to the stored alpha through the destination factor
    // ONE.
    EXPECT_EQ(d.renderTargetBlend[0].srcBlend, rhi::Blend::SRC1_ALPHA);
    EXPECT_EQ(d.renderTargetBlend[0].dstBlend, rhi::Blend::INV_SRC1_ALPHA);
    EXPECT_EQ(d.renderTargetBlend[0].dstBlendAlpha, rhi::Blend::ONE);
    EXPECT_EQ(d.depthFunction, rhi::ComparisonFunction::LESS);
    EXPECT_TRUE(d.depthEnabled);
    EXPECT_FALSE(d.depthWriteEnabled);
    EXPECT_EQ(d.renderTargetFormat[0], rhi::PixelFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(d.inputSlotsCount, 3u);

    // A default setup is the baseline: no blending and no depth test, but with depth clipping on,
    // so switching that off has to be asked for.
    const rhi::GraphicsPipelineDescription plain = rasterPipelineDescription(RasterPipelineSetup{});
    EXPECT_FALSE(plain.renderTargetBlend[0].blendEnabled);
    EXPECT_EQ(plain.depthFunction, rhi::ComparisonFunction::ALWAYS);
    EXPECT_FALSE(plain.depthEnabled);
    EXPECT_TRUE(plain.depthClipEnabled);
}

TEST(Multisampling, PositionsBecomeSixteenthsAroundThePixelCentre) {
    // A position in eighths from the pixel corner becomes (e - 4) x 2 sixteenths from the centre:
    // (3, 1) gives (-2, -6). Eighths from 0 to 7 therefore give -8 to 6, within the signed
    // four-bit range of programmable sample positions.
    const Multisampling four = Multisampling::build(4, true);
    EXPECT_EQ(four.sampleCount, 4u);
    EXPECT_TRUE(four.sampleLocationsEnabled);
    // (3,1), (7,3), (1,5), (5,7) eighths from the corner.
    const int expected[4][2] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(four.sampleLocations[i].x, expected[i][0]) << i;
        EXPECT_EQ(four.sampleLocations[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(Multisampling::build(8, true).sampleLocations[7].x, 6);  // (7,0)
    EXPECT_EQ(Multisampling::build(8, true).sampleLocations[7].y, -8);

    // Without support for sample locations a request for eight samples falls back to one, so
    // callers must read the count from the record and not assume the one they asked for.
    const Multisampling without = Multisampling::build(8, false);
    EXPECT_EQ(without.sampleCount, 1u);
    EXPECT_FALSE(without.sampleLocationsEnabled);
    const Multisampling one = Multisampling::build(1, true);
    EXPECT_FALSE(one.sampleLocationsEnabled);
}

// Pipeline i goes to list i modulo the thread count, so three threads get 0 3 6, 1 4 7 and 2 5.
// Pipeline 0 is at the head of the first list, which matters because the other compile threads
// wait for it to be attempted. More threads than pipelines make no empty lists, and 0 threads
// count as one.
TEST(UberRasterShaderJobs, OneThreadTakesAllInOrderAndAtMostEightListsExist) {
    const auto one = UberRasterShader::jobDistribution(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    const auto three = UberRasterShader::jobDistribution(3);
    EXPECT_EQ(three[0], (std::vector<std::uint32_t>{0, 3, 6}));
    EXPECT_EQ(three[2], (std::vector<std::uint32_t>{2, 5}));
    const auto twenty = UberRasterShader::jobDistribution(20);
    ASSERT_EQ(twenty.size(), 8u);
    for (std::uint32_t i = 0; i < 8; i++) EXPECT_EQ(twenty[i], std::vector<std::uint32_t>{i});
    EXPECT_EQ(UberRasterShader::jobDistribution(0).size(), 1u);
}

// One or two hardware threads must still give one worker and one uber thread; a count of zero
// would leave requests without a thread to build them.
TEST(RasterShaderCacheCounts, FollowTheHardwareThreads) {
    EXPECT_EQ(RasterShaderCache::workerCountFor(1), 1u);
    EXPECT_EQ(RasterShaderCache::uberThreadCountFor(1), 1u);
    EXPECT_EQ(RasterShaderCache::workerCountFor(2), 1u);
    EXPECT_EQ(RasterShaderCache::uberThreadCountFor(2), 1u);
    EXPECT_EQ(RasterShaderCache::workerCountFor(8), 4u);
    EXPECT_EQ(RasterShaderCache::uberThreadCountFor(8), 6u);
}

TEST(RasterShaderText, HeaderThenRecordThenTheWrapperOfTheShadingMode) {
    const RenderParams smooth{1, 2, 3, 4, RenderFlags::kSmoothShading};
    // The pair holds the vertex text, then the pixel text. Both begin with the same 976-character
    // header, and the record's getter follows at once with the parameters as literals.
    const auto [vertex, pixel] = RasterShader::generateText(smooth, false);
    const std::string getter = "RenderParams getRenderParams() {RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;"
                               "rp.ccH = 2U;rp.flags = 8;; return rp; }";
    // An assertion and not an expectation, because compare and substr throw when the start lies
    // beyond the end of the string.
    ASSERT_GE(vertex.size(), 976u);
    EXPECT_EQ(vertex.compare(976, getter.size(), getter), 0);
    EXPECT_EQ(vertex.substr(0, 976), pixel.substr(0, 976));
    EXPECT_EQ(vertex.substr(970, 6), "\r\n\r\n\r\n");
    // With smooth shading the flat colour is no stage output: the vertex wrapper keeps it as a
    // local and the pixel wrapper sets it from the smooth colour. Flat shading, checked below,
    // passes it between the stages without interpolation.
    EXPECT_NE(vertex.find(") { float4 oFlatColor;"), std::string::npos);
    EXPECT_NE(pixel.find("float4 vertexFlatColor = vertexSmoothColor;"), std::string::npos);
    EXPECT_EQ(pixel.find("nointerpolation"), std::string::npos);

    const auto [flatVertex, flatPixel] = RasterShader::generateText({1, 2, 3, 4, 0}, true);
    EXPECT_NE(flatVertex.find(", out float4 oFlatColor : COLOR1) {"), std::string::npos);
    EXPECT_NE(flatPixel.find(", nointerpolation in float4 vertexFlatColor : COLOR1"), std::string::npos);
    EXPECT_EQ(flatPixel.find("float4 vertexFlatColor = vertexSmoothColor;"), std::string::npos);
    // For flat shading the second argument does not change the pixel text.
    EXPECT_EQ(RasterShader::generateText({1, 2, 3, 4, 0}, false).second, flatPixel);
}

}  // namespace

namespace {

TEST(RasterPipelineLayout, SetsDescribeTheRasterBindings) {
    const Opal::ShaderLibrary library(false, false);  // no samplers: descriptions only
    const Opal::RasterDrawDescriptorSet plain(library, false);
    const Opal::RasterDrawDescriptorSet withRays(library, true);
    // Ray support adds exactly one range to the set. The ranges checked below have a binding one
    // above their index, 0 at binding 1 up to 23 at binding 24, so a range inserted in the middle
    // would shift the later bindings.
    EXPECT_EQ(withRays.description().descriptorRangesCount, plain.description().descriptorRangesCount + 1);
    // The pointer belongs to the description held by the plain set, which must outlive its use.
    const rhi::DescriptorRange* ranges = plain.description().descriptorRanges;
    EXPECT_EQ(ranges[0].binding, 1u);
    EXPECT_EQ(ranges[0].type, rhi::DescriptorRangeType::CONSTANT_BUFFER);
    for (std::uint32_t i = 1; i <= 5; i++) {
        EXPECT_EQ(ranges[i].binding, 1 + i);
        EXPECT_EQ(ranges[i].type, rhi::DescriptorRangeType::STRUCTURED_BUFFER);
    }
    EXPECT_EQ(ranges[6].binding, 7u);
    EXPECT_EQ(ranges[23].binding, 24u);
    EXPECT_EQ(ranges[23].type, rhi::DescriptorRangeType::SAMPLER);
    EXPECT_EQ(plain.descriptorIndex(Opal::RasterDrawDescriptorSet::kDynamicRenderParams), 5u);

    const Opal::RasterTextureDescriptorSet bounded(Opal::rasterTextureLayoutCapacity(false));
    // The bounded layout still marks its last range as boundless; only the size given for that
    // range is limited.
    EXPECT_TRUE(bounded.description().lastRangeIsBoundless);
    EXPECT_EQ(bounded.description().boundlessRangeSize, Opal::kBoundedTextureSlots);
    EXPECT_EQ(Opal::rasterTextureLayoutCapacity(true), 8192u);

    const Opal::RasterFramebufferDescriptorSet framebuffer;
    EXPECT_EQ(framebuffer.paramsIndex(), 0u);
    EXPECT_EQ(framebuffer.depthIndex(), 2u);

    const Opal::PipelineLayoutBuilder layout = Opal::rasterPipelineLayout(library, false, false);
    ASSERT_EQ(layout.description().descriptorSetDescsCount, 4u);
    ASSERT_EQ(layout.description().pushConstantRangesCount, 1u);
    // One block of 32 bytes is shared by the vertex and pixel stages, so a change of its size or
    // stages affects both.
    EXPECT_EQ(layout.description().pushConstantRanges[0].size, 32u);
    EXPECT_EQ(layout.description().pushConstantRanges[0].stageFlags, rhi::ShaderStage::VERTEX | rhi::ShaderStage::PIXEL);
}

}  // namespace
