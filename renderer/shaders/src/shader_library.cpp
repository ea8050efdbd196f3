/*
 * Creates the GPU objects for a renderer's fixed passes: samplers, pipeline layouts, and compute
 * and full-screen graphics pipelines. setupCommon has to run first, because setupMultisampled puts
 * the samplers it creates into further layouts. Both work through a short-lived Builder that picks
 * the bytecode for the device's format, makes a layout from descriptor sets and a push-constant
 * size, and then builds a pipeline against that layout. Shader objects live just long enough to
 * create their pipelines, while layouts, pipelines and samplers stay in members until destroy
 * releases them.
 */
#include "opal/shader_library.hpp"

#include <cfloat>
#include <cstring>
#include <initializer_list>

#include "opal/embedded_shaders.hpp"
#include "opal/pipeline_builders.hpp"
#include "opal/shader_constants.hpp"

namespace Opal {

// Both set-up functions call this with the same member flag, so their pipelines agree on the
// format. A pass that uses a pipeline built with it must draw into a target of that format.
rhi::PixelFormat colorFormatCode(bool highPrecision) {
    return highPrecision ? rhi::PixelFormat::R16G16B16A16_UNORM : rhi::PixelFormat::R8G8B8A8_UNORM;
}

rhi::MultisamplingDescription Multisampling::description() const {
    rhi::MultisamplingDescription desc;
    desc.sampleCount = sampleCount;
    desc.sampleLocationsEnabled = sampleLocationsEnabled;
    // The length comes from the source array, so the two sampleLocations arrays must keep the same
    // element layout, and the destination must be at least as large.
    memcpy(desc.sampleLocations, sampleLocations, sizeof(sampleLocations));
    return desc;
}

// Without programmable positions the default Multisampling is returned and the sampleCount
// argument has no effect. Otherwise the count is stored as given and a position table is applied
// for 2, 4 or 8 samples; another count keeps the default locations.
Multisampling Multisampling::build(uint32_t sampleCount, bool programmableSamplePositions) {
    struct Eighths {
        int8_t x, y;
    };
    // Positions are in eighths of a pixel from a corner, with coordinates from 0 to 7. The order
    // of the entries is the order of the sample indices.
    static constexpr Eighths kTwo[] = {{2, 2}, {6, 6}};
    static constexpr Eighths kFour[] = {{3, 1}, {7, 3}, {1, 5}, {5, 7}};
    static constexpr Eighths kEight[] = {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}};
    Multisampling m;
    if (!programmableSamplePositions) return m;
    m.sampleCount = sampleCount;
    // A single sample has no pattern to place, so custom locations are switched on from two
    // samples up.
    m.sampleLocationsEnabled = sampleCount > 1;
    const Eighths* positions = nullptr;
    uint32_t count = 0;
    switch (sampleCount) {
    case 2: positions = kTwo, count = 2; break;
    case 4: positions = kFour, count = 4; break;
    case 8: positions = kEight, count = 8; break;
    default: break;
    }
    // p/8 of a pixel from the corner is (2p - 8)/16 from the centre.
    for (uint32_t i = 0; i < count; i++) {
        // The first four-sample entry, {3, 1}, becomes (-2, -6). Inputs 0 to 7 map to -8 to 6,
        // which stays within the -8 to 7 sixteenths that Direct3D 12 accepts.
        m.sampleLocations[i] = {int8_t(2 * positions[i].x - 8), int8_t(2 * positions[i].y - 8)};
    }
    return m;
}

// --- Samplers ------------------------------------------------------------------------------------

void SamplerSet::create(rhi::RenderDevice& device, rhi::Filter filter, bool anisotropy) {
    // Builds ten samplers from one description, differing in their u and v address modes alone.
    // The filter argument covers minification and magnification; mip levels are blended linearly
    // even in the nearest set.
    rhi::SamplerDescription desc;
    desc.minFilter = filter;
    desc.magFilter = filter;
    desc.mipmapMode = rhi::MipmapMode::LINEAR;
    desc.addressW = rhi::AddressMode::CLAMP;
    // A negative bias picks slightly finer mip levels: a computed level of 2.0 is sampled at 1.75.
    desc.mipLODBias = -0.25f;
    desc.maxAnisotropy = 16;
    desc.anisotropyEnabled = anisotropy;
    desc.comparisonFunc = rhi::ComparisonFunction::NEVER;
    desc.comparisonEnabled = false;
    desc.borderColor = rhi::BorderColor::OPAQUE_ZERO;
    desc.minLOD = 0.0f;
    // FLT_MAX leaves the coarse end of the mip chain unlimited.
    desc.maxLOD = FLT_MAX;
    desc.shaderVisibility = rhi::ShaderVisibility::ALL;
    using A = rhi::AddressMode;
    // The lambda edits the shared desc, so it has to set both modes on each call; otherwise a
    // value from the previous sampler would carry over. Assigning to the member also releases a
    // sampler left by an earlier create.
    auto make = [&](std::unique_ptr<rhi::RenderSampler>& member, A u, A v) {
        desc.addressU = u;
        desc.addressV = v;
        member = device.create_sampler(desc);
    };
    make(wrapWrap, A::WRAP, A::WRAP);
    make(wrapMirror, A::WRAP, A::MIRROR);
    make(wrapClamp, A::WRAP, A::CLAMP);
    make(mirrorWrap, A::MIRROR, A::WRAP);
    make(mirrorMirror, A::MIRROR, A::MIRROR);
    make(mirrorClamp, A::MIRROR, A::CLAMP);
    make(clampWrap, A::CLAMP, A::WRAP);
    make(clampMirror, A::CLAMP, A::MIRROR);
    make(clampClamp, A::CLAMP, A::CLAMP);
    // The one sampler here for which borderColor matters; the video interface layouts use it.
    make(borderBorder, A::BORDER, A::BORDER);
}

void SamplerSet::destroy() {
    // Releases in the reverse of the order used by create. Resetting an empty pointer does
    // nothing, so this may run before create or more than once.
    for (std::unique_ptr<rhi::RenderSampler>* s : {&borderBorder, &clampClamp, &clampMirror, &clampWrap, &mirrorClamp,
                                                   &mirrorMirror, &mirrorWrap, &wrapClamp, &wrapMirror, &wrapWrap}) {
        s->reset();
    }
}

// --- Building blocks --------------------------------------------------------------------------

namespace {

namespace S = EmbeddedShaders;

constexpr rhi::ShaderStageFlags kCompute = rhi::ShaderStage::COMPUTE;
constexpr rhi::ShaderStageFlags kPixel = rhi::ShaderStage::PIXEL;

// The device, the bytecode format it consumes and the library's colour format, for one set-up.
struct Builder {
    // Held by reference, so a Builder must not outlive the device. Both set-up functions keep
    // theirs as a local.
    rhi::RenderDevice& device;
    rhi::ShaderFormat format;
    rhi::PixelFormat colorFormat;

    std::unique_ptr<rhi::RenderShader> shader(const ShaderBinaryPair& pair) const {
        const ShaderBinary binary = pair.select(format);
        return device.create_shader(binary.data, binary.size, pair.entryPoint, format);
    }

    // A layout with at most one push-constant range (binding 0, set 0, offset 0) and the sets in
    // order.
    std::unique_ptr<rhi::RenderPipelineLayout> layout(uint32_t pushConstantSize, rhi::ShaderStageFlags stages,
                                                      std::initializer_list<const DescriptorSetBuilder*> sets) const {
        // The list holds pointers to builders owned by the caller, which are read before this
        // returns. The same builder may be listed twice, giving two sets of the same shape.
        PipelineLayoutBuilder builder;
        builder.begin(false, false);
        // A size of 0 leaves the range out and stages goes unused, which is why callers without
        // constants pass 0 for both.
        if (pushConstantSize > 0) builder.addPushConstant(0, 0, pushConstantSize, stages, 0);
        for (const DescriptorSetBuilder* set : sets) builder.addDescriptorSet(set->description());
        builder.end();
        return builder.create(device);
    }

    std::unique_ptr<rhi::RenderPipeline> compute(const rhi::RenderPipelineLayout* layout,
                                                 const ShaderBinaryPair& pair) const {
        // The shader is needed just for pipeline creation and is released on return. The layout is
        // borrowed, so callers store it in a member first and pass the raw pointer.
        const std::unique_ptr<rhi::RenderShader> cs = shader(pair);
        rhi::ComputePipelineDescription desc;
        desc.pipelineLayout = layout;
        desc.computeShader = cs.get();
        return device.create_compute_pipeline(desc);
    }

    // A full-screen pass into one colour target.
    rhi::GraphicsPipelineDescription graphics(const rhi::RenderPipelineLayout* layout, const rhi::RenderShader* vs,
                                              const rhi::RenderShader* ps, rhi::PixelFormat target,
                                              const rhi::BlendDescription& blend) const {
        // The description owns nothing: it holds raw pointers to the layout and shaders, so the
        // pipeline must be created while they are alive. Depth and multisampling keep their
        // defaults until the caller changes them.
        rhi::GraphicsPipelineDescription desc;
        desc.pipelineLayout = layout;
        desc.vertexShader = vs;
        desc.pixelShader = ps;
        desc.renderTargetFormat[0] = target;
        desc.renderTargetBlend[0] = blend;
        desc.renderTargetCount = 1;
        return desc;
    }
};

// Makes a colour pass write depth as well. Depth writes take place only with the depth test
// enabled, so the test is on and ALWAYS lets it pass whatever depth is stored already. A pass
// using the pipeline needs a D32_FLOAT depth target.
void enableDepthWrite(rhi::GraphicsPipelineDescription& desc) {
    desc.depthEnabled = true;
    desc.depthWriteEnabled = true;
    desc.depthFunction = rhi::ComparisonFunction::ALWAYS;
    desc.depthTargetFormat = rhi::PixelFormat::D32_FLOAT;
}

// The three multisampled shader variants of one sample count.
struct MultisampleVariants {
    // A null pointer means there is no such shader for the sample count; setupMultisampled tests
    // for it before building the pipeline.
    const ShaderBinaryPair* colorCopy = nullptr;
    const ShaderBinaryPair* colorDepthCopy = nullptr;
    const ShaderBinaryPair* textureCopy = nullptr;
};

// The pixel shaders are separate for each supported count. With 4 this returns the three
// Multisample4 pairs; a count such as 1 or 16 gives three null pointers, and the pipelines that
// need them are not built.
MultisampleVariants pickVariants(uint32_t sampleCount) {
    switch (sampleCount) {
    case 2: return {&S::renderTargetCopyMultisample2PS, &S::renderTargetCopyDepthMultisample2PS, &S::textureCopyMultisample2PS};
    case 4: return {&S::renderTargetCopyMultisample4PS, &S::renderTargetCopyDepthMultisample4PS, &S::textureCopyMultisample4PS};
    case 8: return {&S::renderTargetCopyMultisample8PS, &S::renderTargetCopyDepthMultisample8PS, &S::textureCopyMultisample8PS};
    default: return {};
    }
}

}  // namespace

// --- ShaderLibrary ------------------------------------------------------------------------------

ShaderLibrary::ShaderLibrary(bool highPrecisionColor_, bool hardwareResolve_)
    : highPrecisionColor(highPrecisionColor_), hardwareResolve(hardwareResolve_) {}

// Builds the objects that do not depend on the sample count. The samplers come before the layouts
// that embed them, and a layout comes before the pipeline made against it; keep both orders when
// adding a pass.
void ShaderLibrary::setupCommon(rhi::RenderInterface& renderInterface, rhi::RenderDevice& device) {
    const Builder b{device, renderInterface.get_capabilities().shaderFormat, colorFormatCode(highPrecisionColor)};
    // Shared by the graphics pipelines below, so it has to live until the last of them is created.
    const std::unique_ptr<rhi::RenderShader> fullScreen = b.shader(S::fullScreenVS);
    nearestSamplers.create(device, rhi::Filter::NEAREST, false);
    linearSamplers.create(device, rhi::Filter::LINEAR, true);

    {
        const DescriptorSetBuilder set = DescriptorSets::sampledFilter(nearestSamplers.clampClamp.get());
        // The range is sized from the CPU struct, so BicubicCB and the shader's constant block
        // must change together. The same goes for the other layouts sized with sizeof.
        bicubicScalingLayout = b.layout(sizeof(BicubicCB), kCompute, {&set});
        bicubicScalingPipeline = b.compute(bicubicScalingLayout.get(), S::bicubicScalingCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::textureCache();
        boxFilterLayout = b.layout(sizeof(BoxFilterCB), kCompute, {&set});
        boxFilterPipeline = b.compute(boxFilterLayout.get(), S::boxFilterCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::compose(linearSamplers.clampClamp.get());
        composeLayout = b.layout(0, 0, {&set});
        const std::unique_ptr<rhi::RenderShader> ps = b.shader(S::composePS);
        // The target is 32-bit float whatever highPrecisionColor says, and the result is alpha
        // blended rather than copied over.
        const rhi::GraphicsPipelineDescription desc = b.graphics(composeLayout.get(), fullScreen.get(), ps.get(),
                                                                 rhi::PixelFormat::R32G32B32A32_FLOAT, rhi::BlendDescription::AlphaBlend());
        composePipeline = device.create_graphics_pipeline(desc);
    }
    // Pipeline creation takes a layout even when there is nothing to bind, so this one has neither
    // constants nor sets.
    idleLayout = b.layout(0, 0, {});
    idlePipeline = b.compute(idleLayout.get(), S::idleCS);
    {
        const DescriptorSetBuilder set = DescriptorSets::framebufferChangeCounter();
        fbChangesClearLayout = b.layout(0, 0, {&set});
        fbChangesClearPipeline = b.compute(fbChangesClearLayout.get(), S::fbChangesClearCS);
    }
    {
        const DescriptorSetBuilder input = DescriptorSets::framebufferRamInput();
        const DescriptorSetBuilder images = DescriptorSets::framebufferChangeImages();
        // Both passes see the RAM input as set 0 and the change images as set 1. The two layouts
        // are alike but separate because destroy expects a layout member under the name of each
        // pipeline.
        fbChangesCompareLayout = b.layout(sizeof(FbCommonCB), kCompute, {&input, &images});
        fbChangesWriteLayout = b.layout(sizeof(FbCommonCB), kCompute, {&input, &images});
        fbChangesComparePipeline = b.compute(fbChangesCompareLayout.get(), S::fbChangesCompareCS);
        fbChangesWritePipeline = b.compute(fbChangesWriteLayout.get(), S::fbChangesWriteCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::framebufferReinterpret();
        fbReinterpretLayout = b.layout(sizeof(FbReinterpretCB), kCompute, {&set});
        fbReinterpretPipeline = b.compute(fbReinterpretLayout.get(), S::fbReinterpretCS);
    }
    {
        const DescriptorSetBuilder output = DescriptorSets::framebufferRamOutput();
        const DescriptorSetBuilder source = DescriptorSets::framebufferSourceTexture();
        // The RAM output is set 0 and the source texture set 1 for the colour, depth and
        // multisampled depth reads. Changing the list order would change the set numbers, which
        // must match the shaders.
        fbReadColorLayout = b.layout(sizeof(FbCommonCB), kCompute, {&output, &source});
        fbReadDepthLayout = b.layout(sizeof(FbCommonCB), kCompute, {&output, &source});
        fbReadDepthMultisampleLayout = b.layout(sizeof(FbCommonCB), kCompute, {&output, &source});
        fbReadColorPipeline = b.compute(fbReadColorLayout.get(), S::fbReadColorCS);
        fbReadDepthPipeline = b.compute(fbReadDepthLayout.get(), S::fbReadDepthCS);
        fbReadDepthMultisamplePipeline = b.compute(fbReadDepthMultisampleLayout.get(), S::fbReadDepthMultisampleCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::sampledFilter(nearestSamplers.clampClamp.get());
        // Same set shape and sampler as bicubic scaling; the constant struct is what differs.
        textureResampleLayout = b.layout(sizeof(TextureCB), kCompute, {&set});
        textureResamplePipeline = b.compute(textureResampleLayout.get(), S::textureResampleCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::histogramAverage();
        histogramAverageLayout = b.layout(sizeof(HistogramAverageCB), kCompute, {&set});
        histogramAveragePipeline = b.compute(histogramAverageLayout.get(), S::histogramAverageCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::histogramClear();
        // Clearing takes no constants, unlike the other histogram passes, so no range is declared.
        histogramClearLayout = b.layout(0, 0, {&set});
        histogramClearPipeline = b.compute(histogramClearLayout.get(), S::histogramClearCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::histogramSet();
        histogramSetLayout = b.layout(sizeof(HistogramSetCB), kCompute, {&set});
        histogramSetPipeline = b.compute(histogramSetLayout.get(), S::histogramSetCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::luminanceHistogram();
        luminanceHistogramLayout = b.layout(sizeof(LuminanceHistogramCB), kCompute, {&set});
        luminanceHistogramPipeline = b.compute(luminanceHistogramLayout.get(), S::luminanceHistogramCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::rspModify();
        // The rsp passes in this function share one pattern: a single descriptor set, a range
        // sized from the pass's own struct and one compute shader. A new pass also needs an entry
        // in OPAL_SHADER_LIBRARY_MEMBERS, or destroy will not release it.
        rspModifyLayout = b.layout(sizeof(RSPModifyCB), kCompute, {&set});
        rspModifyPipeline = b.compute(rspModifyLayout.get(), S::rspModifyCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::rspProcess();
        rspProcessLayout = b.layout(sizeof(RSPProcessCB), kCompute, {&set});
        rspProcessPipeline = b.compute(rspProcessLayout.get(), S::rspProcessCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::rspSmoothNormal();
        rspSmoothNormalLayout = b.layout(sizeof(RSPSmoothNormalCB), kCompute, {&set});
        rspSmoothNormalPipeline = b.compute(rspSmoothNormalLayout.get(), S::rspSmoothNormalCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::rspWorld();
        rspWorldLayout = b.layout(sizeof(RSPWorldCB), kCompute, {&set});
        rspWorldPipeline = b.compute(rspWorldLayout.get(), S::rspWorldCS);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::renderTargetCopy();
        // The constants are declared for the pixel stage here, because this is a graphics
        // pipeline; the stage flags must cover the shader that reads them.
        textureCopyLayout = b.layout(sizeof(TextureCopyCB), kPixel, {&set});
        const std::unique_ptr<rhi::RenderShader> ps = b.shader(S::textureCopyPS);
        const rhi::GraphicsPipelineDescription desc = b.graphics(textureCopyLayout.get(), fullScreen.get(), ps.get(),
                                                                 b.colorFormat, rhi::BlendDescription::Copy());
        textureCopyPipeline = device.create_graphics_pipeline(desc);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::textureCache();
        // Shares its descriptor set shape with the box filter, so a change to
        // DescriptorSets::textureCache affects both layouts.
        textureDecodeLayout = b.layout(sizeof(TextureDecodeCB), kCompute, {&set});
        textureDecodePipeline = b.compute(textureDecodeLayout.get(), S::textureDecodeCS);
    }
    {
        // Nearest and linear share one pixel shader; only the immutable sampler of the layout differs.
        const std::unique_ptr<rhi::RenderShader> ps = b.shader(S::videoInterfacePS);
        const std::unique_ptr<rhi::RenderShader> pixelScaling = b.shader(S::videoInterfacePixelScalingPS);
        // With border addressing, coordinates outside the image return the border colour instead
        // of stretching the edge texels.
        const DescriptorSetBuilder nearest = DescriptorSets::videoInterface(nearestSamplers.borderBorder.get());
        const DescriptorSetBuilder linear = DescriptorSets::videoInterface(linearSamplers.borderBorder.get());
        // Fixed independently of the library's colour format, so the three video interface
        // pipelines need an 8-bit BGRA target.
        const rhi::PixelFormat target = rhi::PixelFormat::B8G8R8A8_UNORM;
        videoInterfaceNearestLayout = b.layout(sizeof(VideoInterfaceCB), kPixel, {&nearest});
        videoInterfaceNearestPipeline = device.create_graphics_pipeline(
            b.graphics(videoInterfaceNearestLayout.get(), fullScreen.get(), ps.get(), target, rhi::BlendDescription::Copy()));
        videoInterfaceLinearLayout = b.layout(sizeof(VideoInterfaceCB), kPixel, {&linear});
        // Pixel scaling has its own shader but samples linearly, so its layout takes the same set
        // as the linear one.
        videoInterfacePixelScalingLayout = b.layout(sizeof(VideoInterfaceCB), kPixel, {&linear});
        videoInterfaceLinearPipeline = device.create_graphics_pipeline(
            b.graphics(videoInterfaceLinearLayout.get(), fullScreen.get(), ps.get(), target, rhi::BlendDescription::Copy()));
        videoInterfacePixelScalingPipeline = device.create_graphics_pipeline(
            b.graphics(videoInterfacePixelScalingLayout.get(), fullScreen.get(), pixelScaling.get(), target,
                       rhi::BlendDescription::Copy()));
    }
}

void ShaderLibrary::setupMultisampled(rhi::RenderInterface& renderInterface, rhi::RenderDevice& device,
                                      const Multisampling& multisampling) {
    // Expects setupCommon to have run already: the post-process and ray-tracing layouts below take
    // their samplers from it. The Builder is made afresh with the same format choices, so
    // pipelines from both functions can share colour targets of equal sample count.
    const Builder b{device, renderInterface.get_capabilities().shaderFormat, colorFormatCode(highPrecisionColor)};
    const rhi::DeviceCapabilities& capabilities = device.get_capabilities();
    const std::unique_ptr<rhi::RenderShader> fullScreen = b.shader(S::fullScreenVS);
    const MultisampleVariants variants = pickVariants(multisampling.sampleCount);
    // One record serves the pipelines below that draw into multisampled targets, so they agree on
    // count and sample positions. A pipeline's sample count must equal that of the target it draws
    // into.
    const rhi::MultisamplingDescription record = multisampling.description();

    {
        const DescriptorSetBuilder set = DescriptorSets::framebufferChangesDraw();
        fbChangesDrawColorLayout = b.layout(sizeof(FbChangesDrawCommonCB), kPixel, {&set});
        fbChangesDrawDepthLayout = b.layout(sizeof(FbChangesDrawCommonCB), kPixel, {&set});
        const std::unique_ptr<rhi::RenderShader> color = b.shader(S::fbChangesDrawColorPS);
        const std::unique_ptr<rhi::RenderShader> depth = b.shader(S::fbChangesDrawDepthPS);
        rhi::GraphicsPipelineDescription desc = b.graphics(fbChangesDrawColorLayout.get(), fullScreen.get(),
                                                           color.get(), b.colorFormat, rhi::BlendDescription::Copy());
        desc.multisampling = record;
        fbChangesDrawColorPipeline = device.create_graphics_pipeline(desc);
        // desc is reused, so the colour format, blend and multisampling carry over from the colour
        // pipeline. The depth state is added after that pipeline has been created; earlier, it
        // would have made the colour pass write depth too.
        desc.pipelineLayout = fbChangesDrawDepthLayout.get();
        desc.pixelShader = depth.get();
        enableDepthWrite(desc);
        fbChangesDrawDepthPipeline = device.create_graphics_pipeline(desc);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::renderTargetCopy();
        renderTargetCopyLayout = b.layout(sizeof(RenderTargetCopyCB), kPixel, {&set});
        renderTargetCopyMultisampleLayout = b.layout(sizeof(RenderTargetCopyCB), kPixel, {&set});
        renderTargetCopyDepthLayout = b.layout(sizeof(RenderTargetCopyCB), kPixel, {&set});
        renderTargetCopyDepthMultisampleLayout = b.layout(sizeof(RenderTargetCopyCB), kPixel, {&set});

        const std::unique_ptr<rhi::RenderShader> copy = b.shader(S::renderTargetCopyPS);
        rhi::GraphicsPipelineDescription desc = b.graphics(renderTargetCopyLayout.get(), fullScreen.get(), copy.get(),
                                                           b.colorFormat, rhi::BlendDescription::Copy());
        // Created before the record goes into desc, so the plain copy keeps the description's
        // default multisampling.
        renderTargetCopyPipeline = device.create_graphics_pipeline(desc);
        if (variants.colorCopy != nullptr) {
            // msCopy is released at the end of this block, which leaves desc with a pointer to a
            // dead shader. desc is therefore rebuilt before it is used for the depth copy.
            const std::unique_ptr<rhi::RenderShader> msCopy = b.shader(*variants.colorCopy);
            desc.pixelShader = msCopy.get();
            desc.multisampling = record;
            renderTargetCopyMultisamplePipeline = device.create_graphics_pipeline(desc);
        }

        const std::unique_ptr<rhi::RenderShader> depthCopy = b.shader(S::renderTargetCopyDepthPS);
        desc = b.graphics(renderTargetCopyDepthLayout.get(), fullScreen.get(), depthCopy.get(), b.colorFormat,
                          rhi::BlendDescription::Copy());
        enableDepthWrite(desc);
        // The plain depth copy is single-sampled, whatever count the library is set up for; the
        // variant below replaces this with the record.
        desc.multisampling = rhi::MultisamplingDescription();
        desc.multisampling.sampleCount = 1;
        renderTargetCopyDepthPipeline = device.create_graphics_pipeline(desc);
        if (variants.colorDepthCopy != nullptr) {
            const std::unique_ptr<rhi::RenderShader> msDepthCopy = b.shader(*variants.colorDepthCopy);
            desc.pixelShader = msDepthCopy.get();
            desc.multisampling = record;
            renderTargetCopyDepthMultisamplePipeline = device.create_graphics_pipeline(desc);
        }
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::postProcess(linearSamplers.clampClamp.get());
        postProcessLayout = b.layout(0, 0, {&set});
        const std::unique_ptr<rhi::RenderShader> ps = b.shader(S::postProcessPS);
        // Alpha blending mixes the result with what the target already holds, where the copy
        // passes overwrite it.
        rhi::GraphicsPipelineDescription desc =
            b.graphics(postProcessLayout.get(), fullScreen.get(), ps.get(), b.colorFormat, rhi::BlendDescription::AlphaBlend());
        desc.multisampling = record;
        postProcessPipeline = device.create_graphics_pipeline(desc);
    }
    // The ray-tracing composition exists only where the device traces rays.
    if (capabilities.raytracing) {
        // The order is u first, then v, each running wrap, mirror, clamp, so the index is 3 * u +
        // v. Mirror in u (1) with clamp in v (2) gives 5, which is mirrorClamp. The border sampler
        // has no place in this table.
        rhi::RenderSampler* linear[9] = {linearSamplers.wrapWrap.get(),   linearSamplers.wrapMirror.get(),
                                         linearSamplers.wrapClamp.get(),  linearSamplers.mirrorWrap.get(),
                                         linearSamplers.mirrorMirror.get(), linearSamplers.mirrorClamp.get(),
                                         linearSamplers.clampWrap.get(),  linearSamplers.clampMirror.get(),
                                         linearSamplers.clampClamp.get()};
        // Same order as the linear table, so an index stands for the same pair of address modes in
        // both.
        rhi::RenderSampler* nearest[9] = {nearestSamplers.wrapWrap.get(),   nearestSamplers.wrapMirror.get(),
                                          nearestSamplers.wrapClamp.get(),  nearestSamplers.mirrorWrap.get(),
                                          nearestSamplers.mirrorMirror.get(), nearestSamplers.mirrorClamp.get(),
                                          nearestSamplers.clampWrap.get(),  nearestSamplers.clampMirror.get(),
                                          nearestSamplers.clampClamp.get()};
        const DescriptorSetBuilder main = DescriptorSets::rasterMain(linear, nearest, capabilities.raytracing);
        const DescriptorSetBuilder textures = DescriptorSets::rasterTextureArray();
        const DescriptorSetBuilder parameters = DescriptorSets::framebufferParameters();
        // The sets are numbered by position: main is 0, the texture array shape fills both 1 and
        // 2, and the parameters are 3. The repeated builder declares two separate sets, which are
        // bound independently.
        raytracingComposeLayout = b.layout(0, 0, {&main, &textures, &textures, &parameters});
        const std::unique_ptr<rhi::RenderShader> ps = b.shader(S::raytracingComposePS);
        rhi::GraphicsPipelineDescription desc =
            b.graphics(raytracingComposeLayout.get(), fullScreen.get(), ps.get(), b.colorFormat, rhi::BlendDescription::AlphaBlend());
        desc.multisampling = record;
        raytracingComposePipeline = device.create_graphics_pipeline(desc);
    }
    {
        const DescriptorSetBuilder set = DescriptorSets::rspVertexTest();
        const DescriptorSetBuilder parameters = DescriptorSets::framebufferParameters();
        // Set 0 holds the test's own resources and set 1 the framebuffer parameters. Both variants
        // are built whatever the sample count, since neither shader comes from pickVariants.
        rspVertexTestZLayout = b.layout(sizeof(RSPVertexTestZCB), kCompute, {&set, &parameters});
        rspVertexTestZMultisampleLayout = b.layout(sizeof(RSPVertexTestZCB), kCompute, {&set, &parameters});
        rspVertexTestZPipeline = b.compute(rspVertexTestZLayout.get(), S::rspVertexTestZCS);
        rspVertexTestZMultisamplePipeline =
            b.compute(rspVertexTestZMultisampleLayout.get(), S::rspVertexTestZMultisampleCS);
    }
    // For counts other than 2, 4 and 8 neither the layout nor the pipeline is built, so callers
    // must not expect these members to be filled.
    if (variants.textureCopy != nullptr) {
        const DescriptorSetBuilder set = DescriptorSets::renderTargetCopy();
        textureCopyMultisampleLayout = b.layout(sizeof(TextureCopyCB), kPixel, {&set});
        const std::unique_ptr<rhi::RenderShader> ps = b.shader(*variants.textureCopy);
        // The record is not applied here, so this pipeline keeps the description's default
        // multisampling although its shader was chosen by sample count.
        const rhi::GraphicsPipelineDescription desc = b.graphics(
            textureCopyMultisampleLayout.get(), fullScreen.get(), ps.get(), b.colorFormat, rhi::BlendDescription::Copy());
        textureCopyMultisamplePipeline = device.create_graphics_pipeline(desc);
    }
}

void ShaderLibrary::destroy() {
    // The members in reverse order of declaration: each layout, then its pipeline.
    struct Member {
        // Both fields point at the library's own members, so resetting through them empties the
        // library and not a copy.
        std::unique_ptr<rhi::RenderPipeline>* pipeline;
        std::unique_ptr<rhi::RenderPipelineLayout>* layout;
    };
// Pastes a list entry into two member names: bicubicScaling becomes bicubicScalingPipeline and
// bicubicScalingLayout. A listed name without both members does not compile.
#define OPAL_MEMBER(name) Member{&name##Pipeline, &name##Layout},
    Member members[] = {OPAL_SHADER_LIBRARY_MEMBERS(OPAL_MEMBER)};
#undef OPAL_MEMBER
    // The index is tested and then lowered, so with three members the body sees 2, 1 and 0. This
    // form counts down to zero with an unsigned index, where a test of i >= 0 would never end.
    for (size_t i = std::size(members); i-- > 0;) {
        // Members that were not built, such as the ray-tracing pair on a device without that
        // support, are empty pointers, and resetting them does nothing.
        members[i].layout->reset();
        members[i].pipeline->reset();
    }
    // The samplers go last because the layouts released above were created with pointers to them.
    nearestSamplers.destroy();
    linearSamplers.destroy();
}

}  // namespace Opal
