// The luminance histogram of an HDR image (256 bins of log2 luminance; bin 0 holds the black
// pixels), its clearing, its reduction to an average luminance adapted over time and the direct
// setting of that luminance. One source, one pass per HISTOGRAM_PASS.
#define PASS_BUILD 0
#define PASS_CLEAR 1
#define PASS_AVERAGE 2
#define PASS_SET 3

#if HISTOGRAM_PASS == PASS_BUILD
struct LuminanceHistogramCB {
    uint inputWidth;
    uint inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
};
[[vk::push_constant]] ConstantBuffer<LuminanceHistogramCB> gConstants;
[[vk::binding(1, 0)]] Texture2D<float4> HDRTexture;
[[vk::binding(2, 0)]] RWByteAddressBuffer LuminanceHistogram;

[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (id.x >= gConstants.inputWidth || id.y >= gConstants.inputHeight) return;
    const float3 colour = HDRTexture.Load(int3(id.xy, 0)).rgb;
    const float luminance = dot(colour, float3(0.2126, 0.7152, 0.0722));
    uint bin = 0;
    if (luminance > 0.0001) {
        bin = uint(saturate((log2(luminance) - gConstants.minLuminance) * gConstants.oneOverLuminanceRange) * 254.0 + 1.0);
    }
    LuminanceHistogram.InterlockedAdd(bin * 4, 1u);
}
#elif HISTOGRAM_PASS == PASS_CLEAR
[[vk::binding(0, 0)]] RWByteAddressBuffer LuminanceHistogram;

[numthreads(8, 8, 1)]
void CSMain(uint groupIndex : SV_GroupIndex) {
    for (uint b = 0; b < 4; b++) LuminanceHistogram.Store((groupIndex * 4 + b) * 4, 0);
}
#elif HISTOGRAM_PASS == PASS_AVERAGE
struct HistogramAverageCB {
    uint pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
};
[[vk::push_constant]] ConstantBuffer<HistogramAverageCB> gConstants;
[[vk::binding(1, 0)]] ByteAddressBuffer LuminanceHistogram;
[[vk::binding(2, 0)]] RWTexture2D<float> LuminanceOutput;

[numthreads(8, 8, 1)]
void CSMain(uint groupIndex : SV_GroupIndex) {
    if (groupIndex != 0) return;
    float weighted = 0.0;
    for (uint b = 1; b < 256; b++) weighted += float(LuminanceHistogram.Load(b * 4)) * float(b);
    const float lit = max(float(gConstants.pixelCount) - float(LuminanceHistogram.Load(0)), 1.0);
    const float averageBin = weighted / lit - 1.0;
    const float average = exp2(averageBin / 254.0 * gConstants.luminanceRange + gConstants.minLuminance);
    const float previous = LuminanceOutput[uint2(0, 0)];
    LuminanceOutput[uint2(0, 0)] = previous + (average - previous) * (1.0 - exp(-gConstants.timeDelta * gConstants.tau));
}
#else
struct HistogramSetCB {
    float luminanceValue;
};
[[vk::push_constant]] ConstantBuffer<HistogramSetCB> gConstants;
[[vk::binding(1, 0)]] RWTexture2D<float> LuminanceOutput;

[numthreads(1, 1, 1)]
void CSMain() { LuminanceOutput[uint2(0, 0)] = gConstants.luminanceValue; }
#endif
