#pragma once

// The fixed GPU pipelines of the renderer that do not depend on the game's render state, with
// the two sampler sets their layouts bind as immutable samplers.
//
// Ownership and threads: the application owns the library and runs setupCommon, then
// setupMultisampled (again whenever the antialiasing setting changes) and destroy on its set-up
// thread while no workload or present can record; the workload, present and idle threads then
// read the members without a lock. Every create stores into its member first and releases the
// member's previous object afterwards. Nothing is checked: a null from the device stays in its
// member, and users treat a null pipeline as absent. Layouts refer to the samplers, so the
// sampler sets are released last.

#include <atomic>
#include <cstdint>
#include <memory>

#include "rhi/render_interface.hpp"

namespace Opal {

// The rhi colour format of the library's graphics targets: R16G16B16A16 unorm for high-precision
// colour, R8G8B8A8 unorm otherwise.
rhi::PixelFormat colorFormatCode(bool highPrecision);

// The sample count of the game's targets with the sample positions, copied whole into graphics
// pipeline descriptions.
struct Multisampling {
    uint32_t sampleCount = 1;
    bool sampleLocationsEnabled = false;
    rhi::SampleLocation sampleLocations[16] = {};

    rhi::MultisamplingDescription description() const;

    // The record for the configured sample count: one sample without programmable sample
    // positions; otherwise the count with the game's fixed positions (given in eighths of a pixel
    // from the top-left corner, stored in the render interface's sixteenths around the centre).
    static Multisampling build(uint32_t sampleCount, bool programmableSamplePositions);
};

// Ten samplers of one filter, named by their U and V address modes.
struct SamplerSet {
    std::unique_ptr<rhi::RenderSampler> wrapWrap;
    std::unique_ptr<rhi::RenderSampler> wrapMirror;
    std::unique_ptr<rhi::RenderSampler> wrapClamp;
    std::unique_ptr<rhi::RenderSampler> mirrorWrap;
    std::unique_ptr<rhi::RenderSampler> mirrorMirror;
    std::unique_ptr<rhi::RenderSampler> mirrorClamp;
    std::unique_ptr<rhi::RenderSampler> clampWrap;
    std::unique_ptr<rhi::RenderSampler> clampMirror;
    std::unique_ptr<rhi::RenderSampler> clampClamp;
    std::unique_ptr<rhi::RenderSampler> borderBorder;

    void create(rhi::RenderDevice& device, rhi::Filter filter, bool anisotropy);
    // Releases borderBorder back to wrapWrap.
    void destroy();
};

// Every pipeline member N of the library, in declaration order; each is NPipeline and NLayout.
#define OPAL_SHADER_LIBRARY_MEMBERS(X)                                                                        \
    X(bicubicScaling) X(boxFilter) X(compose) X(raytracingCompose) X(fbChangesClear) X(fbChangesDrawColor)     \
    X(fbChangesDrawDepth) X(fbChangesCompare) X(fbChangesWrite) X(fbReinterpret) X(fbReadColor) X(fbReadDepth) \
    X(fbReadDepthMultisample) X(textureResample) X(histogramAverage) X(histogramClear) X(histogramSet) X(idle)  \
    X(luminanceHistogram) X(postProcess) X(rspModify) X(rspProcess) X(rspSmoothNormal) X(rspVertexTestZ)       \
    X(rspVertexTestZMultisample) X(rspWorld) X(renderTargetCopyDepth) X(renderTargetCopy)                      \
    X(renderTargetCopyDepthMultisample) X(renderTargetCopyMultisample) X(textureDecode) X(textureCopy)         \
    X(textureCopyMultisample) X(videoInterfaceLinear) X(videoInterfaceNearest) X(videoInterfacePixelScaling)

class ShaderLibrary {
public:
    ShaderLibrary(bool highPrecisionColor, bool hardwareResolve);
    ~ShaderLibrary() { destroy(); }
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // Both sampler sets and every pipeline that does not depend on the sample count.
    void setupCommon(rhi::RenderInterface& renderInterface, rhi::RenderDevice& device);
    // The pipelines that draw into the game's targets or read multisampled textures.
    void setupMultisampled(rhi::RenderInterface& renderInterface, rhi::RenderDevice& device,
                           const Multisampling& multisampling);
    // Every pipeline and layout in reverse order of declaration, then the nearest and last the
    // linear samplers.
    void destroy();

    SamplerSet linearSamplers;
    SamplerSet nearestSamplers;
    bool highPrecisionColor = false;
    // Multisampled targets resolve through the device's resolve (else a shader draw). Atomic: the
    // developer windows change it on the Gfx Thread while the workload thread resolves.
    std::atomic<bool> hardwareResolve{false};

#define OPAL_DECLARE_PIPELINE(name)                    \
    std::unique_ptr<rhi::RenderPipeline> name##Pipeline; \
    std::unique_ptr<rhi::RenderPipelineLayout> name##Layout;
    OPAL_SHADER_LIBRARY_MEMBERS(OPAL_DECLARE_PIPELINE)
#undef OPAL_DECLARE_PIPELINE
};

}  // namespace Opal
