// A framebuffer texture drawn in one pixel format, as a game reading it in another format sees it.
#include "framebuffer_formats.hlsli"

struct FbReinterpretCB {
    uint2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint2 ditherOffset;
    uint usesHDR;
};
[[vk::push_constant]] ConstantBuffer<FbReinterpretCB> gConstants;
[[vk::binding(1, 0)]] Texture2D<float4> gInputColor;
[[vk::binding(2, 0)]] Texture1D<uint> gInputTLUT;
[[vk::binding(3, 0)]] RWTexture2D<float4> gOutput;

uint TlutByte(uint address) { return gInputTLUT.Load(int2(address & 4095u, 0)); }

[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (id.x >= gConstants.resolution.x || id.y >= gConstants.resolution.y) return;
    const uint2 r = uint2(uint(floor(float(id.x) * gConstants.sampleScale)), id.y);
    const float4 c = gInputColor.Load(int3(r, 0));
    float4 result = c;
    if (gConstants.srcFmt == FB_FMT_RGBA && gConstants.srcSiz == FB_SIZ_16 && gConstants.dstSiz == FB_SIZ_8 && gConstants.tlutFormat > 0u) {
        const uint2 q = r + gConstants.ditherOffset;
        const uint randomValue = initRand(gConstants.ditherRandomSeed, q.y * gConstants.resolution.x + q.x, 16);
        const uint dither = DitherPatternValue(gConstants.ditherPattern, q, randomValue);
        const uint w = Float4ToRGBA16(c, dither, gConstants.usesHDR);
        const uint k = (id.x & 1u) == 0u ? (w >> 8) & 0xFFu : w & 0xFFu;
        const uint v = (TlutByte(2048u + 8u * k) << 8) | TlutByte(2049u + 8u * k);
        const uint palette = gConstants.tlutFormat - 1u;
        if (palette == 0x8000u) {
            result = RGBA16ToFloat4(v);
        } else if (palette == 0xC000u) {
            result = float4((v >> 8).xxx, v & 255u) / 255.0;
        } else {
            result = float4(0.0, 0.0, 0.0, 1.0);
        }
    } else if (gConstants.srcSiz == FB_SIZ_8 && gConstants.dstSiz == FB_SIZ_8 && (gConstants.dstFmt == FB_FMT_CI || gConstants.dstFmt == FB_FMT_I)) {
        result = (float(ChannelByte(c, r.x)) / 255.0).xxxx;
    } else if (gConstants.srcSiz == FB_SIZ_8 && gConstants.dstSiz == FB_SIZ_8 && gConstants.dstFmt == FB_FMT_IA) {
        const uint b = ChannelByte(c, r.x);
        const uint i = b >> 4;
        const uint a = b & 15u;
        result = float4(((i << 4) | i).xxx, (a << 4) | a) / 255.0;
    } else if (gConstants.srcFmt == FB_FMT_RGBA && gConstants.srcSiz == FB_SIZ_16 && gConstants.dstFmt == FB_FMT_IA && gConstants.dstSiz == FB_SIZ_16) {
        const uint4 t = uint4(round(clamp(c * 1023.0, 0.0, 1023.0)));
        const uint word = (t.r << 22) | (t.g << 12) | (t.b << 2) | (t.a > 0u ? 3u : 0u);
        result = float4((word >> 16).xxx, word & 0xFFFFu) / 65535.0;
    }
    gOutput[id.xy] = result;
}
