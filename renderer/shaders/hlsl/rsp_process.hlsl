// RSP vertices into screen space: transform with the interpolated matrices, fog into alpha,
// texture coordinates (with texture generation), lighting; one thread per vertex.
#include "rsp_records.hlsli"

struct RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};
[[vk::push_constant]] ConstantBuffer<RSPProcessCB> gConstants;

[[vk::binding(1, 0)]] Buffer<float> srcPos;
[[vk::binding(2, 0)]] Buffer<float> srcVel;
[[vk::binding(3, 0)]] Buffer<float> srcTc;
[[vk::binding(4, 0)]] Buffer<float> srcTcVel;
[[vk::binding(5, 0)]] Buffer<uint> srcCol;
[[vk::binding(6, 0)]] Buffer<int> srcNorm;
[[vk::binding(7, 0)]] Buffer<uint> srcViewProjIndices;
[[vk::binding(8, 0)]] Buffer<uint> srcWorldIndices;
[[vk::binding(9, 0)]] Buffer<uint> srcFogIndices;
[[vk::binding(10, 0)]] Buffer<uint> srcLightIndices;
[[vk::binding(11, 0)]] Buffer<uint> srcLightCounts;
[[vk::binding(12, 0)]] Buffer<uint> srcLookAtIndices;
[[vk::binding(13, 0)]] StructuredBuffer<RSPViewport> rspViewportVector;
[[vk::binding(14, 0)]] StructuredBuffer<RSPFog> rspFogVector;
[[vk::binding(15, 0)]] StructuredBuffer<RSPLight> rspLightVector;
[[vk::binding(16, 0)]] StructuredBuffer<RSPLookAt> rspLookAtVector;
[[vk::binding(17, 0)]] StructuredBuffer<Matrix> viewProjTransforms;
[[vk::binding(18, 0)]] StructuredBuffer<Matrix> worldTransforms;
[[vk::binding(19, 0)]] RWStructuredBuffer<float4> dstPos;
[[vk::binding(20, 0)]] RWStructuredBuffer<float2> dstTc;
[[vk::binding(21, 0)]] RWStructuredBuffer<float4> dstCol;

[numthreads(64, 1, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    if (id.x >= gConstants.vertexCount) return;
    const uint i = gConstants.vertexStart + id.x;
    const uint viewProjIndex = srcViewProjIndices[i];
    const float4x4 VP = viewProjTransforms[viewProjIndex].m;
    const float4x4 W = worldTransforms[srcWorldIndices[i]].m;
    const float3 n = float3(srcNorm[4 * i], srcNorm[4 * i + 1], srcNorm[4 * i + 2]) * (1.0 / 127.0);
    const float3 p = float3(srcPos[3 * i], srcPos[3 * i + 1], srcPos[3 * i + 2]);
    const float3 v = float3(srcVel[3 * i], srcVel[3 * i + 1], srcVel[3 * i + 2]);
    float4 c = mul(mul(float4(p - v * (1.0 - gConstants.curFrameWeight), 1.0), W), VP);

    float alpha;
    const uint fogIndex = srcFogIndices[i];
    if (fogIndex > 0u) {
        const RSPFog fog = rspFogVector[fogIndex - 1u];
        const float z = c.z > 0.0 ? c.z : 0.0;  // 0 also when c.z is not a number
        alpha = clamp((z / c.w * fog.mul + fog.offset) / 255.0, 0.0, 1.0);
    } else {
        alpha = float(srcCol[4 * i + 3]) / 255.0;
    }

    const float2 t0 = float2(srcTc[2 * i], srcTc[2 * i + 1]);
    const uint L = srcLookAtIndices[i];
    float2 t;
    if ((L & 1u) == 0u) {
        t = t0 - float2(srcTcVel[2 * i], srcTcVel[2 * i + 1]) * (1.0 - gConstants.curFrameWeight);
    } else {
        const RSPLookAt lookAt = rspLookAtVector[L >> 2];
        const float3 X = NormalizeIfNotZero(TransformDirection(W, lookAt.x));
        const float3 Y = NormalizeIfNotZero(TransformDirection(W, lookAt.y));
        const float2 su = clamp(float2(dot(n, X), dot(n, Y)), -1.0, 1.0);
        float2 g;
        if ((L & 2u) != 0u) {
            g = float2(acos(-su.x), acos(-su.y)) * 325.9493;
        } else {
            g = (su + 1.0) * 512.0;
        }
        t = t0 * (1.0 / 65536.0) * g;
    }

    float3 rgb;
    const uint k0 = srcLightIndices[i];
    const uint N = srcLightCounts[i];
    if (N == 0u) {
        rgb = float3(srcCol[4 * i], srcCol[4 * i + 1], srcCol[4 * i + 2]) / 255.0;
    } else {
        float3 acc = rspLightVector[k0 + N - 1u].col;
        for (uint k = k0; k + 1u < k0 + N; k++) {
            const RSPLight light = rspLightVector[k];
            if (light.kc == 0u) {
                const float3 d = NormalizeIfNotZero(TransformDirection(W, light.posDir));
                acc += light.col * max(dot(n, d), 0.0);
            } else {
                const float3 q = mul(float4(p, 1.0), W).xyz;
                const float3 e = light.posDir - q;
                const float r = sqrt(e.x * e.x + e.y * e.y + 2.0 * e.z * e.z);
                const float3 d = TransformDirection(W, r > 0.0 ? e / r : e);
                const float intensity = clamp(4.0 * dot(n, d), 0.0, 1.0);
                const float denominator = 0.5 + float(light.kc) / 16.0 + float(light.kl) * r / 32768.0 +
                                          float(light.kq) * r * r / 524288.0;
                const float x = 1.0 / denominator;
                const float y = 1.0000009536743164;
                const float attenuation = x - y * trunc(x / y);
                acc += light.col * intensity * attenuation;
            }
        }
        rgb = min(acc, 1.0);
    }

    if (c.w == 0.0) c.w = 0.000001;
    const RSPViewport viewport = rspViewportVector[viewProjIndex];
    const float3 screen = float3(c.x / c.w, c.y / -c.w, c.z / c.w) * viewport.scale + viewport.translate;
    dstPos[i] = float4(screen, c.w);
    dstTc[i] = t;
    dstCol[i] = float4(rgb, alpha);
}
