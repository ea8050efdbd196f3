// A depth target into RDRAM depth words: 3-bit exponent (leading ones of the 18-bit depth) and
// 11-bit mantissa, byte-exchanged. MULTISAMPLE reads sample 0 of a multisampled target.
#include "fb_common.hlsli"

[[vk::binding(1, 0)]] RWBuffer<uint> gOutput;
#if MULTISAMPLE
[[vk::binding(0, 1)]] Texture2DMS<float> gInput;
#else
[[vk::binding(0, 1)]] Texture2D<float> gInput;
#endif

[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (id.x >= gConstants.resolution.x || id.y >= gConstants.resolution.y) return;
    const uint2 p = gConstants.offset + id.xy;
    const uint d = p.y * gConstants.resolution.x + p.x;
#if MULTISAMPLE
    const float z = clamp(gInput.Load(int2(p), 0), 0.0, 1.0);
#else
    const float z = clamp(gInput.Load(int3(p, 0)), 0.0, 1.0);
#endif
    const uint u = uint(round(z * 262143.0));
    const uint e = uint(clamp(31 - int(firstbithigh(~(u << 14))), 0, 7));
    const uint m = u >> (6u - min(6u, e));
    const uint word = (e << 13) | ((m << 2) & 0x1FFCu);
    gOutput[d] = EndianSwapUINT(word, FB_SIZ_16);
}
