// A texture drawn with scroll and scale into a colour target (repeating). SAMPLE_COUNT above 1
// reads a multisampled texture and averages its samples.
#ifndef SAMPLE_COUNT
#define SAMPLE_COUNT 1
#endif
struct TextureCopyCB {
    float2 uvScroll;
    float2 uvScale;
};
[[vk::push_constant]] ConstantBuffer<TextureCopyCB> gConstants;
#if SAMPLE_COUNT > 1
[[vk::binding(1, 0)]] Texture2DMS<float4, SAMPLE_COUNT> gInput;
#else
[[vk::binding(1, 0)]] Texture2D<float4> gInput;
#endif

float4 PSMain(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    uint width, height;
#if SAMPLE_COUNT > 1
    uint samples;
    gInput.GetDimensions(width, height, samples);
#else
    uint levels;
    gInput.GetDimensions(0, width, height, levels);
#endif
    const float2 size = float2(width, height);
    const float2 st = frac(uv * gConstants.uvScale + gConstants.uvScroll);
    const int2 texel = int2(min(st * size, size - 1.0));
#if SAMPLE_COUNT > 1
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    for (uint s = 0; s < SAMPLE_COUNT; s++) sum += gInput.Load(texel, s);
    return sum / float(SAMPLE_COUNT);
#else
    return gInput.Load(int3(texel, 0));
#endif
}
