// The resources every raster pipeline binds (the raster pipeline layout): set 0 the draw's
// records and the eighteen immutable samplers, sets 1 and 2 the texture array (one descriptor set
// object bound twice), set 3 the framebuffer's parameters and the background depth.
//
// DESCRIPTOR_INDEXING 1: one variable-count array indexed per draw. 0: a bounded array of
// kTextureSlots that the shader reaches only with constant indices (devices without dynamic
// indexing of sampled-image arrays); each draw's textures sit at slots 0 to kTextureSlots - 1.
#ifndef RASTER_INTERFACE_HLSLI
#define RASTER_INTERFACE_HLSLI
#ifndef DESCRIPTOR_INDEXING
#define DESCRIPTOR_INDEXING 0
#endif
#ifndef MULTISAMPLE
#define MULTISAMPLE 0
#endif

typedef uint RenderFlags;
struct RenderParams {
    uint ccL;
    uint ccH;
    uint omL;
    uint omH;
    RenderFlags flags;
};

struct FrameParams {
    uint frameCount;
    uint viewUbershaders;
    float ditherNoiseStrength;
};

struct RDPParams {
    float4 primColor;
    float2 primLOD;
    float2 primDepth;
    float4 envColor;
    float4 fogColor;
    float4 blendColor;
    float3 keyCenter;
    float keyCenterPadding;
    float3 keyScale;
    int convertK0;
    int convertK1;
    int convertK2;
    int convertK3;
    int convertK4;
    int convertK5;
    int padding0;
    int padding1;
    int padding2;
};

// A tile as the RDP describes it: stride and address in TMEM bytes, masks and maskt the wrap
// size in texels (1 << mask, 0 for none), shifts and shiftt the coordinate scale of the shift
// field, uls to lrt in quarter texels.
struct RDPTile {
    int fmt;
    int siz;
    int stride;
    int address;
    int palette;
    int masks;
    int maskt;
    float shifts;
    float shiftt;
    float uls;
    float ult;
    float lrs;
    float lrt;
    int cms;
    int cmt;
    uint nativeSampler;
};

// The GPU side of a tile: the texture that holds it (textureIndex into the texture array) and,
// for decoded textures, their size in texels.
struct GPUTile {
    float2 ulScale;
    float2 tcScale;
    int2 texelShift;
    int2 texelMask;
    float3 textureDimensions;
    uint textureIndex;
    uint flags;
    uint padding0;
    uint padding1;
    uint padding2;
};

struct RenderIndices {
    uint instanceIndex;
    uint faceIndicesStart;
    uint rdpTileIndex;
    uint rdpTileCount;
    uint highlightColor;
};

// The scissor is in target pixels as 16-bit halves (left | top << 16, right | bottom << 16,
// right and bottom exclusive): the pixel stage keeps to it whatever samples the rasteriser's
// scissor let through.
struct RasterParams {
    uint renderIndex;
    uint scissorTopLeft;
    uint scissorBottomRight;
    uint padding;
    float2 screenScale;
    float2 screenOffset;
};

struct FramebufferParams {
    float2 resolution;
    float2 resolutionScale;
    float horizontalMisalignment;
};

[[vk::push_constant]] ConstantBuffer<RasterParams> gRasterParams;

// Whether a pixel lies inside the draw's scissor.
bool insideScissor(uint2 pixel) {
    const uint topLeft = gRasterParams.scissorTopLeft, bottomRight = gRasterParams.scissorBottomRight;
    return pixel.x >= (topLeft & 0xFFFFu) && pixel.y >= (topLeft >> 16) && pixel.x < (bottomRight & 0xFFFFu) &&
           pixel.y < (bottomRight >> 16);
}

[[vk::binding(1, 0)]] ConstantBuffer<FrameParams> FrParams;
[[vk::binding(2, 0)]] StructuredBuffer<RDPParams> instanceRDPParams;
[[vk::binding(3, 0)]] StructuredBuffer<RDPTile> RDPTiles;
[[vk::binding(4, 0)]] StructuredBuffer<GPUTile> GPUTiles;
[[vk::binding(5, 0)]] StructuredBuffer<RenderIndices> instanceRenderIndices;
[[vk::binding(6, 0)]] StructuredBuffer<RenderParams> DynamicRenderParams;
[[vk::binding(7, 0)]] SamplerState gLinearWrapWrapSampler;
[[vk::binding(8, 0)]] SamplerState gLinearWrapMirrorSampler;
[[vk::binding(9, 0)]] SamplerState gLinearWrapClampSampler;
[[vk::binding(10, 0)]] SamplerState gLinearMirrorWrapSampler;
[[vk::binding(11, 0)]] SamplerState gLinearMirrorMirrorSampler;
[[vk::binding(12, 0)]] SamplerState gLinearMirrorClampSampler;
[[vk::binding(13, 0)]] SamplerState gLinearClampWrapSampler;
[[vk::binding(14, 0)]] SamplerState gLinearClampMirrorSampler;
[[vk::binding(15, 0)]] SamplerState gLinearClampClampSampler;
[[vk::binding(16, 0)]] SamplerState gNearestWrapWrapSampler;
[[vk::binding(17, 0)]] SamplerState gNearestWrapMirrorSampler;
[[vk::binding(18, 0)]] SamplerState gNearestWrapClampSampler;
[[vk::binding(19, 0)]] SamplerState gNearestMirrorWrapSampler;
[[vk::binding(20, 0)]] SamplerState gNearestMirrorMirrorSampler;
[[vk::binding(21, 0)]] SamplerState gNearestMirrorClampSampler;
[[vk::binding(22, 0)]] SamplerState gNearestClampWrapSampler;
[[vk::binding(23, 0)]] SamplerState gNearestClampMirrorSampler;
[[vk::binding(24, 0)]] SamplerState gNearestClampClampSampler;

static const uint kTextureSlots = 8;
#if DESCRIPTOR_INDEXING
[[vk::binding(0, 1)]] Texture2D<float4> gTextures[];
// TMEM images hold the 4096 TMEM bytes as one row of 1024 RGBA8 texels (byte 4i + c in channel
// c of texel i), so that both sets see one view type.
[[vk::binding(0, 2)]] Texture2D<float4> gTMEM[];
#else
[[vk::binding(0, 1)]] Texture2D<float4> gTextures[kTextureSlots];
[[vk::binding(0, 2)]] Texture2D<float4> gTMEM[kTextureSlots];
#endif

[[vk::binding(0, 3)]] ConstantBuffer<FramebufferParams> FbParams;
#if MULTISAMPLE
[[vk::binding(2, 3)]] Texture2DMS<float> gBackgroundDepth;
#else
[[vk::binding(2, 3)]] Texture2D<float> gBackgroundDepth;
#endif

#endif
