// Smoothed normals for a triangle range: each corner gets the normalised sum of the face normals
// of every corner in the range at (nearly) its position with its colour.
struct RSPSmoothNormalCB {
    uint indexStart;
    uint indexCount;
};
[[vk::push_constant]] ConstantBuffer<RSPSmoothNormalCB> gConstants;
[[vk::binding(1, 0)]] StructuredBuffer<float4> srcWorldPos;
[[vk::binding(2, 0)]] StructuredBuffer<uint> srcCol;
[[vk::binding(3, 0)]] StructuredBuffer<uint> srcFaceIndices;
[[vk::binding(4, 0)]] RWStructuredBuffer<float4> dstWorldNorm;

uint Corner(uint tri, uint j) { return srcFaceIndices[gConstants.indexStart + 3 * tri + j]; }

float3 FaceNormal(uint tri) {
    const float3 p0 = srcWorldPos[Corner(tri, 0)].xyz;
    const float3 p1 = srcWorldPos[Corner(tri, 1)].xyz;
    const float3 p2 = srcWorldPos[Corner(tri, 2)].xyz;
    return normalize(cross(p1 - p0, p2 - p0));
}

[numthreads(64, 1, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    const uint t = id.x;
    const bool inRange = 3 * t < gConstants.indexCount;
    const uint triangleCount = gConstants.indexCount / 3;
    float3 normals[3] = {float3(0, 0, 0), float3(0, 0, 0), float3(0, 0, 0)};
    if (inRange) {
        for (uint j = 0; j < 3; j++) {
            const uint V = Corner(t, j);
            const float3 P = srcWorldPos[V].xyz;
            const uint K = srcCol[V];
            float3 sum = float3(0.0, 0.0, 0.0);
            for (uint u = 0; u < triangleCount; u++) {
                for (uint q = 0; q < 3; q++) {
                    const uint Q = Corner(u, q);
                    const float3 e = srcWorldPos[Q].xyz - P;
                    if (dot(e, e) <= 1.0 && srcCol[Q] == K) sum += FaceNormal(u);
                }
            }
            normals[j] = normalize(sum);
        }
    }
    GroupMemoryBarrierWithGroupSync();
    if (inRange) {
        for (uint j = 0; j < 3; j++) dstWorldNorm[Corner(t, j)] = float4(normals[j], 1.0);
    }
}
