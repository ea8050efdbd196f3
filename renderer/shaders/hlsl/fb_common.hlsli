// The constant block of the framebuffer read and change passes.
#ifndef FB_COMMON_HLSLI
#define FB_COMMON_HLSLI
#include "framebuffer_formats.hlsli"

struct FbCommonCB {
    uint2 offset;
    uint2 resolution;
    uint fmt;
    uint siz;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint usesHDR;
};
[[vk::push_constant]] ConstantBuffer<FbCommonCB> gConstants;

#endif
