// A colour render target into RDRAM pixel words (one word per pixel of the region).
#include "fb_common.hlsli"

[[vk::binding(1, 0)]] RWBuffer<uint> gOutput;
[[vk::binding(0, 1)]] Texture2D<float4> gInput;

[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (id.x >= gConstants.resolution.x || id.y >= gConstants.resolution.y) return;
    const uint2 p = gConstants.offset + id.xy;
    const uint d = p.y * gConstants.resolution.x + p.x;
    const float4 c = gInput.Load(int3(p, 0));
    const uint dither = DitherPatternValue(gConstants.ditherPattern, p, initRand(gConstants.ditherRandomSeed, d, 16));
    uint word = 0;
    if (gConstants.siz == FB_SIZ_8) {
        if (gConstants.fmt == FB_FMT_CI || gConstants.fmt == FB_FMT_I) word = ChannelByte(c, p.x);
    } else if (gConstants.siz == FB_SIZ_16) {
        if (gConstants.fmt == FB_FMT_RGBA) word = Float4ToRGBA16(c, dither, gConstants.usesHDR);
    } else if (gConstants.siz == FB_SIZ_32) {
        if (gConstants.fmt == FB_FMT_RGBA) word = Float4ToRGBA32(c);
    }
    gOutput[d] = EndianSwapUINT(word, gConstants.siz);
}
