// The post-blend noise pass: per-pixel noise drawn over a finished draw by the additive,
// reverse-subtractive and negative noise pipelines (NOISE_MODE 0, 1, 2). The vertex stage is the
// uber raster vertex shader.
#include "raster_interface.hlsli"

#ifndef NOISE_MODE
#define NOISE_MODE 0
#endif

float4 PSMain(float4 vertexPosition : SV_POSITION, float2 vertexUV : TEXCOORD0, float4 vertexSmoothColor : COLOR0,
              nointerpolation float4 vertexFlatColor : COLOR1) : SV_TARGET0 {
    // Degenerate interpolants (NaN) draw no noise, nor does a pixel outside the draw's scissor.
    const uint2 pixel = uint2(vertexPosition.xy);
    if (any(isnan(vertexUV)) || any(isnan(vertexSmoothColor)) || any(isnan(vertexFlatColor)) ||
        !insideScissor(pixel)) {
        discard;
    }
    uint h = pixel.x * 0x8da6b343u ^ pixel.y * 0xd8163841u ^ FrParams.frameCount * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const float noise = float(h & 0xFFu) / 255.0 * FrParams.ditherNoiseStrength / 32.0;
#if NOISE_MODE == 2
    return float4(noise - 1.0 / 64.0, noise - 1.0 / 64.0, noise - 1.0 / 64.0, 0.0);
#else
    return float4(noise, noise, noise, 0.0);
#endif
}
