// Texture sampling of RDP tiles: coordinates through shift, the tile's origin, clamp, mirror and
// mask; texels fetched from TMEM in the tile's format (raw TMEM tiles) or from the decoded
// texture of the tile; point, three-point or bilinear filtering. A decoded tile whose clamp and
// mask fit its texture (a native sampler code, 1 to 9) is sampled by the hardware instead: one
// sample with the immutable sampler of its filter and its s and t addressing.
#ifndef RASTER_TEXTURE_HLSLI
#define RASTER_TEXTURE_HLSLI

#include "raster_interface.hlsli"

float4 loadTexture(uint slot, int2 texel) {
#if DESCRIPTOR_INDEXING
    return gTextures[slot].Load(int3(texel, 0));
#else
    float4 value = float4(0.0, 0.0, 0.0, 0.0);
    switch (slot) {
    case 0: value = gTextures[0].Load(int3(texel, 0)); break;
    case 1: value = gTextures[1].Load(int3(texel, 0)); break;
    case 2: value = gTextures[2].Load(int3(texel, 0)); break;
    case 3: value = gTextures[3].Load(int3(texel, 0)); break;
    case 4: value = gTextures[4].Load(int3(texel, 0)); break;
    case 5: value = gTextures[5].Load(int3(texel, 0)); break;
    case 6: value = gTextures[6].Load(int3(texel, 0)); break;
    default: value = gTextures[7].Load(int3(texel, 0)); break;
    }
    return value;
#endif
}

float2 textureSize(uint slot) {
    uint w = 1u;
    uint h = 1u;
#if DESCRIPTOR_INDEXING
    gTextures[slot].GetDimensions(w, h);
#else
    switch (slot) {
    case 0: gTextures[0].GetDimensions(w, h); break;
    case 1: gTextures[1].GetDimensions(w, h); break;
    case 2: gTextures[2].GetDimensions(w, h); break;
    case 3: gTextures[3].GetDimensions(w, h); break;
    case 4: gTextures[4].GetDimensions(w, h); break;
    case 5: gTextures[5].GetDimensions(w, h); break;
    case 6: gTextures[6].GetDimensions(w, h); break;
    default: gTextures[7].GetDimensions(w, h); break;
    }
#endif
    return float2(max(w, 1u), max(h, 1u));
}

float4 sampleTexture(uint slot, SamplerState filterAndAddress, float2 uv) {
#if DESCRIPTOR_INDEXING
    return gTextures[slot].SampleLevel(filterAndAddress, uv, 0.0);
#else
    float4 value = float4(0.0, 0.0, 0.0, 0.0);
    switch (slot) {
    case 0: value = gTextures[0].SampleLevel(filterAndAddress, uv, 0.0); break;
    case 1: value = gTextures[1].SampleLevel(filterAndAddress, uv, 0.0); break;
    case 2: value = gTextures[2].SampleLevel(filterAndAddress, uv, 0.0); break;
    case 3: value = gTextures[3].SampleLevel(filterAndAddress, uv, 0.0); break;
    case 4: value = gTextures[4].SampleLevel(filterAndAddress, uv, 0.0); break;
    case 5: value = gTextures[5].SampleLevel(filterAndAddress, uv, 0.0); break;
    case 6: value = gTextures[6].SampleLevel(filterAndAddress, uv, 0.0); break;
    default: value = gTextures[7].SampleLevel(filterAndAddress, uv, 0.0); break;
    }
    return value;
#endif
}

// The hardware sample of a native tile: code 1 + 3 s + t (s and t 0 wrap, 1 mirror, 2 clamp), the
// samplers in the layout's order, linear or nearest; uv in the texture's normalised coordinates.
float4 sampleNative(uint slot, uint code, bool bilinear, float2 uv) {
    float4 value = float4(0.0, 0.0, 0.0, 0.0);
    switch ((code - 1u) + (bilinear ? 0u : 9u)) {
    case 0: value = sampleTexture(slot, gLinearWrapWrapSampler, uv); break;
    case 1: value = sampleTexture(slot, gLinearWrapMirrorSampler, uv); break;
    case 2: value = sampleTexture(slot, gLinearWrapClampSampler, uv); break;
    case 3: value = sampleTexture(slot, gLinearMirrorWrapSampler, uv); break;
    case 4: value = sampleTexture(slot, gLinearMirrorMirrorSampler, uv); break;
    case 5: value = sampleTexture(slot, gLinearMirrorClampSampler, uv); break;
    case 6: value = sampleTexture(slot, gLinearClampWrapSampler, uv); break;
    case 7: value = sampleTexture(slot, gLinearClampMirrorSampler, uv); break;
    case 8: value = sampleTexture(slot, gLinearClampClampSampler, uv); break;
    case 9: value = sampleTexture(slot, gNearestWrapWrapSampler, uv); break;
    case 10: value = sampleTexture(slot, gNearestWrapMirrorSampler, uv); break;
    case 11: value = sampleTexture(slot, gNearestWrapClampSampler, uv); break;
    case 12: value = sampleTexture(slot, gNearestMirrorWrapSampler, uv); break;
    case 13: value = sampleTexture(slot, gNearestMirrorMirrorSampler, uv); break;
    case 14: value = sampleTexture(slot, gNearestMirrorClampSampler, uv); break;
    case 15: value = sampleTexture(slot, gNearestClampWrapSampler, uv); break;
    case 16: value = sampleTexture(slot, gNearestClampMirrorSampler, uv); break;
    default: value = sampleTexture(slot, gNearestClampClampSampler, uv); break;
    }
    return value;
}

float4 loadTMEMWord(uint slot, uint wordIndex) {
    const int3 texel = int3(int(wordIndex & 1023u), 0, 0);
#if DESCRIPTOR_INDEXING
    return gTMEM[slot].Load(texel);
#else
    float4 value = float4(0.0, 0.0, 0.0, 0.0);
    switch (slot) {
    case 0: value = gTMEM[0].Load(texel); break;
    case 1: value = gTMEM[1].Load(texel); break;
    case 2: value = gTMEM[2].Load(texel); break;
    case 3: value = gTMEM[3].Load(texel); break;
    case 4: value = gTMEM[4].Load(texel); break;
    case 5: value = gTMEM[5].Load(texel); break;
    case 6: value = gTMEM[6].Load(texel); break;
    default: value = gTMEM[7].Load(texel); break;
    }
    return value;
#endif
}

// One TMEM byte (console order); addresses wrap inside the 4096 bytes.
uint tmemByte(uint slot, uint address) {
    const float4 word = loadTMEMWord(slot, (address & 4095u) >> 2);
    const uint lane = address & 3u;
    const float value = lane == 0u ? word.x : (lane == 1u ? word.y : (lane == 2u ? word.z : word.w));
    return uint(value * 255.0 + 0.5);
}

uint tmemHalf(uint slot, uint address) {
    return (tmemByte(slot, address) << 8) | tmemByte(slot, address + 1u);
}

// Five-bit channels widen to eight bits by repeating their top bits, as the texture decode does.
float4 rgba5551(uint v) {
    const uint3 c = uint3(v >> 11, v >> 6, v >> 1) & 31u;
    return float4(float3((c << 3) | (c >> 2)) / 255.0, float(v & 1u));
}

float4 ia88(uint v) {
    const float i = float(v >> 8) / 255.0;
    return float4(i, i, i, float(v & 255u) / 255.0);
}

// A palette entry (TLUT in the upper half of TMEM, each entry four times): RGBA 5551 or IA 88.
float4 paletteColor(uint slot, uint index, uint omH) {
    const uint entry = tmemHalf(slot, 2048u + index * 8u);
    return ((omH >> 14) & 1u) != 0u ? ia88(entry) : rgba5551(entry);
}

// The texel (s, t) of a tile read from raw TMEM. Odd rows have their 32-bit words swapped as the
// loads store them; 32-bit RGBA keeps red and green in the lower half, blue and alpha in the upper.
float4 tmemTexel(uint slot, RDPTile tile, int2 st, uint omH) {
    const uint s = uint(st.x);
    const uint t = uint(st.y);
    const uint rowSwap = (t & 1u) != 0u ? 4u : 0u;
    const uint row = uint(tile.address) + t * uint(tile.stride);
    const bool tlut = ((omH >> 15) & 1u) != 0u;
    const uint siz = uint(tile.siz);
    const uint fmt = uint(tile.fmt);
    float4 c = float4(0.0, 0.0, 0.0, 1.0);
    if (siz == 0u) {
        const uint b = tmemByte(slot, (row + (s >> 1)) ^ rowSwap);
        const uint n = (s & 1u) != 0u ? (b & 15u) : (b >> 4);
        if (tlut || fmt == 2u) {
            c = paletteColor(slot, (uint(tile.palette) << 4) | n, omH);
        } else if (fmt == 3u) {
            const float i = float(n >> 1) / 7.0;
            c = float4(i, i, i, float(n & 1u));
        } else {
            const float i = float(n) / 15.0;
            c = float4(i, i, i, i);
        }
    } else if (siz == 1u) {
        const uint b = tmemByte(slot, (row + s) ^ rowSwap);
        if (tlut || fmt == 2u) {
            c = paletteColor(slot, b, omH);
        } else if (fmt == 3u) {
            const float i = float(b >> 4) / 15.0;
            c = float4(i, i, i, float(b & 15u) / 15.0);
        } else {
            const float i = float(b) / 255.0;
            c = float4(i, i, i, i);
        }
    } else if (siz == 2u) {
        const uint v = tmemHalf(slot, (row + s * 2u) ^ rowSwap);
        if (tlut) {
            c = paletteColor(slot, v >> 8, omH);
        } else if (fmt == 3u) {
            c = ia88(v);
        } else {
            c = rgba5551(v);
        }
    } else {
        const uint address = (row + s * 2u) ^ rowSwap;
        const uint rg = tmemHalf(slot, address & 2047u);
        const uint ba = tmemHalf(slot, (address & 2047u) + 2048u);
        c = float4(float(rg >> 8), float(rg & 255u), float(ba >> 8), float(ba & 255u)) / 255.0;
    }
    return c;
}

// One integer coordinate through clamp (cm bit 1, or no mask), mirror (cm bit 0) and mask. The
// mask size is a power of two times the texture's texel scale, so it wraps by a floored modulo.
int wrapCoordinate(int x, int clampMax, int maskSize, uint cm) {
    int v = x;
    if ((cm & 2u) != 0u || maskSize == 0) {
        v = clamp(v, 0, max(clampMax, 0));
    }
    if (maskSize != 0) {
        const int period = v >= 0 ? v / maskSize : -((-v - 1) / maskSize) - 1;
        v = v - period * maskSize;
        if ((cm & 1u) != 0u && (period & 1) != 0) {
            v = maskSize - 1 - v;
        }
    }
    return v;
}

// The tile's clamp and mask limits, in texels of its texture: texel scale (scale x scale texels of
// the texture to one of the tile; 1 for TMEM and the game's own texture).
float4 tileTexel(uint slot, RDPTile tile, int2 st, uint2 cm, bool rawTMEM, uint omH, float2 scale) {
    const float2 tileTexels = floor(float2(tile.lrs - tile.uls, tile.lrt - tile.ult) / 4.0) + 1.0;
    const int2 clampMax = int2(ceil(tileTexels * scale)) - 1;
    const int2 maskSize = int2(round(float2(tile.masks, tile.maskt) * scale));
    const int2 w = int2(wrapCoordinate(st.x, clampMax.x, maskSize.x, cm.x),
                        wrapCoordinate(st.y, clampMax.y, maskSize.y, cm.y));
    if (rawTMEM) {
        return tmemTexel(slot, tile, w, omH);
    }
    return loadTexture(slot, w);
}

// A scale of the GPU tile as sampling uses it: raw TMEM holds the tile at its own size, and a
// tile left unresolved (zeroed) has no scale.
float2 gpuTileScale(float2 scale, bool rawTMEM) {
    return rawTMEM ? float2(1.0, 1.0) : float2(scale.x > 0.0 ? scale.x : 1.0, scale.y > 0.0 ? scale.y : 1.0);
}

// Samples a tile at texture coordinate uv (texels of the tile) in its texture, whose texels are
// tcScale times finer (a larger replacement or an upscaled framebuffer copy); the tile's origin
// moves by ulScale: filter 0 point, 1 bilinear, 2 three-point. nativeCode: the tile's native
// sampler code, 0 for none.
float4 sampleTile(GPUTile gpuTile, RDPTile tile, float2 uv, uint2 cm, bool rawTMEM, uint filter, uint omH,
                  uint nativeCode) {
    const uint slot = gpuTile.textureIndex;
    const float2 scale = gpuTileScale(gpuTile.tcScale, rawTMEM);
    const float2 ulScale = gpuTileScale(gpuTile.ulScale, rawTMEM);
    // The console samples at a pixel's corner, where the coordinate is often a whole number; the
    // interpolated one lands a rounding error beside it. Snapped to 1/256 texel (finer than the
    // console's 1/32), it floors to the texel the console reads.
    const float2 st =
        round((uv * float2(tile.shifts, tile.shiftt) * scale - float2(tile.uls, tile.ult) / 4.0 * ulScale) * 256.0) /
        256.0;
    if (nativeCode != 0u && !rawTMEM && filter < 2u) {
        // Texel i covers [i, i + 1) of st; the hardware's centre of texel i is i + 0.5.
        const float2 at = filter == 0u ? floor(st) + 0.5 : st + 0.5;
        return sampleNative(slot, nativeCode, filter == 1u, at / textureSize(slot));
    }
    const float2 base = floor(st);
    const int2 i0 = int2(base);
    const float2 f = st - base;
    const float4 t00 = tileTexel(slot, tile, i0, cm, rawTMEM, omH, scale);
    float4 result = t00;
    if (filter != 0u) {
        const float4 t10 = tileTexel(slot, tile, i0 + int2(1, 0), cm, rawTMEM, omH, scale);
        const float4 t01 = tileTexel(slot, tile, i0 + int2(0, 1), cm, rawTMEM, omH, scale);
        const float4 t11 = tileTexel(slot, tile, i0 + int2(1, 1), cm, rawTMEM, omH, scale);
        if (filter == 1u) {
            result = lerp(lerp(t00, t10, f.x), lerp(t01, t11, f.x), f.y);
        } else if (f.x + f.y >= 1.0) {
            result = t11 + (1.0 - f.x) * (t01 - t11) + (1.0 - f.y) * (t10 - t11);
        } else {
            result = t00 + f.x * (t10 - t00) + f.y * (t01 - t00);
        }
    }
    return result;
}

#endif
