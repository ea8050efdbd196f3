// RDRAM framebuffer words into change images. COMPARE: only words that differ from the copy the
// renderer last wrote are converted, flagged and counted; otherwise every word of the region.
#include "fb_common.hlsli"

[[vk::binding(1, 0)]] Buffer<uint> gNewInput;
#if COMPARE
[[vk::binding(2, 0)]] Buffer<uint> gCurInput;
[[vk::binding(3, 0)]] RWStructuredBuffer<uint> gOutputCount;
#endif
[[vk::binding(0, 1)]] RWTexture2D<float4> gOutputChangeColor;
[[vk::binding(1, 1)]] RWTexture2D<float> gOutputChangeDepth;
[[vk::binding(2, 1)]] RWTexture2D<uint> gOutputChangeBoolean;

[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (id.x >= gConstants.resolution.x || id.y >= gConstants.resolution.y) return;
    const uint i = id.y * gConstants.resolution.x + id.x;
    const uint2 p = gConstants.offset + id.xy;
    const uint newWord = gNewInput[i];
#if COMPARE
    if (newWord == gCurInput[i]) {
        gOutputChangeBoolean[p] = 0;
        return;
    }
#endif
    const uint w = EndianSwapUINT(newWord, gConstants.siz);
    if (gConstants.fmt == FB_FMT_DEPTH) {
        gOutputChangeDepth[p] = Depth16ToFloat(w);
    } else {
        float4 colour = float4(0.0, 0.0, 0.0, 0.0);
        if (gConstants.siz == FB_SIZ_8) {
            colour = I8ToFloat4(w);
        } else if (gConstants.siz == FB_SIZ_16) {
            if (gConstants.fmt == FB_FMT_RGBA) colour = RGBA16ToFloat4(w);
        } else if (gConstants.siz == FB_SIZ_32) {
            if (gConstants.fmt == FB_FMT_RGBA) colour = RGBA32ToFloat4(w);
        }
        gOutputChangeColor[p] = colour;
    }
    gOutputChangeBoolean[p] = 1;
#if COMPARE
    InterlockedAdd(gOutputCount[0], 1);
#endif
}
