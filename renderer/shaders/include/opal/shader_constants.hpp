#pragma once

// The push-constant blocks of the shader library's pipelines, member for member as the shaders
// declare them (32-bit members packed back to back).

#include <cstdint>

namespace Opal {

struct BicubicCB {
    uint32_t InputResolution[2];
    uint32_t OutputResolution[2];
};

struct BoxFilterCB {
    int32_t Resolution[2];
    int32_t ResolutionScale[2];
    int32_t Misalignment[2];
};

struct FbCommonCB {
    uint32_t offset[2];
    uint32_t resolution[2];
    uint32_t fmt;  // 0 RGBA, 2 CI, 3 IA, 4 I, 5 depth
    uint32_t siz;  // 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit
    uint32_t ditherPattern;  // 0 magic square, 1 Bayer, 2 noise, 3 none
    uint32_t ditherRandomSeed;
    uint32_t usesHDR;
};

struct FbReinterpretCB {
    uint32_t resolution[2];
    float sampleScale;
    uint32_t srcSiz;
    uint32_t srcFmt;
    uint32_t dstSiz;
    uint32_t dstFmt;
    uint32_t tlutFormat;  // 0 none, else the palette type + 1
    uint32_t ditherPattern;
    uint32_t ditherRandomSeed;
    uint32_t ditherOffset[2];
    uint32_t usesHDR;
};

struct FbChangesDrawCommonCB {
    uint32_t Resolution[2];
};

struct TextureCB {
    uint32_t TextureSize[2];
    float TexelSize[2];
};

struct HistogramAverageCB {
    uint32_t pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
};

struct HistogramSetCB {
    float luminanceValue;
};

struct LuminanceHistogramCB {
    uint32_t inputWidth;
    uint32_t inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
};

struct RSPModifyCB {
    uint32_t modifyCount;
};

struct RSPProcessCB {
    uint32_t vertexStart;
    uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};

using RSPWorldCB = RSPProcessCB;

struct RSPSmoothNormalCB {
    uint32_t indexStart;
    uint32_t indexCount;
};

struct RSPVertexTestZCB {
    float resolutionScale[2];
    uint32_t vertexIndex;
    uint32_t srcIndexStart;
    uint32_t dstIndexStart;
    uint32_t indexCount;
};

struct TextureCopyCB {
    float uvScroll[2];
    float uvScale[2];
};

struct TextureDecodeCB {
    uint32_t Resolution[2];
    uint32_t fmt;  // 0 RGBA, 1 YUV, 2 CI, 3 IA, 4 I
    uint32_t siz;  // 0 4-bit, 1 8-bit, 2 16-bit, 3 32-bit
    uint32_t address;
    uint32_t stride;
    uint32_t tlut;  // 0 none, 0x8000 RGBA 16-bit palette, 0xC000 IA 16-bit palette
    uint32_t palette;
};

struct VideoInterfaceCB {
    float videoResolution[2];
    float textureResolution[2];
    float gamma;
};

struct RenderTargetCopyCB {
    uint32_t usesHDR;
};

static_assert(sizeof(FbCommonCB) == 36 && sizeof(FbReinterpretCB) == 52 && sizeof(TextureDecodeCB) == 32 &&
              sizeof(VideoInterfaceCB) == 20 && sizeof(RSPVertexTestZCB) == 24 && sizeof(HistogramAverageCB) == 20);

}  // namespace Opal
