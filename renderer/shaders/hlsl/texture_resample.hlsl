// A texture filtered into a storage texture of TextureSize: four bilinear taps a quarter texel
// around each output texel's centre, weighted equally.
struct TextureCB {
    uint2 TextureSize;
    float2 TexelSize;
};
[[vk::push_constant]] ConstantBuffer<TextureCB> gConstants;
[[vk::binding(1, 0)]] Texture2D<float4> gInput;
[[vk::binding(2, 0)]] RWTexture2D<float4> gOutput;
[[vk::binding(3, 0)]] SamplerState gSampler;

[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (id.x >= gConstants.TextureSize.x || id.y >= gConstants.TextureSize.y) return;
    const float2 uv = (float2(id.xy) + 0.5) * gConstants.TexelSize;
    const float2 o = gConstants.TexelSize * 0.25;
    float4 sum = gInput.SampleLevel(gSampler, uv + float2(-o.x, -o.y), 0);
    sum += gInput.SampleLevel(gSampler, uv + float2(o.x, -o.y), 0);
    sum += gInput.SampleLevel(gSampler, uv + float2(-o.x, o.y), 0);
    sum += gInput.SampleLevel(gSampler, uv + float2(o.x, o.y), 0);
    gOutput[id.xy] = sum * 0.25;
}
