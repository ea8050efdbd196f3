// The ray-traced lighting buffers composed into the colour target: filtered direct and indirect
// light on the diffuse colour, plus reflection and refraction, under the transparent layer.
#include "raytracing_params.hlsli"

[[vk::binding(25, 0)]] ConstantBuffer<RaytracingParams> RtParams;
[[vk::binding(46, 0)]] RWTexture2D<float4> gShadingPosition;
[[vk::binding(47, 0)]] RWTexture2D<float4> gShadingNormal;
[[vk::binding(48, 0)]] RWTexture2D<float4> gShadingSpecular;
[[vk::binding(49, 0)]] RWTexture2D<float4> gDiffuse;
[[vk::binding(50, 0)]] RWTexture2D<uint> gInstanceId;
[[vk::binding(51, 0)]] RWTexture2D<float4> gDirectLightAccum;
[[vk::binding(52, 0)]] RWTexture2D<float4> gIndirectLightAccum;
[[vk::binding(53, 0)]] RWTexture2D<float4> gReflection;
[[vk::binding(54, 0)]] RWTexture2D<float4> gRefraction;
[[vk::binding(55, 0)]] RWTexture2D<float4> gTransparent;
[[vk::binding(56, 0)]] RWTexture2D<float2> gFlow;
[[vk::binding(57, 0)]] RWTexture2D<float> gReactiveMask;
[[vk::binding(58, 0)]] RWTexture2D<float> gLockMask;
[[vk::binding(60, 0)]] RWTexture2D<float> gDepth;
[[vk::binding(65, 0)]] RWTexture2D<float4> gFilteredDirectLight;
[[vk::binding(66, 0)]] RWTexture2D<float4> gFilteredIndirectLight;

float4 PSMain(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    uint width, height;
    gDiffuse.GetDimensions(width, height);
    const uint2 p = uint2(min(uv * float2(width, height), float2(width - 1, height - 1)));
    const float4 diffuse = gDiffuse[p];
    const float3 light = gFilteredDirectLight[p].rgb + gFilteredIndirectLight[p].rgb;
    const float3 lit = (diffuse.rgb * light + gReflection[p].rgb + gRefraction[p].rgb) * RtParams.tonemapExposure;
    const float4 transparent = gTransparent[p];
    return float4(lerp(lit, transparent.rgb, transparent.a), 1.0);
}
