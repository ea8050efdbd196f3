// An image reduced by whole factors: each output texel is the mean of its ResolutionScale block
// of input texels, shifted by the misalignment.
struct BoxFilterCB {
    int2 Resolution;
    int2 ResolutionScale;
    int2 Misalignment;
};
[[vk::push_constant]] ConstantBuffer<BoxFilterCB> gConstants;
[[vk::binding(1, 0)]] Texture2D<float4> gInput;
[[vk::binding(2, 0)]] RWTexture2D<float4> gOutput;

[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (int(id.x) >= gConstants.Resolution.x || int(id.y) >= gConstants.Resolution.y) return;
    const int2 scale = max(gConstants.ResolutionScale, int2(1, 1));
    const int2 origin = int2(id.xy) * scale + gConstants.Misalignment;
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    for (int y = 0; y < scale.y; y++) {
        for (int x = 0; x < scale.x; x++) sum += gInput.Load(int3(max(origin + int2(x, y), int2(0, 0)), 0));
    }
    gOutput[id.xy] = sum / float(scale.x * scale.y);
}
