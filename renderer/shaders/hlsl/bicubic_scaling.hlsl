// An image scaled to the output resolution with a Catmull-Rom bicubic filter (16 taps).
struct BicubicCB {
    uint2 InputResolution;
    uint2 OutputResolution;
};
[[vk::push_constant]] ConstantBuffer<BicubicCB> gConstants;
[[vk::binding(1, 0)]] Texture2D<float4> gInput;
[[vk::binding(2, 0)]] RWTexture2D<float4> gOutput;
[[vk::binding(3, 0)]] SamplerState gSampler;

float4 CatmullRomWeights(float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return float4(-0.5 * t3 + t2 - 0.5 * t, 1.5 * t3 - 2.5 * t2 + 1.0, -1.5 * t3 + 2.0 * t2 + 0.5 * t,
                  0.5 * t3 - 0.5 * t2);
}

[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (id.x >= gConstants.OutputResolution.x || id.y >= gConstants.OutputResolution.y) return;
    const float2 inputSize = float2(gConstants.InputResolution);
    const float2 source = (float2(id.xy) + 0.5) * inputSize / float2(gConstants.OutputResolution) - 0.5;
    const float2 base = floor(source);
    const float2 f = source - base;
    const float4 wx = CatmullRomWeights(f.x);
    const float4 wy = CatmullRomWeights(f.y);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 4; i++) {
            const float2 uv = (base + float2(i - 1, j - 1) + 0.5) / inputSize;
            sum += gInput.SampleLevel(gSampler, uv, 0) * wx[i] * wy[j];
        }
    }
    gOutput[id.xy] = sum;
}
