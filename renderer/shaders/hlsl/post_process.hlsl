// Motion blur along the flow texture, then exposure from the average luminance and tone mapping
// (extended Reinhard with a white point, a lower bound at the black level).
#include "raytracing_params.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<RaytracingParams> RtParams;
[[vk::binding(1, 0)]] Texture2D<float4> gInput;
[[vk::binding(2, 0)]] Texture2D<float2> gFlow;
[[vk::binding(3, 0)]] Texture2D<float> gLumaAvg;
[[vk::binding(4, 0)]] SamplerState gSampler;

float4 PSMain(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    const float2 flow = gFlow.SampleLevel(gSampler, uv, 0) * RtParams.motionBlurStrength;
    const uint samples = max(RtParams.motionBlurSamples, 1u);
    float4 colour = float4(0.0, 0.0, 0.0, 0.0);
    for (uint s = 0; s < samples; s++) {
        const float t = samples > 1u ? float(s) / float(samples - 1u) - 0.5 : 0.0;
        colour += gInput.SampleLevel(gSampler, uv + flow * t, 0);
    }
    colour /= float(samples);
    const float average = max(gLumaAvg.Load(int3(0, 0, 0)), 0.0001);
    const float3 exposed = colour.rgb * RtParams.tonemapExposure / average;
    const float white2 = max(RtParams.tonemapWhite * RtParams.tonemapWhite, 0.0001);
    const float3 mapped = exposed * (1.0 + exposed / white2) / (1.0 + exposed);
    return float4(max(mapped, RtParams.tonemapBlack), colour.a);
}
