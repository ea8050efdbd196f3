// Samples every texel centre of a 2D texture with a nearest sampler into a buffer of float4.
struct Params {
    uint width;
    uint height;
};
[[vk::push_constant]] ConstantBuffer<Params> params;
[[vk::binding(0, 0)]] SamplerState pointSampler;
[[vk::binding(1, 0)]] Texture2D<float4> source;
[[vk::binding(2, 0)]] RWStructuredBuffer<float4> output;

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    if (id.x >= params.width || id.y >= params.height) return;
    float2 uv = (float2(id.xy) + 0.5) / float2(params.width, params.height);
    output[id.y * params.width + id.x] = source.SampleLevel(pointSampler, uv, 0);
}
