// TMEM bytes of one texture into 8-bit RGBA texels, one thread per texel.
struct TextureDecodeCB {
    uint2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
};
[[vk::push_constant]] ConstantBuffer<TextureDecodeCB> gConstants;
[[vk::binding(1, 0)]] Texture1D<uint> TMEM;
[[vk::binding(2, 0)]] RWTexture2D<float4> RGBA32;

#define G_IM_FMT_RGBA 0
#define G_IM_FMT_YUV 1
#define G_IM_FMT_CI 2
#define G_IM_FMT_IA 3
#define G_IM_FMT_I 4

uint TmemByte(uint address) { return TMEM.Load(int2(address & 4095u, 0)); }

// The byte at offset k of the texture; odd rows have the two words of each 8-byte group swapped.
uint TextureByte(uint k, uint y, uint mask, uint upperHalf) {
    uint a;
    if ((y & 1u) == 0u) {
        a = gConstants.address + k;
    } else {
        const uint r = (k / gConstants.stride) * gConstants.stride;
        const uint w = ((k - r) / 4u) ^ 1u;
        a = gConstants.address + r + 4u * w + (k & 3u);
    }
    return TmemByte((a & mask) | upperHalf);
}

uint4 DecodeRGBA16(uint v) {
    const uint3 c = uint3(v >> 11, v >> 6, v >> 1) & 31u;
    return uint4((c << 3) | (c >> 2), (v & 1u) != 0u ? 255u : 0u);
}

static const uint4 OpaqueBlack = uint4(0, 0, 0, 255);

[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    const uint x = id.x;
    const uint y = id.y;
    if (x >= gConstants.Resolution.x || y >= gConstants.Resolution.y) return;
    const bool rgba32 = gConstants.fmt == G_IM_FMT_RGBA && gConstants.siz == 3u;
    const uint e = rgba32 ? 2u : gConstants.siz;
    const uint mask = (rgba32 || gConstants.tlut > 0u) ? 2047u : 4095u;
    const uint b = y * gConstants.stride + ((x << e) >> 1);
    const uint b0 = TextureByte(b, y, mask, 0u);
    const uint b1 = TextureByte(b + 1u, y, mask, 0u);
    const uint n = (x & 1u) == 0u ? (b0 >> 4) & 15u : b0 & 15u;
    uint4 texel = OpaqueBlack;
    if (gConstants.tlut > 0u) {
        const uint p = gConstants.siz == 0u ? 2048u + (gConstants.palette << 7) + (n << 3) : 2048u + (b0 << 3);
        const uint v = (TmemByte(p) << 8) | TmemByte(p + 1u);
        if (gConstants.tlut == 0x8000u) {
            texel = DecodeRGBA16(v);
        } else if (gConstants.tlut == 0xC000u) {
            texel = uint4((v >> 8).xxx, v & 255u);
        }
    } else {
        const uint b2 = rgba32 ? TextureByte(b, y, mask, 2048u) : TextureByte(b + 2u, y, mask, 0u);
        const uint b3 = rgba32 ? TextureByte(b + 1u, y, mask, 2048u) : TextureByte(b + 3u, y, mask, 0u);
        const bool ci_ia_i = gConstants.fmt == G_IM_FMT_CI || gConstants.fmt == G_IM_FMT_IA || gConstants.fmt == G_IM_FMT_I;
        if (gConstants.siz == 3u) {
            if (gConstants.fmt == G_IM_FMT_RGBA) {
                texel = uint4(b0, b1, b2, b3);
            } else if (ci_ia_i) {
                texel = (x & 1u) != 0u ? uint4(b0, b1, b0, b1) : uint4(b2, b3, b2, b3);
            }
        } else if (gConstants.siz == 2u) {
            const uint v = (b0 << 8) | b1;
            if (gConstants.fmt == G_IM_FMT_RGBA) {
                texel = DecodeRGBA16(v);
            } else if (gConstants.fmt == G_IM_FMT_IA) {
                texel = uint4((v >> 8).xxx, v & 255u);
            } else if (gConstants.fmt == G_IM_FMT_CI || gConstants.fmt == G_IM_FMT_I) {
                texel = uint4(b0, b1, b0, b1);
            }
        } else if (gConstants.siz == 1u) {
            if (gConstants.fmt == G_IM_FMT_IA) {
                const uint i = b0 >> 4;
                const uint a = b0 & 15u;
                texel = uint4(((i << 4) | i).xxx, (a << 4) | a);
            } else if (gConstants.fmt == G_IM_FMT_RGBA || gConstants.fmt == G_IM_FMT_CI || gConstants.fmt == G_IM_FMT_I) {
                texel = b0.xxxx;
            }
        } else if (gConstants.siz == 0u) {
            if (gConstants.fmt == G_IM_FMT_RGBA || gConstants.fmt == G_IM_FMT_I) {
                texel = ((n << 4) | n).xxxx;
            } else if (gConstants.fmt == G_IM_FMT_IA) {
                const uint c = n & 14u;
                texel = uint4(((c << 4) | (c << 1) | (c >> 2)).xxx, (n & 1u) != 0u ? 255u : 0u);
            } else if (gConstants.fmt == G_IM_FMT_CI) {
                texel = ((gConstants.palette << 4) | n).xxxx;
            }
        }
    }
    RGBA32[uint2(x, y)] = float4(texel) * (1.0 / 255.0);
}
