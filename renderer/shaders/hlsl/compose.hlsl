// The lighting buffers combined into one colour: diffuse lit by direct and indirect light, plus
// reflection and refraction, with the transparent layer over it.
[[vk::binding(0, 0)]] SamplerState gSampler;
[[vk::binding(2, 0)]] Texture2D<float4> gDiffuse;
[[vk::binding(3, 0)]] Texture2D<float4> gDirectLight;
[[vk::binding(4, 0)]] Texture2D<float4> gIndirectLight;
[[vk::binding(5, 0)]] Texture2D<float4> gReflection;
[[vk::binding(6, 0)]] Texture2D<float4> gRefraction;
[[vk::binding(7, 0)]] Texture2D<float4> gTransparent;

float4 PSMain(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    const float4 diffuse = gDiffuse.SampleLevel(gSampler, uv, 0);
    const float3 light = gDirectLight.SampleLevel(gSampler, uv, 0).rgb + gIndirectLight.SampleLevel(gSampler, uv, 0).rgb;
    const float3 lit = diffuse.rgb * light + gReflection.SampleLevel(gSampler, uv, 0).rgb +
                       gRefraction.SampleLevel(gSampler, uv, 0).rgb;
    const float4 transparent = gTransparent.SampleLevel(gSampler, uv, 0);
    return float4(lerp(lit, transparent.rgb, transparent.a), diffuse.a);
}
