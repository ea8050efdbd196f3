// Collapses a triangle range into one point when its test vertex lies behind the background
// depth. MULTISAMPLE reads sample 0 of a multisampled depth.
struct RSPVertexTestZCB {
    float2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
};
[[vk::push_constant]] ConstantBuffer<RSPVertexTestZCB> gConstants;
[[vk::binding(1, 0)]] StructuredBuffer<float4> screenPos;
[[vk::binding(2, 0)]] StructuredBuffer<uint> srcFaceIndices;
[[vk::binding(3, 0)]] RWStructuredBuffer<uint> dstFaceIndices;
#if MULTISAMPLE
[[vk::binding(2, 1)]] Texture2DMS<float> gBackgroundDepth;
#else
[[vk::binding(2, 1)]] Texture2D<float> gBackgroundDepth;
#endif

[numthreads(1, 1, 1)]
void CSMain() {
    const float4 s = screenPos[gConstants.vertexIndex];
    const int2 pixel = int2(s.xy * gConstants.resolutionScale);
#if MULTISAMPLE
    const float d = gBackgroundDepth.Load(pixel, 0);
#else
    const float d = gBackgroundDepth.Load(int3(pixel, 0));
#endif
    const bool behind = d <= s.z;
    for (uint k = 0; k < gConstants.indexCount; k++) {
        dstFaceIndices[gConstants.dstIndexStart + k] = behind ? gConstants.vertexIndex : srcFaceIndices[gConstants.srcIndexStart + k];
    }
}
