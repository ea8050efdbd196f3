// The shader library over a recording device: which bytecode each shader gets, what a second
// set-up and destroy release, the immutable samplers of its layouts and the fixed pipeline state.
#include <gtest/gtest.h>

#include <cfloat>

#include "opal/embedded_shaders.hpp"
#include "opal/shader_library.hpp"
#include "recording_device.hpp"

using namespace Opal;
using opal_test::Recording;
using opal_test::RecordingDevice;
using opal_test::RecordingInterface;

namespace {

// Sets up the shader library on a device that keeps a record of what it is asked to create, then
// compares those records with the library's members. SetUpLibrary runs the common set-up and then
// the multisampled one; the lookup helpers find a record by the raw pointer a member holds, so
// device and member must come from the same fixture. The tests go from bytecode through object
// lifetime, samplers and pipeline state to changes of the sample count.
const Recording::Pipeline& pipelineOf(const RecordingDevice& device, const std::unique_ptr<rhi::RenderPipeline>& p) {
    return device.recording.pipelines.at(p.get());
}

// The lookup uses at, so a layout the device has no record of throws and fails the test instead of
// yielding an empty record.
const Recording::Layout& layoutOf(const RecordingDevice& device, const std::unique_ptr<rhi::RenderPipelineLayout>& l) {
    return device.recording.layouts.at(l.get());
}

// The immutable sampler of the range at `binding` of set 0.
const rhi::RenderSampler* immutableSampler(const Recording::Layout& layout, uint32_t binding) {
    // Immutable samplers are stored by the position of the range in the set, not by its binding
    // number, hence the search: if bindings 1, 2 and 3 fill positions 0 to 2, binding 3 is read
    // from index 2.
    const std::vector<rhi::DescriptorRange>& ranges = layout.sets.at(0);
    for (size_t r = 0; r < ranges.size(); r++) {
        if (ranges[r].binding == binding) {
            // Null covers a range of another type here and an absent binding below, so a caller
            // cannot tell the two apart from the result.
            return ranges[r].type == rhi::DescriptorRangeType::SAMPLER ? layout.immutableSamplers[0][r] : nullptr;
        }
    }
    return nullptr;
}

// Member order matters: the library is declared last and therefore destroyed first, while the
// device and the interface that served its set-up still exist.
struct SetUpLibrary {
    RecordingInterface renderInterface;
    RecordingDevice device;
    ShaderLibrary library;

    explicit SetUpLibrary(rhi::ShaderFormat format, uint32_t sampleCount = 1, bool highPrecision = false)
        : renderInterface(format), library(highPrecision, false) {
        library.setupCommon(renderInterface, device);
        Multisampling multisampling;
        multisampling.sampleCount = sampleCount;
        library.setupMultisampled(renderInterface, device, multisampling);
    }
};

}  // namespace

TEST(ShaderLibrary, EachShaderGetsTheMemberOfTheDeviceFormat) {
    for (const rhi::ShaderFormat format : {rhi::ShaderFormat::SPIRV, rhi::ShaderFormat::DXIL, rhi::ShaderFormat::NONE}) {
        SCOPED_TRACE(static_cast<uint32_t>(format));
        // Four samples are requested because a fresh library with one sample has no multisampled
        // copy pipelines, and their shaders would go unchecked.
        SetUpLibrary s(format, 4);
        // Without this check an empty record would let the loop below pass without testing
        // anything.
        ASSERT_FALSE(s.device.recording.shaders.empty());
        for (const auto& [shader, record] : s.device.recording.shaders) {
            EXPECT_EQ(record.format, format);
            EXPECT_TRUE(record.entry == "VSMain" || record.entry == "PSMain" || record.entry == "CSMain") << record.entry;
            if (format == rhi::ShaderFormat::SPIRV) {
                EXPECT_NE(record.data, nullptr);
                // A SPIR-V header is five 32-bit words, 20 bytes, so a larger size means that
                // instructions follow it.
                EXPECT_GT(record.size, 20u);
            } else {
                // No DXIL compiler on this platform: the DXIL members are empty, as is any other format's.
                EXPECT_EQ(record.data, nullptr);
                EXPECT_EQ(record.size, 0u);
            }
        }
        // The SPIR-V handed over is exactly the embedded module of the pair.
        if (format == rhi::ShaderFormat::SPIRV) {
            bool found = false;
            for (const auto& [shader, record] : s.device.recording.shaders) {
                // The data pointer is compared, not the contents: the library has to pass on the
                // embedded array itself, and a copy with equal words would not match.
                found = found || record.data == EmbeddedShaders::textureDecodeCS.spirv.data;
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST(ShaderLibrary, ASecondSetUpReplacesEveryMemberAndDestroyReleasesEverything) {
    SetUpLibrary s(rhi::ShaderFormat::SPIRV, 4);
    Recording& r = s.device.recording;
    // This is a copy, because the live set changes during the second set-up. It holds serial
    // numbers rather than addresses: a new object may be placed where a freed one was, and a
    // pointer comparison would take it for the old one.
    const std::set<uint64_t> first = r.alive;
    s.library.setupCommon(s.renderInterface, s.device);
    Multisampling four;
    four.sampleCount = 4;
    s.library.setupMultisampled(s.renderInterface, s.device, four);
    EXPECT_EQ(r.alive.size(), first.size()) << "one object per member, as before";
    for (uint64_t serial : first) EXPECT_EQ(r.alive.count(serial), 0u) << "kept from the first set-up: " << serial;
    s.library.destroy();
    EXPECT_TRUE(r.alive.empty());
    EXPECT_EQ(r.destroyed, r.created);

    // A library whose set-up never ran destroys nothing.
    RecordingDevice device;
    ShaderLibrary empty(false, false);
    empty.destroy();
    EXPECT_EQ(device.recording.destroyed, 0u);
}

TEST(ShaderLibrary, LayoutsBindTheLibrarySamplersThemselves) {
    SetUpLibrary s(rhi::ShaderFormat::SPIRV);
    const ShaderLibrary& l = s.library;
    EXPECT_EQ(immutableSampler(layoutOf(s.device, l.bicubicScalingLayout), 3), l.nearestSamplers.clampClamp.get());
    EXPECT_EQ(immutableSampler(layoutOf(s.device, l.textureResampleLayout), 3), l.nearestSamplers.clampClamp.get());
    EXPECT_EQ(immutableSampler(layoutOf(s.device, l.composeLayout), 0), l.linearSamplers.clampClamp.get());
    EXPECT_EQ(immutableSampler(layoutOf(s.device, l.postProcessLayout), 4), l.linearSamplers.clampClamp.get());
    EXPECT_EQ(immutableSampler(layoutOf(s.device, l.videoInterfaceNearestLayout), 2), l.nearestSamplers.borderBorder.get());
    EXPECT_EQ(immutableSampler(layoutOf(s.device, l.videoInterfaceLinearLayout), 2), l.linearSamplers.borderBorder.get());
    EXPECT_EQ(immutableSampler(layoutOf(s.device, l.videoInterfacePixelScalingLayout), 2),
              l.linearSamplers.borderBorder.get());
    // The helper returns null when it finds no sampler, and null would equal a member that was
    // never created. This check rules that out for the nearest clamp sampler.
    EXPECT_NE(l.nearestSamplers.clampClamp, nullptr);
}

TEST(ShaderLibrary, SamplerSetsDifferOnlyInFilterAnisotropyAndAddressModes) {
    SetUpLibrary s(rhi::ShaderFormat::SPIRV);
    using A = rhi::AddressMode;
    struct Expected {
        const SamplerSet* set;
        rhi::Filter filter;
        bool anisotropy;
    };
    for (const Expected& e : {Expected{&s.library.linearSamplers, rhi::Filter::LINEAR, true},
                              Expected{&s.library.nearestSamplers, rhi::Filter::NEAREST, false}}) {
        // The first mode of a pair is for U and the second for V, so wrapMirror wraps along U and
        // mirrors along V. The nine combinations of wrap, mirror and clamp are covered; border
        // appears only paired with itself.
        const std::pair<const rhi::RenderSampler*, std::pair<A, A>> samplers[] = {
            {e.set->wrapWrap.get(), {A::WRAP, A::WRAP}},       {e.set->wrapMirror.get(), {A::WRAP, A::MIRROR}},
            {e.set->wrapClamp.get(), {A::WRAP, A::CLAMP}},     {e.set->mirrorWrap.get(), {A::MIRROR, A::WRAP}},
            {e.set->mirrorMirror.get(), {A::MIRROR, A::MIRROR}}, {e.set->mirrorClamp.get(), {A::MIRROR, A::CLAMP}},
            {e.set->clampWrap.get(), {A::CLAMP, A::WRAP}},     {e.set->clampMirror.get(), {A::CLAMP, A::MIRROR}},
            {e.set->clampClamp.get(), {A::CLAMP, A::CLAMP}},   {e.set->borderBorder.get(), {A::BORDER, A::BORDER}},
        };
        for (const auto& [sampler, modes] : samplers) {
            const rhi::SamplerDescription& d = s.device.recording.samplers.at(sampler);
            EXPECT_EQ(d.minFilter, e.filter);
            EXPECT_EQ(d.magFilter, e.filter);
            EXPECT_EQ(d.mipmapMode, rhi::MipmapMode::LINEAR);
            EXPECT_EQ(d.addressU, modes.first);
            EXPECT_EQ(d.addressV, modes.second);
            EXPECT_EQ(d.addressW, A::CLAMP);
            // The value -0.25 is exactly representable in binary, so plain equality works here
            // without a tolerance.
            EXPECT_EQ(d.mipLODBias, -0.25f);
            // The limit is 16 in both sets, and the enable flag on the next line is what separates
            // linear from nearest.
            EXPECT_EQ(d.maxAnisotropy, 16u);
            EXPECT_EQ(d.anisotropyEnabled, e.anisotropy);
            EXPECT_FALSE(d.comparisonEnabled);
            EXPECT_EQ(d.borderColor, rhi::BorderColor::OPAQUE_ZERO);
            EXPECT_EQ(d.maxLOD, FLT_MAX);
            EXPECT_EQ(d.shaderVisibility, rhi::ShaderVisibility::ALL);
        }
    }
}

TEST(ShaderLibrary, GraphicsPipelinesKeepTheirFixedState) {
    SetUpLibrary s(rhi::ShaderFormat::SPIRV, 4, true);
    const ShaderLibrary& l = s.library;
    const auto& nearest = pipelineOf(s.device, l.videoInterfaceNearestPipeline);
    const auto& linear = pipelineOf(s.device, l.videoInterfaceLinearPipeline);
    const auto& scaling = pipelineOf(s.device, l.videoInterfacePixelScalingPipeline);
    EXPECT_EQ(nearest.pixel, linear.pixel) << "one pixel shader for nearest and linear";
    EXPECT_NE(scaling.pixel, linear.pixel);
    // With the pixel shader shared, the filter is chosen by the layout: one has the nearest border
    // sampler built in, the other the linear one. Merging the two layouts would make both
    // pipelines filter alike.
    EXPECT_NE(nearest.layout, linear.layout);
    EXPECT_EQ(nearest.desc.renderTargetFormat[0], rhi::PixelFormat::B8G8R8A8_UNORM);
    EXPECT_FALSE(nearest.desc.renderTargetBlend[0].blendEnabled);

    const auto& compose = pipelineOf(s.device, l.composePipeline);
    EXPECT_EQ(compose.desc.renderTargetFormat[0], rhi::PixelFormat::R32G32B32A32_FLOAT);
    EXPECT_TRUE(compose.desc.renderTargetBlend[0].blendEnabled);
    EXPECT_EQ(compose.desc.renderTargetBlend[0].srcBlend, rhi::Blend::SRC_ALPHA);
    EXPECT_EQ(compose.desc.renderTargetBlend[0].dstBlendAlpha, rhi::Blend::INV_SRC_ALPHA);
    // Alpha uses different factors from colour so that coverage accumulates. With additive
    // blending, a source alpha of 0.5 over a stored 0.5 gives 0.5 + 0.5 * (1 - 0.5) = 0.75; a
    // source factor of SRC_ALPHA would give 0.5.
    EXPECT_EQ(compose.desc.renderTargetBlend[0].srcBlendAlpha, rhi::Blend::ONE);

    // High-precision colour: R16G16B16A16 targets.
    EXPECT_EQ(pipelineOf(s.device, l.textureCopyPipeline).desc.renderTargetFormat[0],
              rhi::PixelFormat::R16G16B16A16_UNORM);
    // Four samples where the game's targets are drawn, one where a copy resolves or reads them.
    EXPECT_EQ(pipelineOf(s.device, l.fbChangesDrawColorPipeline).desc.multisampling.sampleCount, 4u);
    EXPECT_EQ(pipelineOf(s.device, l.renderTargetCopyMultisamplePipeline).desc.multisampling.sampleCount, 4u);
    EXPECT_EQ(pipelineOf(s.device, l.renderTargetCopyDepthPipeline).desc.multisampling.sampleCount, 1u);
    EXPECT_EQ(pipelineOf(s.device, l.renderTargetCopyPipeline).desc.multisampling.sampleCount, 1u);
    // The member's name does not give its sample count: this pipeline draws with one sample,
    // whereas renderTargetCopyMultisamplePipeline draws with four.
    EXPECT_EQ(pipelineOf(s.device, l.textureCopyMultisamplePipeline).desc.multisampling.sampleCount, 1u);
    const auto& depthDraw = pipelineOf(s.device, l.fbChangesDrawDepthPipeline).desc;
    EXPECT_TRUE(depthDraw.depthEnabled && depthDraw.depthWriteEnabled);
    // The pass overwrites depth whatever is stored. The test still has to be enabled, because
    // graphics APIs skip depth writes when depth testing is off.
    EXPECT_EQ(depthDraw.depthFunction, rhi::ComparisonFunction::ALWAYS);
    EXPECT_EQ(depthDraw.depthTargetFormat, rhi::PixelFormat::D32_FLOAT);
    // The multisampled copies use the layouts of their single-sample twins.
    EXPECT_EQ(pipelineOf(s.device, l.renderTargetCopyMultisamplePipeline).layout, l.renderTargetCopyLayout.get());
    EXPECT_EQ(pipelineOf(s.device, l.renderTargetCopyDepthMultisamplePipeline).layout,
              l.renderTargetCopyDepthLayout.get());
    // No ray tracing on this device: no composition pipeline.
    EXPECT_EQ(l.raytracingComposePipeline, nullptr);
}

TEST(ShaderLibrary, SampleCountChangesRebuildOrKeepTheMultisampledCopies) {
    SetUpLibrary s(rhi::ShaderFormat::SPIRV, 1);
    ShaderLibrary& l = s.library;
    // Null here means that this library has not yet been set up with more than one sample. It is
    // not a general sign of single-sample operation, as the end of this test shows.
    EXPECT_EQ(l.renderTargetCopyMultisamplePipeline, nullptr);
    EXPECT_EQ(l.renderTargetCopyDepthMultisamplePipeline, nullptr);
    EXPECT_EQ(l.textureCopyMultisamplePipeline, nullptr);
    EXPECT_EQ(l.textureCopyMultisampleLayout, nullptr);
    // Unlike the texture copy's multisample layout, this one exists with one sample too, so the
    // two cannot be handled by one rule.
    EXPECT_NE(l.renderTargetCopyMultisampleLayout, nullptr);

    Multisampling m;
    m.sampleCount = 4;
    l.setupMultisampled(s.renderInterface, s.device, m);
    const rhi::RenderPipeline* four = l.textureCopyMultisamplePipeline.get();
    ASSERT_NE(four, nullptr);
    m.sampleCount = 8;
    l.setupMultisampled(s.renderInterface, s.device, m);
    // The earlier pointer is compared but not dereferenced, since the set-up for eight samples may
    // have released its object.
    EXPECT_NE(l.textureCopyMultisamplePipeline.get(), four);
    EXPECT_EQ(pipelineOf(s.device, l.renderTargetCopyMultisamplePipeline).desc.multisampling.sampleCount, 8u);
    const rhi::RenderPipeline* eight = l.renderTargetCopyMultisamplePipeline.get();
    const rhi::RenderPipeline* drawColor = l.fbChangesDrawColorPipeline.get();
    m.sampleCount = 1;
    l.setupMultisampled(s.renderInterface, s.device, m);
    // After going from 8 samples to 1 the eight-sample pipeline is still held. Code that chooses a
    // variant must therefore go by the current sample count and not by whether this pointer is
    // set.
    EXPECT_EQ(l.renderTargetCopyMultisamplePipeline.get(), eight) << "kept when no variant is picked";
    EXPECT_NE(l.fbChangesDrawColorPipeline.get(), drawColor) << "rebuilt for one sample";
}
