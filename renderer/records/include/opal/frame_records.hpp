#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "opal/framebuffer_records.hpp"
#include "opal/quarter_pixel_rect.hpp"
#include "opal/render_params.hpp"

// Per-draw-call records that the draw-call assembly, the TMEM loads and the flush fill, and the
// framebuffer pairs and projections that group the draw calls of a frame. Records the shaders
// read keep the layout and size of their GPU copies.
namespace Opal {

// The RDP's constant values as the raster shaders read them.
struct RDPParams {
    std::array<float, 4> primColor{};
    std::array<float, 2> primLOD{};
    std::array<float, 2> primDepth{};
    std::array<float, 4> envColor{};
    std::array<float, 4> fogColor{};
    std::array<float, 4> blendColor{};
    std::array<float, 3> keyCenter{};
    float keyCenterPadding = 0.0f;
    std::array<float, 3> keyScale{};
    std::array<std::int32_t, 6> convertK{};
    std::array<std::int32_t, 3> padding{};
};
static_assert(sizeof(RDPParams) == 144);

// A tile as the raster shaders sample it.
struct RDPTile {
    std::int32_t fmt = 0;
    std::int32_t siz = 0;
    std::int32_t stride = 0;   // line x 8 bytes
    std::int32_t address = 0;  // tmem x 8 bytes
    std::int32_t palette = 0;
    std::int32_t masks = 0;  // 1 << mask, or 0
    std::int32_t maskt = 0;
    float shifts = 0.0f;
    float shiftt = 0.0f;
    float uls = 0.0f;  // quarter texels
    float ult = 0.0f;
    float lrs = 0.0f;
    float lrt = 0.0f;
    std::int32_t cms = 0;
    std::int32_t cmt = 0;
    std::uint32_t nativeSampler = 0;  // 0 general, 1 to 9 a fixed wrap/mirror/clamp pair
};
static_assert(sizeof(RDPTile) == 64);

struct GPUTile {
    std::array<std::uint8_t, 64> bytes{};
};
// How a draw call is shaded beyond the console's own pipeline. The flush gives every draw call
// these defaults (adjusted for decals and self-lit draws), then lets matching draw-call presets
// override members; a preset's enabledAttributes selects the members it overrides
// (MaterialAttribute bits).
struct MaterialAttributes {
    float rspLightDiffuseMix = 0.0f;
    float reserved = 0.0f;
    float ignoreNormalFactor = 0.0f;
    float uvDetailScale = 1.0f;
    float reflectionFactor = 0.0f;
    float reflectionFresnelFactor = 1.0f;
    float roughnessFactor = 0.0f;
    float refractionFactor = 0.0f;
    float shadowCatcherFactor = 0.0f;
    std::array<float, 3> specularColor{0.5f, 0.5f, 0.5f};
    float specularExponent = 5.0f;
    float solidAlphaMultiplier = 1.0f;
    float shadowAlphaMultiplier = 1.0f;
    float depthOrderBias = 0.0f;
    float depthDecalBias = 0.0f;
    float shadowRayBias = 1.0f;
    std::array<float, 3> selfLight{};
    std::uint32_t lightGroupMaskBits = 0xFFFFFFFFu;
    std::array<float, 4> diffuseColorMix{};
    std::uint32_t enabledAttributes = 0;
};
static_assert(sizeof(MaterialAttributes) == 108);

// The bits of MaterialAttributes::enabledAttributes; bit 12 selects nothing.
namespace MaterialAttribute {
inline constexpr std::uint32_t kIgnoreNormalFactor = 1u << 0;
inline constexpr std::uint32_t kUVDetailScale = 1u << 1;
inline constexpr std::uint32_t kReflectionFactor = 1u << 2;
inline constexpr std::uint32_t kReflectionFresnelFactor = 1u << 3;
inline constexpr std::uint32_t kRoughnessFactor = 1u << 4;
inline constexpr std::uint32_t kRefractionFactor = 1u << 5;
inline constexpr std::uint32_t kShadowCatcherFactor = 1u << 6;
inline constexpr std::uint32_t kSpecularColor = 1u << 7;
inline constexpr std::uint32_t kSpecularExponent = 1u << 8;
inline constexpr std::uint32_t kSolidAlphaMultiplier = 1u << 9;
inline constexpr std::uint32_t kShadowAlphaMultiplier = 1u << 10;
inline constexpr std::uint32_t kDepthOrderBias = 1u << 11;
inline constexpr std::uint32_t kShadowRayBias = 1u << 13;
inline constexpr std::uint32_t kSelfLight = 1u << 14;
inline constexpr std::uint32_t kLightGroupMaskBits = 1u << 15;
inline constexpr std::uint32_t kDiffuseColorMix = 1u << 16;
inline constexpr std::uint32_t kRSPLightDiffuseMix = 1u << 17;
inline constexpr std::uint32_t kDepthDecalBias = 1u << 18;
}  // namespace MaterialAttribute

// One of the RDP's eight tile descriptors; sizes are 10.2 fixed point (a block load keeps its dxt
// in lrt).
struct TileDescriptor {
    std::uint8_t fmt = 0;
    std::uint8_t siz = 0;
    std::uint16_t line = 0;  // row stride in 64-bit TMEM words
    std::uint16_t tmem = 0;  // start in 64-bit TMEM words
    std::uint8_t palette = 0;
    std::uint8_t cms = 0;
    std::uint8_t cmt = 0;
    std::uint8_t masks = 0;
    std::uint8_t maskt = 0;
    std::uint8_t shifts = 0;
    std::uint8_t shiftt = 0;
    std::uint8_t reserved = 0;
    std::uint16_t uls = 0;
    std::uint16_t ult = 0;
    std::uint16_t lrs = 0;
    std::uint16_t lrt = 0;
    bool operator==(const TileDescriptor&) const = default;
};

struct TextureImage {
    std::uint32_t address = 0;
    std::uint8_t fmt = 0;
    std::uint8_t siz = 0;
    std::uint16_t width = 0;
    bool operator==(const TextureImage&) const = default;
};
using ColorImage = TextureImage;

// One TMEM load as recorded during interpretation and replayed by the flush.
struct LoadOperation {
    enum Type : std::uint32_t { Tile = 0, Block = 1, TLUT = 2 };
    std::uint32_t type = Tile;
    TileDescriptor tile;  // taken after the load stored its coordinates
    TextureImage textureImage;
    std::uint8_t tileIndex = 0;
    std::uint16_t uls = 0;
    std::uint16_t ult = 0;
    std::uint16_t lrs = 0;
    std::uint16_t lrt = 0;  // dxt for a block load
};

// One texture tile a draw call samples.
struct DrawCallTile {
    TileDescriptor tile;
    std::uint64_t tmemHash = 0;  // an override, a tile-copy id, or 0 until the flush hashes TMEM
    std::uint16_t sampleWidth = 0;
    std::uint16_t sampleHeight = 0;
    std::uint16_t lineWidth = 0;
    std::uint32_t tlut = 0;
    std::array<std::int32_t, 2> minTexcoord{};
    std::array<std::int32_t, 2> maxTexcoord{};
    bool readsFramebuffer = false;
    bool usesTileCopy = false;
    std::uint16_t tileCopyWidth = 0;
    std::uint16_t tileCopyHeight = 0;
    bool tileCopyReinterpret = false;
    std::uint8_t tileCopySiz = 0;
    std::uint8_t tileCopyFmt = 0;
    bool rawTMEM = false;
    bool valid = false;
};

struct DrawCall {
    std::uint32_t instanceIndex = 0;
    std::uint16_t minWorldMatrix = 0xFFFF;
    std::uint16_t maxWorldMatrix = 0;
    std::uint32_t triangleCount = 0;
    QuarterPixelRect rect;
    std::int16_t rectDsdx = 0;
    std::int16_t rectDtdy = 0;
    std::uint16_t rectLeftOrigin = 2048;
    std::uint16_t rectRightOrigin = 2048;
    QuarterPixelRect scissorRect;
    std::uint16_t scissorLeftOrigin = 2048;
    std::uint16_t scissorRightOrigin = 2048;
    std::array<std::uint32_t, 2> colorCombiner{};  // SetCombine's first word (with opcode), second word
    std::array<std::uint32_t, 2> otherMode{};      // low, high
    RDPParams rdpParams;
    std::uint32_t fillColor = 0;
    std::uint32_t tileIndex = 0;
    std::uint32_t tileCount = 0;
    std::uint32_t loadIndex = 0;
    std::uint32_t loadCount = 0;
    std::uint8_t rectMode = 0;
    std::uint8_t scissorMode = 0;
    bool textureOn = false;
    std::uint8_t textureTile = 0;
    std::uint8_t textureLevels = 0;
    bool NoN = false;
    std::uint32_t geometryMode = 0;
    std::uint32_t objRenderMode = 0;
    std::uint32_t cullMask = 0;
    std::uint32_t smoothShadingMask = 0;
    std::uint8_t vertexTestState = 0;
    std::uint32_t vertexTestIndex = 0;
    std::uint32_t extendedFlags = 0;
    MaterialAttributes materialAttributes;
    std::uint32_t changesAtSubmit = 0;
    RenderParams renderParams;
    std::uint32_t rawVertexStart = 0;
    std::uint32_t faceIndicesStart = 0;
    std::uint32_t highlightColor = 0;
    bool interpolationEnabled = true;
};

// A light record the frame gives a projection; stored, never interpreted.
struct ProjectionLight {
    std::array<std::uint32_t, 20> fields{};
};
static_assert(sizeof(ProjectionLight) == 80);

// A run of draw calls under one projection entry (type 1 perspective, 2 orthographic,
// 3 rectangle, 4 triangle) inside a framebuffer pair. Storage only grows; counts say what is valid.
struct Projection {
    std::uint32_t type = 0;
    std::uint32_t transformsIndex = 0;
    std::vector<DrawCall> drawCalls;
    std::uint32_t drawCallCount = 0;
    std::vector<ProjectionLight> lights;
    std::uint32_t lightCount = 0;
    QuarterPixelRect drawRect;  // union of the draw calls' scissors
    std::uint8_t flags = 0;

    void reset();
    void addDrawCall(const DrawCall& drawCall);
    void appendEntry(const ProjectionLight& light);
    bool is3D() const { return type == 1 || type == 2; }
};

inline constexpr std::uint32_t kProjectionPerspective = 1;
inline constexpr std::uint32_t kProjectionOrthographic = 2;
inline constexpr std::uint32_t kProjectionRectangle = 3;
inline constexpr std::uint32_t kProjectionTriangle = 4;

// Why a framebuffer pair was closed.
enum FlushReason : std::uint32_t {
    kFlushNone = 0,
    kFlushSamplesColor = 1,
    kFlushSamplesDepth = 2,
    kFlushColorChanged = 3,
    kFlushDepthChanged = 4,
    kFlushEndOfLists = 5,
};

// A colour image with its depth image and the projections drawn into them.
struct FramebufferPair {
    std::uint32_t colorAddress = 0;
    std::uint8_t colorFmt = 0;
    std::uint8_t colorSiz = 0;
    std::uint16_t colorWidth = 0;
    bool colorSyncRequired = false;
    std::uint32_t depthAddress = 0;
    bool depthSyncRequired = false;
    std::uint8_t colorClear = 0;  // the frame renderer clears the colour target before the pair's pass
    std::uint8_t depthClear = 0;  // the frame renderer clears the depth target before the pair's pass
    std::uint8_t flags = 0;  // bit 0: the colour image is the next pair's depth image
    std::uint32_t displayListAddress = 0;
    std::uint64_t displayListCounter = 0;
    std::vector<Projection> projections;
    std::uint32_t projectionCount = 0;
    std::uint32_t drawCallCount = 0;
    bool depthRead = false;
    bool depthWrite = false;
    bool syncRequired = false;
    bool fillOnly = true;
    std::vector<std::uint32_t> discards;
    std::vector<FramebufferOperation> startOperations;
    std::vector<FramebufferOperation> endOperations;
    std::array<std::uint32_t, 4> ditherCounts{};
    QuarterPixelRect scissorRect;
    QuarterPixelRect drawColorRect;
    QuarterPixelRect drawDepthRect;
    std::uint32_t flushReason = kFlushNone;

    void reset();
    bool isEmpty() const { return drawCallCount == 0 && startOperations.empty() && endOperations.empty(); }
    // Opens a projection for the given view-projection entry and returns its index.
    std::uint32_t addProjection(std::uint32_t transformsIndex, std::uint32_t type);
    bool lastProjectionIs(std::uint32_t transformsIndex, std::uint32_t type) const {
        if (projectionCount == 0) {
            return false;
        }
        const Projection& last = projections[projectionCount - 1];
        return last.transformsIndex == transformsIndex && last.type == type;
    }
    void addDrawCall(const DrawCall& drawCall);
    bool passesBlenderCheck() const;
};

}  // namespace Opal
