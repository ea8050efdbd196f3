// The final image: the part of the texture the video image covers, raised to the output gamma;
// black (alpha 1) beyond the video resolution. PIXEL_SCALING first sharpens the coordinate to
// the nearest source pixel edge over one screen pixel (anti-aliased pixel scaling).
struct VideoInterfaceCB {
    float2 videoResolution;
    float2 textureResolution;
    float gamma;
};
[[vk::push_constant]] ConstantBuffer<VideoInterfaceCB> gConstants;
[[vk::binding(1, 0)]] Texture2D<float4> gInput;
[[vk::binding(2, 0)]] SamplerState gSampler;

float4 PSMain(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
#if PIXEL_SCALING
    const float2 t = uv * gConstants.videoResolution;
    const float2 n = floor(t + 0.5);
    const float2 f = fwidth(t);
    const float2 sharpened = clamp((t - n) / f + n, n - 0.5, n + 0.5);
    const float2 s = sharpened / gConstants.textureResolution;
#else
    const float2 s = uv * gConstants.videoResolution / gConstants.textureResolution;
#endif
    const float2 limit = gConstants.videoResolution / gConstants.textureResolution;
    const float2 halfTexel = 0.5 / gConstants.textureResolution;
    float3 colour = pow(gInput.SampleLevel(gSampler, clamp(s, halfTexel, limit - halfTexel), 0).rgb, gConstants.gamma);
    const float outside = (s.x >= limit.x ? 1.0 : 0.0) + (s.y >= limit.y ? 1.0 : 0.0);
    colour *= max(1.0 - outside, 0.0);
    return float4(colour, 1.0);
}
