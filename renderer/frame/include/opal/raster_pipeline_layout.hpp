#pragma once

// The raster pipeline layout and its descriptor sets, the binding contract of the raster shaders:
//   push constants  RasterParams (32 bytes, vertex and pixel stages)
//   set 0           RasterDrawDescriptorSet: 1 FrameParams, 2 RDPParams, 3 RDPTiles, 4 GPUTiles,
//                   5 RenderIndices, 6 DynamicRenderParams, 7-24 the immutable samplers, 25-67
//                   the ray-tracing bindings (unwritten by the raster path)
//   sets 1 and 2    RasterTextureDescriptorSet (one object bound twice): the texture array
//   set 3           RasterFramebufferDescriptorSet: 0 FramebufferParams, 1 colour, 2 depth
//
// Texture array: where rasterTexturesIndexed holds, one variable-count array that draws index;
// otherwise kBoundedTextureSlots slots per set that the shaders reach with constant indices, each
// draw's textures at slots 0 to 7 (one set per draw: tile t of the frame at slot t mod 8).
//
// Threads: builders are values of one thread; created sets follow rhi's rules.

#include <array>
#include <cstdint>
#include <memory>

#include "opal/pipeline_builders.hpp"
#include "opal/render_params.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {

class ShaderLibrary;

inline constexpr std::uint32_t kRasterTextureCapacity = 8192;
inline constexpr std::uint32_t kBoundedTextureSlots = 8;

// The push constants of every raster pipeline. The pixel stage discards the pixels outside the
// draw's scissor (target pixels as 16-bit halves: left | top << 16, right | bottom << 16, right
// and bottom exclusive; the default lets every pixel through), so that no sample of a pixel beside
// the scissor is drawn, whatever samples the rasteriser's own scissor lets through.
struct RasterParams {
    std::uint32_t renderIndex = 0;
    std::uint32_t scissorTopLeft = 0;
    std::uint32_t scissorBottomRight = 0xFFFFFFFFu;
    std::uint32_t padding = 0;
    float screenScale[2] = {1.0f, 1.0f};
    float screenOffset[2] = {0.0f, 0.0f};

    // The scissor rectangle (left, top, right, bottom) in the halves, each clamped to 0..65535.
    void setScissor(const std::array<std::int32_t, 4>& rect);
};
static_assert(sizeof(RasterParams) == 32);

struct FrameParams {
    std::uint32_t frameCount = 0;
    std::uint32_t viewUbershaders = 0;
    float ditherNoiseStrength = 1.0f;
};

struct FramebufferParams {
    float resolution[2] = {};
    float resolutionScale[2] = {1.0f, 1.0f};
    float horizontalMisalignment = 0.0f;
};

// The raster shaders' GPU side of a tile: the texture array slot that holds it.
struct RasterGPUTile {
    float ulScale[2] = {1.0f, 1.0f};
    float tcScale[2] = {1.0f, 1.0f};
    std::int32_t texelShift[2] = {};
    std::int32_t texelMask[2] = {};
    float textureDimensions[3] = {};
    std::uint32_t textureIndex = 0;
    std::uint32_t flags = 0;
    std::uint32_t padding[3] = {};
};
static_assert(sizeof(RasterGPUTile) == 64);

struct RenderIndices {
    std::uint32_t instanceIndex = 0;
    std::uint32_t faceIndicesStart = 0;
    std::uint32_t rdpTileIndex = 0;
    std::uint32_t rdpTileCount = 0;
    std::uint32_t highlightColor = 0;
};
static_assert(sizeof(RenderIndices) == 20);

class RasterDrawDescriptorSet {
public:
    // Descriptor indices of the raster bindings 1 to 6.
    enum Binding : std::uint32_t {
        kFrameParams, kRDPParams, kRDPTiles, kGPUTiles, kRenderIndices, kDynamicRenderParams, kBindingCount
    };

    // Without a device only the layout is described.
    RasterDrawDescriptorSet(const ShaderLibrary& library, bool raytracing, rhi::RenderDevice* device = nullptr);

    const rhi::DescriptorSetDescription& description() const { return builder.description(); }
    std::uint32_t descriptorIndex(Binding binding) const { return indices[binding]; }
    rhi::RenderDescriptorSet* get() const { return set.get(); }

private:
    DescriptorSetBuilder builder;
    std::array<std::uint32_t, kBindingCount> indices{};
    std::unique_ptr<rhi::RenderDescriptorSet> set;
};

class RasterTextureDescriptorSet {
public:
    // `capacity` descriptors of the array (a bounded device needs at least kBoundedTextureSlots).
    explicit RasterTextureDescriptorSet(std::uint32_t capacity, rhi::RenderDevice* device = nullptr);

    const rhi::DescriptorSetDescription& description() const { return builder.description(); }
    rhi::RenderDescriptorSet* get() const { return set.get(); }

private:
    DescriptorSetBuilder builder;
    std::unique_ptr<rhi::RenderDescriptorSet> set;
};

class RasterFramebufferDescriptorSet {
public:
    explicit RasterFramebufferDescriptorSet(rhi::RenderDevice* device = nullptr);

    const rhi::DescriptorSetDescription& description() const { return builder.description(); }
    std::uint32_t paramsIndex() const { return params; }
    std::uint32_t colorIndex() const { return color; }
    std::uint32_t depthIndex() const { return depth; }
    rhi::RenderDescriptorSet* get() const { return set.get(); }

private:
    DescriptorSetBuilder builder;
    std::uint32_t params = 0;
    std::uint32_t color = 0;
    std::uint32_t depth = 0;
    std::unique_ptr<rhi::RenderDescriptorSet> set;
};

// Sampled textures of the raster layout besides the two texture arrays (set 0's binding 67, set
// 3's colour and depth).
inline constexpr std::uint32_t kRasterOtherSampledTextures = 3;

// Whether the raster draws index one texture array on this device: it has descriptor indexing and
// one stage may reach both arrays at their full size and the layout's other sampled textures
// (a reported limit of 0 means none). Otherwise each draw binds its textures at bounded slots.
// The pipelines, their layout and the framebuffer renderer all follow this one answer.
bool rasterTexturesIndexed(const rhi::DeviceCapabilities& caps);

// The texture-array size of the layout: the full variable-count array when indexed, else the
// bounded slots.
std::uint32_t rasterTextureLayoutCapacity(bool indexed);

// The raster pipeline layout's description (push constants, then sets 0 to 3).
PipelineLayoutBuilder rasterPipelineLayout(const ShaderLibrary& library, bool raytracing, bool texturesIndexed);

}  // namespace Opal
