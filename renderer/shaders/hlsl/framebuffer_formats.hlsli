// Conversions between colours and the console's framebuffer pixel words, shared by the
// framebuffer shaders.
#ifndef FRAMEBUFFER_FORMATS_HLSLI
#define FRAMEBUFFER_FORMATS_HLSLI

#define FB_FMT_RGBA 0
#define FB_FMT_CI 2
#define FB_FMT_IA 3
#define FB_FMT_I 4
#define FB_FMT_DEPTH 5
#define FB_SIZ_4 0
#define FB_SIZ_8 1
#define FB_SIZ_16 2
#define FB_SIZ_32 3

static const uint DitherPatternMagicSquare[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
static const uint DitherPatternBayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};

// TEA over (a, b): the random generator of GPU shaders built on the Tiny Encryption Algorithm.
uint initRand(uint a, uint b, uint rounds) {
    uint v0 = a;
    uint v1 = b;
    uint sum = 0;
    for (uint n = 0; n < rounds; n++) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + sum) ^ ((v1 >> 5) + 0xC8013EA4u);
        v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + sum) ^ ((v0 >> 5) + 0x7E95761Eu);
    }
    return v0;
}

uint DitherPatternValue(uint pattern, uint2 coordinate, uint randomValue) {
    const uint index = ((coordinate.y & 3u) << 2) + (coordinate.x & 3u);
    if (pattern == 0u) return DitherPatternMagicSquare[index];
    if (pattern == 1u) return DitherPatternBayer[index];
    if (pattern == 2u) return randomValue & 7u;
    return 0u;
}

// Each channel: the dither added before the cut to five bits. A channel that already holds a
// five-bit value widened by bit replication (a pixel that came from a 16-bit image, or that a
// dithered draw wrote as the console does) goes back as it is: dithering it again would move it
// up by one step in some frames, and a picture would creep brighter frame after frame.
uint Float4ToRGBA16(float4 colour, uint dither, uint usesHDR) {
    const uint3 c = uint3(round(clamp(colour.rgb * 255.0, 0.0, 255.0)));
    const float coverage = round(colour.a * (usesHDR != 0u ? 65535.0 : 255.0));
    const int k = int(coverage - 8.0 * trunc(coverage / 8.0));
    const uint alphaBit = (k & 4) != 0 ? 1u : 0u;
    const uint3 five = c >> 3;
    const uint3 widened = (five << 3) | (five >> 2);
    const uint3 dithered = min(c + dither, 255u) >> 3;
    const uint3 d = uint3(widened.r == c.r ? five.r : dithered.r, widened.g == c.g ? five.g : dithered.g,
                          widened.b == c.b ? five.b : dithered.b);
    return (d.r << 11) | (d.g << 6) | (d.b << 1) | alphaBit;
}

uint Float4ToRGBA32(float4 colour) {
    const uint4 c = uint4(round(clamp(colour, 0.0, 1.0) * 255.0));
    return (c.r << 24) | (c.g << 16) | (c.b << 8) | c.a;
}

float4 RGBA16ToFloat4(uint word) {
    const uint3 c = uint3(word >> 11, word >> 6, word >> 1) & 31u;
    const uint3 wide = (c << 3) | (c >> 2);
    return float4(float3(wide) / 255.0, (word & 1u) != 0u ? 1.0 : 0.0);
}

float4 RGBA32ToFloat4(uint word) {
    return float4((word >> 24) & 255u, (word >> 16) & 255u, (word >> 8) & 255u, word & 255u) / 255.0;
}

float4 I8ToFloat4(uint byteValue) { return (float(byteValue) / 255.0).xxxx; }

float Depth16ToFloat(uint word) {
    const uint e = (word & 0xE000u) >> 13;
    const uint m = (word & 0x1FFCu) >> 2;
    return float((m << (6u - min(6u, e))) + (0x40000u - (0x40000u >> e))) / 262143.0;
}

uint EndianSwapUINT(uint word, uint siz) {
    if (siz == FB_SIZ_16) return ((word & 0xFFu) << 8) | ((word >> 8) & 0xFFu);
    if (siz == FB_SIZ_32) {
        return ((word & 0xFFu) << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
    }
    return word;
}

// An 8-bit channel of a colour: green for odd columns, red for even ones.
uint ChannelByte(float4 colour, uint column) {
    return uint(round(clamp((column & 1u) != 0u ? colour.g : colour.r, 0.0, 1.0) * 255.0));
}

#endif
