// RSP vertices into world space with the interpolated world matrices: position, normal and the
// movement since the previous frame; one thread per vertex.
#include "rsp_records.hlsli"

struct RSPWorldCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};
[[vk::push_constant]] ConstantBuffer<RSPWorldCB> gConstants;

[[vk::binding(1, 0)]] Buffer<float> srcPos;
[[vk::binding(2, 0)]] Buffer<float> srcVel;
[[vk::binding(3, 0)]] Buffer<int> srcNorm;
[[vk::binding(4, 0)]] Buffer<uint> srcIndices;
[[vk::binding(5, 0)]] StructuredBuffer<Matrix> worldMats;
[[vk::binding(6, 0)]] StructuredBuffer<Matrix> invTWorldMats;
[[vk::binding(7, 0)]] StructuredBuffer<Matrix> prevWorldMats;
[[vk::binding(8, 0)]] RWStructuredBuffer<float4> dstPos;
[[vk::binding(9, 0)]] RWStructuredBuffer<float4> dstNorm;
[[vk::binding(10, 0)]] RWStructuredBuffer<float4> dstVel;

[numthreads(64, 1, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (id.x >= gConstants.vertexCount) return;
    const uint i = gConstants.vertexStart + id.x;
    const uint index = srcIndices[i];
    const float3 p = float3(srcPos[3 * i], srcPos[3 * i + 1], srcPos[3 * i + 2]);
    const float3 v = float3(srcVel[3 * i], srcVel[3 * i + 1], srcVel[3 * i + 2]);
    const float3 n = float3(srcNorm[4 * i], srcNorm[4 * i + 1], srcNorm[4 * i + 2]);
    const float4 position = mul(float4(p - v * (1.0 - gConstants.curFrameWeight), 1.0), worldMats[index].m);
    dstPos[i] = position;
    if (all(n == 0.0)) {
        dstNorm[i] = float4(0.0, 0.0, 0.0, 1.0);
    } else {
        dstNorm[i] = float4(normalize(mul(float4(n, 0.0), invTWorldMats[index].m).xyz), 1.0);
    }
    dstVel[i] = position - mul(float4(p - v * (1.0 - gConstants.prevFrameWeight), 1.0), prevWorldMats[index].m);
}
