// One render target copied into another, texel by texel over the full-screen pass. WRITE_DEPTH also
// writes the first channel as depth (copies of depth targets). SAMPLE_COUNT above 1 reads a
// multisampled source: the colour is the mean of the samples, the depth that of sample 0.
#ifndef SAMPLE_COUNT
#define SAMPLE_COUNT 1
#endif
// The pass's constant block, RenderTargetCopyCB {uint usesHDR}, needs no use here: the copy is
// exact in both precisions.
#if SAMPLE_COUNT > 1
[[vk::binding(1, 0)]] Texture2DMS<float4, SAMPLE_COUNT> gInput;
#else
[[vk::binding(1, 0)]] Texture2D<float4> gInput;
#endif

#if WRITE_DEPTH
float4 PSMain(float4 position : SV_Position, float2 uv : TEXCOORD0, out float depth : SV_Depth) : SV_Target {
#else
float4 PSMain(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
#endif
    uint width, height;
#if SAMPLE_COUNT > 1
    uint samples;
    gInput.GetDimensions(width, height, samples);
#else
    uint levels;
    gInput.GetDimensions(0, width, height, levels);
#endif
    const int2 texel = int2(min(uv * float2(width, height), float2(width - 1, height - 1)));
#if SAMPLE_COUNT > 1
    float4 colour = float4(0.0, 0.0, 0.0, 0.0);
    for (uint s = 0; s < SAMPLE_COUNT; s++) colour += gInput.Load(texel, s);
    colour /= float(SAMPLE_COUNT);
    const float first = gInput.Load(texel, 0).r;
#else
    const float4 colour = gInput.Load(int3(texel, 0));
    const float first = colour.r;
#endif
#if WRITE_DEPTH
    depth = first;
#else

#endif
    return colour;
}
